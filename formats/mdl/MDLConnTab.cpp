/*
 * Keeps the numbering of a connection table consistent and parses the small texts that belong to
 * its S-groups, labels and collections. Atoms and bonds are numbered from 1 and stored at number -
 * 1, and atoms, S-groups and collections refer to bonds by number. LeavesOutBond therefore only
 * marks a bond with a missing end, and DropLeftOutBonds later removes the marked bonds and
 * renumbers the references together. Looking up an atom or bond never fails: a number outside the
 * table gives an empty record.
 */
#include "formats/mdl/MDLConnTab.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <stdexcept>

#include "formats/mdl/TextLineReader.h"
#include "hvutil/SetVector.h"
#include "platform/ReadReport.h"

MDLConnTab::MDLConnTab(bool labelCarbons) : m_labelCarbons(labelCarbons) {}

MDLConnTab::~MDLConnTab() = default;

void MDLConnTab::VisitRGroups(MDLToPLXConverter&) const {}

void MDLConnTab::ReportWarning(const std::string&, std::int32_t, const std::string&) {}

void MDLConnTab::CheckAtomNumber(std::int32_t n, const TextLineReader& reader) const {
    if (n < 1 || n > m_atomCount) reader.Fail("Atom number is out of range.");
}

void MDLConnTab::CheckBondNumber(std::int32_t n, const TextLineReader& reader) const {
    if (n < 1 || n > m_bondCount) reader.Fail("Bond number is out of range.");
}

// A bond from an atom to itself ends the read, but only if that atom exists: with 5 atoms, 3-3
// fails while 7-7 is noted and marked. A marked bond has to keep its place in m_bonds until
// DropLeftOutBonds, which derives the new numbers from the positions.
bool MDLConnTab::LeavesOutBond(MDLBond& bond, const TextLineReader& reader) {
    const auto missing = [&](std::int32_t n) { return n < 1 || n > m_atomCount; };
    if (!missing(bond.m_atom1) && !missing(bond.m_atom2)) {
        if (bond.m_atom1 == bond.m_atom2) reader.Fail("Atom number in bond record is out of range.");
        return false;
    }
    const std::string pair = std::to_string(bond.m_atom1) + "-" + std::to_string(bond.m_atom2);
    m_notes.push_back(
        ReadNote(reader.lineNumber,
                 LeftOutBondText("bond " + pair, "number",
                                 std::to_string(missing(bond.m_atom1) ? bond.m_atom1 : bond.m_atom2))));
    bond.m_leftOut = true;
    return true;
}

// Runs once the references are in place, since any added later in the old numbering would not be
// translated. With three bonds and the second left out, the map is {0, 1, 0, 2}, and a reference
// list {2, 3} becomes {2}.
void MDLConnTab::DropLeftOutBonds() {
    if (std::none_of(m_bonds.begin(), m_bonds.end(), [](const MDLBond& b) { return b.m_leftOut; })) return;
    // The new number of each old one (0 for a bond left out).
    std::vector<std::int32_t> renumbered(m_bonds.size() + 1, 0);
    std::vector<MDLBond> kept;
    kept.reserve(m_bonds.size());
    for (std::size_t i = 0; i < m_bonds.size(); ++i) {
        if (m_bonds[i].m_leftOut) continue;
        kept.push_back(std::move(m_bonds[i]));
        kept.back().m_number = static_cast<std::int32_t>(kept.size());
        renumbered[i + 1] = kept.back().m_number;
    }
    // Numbers outside the old table pass through unchanged, so only 0 and dropped bonds come out
    // as 0.
    const auto next = [&](std::int32_t n) {
        return n >= 1 && static_cast<std::size_t>(n) < renumbered.size() ? renumbered[std::size_t(n)] : n;
    };
    // The base shifts entries to 1-based numbers for the lookup and back. With base 1 and the
    // second of three bonds dropped, index 2 is looked up as 3, becomes 2 and is stored as 1.
    // Entries that map to 0 are removed.
    const auto renumber = [&](std::vector<std::int32_t>& numbers, std::int32_t base) {
        std::vector<std::int32_t> out;
        for (const std::int32_t n : numbers)
            if (const std::int32_t m = next(n + base)) out.push_back(m - base);
        numbers = std::move(out);
    };
    m_bonds = std::move(kept);
    m_bondCount = static_cast<std::int32_t>(m_bonds.size());
    for (MDLAtom& atom : m_atoms) {
        renumber(atom.m_bondRefs, 0);
        renumber(atom.m_delocAtoms, 1); // 0-based
    }
    for (MDLSGroup& group : m_sgroups) {
        renumber(group.m_bonds, 0);
        // This list keeps its length: a dropped bond leaves a 0 in its place.
        for (std::int32_t& n : group.m_crossing)
            n = next(n);
        std::erase_if(group.m_bondVectors,
                      [&](MDLBondVector& v) { return (v.m_bond = next(v.m_bond)) == 0; });
    }
    for (MDLCollection& collection : m_collections) {
        std::set<std::int32_t> bonds;
        for (const std::int32_t n : collection.m_bondSet)
            if (const std::int32_t m = next(n)) bonds.insert(m);
        collection.m_bondSet = std::move(bonds);
    }
}

MDLSGroup& MDLConnTab::FindSGroup(std::int32_t number, const TextLineReader& reader) {
    for (MDLSGroup& group : m_sgroups)
        if (group.m_number == number) return group;
    reader.Fail("Can't find specified SGroup");
}

namespace {
// One empty record of each kind for numbers outside a table; a copy is handed out for writing so that
// no caller can change what the others read.
const MDLAtom& EmptyAtom() {
    static const MDLAtom atom;
    return atom;
}
const MDLBond& EmptyBond() {
    static const MDLBond bond;
    return bond;
}
} // namespace

MDLAtom& MDLConnTab::AtomByNumber(std::int32_t n) {
    if (n >= 1 && n <= m_atomCount && static_cast<std::size_t>(n) <= m_atoms.size()) return m_atoms[n - 1];
    // The scratch record is emptied on each such call, so whatever a caller writes to it is lost,
    // and a reference kept from an earlier call on the same thread sees the reset.
    thread_local MDLAtom scratch;
    scratch = EmptyAtom();
    return scratch;
}

MDLBond& MDLConnTab::BondByNumber(std::int32_t n) {
    if (n >= 1 && n <= m_bondCount && static_cast<std::size_t>(n) <= m_bonds.size()) return m_bonds[n - 1];
    thread_local MDLBond scratch;
    scratch = EmptyBond();
    return scratch;
}

const MDLAtom& MDLConnTab::AtomByNumber(std::int32_t n) const {
    if (n >= 1 && n <= m_atomCount && static_cast<std::size_t>(n) <= m_atoms.size()) return m_atoms[n - 1];
    return EmptyAtom();
}

const MDLBond& MDLConnTab::BondByNumber(std::int32_t n) const {
    if (n >= 1 && n <= m_bondCount && static_cast<std::size_t>(n) <= m_bonds.size()) return m_bonds[n - 1];
    return EmptyBond();
}

// Sets aliases on "C" atoms without charge, radical or isotope: "CH4" for one without bonds, "C"
// for one with exactly two bonds, both of type 2, like the middle atom of C=C=C. An existing alias
// is kept, except a "C" on an unbonded atom.
void MDLConnTab::LabelCarbons() {
    const std::size_t count = m_atoms.size();
    std::vector<int> degree(count, 0);
    std::vector<bool> allDouble(count, true);
    for (const MDLBond& bond : m_bonds) {
        // One bond pointing outside the atoms ends the method with no alias set, because aliases
        // are written only after this loop.
        if (bond.m_atom1 < 1 || bond.m_atom2 < 1 || std::size_t(bond.m_atom1) > count ||
            std::size_t(bond.m_atom2) > count)
            return;
        ++degree[bond.m_atom1 - 1];
        ++degree[bond.m_atom2 - 1];
        if (bond.m_type != 2) allDouble[bond.m_atom1 - 1] = allDouble[bond.m_atom2 - 1] = false;
    }
    for (std::size_t i = 0; i < count; ++i) {
        MDLAtom& atom = m_atoms[i];
        if (atom.m_symbol != "C" || atom.m_charge != 0 || atom.m_radical != 0 || atom.m_isotope != 0)
            continue;
        if (degree[i] == 0 && (atom.m_alias.empty() || atom.m_alias == "C"))
            atom.m_alias = "CH4";
        else if (degree[i] == 2 && allDouble[i] && atom.m_alias.empty())
            atom.m_alias = "C";
    }
}

// ---- S-group names ------------------------------------------------------------------------------------

namespace {
// The position of a name is its code, from "SUP" as 0 to "GEN" as 14, so inserting a name shifts
// the codes after it.
const char* const kTypeNames[] = {"SUP", "MUL", "SRU", "MON", "MER", "COP", "CRO", "MOD",
                                  "GRA", "COM", "MIX", "FOR", "DAT", "ANY", "GEN"};
const char* const kSubtypeNames[] = {"COP", "ALT", "RAN", "BLO"};

template <std::size_t N> std::int32_t CodeOf(const char* const (&names)[N], const std::string& name) {
    for (std::size_t i = 0; i < N; ++i)
        if (name == names[i]) return static_cast<std::int32_t>(i);
    throw std::runtime_error("unexpected code");
}
} // namespace

std::int32_t MDLSGroupTypeCode(const std::string& name) {
    return CodeOf(kTypeNames, name);
}

std::int32_t MDLSGroupSubtypeCode(const std::string& name) {
    return CodeOf(kSubtypeNames, name);
}

const char* MDLSGroupTypeName(std::int32_t code) {
    return code >= 0 && code <= 13 ? kTypeNames[code] : "GEN";
}

MDLSGroup::MDLSGroup(std::int32_t number, const std::string& type)
    : m_number(number), m_type(MDLSGroupTypeCode(type)) {}

bool MDLSGroupHasAtom(const MDLSGroup& group, std::int32_t atom) {
    return std::find(group.m_atoms.begin(), group.m_atoms.end(), atom) != group.m_atoms.end();
}

// Groups that share an atom compare by size alone; their numbers count only when no atom is
// shared.
bool MDLSGroupLess(const MDLSGroup& a, const MDLSGroup& b) {
    for (std::int32_t atom : b.m_atoms)
        if (MDLSGroupHasAtom(a, atom)) return a.m_atoms.size() < b.m_atoms.size();
    return a.m_number < b.m_number;
}

// Two bonds of type 4 and one of type 1 give 1.5 + 1.5 + 1 = 4. Types without a case of their own
// count as 1.
double MDLAtomBondOrderSum(const MDLConnTab& table, const MDLAtom& atom) {
    double sum = 0.0;
    for (std::int32_t number : atom.m_bondRefs) {
        switch (table.BondByNumber(number).m_type) {
        case 2:
        case 7:
            sum += 2.0;
            break;
        case 3:
            sum += 3.0;
            break;
        case 4:
            sum += 1.5;
            break;
        default:
            sum += 1.0;
            break;
        }
    }
    return sum;
}

// ---- Small text helpers -------------------------------------------------------------------------------

std::string StripLabelFormatting(const std::string& text) {
    std::string result = text;
    // Each search restarts at the front, so a code that forms when the text around a removed one
    // closes up is removed too: "\\ss" loses its inner "\s" and then the "\s" that remains.
    for (const char* code : {"\\s", "\\S", "\\n"})
        for (std::size_t at = result.find(code); at != std::string::npos; at = result.find(code))
            result.erase(at, 2);
    // Only the first caret goes, and a label that is just "^" keeps it.
    if (result.size() > 1) {
        const std::size_t caret = result.find('^');
        if (caret != std::string::npos) result.erase(caret, 1);
    }
    return result;
}

namespace {
// A list of signed numbers and ranges separated by commas or blanks, as the charge lists of the maker
// lines are written ("-1,0,1"); false for anything else.
bool ParseSignedList(const std::string& text, std::vector<std::int32_t>& values) {
    constexpr std::size_t kMaxValues = 1u << 16;
    std::size_t at = 0;
    auto skipSeparators = [&] {
        while (at < text.size() && (text[at] == ',' || text[at] == ' ' || text[at] == '\t'))
            ++at;
    };
    auto number = [&](std::int32_t& out) {
        const char* first = text.data() + at;
        const auto [end, error] = std::from_chars(first, text.data() + text.size(), out);
        if (error != std::errc()) return false;
        at += static_cast<std::size_t>(end - first);
        return true;
    };
    for (skipSeparators(); at < text.size(); skipSeparators()) {
        std::int32_t low = 0;
        if (!number(low)) return false;
        std::int32_t high = low;
        // A "-" directly after a number makes a range whose end may be signed: "-3--1" gives -3,
        // -2, -1. After a blank it is a sign, so "1 -3" is two numbers.
        if (at < text.size() && text[at] == '-') {
            ++at;
            if (!number(high) || high < low) return false;
        }
        // A range adds high - low + 1 values, so ">=" holds the total to 65536. The difference
        // needs 64 bits because it can exceed the 32-bit range.
        if (std::size_t(std::int64_t(high) - low) >= kMaxValues - values.size()) return false;
        for (std::int64_t v = low; v <= high; ++v)
            values.push_back(static_cast<std::int32_t>(v));
    }
    return true;
}
} // namespace

// The signed form is tried only on text hvSetVector refuses. It fills a local list because
// ParseSignedList may store values before it fails, and out must not receive those.
void ParseMakerIntList(const std::string& text, std::vector<std::int32_t>& out) {
    hvSetVector set;
    if (set.Parse(text)) {
        for (std::uint32_t value : set)
            out.push_back(static_cast<std::int32_t>(value));
        return;
    }
    std::vector<std::int32_t> values;
    if (!ParseSignedList(text, values)) throw std::runtime_error("Bad format");
    out.insert(out.end(), values.begin(), values.end());
}

// The leading count is skipped without being compared to what follows: "2 5 7" adds 5 and 7.
// Reading stops at the first word that does not start with a 32-bit number.
void MDLCollection::AddNumbers(const std::string& text, std::set<std::int32_t>& set) {
    std::istringstream in(text);
    std::string word;
    in >> word; // the count
    while (in >> word) {
        std::int32_t value = 0;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        if (error != std::errc()) break;
        set.insert(value);
    }
}

void MDLCollection::AddNames(const std::string& text, std::set<std::string>& set) {
    std::istringstream in(text);
    std::string word;
    in >> word;
    // The first word was dropped as the count; repeated names merge in the set.
    while (in >> word)
        set.insert(word);
}
