// Writing a V2000 connection table and the plain V2000 molfile.
#include <cmath>
#include <sstream>

#include "exchange/base/TextLineEnd.h"
#include "formats/mdl/MDLAtomNumbers.h"
#include "formats/mdl/MDLConnTab.h"
#include "formats/mdl/MDLTextOut.h"
#include "formats/mdl/MDLV2000Lines.h"
#include "formats/sketch/ffTextError.h"
#include "hvutil/PeriodicTable.h"

using mdltext::Fixed;
using mdltext::Right;

namespace {
// Longest header line written; the lines are fixed at 80 columns.
constexpr std::size_t kMaxHeaderLine = 80;
// Elements of an atom list that the atom-list block and "M  ALS" line hold.
constexpr std::size_t kMaxV2000ListElements = 5;

// Every column check ends here. The message names the entry and its column, as in: Atom 12: charge
// "1000" does not fit its column of a V2000 molfile. The exception type matters, because
// MDLMolFile::WriteText catches MDLV2000LimitError alone and then turns to V3000; a plain
// ffTextError would fail the whole write.
[[noreturn]] void TooWide(const char* kind, std::size_t number, const std::string& field,
                          const std::string& text) {
    throw MDLV2000LimitError(std::string(kind) + " " + std::to_string(number) + ": " + field + " \"" + text +
                             "\" does not fit its column of a V2000 molfile.");
}

// The value right-aligned in its width; a value that needs more room stops the write.
std::string IntField(std::int64_t value, std::size_t width, const char* kind, std::size_t number,
                     const char* field) {
    // The check works on the finished text, so a minus sign counts as a character: three columns
    // hold 999 and -99, but neither 1000 nor -100.
    std::string text = Right(value, width);
    if (text.size() > width) TooWide(kind, number, field, text);
    return text;
}

// Coordinates take ten columns with four decimals, which leaves room for 99999.9999 on the
// positive side and -9999.9999 on the negative side. Larger drawings raise the limit error instead
// of shifting the columns after them.
std::string RealField(double value, const char* kind, std::size_t number, const char* field) {
    std::string text = Fixed(value, 4, 10);
    if (text.size() > 10) TooWide(kind, number, field, text);
    return text;
}

// The mass difference of the atom line: the isotope against the element's most abundant isotope, 0 when
// it falls outside -3 to 4 or the symbol names no element with data.
std::int32_t MassDifference(const MDLAtom& atom) {
    // An isotope of 0 means that none was given, so the column stays 0.
    if (atom.m_isotope == 0) return 0;
    const hv::hvPeriodicTable& table = *hv::gPeriodicTable;
    const std::int32_t element = table.LookupSymbol(atom.m_symbol, nullptr, true);
    // A symbol that is not found gives element 0, and an element without data has no main isotope
    // to compare with. Both must leave before the record is read.
    if (element == 0 || !table.HasElementData(element)) return 0;
    const hv::hvElement& record = table.GetElementByIndex(std::uint32_t(element));
    // For carbon with a main isotope mass of 12, isotope 13 gives 1 and isotope 14 gives 2. A
    // difference that does not fit the column is not lost, since WriteV2000 also puts every
    // non-zero isotope on the "M  ISO" line as the mass itself.
    const double difference = std::round(atom.m_isotope - hv::hvElement::GetMainIsotopeMass(&record));
    return difference < -3 || difference > 4 ? 0 : static_cast<std::int32_t>(difference);
}

// The charge column holds a code and not the charge: +3 to +1 become 1 to 3, and -1 to -3 become 5
// to 7. Code 4 is the neutral atom with radical value 2. What has no code, such as a charge of +4
// or a charged radical, is written as 0, and the CHG and RAD property lines carry the real values.
std::int32_t ChargeCode(const MDLAtom& atom) {
    if (atom.m_radical == 2) return atom.m_charge == 0 ? 4 : 0;
    if (atom.m_charge >= -3 && atom.m_charge <= 3 && atom.m_charge != 0) return 4 - atom.m_charge;
    return 0;
}

// The hydrogen-count column code: 1 for no hydrogens, n + 1 for n, 0 when not given.
std::int32_t HydrogenCode(std::int32_t hCount) {
    // The column keeps 0 for "not given", so a count of 2 is written as 3, and the stored -1, an
    // explicit "no hydrogens", as 1.
    return hCount == -1 ? 1 : hCount > 0 ? hCount + 1 : 0;
}
} // namespace

// Entries lie flat in one vector, atom number first and value second. Write steps through it in
// strides of m_extraValues + 1, which is 2 by default, so both pushes must stay together and in
// this order.
void MDLPropertyList::Add(std::int32_t atom, std::int32_t value) {
    m_values.push_back(atom);
    m_values.push_back(value);
}

// Ten entries with the default settings give two lines, one counting 8 entries and one counting 2.
// Without entries the loop does not run and the text stays empty, so callers can append the result
// without a test.
std::string MDLPropertyList::Write(const std::string& lineEnd) const {
    std::string out;
    const std::size_t perEntry = std::size_t(m_extraValues) + 1;
    const std::size_t entries = m_values.size() / perEntry;
    for (std::size_t first = 0; first < entries; first += std::size_t(m_entriesPerLine)) {
        const std::size_t onLine = std::min(entries - first, std::size_t(m_entriesPerLine));
        out += "M  " + m_tag + Right(std::int64_t(onLine), 3);
        // The index arithmetic finds the atom number of the current entry for the error message:
        // with a stride of 2, value 5 belongs to the entry starting at 5 / 2 * 2 = 4.
        for (std::size_t i = first * perEntry; i < (first + onLine) * perEntry; ++i)
            out += " " + IntField(m_values[i], 3, "Atom", m_values[(i / perEntry) * perEntry], m_tag.c_str());
        out += lineEnd;
    }
    return out;
}

// Blocks are collected in separate strings during one pass over the atoms and one over the bonds,
// and joined at the end in the order the format demands. The counts line comes first in the text
// but is built last, because the number of atom-list lines is known only after the atom loop.
std::string MDLConnTab::WriteV2000(std::uint32_t options) const {
    // Atom and bond numbers have three columns everywhere in V2000, so the table is refused before
    // any text is built.
    if (m_atoms.size() > 999 || m_bonds.size() > 999)
        throw MDLV2000LimitError("This file format can support at most 999 atoms and 999 bonds.");
    // MassDifference reads the periodic table for atoms with an isotope, so it has to be loaded
    // before the atom loop.
    hv::gPeriodicTable->EnsureLoaded();
    const std::string lineEnd = TextLineEnd::Get();
    const bool query = options & kMDLWriteQuery;
    const bool reaction = m_componentCount != 0 || (options & kMDLWriteExtensions);

    std::string atomBlock, bondBlock, listBlock, stextBlock, lines;
    MDLPropertyList charges("CHG"), radicals("RAD"), isotopes("ISO"), ringBonds("RBC"), substitutions("SUB"),
        unsaturated("UNS"), rgroups("RGP");
    std::int32_t listLines = 0;

    for (std::size_t i = 0; i < m_atoms.size(); ++i) {
        const MDLAtom& atom = m_atoms[i];
        const std::size_t n = i + 1;
        const std::string number = Right(std::int64_t(n), 3);
        auto field = [&](std::int64_t value, const char* name) {
            return IntField(value, 3, "Atom", n, name);
        };
        // LeftCut fits the symbol to three columns below; this test stops a longer symbol from
        // being shortened into another one without notice.
        if (atom.m_symbol.size() > 3) TooWide("Atom", n, "symbol", atom.m_symbol);
        // The order and widths here are the format: three coordinates of ten columns, a blank, the
        // symbol in three, the mass difference in two, then fields of three. Columns switched off
        // by the options are therefore written as 0 and not left out.
        atomBlock +=
            RealField(atom.m_x, "Atom", n, "x coordinate") + RealField(atom.m_y, "Atom", n, "y coordinate") +
            RealField(atom.m_z, "Atom", n, "z coordinate") + " " + mdltext::LeftCut(atom.m_symbol, 3) +
            IntField(MassDifference(atom), 2, "Atom", n, "mass difference") +
            field(ChargeCode(atom), "charge") + field(atom.m_parity, "parity");
        atomBlock += field(query && !(options & kMDLWriteNoHCount) ? HydrogenCode(atom.m_hCount) : 0,
                           "hydrogen count");
        atomBlock += field(query && atom.m_stereoCare ? 1 : 0, "stereo care");
        atomBlock += field(atom.m_valence, "valence");
        atomBlock += field((options & kMDLWriteReactionColumns) && atom.m_h0 ? 1 : 0, "H0 designator");
        // Role and component need both the option for the reaction columns and a table that counts
        // as a reaction, either by its component count or by the extensions option.
        const bool roles = (options & kMDLWriteReactionColumns) && reaction;
        atomBlock += field(roles ? atom.m_rxnRole : 0, "reaction role");
        atomBlock += field(roles ? atom.m_rxnComponent : 0, "reaction component");
        // A reaction's table, or an atom with a map number, carries the atom map whatever the options:
        // without it the map is lost.
        const bool map = (options & kMDLWriteMapColumns) || m_componentCount != 0;
        atomBlock += field(map || atom.m_atomMap != 0 ? atom.m_atomMap : 0, "atom map");
        // Only 1 and 2 are accepted as inversion marks; another stored value is written as 0.
        atomBlock +=
            field(map && (atom.m_invRet == 1 || atom.m_invRet == 2) ? atom.m_invRet : 0, "inversion");
        atomBlock += field(map && atom.m_exactChange && query ? 1 : 0, "exact change");
        atomBlock += lineEnd;

        const auto n32 = static_cast<std::int32_t>(n);
        // Property lines carry the full values where the atom line has only codes or small ranges.
        // Zero means "nothing to say" and gets no entry.
        if (atom.m_charge != 0) charges.Add(n32, atom.m_charge);
        if (atom.m_radical != 0) radicals.Add(n32, atom.m_radical);
        if (atom.m_isotope != 0) isotopes.Add(n32, atom.m_isotope);
        // An alias takes two lines, the atom number and then the text. Line breaks inside the text
        // become ";" because a further line would be read as the next property.
        if (!atom.m_alias.empty())
            lines += "A  " + number + lineEnd + mdltext::ReplaceLineBreaks(atom.m_alias, ";") + lineEnd;
        if (!atom.m_value.empty())
            lines += "V  " + number + " " + mdltext::ReplaceLineBreaks(atom.m_value, " ") + lineEnd;
        if (query) {
            if (atom.m_ringBondCount != 0) ringBonds.Add(n32, atom.m_ringBondCount);
            if (atom.m_substCount != 0) substitutions.Add(n32, atom.m_substCount);
            if (atom.m_unsaturated) unsaturated.Add(n32, 1);
            // A repeat count of 0 or 1 is no link node and writes nothing.
            if (atom.m_linkRepeat > 1)
                lines += "M  LIN  1 " + number + " " + field(atom.m_linkRepeat, "link repeat") + " " +
                         field(atom.m_linkNeighbor1, "link neighbour") + " " +
                         field(atom.m_linkNeighbor2, "link neighbour") + lineEnd;
            if (!atom.m_atomList.empty()) {
                // Elements without a symbol cannot be written; the count is that of the elements written.
                std::vector<std::pair<std::int32_t, std::string>> written;
                for (std::int32_t element : atom.m_atomList) {
                    std::string symbol = AtomSymbolFromNumber(element);
                    // The cap matters to direct callers of WriteV2000. WriteText sends tables with
                    // longer lists to V3000 before they get here.
                    if (!symbol.empty() && written.size() < kMaxV2000ListElements)
                        written.emplace_back(element, std::move(symbol));
                }
                // The list is written twice, with atomic numbers in the list block and with
                // symbols on the "M  ALS" line. For atom 4 with elements 7 and 8, not exclusive,
                // the block line is "  4 F    2   7   8". If no element has a symbol, neither line
                // appears.
                if (!written.empty()) {
                    const char* flag = atom.m_listExclusive ? " T " : " F ";
                    listBlock += number + (atom.m_listExclusive ? " T    " : " F    ") +
                                 std::to_string(written.size());
                    lines += "M  ALS " + number + Right(std::int64_t(written.size()), 3) + flag;
                    for (const auto& [element, symbol] : written) {
                        listBlock += Right(element, 4);
                        lines += mdltext::LeftCut(symbol, 4);
                    }
                    listBlock += lineEnd;
                    lines += lineEnd;
                    // Must rise once for each line added to listBlock, since the counts line tells
                    // the reader how many lines to take.
                    ++listLines;
                }
            }
        }
        if (options & kMDLWriteRGroups) {
            if (atom.m_attachPoint != 0)
                lines +=
                    "M  APO  1 " + number + " " + field(atom.m_attachPoint, "attachment point") + lineEnd;
            if (atom.m_attachOrderCount != 0) {
                lines += "M  AAL " + number + field(atom.m_attachOrderCount, "attachment order count") + " " +
                         field(atom.m_attachOrder[0], "attachment order") + " " +
                         field(atom.m_attachOrder[1], "attachment order");
                // The order values come in pairs, and the second pair is written only when the
                // count is above 1.
                if (atom.m_attachOrderCount > 1)
                    lines += " " + field(atom.m_attachOrder[2], "attachment order") + " " +
                             field(atom.m_attachOrder[3], "attachment order");
                lines += lineEnd;
            }
            if (atom.m_rgroup != 0) rgroups.Add(n32, atom.m_rgroup);
        }
    }

    for (std::size_t i = 0; i < m_bonds.size(); ++i) {
        const MDLBond& bond = m_bonds[i];
        auto field = [&](std::int64_t value, const char* name) {
            return IntField(value, 3, "Bond", i + 1, name);
        };
        bondBlock += field(bond.m_atom1, "first atom") + field(bond.m_atom2, "second atom") +
                     field(bond.m_type, "type") + field(bond.m_stereo, "stereo") + "   ";
        if (query) {
            // An unset topology still fills its three columns with blanks, so that the reacting
            // centre after it keeps its place.
            bondBlock += bond.m_topology == 1 ? "  1" : bond.m_topology == 2 ? "  2" : "   ";
            if (options & kMDLWriteMapColumns) bondBlock += field(bond.m_rxnCenter, "reacting centre");
        }
        bondBlock += lineEnd;
    }

    // Each text object takes two lines, position and text, while the counts line gives the number
    // of objects.
    for (const MDLSText& stext : m_stexts)
        stextBlock += Fixed(stext.m_x, 4, 10) + Fixed(stext.m_y, 4, 10) + lineEnd + stext.m_text + lineEnd;

    for (const MDLRGroupLogic& logic : m_rgroupLogic)
        lines += "M  LOG  1 " + Right(logic.m_rgroup, 3) + " " + Right(logic.m_ifThen, 3) +
                 (logic.m_restH ? "   1" : "   0") + " " + logic.m_occurrence + lineEnd;
    if (options & kMDLWriteSGroups) lines += WriteV2000SGroupLines(m_sgroups, lineEnd);
    if (options & kMDLWrite3D) lines += WriteV2000FeatureLines(m_features3D, lineEnd);

    // The counts line shows what the blocks hold.
    std::string counts = Right(std::int64_t(m_atoms.size()), 3) + Right(std::int64_t(m_bonds.size()), 3) +
                         Right(query ? listLines : 0, 3) + "  0" + (m_chiral ? "  1" : "  0") +
                         Right(std::int64_t(m_stexts.size()), 3);
    // The first reaction field holds the component count plus one, so three components are written
    // as 4. A table outside a reaction has zeros in all four fields.
    if (m_componentCount != 0)
        counts += Right(std::int64_t(m_componentCount) + 1, 3) + Right(m_reactantCount, 3) +
                  Right(m_productCount, 3) + Right(m_intermediateCount, 3);
    else
        counts += "  0  0  0  0";
    // The 999 is a fixed entry and not a count of the property lines; the reader goes on to "M
    // END".
    counts += "999 V2000";

    // The blocks have no headings and are told apart only by the counts line and their order, so
    // neither may change alone.
    std::string out =
        counts + lineEnd + atomBlock + bondBlock + (query ? listBlock : std::string()) + stextBlock;
    for (const MDLPropertyList* list :
         {&isotopes, &radicals, &charges, &ringBonds, &substitutions, &unsaturated, &rgroups})
        out += list->Write(lineEnd);
    out += lines;
    if (options & kMDLWriteExtensions) out += WriteV2000ExtensionLines(*this, lineEnd);
    out += "M  END" + lineEnd;
    return out;
}

// The molfile header is exactly three lines, so a line break within the name or comment would push
// the counts line out of its place.
std::string MDLHeaderLine(const std::string& text) {
    std::string line = mdltext::ReplaceLineBreaks(text, " ");
    if (line.size() > kMaxHeaderLine) line.resize(kMaxHeaderLine);
    return line;
}

namespace {
// What a V2000 table writes without an error but cannot hold: a dative bond (a bond type of V3000 only,
// which peers read as "any" in V2000) and an atom list of more than five elements (cut to five).
bool NeedsV3000(const MDLConnTab& table) {
    for (const MDLBond& bond : table.m_bonds)
        if (bond.m_type == kMDLBondDative) return true;
    for (const MDLAtom& atom : table.m_atoms)
        if (atom.m_atomList.size() > kMaxV2000ListElements) return true;
    return false;
}
} // namespace

// Tries V2000 first unless the version is already 2 or NeedsV3000 finds something that V2000 would
// change without an error. A limit error during the write leads to V3000 as well. Other errors,
// such as an incomplete 3D feature, go on to the caller.
std::string MDLMolFile::WriteText(std::uint32_t options) const {
    if (m_version == 2) return WriteV3000File(options);
    bool v2000 = !NeedsV3000(*this);
    // The root table and all R-group members share one file, so a single member that needs V3000
    // decides for the whole file.
    for (const std::vector<MDLConnTab>& list : m_rgroups)
        for (const MDLConnTab& member : list)
            v2000 = v2000 && !NeedsV3000(member);
    if (v2000) {
        try {
            if (!m_rgroups.empty()) return WriteRGFile(options);
            const std::string lineEnd = TextLineEnd::Get();
            // The table is finished before the header is joined to it, so a limit error leaves no
            // half-written text behind.
            const std::string table = WriteV2000(options);
            return MDLHeaderLine(m_name) + lineEnd + MDLHeaderLine(m_programLine) + lineEnd +
                   MDLHeaderLine(m_comment) + lineEnd + table;
        } catch (const MDLV2000LimitError&) {
        }
    }
    // What V2000 cannot hold (more than 999 atoms or bonds, a value too wide for its columns, a dative
    // bond, a long atom list) is written as V3000 rather than failed or changed.
    MDLMolFile v3000(*this);
    // The version is set on a copy, since this method is const and the choice holds for this one
    // write only.
    v3000.SetOutputVersion(2);
    return v3000.WriteV3000File(options);
}
