/*
 * Appends the four key tables one after another; the views returned point at string literals, so
 * they stay valid after the call.
 */
#include "control/ctrl/PageKeys.h"

#include <span>

namespace veranth::pagekeys {

std::vector<std::u16string_view> AllKeys() {
    std::vector<std::u16string_view> keys;
    using Keys = std::span<const char16_t* const>;
    for (const Keys table : {Keys(kTextKeys), Keys(kShortKeys), Keys(kDoubleKeys), Keys(kChoiceKeys)})
        keys.insert(keys.end(), table.begin(), table.end());
    return keys;
}

} // namespace veranth::pagekeys
