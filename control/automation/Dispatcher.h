// The framework's dispatch maps: names resolved through a class's dispatch table, calls checked against the
// member's kind, access and argument count and handed to the class as one request; automation errors with
// their description.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "compat/com/Dispatch.h"
#include "compat/com/TypeInfo.h"

namespace veranth {

using compat::com::HRESULT;

enum class Access : std::uint8_t { Get, Put, Call };

// The framework's text for a write to a read-only member, and the error code that goes with it.
inline constexpr char16_t kReadOnlyPropertyText[] = u"Unable to write read-only property.";
inline constexpr HRESULT CTL_E_SETNOTSUPPORTED = compat::com::MakeHResult(0x800A017Fu);
// What an automation object answers once what it stands for has gone.
inline constexpr char16_t kGoneObjectText[] =
    u"The object no longer belongs to the control's model: it was cleared, replaced or removed.";

class DispatchRequest {
public:
    DispatchRequest(const compat::com::MemberInfo& member, Access access,
                    const compat::com::DISPPARAMS& params, compat::com::VARIANT& result,
                    compat::com::EXCEPINFO* exception, std::uint32_t* argError)
        : member(member), access(access), args(params), result(result), exception_(exception),
          argError_(argError) {}

    const compat::com::MemberInfo& member;
    Access access;
    compat::com::ArgumentList args;
    compat::com::VARIANT& result;

    // Argument `index` coerced to `type`; on failure the argument's position is reported.
    HRESULT Arg(std::size_t index, compat::com::VARTYPE type, compat::com::VARIANT& out) const;
    // The value of a put, coerced to the member's type.
    HRESULT PutValue(compat::com::VARIANT& out) const;
    // Ends the call with its result.
    HRESULT Answer(compat::com::VARIANT value) {
        result = std::move(value);
        return compat::com::S_OK;
    }
    // Ends the call with an object (or Nothing for null), handing over the reference the caller holds.
    HRESULT AnswerObject(compat::com::IDispatch* object) {
        return Answer(compat::com::AdoptDispatchVariant(object));
    }
    // Fails the call with an automation error that carries `description`.
    HRESULT Fail(HRESULT scode, std::u16string description) const;

private:
    compat::com::EXCEPINFO* exception_;
    std::uint32_t* argError_;
};

using DispatchHandler = std::function<HRESULT(DispatchRequest&)>;

// GetIDsOfNames over a dispatch table and, for names it does not hold, a second table (null for none).
HRESULT ResolveNames(const compat::com::InterfaceInfo& table, const compat::com::InterfaceInfo* fallback,
                     const std::u16string* names, std::uint32_t count, compat::com::DISPID* ids);
// Invoke over a dispatch table: finds the member (in the fallback table too), checks kind, access and
// argument count, answers a write to a read-only member with kReadOnlyPropertyText, and runs the handler.
HRESULT DispatchCall(const compat::com::InterfaceInfo& table, const compat::com::InterfaceInfo* fallback,
                     compat::com::DISPID id, std::uint16_t flags, compat::com::DISPPARAMS& params,
                     compat::com::VARIANT* result, compat::com::EXCEPINFO* exception, std::uint32_t* argError,
                     const DispatchHandler& handler);
// Fills the exception and answers DISP_E_EXCEPTION.
HRESULT RaiseException(compat::com::EXCEPINFO* exception, HRESULT scode, std::u16string description);

} // namespace veranth
