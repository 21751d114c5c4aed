/*
 * Builds an XML document as a tree in which each node owns its children, and moves it between that
 * tree and a stream. Load feeds growing blocks to a CXmlParser, which calls back into CreateRoot,
 * AddChild and the other adders. Write puts out the parts that precede the root and then lets the
 * root node print its subtree. Deleting and writing keep their own stack instead of recursing. The
 * finders return bare pointers into the tree, which hold only until CreateRoot, Clear or the
 * document's end deletes the nodes.
 */
#include "hvutil/XmlDoc.h"

#include <istream>
#include <ostream>
#include <utility>

#include "hvutil/TextUtil.h"
#include "hvutil/XmlEscape.h"
#include "hvutil/XmlLineEnd.h"
#include "hvutil/XmlParser.h"
#include "platform/Encodings.h"

namespace {

// The stream is read in blocks that start at 8 KB and double up to 16 MB. The parser scans a token that spans
// blocks again from its start each time a block arrives, so with growing blocks a long token (a large
// attribute value) costs a few passes over its length instead of one per 8 KB.
constexpr std::size_t kFirstLoadBlock = 8192;
constexpr std::size_t kLargestLoadBlock = std::size_t{16} << 20;

// GetAttribute returns a reference, so a missing attribute needs a string that outlives the call.
const std::string& EmptyString() {
    static const std::string empty;
    return empty;
}

// Splits a path at '/' and '\'. An empty segment before a separator makes the path invalid, except at the
// very start; an empty segment at the end is dropped.
bool SplitPath(const std::string& path, std::vector<std::string>& names) {
    names.clear();
    std::string segment;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (c != '/' && c != '\\') {
            segment += c;
            continue;
        }
        // In "a//b" the separator at i = 2 finds an empty segment and the path is refused, with
        // "a" already in names, so callers test the result before they use the list. "a/b/" passes
        // and gives "a" and "b".
        if (segment.empty() && i != 0) return false;
        names.push_back(std::move(segment));
        // A moved-from string has unspecified content, so it is emptied before the next segment
        // starts.
        segment.clear();
    }
    if (!segment.empty()) names.push_back(std::move(segment));
    return true;
}

template <typename Container> std::string ItemAt(const Container& items, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= items.size()) return std::string();
    return items[static_cast<std::size_t>(index)];
}

// Leaves key and value untouched when the index is out of range. Map iterators step one pair at a
// time, so the cost grows with the index.
bool PairAt(const std::map<std::string, std::string>& pairs, int index, std::string& key,
            std::string& value) {
    if (index < 0 || static_cast<std::size_t>(index) >= pairs.size()) return false;
    auto it = pairs.begin();
    std::advance(it, index);
    key = it->first;
    value = it->second;
    return true;
}

void WriteComment(std::ostream& out, const std::string& comment, const std::string& lineEnd) {
    out << "<!-- " << comment << " -->" << lineEnd;
}

} // namespace

// ---- CXmlNode

CXmlNode::CXmlNode(const std::string& fullName) {
    // A prefix only where a name follows it: "a:" (which the parser takes as a name) stays whole, so that
    // it is written back as read.
    const std::size_t colon = fullName.find(':');
    // "ns:item" gives prefix "ns" and name "item"; "a:b:c" gives "a" and "b:c". A name with no
    // colon, or with one in first place, also stays whole.
    if (colon == std::string::npos || colon == 0 || colon + 1 == fullName.size()) {
        m_name = fullName;
    } else {
        m_prefix = fullName.substr(0, colon);
        m_name = fullName.substr(colon + 1);
    }
}

CXmlNode::~CXmlNode() {
    // Deletes the subtree without recursion, so that deeply nested documents cannot exhaust the stack.
    std::vector<std::unique_ptr<CXmlNode>> pending = std::move(m_children);
    while (!pending.empty()) {
        std::unique_ptr<CXmlNode> node = std::move(pending.back());
        pending.pop_back();
        for (auto& child : node->m_children)
            pending.push_back(std::move(child));
        // The moves leave null pointers behind. They must go before node is destroyed, because its
        // own destructor would take them for children and dereference them.
        node->m_children.clear();
    }
}

CXmlNode* CXmlNode::AddChild(const std::string& fullName) {
    // Nodes are allocated one by one, so the returned pointer stays valid while m_children grows;
    // CXmlParser keeps such pointers on its stack during a load.
    m_children.push_back(std::make_unique<CXmlNode>(fullName));
    return m_children.back().get();
}

CXmlNode* CXmlNode::AddChildWithText(const std::string& fullName, const std::string& text) {
    CXmlNode* child = AddChild(fullName);
    child->m_text = text;
    return child;
}

CXmlNode* CXmlNode::GetChildAt(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= m_children.size()) return nullptr;
    return m_children[static_cast<std::size_t>(index)].get();
}

void CXmlNode::SetAttribute(const std::string& name, const std::string& value) {
    m_attributes.emplace(name, value);
}

const std::string& CXmlNode::GetAttribute(const std::string& name) const {
    // The name is looked up whole: unlike an element name, "xml:lang" is not split at its colon.
    const auto it = m_attributes.find(name);
    return it == m_attributes.end() ? EmptyString() : it->second;
}

bool CXmlNode::GetAttributeAt(int index, std::string& name, std::string& value) const {
    return PairAt(m_attributes, index, name, value);
}

void CXmlNode::AddComment(const std::string& text) {
    m_comments.push_back(text);
}

std::string CXmlNode::GetCommentAt(int index) const {
    return ItemAt(m_comments, index);
}

CXmlNode* CXmlNode::FindChild(const std::string& name, const char* attributeName,
                              const std::string& attributeValue) const {
    for (const auto& child : m_children) {
        if (child->m_name != name) continue;
        // A missing attribute reads as empty, so an empty attributeValue also matches children
        // that lack the attribute.
        if (attributeName && child->GetAttribute(attributeName) != attributeValue) continue;
        return child.get();
    }
    return nullptr;
}

int CXmlNode::FindChildren(const std::string& name, std::vector<CXmlNode*>& found) const {
    found.clear();
    for (const auto& child : m_children)
        if (child->m_name == name) found.push_back(child.get());
    return static_cast<int>(found.size());
}

CXmlNode* CXmlNode::FindPath(const std::string& path) const {
    std::vector<std::string> names;
    if (!SplitPath(path, names) || names.empty()) return nullptr;
    const CXmlNode* node = this;
    for (const std::string& name : names) {
        // Takes the first match at each step and does not go back: if only the second of two "a"
        // children holds a "b", "a/b" gives null.
        node = node->FindChild(name);
        if (!node) return nullptr;
    }
    // names was not empty, so node is now a descendant and not this object; the tree itself holds
    // it through a non-const pointer.
    return const_cast<CXmlNode*>(node);
}

int CXmlNode::FindPathAll(const std::string& path, std::vector<CXmlNode*>& found) const {
    found.clear();
    std::vector<std::string> names;
    if (!SplitPath(path, names) || names.empty()) return 0;
    const CXmlNode* parent = this;
    if (names.size() > 1) {
        // Joins all names but the last: "a/b/c" gives the parent path "a/b", and the "c" children
        // are then collected in the node it reaches.
        std::string parentPath;
        for (std::size_t i = 0; i + 1 < names.size(); ++i) {
            if (i > 0) parentPath += '/';
            parentPath += names[i];
        }
        parent = FindPath(parentPath);
        if (!parent) return 0;
    }
    return parent->FindChildren(names.back(), found);
}

bool CXmlNode::Write(std::ostream& out) const {
    if (m_name.empty()) return false;
    // Read once, so the whole subtree ends its lines alike even if SetXmlLineEnd runs meanwhile.
    const std::string lineEnd = GetXmlLineEnd();

    auto writeName = [&out](const CXmlNode& node) {
        if (!node.m_prefix.empty()) out << node.m_prefix << ':';
        out << node.m_name;
    };
    // Writes the start of a node; true when its content and end tag are still to come.
    auto writeOpen = [&](const CXmlNode& node) {
        out << '<';
        writeName(node);
        for (const auto& [name, value] : node.m_attributes)
            out << ' ' << name << "=\"" << ConvertToUTF8(hv::XmlEscape(value, false), 0) << '"';
        // A node that has only text keeps it on one line with both tags, because a line end added
        // there would become part of the text when the file is read back.
        const bool hasBlock = !node.m_children.empty() || !node.m_comments.empty();
        if (!hasBlock && node.m_text.empty()) {
            out << "/>" << lineEnd;
            return false;
        }
        out << '>';
        if (hasBlock) out << lineEnd;
        for (const std::string& comment : node.m_comments)
            WriteComment(out, comment, lineEnd);
        if (!node.m_text.empty()) {
            out << ConvertToUTF8(hv::XmlEscape(node.m_text, true), 0);
            if (hasBlock) out << lineEnd;
        }
        return true;
    };
    auto writeClose = [&](const CXmlNode& node) {
        out << "</";
        writeName(node);
        out << '>' << lineEnd;
    };

    // Depth-first without recursion; a child with an empty name is left out with its subtree.
    struct Frame {
        const CXmlNode* node;
        std::size_t next;
    };
    std::vector<Frame> stack;
    if (writeOpen(*this)) stack.push_back({this, 0});
    while (!stack.empty()) {
        Frame& top = stack.back();
        if (top.next == top.node->m_children.size()) {
            writeClose(*top.node);
            stack.pop_back();
            continue;
        }
        // next moves on before the push below, which may reallocate the stack and leave top
        // dangling. child refers into the tree, so the push does not affect it.
        const CXmlNode& child = *top.node->m_children[top.next++];
        if (child.m_name.empty()) continue;
        if (writeOpen(child)) stack.push_back({&child, 0});
    }
    return true;
}

// ---- CXmlDoc

CXmlDoc::CXmlDoc() = default;

CXmlDoc::~CXmlDoc() {
    Clear();
}

CXmlNode* CXmlDoc::CreateRoot(const std::string& fullName) {
    m_root.reset();
    m_root = std::make_unique<CXmlNode>(fullName);
    return m_root.get();
}

void CXmlDoc::AddProcessingInstruction(const std::string& target, const std::string& data) {
    m_processingInstructions.emplace(target, data);
}

bool CXmlDoc::GetProcessingInstructionAt(int index, std::string& target, std::string& data) const {
    return PairAt(m_processingInstructions, index, target, data);
}

void CXmlDoc::AddComment(const std::string& text) {
    m_comments.push_back(text);
}
std::string CXmlDoc::GetCommentAt(int index) const {
    return ItemAt(m_comments, index);
}
void CXmlDoc::AddHeaderLine(const std::string& line) {
    m_headerLines.push_back(line);
}
std::string CXmlDoc::GetHeaderLineAt(int index) const {
    return ItemAt(m_headerLines, index);
}

void CXmlDoc::Clear() {
    m_root.reset();
    m_processingInstructions.clear();
    m_comments.clear();
}

bool CXmlDoc::Load(std::istream& in) {
    CXmlParser parser(*this);
    if (!in.eof()) {
        std::vector<char> block(kFirstLoadBlock);
        bool isFinal = false;
        while (!isFinal) {
            in.read(block.data(), static_cast<std::streamsize>(block.size()));
            const std::size_t n = static_cast<std::size_t>(in.gcount());
            // A read that exactly fills the block leaves the stream good. An input of 8192 bytes
            // therefore takes a second read, which gets 0 bytes and ends the parse with an empty
            // final block.
            isFinal = !in.good();
            std::string problem;
            // Exceptions thrown in the parser's handlers, such as the one for the depth limit,
            // come out of ParseBuffer and are reported like a syntax error.
            try {
                if (!parser.ParseBuffer(block.data(), n, isFinal))
                    problem = expatpp::ErrorString(parser.GetErrorCode());
            } catch (const std::exception& e) {
                problem = e.what();
            }
            if (!problem.empty()) {
                m_errorText =
                    "Error: [line:" + hv::UInt64ToString(parser.GetCurrentLineNumber()) + "] " + problem;
                Clear();
                return false;
            }
            if (n == block.size() && block.size() < kLargestLoadBlock) block.resize(block.size() * 2);
        }
    }
    // A stream already at its end skips the parse; if the document has no root, the load fails
    // here without setting an error text.
    if (parser.GetDepth() != 0 || parser.HasOpenNodes() || !m_root) {
        Clear();
        return false;
    }
    return true;
}

bool CXmlDoc::Write(std::ostream& out) const {
    const std::string lineEnd = GetXmlLineEnd();
    for (const auto& [target, data] : m_processingInstructions)
        out << "<?" << target << ' ' << data << "?>" << lineEnd;
    for (const std::string& line : m_headerLines)
        out << line << lineEnd;
    for (const std::string& comment : m_comments)
        WriteComment(out, comment, lineEnd);
    // The lines above are already in the stream when a missing root makes this false.
    return m_root ? m_root->Write(out) : false;
}
