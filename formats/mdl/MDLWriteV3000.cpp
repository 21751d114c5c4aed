// The V3000 connection table, the V3000 molfile, the "$CTAB" blocks of R-group members and the RG file.
#include "exchange/base/TextLineEnd.h"
#include "formats/mdl/DateStamp.h"
#include "formats/mdl/MDLAtomNumbers.h"
#include "formats/mdl/MDLConnTab.h"
#include "formats/mdl/MDLTextOut.h"
#include "formats/mdl/MDLV2000Lines.h"
#include "formats/mdl/MDLV3000Syntax.h"
#include "hvutil/TextUtil.h"

namespace {
std::string Number(std::int64_t value) {
    return hv::Int64ToString(value);
}
// Six decimals, so 1.5 becomes "1.500000". Atom coordinates, bracket corners and bond vectors use
// this form, while FeatureLine writes its two values in the default format of DoubleToString.
std::string Real6(double value) {
    return hv::DoubleToString(value, "%.6f");
}
} // namespace

// Spaces separate the values of a V30 line, so a value with a space needs quotes to stay one
// value. An empty value becomes a pair of quotes, which keeps its place: FeatureLine writes the
// name between two other positional values, and without the quotes the later ones would shift.
std::string V30Quoted(const std::string& value) {
    if (!value.empty() && value.find(' ') == std::string::npos) return value;
    return "\"" + value + "\"";
}

// Writes one logical line as one or more physical lines, each with the "M  V30 " prefix; a "-" at
// the end of a physical line says that the next one continues it.
void AppendV30Line(std::string& out, std::string_view logical) {
    const std::string lineEnd = TextLineEnd::Get();
    // Up to 72 characters fit behind the seven-character prefix. Longer text is cut after at most
    // 71, because the "-" needs the last column: 7 + 71 + 1 = 79, the same width as 7 + 72.
    while (logical.size() > 72) {
        std::size_t piece = 71;
        // Searches backwards for the last space that still fits and cuts behind it, so the space
        // stays before the "-" and the joined text is unchanged. With 100 characters and that
        // space at index 65 the pieces have 66 and 34 characters. Text without such a space is cut
        // after 71.
        for (std::size_t p = 70; p >= 1; --p)
            if (logical[p] == ' ') {
                piece = p + 1;
                break;
            }
        out += "M  V30 ";
        out += logical.substr(0, piece);
        out += "-" + lineEnd;
        logical.remove_prefix(piece);
    }
    out += "M  V30 ";
    out += logical;
    out += lineEnd;
}

// The list starts with its length: {3, 7} under ATOMS adds " ATOMS=(2 3 7)". An empty set adds
// nothing, keyword included. The set yields ascending numbers without duplicates, so the output
// does not depend on the order of insertion.
void AppendV30IntSet(std::string& line, const char* keyword, const std::set<std::int32_t>& set) {
    if (set.empty()) return;
    line += std::string(" ") + keyword + "=(" + Number(std::int64_t(set.size()));
    for (std::int32_t member : set)
        line += " " + Number(member);
    line += ")";
}

// Same form as AppendV30IntSet, for names; they come out in the string order of the set, so {"b",
// "a"} gives "(2 a b)".
void AppendV30StringSet(std::string& line, const char* keyword, const std::set<std::string>& set) {
    if (set.empty()) return;
    line += std::string(" ") + keyword + "=(" + Number(std::int64_t(set.size()));
    for (const std::string& member : set)
        line += " " + member;
    line += ")";
}

namespace {
// Unlike the two set versions this keeps the order and the repeats of the vector, and the count
// includes the repeats.
void AppendList(std::string& line, const char* keyword, const std::vector<std::int32_t>& values) {
    if (values.empty()) return;
    line += std::string(" ") + keyword + "=(" + Number(std::int64_t(values.size()));
    for (std::int32_t value : values)
        line += " " + Number(value);
    line += ")";
}

// The atom type: the symbol, or the atom list as "[N,O]" or, for an exclusion list, "NOT [N,O]" in quotes.
std::string AtomType(const MDLAtom& atom) {
    if (atom.m_atomList.empty()) return atom.m_symbol;
    std::string list;
    for (std::int32_t element : atom.m_atomList) {
        // An element number without a symbol is left out of the list, and no stray comma remains
        // for it.
        const std::string symbol = AtomSymbolFromNumber(element);
        if (!symbol.empty()) list += (list.empty() ? "" : ",") + symbol;
    }
    // The type is a positional field, so it must not be empty. When no list entry had a symbol,
    // the atom's own symbol stands in, or "L" if that is empty too.
    if (list.empty()) return atom.m_symbol.empty() ? std::string("L") : atom.m_symbol;
    // The exclusion form contains a space and would otherwise be read as two values.
    return atom.m_listExclusive ? "\"NOT [" + list + "]\"" : "[" + list + "]";
}

// The first six values are positional and written even when zero; the keyword properties after
// them appear only when they differ from their default, which keeps most lines short enough for
// one physical line.
std::string AtomLine(const MDLAtom& atom) {
    std::string line = Number(atom.m_number) + " " + AtomType(atom) + " " + Real6(atom.m_x) + " " +
                       Real6(atom.m_y) + " " + Real6(atom.m_z) + " " + Number(atom.m_atomMap);
    if (atom.m_charge != 0) line += " CHG=" + Number(atom.m_charge);
    if (atom.m_radical != 0) line += " RAD=" + Number(atom.m_radical);
    if (atom.m_parity != 0) line += " CFG=" + Number(atom.m_parity);
    if (atom.m_isotope != 0) line += " MASS=" + Number(atom.m_isotope);
    // The stored valence follows the V2000 convention, where 15 means a valence of zero because 0
    // means "not given". V3000 writes that case as -1.
    if (atom.m_valence != 0) line += " VAL=" + Number(atom.m_valence == 15 ? -1 : atom.m_valence);
    if (atom.m_hCount != 0) line += " HCOUNT=" + Number(atom.m_hCount);
    if (atom.m_stereoCare) line += " STBOX=1";
    if (atom.m_invRet == 1 || atom.m_invRet == 2) line += " INVRET=" + Number(atom.m_invRet);
    if (atom.m_exactChange) line += " EXACHG=1";
    if (atom.m_substCount != 0) line += " SUBST=" + Number(atom.m_substCount);
    if (atom.m_unsaturated) line += " UNSAT=1";
    if (atom.m_ringBondCount != 0) line += " RBCNT=" + Number(atom.m_ringBondCount);
    // The stored 3 stands for both attachment points at once, which V3000 writes as -1; other
    // nonzero values pass through unchanged.
    if (atom.m_attachPoint == 3)
        line += " ATTCHPT=-1";
    else if (atom.m_attachPoint != 0)
        line += " ATTCHPT=" + Number(atom.m_attachPoint);
    // The atom holds a single R-group number, so the list length is fixed at 1.
    if (atom.m_rgroup != 0) line += " RGROUPS=(1 " + Number(atom.m_rgroup) + ")";
    const std::int32_t* order = atom.m_attachOrder;
    // The array holds two pairs. The second is tested first, because a filled second pair selects
    // the long form with both; otherwise a filled first pair is written alone, and two empty pairs
    // write nothing.
    if (order[2] != 0)
        line += " ATTCHORD=(2 " + Number(order[0]) + " " + Number(order[1]) + " " + Number(order[2]) + " " +
                Number(order[3]) + ")";
    else if (order[0] != 0)
        line += " ATTCHORD=(1 " + Number(order[0]) + " " + Number(order[1]) + ")";
    return line;
}

std::string BondLine(const MDLBond& bond) {
    std::string line = Number(bond.m_number) + " " + Number(bond.m_type) + " " + Number(bond.m_atom1) + " " +
                       Number(bond.m_atom2);
    // Translates the V2000 stereo codes: 1 stays 1, 4 becomes 2 and 6 becomes 3. Code 3 is the
    // undefined cis/trans mark of a double bond, so it counts only with bond type 2. Other codes
    // write no CFG.
    if (bond.m_stereo == 1)
        line += " CFG=1";
    else if (bond.m_stereo == 4 || (bond.m_stereo == 3 && bond.m_type == 2))
        line += " CFG=2";
    else if (bond.m_stereo == 6)
        line += " CFG=3";
    if (bond.m_topology == 1 || bond.m_topology == 2) line += " TOPO=" + Number(bond.m_topology);
    if (bond.m_rxnCenter != 0) line += " RXCTR=" + Number(bond.m_rxnCenter);
    if (bond.m_stereoCare) line += " STBOX=1";
    return line;
}

std::string SGroupLine(const MDLSGroup& group) {
    std::string line =
        Number(group.m_number) + " " + MDLSGroupTypeName(group.m_type) + " " + Number(group.m_label);
    AppendList(line, "ATOMS", group.m_atoms);
    // A data group's bonds are contained bonds, those of the other group types are crossing bonds,
    // so one stored list goes out under two keywords.
    AppendList(line, group.m_type == kSGroupDAT ? "CBONDS" : "XBONDS", group.m_bonds);
    AppendList(line, "PATOMS", group.m_parentAtoms);
    if (group.m_subtype >= 1 && group.m_subtype <= 3)
        line += std::string(" SUBTYPE=") + (group.m_subtype == 1   ? "ALT"
                                            : group.m_subtype == 2 ? "RAN"
                                                                   : "BLO");
    // For a multiple group the subscript is the repeat count and goes out as MULT; the LABEL step
    // further down leaves this type out so that it is not written twice.
    if (group.m_type == kSGroupMUL && !group.m_subscript.empty())
        line += " MULT=" + V30Quoted(group.m_subscript);
    // The range check matters because the last branch would otherwise turn an unknown value into
    // "EU".
    if (group.m_type != kSGroupSUP && group.m_type != kSGroupDAT && group.m_connect >= 0 &&
        group.m_connect <= 2)
        line += std::string(" CONNECT=") + (group.m_connect == 0 ? "HH" : group.m_connect == 1 ? "HT" : "EU");
    if (group.m_parent != 0) line += " PARENT=" + Number(group.m_parent);
    if (group.m_component != 0) line += " COMPNO=" + Number(group.m_component);
    const std::int32_t* crossing = group.m_crossing;
    // The correspondence is a set of four bonds, so a partly filled one is left out as a whole.
    if (crossing[0] != 0 && crossing[1] != 0 && crossing[2] != 0 && crossing[3] != 0)
        line += " XBCORR=(4 " + Number(crossing[0]) + " " + Number(crossing[1]) + " " + Number(crossing[2]) +
                " " + Number(crossing[3]) + ")";
    if (group.m_type != kSGroupMUL && !group.m_subscript.empty())
        line += " LABEL=" + V30Quoted(group.m_subscript);
    // Four stored numbers make one bracket: two points of x and y. The format wants three points
    // of x, y and z, hence nine values with zeros filled in. Eight stored numbers give two BRKXYZ
    // entries, and a remainder of fewer than four is ignored.
    for (std::size_t b = 0; b + 3 < group.m_brackets.size(); b += 4)
        line += " BRKXYZ=(9 " + Real6(group.m_brackets[b]) + " " + Real6(group.m_brackets[b + 1]) + " 0 " +
                Real6(group.m_brackets[b + 2]) + " " + Real6(group.m_brackets[b + 3]) + " 0 0 0 0)";
    if (group.m_expanded) line += " ESTATE=E";
    for (const MDLBondVector& vector : group.m_bondVectors)
        line +=
            " CSTATE=(4 " + Number(vector.m_bond) + " " + Real6(vector.m_x) + " " + Real6(vector.m_y) + " 0)";
    if (!group.m_fieldName.empty()) line += " FIELDNAME=" + V30Quoted(group.m_fieldName);
    // Written for a data group even when the field name or the data is empty, and quoted directly
    // instead of through V30Quoted.
    if (group.m_type == kSGroupDAT) line += " FIELDDISP=\"" + MDLDataDisplayText(group) + "\"";
    if (!group.m_queryType.empty()) line += " QUERYTYPE=" + V30Quoted(group.m_queryType);
    if (!group.m_queryOp.empty()) line += " QUERYOP=" + V30Quoted(group.m_queryOp);
    if (!group.m_data.empty()) {
        // The pieces are joined without a separator, so {"ab", "cd"} gives "abcd" and one
        // FIELDDATA entry.
        std::string joined;
        for (const std::string& data : group.m_data)
            joined += data;
        line += " FIELDDATA=" + V30Quoted(joined);
    }
    if (group.m_bracketStyle == 1) line += " BRKTYP=PAREN";
    return line;
}

std::string FeatureLine(const MDL3DFeature& feature, std::size_t position, std::size_t atomRecords) {
    std::string line = Number(std::int64_t(position)) + " " + Number(feature.m_type) + " " +
                       Number(feature.m_color) + " " + V30Quoted(feature.m_name) + " " +
                       hv::DoubleToString(feature.m_value1) + " " + hv::DoubleToString(feature.m_value2);
    const std::vector<std::int32_t>& basis = feature.m_basis;
    if (!basis.empty()) {
        // For type -16 the basis vector has two roles: its first entry is the basis, the rest is
        // the ALLOW list below. {4, 7, 9} gives "BASIS=(1 4)" and "ALLOW=(2 7 9)".
        if (feature.m_type == -16) {
            line += " BASIS=(1 " + Number(basis[0]) + ")";
        } else {
            line += " BASIS=(" + Number(std::int64_t(basis.size()));
            // Features are numbered on from the atoms, so an entry above the atom count names a
            // feature: with 10 atoms, 12 becomes "O3D.2" and 10 is still an atom.
            for (std::int32_t entry : basis)
                line += std::int64_t(entry) > std::int64_t(atomRecords)
                            ? " O3D." + Number(std::int64_t(entry) - std::int64_t(atomRecords))
                            : " " + Number(entry);
            line += ")";
        }
    }
    // At least two entries are required, so the ALLOW list has a member and the subtraction cannot
    // go below 1.
    if (feature.m_type == -16 && basis.size() >= 2) {
        line += " ALLOW=(" + Number(std::int64_t(basis.size()) - 1);
        for (std::size_t i = 1; i < basis.size(); ++i)
            line += " " + Number(basis[i]);
        line += ")";
    }
    if (feature.m_unconnectedOk) line += " UNCONNOK=1";
    if (!feature.m_comment.empty()) line += " COMMENT=" + V30Quoted(feature.m_comment);
    return line;
}

// The member tables of one R-group: V3000 tables as they are, others in "$CTAB" blocks.
std::string WriteRGroupCtabs(const std::vector<MDLConnTab>& members, std::uint32_t options) {
    const std::string lineEnd = TextLineEnd::Get();
    std::string out;
    // An empty list gives an empty text, which both callers take as the sign to leave out the
    // R-group.
    for (const MDLConnTab& member : members) {
        // Version 2 marks a V3000 table. Its text already carries BEGIN CTAB and END CTAB lines,
        // so it gets no "$CTAB" wrapper.
        if (member.m_version == 2)
            out += member.WriteV3000(options);
        else
            out += "$CTAB" + lineEnd + member.WriteV2000(options) + "$END CTAB" + lineEnd;
    }
    return out;
}

// Keeps the last two digits and pads with a zero: 7 gives "07", 123 gives "23". The value must not
// be negative, since the remainder would then fall below '0'.
std::string TwoDigits(int value) {
    std::string text(2, '0');
    text[0] = static_cast<char>('0' + (value / 10) % 10);
    text[1] = static_cast<char>('0' + value % 10);
    return text;
}
} // namespace

// Builds the table from BEGIN CTAB to END CTAB. The atom block is written even without atoms, the
// other blocks only when they have content. The options are not used; the parameter is unnamed.
std::string MDLConnTab::WriteV3000(std::uint32_t) const {
    const std::string lineEnd = TextLineEnd::Get();
    std::string out = "M  V30 BEGIN CTAB" + lineEnd;
    out += "M  V30 COUNTS " + Number(std::int64_t(m_atoms.size())) + " " +
           Number(std::int64_t(m_bonds.size())) + " " + Number(std::int64_t(m_sgroups.size())) + " " +
           Number(std::int64_t(m_features3D.size())) + " " + (m_chiral ? "1" : "0") + lineEnd;
    out += "M  V30 BEGIN ATOM" + lineEnd;
    // Link nodes are properties of atoms here but lines of their own in the file, so they are
    // gathered during the atom block and written after the bonds.
    std::vector<std::string> linkNodes;
    for (const MDLAtom& atom : m_atoms) {
        AppendV30Line(out, AtomLine(atom));
        // A repeat below 2 means no link node. Atom 5 with repeat 4 and neighbours 4 and 6 gives
        // "LINKNODE 1 4 2 5 4 5 6": range 1 to 4, two bonds, then the pairs 5-4 and 5-6.
        if (atom.m_linkRepeat >= 2) {
            std::string link = "LINKNODE 1 " + Number(atom.m_linkRepeat) +
                               (atom.m_linkNeighbor2 > 0 ? " 2 " : " 1 ") + Number(atom.m_number) + " " +
                               Number(atom.m_linkNeighbor1);
            if (atom.m_linkNeighbor2 > 0)
                link += " " + Number(atom.m_number) + " " + Number(atom.m_linkNeighbor2);
            linkNodes.push_back(std::move(link));
        }
    }
    out += "M  V30 END ATOM" + lineEnd;
    if (!m_bonds.empty()) {
        out += "M  V30 BEGIN BOND" + lineEnd;
        for (const MDLBond& bond : m_bonds)
            AppendV30Line(out, BondLine(bond));
        out += "M  V30 END BOND" + lineEnd;
    }
    for (const std::string& link : linkNodes)
        AppendV30Line(out, link);
    if (!m_sgroups.empty()) {
        out += "M  V30 BEGIN SGROUP" + lineEnd;
        for (const MDLSGroup& group : m_sgroups)
            AppendV30Line(out, SGroupLine(group));
        out += "M  V30 END SGROUP" + lineEnd;
    }
    if (!m_features3D.empty()) {
        out += "M  V30 BEGIN OBJ3D" + lineEnd;
        // Positions start at 1, and the atom count passed along must be that of this same table,
        // because FeatureLine uses it to tell atoms from features.
        for (std::size_t i = 0; i < m_features3D.size(); ++i)
            AppendV30Line(out, FeatureLine(m_features3D[i], i + 1, m_atoms.size()));
        out += "M  V30 END OBJ3D" + lineEnd;
    }
    if (!m_collections.empty()) {
        out += "M  V30 BEGIN COLLECTION" + lineEnd;
        for (const MDLCollection& collection : m_collections) {
            std::string line = collection.m_name;
            AppendV30IntSet(line, "ATOMS", collection.m_atomSet);
            AppendV30IntSet(line, "BONDS", collection.m_bondSet);
            AppendV30IntSet(line, "SGROUPS", collection.m_sgroupSet);
            AppendV30IntSet(line, "OBJ3DS", collection.m_objectSet);
            AppendV30StringSet(line, "MEMBERS", collection.m_memberNames);
            AppendV30StringSet(line, "RGROUPS", collection.m_rgroupNames);
            AppendV30Line(out, line);
        }
        out += "M  V30 END COLLECTION" + lineEnd;
    }
    out += "M  V30 END CTAB" + lineEnd;
    return out;
}

std::string MDLMolFile::WriteV3000File(std::uint32_t options) const {
    const std::string lineEnd = TextLineEnd::Get();
    // Three header lines, then a counts line in V2000 layout with zeros; the real counts stand in
    // the COUNTS line of the table.
    std::string out = MDLHeaderLine(m_name) + lineEnd + MDLHeaderLine(m_programLine) + lineEnd +
                      MDLHeaderLine(m_comment) + lineEnd + "  0  0  0     0  0              0 V3000" +
                      lineEnd;
    out += WriteV3000(options);
    // R-group n is written as number n; empty lists are left out without renumbering the others.
    for (std::size_t i = 0; i < m_rgroups.size(); ++i) {
        // Members are written with the fixed export options, not with those of the caller.
        const std::string members = WriteRGroupCtabs(m_rgroups[i], kMDLExportOptions);
        if (members.empty()) continue;
        out += "M  V30 BEGIN RGROUP " + Number(std::int64_t(i + 1)) + lineEnd + members +
               "M  V30 END RGROUP" + lineEnd;
    }
    out += "M  END" + lineEnd;
    return out;
}

// Writes the root structure as a V2000 table, whatever its own version; members still choose their
// form by version. The first line holds the current time, so two calls can give different texts.
std::string MDLMolFile::WriteRGFile(std::uint32_t options) const {
    const std::string lineEnd = TextLineEnd::Get();
    DateStamp stamp;
    GetCurrentDateStamp(stamp);
    std::string out = "$MDL REV 1 " + TwoDigits(stamp.day) + MonthAbbreviation(stamp) +
                      TwoDigits(stamp.year % 100) + " " + TwoDigits(stamp.hour) + ":" +
                      TwoDigits(stamp.minute) + lineEnd;
    out += "$MOL" + lineEnd + "$HDR" + lineEnd + MDLHeaderLine(m_name) + lineEnd +
           MDLHeaderLine(m_programLine) + lineEnd + MDLHeaderLine(m_comment) + lineEnd + "$END HDR" +
           lineEnd + "$CTAB" + lineEnd;
    // The exclusive-or flips the reaction column flag: a caller that sets it gets the columns
    // switched off, one that leaves it clear gets them switched on.
    out += WriteV2000(options ^ kMDLWriteReactionColumns) + "$END CTAB" + lineEnd;
    for (std::size_t i = 0; i < m_rgroups.size(); ++i) {
        const std::string members = WriteRGroupCtabs(m_rgroups[i], kMDLExportOptions);
        if (members.empty()) continue;
        out += "$RGP" + lineEnd + mdltext::Right(std::int64_t(i + 1), 3) + lineEnd + members + "$END RGP" +
               lineEnd;
    }
    out += "$END mol" + lineEnd;
    return out;
}
