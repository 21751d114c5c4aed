/*
 * Searches the type description tables by name, identifier or IID, front to back, and answers the
 * first match or null. The answers point into the tables themselves, so they are good only as long
 * as those arrays live.
 */
#include "compat/com/TypeInfo.h"

namespace compat::com {

bool SameMemberName(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char16_t x = a[i], y = b[i];
        // Only ASCII letters fold. PropertyBag's FoldedName applies the same rule, so the two have
        // to change together.
        if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
        if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
        if (x != y) return false;
    }
    return true;
}

const MemberInfo* FindMember(const InterfaceInfo& info, std::u16string_view name) {
    for (const MemberInfo& m : info.members)
        if (SameMemberName(m.name, name)) return &m;
    return nullptr;
}

const MemberInfo* FindMember(const InterfaceInfo& info, DISPID id) {
    for (const MemberInfo& m : info.members)
        if (m.id == id) return &m;
    return nullptr;
}

const InterfaceInfo* FindInterface(const TypeLibraryInfo& library, const IID& iid) {
    for (const InterfaceInfo* i : library.interfaces)
        if (i->iid == iid) return i;
    return nullptr;
}

// A value name that stands in two enumerations gives the one listed first.
const EnumValueInfo* FindEnumValue(const TypeLibraryInfo& library, std::u16string_view name) {
    for (const EnumInfo& e : library.enums)
        for (const EnumValueInfo& v : e.values)
            if (SameMemberName(v.name, name)) return &v;
    return nullptr;
}

} // namespace compat::com
