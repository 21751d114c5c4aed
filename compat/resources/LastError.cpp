/*
 * Keeps one error number per thread and turns a fixed set of numbers into English text. Reading
 * the number does not clear it, and the text lookup ignores the stored value, so the caller passes
 * in the number it wants explained.
 */
#include "compat/resources/LastError.h"

namespace compat {
namespace {

// Starts at 0 on each new thread; a value set on one thread is not seen on another.
thread_local int tLastError = 0;

struct Message {
    int error;
    const char16_t* text;
};

const Message kMessages[] = {
    {0, u"The operation completed successfully."},
    {2, u"The system cannot find the file specified."},
    {3, u"The system cannot find the path specified."},
    {5, u"Access is denied."},
    {8, u"Not enough memory resources are available to process this command."},
    {14, u"Not enough memory resources are available to complete this operation."},
    {32, u"The process cannot access the file because it is being used by another process."},
    {80, u"The file exists."},
    {87, u"The parameter is incorrect."},
    {112, u"There is not enough space on the disk."},
    {183, u"Cannot create a file when that file already exists."},
    {1813, u"The specified resource type cannot be found in the image file."},
    {1814, u"The specified resource name cannot be found in the image file."},
};

} // namespace

int LastError() {
    return tLastError;
}
void SetLastError(int error) {
    tLastError = error;
}

std::optional<std::u16string> SystemErrorMessage(int error) {
    for (const Message& m : kMessages)
        if (m.error == error) return std::u16string(m.text);
    return std::nullopt;
}

} // namespace compat
