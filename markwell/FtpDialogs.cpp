/*
 * Runs the FTP side of opening a document: a login dialog, a browser for the server's folders and
 * a property sheet. FtpFileDialog::Run builds the window, OnInit connects and lists the start
 * folder, and buttons, tool bar and menus then meet in OnCommand. ListFolder keeps the server's
 * directory, current_, entries_ and the visible rows in step, and the other actions rely on that,
 * since they name entries relative to the current directory. OpenStep ends the dialog with IDOK
 * once the chosen file is downloaded, leaving its local and remote paths in localPath_ and
 * remotePath_.
 */
#include "markwell/FtpDialogs.h"

#include <stdlib.h>

#include <algorithm>
#include <optional>

#include "compat/fs/Fs.h"
#include "compat/fs/Process.h"
#include "compat/text/Text.h"
#include "markwell/Dialogs.h"
#include "markwell/Messages.h"
#include "markwell/Resources.h"
#include "markwell/Settings.h"
#include "markwell/WorkSpaceDoc.h"

namespace markwell {
namespace ui = compat::ui;
namespace net = compat::net;
using compat::text::FromUtf8;
using compat::text::ToUtf8;

namespace {

constexpr int kLookIn = 1016, kPlaceholder = 1020, kList = 1002, kFileName = 1009, kFileTypes = 1013,
              kOpen = 1014;

std::string Native(const std::u16string& path) {
    return compat::fs::ToNativePath(path);
}

// A folder of our own in the temporary folder for the downloads of one dialog.
std::u16string MakeDownloadFolder() {
    std::string base = Native(compat::fs::TempFolder()) + "/WDSftp-XXXXXX";
    // mkdtemp writes the final name over the X characters, so it needs a writable buffer with a
    // closing zero rather than the string itself. An empty result tells the caller that no folder
    // could be made.
    std::vector<char> name(base.begin(), base.end());
    name.push_back('\0');
    if (!::mkdtemp(name.data())) return {};
    return FromUtf8(name.data());
}

// The port a server text names after its last colon ("host:2121", "[::1]:2121"), or none. A bare IPv6
// address has colons of its own and names none.
std::optional<std::u16string> NamedPort(const std::u16string& server) {
    const std::size_t colon = server.rfind(u':');
    // The text after the colon must not be empty: all_of is true for an empty range, so "host:"
    // would otherwise count as naming a port.
    if (colon == std::u16string::npos || colon == 0 || colon + 1 == server.size()) return std::nullopt;
    const std::u16string host = server.substr(0, colon), port = server.substr(colon + 1);
    // This also sorts out a bracketed address without a port: the last colon of "[::1]" leaves
    // "1]", which is not all digits.
    if (!std::all_of(port.begin(), port.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    // "::1" splits into host ":" and port "1". The colon left in an unbracketed host shows that
    // the last one belonged to the address.
    if (host.find(u':') != std::u16string::npos && !(host.front() == u'[' && host.back() == u']'))
        return std::nullopt;
    return port;
}

// "/pub/docs" gives "/pub"; "/pub", "/" and a text without any slash give "/".
std::string Parent(const std::string& folder) {
    const std::size_t slash = folder.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return folder.substr(0, slash);
}

} // namespace

// OnCommand starts the desktop's opener through this variable, so another function can be put in
// its place.
std::function<bool(const std::string&, const std::vector<std::string>&)> FtpFileDialog::startProgram =
    compat::fs::StartProgram;

// ---- Connection dialog ----

bool RunFtpConnectDialog(ui::Widget* owner, std::u16string& server, std::u16string& user,
                         std::u16string& password) {
    // The three strings are output only: the fields start from fixed defaults, not from what the
    // caller passed, and nothing is written to the strings on Cancel.
    ui::Toolkit& kit = ui::Tk();
    auto u = [&](ui::Rect r) { return kit.DialogUnitsToPixels(r); };
    const ui::Rect size = u({0, 0, 200, 96});
    ui::DialogWindow* d = kit.CreateDialog(owner, u"FTP Connection", {size.Width(), size.Height()}, false);
    kit.CreateLabel(d, -1, u"", u({7, 7, 193, 68})); // the frame around the fields
    kit.CreateLabel(d, -1, u"Server:", u({14, 16, 60, 26}));
    ui::TextEdit* s = kit.CreateTextEdit(d, 1021, u({65, 14, 186, 26}), {});
    kit.CreateLabel(d, -1, u"User Name:", u({14, 32, 60, 42}));
    ui::TextEdit* n = kit.CreateTextEdit(d, 1022, u({65, 30, 186, 42}), {});
    kit.CreateLabel(d, -1, u"Password:", u({14, 48, 60, 58}));
    ui::TextEdit* p = kit.CreateTextEdit(d, 1002, u({65, 46, 186, 58}), {false, false, true});
    kit.CreateButton(d, ui::IDOK, u"OK", u({89, 75, 139, 89}), true);
    kit.CreateButton(d, ui::IDCANCEL, u"Cancel", u({143, 75, 193, 89}), false);
    d->onInit = [&] {
        s->SetText(u"localhost");
        n->SetText(u"anonymous");
        p->SetText(AnonymousPassword());
    };
    // The connection is made on port 21: a server given with another port is refused here, in words the
    // user can act on, rather than by the connection with a message about a malformed address.
    d->onCommand = [&](int id) {
        // Answering false leaves the command to the dialog's own handling, which closes it;
        // answering true keeps it open with the text still there to correct.
        if (id != ui::IDOK) return false;
        const std::u16string text = s->GetText();
        const std::optional<std::u16string> port = NamedPort(text);
        // The port is compared as text, so "host:021" is refused as well.
        if (!port || *port == u"21") return false;
        ShowMessage(u"The FTP connection uses port 21. Give the server's name without \":" + *port + u"\".",
                    ui::MB_ICONINFORMATION | ui::MB_OK);
        s->SetFocus();
        return true;
    };
    const bool ok = d->RunModal() == ui::IDOK;
    if (ok) {
        server = s->GetText();
        // The OK handler let through no port but 21, so what is cut here is ":21": "host:21"
        // becomes "host" and "[::1]:21" becomes "[::1]".
        if (NamedPort(server)) server.resize(server.rfind(u':')); // ":21"
        user = n->GetText();
        password = p->GetText();
    }
    d->Destroy();
    return ok;
}

// ---- Properties ----

std::u16string FtpDateText(std::time_t moment) {
    // Indexed by tm_wday and tm_mon, which count from Sunday and January as 0, so the order of
    // both tables is fixed. The separators are part of the texts.
    static const char* const kDays[] = {"Sunday, ",   "Monday, ", "Tuesday, ", "Wednesday, ",
                                        "Thursday, ", "Friday, ", "Saturday "};
    static const char* const kMonths[] = {"January ",   "Feburary ", "March ",    "April ",
                                          "May ",       "June ",     "July ",     "August ",
                                          "September ", "October ",  "November ", "December "};
    std::tm t{};
    localtime_r(&moment, &t);
    const int hour = t.tm_hour <= 12 ? t.tm_hour : t.tm_hour - 12;
    // tm_year counts from 1900, so 124 is written as 2024.
    std::string s = std::string(kDays[t.tm_wday]) + kMonths[t.tm_mon] + std::to_string(t.tm_mday) + ",  " +
                    std::to_string(t.tm_year + 1900) + " " + std::to_string(hour) + ":" +
                    std::to_string(t.tm_min) + ":" + std::to_string(t.tm_sec) +
                    (t.tm_hour <= 12 ? "  AM" : "  PM");
    return FromUtf8(s);
}

// The caller fills the record beforehand; nothing here talks to the server, and the sheet changes
// nothing in the record. A size of -1 stands for unknown and is shown as "n/a".
void ShowFtpFileProperties(ui::Widget* owner, const FtpFileRecord& r) {
    PropertySheet sheet(owner, r.name + u" Properties", {220, 170});
    ui::Panel* page = sheet.AddPage(u"General");
    ui::Toolkit& kit = sheet.Kit();
    struct Row {
        int id;
        const char16_t* label;
        std::u16string value;
    };
    const Row rows[] = {
        {1016, u"Filename:", r.name},
        {1018, u"Server:", r.server},
        {1019, u"Location:", r.location},
        {1020, u"Size:", r.size == -1 ? std::u16string(u"n/a") : Num(r.size)},
        {1021, u"Created:", FtpDateText(r.created)},
        {1022, u"Modified:", FtpDateText(r.modified)},
        {1023, u"Accessed:", FtpDateText(r.accessed)},
    };
    int y = 8;
    // Seven rows of 14 units take y from 8 to 106; the check boxes then start 4 units lower, at
    // 110. Another row moves them down by itself, but the sheet's height is fixed.
    for (const Row& row : rows) {
        kit.CreateLabel(page, -1, row.label, sheet.Units({7, y, 50, y + 10}));
        kit.CreateLabel(page, row.id, row.value, sheet.Units({55, y, 213, y + 10}));
        y += 14;
    }
    const std::pair<int, std::pair<const char16_t*, bool>> flags[] = {
        {1024, {u"Read Only", r.readOnly}},    {1025, {u"Hidden", r.hidden}},
        {1026, {u"Archive", r.archive}},       {1027, {u"System", r.system}},
        {1028, {u"Compressed", r.compressed}},
    };
    int x = 7;
    for (const auto& [id, f] : flags) {
        ui::CheckBox* box = kit.CreateCheckBox(page, id, f.first, sheet.Units({x, y + 4, x + 40, y + 14}));
        box->SetChecked(f.second);
        // The boxes only display the attributes, so they are disabled.
        box->Enable(false);
        x += 42;
    }
    sheet.Run();
}

// The name comes from the server and becomes the last part of a local path. A name that could lead
// to another folder, such as ".." or "a/b", is therefore refused instead of being altered.
std::optional<std::u16string> LocalFileName(const std::string& serverName) {
    if (serverName.empty() || serverName == "." || serverName == ".." ||
        serverName.find_first_of(std::string_view("/\\:\0", 4)) != std::string::npos)
        return std::nullopt;
    return FromUtf8(serverName);
}

// ---- The file dialog ----

FtpFileDialog::FtpFileDialog(std::string server, std::string user, std::string password, int port)
    : server_(std::move(server)), user_(std::move(user)), password_(std::move(password)), port_(port) {}

FtpFileDialog::~FtpFileDialog() = default;

// Blocks until the dialog ends. IDOK means a file was downloaded; a failed connection ends it with
// 0.
int FtpFileDialog::Run(ui::Widget* owner) {
    ui::Toolkit& kit = ui::Tk();
    auto u = [&](ui::Rect r) { return kit.DialogUnitsToPixels(r); };
    const ui::Rect size = u({0, 0, 280, 186});
    dialog_ = kit.CreateDialog(owner, u"Open", {size.Width(), size.Height()}, true);
    kit.CreateLabel(dialog_, 1012, u"Look in:", u({7, 9, 45, 19}));
    lookIn_ = kit.CreateComboBox(dialog_, kLookIn, u({50, 7, 180, 19}));
    kit.CreatePanel(dialog_, kPlaceholder, u({185, 5, 273, 21}));
    list_ = kit.CreateListView(dialog_, kList, u({7, 25, 273, 140}), true, true);
    kit.CreateLabel(dialog_, 1017, u"File Name:", u({7, 148, 55, 158}));
    fileName_ = kit.CreateTextEdit(dialog_, kFileName, u({60, 146, 210, 158}), {});
    kit.CreateLabel(dialog_, 1018, u"File Type:", u({7, 166, 55, 176}));
    fileTypes_ = kit.CreateComboBox(dialog_, kFileTypes, u({60, 164, 210, 176}));
    kit.CreateButton(dialog_, kOpen, u"Open", u({218, 146, 273, 160}), true);
    kit.CreateButton(dialog_, ui::IDCANCEL, u"Cancel", u({218, 164, 273, 178}), false);
    // Both handlers must be in place before RunModal, because connecting and the first listing
    // happen in OnInit.
    dialog_->onInit = [this] { OnInit(); };
    dialog_->onCommand = [this](int id) { return OnCommand(id); };
    const int result = dialog_->RunModal();
    dialog_->Destroy();
    dialog_ = nullptr;
    // The widgets went with the dialog. SelectedName tests list_ for null, so it answers "nothing
    // selected" after this point.
    list_ = nullptr;
    return result;
}

void FtpFileDialog::OnInit() {
    list_->SetImages({"folder", "text-x-generic"}, {"folder", "text-x-generic"});
    fileTypes_->InsertItem(0, u"All Files (*.*)", 0);
    fileTypes_->SetSelection(0);
    list_->InsertColumn(0, u"Name", 120, 0);
    list_->InsertColumn(1, u"Size", 120, 1);
    list_->InsertColumn(2, u"Modified", 120, 1);
    list_->onClick = [this] {
        bool folder = false;
        const std::string name = SelectedName(&folder);
        if (!name.empty() && !folder) fileName_->SetText(FromUtf8(name));
    };
    list_->onDoubleClick = [this] {
        bool folder = false;
        const std::string name = SelectedName(&folder);
        if (name.empty()) return;
        if (folder) {
            // IsFolder is needed for more than its answer: it stores the full path in lastFolder_,
            // which the third "Look in" entry goes to.
            if (IsFolder(name)) ListFolder(name);
        } else {
            // Tells OpenStep to take the selected row instead of the text in the file name field.
            doubleClick_ = true;
            OpenStep();
        }
    };
    list_->onContextMenu = [this](ui::Point p) { ContextMenu(p); };
    // Rename works on the selected row, so editing may not begin without one.
    list_->onBeginLabelEdit = [this](int) { return list_->NextSelected(-1) >= 0; };
    list_->onEndLabelEdit = [this](int, const std::optional<std::u16string>& text) {
        Rename(text);
        return false; // the label changes only when the server renamed the entry
    };
    lookIn_->onSelChanged = [this] {
        // The positions are fixed: 0 is the root, 1 the folder the session started in, 2 the
        // folder opened last. ListFolder sets the selection by the same scheme.
        switch (lookIn_->Selection()) {
        case 0:
            ListFolder("/");
            break;
        case 1:
            ListFolder(start_);
            break;
        case 2:
            ListFolder(lastFolder_);
            break;
        default:
            break;
        }
    };

    client_ = WorkSpaceDoc::ftpClientFactory();
    if (!client_ || !client_->Connect(server_, port_, user_, password_)) {
        // The factory may give no client at all; the message then goes out without a reason text.
        ShowStringMessage(61460, client_ ? FromUtf8(client_->LastError()) : std::u16string(),
                          ui::MB_ICONSTOP | ui::MB_OK);
        dialog_->EndModal(0);
        return;
    }
    // ListFolder and OnCommand do nothing useful until this is set, so it has to come before the
    // first listing.
    connected_ = true;
    client_->GetCurrentDirectory(start_);
    current_ = start_;
    lookIn_->InsertItem(0, u"/ (" + FromUtf8(server_) + u")", 0);
    // Paths are taken apart at "/" throughout this dialog. When the server's start folder has
    // none, the dialog stays open but gets no listing, tool bar or resizing.
    if (start_.find('/') == std::string::npos) {
        ShowStringMessage(61461, u"", ui::MB_ICONINFORMATION | ui::MB_OK);
        return;
    }
    const std::size_t slash = start_.rfind('/');
    // The entry shows the last part of the path: "/home/pub" gives "pub". For the root alone that
    // part would be empty, so "/" is shown.
    lookIn_->InsertItem(1, FromUtf8(slash == 0 && start_.size() == 1 ? "/" : start_.substr(slash + 1)), 1);
    lookIn_->SetSelection(1);
    toolBar_ = CreateHostedToolBar(
        dialog_->FindChild(kPlaceholder), kFtpToolBar, [this](int id) { OnCommand(id); },
        [this](int id) {
            if (id == cmd::kViews) ShowViewsMenu();
        });
    ListFolder(start_);
    anchors_.Add(lookIn_, kAnchorLeft | kAnchorRight);
    anchors_.Add(fileName_, kAnchorLeft | kAnchorRight | kAnchorBottom);
    anchors_.Add(fileTypes_, kAnchorLeft | kAnchorRight | kAnchorBottom);
    anchors_.Add(dialog_->FindChild(1012), kAnchorLeft | kAnchorRight | kAnchorTop);
    anchors_.Add(dialog_->FindChild(1017), kAnchorLeft | kAnchorBottom);
    anchors_.Add(dialog_->FindChild(1018), kAnchorLeft | kAnchorBottom);
    // Without a tool bar its placeholder panel is anchored in its stead.
    anchors_.Add(toolBar_ ? static_cast<ui::Widget*>(toolBar_) : dialog_->FindChild(kPlaceholder),
                 kAnchorRight | kAnchorTop);
    anchors_.Add(list_, kAnchorLeft | kAnchorRight | kAnchorTop | kAnchorBottom);
    anchors_.Add(dialog_->FindChild(kOpen), kAnchorRight | kAnchorBottom);
    anchors_.Add(dialog_->FindChild(ui::IDCANCEL), kAnchorRight | kAnchorBottom);
    MakeResizable(dialog_, anchors_);
}

// Rows stand in a different order from entries_, so each row carries its entry's index as item
// data. With nothing selected the name is empty and *folder keeps the caller's value; callers
// choose its starting value with that in mind.
std::string FtpFileDialog::SelectedName(bool* folder) const {
    const int item = list_ ? list_->NextSelected(-1) : -1;
    if (item < 0) return {};
    const std::uintptr_t index = list_->ItemData(item);
    if (index >= entries_.size()) return {};
    if (folder) *folder = entries_[index].isFolder;
    return entries_[index].name;
}

void FtpFileDialog::ListFolder(const std::string& folder) {
    if (!connected_) return;
    std::string current;
    client_->GetCurrentDirectory(current);
    // The folder may be a full path or a name within the current one. When the server refuses it,
    // the rows and current_ stay as they were.
    if (current != folder && !client_->SetCurrentDirectory(folder)) {
        ShowStringMessage(61463, u"", ui::MB_ICONINFORMATION | ui::MB_OK);
        return;
    }
    // Asked from the server again, because `folder` may be relative while current_ is later joined
    // with names and cut by Parent.
    client_->GetCurrentDirectory(current_);
    if (folder == "/") {
        lookIn_->SetSelection(0);
    } else if (folder == start_) {
        lookIn_->SetSelection(1);
    } else {
        // There is just one place after the root and the start folder, so the previous entry is
        // replaced rather than added to.
        if (lookIn_->Count() > 2) lookIn_->DeleteItem(2);
        lookIn_->InsertItem(2, FromUtf8(folder), 0);
        lookIn_->SetSelection(2);
    }
    list_->DeleteAllItems();
    // Row data are indexes into entries_, so both are emptied together. If the listing then fails,
    // the list stays empty.
    entries_.clear();
    if (!client_->List(entries_)) return;
    // Folders first, then files, each in the server's order.
    for (int pass = 0; pass < 2; ++pass)
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            // For a.txt, docs, b.txt the rows become docs, a.txt, b.txt with item data 1, 0, 2.
            const net::FtpEntry& e = entries_[i];
            if (e.isFolder != (pass == 0)) continue;
            const int item = list_->InsertItem(list_->ItemCount(), FromUtf8(e.name), e.isFolder ? 0 : 1);
            list_->SetItemData(item, i);
            if (e.isFolder) continue;
            // Counted in thousands and moved up by one, so no file shows 0: an empty file gives 1
            // KB and 2500 bytes give 3 KB.
            list_->SetItemText(item, 1, Num(static_cast<long long>(e.size / 1000 + 1)) + u" KB");
            const std::time_t t = static_cast<std::time_t>(e.writeTime);
            std::tm tm{};
            localtime_r(&t, &tm);
            char text[64];
            std::strftime(text, sizeof text, "%x %X", &tm);
            list_->SetItemText(item, 2, FromUtf8(text));
        }
}

// Asks the server afresh, since the row may be older than the last change there. On success it
// also sets lastFolder_, so call it before ListFolder, while current_ is still the parent.
bool FtpFileDialog::IsFolder(const std::string& name) {
    std::vector<net::FtpEntry> fresh;
    if (!client_->List(fresh)) return false;
    for (const net::FtpEntry& e : fresh)
        if (e.isFolder && e.name == name) {
            lastFolder_ = net::JoinFtpPath(current_, name);
            return true;
        }
    return false;
}

bool FtpFileDialog::Download(const std::string& name, bool binary) {
    const std::optional<std::u16string> local = LocalFileName(name);
    if (!local) return false;
    // Downloads go to a folder of this dialog's own, so no other program's file stands in their way.
    if (localFolder_.empty()) localFolder_ = MakeDownloadFolder();
    if (localFolder_.empty()) return false;
    const std::u16string path = localFolder_ + u"/" + *local;
    if (!client_->GetFile(name, path, binary)) return false;
    // Both paths are set only after the transfer succeeded, so a failed download leaves those of
    // the previous one.
    localPath_ = path;
    remotePath_ = net::JoinFtpPath(current_, name);
    return true;
}

void FtpFileDialog::OpenStep() {
    const std::u16string typed = fileName_->GetText();
    std::string name;
    if (doubleClick_) {
        // Cleared at once, even if nothing turns out to be selected, so that the next Open reads
        // the typed text again.
        doubleClick_ = false;
        name = SelectedName();
        if (name.empty()) return;
    } else {
        if (typed.empty()) return;
        name = ToUtf8(typed);
    }
    std::vector<net::FtpEntry> fresh;
    // The name is looked up in a fresh listing, with letter case counting. The call's result is
    // not tested: a name without a match is still tried as a folder below.
    client_->List(fresh);
    for (const net::FtpEntry& e : fresh) {
        if (e.name != name) continue;
        if (e.isFolder) {
            ListFolder(net::JoinFtpPath(current_, name));
            return;
        }
        // Binary both ways: the bytes arrive as the server holds them and go back the same.
        if (!Download(name, true)) {
            ShowStringMessage(61457, u"", ui::MB_ICONINFORMATION | ui::MB_OK);
            return;
        }
        dialog_->EndModal(ui::IDOK);
        return;
    }
    std::string before;
    client_->GetCurrentDirectory(before);
    // A typed path is resolved by the server itself: from "/home/a", "../b" makes `now` "/home/b".
    // The directory is then put back, so that ListFolder makes the change and updates the rows,
    // current_ and "Look in" together.
    if (client_->SetCurrentDirectory(name)) {
        std::string now;
        client_->GetCurrentDirectory(now);
        client_->SetCurrentDirectory(before);
        ListFolder(now);
        return;
    }
    ShowStringMessage(61462,
                      u"The file '" + FromUtf8(current_ + "/" + name) +
                          u"' cannot be found.\nMake sure that the path and file name are correct.",
                      ui::MB_ICONINFORMATION | ui::MB_OK);
}

void FtpFileDialog::Up() {
    if (current_ == "/") {
        ShowStringMessage(61458, u"", ui::MB_ICONINFORMATION | ui::MB_OK);
        return;
    }
    if (current_.find('/') == std::string::npos) {
        ShowStringMessage(61459, u"", ui::MB_ICONINFORMATION | ui::MB_OK);
        return;
    }
    // The two cases without a usable parent, the root and a path without "/", have been answered
    // above.
    ListFolder(Parent(current_));
}

void FtpFileDialog::NewFolder() {
    if (!client_->CreateDirectory("NewDirectory")) {
        ShowMessage(LoadString(61456), ui::MB_OK);
        return;
    }
    ListFolder(current_);
    const int item = FindExactItem(list_, u"NewDirectory");
    // The new row must be the only one selected before its label opens, because Rename takes the
    // first selected row and not the edited one.
    for (int i = 0; i < list_->ItemCount(); ++i)
        list_->SetSelected(i, i == item);
    list_->SetFocus();
    list_->EditLabel(item);
}

void FtpFileDialog::Delete() {
    bool folder = false;
    const std::string name = SelectedName(&folder);
    if (name.empty()) return;
    // FTP has separate commands for removing folders and files, so the kind of the selected entry
    // picks the call.
    const bool ok = folder ? client_->RemoveDirectory(name) : client_->Remove(name);
    if (ok) {
        ListFolder(current_);
        return;
    }
    const std::string text = client_->LastError();
    // The server's own words are preferred; the general text for a folder or a file is used when
    // it gave none.
    if (!text.empty())
        ShowStringMessage(61454, FromUtf8(text), ui::MB_ICONINFORMATION | ui::MB_OK);
    else
        ShowStringMessage(folder ? 61464 : 61465, u"", ui::MB_ICONINFORMATION | ui::MB_OK);
}

void FtpFileDialog::Rename(const std::optional<std::u16string>& text) {
    // No text means the edit was cancelled.
    if (!text) return;
    // The selected row is the one renamed: a search by its label could find another row whose name differs
    // only in letter case.
    const int item = list_->NextSelected(-1);
    const std::u16string old = item >= 0 ? list_->ItemText(item, 0) : std::u16string();
    if (item < 0) {
        ShowStringMessage(61466, u"", ui::MB_ICONSTOP | ui::MB_OK);
        return;
    }
    if (client_->Rename(current_ + "/" + ToUtf8(old), current_ + "/" + ToUtf8(*text))) {
        list_->SetItemText(item, 0, *text);
        // The stored entry is renamed too, because SelectedName reads entries_ and not the label;
        // otherwise the next action on this row would ask for the old name.
        const std::uintptr_t index = list_->ItemData(item);
        if (index < entries_.size()) entries_[index].name = ToUtf8(*text);
    }
}

void FtpFileDialog::Properties() {
    FtpFileRecord r;
    r.server = FromUtf8(server_);
    // A listing carries no archive, system or compressed flag, so those keep the values the record
    // starts with.
    auto fill = [&](const net::FtpEntry& e, const std::string& folder) {
        r.name = FromUtf8(e.name);
        r.location = FromUtf8(folder);
        r.size = static_cast<long long>(e.size);
        r.created = static_cast<std::time_t>(e.creationTime);
        r.modified = static_cast<std::time_t>(e.writeTime);
        r.accessed = static_cast<std::time_t>(e.accessTime);
        r.readOnly = e.readOnly;
        r.hidden = e.hidden;
        r.folder = e.isFolder;
    };
    bool folder = false;
    const std::string name = SelectedName(&folder);
    if (!name.empty()) {
        std::vector<net::FtpEntry> fresh;
        client_->List(fresh);
        for (const net::FtpEntry& e : fresh)
            if (e.name == name && e.isFolder == folder) fill(e, current_);
        ShowFtpFileProperties(dialog_, r);
        return;
    }
    // With nothing selected the current folder itself is shown. Its dates and attributes stand in
    // its parent's listing, so the root, which has no parent, is turned away.
    std::string here;
    if (!client_->GetCurrentDirectory(here)) {
        ShowStringMessage(61467, u"", ui::MB_ICONSTOP | ui::MB_OK);
        return;
    }
    if (here == "/") {
        ShowStringMessage(61468, u"", ui::MB_ICONINFORMATION | ui::MB_OK);
        return;
    }
    if (here.find('/') == std::string::npos) {
        ShowStringMessage(61459, u"", ui::MB_ICONINFORMATION | ui::MB_OK);
        return;
    }
    if (!client_->SetCurrentDirectory(Parent(here))) {
        ShowStringMessage(61469, u"", ui::MB_ICONSTOP | ui::MB_OK);
        return;
    }
    std::vector<net::FtpEntry> fresh;
    client_->List(fresh);
    for (const net::FtpEntry& e : fresh)
        if (e.isFolder && net::JoinFtpPath(Parent(here), e.name) == here) fill(e, Parent(here));
    r.size = 0;
    r.folder = true;
    // The way back matters: the rows still show this folder, and later actions pass bare names
    // that the server resolves in its current directory.
    if (!client_->SetCurrentDirectory(here)) {
        ShowStringMessage(61469, u"", ui::MB_ICONSTOP | ui::MB_OK);
        return;
    }
    ShowFtpFileProperties(dialog_, r);
}

void FtpFileDialog::ShowViewsMenu() {
    ui::MenuItem popup = LoadMenu(kViewsMenu).popups.front();
    const ui::Rect r = toolBar_ ? toolBar_->ToolRect(cmd::kViews) : ui::Rect{};
    // The entry of the list's present mode is the one marked in the menu.
    const int current = ViewCommandOf(list_->Mode());
    auto update = [current](int id) -> std::optional<ui::CommandState> {
        return ui::CommandState{true, id == current};
    };
    const int chosen = ui::Tk().PopupMenu(dialog_, popup, {r.left, r.bottom}, update);
    // Zero means the menu was closed without a choice. A chosen view goes back through OnCommand
    // to ApplyViewCommand.
    if (chosen) OnCommand(chosen);
}

void FtpFileDialog::ContextMenu(ui::Point screen) {
    const ui::MenuBarSpec menu = LoadMenu(kFtpListMenu);
    bool folder = false;
    const std::string name = SelectedName(&folder);
    // The menu resource holds three popups in fixed order: 0 for a file, 1 for a folder, 2 for no
    // selection.
    ui::MenuItem popup = menu.popups[name.empty() ? 2 : folder ? 1 : 0];
    AddMenuImages(popup.items, {kMainToolBar, kNodeToolBar, kFtpToolBar});
    auto update = [](int) -> std::optional<ui::CommandState> { return ui::CommandState{true, false}; };
    const int chosen = ui::Tk().PopupMenu(dialog_, popup, screen, update);
    if (chosen) OnCommand(chosen);
}

bool FtpFileDialog::OnCommand(int id) {
    // Before the connection stands, commands are left to the dialog. Cancel passes this test but
    // has no case below, so it too ends in false and closes the window.
    if (!connected_ && id != ui::IDCANCEL) return false;
    if (ApplyViewCommand(list_, id)) return true;
    switch (id) {
    case kOpen:
        OpenStep();
        return true;
    case cmd::kOpen: {
        const std::string name = SelectedName();
        // This is the menu's Open, not the button's. OpenStep reads the file name field, so the
        // selected name is put there first; with no selection the typed text is used.
        if (!name.empty()) fileName_->SetText(FromUtf8(name));
        OpenStep();
        return true;
    }
    case cmd::kFtpOpenFolder: {
        bool folder = false;
        const std::string name = SelectedName(&folder);
        if (folder && IsFolder(name)) ListFolder(name);
        return true;
    }
    case cmd::kFtpUp:
        Up();
        return true;
    case cmd::kFtpNewFolder:
        NewFolder();
        return true;
    case cmd::kFtpDelete:
        Delete();
        return true;
    case cmd::kFtpRename:
        if (list_->NextSelected(-1) < 0)
            ShowStringMessage(61470, u"", ui::MB_ICONSTOP | ui::MB_OK);
        else
            list_->EditLabel(list_->NextSelected(-1));
        return true;
    case cmd::kProperties:
    case cmd::kFtpProperties2:
        Properties();
        return true;
    case cmd::kFtpOpenWith:
    case cmd::kFtpSendToEditor: {
        // Starts as true so that a missing selection is treated like a folder and nothing is
        // downloaded.
        bool folder = true;
        const std::string name = SelectedName(&folder);
        if (name.empty() || folder) return true;
        if (!Download(name, true)) {
            ShowStringMessage(
                61457, u"", (id == cmd::kFtpOpenWith ? ui::MB_ICONSTOP : ui::MB_ICONINFORMATION) | ui::MB_OK);
            return true;
        }
        // The file goes to the desktop's opener as one argument, by the opener's full path.
        const std::string opener = compat::fs::FindProgram("xdg-open");
        // When no opener is found nothing is started, and the downloaded copy stays in the
        // dialog's folder.
        if (!opener.empty()) startProgram(opener, {Native(localPath_)});
        return true;
    }
    case cmd::kViews:
        ShowViewsMenu();
        return true;
    default:
        return false;
    }
}

} // namespace markwell
