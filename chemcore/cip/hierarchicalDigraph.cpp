// Growth, spheres and the comparison of the ranking digraph up to the duplicate-distance stage.
#include "chemcore/cip/hierarchicalDigraph.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "chemcore/cip/cipDescriptorAnalysis.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "hvutil/PeriodicTable.h"

namespace {

bool In(int z, std::initializer_list<int> list) {
    for (int v : list)
        if (v == z) return true;
    return false;
}

// Subtracting the charge classifies an ion with the neutral element that has the same electron
// count: N+ gives 7 - 1 = 6 and behaves as carbon, O- gives 8 + 1 = 9 and behaves as fluorine.
int Core(const mkAtom& atom) {
    return atom.m_type - atom.m_charge;
}

} // namespace

bool IsNobleGas(int element) {
    return In(element, {2, 10, 18, 36, 54, 86});
}

// ---------------------------------------------------------------------------------------------------------
// Construction

hierarchicalDigraph::hierarchicalDigraph(cipDescriptorAnalysis* analysis, mkMolecule* molecule, int atom,
                                         int ruleLevel, bool firstPair)
    : m_atom(atom), m_ruleLevel(ruleLevel), m_molecule(molecule), m_serial(analysis->NextSerial()),
      m_analysis(analysis), m_firstPair(firstPair) {
    // This constructor sets a value but grows no branches. Atom -1 has no entry in the molecule,
    // so it gets the placeholder -1.0, which digraphLeaf then overwrites with the value it was
    // given.
    m_value = atom == -1 ? -1.0 : GetRankValue(atom);
}

hierarchicalDigraph::hierarchicalDigraph(cipDescriptorAnalysis* analysis, mkMolecule* molecule, int atom,
                                         Path& path, int ruleLevel, bool firstPair, int throughAtom)
    : m_atom(atom), m_ruleLevel(ruleLevel), m_molecule(molecule), m_serial(analysis->NextSerial()),
      m_analysis(analysis), m_firstPair(firstPair) {
    // The destructor does not run for an object whose constructor throws, so branches already
    // attached must be released here before the exception moves on.
    try {
        Grow(path, throughAtom);
    } catch (...) {
        for (hierarchicalDigraph* b : m_branches)
            delete b;
        m_branches.clear();
        throw;
    }
}

// Shallow copy: the branch list is duplicated but the nodes stay shared and keep pointing to their
// old parent. The source must outlive the copy, and SetRuleLevel on the copy also changes the
// shared nodes. A fresh serial keeps its stored comparisons apart from those of the source.
hierarchicalDigraph::hierarchicalDigraph(const hierarchicalDigraph& other)
    : m_atom(other.m_atom), m_value(other.m_value), m_ruleLevel(other.m_ruleLevel),
      m_dupDistance(other.m_dupDistance), m_molecule(other.m_molecule), m_branches(other.m_branches),
      m_serial(other.m_analysis->NextSerial()), m_analysis(other.m_analysis),
      m_sphereNodes(other.m_sphereNodes), m_sphereEnds(other.m_sphereEnds), m_parent(other.m_parent),
      m_firstPair(other.m_firstPair), m_auxDescriptor(other.m_auxDescriptor), m_isLeaf(other.m_isLeaf),
      m_ownsBranches(false) {}

hierarchicalDigraph::~hierarchicalDigraph() {
    if (!m_ownsBranches) return;
    for (hierarchicalDigraph* b : m_branches)
        delete b;
}

// A leaf stands for a duplicate, a hydrogen or an empty position. Its value comes from the caller
// because atom -1 cannot be looked up and an averaged duplicate matches no single element.
digraphLeaf::digraphLeaf(cipDescriptorAnalysis* analysis, mkMolecule* molecule, int atom, bool withinDepth,
                         double value, hierarchicalDigraph* parent, int ruleLevel, int dupDistance,
                         bool firstPair)
    : hierarchicalDigraph(analysis, molecule, atom, ruleLevel, firstPair) {
    m_isLeaf = true;
    m_value = value;
    m_parent = parent;
    m_dupDistance = dupDistance;
    // A duplicate of a real atom gets three zero-valued children as its substituents. Those
    // children have atom -1 and value 0.0, so they fail this test themselves and the recursion
    // ends after one step. Monovalent atoms have no further substituents to stand in for.
    if (value != 0.0 && atom != -1 && withinDepth && !IsMonovalent(atom)) {
        for (int k = 0; k < 3; ++k)
            m_branches.push_back(
                new digraphLeaf(analysis, molecule, -1, false, 0.0, this, ruleLevel, 99, false));
        SortBranches();
    }
}

// The groups are tested on the charge-corrected number, so Na+ (11 - 1 = 10) is caught by the
// noble gas test. An atom that cannot be found counts as not monovalent.
bool hierarchicalDigraph::IsMonovalent(int atom) const {
    const mkAtom* a = m_molecule->GetAtom(atom);
    if (!a) return false;
    const int c = Core(*a);
    return c == 1 || In(c, {3, 11, 19, 37, 55, 87}) || In(c, {9, 17, 35, 53, 85}) || IsNobleGas(c);
}

// The rank is the atomic number, except at rule level 2, where a mass label adds a small isotope
// term. Levels above 2 return to the plain number, so nodes must be re-evaluated whenever the
// level changes.
double hierarchicalDigraph::GetRankValue(int atom) const {
    const mkAtom* a = m_molecule->GetAtom(atom);
    if (!a) return 0.0;
    const int mass = a->m_mass & 0xFFFF;
    if (m_ruleLevel != 2 || mass == 0) return static_cast<double>(a->m_type);
    hv::gPeriodicTable->EnsureLoaded();
    const std::uint32_t element = static_cast<std::uint32_t>(a->m_type);
    const double standard = hv::gPeriodicTable->GetMass(element).GetValue();
    // A labelled atom weighs its isotope's exact mass and an unlabelled one the standard atomic mass: 16O
    // (15.9949) ranks below an oxygen of natural composition (15.9994). The mass number stands in for
    // isotopes the table does not list; the only isotope of a mono-isotopic element ties with it.
    double exact = mass;
    for (const hv::hvIsotope& isotope : hv::gPeriodicTable->GetElementByIndex(element).isotopes)
        if (isotope.massNumber == mass) exact = isotope.exactMass;
    const double excess = exact - standard;
    // Dividing by 100 keeps the isotope term far below the step between elements. For 13C,
    // 13.00335 - 12.011 = 0.99235 gives 6.0099, above unlabelled carbon at 6 and well below
    // nitrogen at 7.
    return a->m_type + (std::abs(excess) < 1e-6 ? 0.0 : excess / 100.0);
}

// Builds the subtree depth first. The path holds the chain of nodes from the start of growth down
// to the parent, and the growing constructor calls back into this method for the next atom, so
// children are complete and sorted before their parent sorts them.
void hierarchicalDigraph::Grow(Path& path, int throughAtom) {
    cipDescriptorAnalysis& an = *m_analysis;
    if (an.GrowthExhausted()) return;
    const int a = m_atom;
    if (a < 0 || a >= m_molecule->GetNA() || !m_molecule->GetAtom(a)) return;
    m_value = GetRankValue(a);
    const std::size_t length = path.size();
    const std::uint32_t depthLimit = an.m_depthLimit;
    // An atom already on the path must not grow again, or a ring would unroll without end. It
    // closes with three zero-valued leaves, or with nothing if it is monovalent or beyond the
    // depth limit.
    for (const hierarchicalDigraph* node : path) {
        if (node->m_atom != a) continue;
        if (!path.empty() && depthLimit < length) return;
        if (IsMonovalent(a)) return;
        for (int k = 0; k < 3; ++k)
            m_branches.push_back(
                new digraphLeaf(&an, m_molecule, -1, false, 0.0, this, m_ruleLevel, 99, false));
        SortBranches();
        return;
    }
    if (!path.empty() && depthLimit < length) {
        // The depth limit cut growth here, so the ancestors are flagged from the nearest upwards.
        // Each earlier pass also ran to the top of its path or to a flagged node, so everything
        // above a flagged node is flagged already and the walk can stop.
        for (std::size_t i = length; i-- > 0;) {
            if (path[i]->m_truncated) break;
            path[i]->m_truncated = true;
        }
        return;
    }
    m_parent = path.empty() ? nullptr : path.back();
    path.push_back(this);
    // The path is shared by the whole recursion, so this node has to leave it on normal return and
    // on an exception alike; otherwise siblings would see it as an ancestor.
    struct PathRestore {
        Path& p;
        ~PathRestore() { p.pop_back(); }
    } restore{path};
    // The count includes this node, which sits at index pathLength - 1; its children belong at
    // index pathLength. The depth test matches the one a child applies on entry, so duplicates and
    // real atoms stop expanding at the same depth.
    const int pathLength = static_cast<int>(path.size());
    const bool withinDepth = depthLimit >= static_cast<std::uint32_t>(pathLength);

    std::vector<int> ligands, bonds;
    const std::vector<int>* listed = an.GetLigandAtoms(a);
    const std::vector<int>* listedBonds = an.GetLigandBonds(a);
    // The two lists are read in parallel by index, so a listed order counts only if both have the
    // same length. Otherwise the plain neighbour list is used, and no ligand is marked as first
    // pair.
    const bool isListed = listed && !listed->empty() && listedBonds && listedBonds->size() == listed->size();
    if (isListed) {
        ligands = *listed;
        bonds = *listedBonds;
    } else {
        an.NeighbourList(a, ligands, bonds);
    }

    const mkAtom& self = *m_molecule->GetAtom(a);
    const int ca = Core(self);
    const int explicitA = an.ExplicitValence(a);
    int delocalized = 0;
    double delocalizedSum = 0.0;
    for (std::size_t j = 0; j < ligands.size(); ++j) {
        const int e = ligands[j];
        const int b = j < bonds.size() ? bonds[j] : -1;
        const bool firstPair = isListed && j <= 1;
        // A listed ligand of -1 is a hydrogen without an atom of its own, hence the fixed value
        // 1.0.
        if (e == -1) {
            m_branches.push_back(
                new digraphLeaf(&an, m_molecule, -1, false, 1.0, this, m_ruleLevel, 99, firstPair));
            continue;
        }
        if (e >= m_molecule->GetNA() || !m_molecule->GetAtom(e)) continue;
        const mkBond* bond = b >= 0 && b < m_molecule->GetNB() ? m_molecule->GetBond(b) : nullptr;
        const mkAtom& other = *m_molecule->GetAtom(e);
        // Bonds of a delocalised system duplicate as the system's Kekule forms do, whichever form (or the
        // aromatic one) is stored.
        const int kind = an.DuplicateKind(b);
        const int order = kind == kcipDuplicateDouble   ? kmkOrderDouble
                          : kind == kcipDuplicateSingle ? kmkOrderSingle
                          : bond                        ? bond->m_order
                                                        : 0;
        // The child receives the other end of the listed bond and treats it, like its parent's
        // atom, as the way it came from.
        const int through = isListed && bond ? bond->OtherAtom(e) : -1;
        // The atom the path came from gets no new branch, but the code below still runs for it, so
        // a double bond to the parent adds its duplicate on this side too.
        const bool back = m_parent && (e == m_parent->m_atom || e == throughAtom);
        if (!back) {
            int position = -1;
            // The search ends before index 0. A ring that closes on the start of the path
            // therefore goes to the growing constructor, whose path check ends it with three
            // zero-valued leaves. Other closures become duplicates whose distance is the index
            // found.
            for (int h = pathLength - 1; h > 0; --h)
                if (path[static_cast<std::size_t>(h)]->m_atom == e) {
                    position = h;
                    break;
                }
            if (position > 0) {
                m_branches.push_back(new digraphLeaf(&an, m_molecule, e, withinDepth, GetRankValue(e), this,
                                                     m_ruleLevel, position, firstPair));
            } else if (an.NeighbourCount(e) == 1 && other.m_type == 1 && (other.m_mass & 0xFFFF) == 0) {
                m_branches.push_back(
                    new digraphLeaf(&an, m_molecule, e, withinDepth, 1.0, this, m_ruleLevel, 99, firstPair));
            } else {
                m_branches.push_back(
                    new hierarchicalDigraph(&an, m_molecule, e, path, m_ruleLevel, firstPair, through));
            }
        }
        // Averaged bonds add no duplicate of their own; they feed one shared leaf after the loop.
        // The parent counts as well, since this runs for the way back too.
        if (kind == kcipDuplicateAveraged) {
            ++delocalized;
            delocalizedSum += GetRankValue(e);
            continue;
        }
        if (order != kmkOrderSingle) {
            const int ce = Core(other);
            auto pnicogen = [](int c) { return In(c, {7, 15, 33, 51, 83}); };
            auto chalcogen = [](int c) { return In(c, {8, 16, 34, 52}); };
            auto partner = [](int c) { return In(c, {7, 8, 15, 16, 33, 34, 51, 52, 83}); };
            // Multiple bonds between these elements are treated as single. S=O has cores 16 and 8
            // and gets no duplicate, while C=O does, because carbon is no partner for the
            // chalcogen test.
            const bool hypervalent = (pnicogen(ce) && an.ExplicitValence(e) > 3) ||
                                     (pnicogen(ca) && explicitA > 3) || (chalcogen(ca) && partner(ce)) ||
                                     (chalcogen(ce) && partner(ca));
            if (hypervalent) {
                // If hydrogens and explicit valence add up to 4, a zero-valued leaf takes the
                // place of the omitted duplicate.
                if (!back && an.ImplicitHydrogens(a) + explicitA == 4)
                    m_branches.push_back(new digraphLeaf(&an, m_molecule, -1, false, 0.0, this, m_ruleLevel,
                                                         pathLength + 1, false));
                continue;
            }
        }
        const int duplicates = order == kmkOrderDouble   ? 1
                               : order == kmkOrderTriple ? 2
                               : order == kmkOrderFourth ? 3
                                                         : 0;
        // One duplicate is added per bond order above single. With pathLength 3, a duplicate of
        // the parent gets distance 2 and that of a child 4, so the one nearer the start ranks
        // higher.
        for (int k = 0; k < duplicates; ++k)
            m_branches.push_back(new digraphLeaf(&an, m_molecule, e, withinDepth, GetRankValue(e), this,
                                                 m_ruleLevel, back ? pathLength - 1 : pathLength + 1, false));
    }
    const int parentSlot = m_parent ? 1 : 0;
    // The parent occupies one of four positions, so the averaged leaf is added only while one is
    // free. Neighbours of 6 and 7 give 13 / 2 = 6.5.
    if (delocalized > 0 && static_cast<int>(m_branches.size()) + parentSlot <= 3)
        m_branches.push_back(new digraphLeaf(&an, m_molecule, -1, false, delocalizedSum / delocalized, this,
                                             m_ruleLevel, pathLength, false));
    for (int k = 0; k < an.GetExtraHydrogens(a); ++k) {
        if (delocalized > 0 && static_cast<int>(m_branches.size()) + parentSlot > 3) break;
        m_branches.push_back(new digraphLeaf(&an, m_molecule, -1, false, 1.0, this, m_ruleLevel, 99, false));
    }
    // Nodes with substituents are filled up to four positions with zero-valued leaves. A node
    // without branches stays empty, as a terminal atom should.
    if (!m_branches.empty())
        while (static_cast<int>(m_branches.size()) + parentSlot <= 3)
            m_branches.push_back(
                new digraphLeaf(&an, m_molecule, -1, false, 0.0, this, m_ruleLevel, 99, false));
    SortBranches();
}

// ---------------------------------------------------------------------------------------------------------
// Rule levels, sorting, spheres

void hierarchicalDigraph::SetRuleLevel(int level) {
    // The early return relies on a subtree sharing one level, since the children are not visited.
    if (level == m_ruleLevel) return;
    m_ruleLevel = level;
    // The level has to be stored first because GetRankValue reads it. Leaves with atom -1 keep the
    // value they were built with.
    if (m_atom != -1) m_value = GetRankValue(m_atom);
    for (hierarchicalDigraph* b : m_branches)
        b->SetRuleLevel(level);
    // Isotope masses reorder branches anywhere in the digraph, so rule 2 sorts every node again (its
    // children first) and spheres compare in the new order; later levels reorder only undecided centres.
    if (m_atom != -1 && (level == 2 || m_analysis->GetAtomCode(m_atom) == kcipUndetermined)) SortBranches();
}

void hierarchicalDigraph::SortBranches() {
    // Insertion sort: at most a handful of branches, and it needs no more of the comparison than it gives.
    for (std::size_t i = 1; i < m_branches.size(); ++i) {
        for (std::size_t j = i; j > 0 && m_branches[j]->Compare(m_branches[j - 1], 5) < 0; --j)
            std::swap(m_branches[j], m_branches[j - 1]);
    }
    // The spheres are stored flat: m_sphereNodes holds them one after another and m_sphereEnds[k]
    // marks where sphere k stops. They copy the order of the branches' own spheres, so the
    // branches must be up to date before this runs.
    m_sphereNodes.clear();
    m_sphereEnds.clear();
    std::size_t deepest = 0, nodes = 0;
    for (const hierarchicalDigraph* b : m_branches) {
        deepest = std::max(deepest, b->SphereCount());
        // The extra one is the branch itself, which its own list leaves out: three branches with
        // 3, 0 and 0 nodes below them need 6 entries.
        nodes += b->m_sphereNodes.size() + 1;
    }
    m_sphereNodes.reserve(nodes);
    m_sphereEnds.reserve(deepest);
    for (std::size_t k = 0; k < deepest; ++k) {
        // Branches are sorted in ascending order, so walking backwards puts the nodes of the
        // highest branch first and Compare meets them first.
        for (std::size_t i = m_branches.size(); i-- > 0;) {
            const hierarchicalDigraph* b = m_branches[i];
            if (k >= b->SphereCount()) continue;
            const auto sphere = b->Sphere(k);
            m_sphereNodes.insert(m_sphereNodes.end(), sphere.begin(), sphere.end());
        }
        m_sphereEnds.push_back(static_cast<std::uint32_t>(m_sphereNodes.size()));
    }
}

// A multiply bonded neighbour can appear both as a real branch and as a duplicate leaf. The real
// branch wins; a leaf is returned only if there is no other match, and null if the atom is absent.
hierarchicalDigraph* hierarchicalDigraph::FindBranch(int atom) const {
    hierarchicalDigraph* leaf = nullptr;
    for (hierarchicalDigraph* b : m_branches) {
        if (b->m_atom != atom) continue;
        if (!b->IsLeaf()) return b;
        leaf = b;
    }
    return leaf;
}

std::vector<int> hierarchicalDigraph::GetBranchAtoms() const {
    std::vector<int> atoms;
    // The order is highest rank first. Leaves without an atom appear as -1.
    for (std::size_t i = m_branches.size(); i-- > 0;)
        atoms.push_back(m_branches[i]->m_atom);
    return atoms;
}

bool hierarchicalDigraph::HasDistinctBranches() {
    if (m_branches.size() != 4) return false;
    bool distinct = true;
    // The branches are sorted, so comparing neighbours is enough to find any tie.
    for (int i = 0; i < 3 && distinct; ++i)
        if (m_branches[static_cast<std::size_t>(i)]->Compare(m_branches[static_cast<std::size_t>(i) + 1],
                                                             5) >= 0)
            distinct = false;
    if (distinct) return true;
    // A spiro-like centre: two pairs of equal branches, one pair in each ring.
    if (m_atom < 0 || !m_analysis->IsRingAtom(m_atom)) return false;
    auto& b = m_branches;
    // The equal pairs must lie in the centre's rings, one of each pair in each ring: two equal ligands
    // outside the rings (the oxo groups of a ring sulfone) or in one ring (the spiro atom of
    // spiro[4.5]decane) leave the centre without stereo.
    for (const hierarchicalDigraph* branch : b)
        if (branch->m_atom < 0 || !m_analysis->ShareRing(m_atom, branch->m_atom)) return false;
    if (b[0]->Compare(b[1], 5) != 0 || b[2]->Compare(b[3], 5) != 0 || b[1]->Compare(b[2], 5) == 0)
        return false;
    if (m_analysis->ShareRing(b[0]->m_atom, b[1]->m_atom) ||
        m_analysis->ShareRing(b[2]->m_atom, b[3]->m_atom))
        return false;
    // If b[0] shares a ring with b[3], the swap brings that ring mate to index 2. This is allowed
    // because b[2] and b[3] tie, so the ascending order still holds.
    if (b[0]->m_atom >= 0 && b[3]->m_atom >= 0 && m_analysis->ShareRing(b[0]->m_atom, b[3]->m_atom))
        std::swap(b[2], b[3]);
    return true;
}

// Reports a tie in which at least one branch was cut by the depth limit, so deeper growth could
// still separate the two. Ties between uncut branches do not count.
bool hierarchicalDigraph::TieTouchesTruncation() {
    if (m_branches.size() != 4 || HasDistinctBranches()) return false;
    for (std::size_t i = 0; i + 1 < m_branches.size(); ++i) {
        hierarchicalDigraph* x = m_branches[i];
        hierarchicalDigraph* y = m_branches[i + 1];
        if (x->Compare(y, 5) >= 0 && (x->m_truncated || y->m_truncated)) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// Comparison

int hierarchicalDigraph::Compare(hierarchicalDigraph* other, int ruleLevel) {
    if (other == this) return 0;
    // The node's own level caps the request: a call with 5 on a digraph at level 1 compares by
    // level 1.
    const int r = ruleLevel < m_ruleLevel ? ruleLevel : m_ruleLevel;
    int stored = 0, storedLevel = 0;
    // A decision made at a lower level holds at higher ones, because later rules only break ties.
    // A stored tie is valid for its own level alone; at a higher level the comparison runs again.
    if (m_analysis->FindComparison(m_serial, other->m_serial, stored, storedLevel) && storedLevel <= r) {
        if (stored != 0) return stored;
        if (storedLevel == r) return 0;
    }
    // Ranking values, sphere by sphere.
    const std::size_t spheres = std::min(SphereCount(), other->SphereCount());
    for (std::size_t k = 0; k < spheres; ++k) {
        const auto sa = Sphere(k);
        const auto sb = other->Sphere(k);
        const std::size_t common = std::min(sa.size(), sb.size());
        for (std::size_t j = 0; j < common; ++j) {
            const hierarchicalDigraph* a = sa[j];
            const hierarchicalDigraph* b = sb[j];
            int result = 0;
            // Between children of the same parent, the first-pair flag is decided before the
            // values, and the flagged one ranks lower.
            if (a->m_parent && a->m_parent == b->m_parent && a->m_firstPair != b->m_firstPair)
                result = a->m_firstPair ? -1 : 1;
            else if (a->m_value != b->m_value)
                result = a->m_value > b->m_value ? 1 : -1;
            if (result != 0) {
                // The result is kept for the two nodes that differ as well as for the roots being
                // compared, so a later comparison of those nodes can be answered directly.
                m_analysis->StoreComparison(a->m_serial, b->m_serial, result, r);
                m_analysis->StoreComparison(m_serial, other->m_serial, result, r);
                return result;
            }
        }
        // With all shared positions equal, the larger sphere ranks higher. This must come before
        // the next sphere is looked at, as nearer differences take precedence.
        if (sa.size() != sb.size()) {
            const int result = sa.size() > sb.size() ? 1 : -1;
            m_analysis->StoreComparison(m_serial, other->m_serial, result, r);
            return result;
        }
    }
    if (SphereCount() != other->SphereCount()) {
        const int result = SphereCount() > other->SphereCount() ? 1 : -1;
        m_analysis->StoreComparison(m_serial, other->m_serial, result, r);
        return result;
    }
    // Duplicate distances: real atoms before duplicates, duplicates of nearer atoms before farther ones.
    for (std::size_t k = 0; k < spheres; ++k) {
        const auto sa = Sphere(k);
        const auto sb = other->Sphere(k);
        const std::size_t common = std::min(sa.size(), sb.size());
        for (std::size_t j = 0; j < common; ++j) {
            const int da = sa[j]->GetDupDistance(), db = sb[j]->GetDupDistance();
            if (da == db) continue;
            const int result = da < db ? 1 : -1;
            m_analysis->StoreComparison(sa[j]->m_serial, sb[j]->m_serial, result, r);
            m_analysis->StoreComparison(m_serial, other->m_serial, result, r);
            return result;
        }
    }
    // Levels 1 and 2 end in a tie here. The tie is stored with its level, so repeating the
    // question does not walk the spheres again.
    const int result = r >= 3 ? CompareStages(other, r) : 0;
    m_analysis->StoreComparison(m_serial, other->m_serial, result, r);
    return result;
}

// Level 3 compares double bonds; level 4 puts stereogenic units before them and reference
// descriptors after; level 5 leaves the double bonds out. The first stage with a difference wins.
int hierarchicalDigraph::CompareStages(hierarchicalDigraph* other, int r) {
    if (r >= 4) {
        const int units = CompareStereogenicUnits(other);
        if (units != 0) return units;
    }
    if ((r == 3 || r == 4) && m_atom != -1) {
        bool decided = false;
        const int bonds = CompareDoubleBonds(other, r, decided);
        // The flag is separate from the result, so the double bond stage can end the comparison
        // whatever value it returns.
        if (decided) return bonds;
    }
    if (r >= 4 && m_atom != -1) return CompareReferenceDescriptors(other, r);
    return 0;
}
