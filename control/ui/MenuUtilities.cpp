/*
 * Searches and edits menu trees in place, by command id or by caption. The edits by id chain two
 * lookups: FindMenuContaining gives the level that holds the command and FindMenuItemPosition its
 * index there; a missing command gives a null level, which the second lookup turns into -1.
 * Returned pointers lead into the menu's own items, so an insertion or removal in that level can
 * invalidate them.
 */
#include "control/ui/MenuUtilities.h"

using compat::ui::MenuItem;
using compat::ui::MenuKind;

namespace {

// "&Open" followed by a tab and "Ctrl+O" gives "open"; letters outside A to Z keep their case.
std::u16string CaptionKey(const std::u16string& caption) {
    std::u16string out;
    for (char16_t c : caption) {
        if (c == u'\t') break;
        if (c == u'&') continue;
        out.push_back(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c);
    }
    return out;
}

bool IsCommand(const MenuItem& item, int id) {
    return item.kind != MenuKind::Popup && item.kind != MenuKind::Separator && item.id == id;
}

} // namespace

// Searches depth first in item order, so of several items with the same id the first one found
// decides, also for the functions built on this one.
MenuItem* FindMenuContaining(MenuItem* menu, int id) {
    if (!menu || id == 0 || id == -1) return nullptr;
    for (MenuItem& item : menu->items) {
        if (IsCommand(item, id)) return menu;
        if (item.kind == MenuKind::Popup)
            if (MenuItem* found = FindMenuContaining(&item, id)) return found;
    }
    return nullptr;
}

int FindMenuItemPosition(const MenuItem* menu, int id) {
    if (!menu || id == 0 || id == -1) return -1;
    for (std::size_t i = 0; i < menu->items.size(); ++i)
        if (IsCommand(menu->items[i], id)) return static_cast<int>(i);
    return -1;
}

bool RemoveMenuCommand(MenuItem* menu, int id) {
    MenuItem* level = FindMenuContaining(menu, id);
    const int at = FindMenuItemPosition(level, id);
    if (at < 0) return false;
    level->items.erase(level->items.begin() + at);
    return true;
}

bool SetMenuCommandText(MenuItem* menu, int id, const std::u16string& text) {
    MenuItem* level = FindMenuContaining(menu, id);
    const int at = FindMenuItemPosition(level, id);
    if (at < 0) return false;
    level->items[static_cast<std::size_t>(at)].text = text;
    return true;
}

void RemoveDoubleSeparators(MenuItem* menu, bool recursive) {
    if (!menu) return;
    // Walking backwards, an erase hits an index already passed. Of three separators at 0 to 2,
    // step 1 erases the last and step 0 the next, leaving one.
    for (std::size_t i = menu->items.size(); i-- > 0;) {
        MenuItem& item = menu->items[i];
        if (item.kind == MenuKind::Popup && recursive) RemoveDoubleSeparators(&item, true);
        if (item.kind == MenuKind::Separator && i + 1 < menu->items.size() &&
            menu->items[i + 1].kind == MenuKind::Separator)
            menu->items.erase(menu->items.begin() + static_cast<std::ptrdiff_t>(i) + 1);
    }
}

void RemoveEmptySubmenus(MenuItem* menu, bool recursive) {
    if (!menu) return;
    for (std::size_t i = menu->items.size(); i-- > 0;) {
        MenuItem& item = menu->items[i];
        if (item.kind != MenuKind::Popup) continue;
        // Inner levels go first, so a submenu that loses its last submenu here counts as empty in
        // the test below.
        if (recursive) RemoveEmptySubmenus(&item, true);
        if (item.items.empty()) menu->items.erase(menu->items.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

// `source` must not lie in the level being changed, because its items are read after the erase.
bool SpliceSubmenu(MenuItem* menu, int id, const MenuItem& source) {
    MenuItem* level = FindMenuContaining(menu, id);
    const int at = FindMenuItemPosition(level, id);
    if (!level || at < 0) return level != nullptr;
    level->items.erase(level->items.begin() + at);
    level->items.insert(level->items.begin() + at, source.items.begin(), source.items.end());
    return true;
}

bool MenuCaptionsMatch(const std::u16string& a, const std::u16string& b) {
    return CaptionKey(a) == CaptionKey(b);
}

// The first item with the caption decides: a plain command ahead of a submenu with the same
// caption gives null.
MenuItem* FindSubmenuByCaption(MenuItem* menu, const std::u16string& caption) {
    if (!menu) return nullptr;
    for (MenuItem& item : menu->items)
        if (item.kind != MenuKind::Separator && MenuCaptionsMatch(item.text, caption))
            return item.kind == MenuKind::Popup ? &item : nullptr;
    return nullptr;
}

std::vector<std::u16string> SplitText(const std::u16string& text, char16_t separator) {
    std::vector<std::u16string> pieces;
    std::u16string piece;
    for (char16_t c : text) {
        if (c == separator) {
            if (!piece.empty()) pieces.push_back(piece);
            piece.clear();
        } else {
            piece.push_back(c);
        }
    }
    if (!piece.empty()) pieces.push_back(piece);
    return pieces;
}

MenuItem* FindSubmenuByPath(MenuItem* menu, const std::u16string& path) {
    const std::vector<std::u16string> pieces = SplitText(path, u'|');
    if (!menu || pieces.empty()) return nullptr;
    for (const std::u16string& piece : pieces)
        if (!(menu = FindSubmenuByCaption(menu, piece))) return nullptr;
    return menu;
}
