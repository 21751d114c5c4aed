// The menu utilities: doubled separators, empty submenus, splicing, captions, paths and commands.
#include <gtest/gtest.h>

#include "control/ui/MenuUtilities.h"

namespace {

using compat::ui::MenuItem;
using compat::ui::MenuKind;

// The default caption serves the tests that look only at ids and nesting, since Shape never prints
// text.
MenuItem Cmd(int id, const char16_t* text = u"x") {
    return {MenuKind::Normal, id, text, {}, {}};
}
MenuItem Sep() {
    return {MenuKind::Separator, 0, u"", {}, {}};
}
MenuItem Sub(const char16_t* text, std::vector<MenuItem> items) {
    return {MenuKind::Popup, 0, text, {}, std::move(items)};
}
// Walks the items depth first: a separator gives "-", a submenu its own shape in brackets, a
// command its id. The menu passed in gets no brackets. Ids run together unseparated, so the tests
// keep to single digits: "[23]" is commands 2 and 3.
std::string Shape(const MenuItem& m) {
    std::string s;
    for (const MenuItem& i : m.items)
        s += i.kind == MenuKind::Separator ? "-"
             : i.kind == MenuKind::Popup   ? "[" + Shape(i) + "]"
                                           : std::to_string(i.id);
    return s;
}

TEST(MenuUtilities, SeparatorsSubmenusAndSplicing) {
    // The three leading separators shrink to one and the single trailing one stays. The pair
    // between 2 and 3 lies a level down, so it goes only in the recursive call.
    MenuItem m = Sub(u"", {Sep(), Sep(), Sep(), Cmd(1), Sub(u"a", {Cmd(2), Sep(), Sep(), Cmd(3)}), Sep()});
    RemoveDoubleSeparators(&m, false);
    EXPECT_EQ(Shape(m), "-1[2--3]-");
    RemoveDoubleSeparators(&m, true);
    EXPECT_EQ(Shape(m), "-1[2-3]-");

    MenuItem e = Sub(u"", {Cmd(1), Sub(u"outer", {Sub(u"inner", {})}), Sub(u"empty", {})});
    // Copied first, so that both modes start from the same tree.
    MenuItem flat = e;
    RemoveEmptySubmenus(&flat, false);
    EXPECT_EQ(Shape(flat), "1[[]]") << "not recursive: the outer one holds an item";
    // Removing "inner" leaves "outer" empty, so "outer" has to go too.
    RemoveEmptySubmenus(&e, true);
    EXPECT_EQ(Shape(e), "1");

    MenuItem s = Sub(u"", {Cmd(1), Sub(u"a", {Cmd(2), Cmd(3)})});
    const MenuItem source = Sub(u"", {Cmd(7), Sep(), Sub(u"b", {Cmd(8)})});
    EXPECT_FALSE(SpliceSubmenu(&s, 99, source));
    EXPECT_EQ(Shape(s), "1[23]") << "an id the menu lacks changes nothing";
    // Command 2 sits inside "a"; the items of source take its place there, ahead of 3, without a
    // submenu around them.
    EXPECT_TRUE(SpliceSubmenu(&s, 2, source));
    EXPECT_EQ(Shape(s), "1[7-[8]3]");
}

TEST(MenuUtilities, CaptionsPathsAndCommands) {
    EXPECT_TRUE(MenuCaptionsMatch(u"&View\tCtrl+V", u"view"));
    EXPECT_FALSE(MenuCaptionsMatch(u"View", u"Views"));
    EXPECT_EQ(SplitText(u"a||b|", u'|'), (std::vector<std::u16string>{u"a", u"b"}));
    MenuItem bar =
        Sub(u"", {Sub(u"&File", {Cmd(1, u"&Open")}),
                  Sub(u"&View", {Sub(u"Model &Display", {Sub(u"Display Mode", {Cmd(5, u"Sticks")})})})});
    MenuItem* mode = FindSubmenuByPath(&bar, u"View|Model Display|Display Mode");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->items[0].id, 5);
    // The empty piece between the doubled bars is skipped, so both paths reach the same item.
    EXPECT_EQ(FindSubmenuByPath(&bar, u"View||Model Display"),
              FindSubmenuByPath(&bar, u"View|Model Display"));
    EXPECT_EQ(FindSubmenuByPath(&bar, u"View|Nothing"), nullptr);
    EXPECT_EQ(FindSubmenuByPath(&bar, u""), nullptr);
    EXPECT_EQ(FindSubmenuByCaption(&bar.items[0], u"Open"), nullptr) << "a command, not a submenu";
    EXPECT_EQ(FindMenuContaining(&bar, 5), mode);
    // Submenus carry id 0 here, and they must not match as commands.
    EXPECT_EQ(FindMenuContaining(&bar, 0), nullptr);
    EXPECT_EQ(FindMenuItemPosition(&bar, 5), -1) << "this level only";
    EXPECT_TRUE(SetMenuCommandText(&bar, 5, u"Stick Model"));
    EXPECT_EQ(mode->items[0].text, u"Stick Model");
    EXPECT_TRUE(RemoveMenuCommand(&bar, 5));
    // The emptied submenu itself stays in the bar, so mode still points at it.
    EXPECT_TRUE(mode->items.empty());
    EXPECT_FALSE(RemoveMenuCommand(&bar, 5));
}

} // namespace
