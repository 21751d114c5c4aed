/*
 * Turns a raw dispatch call into one checked request. ResolveNames maps a name to a member id;
 * DispatchCall takes such an id, settles whether the call is a get, a put or a method call, checks
 * the arguments' number and naming, and only then runs the handler. The handler reads its input
 * through Arg and PutValue, which convert values and report the position of a failed one.
 */
#include "control/automation/Dispatcher.h"

#include <utility>

namespace veranth {

using namespace compat::com;

HRESULT RaiseException(EXCEPINFO* exception, HRESULT scode, std::u16string description) {
    // A caller may pass no exception record; it then still gets DISP_E_EXCEPTION, but the scode
    // and text are dropped.
    if (exception) {
        *exception = EXCEPINFO();
        exception->source = u"VeranthControl11";
        exception->description = std::move(description);
        exception->scode = scode;
    }
    return DISP_E_EXCEPTION;
}

HRESULT DispatchRequest::Arg(std::size_t index, VARTYPE type, VARIANT& out) const {
    const HRESULT hr = args.Get(index, type, out);
    if (Failed(hr) && argError_) *argError_ = args.ArgErrorIndex(index);
    return hr;
}

HRESULT DispatchRequest::PutValue(VARIANT& out) const {
    // VT_EMPTY marks "no conversion" here: a VT_VARIANT member receives the value in whatever type
    // the caller sent.
    const VARTYPE type = member.type == VT_VARIANT ? VT_EMPTY : member.type;
    if (type == VT_EMPTY) {
        const VARIANT* value = args.PutValue();
        if (!value) return DISP_E_PARAMNOTFOUND;
        return CopyIndirect(*value, out);
    }
    const HRESULT hr = args.GetPutValue(type, out);
    if (Failed(hr) && argError_) *argError_ = 0;
    return hr;
}

HRESULT DispatchRequest::Fail(HRESULT scode, std::u16string description) const {
    return RaiseException(exception_, scode, std::move(description));
}

HRESULT ResolveNames(const InterfaceInfo& table, const InterfaceInfo* fallback, const std::u16string* names,
                     std::uint32_t count, DISPID* ids) {
    if (!names || !ids) return E_POINTER;
    if (count == 0) return S_OK;
    const MemberInfo* member = FindMember(table, names[0]);
    if (!member && fallback) member = FindMember(*fallback, names[0]);
    ids[0] = member ? member->id : DISPID_UNKNOWN;
    // The names after the first would be named arguments, which no member takes.
    for (std::uint32_t i = 1; i < count; ++i)
        ids[i] = DISPID_UNKNOWN;
    // Asking for two names fails even when the first is known, but ids[0] still holds its id.
    return member && count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
}

HRESULT DispatchCall(const InterfaceInfo& table, const InterfaceInfo* fallback, DISPID id,
                     std::uint16_t flags, DISPPARAMS& params, VARIANT* result, EXCEPINFO* exception,
                     std::uint32_t* argError, const DispatchHandler& handler) {
    const MemberInfo* member = FindMember(table, id);
    if (!member && fallback) member = FindMember(*fallback, id);
    if (!member) return DISP_E_MEMBERNOTFOUND;

    const bool put = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    Access access;
    if (member->kind == MemberKind::Method) {
        // A method accepts the property-get flag, and a property read below accepts the method
        // flag, because callers may not know which kind they are invoking.
        if (put || !(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return DISP_E_MEMBERNOTFOUND;
        access = Access::Call;
    } else if (put) {
        if (member->readOnly) return RaiseException(exception, CTL_E_SETNOTSUPPORTED, kReadOnlyPropertyText);
        if (params.named.empty() || params.named[0] != DISPID_PROPERTYPUT || params.args.empty())
            return DISP_E_PARAMNOTOPTIONAL;
        access = Access::Put;
    } else if (flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)) {
        access = Access::Get;
    } else {
        return DISP_E_MEMBERNOTFOUND;
    }
    if (!put && !params.named.empty()) return DISP_E_NONAMEDARGS;

    const ArgumentList args(params);
    std::size_t required = 0;
    for (const ParamInfo& p : member->params)
        if (!p.optional) ++required;
    // With two parameters, one of them optional, 1 or 2 arguments pass and 0 or 3 are refused.
    if (args.Count() > member->params.size() || args.Count() < required) return DISP_E_BADPARAMCOUNT;

    VARIANT ignored;
    // A null result is replaced by a local, so handlers can write their answer unconditionally;
    // clearing it first means a handler that sets nothing answers an empty value.
    VARIANT& out = result ? *result : ignored;
    out = VARIANT();
    DispatchRequest request(*member, access, params, out, exception, argError);
    return handler(request);
}

} // namespace veranth
