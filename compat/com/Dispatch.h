// Calling automation objects and reading the arguments of a call: the caller's side (by name, arguments in
// call order) and the callee's side (an argument by its position, coerced to the type the member wants).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "compat/com/IDispatch.h"
#include "compat/com/Variant.h"

namespace compat::com {

// The identifier of one member name.
HRESULT GetIdOfName(IDispatch& object, std::u16string_view name, DISPID& id);

// Runs a member with its arguments in call order; for a property put `args` ends with the new value.
HRESULT InvokeByName(IDispatch& object, std::u16string_view name, std::uint16_t flags,
                     std::vector<VARIANT> args, VARIANT* result, EXCEPINFO* exception = nullptr);
HRESULT InvokeById(IDispatch& object, DISPID id, std::uint16_t flags, std::vector<VARIANT> args,
                   VARIANT* result, EXCEPINFO* exception = nullptr);

HRESULT GetProperty(IDispatch& object, std::u16string_view name, VARIANT& result,
                    EXCEPINFO* exception = nullptr);
HRESULT PutProperty(IDispatch& object, std::u16string_view name, VARIANT value,
                    EXCEPINFO* exception = nullptr);
HRESULT CallMethod(IDispatch& object, std::u16string_view name, std::vector<VARIANT> args, VARIANT* result,
                   EXCEPINFO* exception = nullptr);

// The callee's view of a call's arguments.
class ArgumentList {
public:
    explicit ArgumentList(const DISPPARAMS& params);

    // The number of positional arguments (the put value not counted).
    std::size_t Count() const { return positional_; }
    bool HasPutValue() const { return hasPutValue_; }
    // Argument `index` in call order, as given; null beyond the end.
    const VARIANT* At(std::size_t index) const;
    const VARIANT* PutValue() const { return hasPutValue_ ? &params_.args[0] : nullptr; }
    // Argument `index` coerced to `type` (ChangeType); DISP_E_PARAMNOTFOUND when it is missing or omitted.
    HRESULT Get(std::size_t index, VARTYPE type, VARIANT& out) const;
    HRESULT GetPutValue(VARTYPE type, VARIANT& out) const;
    // Where an argument error lies, in the platform's numbering (position in `args`).
    std::uint32_t ArgErrorIndex(std::size_t index) const;

private:
    const DISPPARAMS& params_;
    std::size_t positional_ = 0;
    bool hasPutValue_ = false;
};

} // namespace compat::com
