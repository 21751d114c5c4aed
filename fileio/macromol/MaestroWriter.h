// Writer of a macromolecule exchange tree as Maestro structure text: a version block, then one connection
// table per model of the tree (the tree itself when it has none) with its typed header values, an atom block
// (the ten residue-aware columns and the extra per-atom columns) and a bond block. Atom indices restart at 1
// in every table. The atoms of an alternate location are rows of their residue, in the order of their
// numbers with the residue's own; their letters go in the text column "alt_loc".
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <unordered_map>
#include <vector>

#include "fileio/macromol/ExMacroMol.h"

class MaestroWriter {
public:
    explicit MaestroWriter(std::ostream& output) : stream(output) {}

    // Writes the whole file; false when the stream failed on the way.
    bool Write(ExMacroMol& top);

    // The type prefix of a value type in the format ("s_m_", "r_m_", "i_m_"; empty for UChar and unknown).
    static const char* TypePrefix(std::int32_t type);
    // A name with its type's prefix, unless it begins with it already.
    static std::string PrefixedName(const std::string& name, std::int32_t type);
    // A text in double quotes, a quote or backslash inside escaped by a backslash; line breaks become blanks.
    static std::string Quoted(const std::string& text);
    // A blank and the value's field: text types quoted, others right-justified ("<>" for no value).
    static std::string TypedValue(std::int32_t type, const std::string& text);

private:
    void Line(const std::string& text);
    void WriteTable(ExMacroMol& table);
    void WriteAtoms(ExMacroMol& table);
    void WriteBonds(ExMacroMol& table);
    void CollectAtoms(ExGroup& group, char chain, const std::string& residue, char insertion);
    // The letters of the rows' alternate locations as the table's text column "alt_loc" (the format has no
    // location column), unless an atom has a value there already.
    void AddLocationColumn(ExMacroMol& table) const;
    void CollectBonds(ExGroup& group, std::vector<const ExBond*>& bonds) const;

    struct AtomRow {
        const ExAtom* atom;
        const ExGroup*
            group; // the group whose number the row gives: an alternate location gives its residue's
        char chain;
        std::string residue;
        char insertion;
        char altLoc; // ' ' for an atom of no alternate location
    };

    std::ostream& stream;
    std::vector<AtomRow> rows;
    std::unordered_map<const ExAtom*, std::int32_t> atomIndices;
};
