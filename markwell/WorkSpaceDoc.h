// The editor's document: one XML document object model, the map from element-tree items to its nodes,
// the current node, opening, saving (and putting back on an FTP server), reloading from the source page,
// titles; the node operations and the node clipboard.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "compat/xmldom/XmlDom.h"

namespace compat::net {
class FtpClient;
}

namespace markwell {

namespace dom = compat::xmldom;

// A key of the node map: an element-tree item; 0 is no node.
using NodeKey = std::uintptr_t;

// A view of a document, told of every update.
class DocView {
public:
    virtual ~DocView() = default;
    virtual void OnUpdate(DocView* sender, int hint) = 0;
};

struct FtpOrigin {
    bool fromFtp = false;
    std::string server, user, password, remotePath;
    int port = 21;
};

// The node clipboard, one for the process: a fragment that holds nodes and an element "CLIPBOARD" that
// holds attributes. Both live in a document of their own, so closing or reloading a document never takes
// what they hold.
class NodeClipboard {
public:
    static NodeClipboard& Instance();
    // Makes both holders anew (empty).
    void CreateHolders();
    dom::Node Fragment() const { return fragment_; }
    dom::Node Attributes() const { return attributes_; }
    bool HasContent() const { return hasContent_; }
    void SetHasContent(bool on) { hasContent_ = on; }
    void Reset(); // for tests: empty, and the flag cleared

private:
    NodeClipboard();
    dom::Document dom_;
    dom::Node fragment_, attributes_;
    bool hasContent_ = false;
};

// Applies the parser settings ("validateOnParse", "resolveExternals": on only when 1) to a DOM.
void ApplyParserSettings(dom::Document& document);

// The file name of a path: what follows its last slash or backslash, or the whole path when it has none.
std::u16string FileNameOf(const std::u16string& path);

// The names of node types ("XML_ELEMENT" for 1 and for any value not listed).
std::u16string NodeTypeNameOf(int type);

class WorkSpaceDoc {
public:
    WorkSpaceDoc();
    ~WorkSpaceDoc();
    WorkSpaceDoc(const WorkSpaceDoc&) = delete;
    WorkSpaceDoc& operator=(const WorkSpaceDoc&) = delete;

    // ---- The document framework ----
    bool OnNewDocument();
    bool OnOpenDocument(const std::u16string& path);
    bool OnSaveDocument(const std::u16string& path);
    void SetTitle(const std::u16string& title);
    const std::u16string& Title() const { return title_; }
    const std::u16string& PathName() const { return pathName_; }
    // Sets the path and the title (the file name, or the full path by "displayFullPath").
    void SetPathName(const std::u16string& path);
    bool IsModified() const { return modified_; }
    void SetModifiedFlag(bool modified = true) { modified_ = modified; }
    void AddView(DocView* view) { views_.push_back(view); }
    void RemoveView(DocView* view);
    void UpdateAllViews(DocView* sender, int hint);
    std::function<void(const std::u16string&)> onTitleChanged;

    // ---- The DOM and the node map ----
    dom::Document& GetDom() { return dom_; }
    void SetNodeForKey(NodeKey key, const dom::Node& node);
    dom::Node GetNodeForKey(NodeKey key) const;
    void RemoveKey(NodeKey key);
    void ClearNodeMap();
    std::size_t NodeMapSize() const { return mapped_; }
    NodeKey CurrentKey() const { return currentKey_; }
    void MakeCurrent(NodeKey key) { currentKey_ = key; }
    dom::Node CurrentNode() const { return GetNodeForKey(currentKey_); }
    bool CurrentNodeIsElement() const;
    // "/" for the document (or no node), else "/" and the names from the top down, each followed by "/".
    std::u16string NodePath(const dom::Node& node) const;
    std::u16string CurrentNodePath() const { return NodePath(CurrentNode()); }
    // The first node (in the order the map was filled) whose path is `path` becomes current; its key or 0.
    NodeKey FindNodeByPath(const std::u16string& path);

    // ---- The source page's road ----
    void SetTempSourcePath(const std::u16string& path) { tempSourcePath_ = path; }
    int SourceChanged() const { return sourceChanged_; }
    void SetSourceChanged(int changed) { sourceChanged_ = changed; }
    // Parses the temporary source file into a new DOM that replaces this one when it parses; a text that
    // does not parse is reported and the document stays as it was. Deletes the file; answers whether the
    // deletion succeeded.
    bool ReloadFromSource();
    bool LastReloadSucceeded() const { return lastReloadOk_; }
    // Loads text into a separate DOM; false with its parse error when it does not parse.
    bool ValidateXmlText(const std::u16string& text, dom::ParseError& error) const;

    // ---- FTP ----
    void SetFtpOrigin(const std::string& server, const std::string& user, const std::string& password,
                      const std::string& remotePath, int port);
    const FtpOrigin& Ftp() const { return ftp_; }
    // Makes the FTP clients (tests put a double in its place).
    static std::function<std::unique_ptr<compat::net::FtpClient>()> ftpClientFactory;

    // ---- Process-wide flags ----
    static void SetDragging(bool dragging);
    static bool Dragging();
    static bool ClipboardHasContent() { return NodeClipboard::Instance().HasContent(); }

    // ---- Node operations ----
    // A new node under the parent (0: the document); null on failure, which is reported.
    dom::Node CreateNode(NodeKey parentKey, int type, const std::u16string& name,
                         const std::u16string& value);
    void DeleteNode(NodeKey key);
    bool RenameNode(const dom::Node& node, const std::u16string& newName);
    std::u16string NodeTypeName(const dom::Node& node) const;

    // ---- The node clipboard ----
    static void CreateClipboardHolders() { NodeClipboard::Instance().CreateHolders(); }
    bool CutOrCopyNode(bool cut, const dom::Node& node);
    bool PasteNodes();
    bool PasteFromSystemClipboard();

private:
    dom::Node CreateAttribute(const dom::Node& parent, const std::u16string& name,
                              const std::u16string& value);
    bool PutOnFtp(const std::u16string& localPath);

    // The entry of `key`, null when it has none.
    const dom::Node* FindKey(NodeKey key) const;

    dom::Document dom_;
    // Tree items are handed out as numbers counting up from 1, one per element of a document, so the
    // entries of such keys are a table by key (a large document's map costs no node or hash for each);
    // keys far past the table's end go to a hash map (until the table reaches them).
    struct Entry {
        dom::Node node;
        bool mapped = false;
    };
    std::vector<Entry> byKey_; // by key - 1
    std::unordered_map<NodeKey, dom::Node> farKeys_;
    std::size_t mapped_ = 0;
    std::vector<NodeKey> order_;
    NodeKey currentKey_ = 0;
    bool modified_ = false;
    std::u16string title_, pathName_;
    std::u16string tempSourcePath_;
    int sourceChanged_ = 0;
    bool lastReloadOk_ = true;
    FtpOrigin ftp_;
    std::vector<DocView*> views_;
};

} // namespace markwell
