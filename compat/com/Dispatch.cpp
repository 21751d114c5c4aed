/*
 * The caller's helpers all end in InvokeById, which turns call order into the reversed order that
 * automation uses; the by-name forms first ask the object for the identifier. ArgumentList undoes
 * the reversal for the callee, keeping a put value apart from the positional arguments.
 */
#include "compat/com/Dispatch.h"

#include <algorithm>
#include <utility>

namespace compat::com {

HRESULT GetIdOfName(IDispatch& object, std::u16string_view name, DISPID& id) {
    const std::u16string text(name);
    return object.GetIDsOfNames(&text, 1, &id);
}

HRESULT InvokeById(IDispatch& object, DISPID id, std::uint16_t flags, std::vector<VARIANT> args,
                   VARIANT* result, EXCEPINFO* exception) {
    DISPPARAMS params;
    // For a call (a, b, c) the object receives c, b, a. A put's new value, given last, thus lands
    // at index 0, where GetPutValue reads it.
    std::reverse(args.begin(), args.end());
    params.args = std::move(args);
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        // A put needs at least its new value, so an empty list is refused before the object is
        // called.
        if (params.args.empty()) return DISP_E_BADPARAMCOUNT;
        params.named.push_back(DISPID_PROPERTYPUT);
    }
    // The object is handed a valid result slot even when the caller wants no result.
    VARIANT ignored;
    std::uint32_t argError = 0;
    return object.Invoke(id, flags, params, result ? result : &ignored, exception, &argError);
}

HRESULT InvokeByName(IDispatch& object, std::u16string_view name, std::uint16_t flags,
                     std::vector<VARIANT> args, VARIANT* result, EXCEPINFO* exception) {
    DISPID id = DISPID_UNKNOWN;
    // If the name cannot be resolved, the object's own error code is returned and nothing is
    // invoked.
    if (const HRESULT hr = GetIdOfName(object, name, id); Failed(hr)) return hr;
    return InvokeById(object, id, flags, std::move(args), result, exception);
}

HRESULT GetProperty(IDispatch& object, std::u16string_view name, VARIANT& result, EXCEPINFO* exception) {
    return InvokeByName(object, name, DISPATCH_PROPERTYGET, {}, &result, exception);
}

HRESULT PutProperty(IDispatch& object, std::u16string_view name, VARIANT value, EXCEPINFO* exception) {
    std::vector<VARIANT> args;
    args.push_back(std::move(value));
    return InvokeByName(object, name, DISPATCH_PROPERTYPUT, std::move(args), nullptr, exception);
}

HRESULT CallMethod(IDispatch& object, std::u16string_view name, std::vector<VARIANT> args, VARIANT* result,
                   EXCEPINFO* exception) {
    // Both flags are passed because call syntax alone does not tell a method from a property read
    // with arguments.
    return InvokeByName(object, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, std::move(args), result,
                        exception);
}

// Only a reference is kept, so the parameters must outlive this list.
ArgumentList::ArgumentList(const DISPPARAMS& params) : params_(params) {
    hasPutValue_ = !params.named.empty() && params.named[0] == DISPID_PROPERTYPUT && !params.args.empty();
    // Named arguments come first in args and are left out of the count; the min keeps the
    // subtraction from going below zero. For a put with args {x, 5} and one named entry, one
    // argument is positional and At(0) gives args[1], which is 5.
    positional_ = params.args.size() - std::min(params.named.size(), params.args.size());
}

const VARIANT* ArgumentList::At(std::size_t index) const {
    if (index >= positional_) return nullptr;
    return &params_.args[params_.args.size() - 1 - index];
}

HRESULT ArgumentList::Get(std::size_t index, VARTYPE type, VARIANT& out) const {
    const VARIANT* arg = At(index);
    if (!arg || IsMissing(*arg)) return DISP_E_PARAMNOTFOUND;
    return ChangeType(*arg, type, out);
}

HRESULT ArgumentList::GetPutValue(VARTYPE type, VARIANT& out) const {
    if (!hasPutValue_) return DISP_E_PARAMNOTFOUND;
    return ChangeType(params_.args[0], type, out);
}

std::uint32_t ArgumentList::ArgErrorIndex(std::size_t index) const {
    // With three arguments, index 0 maps to 2 and index 2 to 0; an index past the end is treated
    // as the last argument, also 0.
    return static_cast<std::uint32_t>(params_.args.size() - 1 - std::min(index, params_.args.size() - 1));
}

} // namespace compat::com
