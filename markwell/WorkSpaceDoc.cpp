/*
 * Holds one XML DOM together with the state around it: title, path, modified flag, FTP origin,
 * views and the map from tree keys to nodes. Opening loads into the DOM in place, while a reload
 * from source text parses into a fresh DOM and swaps it in only on success. Mapped nodes belong to
 * the DOM they came from, so replacing the DOM goes together with clearing the map, which must
 * then be filled again. Saving writes the local file first and uploads that file when the document
 * came from FTP. Failures are reported to the user here, and callers get only a result value.
 */
#include "markwell/WorkSpaceDoc.h"

#include <algorithm>

#include "compat/fs/Fs.h"
#include "compat/net/Ftp.h"
#include "compat/resources/LastError.h"
#include "compat/text/Text.h"
#include "compat/ui/Toolkit.h"
#include "markwell/Messages.h"
#include "markwell/Resources.h"
#include "markwell/Settings.h"

namespace markwell {
namespace ui = compat::ui;

namespace {
// One flag for the whole process, so every document sees the same drag.
bool gDragging = false;
} // namespace

std::function<std::unique_ptr<compat::net::FtpClient>()> WorkSpaceDoc::ftpClientFactory = [] {
    return compat::net::CreateFtpClient();
};

void ApplyParserSettings(dom::Document& document) {
    // Loading must finish before the call returns, because callers read the result and the parse
    // error straight afterwards.
    document.async = false;
    document.setValidateOnParse(SettingOn(kValidateOnParse));
    document.setResolveExternals(SettingOn(kResolveExternals));
}

// ---- Node clipboard ----

NodeClipboard& NodeClipboard::Instance() {
    static NodeClipboard clipboard;
    return clipboard;
}

NodeClipboard::NodeClipboard() : dom_(dom::Document::Create()) {
    CreateHolders();
}

void NodeClipboard::CreateHolders() {
    // The old holders are let go first, so a creation that throws leaves a null node instead of
    // stale content.
    fragment_ = dom::Node();
    attributes_ = dom::Node();
    try {
        fragment_ = dom_.createDocumentFragment();
    } catch (const dom::Error&) {
    }
    if (!fragment_) ShowStringMessage(61447, u"", ui::MB_ICONINFORMATION | ui::MB_OK);
    // A try of its own lets the attribute holder be made even when the fragment could not be.
    try {
        attributes_ = dom_.createElement(u"CLIPBOARD");
    } catch (const dom::Error&) {
    }
    if (!attributes_) ShowStringMessage(61447, u"", ui::MB_ICONINFORMATION | ui::MB_OK);
}

void NodeClipboard::Reset() {
    CreateHolders();
    hasContent_ = false;
}

// ---- Document ----

WorkSpaceDoc::WorkSpaceDoc() : dom_(dom::Document::Create()) {
    dom_.async = false;
    dom_.setValidateOnParse(false);
    // The first document builds the shared clipboard, so a failure to make its holders shows up
    // now and not at the first copy.
    NodeClipboard::Instance();
}

WorkSpaceDoc::~WorkSpaceDoc() {
    ClearNodeMap();
}

void WorkSpaceDoc::RemoveView(DocView* view) {
    views_.erase(std::remove(views_.begin(), views_.end(), view), views_.end());
}

void WorkSpaceDoc::UpdateAllViews(DocView* sender, int hint) {
    // OnUpdate may add or remove views, which would upset a loop over views_ itself. The loop runs
    // over a copy and looks each view up again before calling it, so a view removed by an earlier
    // call is skipped and one added meanwhile waits for the next update.
    const std::vector<DocView*> views = views_;
    for (DocView* v : views)
        if (v != sender && std::find(views_.begin(), views_.end(), v) != views_.end())
            v->OnUpdate(sender, hint);
}

bool WorkSpaceDoc::OnNewDocument() {
    dom_ = dom::Document::Create();
    dom_.async = false;
    ClearNodeMap();
    dom_.loadXML(u"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?><rootnode/>");
    // A new document has no file until Save As gives it one, so Save never replaces a file unasked.
    pathName_.clear();
    // The path has to be empty by now, or SetTitle could show the previous file's path under the
    // full-path setting.
    SetTitle(u"new.xml");
    SetModifiedFlag(true);
    UpdateAllViews(nullptr, 0);
    return true;
}

bool WorkSpaceDoc::OnOpenDocument(const std::u16string& path) {
    {
        // Opening the file first gives a plain system message for a missing or locked file, apart
        // from the parse errors below. The block ends the probe's life before the load starts.
        compat::fs::File probe;
        if (int err = compat::fs::OpenFile(path, compat::fs::Access::Read,
                                           compat::fs::Disposition::OpenExisting, probe)) {
            ShowMessage(u"Failed to open document.\n" + path + u"\n" +
                            compat::SystemErrorMessage(err).value_or(u"The file cannot be read."),
                        ui::MB_ICONEXCLAMATION | ui::MB_OK);
            return false;
        }
    }
    SetModifiedFlag(false);
    try {
        ApplyParserSettings(dom_);
        // Large files are read in blocks; the windows keep serving their events in between.
        if (dom_.load(path, [](std::uint64_t, std::uint64_t) { ui::Tk().PumpEvents(); })) return true;
        // A text that does not parse comes back as false and has no error code, hence the 0; a
        // thrown error brings its own code and text below.
        ShowParseError(0, {}, dom_.parseError(), u"Error Loading/Parsing Document.");
        return false;
    } catch (const dom::Error& e) {
        ShowParseError(e.Code(), ErrorText(e), dom_.parseError(), u"Error Loading Document.");
        return false;
    }
}

// The modified flag is cleared only after both the local write and any upload succeed. When the
// upload fails, the local file has already been written.
bool WorkSpaceDoc::OnSaveDocument(const std::u16string& path) {
    try {
        dom_.save(path);
    } catch (const dom::Error& e) {
        ShowComError(e, u"There was a problem saving the document.");
        return false;
    }
    if (ftp_.fromFtp && !PutOnFtp(path)) return false; // the document stays modified
    SetModifiedFlag(false);
    SetTitle(title_);
    return true;
}

bool WorkSpaceDoc::PutOnFtp(const std::u16string& localPath) {
    std::unique_ptr<compat::net::FtpClient> client = ftpClientFactory();
    // The factory may answer null; the message then carries no detail from the client.
    if (!client || !client->Connect(ftp_.server, ftp_.port, ftp_.user, ftp_.password)) {
        ShowMessage(u"Failed to save document.\n\n" +
                        compat::text::FromUtf8(client ? client->LastError() : std::string()),
                    ui::MB_ICONEXCLAMATION | ui::MB_OK);
        return false;
    }
    if (!client->PutFile(localPath, ftp_.remotePath, true)) {
        ShowStringMessage(61455, u"", ui::MB_OK);
        return false;
    }
    return true;
}

void WorkSpaceDoc::SetTitle(const std::u16string& title) {
    // With the full-path setting on, a known path wins over the title passed in; otherwise
    // "/docs/a.xml" shows as the "a.xml" that SetPathName hands over.
    title_ = SettingOn(kDisplayFullPath) && !pathName_.empty() ? pathName_ : title;
    if (onTitleChanged) onTitleChanged(title_);
}

std::u16string FileNameOf(const std::u16string& path) {
    // Both separators count, so "dir/sub\a.xml" gives "a.xml"; a path that ends in a slash gives
    // an empty name.
    const std::size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

void WorkSpaceDoc::SetPathName(const std::u16string& path) {
    // The path is stored before SetTitle runs, since SetTitle reads it.
    pathName_ = path;
    SetTitle(FileNameOf(path));
}

// ---- Node map ----

namespace {
// How far past the end of the table a key may be and still extend it.
constexpr NodeKey kTableReach = 4096;
} // namespace

// The pointer leads into the map's own storage, so use it before the next change to the map:
// growing the table moves its entries.
const dom::Node* WorkSpaceDoc::FindKey(NodeKey key) const {
    if (key == 0) return nullptr;
    if (key <= byKey_.size()) {
        const Entry& e = byKey_[key - 1];
        return e.mapped ? &e.node : nullptr;
    }
    auto it = farKeys_.find(key);
    return it == farKeys_.end() ? nullptr : &it->second;
}

// Keys within reach of the table extend it, and others go to the hash map. On an empty table, key
// 5 makes five slots with 1 to 4 unmapped, while key 5000 lies beyond 4096 and is stored as a far
// key. FindKey looks in the table alone for any key up to its size, so a key must never stay in
// the hash map once the table covers it.
void WorkSpaceDoc::SetNodeForKey(NodeKey key, const dom::Node& node) {
    bool inserted = false;
    if (key != 0 && key <= byKey_.size() + kTableReach) {
        if (key > byKey_.size()) {
            byKey_.resize(key);
            // Far keys that the table now reaches move into it.
            for (auto it = farKeys_.begin(); it != farKeys_.end();) {
                if (it->first > byKey_.size()) {
                    ++it;
                    continue;
                }
                // A moved key was counted and ordered when it was first set, so neither mapped_
                // nor order_ changes here.
                byKey_[it->first - 1] = {std::move(it->second), true};
                it = farKeys_.erase(it);
            }
        }
        Entry& e = byKey_[key - 1];
        e.node = node;
        inserted = !e.mapped;
        e.mapped = true;
    } else {
        inserted = farKeys_.insert_or_assign(key, node).second;
    }
    // Setting a key that is already mapped swaps its node but keeps its place in the order and the
    // count.
    if (!inserted) return;
    ++mapped_;
    order_.push_back(key);
}

dom::Node WorkSpaceDoc::GetNodeForKey(NodeKey key) const {
    const dom::Node* node = FindKey(key);
    return node ? *node : dom::Node();
}

void WorkSpaceDoc::RemoveKey(NodeKey key) {
    if (key != 0 && key <= byKey_.size()) {
        Entry& e = byKey_[key - 1];
        if (!e.mapped) return;
        // The slot stays in the table, so the keys after it keep their positions; only the node is
        // released.
        e.node = dom::Node();
        e.mapped = false;
    } else if (!farKeys_.erase(key)) {
        return;
    }
    --mapped_;
    // Removed keys linger in order_ and are swept out in bulk, which spares a search on every
    // removal. With 10 keys mapped, the sweep runs once order_ holds more than 84.
    if (order_.size() > 2 * mapped_ + 64)
        order_.erase(std::remove_if(order_.begin(), order_.end(), [&](NodeKey k) { return !FindKey(k); }),
                     order_.end());
}

void WorkSpaceDoc::ClearNodeMap() {
    byKey_.clear();
    farKeys_.clear();
    mapped_ = 0;
    order_.clear();
}

bool WorkSpaceDoc::CurrentNodeIsElement() const {
    if (currentKey_ == 0) return false;
    dom::Node n = CurrentNode();
    // A current key that is set but has no mapped node is an error, not a "no"; callers must be
    // ready for the throw.
    if (!n) throw dom::Error(dom::kPointer, u"Invalid pointer.");
    return n.nodeType() == dom::NODE_ELEMENT;
}

std::u16string WorkSpaceDoc::NodePath(const dom::Node& node) const {
    if (!node || node.nodeType() == dom::NODE_DOCUMENT) return u"/";
    std::vector<std::u16string> names;
    // Names are gathered from the node upwards and then written in reverse, so b inside a gives
    // "/a/b/".
    for (dom::Node n = node; n && n.nodeType() != dom::NODE_DOCUMENT; n = n.parentNode())
        names.push_back(n.nodeName());
    std::u16string path = u"/";
    for (auto it = names.rbegin(); it != names.rend(); ++it)
        path += *it + u"/";
    return path;
}

NodeKey WorkSpaceDoc::FindNodeByPath(const std::u16string& path) {
    for (NodeKey key : order_) {
        const dom::Node* node = FindKey(key);
        // Removed keys can still be in the order until the next sweep.
        if (!node) continue;
        // Siblings of the same name share a path, so the one mapped first wins. Without a match
        // the current key stays as it was.
        if (NodePath(*node) == path) {
            MakeCurrent(key);
            return key;
        }
    }
    return 0;
}

// ---- Source road ----

bool WorkSpaceDoc::ReloadFromSource() {
    dom::Document fresh = dom::Document::Create();
    ApplyParserSettings(fresh);
    lastReloadOk_ = false;
    try {
        lastReloadOk_ = fresh.load(tempSourcePath_);
        if (!lastReloadOk_) ShowParseError(0, {}, fresh.parseError(), u"Error Loading/Parsing Document.");
    } catch (const dom::Error& e) {
        ShowParseError(e.Code(), ErrorText(e), fresh.parseError(), u"Error Loading/Parsing Document.");
    }
    if (lastReloadOk_) {
        // The mapped nodes belong to the DOM about to be replaced, so they go before the swap.
        ClearNodeMap();
        dom_ = fresh;
    }
    // This result speaks of the file alone; whether the text parsed is told by
    // LastReloadSucceeded.
    return compat::fs::DeleteFile(tempSourcePath_) == 0;
}

bool WorkSpaceDoc::ValidateXmlText(const std::u16string& text, dom::ParseError& error) const {
    dom::Document separate = dom::Document::Create();
    // The same settings as in ReloadFromSource, so the check judges a text by the rules a reload
    // would use. The error is written only on failure.
    ApplyParserSettings(separate);
    if (separate.loadXML(text)) return true;
    error = separate.parseError();
    return false;
}

void WorkSpaceDoc::SetFtpOrigin(const std::string& server, const std::string& user,
                                const std::string& password, const std::string& remotePath, int port) {
    // Setting the first member to true is what makes later saves upload the file.
    ftp_ = {true, server, user, password, remotePath, port};
}

void WorkSpaceDoc::SetDragging(bool dragging) {
    gDragging = dragging;
}

bool WorkSpaceDoc::Dragging() {
    return gDragging;
}

} // namespace markwell
