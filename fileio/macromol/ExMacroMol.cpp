/*
 * Holds a macromolecule as a tree in which groups own their children: atoms, bonds and further
 * groups such as chains. Groups find, insert, move and map their children, and small values stored
 * on a group record its chain, alternate location and record kind. While a structure is read,
 * AlternateLocationGroup opens subgroups and lists them; MergeAlternateLocations must run once
 * their atoms are in, because it decides by comparing atom names. BondProximate then walks the
 * tree from the top down and adds bonds between atoms that lie close enough, limited by the radius
 * table and by GetMaxValence.
 */
#include "fileio/macromol/ExMacroMol.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <set>
#include <unordered_map>

#include "hvutil/PeriodicTable.h"
#include "model/groups/BioUnit.h"
#include "model/groups/ResidueTemplate.h"

namespace {

// Covalent radii of the proximity bonding by element number (index 0 unused); 103 to 108 are 0.
constexpr double kRadius[109] = {
    0,    0.352, 0.93, 1.23, 0.9,   0.82, 0.77, 0.676, 0.64, 0.72, 0.71, 1.54, 1.36, 1.18, 1.118, 1.094,
    1.02, 0.99,  0.98, 2.03, 1.74,  1.44, 1.32, 1.22,  1.18, 1.17, 1.17, 1.16, 1.15, 1.17, 1.25,  1.26,
    1.22, 1.2,   1.16, 1.14, 1.12,  2.16, 1.91, 1.62,  1.45, 1.34, 1.3,  1.27, 1.25, 1.25, 1.28,  1.34,
    1.48, 1.44,  1.41, 1.4,  1.378, 1.33, 1.31, 2.35,  1.98, 1.69, 1.65, 1.65, 1.64, 1.63, 1.62,  1.85,
    1.61, 1.59,  1.59, 1.58, 1.57,  1.56, 1.74, 1.56,  1.44, 1.34, 1.3,  1.28, 1.26, 1.27, 1.3,   1.34,
    1.49, 1.48,  1.47, 1.46, 1.46,  1.45, 1.5,  1.5,   1.5,  1.65, 1.5,  1.5,  1.5,  1.5,  1.5,   1.5,
    1.5,  1.5,   1.5,  1.5,  1.5,   1.5,  1.5,  0,     0,    0,    0,    0,    0};

// Guards each index into kRadius. Elements 103 to 108 pass although their radius is 0: two of them
// can't bond, since the distance limit is then 0, while with another element only that element's
// radius counts.
bool IsBondable(std::int32_t z) {
    return z >= 1 && z <= 108;
}

constexpr std::size_t kFirstChildRoom = 32;

} // namespace

VERANTH_DEFINE_POOLED_ALLOCATOR(ExAtom)
VERANTH_DEFINE_POOLED_ALLOCATOR(ExBond)

void ReleaseUnusedTreePools() {
    ClassPool<ExAtom>().ReleaseIfUnused();
    ClassPool<ExBond>().ReleaseIfUnused();
}

// An element outside 1 to 108 gives 0.0 instead of reading beyond the table.
double ProximityRadius(std::int32_t element) {
    return IsBondable(element) ? kRadius[element] : 0.0;
}

// Keeps one record on one line: a line break inside the text would split it in two. Each break
// character becomes one blank, so the length and the columns behind it stay the same. The copy is
// made only when a break is present.
void WriteRecordLine(std::ostream& out, const std::string& text) {
    if (text.find_first_of("\r\n") != std::string::npos) {
        std::string clean = text;
        for (char& c : clean)
            if (c == '\r' || c == '\n') c = ' ';
        out.write(clean.data(), static_cast<std::streamsize>(clean.size()));
    } else {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    out.put('\n');
}

double ExAtom::DistanceTo(const ExAtom& other) const {
    const Point3D& a = XYZ();
    const Point3D& b = other.XYZ();
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// Recurses through kinds from kExGroup upwards, which are the ones that may be cast to ExGroup;
// bonds add 0.
std::size_t CountSubtreeAtoms(const ExGroup& group) {
    std::size_t n = 0;
    for (const ExObject* c : group.Children())
        n += c->GetKind() == kExAtom
                 ? 1
                 : (c->GetKind() >= kExGroup ? CountSubtreeAtoms(*static_cast<const ExGroup*>(c)) : 0);
    return n;
}

namespace {
// Only a value of exactly one character counts. A missing, empty or longer one reads as a blank,
// which callers take to mean "none".
char StoredCharacter(const ExGroup& group, const char* name) {
    const INameValue* value = group.values.GetValue(name);
    const std::string text = value ? value->ToString() : std::string();
    return text.size() == 1 ? text[0] : ' ';
}
} // namespace

char StoredChainOf(const ExGroup& group) {
    return StoredCharacter(group, kSolventChainValue);
}

char StoredAltLocOf(const ExGroup& group) {
    return StoredCharacter(group, kAltLocValue);
}

// Any stored text other than the two record names is treated as if nothing were stored.
std::string StoredRecordKindOf(const ExGroup& group) {
    const INameValue* value = group.values.GetValue(kRecordKindValue);
    const std::string text = value ? value->ToString() : std::string();
    return text == "ATOM" || text == "HETATM" ? text : std::string();
}

bool IsAtomRecordName(std::string_view name) {
    return FindResidueTemplate(name) != nullptr || IsStandardNucleotideName(name);
}

// The name must match as well as the stored letter: a subgroup with a letter but another residue
// name is not counted as an alternate of the holder.
bool IsAlternateLocationOf(const ExObject& child, const ExGroup& holder) {
    return child.GetKind() == kExGroup && StoredAltLocOf(static_cast<const ExGroup&>(child)) != ' ' &&
           static_cast<const ExGroup&>(child).name == holder.name;
}

// The alternate location letter serves as the subgroup's number, so 'A' is found again as 65 with
// a blank insertion code. A subgroup enters the made list only when it is created, so repeated
// calls for the same letter list it once.
ExGroup* AlternateLocationGroup(ExGroup& residue, char altLoc, char chainId, std::vector<ExGroup*>& made) {
    ExGroup* group = residue.FindChildGroup(static_cast<unsigned char>(altLoc), ' ');
    if (group) return group;
    group = residue.Add(std::make_unique<ExGroup>(residue.name, static_cast<unsigned char>(altLoc), ' '));
    group->values.SetText(kAltLocValue, std::string(1, altLoc), true);
    if (chainId != ' ') group->values.SetText(kSolventChainValue, std::string(1, chainId), true);
    made.push_back(group);
    return group;
}

// Folds a subgroup back into its residue when the two have no atom name in common. Groups are
// taken in list order and each sees the atoms merged before it: if the residue holds N and CA and
// subgroups A and B both hold CB, A is merged, then B finds CB present and stays a subgroup.
void MergeAlternateLocations(std::vector<ExGroup*>& groups) {
    for (ExGroup* g : groups) {
        ExGroup* p = g->parent;
        if (!p) continue;
        std::map<std::string, ExAtom*> parentKeys, groupKeys;
        p->MapAtomsByShortName(parentKeys);
        g->MapAtomsByShortName(groupKeys);
        bool shared = false;
        for (const auto& entry : parentKeys)
            if (groupKeys.count(entry.first)) {
                shared = true;
                break;
            }
        if (shared) continue;
        // The residue takes the letter, turned back from the subgroup's number, only while it has
        // none, so the first merged group decides it.
        if (StoredAltLocOf(*p) == ' ')
            p->values.SetText(kAltLocValue, std::string(1, static_cast<char>(g->number)), true);
        // The children must leave before the group is destroyed, because its destructor deletes
        // whatever it still holds.
        g->MoveChildrenTo(*p);
        p->RemoveChild(g, true);
    }
    // Some of the listed groups have been deleted by now, so the pointers must not outlive this
    // call.
    groups.clear();
}

// Reads a residue number with an optional sign and a one-character insertion code: "  52A" gives
// 52 and 'A', "-5" gives -5 and a blank. Without a digit, or above INT32_MAX as with "3000000000",
// it returns false with number 0 and a blank code.
bool ParseGroupId(const std::string& text, std::int32_t& number, char& insertion) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    const bool negative = i < text.size() && text[i] == '-';
    if (negative || (i < text.size() && text[i] == '+')) ++i;
    long long value = 0;
    std::size_t digits = 0;
    // INT32_MAX has ten digits, so stopping after ten loses no valid number and keeps the sum far
    // from overflowing a long long.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && digits < 10; ++i, ++digits)
        value = value * 10 + (text[i] - '0');
    if (digits == 0 || value > INT32_MAX) {
        number = 0;
        insertion = ' ';
        return false;
    }
    number = static_cast<std::int32_t>(negative ? -value : value);
    // The character counts as an insertion code only when it ends the text: "52AB" gives 52 with a
    // blank code.
    insertion = i < text.size() && text[i] != ' ' && i + 1 == text.size() ? text[i] : ' ';
    return true;
}

// The most neighbours an atom may have in proximity bonding, taken from the last entry of the
// element's valence list. Every unknown case gives 0, which keeps the atom from getting any bond
// there.
int GetMaxValence(const ExAtom* atom) {
    if (!atom || !hv::gPeriodicTable) return 0;
    hv::gPeriodicTable->EnsureLoaded();
    const std::int32_t z = atom->Element();
    if (z <= 0 || !hv::gPeriodicTable->HasElementData(z)) return 0;
    const std::vector<std::int32_t>& valences = hv::gPeriodicTable->GetElementByIndex(z).valences;
    if (valences.empty()) return 0;
    // A cation of nitrogen or oxygen that the file marks (an ammonium, an oxonium) holds one bond more.
    if ((z == 7 || z == 8) && atom->core.m_charge > 0) return valences.back() + atom->core.m_charge;
    return valences.back();
}

ExGroup::~ExGroup() {
    for (ExObject* child : children)
        delete child;
}

// The group takes ownership and will delete the child. The child is not taken out of a former
// parent's list, so a caller that moves one must do that itself, as MoveChildrenTo does.
bool ExGroup::AddChild(ExObject* child) {
    if (!child) return false;
    child->parent = this;
    // A residue's atoms and bonds fit in the first room taken, instead of growing from one child.
    if (children.capacity() == 0) children.reserve(kFirstChildRoom);
    children.push_back(child);
    return true;
}

// With destroy false the object lives on and the caller becomes responsible for it. False means
// the child was not in this group, and then nothing is deleted.
bool ExGroup::RemoveChild(ExObject* child, bool destroy) {
    auto it = std::find(children.begin(), children.end(), child);
    if (it == children.end()) return false;
    children.erase(it);
    if (destroy) delete child;
    return true;
}

void ExGroup::InsertChild(std::size_t index, ExObject* child) {
    child->parent = this;
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(std::min(index, children.size())), child);
}

// Merges many insertions in one pass instead of shifting the vector for each. Indexes refer to the
// children as they were before the call and must be in ascending order: with children a, b and
// insertions (1, x), (1, y), (2, z) the result is a, x, y, b, z. Indexes past the end are
// appended.
void ExGroup::InsertChildrenAt(const std::vector<std::pair<std::size_t, ExObject*>>& insertions) {
    if (insertions.empty()) return;
    std::vector<ExObject*> merged;
    merged.reserve(children.size() + insertions.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i <= children.size(); ++i) {
        while (next < insertions.size() && insertions[next].first <= i)
            merged.push_back(insertions[next++].second);
        if (i < children.size()) merged.push_back(children[i]);
    }
    while (next < insertions.size())
        merged.push_back(insertions[next++].second);
    children = std::move(merged);
}

// Appends to the list without clearing it, so the count covers this call's finds and not
// necessarily the list's size.
int ExGroup::GetChildrenOfKind(std::vector<ExObject*>& out, int kind) const {
    int count = 0;
    for (ExObject* child : children)
        if (child->GetKind() == kind) {
            out.push_back(child);
            ++count;
        }
    return count;
}

ExAtom* ExGroup::FindChildAtom(std::string_view atomName) const {
    for (ExObject* child : children)
        if (child->GetKind() == kExAtom && static_cast<ExAtom*>(child)->name == atomName)
            return static_cast<ExAtom*>(child);
    return nullptr;
}

ExGroup* ExGroup::FindChildGroup(std::int32_t groupNumber, char insertion) const {
    const int index = IndexOfChildGroup(groupNumber, insertion);
    return index < 0 ? nullptr : static_cast<ExGroup*>(children[static_cast<std::size_t>(index)]);
}

// Compares for exactly kExGroup, so a chain, whose number is its identifier, is not mistaken for a
// residue with the same number.
int ExGroup::IndexOfChildGroup(std::int32_t groupNumber, char insertion) const {
    for (std::size_t i = 0; i < children.size(); ++i) {
        ExObject* child = children[i];
        if (child->GetKind() == kExGroup && child->number == groupNumber &&
            static_cast<ExGroup*>(child)->insertionCode == insertion)
            return static_cast<int>(i);
    }
    return -1;
}

ExChain* ExGroup::FindChildChain(char identifier) const {
    // Chain numbers are matched as signed characters: the byte 0xE9 is looked up as -23, so a
    // chain has to be numbered by the same conversion to be found.
    const std::int32_t wanted = static_cast<signed char>(identifier);
    for (ExObject* child : children)
        if (child->GetKind() == kExChain && child->number == wanted) return static_cast<ExChain*>(child);
    return nullptr;
}

// The search starts at the parent, so a chain asked for its own chain does not return itself.
ExChain* ExGroup::GetChain() const {
    for (ExGroup* g = parent; g; g = g->parent)
        if (g->GetKind() == kExChain) return static_cast<ExChain*>(g);
    return nullptr;
}

// A separator of '\0' joins the names directly. With '-' and codes on, ALA with code H followed by
// GLY gives "ALA[H]-GLY".
std::string ExGroup::JoinChildGroupNames(char separator, bool withCodes) const {
    std::string out;
    for (std::size_t i = 0; i < children.size(); ++i) {
        if (children[i]->GetKind() != kExGroup) continue;
        const auto* g = static_cast<const ExGroup*>(children[i]);
        if (separator && i != 0) out += separator;
        out += g->name;
        if (withCodes && g->ssCode != ' ') {
            out += '[';
            out += g->ssCode;
            out += ']';
        }
    }
    return out;
}

// Clearing the list without deleting leaves the target as sole owner. The target must be another
// group: adding to the list being walked would invalidate the loop.
void ExGroup::MoveChildrenTo(ExGroup& target) {
    for (ExObject* child : children)
        target.AddChild(child);
    children.clear();
}

// The key is up to three characters after the first, so " CA " becomes "CA ". When two atoms share
// a key the first in child order is kept, and entries already in the map are not replaced.
void ExGroup::MapAtomsByShortName(std::map<std::string, ExAtom*>& out) const {
    for (ExObject* child : children)
        if (child->GetKind() == kExAtom) {
            auto* atom = static_cast<ExAtom*>(child);
            out.emplace(atom->name.size() > 1 ? atom->name.substr(1, 3) : std::string(), atom);
        }
}

// The same short keys as MapAtomsByShortName, but in a sorted vector the caller can reuse, with
// hydrogens set apart in child order. Both outputs are cleared first.
void ExGroup::MapHeavyAtomsByShortName(ExAtomKeys& out, std::vector<ExAtom*>& hydrogens) const {
    out.clear();
    hydrogens.clear();
    for (ExObject* child : children)
        if (child->GetKind() == kExAtom) {
            auto* atom = static_cast<ExAtom*>(child);
            if (atom->Element() == 1)
                hydrogens.push_back(atom);
            else {
                // The key is a view into the atom's own name, not a copy, so the entries are valid
                // only while the atoms live and keep their names.
                const std::string_view key =
                    atom->name.size() > 1 ? std::string_view(atom->name).substr(1, 3) : std::string_view();
                out.push_back({ExAtomKeyCode(key), key, atom});
            }
        }
    const auto byKey = [](const ExAtomKey& a, const ExAtomKey& b) { return a.code < b.code; };
    if (out.size() <= 32) {
        // A residue's few atoms: an insertion sort, stable as the general one and without its buffer.
        for (std::size_t i = 1; i < out.size(); ++i)
            for (std::size_t j = i; j > 0 && byKey(out[j], out[j - 1]); --j)
                std::swap(out[j], out[j - 1]);
    } else {
        std::stable_sort(out.begin(), out.end(), byKey);
    }
    // Needs the sort above, since unique compares only neighbours. Because the sort is stable, the
    // atom that remains for each code is the first in child order.
    out.erase(std::unique(out.begin(), out.end(),
                          [](const ExAtomKey& a, const ExAtomKey& b) { return a.code == b.code; }),
              out.end());
}

// Bonds this group's own atoms, then does the same in each subgroup. A tolerance of 0.1 gives the
// factor 1.1, so two carbons bond below (0.77 + 0.77) * 1.1 = 1.694. The recursion passes on the
// tolerance and not the factor, which would otherwise grow by 1 at each level.
int ExGroup::BondProximate(double tolerance) {
    BondProximatePass(tolerance + 1.0);
    // A pass may add bonds to this group's children, never groups: iterate by index over a snapshot.
    std::vector<ExObject*> groups;
    for (ExObject* child : children)
        if (child->GetKind() >= kExGroup) groups.push_back(child);
    for (ExObject* g : groups)
        static_cast<ExGroup*>(g)->BondProximate(tolerance);
    return 0;
}

void ExGroup::BondProximatePass(double factor) {
    // The group's atoms in child order, each with its neighbour set; the order is fixed by the file, not by
    // where the atoms happen to lie in memory, so that a read bonds the same way every time.
    std::vector<ExAtom*> atoms;
    std::unordered_map<const ExAtom*, std::size_t> indexOf;
    for (ExObject* child : children)
        if (child->GetKind() == kExAtom && indexOf.emplace(static_cast<ExAtom*>(child), atoms.size()).second)
            atoms.push_back(static_cast<ExAtom*>(child));
    if (atoms.empty()) return;
    // Existing bonds are entered first, so they use up valence and are not made again. A set
    // counts partners, not bond orders, and a partner outside this group still takes a place.
    std::vector<std::set<const ExAtom*>> neighbours(atoms.size());
    for (ExObject* child : children) {
        if (child->GetKind() != kExBond) continue;
        auto* bond = static_cast<ExBond*>(child);
        if (auto it = indexOf.find(bond->first); it != indexOf.end())
            neighbours[it->second].insert(bond->second);
        if (auto it = indexOf.find(bond->second); it != indexOf.end())
            neighbours[it->second].insert(bond->first);
    }
    // The atoms by position, in cubes as wide as the longest bond the pass can make: each atom looks at the
    // later atoms of its own cube and the 26 around it, taken in child order, so the bonds are those a scan
    // of every later atom makes, at a cost that grows with the atoms rather than with their pairs. An atom
    // whose place no cube holds (a coordinate that is not a number) is looked at by every atom, and looks at
    // all.
    double widest = 0.0;
    for (const ExAtom* atom : atoms)
        if (IsBondable(atom->Element())) widest = std::max(widest, kRadius[atom->Element()]);
    // No pair's limit, the sum of two radii times the factor, exceeds this width, so atoms that
    // can bond are at most one cube apart along each axis. That is why the 26 surrounding cubes
    // are enough.
    const double side = 2.0 * widest * factor;
    const bool cubes = std::isfinite(side) && side > 0.0;
    struct Cube {
        std::int64_t x, y, z;
        bool operator==(const Cube& o) const { return x == o.x && y == o.y && z == o.z; }
    };
    struct CubeHash {
        std::size_t operator()(const Cube& c) const {
            return std::hash<std::int64_t>()(c.x * 73856093 ^ c.y * 19349663 ^ c.z * 83492791);
        }
    };
    const auto cubeOf = [&](const ExAtom* atom, Cube& cube) {
        const Point3D& p = atom->XYZ();
        // Rounding down, not towards zero, keeps the cubes equally wide across the origin: -0.3 /
        // side falls in cube -1 and 0.3 / side in cube 0, for a side above 0.3.
        const double x = std::floor(p.x / side), y = std::floor(p.y / side), z = std::floor(p.z / side);
        constexpr double kLimit = 1e15;
        // Written as a negation so that a coordinate that is not a number also fails, since its
        // comparisons are false. The limit keeps the conversion to 64-bit integers in range.
        if (!(std::fabs(x) < kLimit && std::fabs(y) < kLimit && std::fabs(z) < kLimit)) return false;
        cube = {static_cast<std::int64_t>(x), static_cast<std::int64_t>(y), static_cast<std::int64_t>(z)};
        return true;
    };
    std::unordered_map<Cube, std::vector<std::size_t>, CubeHash> byCube;
    std::vector<std::size_t> loose;
    // Without a usable cube width every atom counts as loose and scans all later ones, so the map
    // and the loose list can stay empty.
    std::vector<bool> isLoose(atoms.size(), !cubes);
    if (cubes)
        for (std::size_t a = 0; a < atoms.size(); ++a) {
            Cube cube{};
            if (cubeOf(atoms[a], cube))
                byCube[cube].push_back(a);
            else
                loose.push_back(a), isLoose[a] = true;
        }
    // One buffer reused for every atom: the reference laterAtoms returns holds its contents only
    // until the next call.
    std::vector<std::size_t> later;
    const auto laterAtoms = [&](std::size_t a) -> const std::vector<std::size_t>& {
        later.clear();
        if (isLoose[a]) {
            for (std::size_t b = a + 1; b < atoms.size(); ++b)
                later.push_back(b);
            return later;
        }
        Cube cube{};
        cubeOf(atoms[a], cube);
        for (std::int64_t dx = -1; dx <= 1; ++dx)
            for (std::int64_t dy = -1; dy <= 1; ++dy)
                for (std::int64_t dz = -1; dz <= 1; ++dz)
                    if (auto it = byCube.find({cube.x + dx, cube.y + dy, cube.z + dz}); it != byCube.end())
                        for (std::size_t b : it->second)
                            if (b > a) later.push_back(b);
        for (std::size_t b : loose)
            if (b > a) later.push_back(b);
        // The cubes deliver indexes out of order. Child order matters because bonds are given out
        // first come, first served, and an earlier atom may use up the last free valence.
        std::sort(later.begin(), later.end());
        return later;
    };
    for (std::size_t a = 0; a < atoms.size(); ++a) {
        ExAtom* atomA = atoms[a];
        const std::int32_t za = atomA->Element();
        if (!IsBondable(za)) continue;
        // Places left on this atom, counting both bonds from the file and those that earlier atoms
        // of this loop made to it.
        int free = GetMaxValence(atomA) - static_cast<int>(neighbours[a].size());
        if (free <= 0) continue;
        for (std::size_t b : laterAtoms(a)) {
            ExAtom* atomB = atoms[b];
            const std::int32_t zb = atomB->Element();
            if (neighbours[a].count(atomB) || !IsBondable(zb)) continue;
            if (static_cast<int>(neighbours[b].size()) >= GetMaxValence(atomB)) continue;
            // The limit itself is excluded: a distance equal to the scaled sum of radii makes no
            // bond.
            if (atomA->DistanceTo(*atomB) >= (kRadius[zb] + kRadius[za]) * factor) continue;
            auto* bond = new ExBond(atomA, atomB, 1);
            // The bond goes to the group that owns both atoms. Appending to children is harmless
            // to this loop, which walks the separate atom list gathered at the start.
            if (atomA->parent && atomA->parent == atomB->parent)
                atomA->parent->AddChild(bond);
            else
                AddChild(bond);
            // Both sides are updated at once, so the valence checks of the following pairs see the
            // new bond.
            neighbours[a].insert(atomB);
            neighbours[b].insert(atomA);
            if (free == 1) break;
            --free;
        }
    }
}
