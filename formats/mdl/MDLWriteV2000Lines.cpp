// The V2000 S-group lines, 3D feature lines and maker extension lines.
#include "formats/mdl/MDLConnTab.h"
#include "formats/mdl/MDLTextOut.h"
#include "formats/mdl/MDLV2000Lines.h"
#include "formats/sketch/ffTextError.h"

using mdltext::Column;
using mdltext::Fixed;
using mdltext::Right;

namespace {
// "M  XXX" + s + count + values, at most 15 values per line.
void ValueLines(std::string& out, const char* tag, const std::string& s,
                const std::vector<std::int32_t>& values, const std::string& lineEnd) {
    // Twenty values give one line with count 15 and one with count 5, each repeating the S-group
    // number. An empty vector writes nothing, which lets the caller pass its lists untested.
    for (std::size_t first = 0; first < values.size(); first += 15) {
        const std::size_t onLine = std::min<std::size_t>(15, values.size() - first);
        out += std::string(tag) + s + Right(std::int64_t(onLine), 3);
        for (std::size_t i = first; i < first + onLine; ++i)
            out += " " + Right(values[i], 3);
        out += lineEnd;
    }
}

// Gives "1,2,3" without blanks, so that the list stays a single word on its extension line.
std::string Joined(const std::vector<std::int32_t>& values) {
    std::string out;
    for (std::size_t i = 0; i < values.size(); ++i)
        out += (i ? "," : "") + std::to_string(values[i]);
    return out;
}
} // namespace

// Returns the bare text without tag, S-group number or line end, because the V3000 writer uses the
// same text as a field value. The layout is by columns, so blanks count as much as letters.
std::string MDLDataDisplayText(const MDLSGroup& group) {
    std::string out = Fixed(group.m_dispX, 4, 10) + Fixed(group.m_dispY, 4, 10) + "    ";
    // Each of the three flags fills exactly one column in both states; an unset units flag becomes
    // a blank so that the fields after it do not move.
    out += group.m_detached ? 'D' : 'A';
    out += group.m_relative ? 'R' : 'A';
    out += group.m_showUnits ? 'U' : ' ';
    out += "   ";
    // A character limit of 0 means no limit and is written as "ALL", which is as wide as a
    // three-column number such as "  5".
    out += group.m_dispChars == 0 ? std::string("ALL") : Right(group.m_dispChars, 3);
    out += "  1    ";
    out += Column(group.m_tagChar);
    out += "  ";
    out += Column(group.m_daspPos);
    return out;
}

// Writes each S-group as a run of lines that all repeat its number. The type line comes first, as
// it introduces the group that the following lines describe, and most later lines appear only when
// their value is set.
std::string WriteV2000SGroupLines(const std::vector<MDLSGroup>& groups, const std::string& lineEnd) {
    std::string out;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const MDLSGroup& group = groups[i];
        // The number is the position in the vector counted from 1, so reordering the groups
        // renumbers them in the file.
        const std::string s = Right(std::int64_t(i + 1), 3);
        out += "M  STY  1 " + s + " " + MDLSGroupTypeName(group.m_type) + lineEnd;
        // Subtype 0 means none. Values 1 to 3 have their own keywords, and any other value is
        // written as "COP".
        if (group.m_subtype != 0)
            out += "M  SST  1 " + s + " " +
                   (group.m_subtype == 1   ? "ALT"
                    : group.m_subtype == 2 ? "RAN"
                    : group.m_subtype == 3 ? "BLO"
                                           : "COP") +
                   lineEnd;
        if (group.m_label != 0) out += "M  SLB  1 " + s + " " + Right(group.m_label, 3) + lineEnd;
        if (group.m_parent != 0) out += "M  SPL  1 " + s + " " + Right(group.m_parent, 3) + lineEnd;
        // Only these types have a connection line. There 0 gives head-to-head, 2 gives
        // either/unknown, and every other value falls to head-to-tail; the two-letter codes are
        // padded to three columns.
        switch (group.m_type) {
        case kSGroupSRU:
        case kSGroupCOP:
        case kSGroupCRO:
        case kSGroupMOD:
        case kSGroupGRA:
        case kSGroupANY:
            out += "M  SCN  1 " + s + " " +
                   (group.m_connect == 0   ? "HH "
                    : group.m_connect == 2 ? "EU "
                                           : "HT ") +
                   lineEnd;
            break;
        default:
            break;
        }
        if (group.m_expanded) out += "M  SDS EXP  1 " + s + lineEnd;
        ValueLines(out, "M  SAL ", s, group.m_atoms, lineEnd);
        ValueLines(out, "M  SBL ", s, group.m_bonds, lineEnd);
        ValueLines(out, "M  SPA ", s, group.m_parentAtoms, lineEnd);
        if (!group.m_subscript.empty()) out += "M  SMT " + s + " " + group.m_subscript + lineEnd;
        if (!group.m_class.empty()) out += "M  SCL " + s + " " + group.m_class + lineEnd;
        // The line always has three bonds, so it is left out when one of the three is still 0.
        if (group.m_crossing[0] != 0 && group.m_crossing[1] != 0 && group.m_crossing[2] != 0)
            out += "M  CRS " + s + "  3 " + Right(group.m_crossing[0], 3) + " " +
                   Right(group.m_crossing[1], 3) + " " + Right(group.m_crossing[2], 3) + lineEnd;
        // Brackets are stored flat, four coordinates each: eight values give two lines, starting
        // at 0 and 4. The b + 3 test keeps the inner loop within the vector when the size is not a
        // multiple of four.
        for (std::size_t b = 0; b + 3 < group.m_brackets.size(); b += 4) {
            out += "M  SDI " + s + "  4";
            for (std::size_t k = 0; k < 4; ++k)
                out += Fixed(group.m_brackets[b + k], 4, 10);
            out += lineEnd;
        }
        if (group.m_bracketStyle != 0)
            out += "M  SBT  1 " + s + " " + Right(group.m_bracketStyle, 3) + lineEnd;
        for (const MDLBondVector& vector : group.m_bondVectors)
            out += "M  SBV " + s + " " + Right(vector.m_bond, 3) + Fixed(vector.m_x, 4, 10) +
                   Fixed(vector.m_y, 4, 10) + lineEnd;
        // The field name is fitted to 30 columns because type, units and query fields are found by
        // position after it. Without a name the whole line is omitted.
        if (!group.m_fieldName.empty())
            out += "M  SDT " + s + " " + mdltext::LeftCut(group.m_fieldName, 30) + " " +
                   Column(group.m_fieldType) + Right(group.m_fieldUnits, 20) + Right(group.m_queryType, 2) +
                   group.m_queryOp + lineEnd;
        if (group.m_type == kSGroupDAT) out += "M  SDD " + s + " " + MDLDataDisplayText(group) + lineEnd;
        // Continued data lines use SCD, and the last one uses SED to close the field: three pieces
        // give SCD, SCD, SED, and a single piece gives SED alone.
        for (std::size_t d = 0; d < group.m_data.size(); ++d)
            out +=
                (d + 1 < group.m_data.size() ? "M  SCD " : "M  SED ") + s + " " + group.m_data[d] + lineEnd;
        if (group.m_component != 0) out += "M  SNC  1 " + s + " " + Right(group.m_component, 3) + lineEnd;
    }
    return out;
}

// Each feature gets a header line with type, colour, name and comment, then a line with its basis
// and values in the layout of its type, and for types of open size further lines with the basis
// objects. The first line holds the number of features.
std::string WriteV2000FeatureLines(const std::vector<MDL3DFeature>& features, const std::string& lineEnd) {
    if (features.empty()) return {};
    std::string out = "M  $3D" + Right(std::int64_t(features.size()), 3) + lineEnd;
    for (const MDL3DFeature& feature : features) {
        const std::vector<std::int32_t>& basis = feature.m_basis;
        // Types not listed with a number here, such as -4, -5, -7 and -17, may have any basis size
        // because their line states its own count.
        std::size_t needed = 0; // 0: any number
        bool atLeastOne = false;
        switch (feature.m_type) {
        case -1:
        case -2:
        case -3:
        case -6:
        case -8:
        case -9:
        case -10:
        case -11:
        case -13:
        case -14:
            needed = 2;
            break;
        case -12:
            needed = 3;
            break;
        case -15:
            needed = 4;
            break;
        case -16:
            atLeastOne = true;
            break;
        default:
            break;
        }
        // This test also protects the indexing below: entries(2) to entries(4) and basis[0] read
        // the vector without checking its size. A type added to the second switch needs its size
        // in the first.
        if ((needed && basis.size() != needed) || (atLeastOne && basis.empty()))
            throw ffTextError("Incomplete specification of basis objects for 3D feature.", -1, std::string());

        // Name at column 14 and comment at column 47, 32 characters each, where the reader takes them.
        std::string header = "M  $3D" + Right(feature.m_type, 3) + Right(feature.m_color, 3);
        if (!feature.m_name.empty() || !feature.m_comment.empty()) {
            // Tag, type and colour take 6 + 3 + 3 = 12 columns and the blank takes the 13th, so
            // the name starts at 14. Fitting it to 32 columns puts the comment at 47 even when the
            // name is empty.
            header += " " + mdltext::LeftCut(feature.m_name, 32);
            if (!feature.m_comment.empty()) header += " " + feature.m_comment.substr(0, 32);
            // Removes the padding of the name when no comment follows. The loop needs no test for
            // empty text, since the header starts with "M".
            while (header.back() == ' ')
                header.pop_back();
        }
        out += header + lineEnd;

        auto entries = [&](std::size_t count) {
            std::string text;
            for (std::size_t i = 0; i < count; ++i)
                text += Right(basis[i], 3);
            return text;
        };
        // Writes the basis from the given index on, at most 20 objects to a line: 45 objects give
        // lines of 20, 20 and 5.
        auto basisLines = [&](std::size_t first) {
            for (std::size_t i = first; i < basis.size(); i += 20) {
                out += "M  $3D";
                for (std::size_t k = i; k < basis.size() && k < i + 20; ++k)
                    out += Right(basis[k], 3);
                out += lineEnd;
            }
        };
        const std::string v1 = Fixed(feature.m_value1, 4, 10), v2 = Fixed(feature.m_value2, 4, 10);
        switch (feature.m_type) {
        case -1:
        case -2:
        case -3:
            out += "M  $3D" + entries(2) + v1 + lineEnd;
            break;
        case -4:
        case -5:
        case -7:
        case -17:
            // The basis size is open for these types, so the count goes on the value line and the
            // objects themselves follow on their own lines.
            out += "M  $3D" + Right(std::int64_t(basis.size()), 3) + v1 + lineEnd;
            basisLines(0);
            break;
        case -6:
        case -8:
            out += "M  $3D" + entries(2) + lineEnd;
            break;
        case -9:
        case -10:
        case -11:
        case -13:
        case -14:
            out += "M  $3D" + entries(2) + v1 + v2 + lineEnd;
            break;
        case -12:
            out += "M  $3D" + entries(3) + v1 + v2 + lineEnd;
            break;
        case -15:
            out += "M  $3D" + entries(4) + v1 + v2 + lineEnd;
            break;
        case -16:
            // The first basis object stands on this line and is not part of the count. With four
            // objects the line holds the first one, the flag and the count 3, and basisLines(1)
            // writes the other three. Only the second value is used.
            out += "M  $3D" + Right(basis[0], 3) + Right(feature.m_unconnectedOk ? 1 : 0, 3) +
                   Right(std::int64_t(basis.size()) - 1, 3) + v2 + lineEnd;
            basisLines(1);
            break;
        default:
            break;
        }
    }
    return out;
}

// Writes one "M  HVK" line for each extended property that is set, atoms first and bonds after.
// Both share the tag, so the keyword tells whether the number means an atom or a bond.
std::string WriteV2000ExtensionLines(const MDLConnTab& table, const std::string& lineEnd) {
    std::string out;
    for (std::size_t i = 0; i < table.m_atoms.size(); ++i) {
        const MDLAtom& atom = table.m_atoms[i];
        // The number is the index counted from 0, unlike the atom numbers of the other property
        // lines, which start at 1.
        const std::string head = "M  HVK " + Right(std::int64_t(i), 3);
        if (!atom.m_chargeList.empty()) out += head + " CHRG_FLEX " + Joined(atom.m_chargeList) + lineEnd;
        if (atom.m_anyCharge) out += head + " CHRG_WILD" + lineEnd;
        // In a range, -1 marks an end that is not set. One set end is enough for a line: the pair
        // 2 and -1 is written with both numbers, and only a pair of two -1 is left out.
        auto range = [&](const char* keyword, const std::int32_t(&pair)[2]) {
            if (pair[0] != -1 || pair[1] != -1)
                out += head + " " + keyword + " " + Right(pair[0], 3) + " " + Right(pair[1], 3) + lineEnd;
        };
        range("LIN", atom.m_linkRange);
        range("SUB_COUNT", atom.m_substCountRange);
        range("HCOUNT", atom.m_hCountRange);
        if (atom.m_atomStereoExt != -1)
            out += head + " A_NG_STER " + std::to_string(atom.m_atomStereoExt) + lineEnd;
        if (!atom.m_varAttach.empty()) out += head + " VAR_ATTACH " + Joined(atom.m_varAttach) + lineEnd;
        if (!atom.m_delocAtoms.empty()) out += head + " ATM_DELOC " + Joined(atom.m_delocAtoms) + lineEnd;
    }
    for (std::size_t j = 0; j < table.m_bonds.size(); ++j) {
        const MDLBond& bond = table.m_bonds[j];
        const std::string head = "M  HVK " + Right(std::int64_t(j), 3);
        if (!bond.m_orderList.empty()) out += head + " BOND_FLEX " + Joined(bond.m_orderList) + lineEnd;
        // Here 0 is a real value and is written; only -1 means that nothing was set.
        if (bond.m_stereoExt != -1)
            out += head + " BOND_GSTEREO " + std::to_string(bond.m_stereoExt) + lineEnd;
        if (bond.m_bondStereoExt != -1)
            out += head + " B_NG_STER " + std::to_string(bond.m_bondStereoExt) + lineEnd;
    }
    return out;
}
