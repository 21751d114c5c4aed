/*
 * Serves the editor's interface data by number from literals in the code: texts, menus, keys, tool
 * bars and picture names. Command numbers tie the parts together, so a tool button takes its tip
 * from the string table, and a menu item can take its picture from a tool button with the same
 * command. Results are fresh values the caller may change. An unknown number gives an empty
 * result, except that icons get a placeholder picture and key tables fall back to the common keys.
 * Menus and tool bars are numbered apart: 128 is valid for both LoadMenu and LoadToolBar.
 */
#include "markwell/Resources.h"

#include <map>

#include "compat/text/Text.h"

namespace markwell {
namespace ui = compat::ui;
namespace {

// The map is built on the first call and kept from then on, so the returned reference stays valid
// between calls. Line breaks inside an entry divide it into fields: 128 and 131 hold several whose
// order carries the meaning, and a command entry holds a prompt and then a tip. A command entry
// written without the break would leave its button with no tip.
const std::map<int, const char*>& StringTable() {
    static const std::map<int, const char*> kStrings = {
        {100, "OLE initialization failed.  Make sure that the OLE libraries are the correct version."},
        {128,
         "MarkwellPro\nXML File\nXML File\nXML File (*.xml)\n.xml;\nMarkwellPro.Document\nMarkwel Document"},
        {131,
         "MarkwellPro\nXML File\nXML File\nXML File (*.xml)\n.xml;\nMarkwellPro.Document\nMarkwel Document"},
        {57344, "MarkwellPro"},
        {61446, "No item selected."},
        {61447, "Failed to create instance of Microsoft DOM Fragment."},
        {61448, "Cannot move element: The destination is a sub-element of the source element."},
        {61449, "This operation can not be performed on an attribute"},
        {61453, "Failed to create instance of Microsoft XML DOM Parser."},
        {61454, "A general application error has occured."},
        {61455, "error saving file to ftp resource."},
        {61456, "failed to create directory."},
        {61457, "Error loading file."},
        {61458, "You are at the top level and cannot go up another level."},
        {61459, "Cannot go one level up."},
        {61460, "Unable to connect to server."},
        {61461, "Error in finding the directory."},
        {61462, "File not found."},
        {61463, "Unable to change directory."},
        {61464, "Failed to remove directory."},
        {61465, "Failed to remove file."},
        {61466, "The item selected was not found in the list."},
        {61467, "Unable to get the current directory."},
        {61468, "Properties for file not available."},
        {61469, "Unable to set the current directory."},
        {61470, "No file selected."},
        // Command prompts and tool tips.
        {cmd::kNew, "Create a new document\nNew"},
        {cmd::kOpen, "Open an existing document\nOpen"},
        {cmd::kSave, "Save the active document\nSave"},
        {cmd::kSaveAs, "Save the active document with a new name\nSave As"},
        {cmd::kPrint, "Print the active document\nPrint"},
        {cmd::kPrintPreview, "Display full pages\nPrint Preview"},
        {cmd::kPrintSetup, "Change the printer and printing options\nPrint Setup"},
        {cmd::kExit, "Quit the application; prompts to save documents\nExit"},
        {cmd::kAbout, "Display program information, version number and copyright\nAbout"},
        {cmd::kCut, "Cut the selection and put it on the Clipboard\nCut"},
        {cmd::kCopy, "Copy the selection and put it on the Clipboard\nCopy"},
        {cmd::kPaste, "Insert Clipboard contents\nPaste"},
        {cmd::kUndo, "Undo the last action\nUndo"},
        {cmd::kFind, "Find the specified text\nFind"},
        {cmd::kFindNext, "Repeat the last find\nFind Next"},
        {cmd::kReplace, "Replace specific text with different text\nReplace"},
        {cmd::kSelectAll, "Select the entire document\nSelect All"},
        {cmd::kDelete, "Delete the selection\nDelete"},
        {cmd::kRename, "Rename the selected node\nRename"},
        {cmd::kProperties, "Show the properties of the selection\nProperties"},
        {cmd::kOpenFtp, "Open a document on an FTP server\nOpen FTP"},
        {cmd::kSettings, "Change the settings of the editor\nSettings"},
        {cmd::kViews, "Change how the nodes are shown\nViews"},
        {cmd::kToggleFileBrowser, "Show or hide the File Browser\nFile Browser"},
        {cmd::kToolBar, "Show or hide the toolbar\nToggle ToolBar"},
        {cmd::kStatusBar, "Show or hide the status bar\nToggle StatusBar"},
        {cmd::kCheckSource, "Check the source for well-formedness\nCheck"},
        {cmd::kFtpUp, "Up one level\nUp One Level"},
        {cmd::kFtpNewFolder, "Create a new folder\nCreate New Folder"},
    };
    return kStrings;
}

// The text may hold an ampersand before the access key and a tab before the shortcut. The shortcut
// is only displayed; the key itself works through LoadAccelerators, so a changed key has to be
// changed in both places. An empty image lets AddMenuImages fill one in later.
ui::MenuItem Item(int id, const char* text, const char* image = "") {
    return {ui::MenuKind::Normal, id, compat::text::FromUtf8(text), image, {}};
}
// No ticked state is set here, nor for radio items below; it has to be supplied when the menu is
// shown.
ui::MenuItem Check(int id, const char* text) {
    return {ui::MenuKind::Check, id, compat::text::FromUtf8(text), {}, {}};
}
ui::MenuItem Radio(int id, const char* text) {
    return {ui::MenuKind::Radio, id, compat::text::FromUtf8(text), {}, {}};
}
// The number 0 belongs to no command, so a separator can never pick up a picture in AddMenuImages.
ui::MenuItem Separator() {
    return {ui::MenuKind::Separator, 0, {}, {}, {}};
}
// The items come by value and are moved in, so nested calls build a menu tree from the inside out.
// A popup runs no command itself, hence the number 0.
ui::MenuItem Popup(const char* text, std::vector<ui::MenuItem> items) {
    return {ui::MenuKind::Popup, 0, compat::text::FromUtf8(text), {}, std::move(items)};
}

// Shared by the Views menu and a submenu of the node page menu, so that both offer the same modes
// in the same order.
std::vector<ui::MenuItem> ViewModes() {
    return {Radio(cmd::kViewLargeIcons, "Large Icons"), Radio(cmd::kViewSmallIcons, "Small Icons"),
            Radio(cmd::kViewList, "List"), Radio(cmd::kViewDetails, "Details")};
}

// The document, element tree and browse menus share this list, so a command added to the common
// part appears in three menus at once. Only the element tree menu passes true, which puts
// kEditNode in front and leaves the order of the others as it is.
std::vector<ui::MenuItem> TreeEditItems(bool withEdit) {
    std::vector<ui::MenuItem> items;
    if (withEdit) items.push_back(Item(cmd::kEditNode, "编辑元素"));
    std::vector<ui::MenuItem> rest = {
        Item(cmd::kCut, "剪切\tCtrl+X"),
        Item(cmd::kCopy, "复制\tCtrl+C"),
        Item(cmd::kPaste, "黏贴\tCtrl+V"),
        Item(cmd::kPasteFromClipboard, "从剪贴板黏贴"),
        Popup("新建", {Item(cmd::kNewChild, "子节"), Item(cmd::kNewSibling, "节点")}),
        Item(cmd::kDelete, "删除\tDel"),
        Item(cmd::kRename, "重命名"),
        Item(cmd::kProperties, "属性"),
    };
    items.insert(items.end(), rest.begin(), rest.end());
    return items;
}

// The caption of the second popup has to stay equal to kEditCaption, the text that marks the popup
// which page menus replace.
ui::MenuBarSpec DocumentMenu() {
    return {{
        Popup("文件(&F)",
              {Item(cmd::kNew, "新建\tCtrl+N"), Item(cmd::kOpen, "打开...\tCtrl+O"),
               Item(cmd::kOpenFtp, "打开 FTP..."), Item(cmd::kClose, "关闭\tCtrl+W"),
               Item(cmd::kSave, "保存\tCtrl+S"), Item(cmd::kSaveAs, "另存为..."), Separator(),
               Item(cmd::kPrint, "打印...\tCtrl+P"), Item(cmd::kPrintPreview, "打印预览"),
               Item(cmd::kPrintSetup, "打印设置..."), Separator(), Item(cmd::kSettings, "设置..."),
               Separator(), Item(cmd::kMru1, "最近文档"), Separator(), Item(cmd::kExit, "退出")}),
        Popup("编辑", TreeEditItems(false)),
        Popup("查看(&V)", {Check(cmd::kToolBar, "工具栏"), Check(cmd::kStatusBar, "状态栏")}),
        Popup("工具(&T)", {Item(cmd::kCheckSource, "转换")}),
        Popup("窗口(&W)", {Item(cmd::kCascade, "层叠"), Item(cmd::kTileHorizontal, "平铺"),
                           Item(cmd::kArrange, "排列图标"), Item(cmd::kSplit, "拆分")}),
        Popup("帮助(&H)", {Item(cmd::kAbout, "关于 Markwell...")}),
    }};
}

// Leaves out the edit popup and the commands that act on an open document, such as save, close and
// print, but keeps the printer setup.
ui::MenuBarSpec DefaultMenu() {
    return {{
        Popup("文件(&F)",
              {Item(cmd::kNew, "新建\tCtrl+N"), Item(cmd::kOpen, "打开...\tCtrl+O"),
               Item(cmd::kOpenFtp, "打开 FTP..."), Separator(), Item(cmd::kPrintSetup, "P&rint Setup..."),
               Item(cmd::kSettings, "Settings..."), Separator(), Item(cmd::kMru1, "Recent File"), Separator(),
               Item(cmd::kExit, "退出")}),
        Popup("&View", {Check(cmd::kToolBar, "&Toolbar"), Check(cmd::kStatusBar, "&Status Bar")}),
        Popup("&Help", {Item(cmd::kAbout, "&About MarkwellPro...")}),
    }};
}

} // namespace

// The lookup never adds an entry, and an unknown number gives an empty text rather than an error.
// CommandTooltip relies on this for commands that have no entry.
std::u16string LoadString(int id) {
    auto it = StringTable().find(id);
    return it == StringTable().end() ? std::u16string() : compat::text::FromUtf8(it->second);
}

// Splits at the first line break only. For kNew the entry is "Create a new document", a break and
// "New": the break is at index 21, so the tip starts at 22 and is "New". An entry with no break,
// such as 57344, gives an empty tip, not the whole text.
std::u16string CommandTooltip(int id) {
    const std::u16string s = LoadString(id);
    const std::size_t nl = s.find(u'\n');
    return nl == std::u16string::npos ? std::u16string() : s.substr(nl + 1);
}

// A caller that takes the first popup without looking, as the source page does, must pass a number
// that has a case here, since the default result holds no popups.
ui::MenuBarSpec LoadMenu(int id) {
    switch (id) {
    case kDefaultMenu:
        return DefaultMenu();
    case kDocumentMenu:
        return DocumentMenu();
    case kViewsMenu:
        return {{Popup("VIEWS", ViewModes())}};
    case kNodePageMenu:
        return {{Popup(
            "编辑", {Item(cmd::kEditNode, "编辑节点"), Item(cmd::kCut, "剪切\tCtrl+X"),
                     Item(cmd::kCopy, "复制\tCtrl+C"), Item(cmd::kPaste, "黏贴\tCtrl+V"),
                     Popup("新建", {Item(cmd::kNewAttribute, "Attribute"), Item(cmd::kNewComment, "Comment"),
                                    Item(cmd::kNewCData, "CDATA"), Item(cmd::kNewText, "Text"),
                                    Item(cmd::kNewProcessingInstruction, "Process Intruction")}),
                     Item(cmd::kDelete, "删除\tDel"), Item(cmd::kRename, "重命名"),
                     Popup("排列图标", ViewModes())})}};
    case kElementTreeMenu:
        return {{Popup("编辑", TreeEditItems(true))}};
    case kBrowseMenu:
        return {{Popup("编辑", TreeEditItems(false))}};
    case kSourceMenu:
        return {{Popup("编辑", {Item(cmd::kUndo, "取消\tCtrl+Z"), Item(cmd::kCut, "剪切\tCtrl+X"),
                                Item(cmd::kCopy, "复制\tCtrl+C"), Item(cmd::kPaste, "黏贴\tCtrl+V"),
                                Item(cmd::kDelete, "清除\tDel"), Item(cmd::kSelectAll, "全选\tCtrl+A"),
                                Item(cmd::kFind, "查找...\tCtrl+F"), Item(cmd::kFindNext, "查找下一个\tF3"),
                                Item(cmd::kReplace, "替换...\tCtrl+H"), Item(cmd::kFont, "字体...")})}};
    // The order of these popups matters because the last two have empty captions and can be told
    // apart only by position. The first two differ in the open command alone: kOpen for a file,
    // kFtpOpenFolder for a folder.
    case kFtpListMenu:
        return {
            {Popup("Files", {Item(cmd::kOpen, "打开"), Item(cmd::kFtpDelete, "删除"),
                             Item(cmd::kFtpRename, "重命名"), Item(cmd::kProperties, "属性")}),
             Popup("Dir", {Item(cmd::kFtpOpenFolder, "打开"), Item(cmd::kFtpDelete, "删除"),
                           Item(cmd::kFtpRename, "重命名"), Item(cmd::kProperties, "属性")}),
             Popup("", {Popup("New", {Item(cmd::kFtpNewFolder, "目录")}), Item(cmd::kProperties, "属性")}),
             Popup("", {Item(cmd::kFtpOpenWith, "Open With..."),
                        Item(cmd::kFtpSendToEditor, "Send To Notepad")})}};
    default:
        return {};
    }
}

// Begins with the keys common to every table and adds some for kDocumentMenu. Any other number
// gets the common keys, not an empty table.
std::vector<ui::Accelerator> LoadAccelerators(int id) {
    using A = ui::Accelerator;
    // A row holds Ctrl, Shift, Alt, the key and the command, in that order. Modifiers keep rows
    // with the same key apart: plain Delete is kDelete, while Shift+Delete is kCut. Function keys
    // are counted from F1, so adding 5 means F6.
    std::vector<A> table = {
        {true, false, false, 'N', cmd::kNew},
        {true, false, false, 'O', cmd::kOpen},
        {true, false, false, 'S', cmd::kSave},
        {true, false, false, 'P', cmd::kPrint},
        {true, false, false, 'X', cmd::kCut},
        {false, true, false, ui::kKeyDelete, cmd::kCut},
        {true, false, false, 'C', cmd::kCopy},
        {true, false, false, ui::kKeyInsert, cmd::kCopy},
        {true, false, false, 'V', cmd::kPaste},
        {false, true, false, ui::kKeyInsert, cmd::kPaste},
        {false, false, false, ui::kKeyDelete, cmd::kDelete},
        {true, false, false, 'Z', cmd::kUndo},
        {false, false, true, ui::kKeyBack, cmd::kUndo},
        {true, false, false, 'A', cmd::kSelectAll},
        {false, false, false, ui::kKeyF1 + 5, cmd::kNextPane},
        {false, true, false, ui::kKeyF1 + 5, cmd::kPrevPane},
    };
    if (id == kDocumentMenu) {
        // A document window closes by the keys of other desktop programs' tabs.
        table.push_back({true, false, false, 'W', cmd::kClose});
        // Adding 3 to F1 gives F4, so this is Ctrl+F4, a second way to close beside Ctrl+W.
        table.push_back({true, false, false, ui::kKeyF1 + 3, cmd::kClose});
    }
    // These rows stand behind the find and replace shortcuts that the source menu prints; adding 2
    // to F1 gives the F3 shown there.
    if (id == kDocumentMenu) {
        table.push_back({true, false, false, 'F', cmd::kFind});
        table.push_back({true, false, false, 'H', cmd::kReplace});
        table.push_back({false, false, false, ui::kKeyF1 + 2, cmd::kFindNext});
    }
    return table;
}

// kNodeToolBar has no case here and so gives no buttons; ToolBarImages holds the pictures for its
// commands instead.
std::vector<ui::ToolSpec> LoadToolBar(int id) {
    // The tip is looked up while the bar is built, so a command without a string table entry gets
    // a button with an empty tip.
    auto tool = [](int cmdId, const char* image, ui::ToolKind kind = ui::ToolKind::Normal) {
        return ui::ToolSpec{cmdId, image, CommandTooltip(cmdId), kind};
    };
    const ui::ToolSpec separator{0, {}, {}, ui::ToolKind::Separator};
    switch (id) {
    case kMainToolBar:
        return {tool(cmd::kNew, "document-new"),
                tool(cmd::kOpen, "document-open"),
                tool(cmd::kSave, "document-save"),
                separator,
                tool(cmd::kPrint, "document-print"),
                separator,
                tool(cmd::kCut, "edit-cut"),
                tool(cmd::kCopy, "edit-copy"),
                tool(cmd::kPaste, "edit-paste"),
                separator,
                tool(cmd::kFind, "edit-find"),
                tool(cmd::kFindNext, "go-down"),
                tool(cmd::kReplace, "edit-find-replace"),
                separator,
                tool(cmd::kViews, "view-list", ui::ToolKind::DropDown),
                separator,
                tool(cmd::kToggleFileBrowser, "folder", ui::ToolKind::Check)};
    case kFtpToolBar:
        // The theme's plain "go-up" is drawn pale, as a greyed-out button would be.
        return {tool(cmd::kFtpUp, "go-up-symbolic"), tool(cmd::kFtpNewFolder, "folder-new"),
                tool(cmd::kViews, "view-list", ui::ToolKind::DropDown),
                tool(cmd::kProperties, "document-properties")};
    default:
        return {};
    }
}

// The node tool bar needs a table of its own because LoadToolBar builds no such bar. For other
// bars the list is derived from the buttons, so a picture changed there changes in the menus as
// well. An unknown bar gives an empty list.
std::vector<std::pair<int, std::string>> ToolBarImages(int toolBarId) {
    std::vector<std::pair<int, std::string>> r;
    if (toolBarId == kNodeToolBar) {
        r = {{cmd::kEditNode, "document-edit"},
             {cmd::kNewAttribute, "list-add"},
             {cmd::kNewComment, "accessories-text-editor"},
             {cmd::kNewCData, "text-x-script"},
             {cmd::kNewText, "text-x-generic"},
             {cmd::kNewProcessingInstruction, "system-run"},
             {cmd::kDelete, "edit-delete"},
             {cmd::kRename, "edit-select"},
             {cmd::kNewChild, "go-down"},
             {cmd::kNewSibling, "go-next"},
             {cmd::kProperties, "document-properties"},
             {cmd::kPasteFromClipboard, "edit-paste"},
             {cmd::kUndo, "edit-undo"},
             {cmd::kSelectAll, "edit-select-all"},
             {cmd::kFont, "font-select"}};
        return r;
    }
    // Separators are left out because they have neither a command nor a picture to offer.
    for (const ui::ToolSpec& t : LoadToolBar(toolBarId))
        if (t.kind != ui::ToolKind::Separator) r.emplace_back(t.id, t.image);
    return r;
}

// Changes the items in place and descends into popups at any depth; the popups themselves get no
// picture. The order of toolBars counts, because a picture once set is kept, including one the
// item came with. With kNodeToolBar before kMainToolBar, kDelete is settled by the first bar,
// while kPaste is absent there and takes "edit-paste" from the second.
void AddMenuImages(std::vector<ui::MenuItem>& items, const std::vector<int>& toolBars) {
    for (ui::MenuItem& item : items) {
        if (item.kind == ui::MenuKind::Popup) {
            AddMenuImages(item.items, toolBars);
            continue;
        }
        for (int bar : toolBars)
            for (const auto& [id, image] : ToolBarImages(bar))
                if (id == item.id && item.image.empty()) item.image = image;
    }
}

// Numbers 133 to 139 and 177 are the icons that the node lists use, so a case dropped here would
// show up there as the placeholder picture.
std::string IconImage(int id) {
    switch (id) {
    case 132: // document
        return "x-office-document";
    case 133: // element
        return "text-html";
    case 134: // text
        return "text-x-generic";
    case 135: // attribute
        return "emblem-documents";
    case 136: // comment
        return "accessories-text-editor";
    case 137: // CDATA section
        return "text-x-script";
    case 138: // document type
        return "x-office-document-template";
    case 139: // processing instruction
        return "system-run";
    case 177: // entity reference
        return "insert-link";
    case 185: // drives and folders of the File Browser: see FileBrowserBar
        return "folder";
    case 206: // the splash and About picture
        return "markwell-logo";
    // An unknown number gives a visible placeholder instead of an empty name, unlike the other
    // lookups here.
    default:
        return "image-missing";
    }
}

} // namespace markwell
