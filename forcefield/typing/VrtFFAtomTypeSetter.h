// The typer by local chemical environments: a list of atom types and a list of environment patterns whose
// typed atoms name the type a matching atom receives. Definitions come from a drawn four-column table or
// from an "AtomTypeDefinitions" document; before typing, the environments are sorted from most to least
// specific and indexed by the symbols of their typed atoms; each atom of a model then gets the type of the
// first environment it matches.
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "forcefield/typing/VrtFFAtomType.h"
#include "forcefield/typing/VrtLCEPattern.h"

class PLXDocument;
class mkMolecule;
class PLXObject;

// The exchange conversions that the import of a drawn definitions table needs, installed by the code that
// provides them. Until both are installed the import fails and says so.
struct LCEDrawingConversions {
    // Reads a drawing in the exchange format; null when the stream holds none.
    std::function<std::unique_ptr<PLXDocument>(std::istream&)> importStructure;
    // The core molecule of what the document holds outside its detached table; each core atom's m_label2
    // carries its drawn node's atom number. Null when the drawing cannot be converted (the conversion
    // reports why).
    std::function<std::unique_ptr<mkMolecule>(PLXDocument&)> readMolecule;
};
void SetLCEDrawingConversions(LCEDrawingConversions conversions);

// Rows of a drawn table from the top edges of its cells in order: one, and one more at each change.
int CountTableRows(const std::vector<int>& topEdges);

class VrtFFAtomTypeSetter {
public:
    // Limits on what a definitions file may ask for: rows of the type list, atoms of one pattern.
    static constexpr int kMaxRow = 100000;
    static constexpr int kMaxPatternAtoms = 64;

    // `typerKey` qualifies the types TypeAtoms records in a model; not owned.
    explicit VrtFFAtomTypeSetter(const VrtFFAtomTyper* typerKey);
    VrtFFAtomTypeSetter(const VrtFFAtomTypeSetter&) = delete;
    VrtFFAtomTypeSetter& operator=(const VrtFFAtomTypeSetter&) = delete;

    virtual ~VrtFFAtomTypeSetter();
    // Adds the types and environments of a drawing's definitions table; false when the file yields no
    // drawing (GetLastError says why).
    virtual bool ImportDefinitions(const std::string& path);
    // Adds the environments and types of an "AtomTypeDefinitions" document. A document that does not parse,
    // lacks the root and its two children, or is too large changes nothing and gives false (GetLastError
    // says why, naming `source` when given). Entries that cannot be right (a bond to a missing atom, a row
    // of 0 or less or above kMaxRow, a pattern above kMaxPatternAtoms) are passed over.
    virtual bool LoadDefinitions(std::istream& in) { return LoadDefinitions(in, std::string()); }
    virtual bool LoadDefinitions(std::istream& in, const std::string& source);
    virtual bool SaveDefinitions(std::ostream& out) const;
    // Most specific environment first.
    virtual void SortLCEs();
    // Appends each typed pattern atom, environment by environment, under its symbol.
    virtual void BuildSymbolIndex();
    // Records each atom's type (null for none) under the typer key.
    virtual void TypeAtoms(VrtFFModel& model) const;
    virtual VrtFFAtomType* FindAtomType(const std::string& name) const;
    // Null for a row outside the list; an entry may be null.
    virtual VrtFFAtomType* GetAtomType(int row) const;
    virtual int GetNumAtomTypes() const { return static_cast<int>(types_.size()) - 1; }
    virtual int GetNumLCEs() const { return static_cast<int>(lces_.size()); }
    virtual VrtFFAtomTypeLCE* GetLCE(int i) const { return lces_[static_cast<std::size_t>(i)]; }
    // Lists the environments in their order in "LCETable.log" of the data folder; nothing when it cannot
    // be written.
    virtual void WriteLog() const;

    // Loads a definitions file; the error names the file.
    bool LoadDefinitionsFile(const std::string& path);
    const std::string& GetLastError() const { return lastError_; }

private:
    using Candidate = std::pair<const VrtFFAtomTypeLCE*, const VrtLCEAtom*>;

    // A drawn table's row: its type when the row is free, its pattern when the cell holds one.
    void ImportRow(PLXDocument& doc, PLXObject& page, const std::vector<PLXObject*>& cells, int row,
                   const std::function<std::unique_ptr<mkMolecule>(PLXDocument&)>& readMolecule);

    void PutType(int row, const std::string& name, int functionalType);

    const VrtFFAtomTyper* typerKey_;
    std::vector<VrtFFAtomType*> types_;
    std::map<std::string, VrtFFAtomType*> typesByName_;
    std::vector<VrtFFAtomTypeLCE*> lces_;
    std::map<std::string, std::vector<Candidate>> symbolIndex_;
    std::string lastError_;
};

// Which of two environments is the more specific: more heavy atoms, then fewer inner wildcards, then more
// atoms other than carbon, then more hydrogens.
bool IsMoreSpecificLCE(const VrtFFAtomTypeLCE& a, const VrtFFAtomTypeLCE& b);
