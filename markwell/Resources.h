// The editor's resources: command numbers, the string table, menus, accelerator tables, tool bars and the
// pictures that stand for its icon and bitmap resources.
#pragma once

#include <string>
#include <vector>

#include "compat/ui/Frames.h"

namespace markwell {

namespace cmd {
constexpr int kNew = 57600;
constexpr int kOpen = 57601;
constexpr int kClose = 57602;
constexpr int kSave = 57603;
constexpr int kSaveAs = 57604;
constexpr int kPrintSetup = 57606;
constexpr int kPrint = 57607;
constexpr int kPrintDirect = 57608;
constexpr int kPrintPreview = 57609;
constexpr int kMru1 = 57616; // to kMru1 + 3
constexpr int kClear = 57632;
constexpr int kCopy = 57634;
constexpr int kCut = 57635;
constexpr int kFind = 57636;
constexpr int kPaste = 57637;
constexpr int kReplace = 57641;
constexpr int kUndo = 57643;
constexpr int kArrange = 57649;
constexpr int kCascade = 57650;
constexpr int kTileHorizontal = 57651;
constexpr int kSplit = 57653;
constexpr int kAbout = 57664;
constexpr int kExit = 57665;
constexpr int kNextPane = 57680;
constexpr int kPrevPane = 57681;
constexpr int kToolBar = 59392;
constexpr int kStatusBar = 59393;
constexpr int kViewSmallIcons = 59408;
constexpr int kViewLargeIcons = 59409;
constexpr int kViewList = 59410;
constexpr int kViewDetails = 59411;
constexpr int kViewLineUp = 59412;
constexpr int kViewAutoArrange = 59413;
constexpr int kViews = 32771;
constexpr int kNewChild = 32772;
constexpr int kFtpOpenWith = 32773;
constexpr int kNewSibling = 32774;
constexpr int kFtpDelete = 32775;
constexpr int kDelete = 32776;
constexpr int kFtpRename = 32777;
constexpr int kRename = 32778;
constexpr int kProperties = 32779;
constexpr int kNewCData = 32780;
constexpr int kFtpSendToEditor = 32781;
constexpr int kNewAttribute = 32782;
constexpr int kFtpOpenFolder = 32783;
constexpr int kNewComment = 32784;
constexpr int kNewText = 32786;
constexpr int kNewProcessingInstruction = 32788;
constexpr int kFtpProperties2 = 32792;
constexpr int kSettings = 32795;
constexpr int kOpenFtp = 32796;
constexpr int kSelectAll = 32798;
constexpr int kFtpNewFolder = 32801;
constexpr int kToggleFileBrowser = 32804;
constexpr int kFont = 32805;
constexpr int kFindNext = 32819;
constexpr int kPasteFromClipboard = 32832;
constexpr int kEditNode = 32835;
constexpr int kCheckSource = 32837;
constexpr int kFtpUp = 1007;
constexpr int kDeleteKey = 256;
} // namespace cmd

// Menu resources.
constexpr int kDefaultMenu = 128;
constexpr int kViewsMenu = 130;
constexpr int kDocumentMenu = 131;
constexpr int kNodePageMenu = 172;
constexpr int kElementTreeMenu = 175;
constexpr int kFtpListMenu = 176;
constexpr int kSourceMenu = 181;
constexpr int kBrowseMenu = 219;
// The caption of the Edit popup that page menus replace.
inline constexpr char16_t kEditCaption[] = u"编辑";
// The edit-menu notification: WM_PARENTNOTIFY with this wParam and a menu id as lParam.
constexpr unsigned kWmParentNotify = 0x0210;
constexpr int kEditMenuNotify = 623;

// Tool bars.
constexpr int kMainToolBar = 128;
constexpr int kNodeToolBar = 173;
constexpr int kFtpToolBar = 182;

// The string table entry, empty when there is none.
std::u16string LoadString(int id);
// A command's tool tip: the string table entry's text after its line break ("prompt\ntip").
std::u16string CommandTooltip(int id);

// A menu resource: its popups, in order (a menu bar's top-level popups, or a context menu's popups).
compat::ui::MenuBarSpec LoadMenu(int id);
std::vector<compat::ui::Accelerator> LoadAccelerators(int id);
std::vector<compat::ui::ToolSpec> LoadToolBar(int id);
// The picture that stands for an icon or bitmap resource.
std::string IconImage(int id);
// The pictures of a tool bar's buttons for menu items (command id and picture).
std::vector<std::pair<int, std::string>> ToolBarImages(int toolBarId);
// Gives the items of a menu the pictures of the tool bars' buttons with the same command.
void AddMenuImages(std::vector<compat::ui::MenuItem>& items, const std::vector<int>& toolBars);

} // namespace markwell
