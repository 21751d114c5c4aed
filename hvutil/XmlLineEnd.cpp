/*
 * Keeps one line end string behind a mutex; the getter returns a copy, since a reference would be
 * read after the lock is gone.
 */
#include "hvutil/XmlLineEnd.h"

#include <mutex>

namespace {

std::mutex& LineEndMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string& LineEnd() {
    static std::string lineEnd = "\r\n";
    return lineEnd;
}

} // namespace

std::string GetXmlLineEnd() {
    std::lock_guard<std::mutex> lock(LineEndMutex());
    return LineEnd();
}

void SetXmlLineEnd(std::string_view lineEnd) {
    std::lock_guard<std::mutex> lock(LineEndMutex());
    LineEnd().assign(lineEnd);
}
