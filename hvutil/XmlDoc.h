// A small in-memory XML tree: a document holding one root node, its processing instructions, header lines and
// comments; nodes holding a name, attributes, text, comments and child nodes. Text in the tree is 8-bit in
// the ANSI code page; files are UTF-8. Writing ends each line with GetXmlLineEnd().
#pragma once

#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CXmlNode {
public:
    // Splits the full name at its first ':' into prefix and name.
    explicit CXmlNode(const std::string& fullName);
    virtual ~CXmlNode();

    CXmlNode(const CXmlNode&) = delete;
    CXmlNode& operator=(const CXmlNode&) = delete;

    const std::string& GetPrefix() const { return m_prefix; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetText() const { return m_text; }
    void SetText(const std::string& text) { m_text = text; }
    void AppendText(const std::string& text) { m_text += text; }

    // New last child, owned by this node.
    CXmlNode* AddChild(const std::string& fullName);
    CXmlNode* AddChildWithText(const std::string& fullName, const std::string& text);
    int GetChildCount() const { return static_cast<int>(m_children.size()); }
    CXmlNode* GetChildAt(int index) const; // null when out of range

    // Keeps the first value when the name is already present.
    void SetAttribute(const std::string& name, const std::string& value);
    // The value, or a shared empty string when the attribute is missing.
    const std::string& GetAttribute(const std::string& name) const;
    // The pair at `index` in name order; false when out of range.
    bool GetAttributeAt(int index, std::string& name, std::string& value) const;
    int GetAttributeCount() const { return static_cast<int>(m_attributes.size()); }

    void AddComment(const std::string& text);
    std::string GetCommentAt(int index) const; // empty when out of range
    int GetCommentCount() const { return static_cast<int>(m_comments.size()); }

    // The first child named `name` (prefix not compared) and, when `attributeName` is given, whose attribute
    // of that name equals `attributeValue`; null when none.
    CXmlNode* FindChild(const std::string& name, const char* attributeName = nullptr,
                        const std::string& attributeValue = std::string()) const;
    // Replaces `found` with every child named `name`, in order; returns their count.
    int FindChildren(const std::string& name, std::vector<CXmlNode*>& found) const;
    // Follows a path of child names separated by '/' or '\'; null when the path is empty, invalid or a step
    // is missing.
    CXmlNode* FindPath(const std::string& path) const;
    // Collects every child named by the path's last name in the node its other names reach.
    int FindPathAll(const std::string& path, std::vector<CXmlNode*>& found) const;

    // Writes the node and its subtree; false (nothing written) when the name is empty.
    bool Write(std::ostream& out) const;

private:
    std::string m_prefix;
    std::string m_name;
    std::string m_text;
    std::vector<std::string> m_comments;
    std::vector<std::unique_ptr<CXmlNode>> m_children;
    std::map<std::string, std::string> m_attributes;
};

class CXmlDoc {
public:
    CXmlDoc();
    virtual ~CXmlDoc();

    CXmlDoc(const CXmlDoc&) = delete;
    CXmlDoc& operator=(const CXmlDoc&) = delete;

    CXmlNode* GetRoot() const { return m_root.get(); }
    // Replaces the root (and its subtree) by a new node.
    CXmlNode* CreateRoot(const std::string& fullName);

    // Keeps the first data when the target is already present.
    void AddProcessingInstruction(const std::string& target, const std::string& data);
    bool GetProcessingInstructionAt(int index, std::string& target, std::string& data) const;
    int GetProcessingInstructionCount() const { return static_cast<int>(m_processingInstructions.size()); }

    void AddComment(const std::string& text);
    std::string GetCommentAt(int index) const;
    int GetCommentCount() const { return static_cast<int>(m_comments.size()); }

    void AddHeaderLine(const std::string& line);
    std::string GetHeaderLineAt(int index) const;
    int GetHeaderLineCount() const { return static_cast<int>(m_headerLines.size()); }

    // Deletes the root and empties the processing instructions and comments; header lines and the error text
    // stay.
    void Clear();

    // Parses the stream into the document. On failure the document is cleared and, for a syntax error,
    // GetErrorText() tells where and what.
    bool Load(std::istream& in);
    // Writes processing instructions, header lines, comments and the root; false when there is no root.
    bool Write(std::ostream& out) const;

    const std::string& GetErrorText() const { return m_errorText; }

private:
    std::unique_ptr<CXmlNode> m_root;
    std::map<std::string, std::string> m_processingInstructions;
    std::vector<std::string> m_comments;
    std::vector<std::string> m_headerLines;
    std::string m_errorText;
};
