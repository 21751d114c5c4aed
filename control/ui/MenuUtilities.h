// Tailoring menus before they are shown: finding the level that holds a command, removing and renaming
// commands, dropping doubled separators and empty submenus, splicing a submenu in, and finding submenus by
// caption or by a "|" path. Captions match without ampersands, without the part from a tab on, ignoring case.
#pragma once

#include <string>
#include <vector>

#include "compat/ui/Frames.h"

// The menu level (the menu or a submenu) holding the command; null for id 0, id -1 or none.
compat::ui::MenuItem* FindMenuContaining(compat::ui::MenuItem* menu, int id);
// The command's position in this level only; -1 when it is not there (also for id 0 and -1).
int FindMenuItemPosition(const compat::ui::MenuItem* menu, int id);
bool RemoveMenuCommand(compat::ui::MenuItem* menu, int id);
bool SetMenuCommandText(compat::ui::MenuItem* menu, int id, const std::u16string& text);
// Of two separators in a row the second goes; separators at the start or end stay.
void RemoveDoubleSeparators(compat::ui::MenuItem* menu, bool recursive);
// Submenus without items go (their own empty submenus first, when recursive).
void RemoveEmptySubmenus(compat::ui::MenuItem* menu, bool recursive);
// Replaces the command by the items of the source menu; false when the command is not found (nothing
// changes).
bool SpliceSubmenu(compat::ui::MenuItem* menu, int id, const compat::ui::MenuItem& source);
bool MenuCaptionsMatch(const std::u16string& a, const std::u16string& b);
compat::ui::MenuItem* FindSubmenuByCaption(compat::ui::MenuItem* menu, const std::u16string& caption);
// The pieces between separators, empty pieces dropped.
std::vector<std::u16string> SplitText(const std::u16string& text, char16_t separator);
// "View|Model Display|Display Mode": each piece a submenu caption; null when a piece is missing.
compat::ui::MenuItem* FindSubmenuByPath(compat::ui::MenuItem* menu, const std::u16string& path);
