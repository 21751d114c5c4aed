// Type descriptions of automation interfaces: the names, dispatch identifiers, kinds and value types of
// their members, the enumerations and classes of a type library. Objects resolve names through these tables,
// and tools that want to know an interface read them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "compat/com/Guid.h"
#include "compat/com/IDispatch.h"
#include "compat/com/Variant.h"

namespace compat::com {

enum class MemberKind : std::uint8_t { Property, Method };

struct ParamInfo {
    const char16_t* name;
    VARTYPE type; // VT_VARIANT: any value, taken as it comes
    bool optional = false;
};

struct MemberInfo {
    const char16_t* name;
    DISPID id;
    MemberKind kind;
    VARTYPE type; // the property's or the result's type; VT_EMPTY for a method without a result
    bool readOnly = false;
    std::span<const ParamInfo> params = {};
};

struct InterfaceInfo {
    const char16_t* name;
    IID iid;
    std::span<const MemberInfo> members;
};

struct EnumValueInfo {
    const char16_t* name;
    std::int32_t value;
};

struct EnumInfo {
    const char16_t* name;
    std::span<const EnumValueInfo> values;
};

struct CoclassInfo {
    const char16_t* name;
    CLSID clsid;
    const InterfaceInfo* defaultInterface;
    const InterfaceInfo* eventInterface; // null when the class fires no events
};

struct TypeLibraryInfo {
    const char16_t* name;
    GUID libid;
    std::uint16_t major;
    std::uint16_t minor;
    std::span<const InterfaceInfo* const> interfaces;
    std::span<const CoclassInfo> coclasses;
    std::span<const EnumInfo> enums;
};

// Names compare without regard to ASCII case, as the platform compares member names.
bool SameMemberName(std::u16string_view a, std::u16string_view b);
const MemberInfo* FindMember(const InterfaceInfo& info, std::u16string_view name);
const MemberInfo* FindMember(const InterfaceInfo& info, DISPID id);
const InterfaceInfo* FindInterface(const TypeLibraryInfo& library, const IID& iid);
const EnumValueInfo* FindEnumValue(const TypeLibraryInfo& library, std::u16string_view name);

} // namespace compat::com
