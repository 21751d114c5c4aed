/*
 * Reads a Maestro text stream into the exchange tree: one ExMacroMol per connection table, chains
 * inside it, residues inside the chains, atoms inside the residues. Read drives the steps for each
 * table: header values, atom block, bond block, then markers where a chain is broken. The block
 * logic rests on depth and lastBrace, which ReadLine updates with every line, so a line taken past
 * it would put the block ends out of step. Atoms must come before bonds, because ReadBonds looks
 * its ends up in atomsByIndex, which ReadAtoms fills. Malformed rows stop the read with errorText
 * set, while a bond to an unlisted atom only leaves a note.
 */
#include "fileio/macromol/MaestroReader.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <utility>

#include "hvutil/TextUtil.h"
#include "model/groups/ResidueTemplate.h"
#include "platform/ReadReport.h"

namespace {

// The element and the coordinates are required; a writer may leave out the charge and the residue columns
// (Open Babel writes none of them): the atom then has no charge, and the atoms share one unnamed residue.
const char* const kAtomColumns[] = {"i_m_atomic_number",  "r_m_x_coord",        "r_m_y_coord",
                                    "r_m_z_coord",        "i_m_formal_charge",  "s_m_chain_name",
                                    "i_m_residue_number", "s_m_insertion_code", "s_m_pdb_residue_name",
                                    "s_m_pdb_atom_name"};
// Counts from the front of kAtomColumns, so the element and the three coordinates must stay its
// first four entries.
constexpr std::size_t kRequiredAtomColumns = 4;
// The values index the position list built from kAtomColumns, so both must keep the same order:
// at[kX] is the position of "r_m_x_coord" in a row, or -1 when the block lacks that column.
enum AtomColumn {
    kElement,
    kX,
    kY,
    kZ,
    kCharge,
    kChainName,
    kResidueNumber,
    kInsertion,
    kResidueName,
    kAtomName
};
const char* const kBondColumns[] = {"i_m_from", "i_m_to", "i_m_order"};

bool IsBlankOrTab(char c) {
    return c == ' ' || c == '\t';
}

// A coordinate field: 0 when it is no number or not a finite one ("nan", "1e999").
double Coordinate(const std::string& field) {
    const double v = hv::ParseDoubleStr(field);
    return std::isfinite(v) ? v : 0.0;
}

// The format's mark of a value that is not there.
bool IsNoValue(const std::string& field) {
    return field == "<>";
}

std::string TrimMaestroLine(const std::string& line) {
    return hv::Trim(line);
}

// The first character of a field, or a blank for an empty one.
char FirstOrBlank(const std::string& field) {
    return field.empty() ? ' ' : field[0];
}

// Residue names of protonation states that the model knows under their standard names.
std::string StandardResidueName(const std::string& name) {
    if (name == "GLH") return "GLU";
    if (name == "LYN") return "LYS";
    if (name == "ASH") return "ASP";
    if (name == "ARN") return "ARG";
    return name;
}

// An integer column's values may run past 32 bits (a file written from 64-bit values): the narrowest of Int,
// Long and ULong under which the most values read.
std::int32_t IntegerTypeFor(const std::vector<const std::string*>& texts) {
    // Int stays the answer when there are no texts or none of them reads as an integer.
    std::int32_t best = kNameValueInt;
    std::size_t bestCount = 0;
    for (std::int32_t type : {kNameValueInt, kNameValueLong, kNameValueULong}) {
        std::size_t count = 0;
        for (const std::string* text : texts) {
            bool ok = false;
            if (type == kNameValueInt) {
                std::int32_t v;
                ok = PropertyValueFromText(*text, v);
            } else if (type == kNameValueLong) {
                std::int64_t v;
                ok = PropertyValueFromText(*text, v);
            } else {
                std::uint64_t v;
                ok = PropertyValueFromText(*text, v);
            }
            count += ok ? 1 : 0;
        }
        // Only a strictly higher count replaces the choice, so a tie keeps the narrower type. With
        // "5" and "3000000000", Int reads one value and Long reads two; ULong also reads two and
        // changes nothing, so the column becomes Long.
        if (count > bestCount) best = type, bestCount = count;
    }
    return best;
}

} // namespace

// Hides the base reader's ReadLine to keep track of block nesting: lastBrace holds the brace this
// line brought, or 0, and depth the level after it. Callers compare depth with the level they
// noted on entry to tell their own block's end from a nested one's.
bool MaestroReader::ReadLine(std::string& out) {
    lastBrace = 0;
    if (!ExReader::ReadLine(out)) {
        // A failure without a stream error is taken as a line over the length limit; ReadFailed
        // words its message by this flag.
        overlong = !stream.bad();
        return false;
    }
    std::size_t first = 0;
    while (first < out.size() && IsBlankOrTab(out[first]))
        ++first;
    if (first == out.size()) return true;
    // A brace counts only as the first or the last character that is not blank, and a line moves
    // the depth by one step at most. "f_m_ct {" takes depth from 0 to 1, and a lone "}" takes it
    // back to 0.
    char c = out[first];
    if (c != '{' && c != '}') {
        std::size_t last = out.size();
        while (last > first && IsBlankOrTab(out[last - 1]))
            --last;
        c = out[last - 1];
    }
    if (c == '{' || c == '}') {
        lastBrace = c;
        depth += c == '{' ? 1 : -1;
    }
    return true;
}

// Cuts a known prefix off the name and returns its value type: "r_m_x" becomes "x" with the double
// type. For any other prefix it returns 0 and leaves the name whole, and the callers then store
// the value as a string under the full name.
std::int32_t MaestroReader::KeyType(std::string& name) {
    if (name.size() < 4) return 0;
    static const std::pair<const char*, std::int32_t> kPrefixes[] = {
        {"s_m_", kNameValueString}, {"r_m_", kNameValueDouble}, {"i_m_", kNameValueInt}};
    for (const auto& [prefix, code] : kPrefixes)
        if (name.compare(0, 4, prefix) == 0) {
            name.erase(0, 4);
            return code;
        }
    return 0;
}

// Splits at blanks and tabs, except inside double quotes, so a quoted field may hold blanks or be
// empty. The row 7 "" "a b" gives three fields: 7, an empty one and a b. The quotes are dropped
// here, and NextRow relies on the count to match rows with columns.
std::size_t MaestroReader::SplitRow(const std::string& line, std::vector<std::string>& fields) {
    fields.clear();
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n) {
        while (i < n && IsBlankOrTab(line[i]))
            ++i;
        if (i == n) break;
        std::string field;
        if (line[i] == '"') {
            for (++i; i < n && line[i] != '"'; ++i) {
                // Steps over the backslash so that the quote or backslash behind it is taken as
                // text; an escaped quote would otherwise end the field. A backslash before any
                // other character is kept.
                if (line[i] == '\\' && i + 1 < n && (line[i + 1] == '"' || line[i + 1] == '\\')) ++i;
                field.push_back(line[i]);
            }
        } else {
            for (; i < n && !IsBlankOrTab(line[i]); ++i)
                field.push_back(line[i]);
        }
        ++i; // the character that ended the field
        fields.push_back(std::move(field));
    }
    return fields.size();
}

std::string MaestroReader::UnquoteValue(const std::string& text) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return text;
    // One quoted field spanning the whole text reads as its contents; anything else stays as written.
    std::string out;
    const std::size_t end = text.size() - 1;
    for (std::size_t i = 1; i < end; ++i) {
        if (text[i] == '\\' && i + 1 < end && (text[i + 1] == '"' || text[i + 1] == '\\'))
            ++i;
        else if (text[i] == '"')
            return text;
        out.push_back(text[i]);
    }
    return out;
}

// The result is always false, which lets a bool method set the message and leave in one return
// statement.
bool MaestroReader::ReadFailed() {
    errorText = overlong ? "Read failed: the line is longer than " +
                               hv::IntToString(static_cast<int>(maxLine)) + " characters"
                         : "Read failed";
    return false;
}

// Reads on to the line that opens a block of this name directly inside the current one; blocks
// nested deeper are passed over because their depth is not start + 1. On success the opening line
// is consumed and depth is that of the found block. False means that the enclosing block closed,
// the stream ended or a read failed.
bool MaestroReader::FindBlock(const char* name, const char* passed) {
    const std::int32_t start = depth;
    // Compares only as many characters as the word has, after leading blanks, because the opening
    // line goes on with a row count or a brace: "m_atom[12] {" matches "m_atom".
    const auto begins = [](std::string_view line, const char* word) {
        const std::size_t length = std::char_traits<char>::length(word);
        std::size_t first = 0;
        while (first < line.size() && IsBlankOrTab(line[first]))
            ++first;
        return first < line.size() && line.size() - first >= length &&
               hv::EqualsText(line.substr(first, length), word, false);
    };
    std::string line;
    while (!AtEnd()) {
        if (!ReadLine(line)) return ReadFailed();
        if (lastBrace == '{' && depth == start + 1) {
            if (begins(line, name)) return true;
            if (passed && begins(line, passed))
                AddNote(std::string("the ") + passed +
                        " block comes before the atom block; its entries are left out");
        }
        // The brace that closes the enclosing block has been consumed by now, so depth is one less
        // than on entry. SkipToDepth has to allow for this.
        if (depth < start) return false;
    }
    return false;
}

void MaestroReader::SkipToDepth(std::int32_t level) {
    // The block may be closed already: when a table has no bond block, FindBlock has read the
    // table's closing brace and depth went from 1 to 0. Reading on from there would swallow the
    // following table up to its last brace.
    if (level >= 1 && depth < level) return;
    std::string line;
    while (!AtEnd()) {
        if (!ReadLine(line)) return;
        if (lastBrace == '}' && (level == 0 || depth < level)) return;
    }
}

ExMacroMol* MaestroReader::Read(ExMacroMol* into) {
    depth = 0;
    lastBrace = 0;
    if (!ExReader::Read(into)) return nullptr;
    if (!FindBlock("f_m_ct")) {
        errorText = "Cannot find connection-table entry!";
        return nullptr;
    }
    for (std::int32_t i = 1;; ++i) {
        const std::int32_t level = depth;
        // Atom indices are numbered within one connection table, so entries left from the previous
        // one would raise false duplicates and tie bonds to its atoms.
        atomsByIndex.clear();
        bondedPairs.clear();
        auto* table = into->Add(std::make_unique<ExMacroMol>());
        table->number = i;
        if (!ReadHeader(*table)) return nullptr;
        if (!FindBlock("m_atom", "m_bond")) {
            errorText = "Cannot find atom entry!";
            return nullptr;
        }
        if (!ReadAtoms(*table)) return nullptr;
        if (FindBlock("m_bond") && !ReadBonds(*table)) return nullptr;
        SkipToDepth(level);
        // A depth above 0 at the end of the stream means that the closing brace never came. What
        // was read is kept, and the user gets a note instead of an error.
        if (AtEnd() && depth > 0) AddNote("the file ends inside connection table " + hv::IntToString(i));
        // Has to follow the bonds, since a break is recognised by the lack of a bond between
        // neighbouring residues.
        MarkChainBreaks(*table);
        if (!FindBlock("f_m_ct")) return into;
    }
}

// The header lists its keys one to a line up to ":::", and then the values one to a line in the
// same order. The keys are therefore collected first and paired with the values by position.
bool MaestroReader::ReadHeader(ExMacroMol& table) {
    std::vector<std::string> keys;
    std::string line;
    for (;;) {
        if (AtEnd()) {
            errorText =
                "The header of connection table " + hv::IntToString(table.number) + " has no \":::\" line";
            return false;
        }
        if (!ReadLine(line)) return ReadFailed();
        line = TrimMaestroLine(line);
        if (line == ":::") break;
        keys.push_back(line);
    }
    for (const std::string& key : keys) {
        ReadLine(line);
        const std::string value = UnquoteValue(TrimMaestroLine(line));
        std::string name = key;
        std::int32_t type = KeyType(name);
        if (type == 0) {
            type = kNameValueString;
            name = key;
        }
        // The value line has been consumed already, so skipping an absent value does not shift the
        // pairing of the later keys.
        if (IsNoValue(value)) continue;
        if (type == kNameValueInt) type = IntegerTypeFor({&value});
        table.values.SetFromText(name, type, value, true);
    }
    return true;
}

// Collects the lines up to the ":::" that starts the rows and tells through end how the list
// stopped: at the marker, at the block's closing brace or at the end of the stream. The result is
// false only when a line could not be read.
bool MaestroReader::ReadColumnNames(std::vector<std::string>& names, ListEnd& end) {
    std::string line;
    end = ListEnd::Stream;
    while (!AtEnd()) {
        if (!ReadLine(line)) return ReadFailed();
        if (lastBrace == '}') {
            end = ListEnd::Block;
            return true;
        }
        line = TrimMaestroLine(line);
        if (line == ":::") {
            end = ListEnd::Marker;
            return true;
        }
        // An empty last line is only what follows the final line break and must not count as a
        // column.
        if (!(AtEnd() && line.empty())) names.push_back(line);
    }
    return true;
}

// Finds where each wanted column stands in the rows; the first match counts when a name occurs
// twice. Only the first `needed` names must be present, and a missing optional one gets position
// -1. Success with needed above 0 also means that names is not empty.
bool MaestroReader::ReadBlockColumns(const char* const* required, std::size_t count, std::size_t needed,
                                     const char* block, std::vector<std::string>& names,
                                     std::vector<int>& positions, ListEnd& end) {
    if (!ReadColumnNames(names, end)) return false;
    positions.assign(count, -1);
    for (std::size_t k = 0; k < count; ++k) {
        for (std::size_t p = 0; p < names.size(); ++p)
            if (names[p] == required[k]) {
                positions[k] = static_cast<int>(p);
                break;
            }
        if (positions[k] < 0 && k < needed) {
            errorText = std::string("The ") + block + " block has no column " + required[k];
            return false;
        }
    }
    return true;
}

// Gives one split row, or tells that the rows are over or that the read must stop. On End by
// marker or brace the block's closing brace has been consumed, so the caller's next FindBlock
// searches the enclosing block.
MaestroReader::RowRead MaestroReader::NextRow(std::int32_t level, std::size_t count,
                                              std::vector<std::string>& fields) {
    std::string line;
    if (AtEnd()) return RowRead::End;
    if (!ReadLine(line)) return ReadFailed(), RowRead::Failed;
    if (AtEnd() && line.empty()) return RowRead::End;
    line = TrimMaestroLine(line);
    if (line == ":::") {
        // The closing brace still lies ahead after the marker; it is read here so that depth drops
        // back to the table's level.
        SkipToDepth(level);
        return RowRead::End;
    }
    if (lastBrace == '}') return RowRead::End;
    // A row with a different count, a blank line among the rows included, cannot be matched to the
    // columns and stops the read.
    if (SplitRow(line, fields) != count) {
        errorText = "Column number doesn't match header number.";
        return RowRead::Failed;
    }
    return RowRead::Row;
}

bool MaestroReader::ReadAtoms(ExMacroMol& table) {
    const std::int32_t level = depth;
    std::vector<std::string> names;
    std::vector<int> at;
    ListEnd end;
    if (!ReadBlockColumns(kAtomColumns, std::size(kAtomColumns), kRequiredAtomColumns, "atom", names, at,
                          end))
        return false;
    const std::size_t n = names.size();
    // The columns read into atom and residue fields lose their names here, so the loops below do
    // not store them a second time as extra properties.
    for (int p : at)
        if (p >= 0) names[static_cast<std::size_t>(p)].clear();
    if (end == ListEnd::Block) return true; // the block closed before any row
    // The letters of alternate locations (the column the writer adds; the format has none of its own): the
    // atoms of each location go into a group of their residue, as the PDB reader puts them.
    const auto altLocAt = std::find(names.begin() + 1, names.end(), kMaestroAltLocColumn);
    // 0 can stand for "no such column" because position 0 is the atom index and the search starts
    // behind it.
    const std::size_t altLocColumn =
        altLocAt == names.end() ? 0 : static_cast<std::size_t>(altLocAt - names.begin());
    std::vector<ExGroup*> alternateGroups;

    // Extra columns: one per name without its prefix, fed by every position carrying that name in order.
    struct Extra {
        std::string name;
        std::int32_t type;
        std::size_t slot;
    };
    std::vector<Extra> extras;
    std::map<std::string, std::size_t> slotOfName;
    for (std::size_t p = 1; p < n; ++p) {
        if (names[p].empty()) continue;
        std::string name = names[p];
        std::int32_t type = KeyType(name);
        if (type == 0) type = kNameValueString;
        // Names that differ only in their prefix share a slot: "r_m_a" and "i_m_a" both become
        // "a". A new name gets the current map size as its number, so slots run 0, 1, 2 without
        // gaps.
        const std::size_t slot = slotOfName.emplace(name, slotOfName.size()).first->second;
        extras.push_back({name, type, slot});
    }
    // Built under the same condition as extras, so entry k of extras, of extraPositions, of an
    // atom's texts and of columns all mean the same column. A change to one loop must be made in
    // the other.
    std::vector<std::size_t> extraPositions;
    for (std::size_t p = 1; p < n; ++p)
        if (!names[p].empty()) extraPositions.push_back(p);
    // The texts of each atom's extra fields, applied once the block is read and every column's type known.
    std::vector<std::pair<const ExAtom*, std::vector<std::string>>> extraValues;

    std::unordered_map<char, ExChain*> chains;
    std::unordered_map<const ExChain*, std::unordered_map<std::int64_t, ExGroup*>> residues;
    std::vector<std::string> fields;
    for (;;) {
        const RowRead next = NextRow(level, n, fields);
        if (next == RowRead::Failed) return false;
        if (next == RowRead::End) break;
        // Bonds name atoms by the index of the first column: a row without one, or with one given before,
        // would join bonds to the wrong atom.
        int index = 0;
        if (IsNoValue(fields[0]) || !hv::TryParseInt(fields[0], &index)) {
            errorText = "the atom row has no atom index (\"" + fields[0] + "\")";
            return false;
        }
        if (atomsByIndex.count(index)) {
            errorText = "the atom index " + hv::IntToString(index) + " is given twice";
            return false;
        }
        // An absent value in a known column is treated like an empty field, so that "<>" does not
        // end up as a chain letter or a residue name.
        for (int p : at)
            if (p >= 0 && IsNoValue(fields[static_cast<std::size_t>(p)]))
                fields[static_cast<std::size_t>(p)].clear();
        static const std::string absent;
        const auto field = [&](AtomColumn c) -> const std::string& {
            return at[c] < 0 ? absent : fields[static_cast<std::size_t>(at[c])];
        };
        const char chainId = FirstOrBlank(field(kChainName));
        ExChain*& chain = chains[chainId];
        if (!chain) chain = table.FindChildChain(chainId);
        if (!chain) chain = table.Add(std::make_unique<ExChain>(chainId));
        const std::int32_t number = hv::ParseIntStr(field(kResidueNumber));
        const char insertion = FirstOrBlank(field(kInsertion));
        // The number and the insertion code make one key, with the code in the low byte: residue
        // 52 with code A (65) gives 52 * 256 + 65 = 13377, and with a blank code (32) it gives
        // 13344. The name is no part of the key, so rows that share number and code join the
        // residue named by the first of them.
        const std::int64_t residueKey =
            static_cast<std::int64_t>(number) * 256 + static_cast<unsigned char>(insertion);
        ExGroup*& residue = residues[chain][residueKey];
        const std::string altLocText = altLocColumn ? hv::Trim(fields[altLocColumn]) : std::string();
        // Only a single letter counts as a location; an empty or longer text is read as none.
        const char altLoc = altLocText.size() == 1 ? altLocText[0] : ' ';
        ExGroup* group = residue;
        const bool newResidue = !residue;
        if (newResidue) {
            group = residue = chain->Add(std::make_unique<ExGroup>(
                StandardResidueName(hv::Trim(field(kResidueName))), number, insertion));
            residue->numbered = true;
        }
        // A group that is no residue of a chain, and a residue in several locations, keep their chain: the
        // model may hold some of their atoms outside the chain, and a save writes them back in it.
        if (chainId != ' ' && StoredChainOf(*residue) != chainId &&
            (altLoc != ' ' || (newResidue && !FindResidueTemplate(residue->name))))
            residue->values.SetText(kSolventChainValue, std::string(1, chainId), true);
        // The location of the row that creates a residue is recorded on the residue itself. Later
        // rows that carry a location letter are placed through AlternateLocationGroup instead.
        if (altLoc != ' ' && newResidue)
            residue->values.SetText(kAltLocValue, std::string(1, altLoc), true);
        else if (altLoc != ' ')
            group = AlternateLocationGroup(*residue, altLoc, chainId, alternateGroups);

        auto* atom = group->Add(std::make_unique<ExAtom>());
        atom->number = index;
        const std::string& atomName = field(kAtomName);
        // Blanks around a name are kept as written; a name of nothing but blanks leaves the atom
        // unnamed.
        if (atomName.find_first_not_of(" \t") != std::string::npos) atom->name = atomName;
        atom->core.m_type = hv::ParseIntStr(field(kElement));
        atom->core.m_charge = hv::ParseIntStr(field(kCharge));
        atom->core.m_xyz = Point3D(Coordinate(field(kX)), Coordinate(field(kY)), Coordinate(field(kZ)));
        atomsByIndex.emplace(atom->number, atom);
        if (!extras.empty()) {
            std::vector<std::string> texts;
            texts.reserve(extraPositions.size());
            for (std::size_t p : extraPositions)
                texts.push_back(hv::Trim(fields[p]));
            extraValues.emplace_back(atom, std::move(texts));
        }
    }
    MergeAlternateLocations(alternateGroups);
    if (extraValues.empty()) return true;

    // An integer column takes the width its values need; a later column of a name replaces an earlier one.
    std::vector<std::int32_t> slotType(slotOfName.size(), kNameValueString);
    // Goes in column order, so when two columns share a slot the type of the later one stands.
    for (std::size_t k = 0; k < extras.size(); ++k) {
        std::int32_t type = extras[k].type;
        if (type == kNameValueInt) {
            std::vector<const std::string*> texts;
            texts.reserve(extraValues.size());
            for (const auto& row : extraValues)
                if (!IsNoValue(row.second[k])) texts.push_back(&row.second[k]);
            type = IntegerTypeFor(texts);
        }
        slotType[extras[k].slot] = type;
    }
    for (const Extra& e : extras)
        table.properties.AddProperty(slotType[e.slot], e.name, kMaestroColumnSource);
    std::vector<IAtomProperty<const ExAtom*>*> columns;
    for (const Extra& e : extras)
        columns.push_back(table.properties.FindProperty(e.name, kMaestroColumnSource));
    // Values are also set in column order, so a later column of the same name overwrites the
    // earlier value for an atom, except where the later field is "<>".
    for (const auto& [atom, texts] : extraValues)
        for (std::size_t k = 0; k < texts.size(); ++k)
            if (columns[k] && !IsNoValue(texts[k])) columns[k]->SetValueText(atom, texts[k]);
    return true;
}

bool MaestroReader::ReadBonds(ExMacroMol& table) {
    const std::int32_t level = depth;
    std::vector<std::string> names;
    std::vector<int> at;
    ListEnd end;
    if (!ReadBlockColumns(kBondColumns, std::size(kBondColumns), std::size(kBondColumns), "bond", names, at,
                          end))
        return false;
    const std::size_t n = names.size();
    if (end == ListEnd::Block) return true;
    std::vector<std::string> fields;
    for (;;) {
        const RowRead next = NextRow(level, n, fields);
        if (next == RowRead::Failed) return false;
        if (next == RowRead::End) break;
        const std::int32_t from = hv::ParseIntStr(fields[static_cast<std::size_t>(at[0])]);
        const std::int32_t to = hv::ParseIntStr(fields[static_cast<std::size_t>(at[1])]);
        // Ordering the two ends makes 5-3 and 3-5 the same pair. The first row of a pair decides
        // its order, and since the pair is recorded before the checks below, a bond that is left
        // out is noted once.
        const std::int32_t a = std::min(from, to), b = std::max(from, to);
        if (!bondedPairs.insert(BondedPairKey(a, b)).second) continue;
        const std::int32_t order = hv::ParseIntStr(fields[static_cast<std::size_t>(at[2])]);
        auto first = atomsByIndex.find(a), second = atomsByIndex.find(b);
        if (first == atomsByIndex.end() || second == atomsByIndex.end()) {
            AddNote(LeftOutBondText("bond " + hv::IntToString(from) + "-" + hv::IntToString(to), "number",
                                    hv::IntToString(first == atomsByIndex.end() ? a : b)));
            continue;
        }
        if (a == b) {
            AddNote("the bond " + fields[0] + " joins atom " + hv::IntToString(a) +
                    " to itself; it is left out");
            continue;
        }
        ExAtom* atomA = first->second;
        ExAtom* atomB = second->second;
        // A bond goes to the closest holder shared by its atoms: their common group, else the
        // common parent of their two groups, which is the chain for two of its residues, else the
        // table. MarkChainBreaks depends on this, as it looks for bonds between residues only
        // among the chain's direct children.
        ExGroup* holder = &table;
        if (atomA->parent && atomA->parent == atomB->parent)
            holder = atomA->parent;
        else if (atomA->parent && atomB->parent && atomA->parent->parent == atomB->parent->parent &&
                 atomA->parent->parent)
            holder = atomA->parent->parent;
        // An order outside 1 to 3, such as 0 or 4, becomes a single bond.
        holder->AddChild(new ExBond(atomA, atomB, order >= 1 && order <= 3 ? order : 1));
    }
    return true;
}

// Puts a group named "..." between two neighbouring residues of a chain that no bond joins. For
// residues 10, 11 and 15 with a bond only between 10 and 11, one marker goes in before 15. A table
// without bonds gets a marker between every two neighbours.
void MaestroReader::MarkChainBreaks(ExMacroMol& table) {
    std::vector<ExObject*> chains;
    table.GetChildrenOfKind(chains, kExChain);
    for (ExObject* object : chains) {
        auto* chain = static_cast<ExChain*>(object);
        std::set<std::pair<const ExGroup*, const ExGroup*>> linked;
        for (const ExObject* child : chain->Children()) {
            if (child->GetKind() != kExBond) continue;
            const auto* bond = static_cast<const ExBond*>(child);
            // Stored both ways round, because a bond may name the atom of the later residue first.
            linked.emplace(bond->first->parent, bond->second->parent);
            linked.emplace(bond->second->parent, bond->first->parent);
        }
        // The places are gathered first and filled in one call after the loop, because inserting
        // during the walk would shift the indices and change the list being read.
        std::vector<std::pair<std::size_t, ExObject*>> breaks;
        const ExGroup* previous = nullptr;
        const std::vector<ExObject*>& children = chain->Children();
        for (std::size_t i = 0; i < children.size(); ++i) {
            if (children[i]->GetKind() != kExGroup) continue;
            const auto* residue = static_cast<const ExGroup*>(children[i]);
            if (previous && !linked.count({previous, residue}))
                breaks.emplace_back(i, new ExGroup("...", -1, ' '));
            previous = residue;
        }
        chain->InsertChildrenAt(breaks);
    }
}
