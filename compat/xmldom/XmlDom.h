// The XML document object model stand-in, over libxml2: documents, nodes, node lists, attribute maps and
// parse errors with the members and behaviours the editor relies on.
//
// - A failing call throws `Error` (the COM error of the original interface) with an error code and text.
// - Nodes are handles; a node lives while a handle to it or to its document lives. Created nodes belong to
//   their document and are outside the tree until they are appended; `appendChild` of a node that has a
//   parent moves it, also from another document.
// - A document holds at most one element child.
// - The XML declaration is the document's first child, a processing instruction named "xml"; saving writes
//   the document in the encoding that declaration names (UTF-8 without one).
// - Parsing never reaches the network, and loads no external DTD or entity and validates nothing unless the
//   document's `resolveExternals` / `validateOnParse` flags ask; both start off.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace compat::xmldom {

using HResult = std::int32_t;
constexpr HResult kOk = 0;
constexpr HResult kFail = static_cast<HResult>(0x80004005);
constexpr HResult kInvalidArg = static_cast<HResult>(0x80070057);
constexpr HResult kPointer = static_cast<HResult>(0x80004003);
constexpr HResult kNotImplemented = static_cast<HResult>(0x80004001);
constexpr HResult kOutOfMemory = static_cast<HResult>(0x8007000E);
// Parse errors carry this base combined with libxml2's error number.
constexpr std::uint32_t kParseErrorBase = 0xC00C0000u;

// Node types.
constexpr int NODE_ELEMENT = 1;
constexpr int NODE_ATTRIBUTE = 2;
constexpr int NODE_TEXT = 3;
constexpr int NODE_CDATA_SECTION = 4;
constexpr int NODE_ENTITY_REFERENCE = 5;
constexpr int NODE_ENTITY = 6;
constexpr int NODE_PROCESSING_INSTRUCTION = 7;
constexpr int NODE_COMMENT = 8;
constexpr int NODE_DOCUMENT = 9;
constexpr int NODE_DOCUMENT_TYPE = 10;
constexpr int NODE_DOCUMENT_FRAGMENT = 11;
constexpr int NODE_NOTATION = 12;

class Error : public std::exception {
public:
    Error(HResult code, std::u16string description);
    HResult Code() const { return code_; }
    const std::u16string& Description() const { return description_; }
    const char* what() const noexcept override { return narrow_.c_str(); }

private:
    HResult code_;
    std::u16string description_;
    std::string narrow_;
};

struct ParseError {
    std::uint32_t errorCode = 0; // 0 when the last load succeeded
    long line = 0;               // 1-based
    long linepos = 0;            // 1-based column
    long filepos = 0;            // 0-based byte offset of the error
    std::u16string reason;
    std::u16string srcText; // the source line at the error
    std::u16string url;
};

class Document;
class NodeList;
class NamedNodeMap;
struct NodeRec;
struct DocState;

class Node {
public:
    Node() = default;
    Node(const Node& other);
    Node(Node&& other) noexcept;
    Node& operator=(const Node& other);
    Node& operator=(Node&& other) noexcept;
    ~Node();

    explicit operator bool() const { return rec_ != nullptr; }
    bool operator==(const Node& other) const;

    int nodeType() const;
    std::u16string nodeName() const;
    // Null for elements, documents, fragments, document types, entity references and entities.
    std::optional<std::u16string> nodeValue() const;
    void setNodeValue(std::u16string_view value);
    Node parentNode() const;
    NodeList childNodes() const;
    Node firstChild() const;
    Node lastChild() const;
    Node nextSibling() const;
    // The first child and the next sibling whose type is one of `types` (a bit `1u << type` for each
    // type); the nodes passed over get no handle, so a walk that wants only some kinds of node (the
    // elements of a large document) costs nothing for the others.
    Node firstChildOfTypes(std::uint32_t types) const;
    Node nextSiblingOfTypes(std::uint32_t types) const;
    // The attributes of an element (namespace declarations first, as attributes named "xmlns..."); an
    // empty map for other nodes.
    NamedNodeMap attributes() const;
    Node appendChild(const Node& child);
    Node removeChild(const Node& child);
    Node replaceChild(const Node& newChild, const Node& oldChild);
    Node cloneNode(bool deep) const;
    bool hasChildNodes() const;
    std::u16string text() const;
    void setText(std::u16string_view text);
    // The node's markup; for a document the whole document.
    std::u16string xml() const;
    Document ownerDocument() const;
    // An address that names the node while it lives.
    std::uintptr_t Address() const;

    // Element members; other nodes throw.
    std::optional<std::u16string> getAttribute(std::u16string_view name) const;
    void setAttribute(std::u16string_view name, std::u16string_view value);
    Node setAttributeNode(const Node& attribute); // answers the attribute it replaced, or null
    Node removeAttributeNode(const Node& attribute);

protected:
    explicit Node(NodeRec* rec); // takes one reference
    NodeRec* rec_ = nullptr;
    friend struct Access;
};

class NodeList {
public:
    NodeList();
    ~NodeList();
    NodeList(const NodeList&);
    NodeList& operator=(const NodeList&);
    long length() const { return static_cast<long>(items_.size()); }
    Node item(long index) const; // null outside the list
    // The type of an item without making a handle for it (0 outside the list).
    int typeOf(long index) const;
    // Walks the list: the next item, null at the end.
    Node nextNode();

private:
    std::shared_ptr<DocState> doc_;
    struct Item {
        void* ptr;
        unsigned char kind;
    };
    std::vector<Item> items_;
    long next_ = 0;
    friend struct Access;
};

class NamedNodeMap : public NodeList {
public:
    Node getNamedItem(std::u16string_view name) const;
};

// Called between the blocks of a load with the bytes parsed and the total.
using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;

class Document : public Node {
public:
    // A new empty document.
    static Document Create();
    Document() = default;

    bool async = false; // loads are always synchronous; kept for callers that set it
    bool validateOnParse() const;
    void setValidateOnParse(bool on);
    bool resolveExternals() const;
    void setResolveExternals(bool on);

    // Loads a file (compat/fs path). False when it does not parse: the document is then empty and
    // parseError() says why. Throws only for a failure of the object itself.
    bool load(std::u16string_view path, const Progress& progress = {});
    // Loads text; its encoding declaration is ignored.
    bool loadXML(std::u16string_view text);
    // Writes the whole document to a file beside `path` and renames it over `path`; throws on failure,
    // leaving the old file as it was.
    void save(std::u16string_view path) const;
    // The document's bytes as save writes them.
    std::string SaveToBytes() const;
    ParseError parseError() const;

    Node documentElement() const;
    Node createElement(std::u16string_view name);
    Node createDocumentFragment();
    Node createTextNode(std::u16string_view text);
    Node createComment(std::u16string_view text);
    Node createCDATASection(std::u16string_view text);
    Node createProcessingInstruction(std::u16string_view target, std::u16string_view data);
    Node createAttribute(std::u16string_view name);
    Node createEntityReference(std::u16string_view name);
    // Types 1, 2, 3, 4, 5, 7, 8 and 11; `namespaceURI` (may be empty) applies to elements and attributes.
    Node createNode(int type, std::u16string_view name, std::u16string_view namespaceURI);

private:
    explicit Document(NodeRec* rec) : Node(rec) {}
    friend struct Access;
};

// Encodes document text (UTF-16) in the encoding its XML declaration names (UTF-8 without one), as a
// file of that text would be written; characters the encoding cannot hold become character references.
// False with `error` set when the encoding is unknown.
bool EncodeDocumentText(std::u16string_view text, std::string& bytes, std::u16string& error);

// The value of the pseudo-attribute `name` in the data of a processing instruction ("encoding" of
// `version="1.0" encoding="UTF-8"`); nothing when absent.
std::optional<std::u16string> PseudoAttribute(std::u16string_view data, std::u16string_view name);

} // namespace compat::xmldom
