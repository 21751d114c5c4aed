// Chemical Markup Language: read into an exchange document and written from one, both through the small
// XML document model.
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CXmlDoc;
class CXmlNode;
class PLXDocument;
class PLXFragment;
class PLXNode;
class PLXPage;

class CMLDocument {
public:
    // Loads the rest of the stream; a parse failure is kept and reported by ToPLXDocument.
    static std::unique_ptr<CMLDocument> Load(std::istream& stream);
    // Builds the CML of the document's first page (the document is only read).
    explicit CMLDocument(const PLXDocument& document);
    ~CMLDocument();
    CMLDocument(const CMLDocument&) = delete;
    CMLDocument& operator=(const CMLDocument&) = delete;

    // A new document owned by the caller; null without a DOM. Throws ffTextError for text that is not
    // well-formed XML or holds no root element. A bond whose atom reference names no atom is left out, and
    // `notes` (when given) receives what it says of it.
    PLXDocument* ToPLXDocument(std::vector<std::string>* notes = nullptr) const;
    // The CML text; empty without a DOM.
    std::string GetText() const;

    // Exchange coordinates from CML ångström and back: one standard bond length (1.523) is `scale`. A
    // read notes the farthest coordinate it met.
    std::int32_t ParseCoordinate(const std::string& text) const;
    std::string FormatCoordinate(std::int32_t value) const;

private:
    CMLDocument() = default;
    using IdMap = std::map<std::string, std::uint32_t>;
    using NodeMap = std::map<std::uint32_t, PLXNode*>;
    void ReadMolecules(PLXPage& page, std::uint32_t& counter, std::vector<std::string>& notes) const;
    PLXFragment* ReadMolecule(const CXmlNode& molecule, IdMap& ids, NodeMap& nodes, std::uint32_t& counter,
                              std::vector<std::string>& notes) const;
    PLXNode* ReadAtom(const CXmlNode& atom, IdMap& ids, NodeMap& nodes, std::uint32_t& counter) const;
    PLXNode* MakeNode(std::uint32_t id, const std::string& x2, const std::string& y2, const std::string& x3,
                      const std::string& y3, const std::string& z3, const std::string& element,
                      const std::string& charge, const std::string& hydrogens, const std::string& isotope,
                      NodeMap& nodes, std::uint32_t& counter) const;
    void WriteMolecule(CXmlNode& molecule, const PLXFragment& fragment) const;

    std::unique_ptr<CXmlDoc> m_document;
    // Points (of the exchange document) per standard bond. A read whose coordinates reach past what the
    // exchange coordinates hold at this scale lowers it to one that holds them.
    mutable double m_scale = 30.0;
    // The largest magnitude (ångström) of the coordinates read so far.
    mutable double m_farthest = 0.0;
};

// The value of a name on a node: its attribute, else the text (or conventionValue) of the n-th child whose
// "builtin" names it; `convention` receives such a child's convention.
std::string GetCMLValue(const CXmlNode* node, const std::string& name, int occurrence = 0,
                        std::string* convention = nullptr);
