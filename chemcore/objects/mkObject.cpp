#include "chemcore/objects/mkObject.h"

#include <cstdarg>
#include <stdexcept>

#include "chemcore/objects/mkErr.h"

namespace {
// The validity word is written and read through volatile access: the store in the destructor must survive
// the compiler's removal of stores to an object whose lifetime ends, and the test must really read memory.
void StoreWord(std::uint32_t& word, std::uint32_t value) {
    *static_cast<volatile std::uint32_t*>(&word) = value;
}
std::uint32_t LoadWord(const std::uint32_t& word) {
    return *static_cast<const volatile std::uint32_t*>(&word);
}
} // namespace

mkObject::mkObject() {
    StoreWord(m_validity, kmkObjectLive);
}

mkObject::mkObject(const mkObject&) {
    StoreWord(m_validity, kmkObjectLive);
}

mkObject::~mkObject() {
    StoreWord(m_validity, kmkObjectDead);
}

bool mkObject::IsValid() const {
    return mkIsValidObject(this);
}

void mkObject::Serialize(hvArchive&) {
    throw std::runtime_error("serializ not imp");
}

std::int32_t mkObject::GetObjectType() const {
    return 0;
}

// These two look at memory that may no longer (or never) hold a live object, which is their purpose: the
// dynamic-type check of the undefined-behaviour sanitizer does not apply to them.
__attribute__((no_sanitize("vptr"))) std::uint32_t mkObject::ValidityWord() const {
    return LoadWord(m_validity);
}

__attribute__((no_sanitize("vptr"))) bool mkIsValidObject(const mkObject* object) {
    return object && object->ValidityWord() == kmkObjectLive;
}

hvArchive& mkSerializeObject(hvArchive& archive, mkObject& object) {
    object.Serialize(archive);
    return archive;
}

void mkThrowError(mkErr* error) {
    throw mkErr2(error);
}

void mkThrowErrorCode(long code, ...) {
    va_list arguments;
    va_start(arguments, code);
    mkErr* error = mkErr::FromCodeV(code, arguments);
    va_end(arguments);
    mkThrowError(error);
}

mkErr* mkChainError(mkErr* previous, long code, ...) {
    va_list arguments;
    va_start(arguments, code);
    mkErr* error = mkErr::FromCodeV(code, arguments);
    va_end(arguments);
    error->m_next = previous;
    return error;
}

void mkWarn(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    mkErr* error = mkErr::FromFormatV(format, arguments);
    va_end(arguments);
    mkErr::ReportAndDelete(error, 16, 0);
}
