// The page keys the control reads from its <object>'s <param>s and saves, in the order it saves them: texts,
// whole numbers, real numbers, then the keys of fixed choices. Data only, so that a host can list them
// without linking the control.
#pragma once

#include <string_view>
#include <vector>

namespace veranth::pagekeys {

inline constexpr const char16_t* kTextKeys[] = {
    u"DATAURL", u"SRC",         u"MIMETYPE",    u"BACKGROUNDCOLOR", u"BACKGROUNDEFFECT", u"ROTATIONBAR",
    u"TOOLBAR", u"CONTEXTMENU", u"FITTOWINDOW", u"DISPLAYMODE",     u"LIGANDMODE",       u"ROTATION"};
inline constexpr const char16_t* kShortKeys[] = {u"WIDTH", u"HEIGHT"};
inline constexpr const char16_t* kDoubleKeys[] = {u"DEMOSPEED", u"ROCKAMPLITUDE"};
inline constexpr const char16_t* kChoiceKeys[] = {u"VIEWONLY", u"DEMOMODE", u"DEMOAXIS"};

// Every page key, in that order.
std::vector<std::u16string_view> AllKeys();

} // namespace veranth::pagekeys
