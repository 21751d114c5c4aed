// Reader of Maestro structure text into the macromolecule exchange model: one macromolecule per connection
// table ("f_m_ct" block), each with its typed header values, chains, residues, atoms, bonds, extra per-atom
// columns and chain-break markers; the letters of the s_m_alt_loc column become alternate locations as the
// PDB reader makes them. Blocks are told by braces; keys and column names are typed by their "s_m_", "r_m_"
// and "i_m_" prefixes.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "fileio/macromol/ExReader.h"

// The source of the per-atom columns read from a file, and of those the writer adds.
inline constexpr const char* kMaestroColumnSource = "Meastro File";
// The text column of alternate-location letters that the writer adds and the reader turns into locations.
inline constexpr const char* kMaestroAltLocColumn = "s_m_alt_loc";

class MaestroReader : public ExReader {
public:
    // Longest line the reader takes: rows with many extra columns run far past the PDB-style limit.
    static constexpr std::size_t kMaxMaestroLine = 1 << 20;

    explicit MaestroReader(std::istream& input) : ExReader(input) { maxLine = kMaxMaestroLine; }

    ExMacroMol* Read(ExMacroMol* target) override;
    // A line through the base reader; a line whose first character other than blanks and tabs is a brace,
    // or else whose last such character is one, opens or closes a block.
    bool ReadLine(std::string& out) override;

    // The type code of a typed name (12 "s_m_", 11 "r_m_", 4 "i_m_"), the prefix taken off the name; 0 and
    // the name unchanged when it has none of the three.
    static std::int32_t KeyType(std::string& name);
    // The fields of a row: blank- or tab-separated, or in double quotes (the quotes not part of the field;
    // a backslash before a quote or a backslash inside quotes stands for that character).
    static std::size_t SplitRow(const std::string& line, std::vector<std::string>& fields);
    // A header value as the file gives it: a text in double quotes loses them and its escapes.
    static std::string UnquoteValue(const std::string& text);

    int GetDepth() const { return depth; }

private:
    enum class ListEnd { Marker, Block, Stream };
    enum class RowRead { Row, End, Failed };

    bool AtEnd() const { return stream.eof(); }
    // With `passed`, a block of that name met on the way is noted as left out.
    bool FindBlock(const char* name, const char* passed = nullptr);
    void SkipToDepth(std::int32_t level);
    bool ReadHeader(ExMacroMol& table);
    bool ReadColumnNames(std::vector<std::string>& names, ListEnd& end);
    // The next row of a block whose column list has `count` names, split into its fields; the end of the
    // rows at a ":::" line (the rest of the block passed over), the block's closing line or the end of the
    // stream; a failed read or a row of another field count fails with the error text set.
    RowRead NextRow(std::int32_t level, std::size_t count, std::vector<std::string>& fields);
    bool ReadAtoms(ExMacroMol& table);
    bool ReadBonds(ExMacroMol& table);
    void MarkChainBreaks(ExMacroMol& table);
    // The column list of a block and the positions of its known columns; false, with the error text
    // naming it, when a required column is not in the list or a line cannot be read.
    // The first `needed` columns are required; a later one that is absent gets the position -1.
    bool ReadBlockColumns(const char* const* required, std::size_t count, std::size_t needed,
                          const char* block, std::vector<std::string>& names, std::vector<int>& positions,
                          ListEnd& end);
    // Sets the error text of a failed line read (saying so when the line was too long); false.
    bool ReadFailed();

    std::unordered_map<std::int32_t, ExAtom*> atomsByIndex;
    std::unordered_set<std::int64_t> bondedPairs;
    std::int32_t depth = 0;
    char lastBrace = 0;
    bool overlong = false;
};
