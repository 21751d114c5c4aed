// The expat reader that fills a CXmlDoc.
#pragma once

#include <deque>

#include "hvutil/expatpp.h"

class CXmlDoc;
class CXmlNode;

class CXmlParser : public expatpp {
public:
    // Deepest element nesting a document may have; a deeper element stops the parse with
    // std::runtime_error.
    static constexpr int kMaxDepth = 1000;

    explicit CXmlParser(CXmlDoc& document);

    void StartElement(const char* name, const char** attributes) override;
    void EndElement(const char* name) override;
    void CharacterData(const char* text, int length) override;
    void ProcessingInstruction(const char* target, const char* data) override;
    void Default(const char* text, int length) override;
    // Answers 1, so documents with an external subset load (the subset itself is not read).
    int NotStandalone() override;

    int GetDepth() const { return m_depth; }
    bool HasOpenNodes() const { return !m_stack.empty(); }

private:
    int m_depth = 0;
    CXmlDoc& m_document;
    std::deque<CXmlNode*> m_stack;
};
