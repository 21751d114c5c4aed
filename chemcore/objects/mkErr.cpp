/*
 * Builds core errors, links them into chains and hands them to whoever receives them. The public
 * constructors and factories end in Build, which settles severity, template and message. An error
 * owns everything behind it through m_next, so a chain is passed around and deleted by its head.
 * mkErr2 carries such a chain through a throw, and mkDeliverError passes it to the report, a
 * holder, an exception or deletion.
 */
#include "chemcore/objects/mkErr.h"

#include <cctype>
#include <memory>

#include "chemcore/objects/mkCodeNames.h"
#include "chemcore/objects/mkFormat.h"
#include "hvutil/TextUtil.h"

mkErrCodeTextHookFn mkErrCodeTextHook = nullptr;
mkErrTranslateHookFn mkErrTranslateHook = nullptr;
mkErrCreatedHookFn mkErrCreatedHook = nullptr;
mkErrReportHookFn mkErrReportHook = nullptr;

// ---- building ------------------------------------------------------------------------------------------

mkErr::mkErr(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    Build(format ? format : "", arguments);
    va_end(arguments);
}

mkErr::mkErr(long code, ...) {
    va_list arguments;
    va_start(arguments, code);
    BuildCoded(code, arguments);
    va_end(arguments);
}

mkErr* mkErr::FromFormatV(const char* format, va_list arguments) {
    auto* error = new mkErr();
    error->Build(format ? format : "", arguments);
    return error;
}

mkErr* mkErr::FromCodeV(long code, va_list arguments) {
    auto* error = new mkErr();
    error->BuildCoded(code, arguments);
    return error;
}

namespace {
// Supplies the argument list that FromFormatV needs. Because the caller's text travels as the
// argument of "%s", percent signs in it are not interpreted and a leading ".w." stays part of the
// message.
mkErr* TextError(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    mkErr* error = mkErr::FromFormatV(format, arguments);
    va_end(arguments);
    return error;
}
} // namespace

mkErr* mkErr::FromText(const std::string& text) {
    return TextError("%s", text.c_str());
}

void mkErr::BuildCoded(long code, va_list arguments) {
    // The top 7 bits of a code are a severity class, the low 25 bits the number.
    const auto code32 = static_cast<std::int32_t>(code);
    // For example, 100665306 is 3 * 2^25 + 2010 and splits into severity 3 and number 2010. A
    // plain 2010 gives severity 0, which lets Build take the severity from the text's prefix.
    m_severity = code32 >> 25;
    m_code = code32 & 0x1FFFFFF;
    Build(mkErrorCodeText(code), arguments);
}

// Turns the raw text into the template and then the message. A translate hook replaces the whole
// prefix and newline handling, so m_severity then stays as it was unless the hook sets it. The
// argument list is consumed once, by mkFormatV.
void mkErr::Build(const std::string& rawText, va_list arguments) {
    if (mkErrTranslateHook) {
        m_template = mkErrTranslateHook(this, rawText);
    } else {
        std::string text = rawText;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        int letter = kmkSevError;
        // ".w.Low memory" gives a warning with the template "Low memory"; an unknown letter, as in
        // ".x.abc", leaves the text whole and the severity at error.
        if (text.size() >= 3 && text[0] == '.' && text[2] == '.') {
            const int c = std::toupper(static_cast<unsigned char>(text[1]) & 0x7F);
            if (c == 'E' || c == 'W' || c == 'I') {
                letter = c == 'E' ? kmkSevError : c == 'W' ? kmkSevWarning : kmkSevInfo;
                text.erase(0, 3);
            }
        }
        m_template = std::move(text);
        // A severity that came with the code wins over the prefix.
        if (m_severity == 0) m_severity = letter;
    }
    m_message = mkFormatV(m_template.c_str(), arguments, true);
    // Suppression keys of text-only errors are made from templates; with "%s" left in place,
    // unrelated texts would share one key.
    if (m_template == "%s") m_template = m_message;
    // The hook runs last so that it sees the finished error.
    if (mkErrCreatedHook) mkErrCreatedHook(this);
}

// ---- copy and destruction ------------------------------------------------------------------------------

namespace {
// Leaves out m_next and m_principal: the callers handle the links themselves, and the target keeps
// its own marker.
void CopyFields(mkErr& to, const mkErr& from) {
    to.m_severity = from.m_severity;
    to.m_message = from.m_message;
    to.m_template = from.m_template;
    to.m_code = from.m_code;
}

// Deletes a chain one error at a time, so that long chains need no deep recursion.
void DeleteChain(mkErr* error) {
    while (error) {
        // An error linked to itself counts as the end of the chain. The link is cleared before the
        // delete so that the destructor finds nothing more to follow.
        mkErr* next = error->m_next == error ? nullptr : error->m_next;
        error->m_next = nullptr;
        delete error;
        error = next;
    }
}
} // namespace

mkErr* mkErr::CopyChain(const mkErr* from) {
    // Built without recursion; every copy is unmarked.
    mkErr* head = nullptr;
    mkErr** tail = &head;
    for (; from; from = from->m_next) {
        auto* copy = new mkErr();
        CopyFields(*copy, *from);
        *tail = copy;
        tail = &copy->m_next;
        if (from->m_next == from) break;
    }
    return head;
}

mkErr::mkErr(const mkErr& other) : mkObject(other) {
    CopyFields(*this, other);
    m_next = CopyChain(other.m_next);
}

mkErr& mkErr::operator=(const mkErr& other) {
    if (this == &other) return *this;
    // Copying before deleting leaves the target unchanged when an allocation in CopyChain throws.
    mkErr* copy = CopyChain(other.m_next);
    DeleteChain(m_next);
    CopyFields(*this, other);
    m_next = copy;
    return *this;
}

mkErr::~mkErr() {
    DeleteChain(m_next);
    m_next = nullptr;
}

// ---- chain ---------------------------------------------------------------------------------------------

bool mkErr::IsValid() const {
    if (!mkIsValidObject(this)) return false;
    if (m_next == this) const_cast<mkErr*>(this)->m_next = nullptr;
    return true;
}

// IsValid runs on an error before its link is followed, so a link to itself is cleared and cannot
// trap the loop.
bool mkErr::IsChainValid(const mkErr* head) {
    if (!head) return false;
    for (const mkErr* e = head; e; e = e->m_next)
        if (!mkIsValidObject(e) || !e->IsValid()) return false;
    return true;
}

// With markers 0, 0, -1 the fallback is the second error; a demoted one is returned only when no
// error is unmarked.
mkErr* mkErr::FindPrincipal(bool fallback) {
    mkErr* lastUnmarked = nullptr;
    mkErr* last = nullptr;
    for (mkErr* e = this; e; e = e->m_next) {
        if (e->m_principal == 1) return e;
        if (e->m_principal == 0) lastUnmarked = e;
        last = e;
    }
    if (!fallback) return nullptr;
    return lastUnmarked ? lastUnmarked : last;
}

void mkErr::SetPrincipal(bool keepExisting, int marker) {
    if (marker == 1) {
        if (mkErr* existing = FindPrincipal(false)) {
            if (keepExisting) return;
            // Demotion uses -1 rather than 0, so the fallback of FindPrincipal still tells this
            // error from an unmarked one.
            existing->m_principal = -1;
        }
    }
    m_principal = marker;
}

// Does not stop at an error linked to itself, so such links must be cleared first, as IsChainValid
// does.
mkErr* mkErr::Last() {
    mkErr* e = this;
    while (e->m_next)
        e = e->m_next;
    return e;
}

int mkErr::ChainLength() const {
    int n = 0;
    for (const mkErr* e = this; e; e = e->m_next)
        ++n;
    return n;
}

// The head takes ownership of this chain. This error must not already be in head's chain, or the
// links would form a loop.
mkErr* mkErr::AppendTo(mkErr* head) {
    if (!head) return this;
    head->Last()->m_next = this;
    return head;
}

// ---- the exception -------------------------------------------------------------------------------------

mkErr2::mkErr2(mkErr* error) : std::runtime_error(error ? error->m_message : std::string()), m_error(error) {}

// Each exception owns its own deep copy, so copies made during a throw can be destroyed
// independently.
mkErr2::mkErr2(const mkErr2& other) : std::runtime_error(other), m_error(nullptr) {
    if (other.m_error) m_error = new mkErr(*other.m_error);
}

mkErr2& mkErr2::operator=(const mkErr2& other) {
    if (this == &other) return *this;
    mkErr* copy = nullptr;
    if (other.m_error) copy = new mkErr(*other.m_error);
    std::runtime_error::operator=(other);
    delete m_error;
    m_error = copy;
    return *this;
}

mkErr2::~mkErr2() {
    delete m_error;
}

// The caller must delete the returned chain. what() keeps its text, which the base class stores
// separately.
mkErr* mkErr2::Release() {
    mkErr* error = m_error;
    m_error = nullptr;
    return error;
}

// ---- destinations --------------------------------------------------------------------------------------

bool mkIsErrorHolder(mkErrDest destination) {
    return destination != kmkErrDest_Report && destination != kmkErrDest_Discard &&
           destination != kmkErrDest_Throw;
}

// Takes ownership of the error for each destination. The constant false lets a failing function
// return the call's result directly.
bool mkDeliverError(mkErrDest destination, mkErr* error) {
    switch (destination) {
    case kmkErrDest_Discard:
        delete error;
        return false;
    case kmkErrDest_Report:
        if (error) mkErr::ReportAndDelete(error, 16, 0);
        return false;
    case kmkErrDest_Throw:
        // This call has to leave by exception; going on would reach the holder code with 32 as an
        // address.
        mkThrowError(error);
    default:
        break;
    }
    if (!error) return false;
    auto** holder = reinterpret_cast<mkErr**>(destination);
    // The newest error heads the chain; what the holder held follows behind it. An invalid content is
    // overwritten, never touched.
    if (*holder && mkErr::IsChainValid(*holder)) (*holder)->AppendTo(error);
    *holder = error;
    return false;
}

bool mkDeliverErrorText(mkErrDest destination, const std::string& text) {
    return mkDeliverError(destination, mkErr::FromText(text));
}

bool mkDeliverErrorCode(mkErrDest destination, long code) {
    return mkDeliverError(destination, new mkErr(code));
}

// The new error heads the chain and owns the cause, so the caller must no longer delete the cause
// itself. A null cause gives a chain of one.
mkErr* mkWrapError(mkErr* cause, long code, ...) {
    va_list arguments;
    va_start(arguments, code);
    mkErr* error = mkErr::FromCodeV(code, arguments);
    va_end(arguments);
    error->m_next = cause;
    return error;
}

mkErr* mkWrapErrorText(mkErr* cause, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    mkErr* error = mkErr::FromFormatV(format, arguments);
    va_end(arguments);
    error->m_next = cause;
    return error;
}

void mkDeleteError(mkErr** holder) {
    if (!holder) return;
    delete *holder;
    *holder = nullptr;
}

void mkReportf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    mkErr* error = mkErr::FromFormatV(format, arguments);
    va_end(arguments);
    mkErr::ReportAndDelete(error, 16, 0);
}

// ---- code texts ----------------------------------------------------------------------------------------

std::string mkErrorCodeText(long code) {
    if (code >= 2000 && code <= 2299) return mkErrorTable().GetName(code);
    if (mkErrCodeTextHook) return mkErrCodeTextHook(code);
    return "Error #" + hv::Int64ToString(code);
}

std::string mkStringTail(const std::string& text, std::size_t n) {
    return text.size() <= n ? text : text.substr(text.size() - n);
}
