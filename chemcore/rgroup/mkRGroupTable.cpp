// The R-group table: names and numbers, renaming, merging, ties and checks.
#include <cctype>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/rgroup/mkRGroup.h"
#include "hvutil/TextUtil.h"

namespace {

// The two atom types whose labels mkRenameRGroupLabels rewrites; atoms of other types keep their
// label even if it matches a name.
constexpr std::int32_t kElemRAtom = 229;
constexpr std::int32_t kElemAAtom = 220;

// Stands in for an empty name in lookup, adding and renaming, so "" and "R" mean the same group.
// It is static because callers hold it by reference.
const std::string& DefaultName() {
    static const std::string name = "R";
    return name;
}

const std::string& EmptyName() {
    static const std::string name;
    return name;
}

} // namespace

mkRGroupTable::mkRGroupTable() = default;

// A new table has no groups, so Merge copies names, groups, ties and set pairs as they are. The
// const_cast relies on Merge leaving the source unchanged when the second argument is false.
mkRGroupTable::mkRGroupTable(const mkRGroupTable& other) : mkObject() {
    Merge(const_cast<mkRGroupTable&>(other), false);
}

mkRGroupTable& mkRGroupTable::operator=(const mkRGroupTable& other) {
    if (this != &other) {
        // Clearing first sends Merge down its whole-copy branch; otherwise the old groups would be
        // pooled with the new ones. The self-check keeps this from emptying the source.
        Clear();
        Merge(const_cast<mkRGroupTable&>(other), false);
    }
    return *this;
}

mkRGroupTable::~mkRGroupTable() = default;

bool mkRGroupTable::IsValid() const {
    return mkObject::IsValid() && Validate(nullptr, kmkErrDest_Report);
}

// An unknown number gives the first name, not an error: with "R1" and "R2" in the table,
// GetName(7) is "R1". Callers that need to know whether a number exists must check it themselves.
const std::string& mkRGroupTable::GetName(int group) const {
    if (m_numToName.empty()) return EmptyName();
    auto it = m_numToName.find(group);
    return it != m_numToName.end() ? it->second : m_numToName.begin()->second;
}

int mkRGroupTable::FindRGroup(const std::string& name) const {
    auto it = m_nameToNum.find(name.empty() ? DefaultName() : name);
    return it != m_nameToNum.end() ? it->second : -1;
}

// A known name gives its existing number. A new group takes the current group count as its number,
// which keeps numbers equal to positions in m_groups.
int mkRGroupTable::AddRGroup(const std::string& name) {
    const std::string& key = name.empty() ? DefaultName() : name;
    if (FindRGroup(key) == -1) {
        const int n = GetNumGroups();
        m_numToName[n] = key;
        m_nameToNum[key] = n;
        m_groups.emplace_back(0);
    }
    return FindRGroup(key);
}

std::string mkRGroupTable::MakeUniqueName(const mkRGroupTable* other) const {
    if (m_groups.empty()) {
        // Group 0's name decides the pattern; without groups the other table's names still count.
        for (int k = 1;; ++k) {
            std::string candidate = "R" + hv::IntToString(k);
            if (!other || other->FindRGroup(candidate) == -1) return candidate;
        }
    }
    std::string prefix;
    int number = 0;
    mkParseRGroupName(GetName(0), prefix, number);
    // Counting goes on from group 0's number: "R3" tries "R4", then "R5", until neither table has
    // the name. A plain "R" parses as -1, so it starts with "R0". The counter has 64 bits so that
    // adding 1 to the largest int cannot overflow.
    for (std::int64_t k = static_cast<std::int64_t>(number) + 1;; ++k) {
        std::string candidate = prefix + hv::Int64ToString(k);
        if (FindRGroup(candidate) == -1 && (!other || other->FindRGroup(candidate) == -1)) return candidate;
    }
}

// The names are taken by value because a caller may pass the reference from GetName, whose string
// the renaming overwrites.
void mkRGroupTable::Rename(std::string from, std::string to) {
    if (from.empty()) from = DefaultName();
    if (to.empty()) to = DefaultName();
    if (from == to) return;
    RenameRGroups({{from, to}});
}

void mkRGroupTable::RenameRGroups(const std::map<std::string, std::string>& names) {
    for (auto& [number, name] : m_numToName) {
        auto found = names.find(name);
        if (found == names.end()) continue;
        // The old key must go before the next line changes the name, since name is a reference to
        // the stored string.
        m_nameToNum.erase(name);
        name = found->second;
        m_nameToNum.emplace(name, number);
    }
    // The labels inside the values follow the new names too. mkRenameRGroupLabels calls back into
    // this method for nested tables, so the renaming reaches every level.
    for (mkRGroup& group : m_groups)
        for (mkSuperatom& value : group.m_values)
            mkRenameRGroupLabels(value.GetMolecule(), names);
}

// With take set, the contents move over and the other table ends up empty; otherwise they are
// copied. An empty receiver takes the other table as it stands, while a filled one matches groups
// by name.
void mkRGroupTable::Merge(mkRGroupTable& other, bool take) {
    if (other.m_groups.empty()) return;
    if (m_groups.empty()) {
        if (&other == this) return;
        Clear();
        m_numToName = other.m_numToName;
        m_nameToNum = other.m_nameToNum;
        if (take) {
            m_groups.swap(other.m_groups);
            m_ties.swap(other.m_ties);
            m_setPairs.swap(other.m_setPairs);
            other.Clear();
        } else {
            m_groups = other.m_groups;
            m_ties = other.m_ties;
            m_setPairs = other.m_setPairs;
        }
        return;
    }
    if (&other == this) return;

    // The other table's groups, appended under new numbers or pooled under existing names.
    const int count = other.GetNumGroups();
    // Maps the other table's numbers to the ones used here. If this table has R1 and R2 and the
    // other has R2 and R3, then R2 is pooled as 1 and R3 is appended as 2, so the map is {1, 2}.
    std::vector<std::int32_t> newNumber(static_cast<std::size_t>(count), -1);
    for (int i = 0; i < count; ++i) {
        const std::string name = other.GetName(i);
        const int d = FindRGroup(name);
        if (d == -1) {
            const int n = GetNumGroups();
            if (take) {
                m_groups.emplace_back(0);
                m_groups.back().TakeContents(other.m_groups[static_cast<std::size_t>(i)]);
            } else {
                m_groups.push_back(other.m_groups[static_cast<std::size_t>(i)]);
            }
            m_numToName[n] = name;
            m_nameToNum[name] = n;
            newNumber[static_cast<std::size_t>(i)] = n;
        } else {
            m_groups[static_cast<std::size_t>(d)].AppendValues(other.m_groups[static_cast<std::size_t>(i)],
                                                               take);
            newNumber[static_cast<std::size_t>(i)] = d;
        }
    }
    // Tie sets carried over name the groups by the numbers they have now in this table.
    for (const mkSet& tie : other.m_ties) {
        // This must follow the group loop, because it needs the finished number map. In the
        // example above a tie {0, 1} becomes {1, 2}.
        mkSet moved(GetNumGroups());
        for (int g = tie.Next(-1); g >= 0; g = tie.Next(g))
            if (g < count) moved.SetMember(newNumber[static_cast<std::size_t>(g)]);
        // The tie is added only if its lowest group is not in a tie here yet.
        const int lowest = moved.Next(-1);
        if (lowest >= 0 && FindTie(lowest) == -1) m_ties.push_back(moved);
    }
    if (take) other.Clear();
}

void mkRGroupTable::Clear() {
    m_numToName.clear();
    m_nameToNum.clear();
    m_groups.clear();
    m_ties.clear();
    m_setPairs.clear();
}

// Checks that names, numbers and groups match one to one, that each group is valid, and that each
// tie has at least two members, none past the last group.
bool mkRGroupTable::Validate(const mkMolecule* molecule, mkErrDest errors) const {
    const std::size_t n = m_groups.size();
    if (m_nameToNum.size() != n || m_numToName.size() != n) return false;
    for (int i = 0; i < static_cast<int>(n); ++i) {
        // The round trip also finds a missing number: GetName then falls back to the first name,
        // which leads to a different group.
        if (FindRGroup(GetName(i)) != i) return false;
        if (!m_groups[static_cast<std::size_t>(i)].Validate(molecule, errors)) return false;
    }
    for (const mkSet& tie : m_ties)
        if (tie.Count() < 2 || tie.Last() >= static_cast<int>(n)) return false;
    return true;
}

int mkRGroupTable::GetTotalValues() const {
    int total = 0;
    for (const mkRGroup& group : m_groups)
        total += group.GetNumValues();
    return total;
}

int mkRGroupTable::FindTie(int group) const {
    for (std::size_t i = 0; i < m_ties.size(); ++i)
        if (m_ties[i].IsMember(group)) return static_cast<int>(i);
    return -1;
}

// Splits a name into prefix and number: "R12" gives "R" and 12, and "r" gives "R" and -1. The
// outputs stay untouched for an empty name or one not starting with R or A, but "Rab" sets them
// and still returns false.
bool mkParseRGroupName(const std::string& name, std::string& prefix, int& number) {
    if (name.empty()) return false;
    const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
    if (first != 'R' && first != 'A') return false;
    const char last = name.back();
    if ((name.size() == 2 || name.size() == 3) && last >= 'a' && last <= 'z') {
        if (name.size() == 2 || name[1] == '_') {
            prefix = name.size() == 2 ? "R" : "R_";
            // The character code of 'a' is 97, so "Ra" gives 80 and "Rz" gives 105.
            number = last - 17;
            return true;
        }
    }
    std::size_t digits = name.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(name[digits - 1])))
        --digits;
    prefix = name.substr(0, digits);
    if (!prefix.empty()) prefix[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(prefix[0])));
    const bool hasDigits = digits < name.size();
    number = hasDigits ? hv::ParseIntStr(name.substr(digits)) : -1;
    return !prefix.empty() && (hasDigits || name.size() == 1);
}

// The returned count covers this molecule's own atoms; labels changed in its nested table are not
// added.
int mkRenameRGroupLabels(mkMolecule& molecule, const std::map<std::string, std::string>& names) {
    int renamed = 0;
    for (int i = 0; i < molecule.GetNA(); ++i) {
        mkAtom* atom = molecule.GetAtom(i);
        if (!atom || (atom->m_type != kElemRAtom && atom->m_type != kElemAAtom)) continue;
        auto found = names.find(atom->m_label);
        if (found == names.end()) continue;
        atom->m_label = found->second;
        ++renamed;
    }
    if (mkRGroupTable* nested = molecule.CachedRGroupTable()) nested->RenameRGroups(names);
    return renamed;
}

// A tie clashes when the target knows some of its groups by name but not all. For a tie of R1 and
// R2, a target with only R1 gives 1 match against 2 members, and both groups are reported; a
// target with both or neither gives no clash.
mkSet mkRGroupTieClashSet(const mkRGroupTable& incoming, const mkRGroupTable& target) {
    mkSet clashes(-1);
    for (int t = 0; t < incoming.GetNumTies(); ++t) {
        const mkSet& tie = incoming.GetTie(t);
        mkSet matched(-1);
        for (int e = tie.Next(-1); e >= 0; e = tie.Next(e)) {
            const int d = target.FindRGroup(incoming.GetName(e));
            if (d != -1) matched.SetMember(d);
        }
        if (!matched.IsEmpty() && matched.Count() != tie.Count()) clashes.UniteWith(tie);
    }
    return clashes;
}
