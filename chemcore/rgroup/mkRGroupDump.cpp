// Three-way comparison of R-group tables and their text dumps to the core output.
#include <algorithm>
#include <string>

#include "chemcore/objects/mkCompare.h"
#include "chemcore/objects/mkCoreSeams.h"
#include "chemcore/objects/mkOutput.h"
#include "chemcore/rgroup/mkRGroup.h"
#include "hvutil/TextUtil.h"

namespace {

// One flag for the whole process, set for the length of a SMILES write, so that a nested request
// returns at once instead of recursing.
bool g_smilesRunning = false;

// The location kind of a difference in R-group tables.
constexpr std::int32_t kRGroupTableDifference = 40;

// Reduces the result of a set comparison to -1, 0 or 1.
int Sign(int value) {
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Walks both maps in step, and the first differing entry decides. When one map runs out first, the
// shorter one sorts lower: {0: "R1"} against {0: "R1", 1: "R2"} gives -1.
template <typename Map, typename Less> int CompareEntries(const Map& a, const Map& b, Less less) {
    auto i = a.begin(), j = b.begin();
    for (; i != a.end() && j != b.end(); ++i, ++j) {
        if (less(*i, *j)) return -1;
        if (less(*j, *i)) return 1;
    }
    if (i == a.end() && j == b.end()) return 0;
    return i == a.end() ? -1 : 1;
}

// The text has four characters for each code, so that the columns after it line up. A number wider
// than that is cut: 12345 shows as "1234".
std::string HydrogenCodeText(std::int32_t code) {
    if (code == kmkRValueHNotGiven) return "    ";
    if (code == kmkRValueImplicitH) return "ImpH";
    if (code == kmkRValueExplicitH) return "ExpH";
    return hv::IntToString(code, "%4d").substr(0, 4);
}

} // namespace

// The SMILES text of a value's inner molecule from the linear notations' writer; a call made while the
// writer runs (a value that holds R-groups again) gives an empty text.
static std::string SmilesText(const mkMolecule& molecule) {
    const auto write = mkGetCoreSeams().moleculeToSmiles;
    mkRequireSeam(write != nullptr, "moleculeToSmiles");
    if (g_smilesRunning) return "";
    g_smilesRunning = true;
    // The destructor clears the flag on a normal return and also when the writer throws. Without
    // it one failed write would leave the SMILES text of later calls empty.
    struct Done {
        ~Done() { g_smilesRunning = false; }
    } done;
    return write(const_cast<mkMolecule&>(molecule), 16);
}

// ---- comparison

int mkRGroup::Compare(const mkRGroup& other, mkCompareContext* context) const {
    // The cheap fields decide first, and the values' molecules are compared only when attachment
    // count, tags and number of values agree. The hydrogen codes in m_hCodes take no part.
    if (m_attachCount != other.m_attachCount) return m_attachCount < other.m_attachCount ? -1 : 1;
    // Tags order element by element, not by length: {1, 9} sorts before {2}.
    if (m_tags != other.m_tags) return m_tags < other.m_tags ? -1 : 1;
    if (m_values.size() != other.m_values.size()) return m_values.size() < other.m_values.size() ? -1 : 1;
    for (std::size_t i = 0; i < m_values.size(); ++i) {
        // The values' member comparison under the caller's settings, else under default settings in a
        // fresh context: the process-wide one keeps the result of an earlier comparison.
        mkSuperatom& mine = const_cast<mkSuperatom&>(m_values[i]);
        mkSuperatom& theirs = const_cast<mkSuperatom&>(other.m_values[i]);
        mkCompareContext fresh;
        if (int r = mine.CompareMembers(&theirs, context ? *context : fresh, -1)) return r;
    }
    return 0;
}

// Names come first, then groups, ties and set pairs. Callers may rely on the sign of the result
// only, since its size varies with the step that found the difference.
int mkRGroupTable::Compare(const mkRGroupTable& other) const {
    if (int r = CompareEntries(m_numToName, other.m_numToName,
                               [](const auto& x, const auto& y) { return x < y; }))
        return r;
    if (int r = CompareEntries(m_nameToNum, other.m_nameToNum,
                               [](const auto& x, const auto& y) { return x < y; }))
        return r;
    // The plain difference is returned here: five groups against two give 3, not 1.
    if (m_groups.size() != other.m_groups.size())
        return static_cast<int>(m_groups.size()) - static_cast<int>(other.m_groups.size());
    for (std::size_t i = 0; i < m_groups.size(); ++i)
        if (int r = m_groups[i].Compare(other.m_groups[i], nullptr)) return r;
    // The ties both tables have are compared before their number, so a differing tie outranks a
    // longer list. For groups it is the other way round.
    for (std::size_t i = 0; i < std::min(m_ties.size(), other.m_ties.size()); ++i)
        if (int r = Sign(mkSetCompare(m_ties[i], other.m_ties[i]))) return r;
    if (m_ties.size() != other.m_ties.size()) return m_ties.size() < other.m_ties.size() ? -1 : 1;
    if (m_setPairs.size() != other.m_setPairs.size())
        return m_setPairs.size() < other.m_setPairs.size() ? -1 : 1;
    // The sizes are equal from here on, so the second iterator needs no end check of its own.
    for (auto i = m_setPairs.begin(), j = other.m_setPairs.begin(); i != m_setPairs.end(); ++i, ++j) {
        if (i->first != j->first) return i->first < j->first ? -1 : 1;
        if (int r = Sign(mkSetCompare(i->second.first, j->second.first))) return r;
        if (int r = Sign(mkSetCompare(i->second.second, j->second.second))) return r;
    }
    return 0;
}

// Runs two passes: Compare with default settings over the whole table, then the groups again under
// the caller's context. A table that differs under default settings therefore counts as different
// even if the caller's settings would accept it.
int mkRGroupTable::CompareMembers(const mkRGroupTable& other, mkCompareContext* context) const {
    // Fills the context's report, when there is one, and hands the result through. It leaves
    // m_result alone; the compare operation in mkInstallRGroups sets that.
    auto note = [&](int result) {
        if (context) {
            context->m_report = "Difference in R-Group Tables";
            context->m_differences.push_back({kRGroupTableDifference, -1});
        }
        return result;
    };
    if (int r = Compare(other)) return note(r);
    for (std::size_t i = 0; i < m_groups.size() && i < other.m_groups.size(); ++i)
        if (int r = m_groups[i].Compare(other.m_groups[i], context)) return note(r);
    return 0;
}

// ---- dumps

std::string mkRGroup::FormatLink(const mkSuperatom& value, const mkSuperatomLink& link) {
    // The order of the four numbers must match the "Anc Con Anc Con" heading: the external pair,
    // then the internal pair. The external anchor belongs to the value, so it repeats for each of
    // its links, as does the SMILES text.
    std::string text;
    for (std::int32_t number : {value.m_aExternalAnchorAtom, link.aExternalConnectingAtom,
                                link.aInternalAnchorAtom, link.aInternalConnectingAtom})
        text += hv::PadLeft(hv::IntToString(number), 4, ' ', 2);
    return text + "  " + SmilesText(value.GetMolecule());
}

// The table's dump passes false for the header, because it prints a heading of its own and places
// the rows beside the group's name.
void mkRGroup::Dump(int limit, bool header) const {
    mkOutput& out = mkCoreOutput();
    // Declared outside the header branch, so that the indent set there still holds for the rows.
    mkIndenter indent(0, out);
    if (header) {
        out.PutText("R-Group has ").PutInt(GetNumValues()).PutText(" values:");
        out.NewLine();
        indent.Set(3, out);
        out.PutText(" ").PutText("          External Internal");
        out.NewLine();
        out.PutText("  ").PutText(" Tag Can  Anc Con Anc Con  MF");
        out.NewLine();
    }
    // A limit above the number of values is cut to it; zero or a negative limit prints no rows.
    const int shown = std::min(limit, GetNumValues());
    for (int b = 0; b < shown; ++b) {
        // The tag list has its own length and may be shorter than the value list; a value without
        // a tag shows 0.
        const std::string row =
            hv::PadLeft(hv::UIntToString(m_tags.size() > static_cast<std::size_t>(b) ? GetTag(b) : 0), 5, ' ',
                        2) +
            " " + HydrogenCodeText(GetHCode(b));
        out.PutText(row.c_str());
        const mkSuperatom& value = GetValue(b);
        if (value.NumLinks() == 0) {
            out.PutText("(no links)");
            out.NewLine();
            continue;
        }
        for (int k = 0; k < value.NumLinks(); ++k) {
            // The tag and hydrogen code are printed once per value. Further links get as many
            // blanks, so their numbers stand under those of the first link.
            if (k > 0) out.PutText(std::string(row.size(), ' ').c_str());
            out.PutText(FormatLink(value, value.GetLink(k)).c_str());
            out.NewLine();
        }
    }
}

void mkRGroupTable::Dump(int limit) const {
    mkOutput& out = mkCoreOutput();
    const int total = GetTotalValues(), groups = GetNumGroups();
    // For a table without values, or a limit of 0, the value columns and their headings are
    // dropped, and each group gets one short line.
    const bool details = total != 0 && limit != 0;
    out.PutText("RGroup table holds a total of ")
        .PutInt(total)
        .PutText(" values among ")
        .PutInt(groups)
        .PutText(" R-groups");
    out.NewLine();
    mkIndenter indent(3, out);
    for (std::size_t t = 0; t < m_ties.size(); ++t) {
        out.PutText("Tied group ").PutInt(static_cast<int>(t)).PutText(": ");
        const char* separator = "";
        for (int g = m_ties[t].Next(-1); g >= 0; g = m_ties[t].Next(g)) {
            out.PutText(separator).PutText(GetName(g).c_str());
            separator = ", ";
        }
        out.NewLine();
    }
    if (groups == 0) return;
    // The name column is 3 to 12 characters wide. The lower bound also keeps the unsigned width -
    // 2 below from wrapping round.
    std::size_t width = 3;
    for (int g = 0; g < groups; ++g)
        width = std::max(width, GetName(g).size());
    width = std::min<std::size_t>(width, 12);
    if (details) {
        out.PutText(std::string(width + 8, ' ').c_str()).PutText("          External Internal");
        out.NewLine();
    }
    out.PutText("#Val R# Lab");
    if (details) out.PutText(std::string(width - 2, ' ').c_str()).PutText(" Tag Can  Anc Con Anc Con  MF");
    out.NewLine();
    for (int g = 0; g < groups; ++g) {
        // The name centred in the field, the smaller half of the blanks on the left, then cut to it.
        const std::string& name = GetName(g);
        std::string label = name;
        if (name.size() < width) {
            // With width 5 and the name "R1", three blanks are missing: one goes left and two go
            // right.
            const std::size_t missing = width - name.size();
            label = std::string(missing / 2, ' ') + name + std::string(missing - missing / 2, ' ');
        }
        label.resize(width);
        out.Printf("%4d%3d %3s", m_groups[static_cast<std::size_t>(g)].GetNumValues(), g, label.c_str());
        if (details && m_groups[static_cast<std::size_t>(g)].GetNumValues() > 0) {
            // The group's row takes 4 + 3 + 1 + width characters, so this indent matches the
            // column where its values start.
            mkIndenter values(static_cast<int>(width) + 8, out);
            m_groups[static_cast<std::size_t>(g)].Dump(limit, false);
        } else {
            out.NewLine();
        }
    }
}
