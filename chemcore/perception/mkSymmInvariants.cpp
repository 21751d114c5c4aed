// The seed of the symmetry perception: the atoms and bonds that take part, the groups that must be kept
// apart, the atom invariants of the first partition and the bond codes of the neighbour table.
#include <algorithm>
#include <cmath>
#include <map>

#include "chemcore/molutil/mkHydrogenSelections.h"
#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkVal.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/perception/mkRingInfo.h"
#include "chemcore/perception/mkSymmetry.h"
#include "chemcore/perception/mkTautomer.h"
#include "hvutil/PeriodicTable.h"

namespace {

// Packs an atom's properties into one integer, so that sorting the integers yields the first
// classes of a symmetry refinement. SelectSubsets must run first, because the later stages read
// its m_asAtoms, m_bsBonds and m_bsOrderIgnored. CollectGroups then stores groups in m_partition,
// and BuildInitialPartition sorts the atoms by invariant and splits the classes by label and by
// those groups, so it must follow CollectGroups. BuildNeighborTable turns bonds into the codes
// that later weight each neighbour's class. Apart from kmkEquivTautomeric, which changes how
// hydrogens and bonds are read, a set kmkEquiv bit leaves a property out.
std::size_t U(int i) {
    return static_cast<std::size_t>(i);
}

// The subsets of the invariant functions: the default-subset rule, less the hydrogen atoms and their bonds
// when neither was given.
void ResolveSubsets(mkMolecule& molecule, const mkSet* atoms, const mkSet* bonds, mkSet& A, mkSet& B) {
    mkSymmSubsets(molecule, atoms, bonds, A, B);
    if (!atoms && !bonds) {
        mkVal& val = *molecule.GetVal();
        // Atoms and bonds go together: with the hydrogen bonds left in B, the degree that
        // mkAtomInvariants64 counts from B would still include them.
        if (!val.m_hydrogens.IsEmpty()) {
            A.RemoveAll(val.m_hydrogens);
            B.RemoveAll(val.m_hydrogenBonds);
        }
    }
}

// The hydrogen count an invariant uses.
class HydrogenCounts {
public:
    HydrogenCounts(mkMolecule& molecule, std::int32_t modes) : m_molecule(molecule) {
        // In tautomeric mode the counts of the whole molecule are fetched once here and the call
        // operator just indexes m_total; otherwise nothing is stored and each call reads the
        // molecule.
        if (modes & kmkEquivTautomeric) {
            std::vector<std::int32_t> implicit;
            mkGetHydrogenCounts(molecule, implicit, m_total, 0x8);
            m_mobile = true;
        }
    }
    int operator()(int atom) const {
        if (m_mobile) return m_total[U(atom)];
        const mkAtom& a = *m_molecule.GetAtom(atom);
        mkVal& val = *m_molecule.GetVal();
        // A label count of 0 counts as given; only a negative one falls back to the implicit
        // count. The low four bits of m_hCounts are added in both cases, so a label count of 2
        // with low bits of 1 gives 3.
        const int h = a.m_labelHCount >= 0 ? a.m_labelHCount : val.GetImplicitHCount(atom);
        return h + (val.m_hCounts[U(atom)] & 0xF);
    }

private:
    mkMolecule& m_molecule;
    std::vector<std::int32_t> m_total;
    bool m_mobile = false;
};

// The atoms of the reaction's current centre record (empty unless the molecule is a reaction and the mode
// and level ask for it).
mkSet CentreAtoms(mkMolecule& molecule, std::int32_t modes, std::uint16_t level) {
    if ((modes & kmkEquivReactionCenters) || !molecule.IsReaction() || level < 13) return mkSet(0);
    return molecule.GetCenterAtoms(-1);
}

} // namespace

// Rounds the stored mass minus the table mass to the nearest integer, halves away from zero, since
// the cast alone would truncate. With a table mass of 12.011, a stored 13 gives 0.989 + 0.5 =
// 1.489, hence 1. No stored mass, or a type outside 1 to 111, gives 0, which callers cannot tell
// from a true difference of 0.
int mkMassDifference(const mkAtom& atom) {
    const int mass = atom.m_mass & 0xFFFF;
    if (mass == 0 || atom.m_type < 1 || atom.m_type > 111) return 0;
    hv::gPeriodicTable->EnsureLoaded();
    const double d = mass - hv::gPeriodicTable->GetMass(static_cast<std::uint32_t>(atom.m_type)).GetValue();
    return static_cast<int>(d > 0 ? d + 0.5 : d - 0.5);
}

// Fields from the top: type from bit 24, charge in bits 18 to 23, radical in 16 and 17, bond count
// in 13 to 15, hydrogens in 9 to 12, mass difference in 4 to 8, the upper half of m_mass from bit
// 1, centre flag in bit 0. Type 6 with two bonds and two hydrogens gives 0x06004400. An ignored
// property leaves its field 0, and atoms outside the subset stay 0. Moving a field changes the
// class order, because the partition sorts by these numbers.
void mkAtomInvariants32(mkMolecule& molecule, std::int32_t modes, std::vector<std::int32_t>& out,
                        const mkSet* atoms, const mkSet* bonds, std::uint16_t level) {
    mkSet A, B;
    ResolveSubsets(molecule, atoms, bonds, A, B);
    out.assign(U(molecule.GetNA()), 0);
    mkAlf& alf = *molecule.GetAlf();
    mkVal& val = *molecule.GetVal();
    const HydrogenCounts hydrogens(molecule, modes);
    const mkSet centre = CentreAtoms(molecule, modes, level);
    for (int a = A.Next(-1); a >= 0; a = A.Next(a)) {
        const mkAtom& atom = *molecule.GetAtom(a);
        std::uint32_t v = 0;
        if (!(modes & kmkEquivAtomType)) v = static_cast<std::uint32_t>(atom.m_type) << 24;
        if (!(modes & kmkEquivCharge)) {
            // Negative charges are stored as six-bit two's complement, so -1 becomes 63. The clamp
            // to -15 to 15 leaves 0x30 unused, and the marker value 4095 takes it. Other values
            // above 4093 leave the field at 0, like an uncharged atom.
            if (atom.m_charge <= 4093) {
                const int q = std::clamp(atom.m_charge, -15, 15);
                v = (v & ~(0x3Fu << 18)) | ((static_cast<std::uint32_t>(q) & 0x3Fu) << 18);
            } else if (atom.m_charge == 4095) {
                v = (v & ~(0x3Fu << 18)) | (0x30u << 18);
            }
        }
        if (!(modes & kmkEquivRadical))
            v = (v & ~(0x3u << 16)) | ((static_cast<std::uint32_t>(atom.m_radical) & 0x3u) << 16);
        if (!(modes & kmkEquivNoDegree)) {
            // Intersection yields a separate set, so the removal below does not touch the
            // molecule's own lists. Hydrogen bonds are dropped even when the caller's subset holds
            // them; those hydrogens are meant to show up in the count field instead.
            mkSet atomBonds = alf.GetAtomBondSet(a).Intersection(B);
            atomBonds.RemoveAll(val.m_hydrogenBonds);
            const int n = std::min(atomBonds.Count(), 7);
            v = (v & ~(0x7u << 13)) | (static_cast<std::uint32_t>(n) << 13);
            if (!(modes & (kmkEquivAtomType | kmkEquivNoDegree | kmkEquivBondType))) {
                const int h = std::clamp(hydrogens(a), 0, 15);
                v = (v & ~(0xFu << 9)) | (static_cast<std::uint32_t>(h) << 9);
            }
        }
        // A stored mass whose difference rounds to 0 must still differ from no mass at all, so an
        // empty upper half is replaced by 3. A difference of 1 with an empty upper half adds 1 <<
        // 4 and 3 * 2, that is 22.
        if (!(modes & kmkEquivIsotopy) && atom.m_mass != 0) {
            std::uint32_t q = static_cast<std::uint32_t>(atom.m_mass) >> 16;
            if ((atom.m_mass & 0xFFFF) != 0) {
                const int d = std::clamp(mkMassDifference(atom), -16, 15);
                v = (v & ~(0x1Fu << 4)) | ((static_cast<std::uint32_t>(d) & 0x1Fu) << 4);
                if (q == 0) q = 3;
            }
            if (q != 0) v = (v & ~0xEu) | (q * 2);
        }
        if (centre.IsMember(a)) v |= 1u;
        out[U(a)] = static_cast<std::int32_t>(v);
    }
}

// The counterpart of mkAtomInvariants32 that BuildInitialPartition uses below level 13. The upper
// word holds the bond count modulo 32 and the type from bit 15, so it decides the order before
// anything in the lower word. The bond count here includes hydrogen bonds that are in B, and
// hydrogen counts enter only from level 12 on.
void mkAtomInvariants64(mkMolecule& molecule, std::int32_t modes, std::vector<std::uint64_t>& out,
                        const mkSet* atoms, const mkSet* bonds, std::uint16_t level, int marks) {
    mkSet A, B;
    ResolveSubsets(molecule, atoms, bonds, A, B);
    out.assign(U(molecule.GetNA()), 0);
    mkAlf& alf = *molecule.GetAlf();
    mkPercep* percep = molecule.GetPercep();
    const HydrogenCounts hydrogens(molecule, modes);
    const mkSet centre = CentreAtoms(molecule, modes, level);
    mkSet mark0, mark1;
    // Mark bit 1 flags atoms on non-single bonds of the subset. Mark bit 2 uses delocalised bonds
    // of the whole molecule, not limited to B. Without perception data both sets stay empty and no
    // mark is set.
    if (percep && (marks & 1)) mark0 = alf.GetBondAtoms(percep->m_bsNonSingle.Intersection(B));
    if (percep && (marks & 2))
        mark1 = alf.GetBondAtoms(percep->m_bsDelocOrder.Union(percep->GetDelocalizedBondSet(true, true)));
    for (int a = A.Next(-1); a >= 0; a = A.Next(a)) {
        const mkAtom& atom = *molecule.GetAtom(a);
        std::uint32_t h = 0, l = 0;
        if (!(modes & kmkEquivNoDegree))
            h = static_cast<std::uint32_t>(alf.GetAtomBondSet(a).CountCommon(B)) % 32;
        if (!(modes & kmkEquivAtomType)) {
            h = (h & ~(0xFFu << 15)) | ((static_cast<std::uint32_t>(atom.m_type) % 256) << 15);
            if (!(modes & (kmkEquivAtomType | kmkEquivNoDegree | kmkEquivBondType)) && level >= 12)
                l = (l & ~(0xFu << 4)) | ((static_cast<std::uint32_t>(hydrogens(a)) % 16) << 4);
        }
        if (!(modes & kmkEquivIsotopy)) {
            l = (l & ~(0x7Fu << 15)) | ((static_cast<std::uint32_t>(mkMassDifference(atom)) % 128) << 15);
            std::uint32_t q = static_cast<std::uint32_t>(atom.m_mass) >> 16;
            // Unlike the 32-bit form, an upper half of 1 is also turned into 3 here when a mass is
            // stored, so 0 and 1 give the same invariant.
            if ((atom.m_mass & 0xFFFF) != 0 && q <= 1) q = 3;
            if (q != 0) l = (l & ~(0x7u << 22)) | ((q % 8) << 22);
        }
        if (!(modes & kmkEquivCharge) && (atom.m_charge <= 4093 || atom.m_charge == 4095))
            l |= static_cast<std::uint32_t>(atom.m_charge) << 10;
        if (!(modes & kmkEquivRadical))
            l = (l & ~(0x3u << 8)) | ((static_cast<std::uint32_t>(atom.m_radical) & 0x3u) << 8);
        if (centre.IsMember(a)) l |= 1u << 2;
        if (mark0.IsMember(a)) l |= 1u << 3;
        if (mark1.IsMember(a)) l |= 1u << 1;
        out[U(a)] = (static_cast<std::uint64_t>(h) << 32) | l;
    }
}

// Writes one mask per bond, with bit o set for order o: order 2 gives 4. Kinds 1 and 2 give
// delocalised bonds 64, each from its own perceived set, and other bonds their stored order. Kind
// 3 ignores the stored order and gives 64 or 2. Other kinds use the stored order alone. Bonds
// outside the subset stay 0.
void mkBondOrderBits(mkMolecule& molecule, std::vector<std::uint8_t>& out, int kind, const mkSet* bonds) {
    out.assign(U(molecule.GetNB()), 0);
    mkSet B;
    if (bonds) {
        B = *bonds;
    } else {
        B.ResetSize(molecule.GetNB());
        B.Fill(molecule.GetNB());
    }
    mkSet deloc;
    if (kind >= 1 && kind <= 3) {
        mkPercep* percep = molecule.GetPercep();
        if (percep) deloc = kind == 1 ? percep->m_bsDelocalized : percep->GetDelocalizedBondSet(true, true);
    }
    for (int b = B.Next(-1); b >= 0 && b < molecule.GetNB(); b = B.Next(b)) {
        const mkBond* bond = molecule.GetBond(b);
        if (!bond) continue;
        int o = bond->m_order;
        if (kind == 3) {
            o = deloc.IsMember(b) ? 6 : 1;
        } else if ((kind == 1 || kind == 2) && deloc.IsMember(b)) {
            out[U(b)] = 64;
            continue;
        }
        // A listed order sets one bit per allowed order below 8, so a list of 1 and 2 gives 6. A
        // bond with this order that is no query bond has no list to read and gets 0.
        if (o == kmkOrderList) {
            std::uint8_t bits = 0;
            if (bond->IsQuery()) {
                const mkSet& orders = static_cast<const mkQueryBond*>(bond)->m_qOrders;
                for (int k = orders.Next(-1); k >= 0 && k < 8; k = orders.Next(k))
                    bits = static_cast<std::uint8_t>(bits | (1u << k));
            }
            out[U(b)] = bits;
        } else if (o == 0) {
            out[U(b)] = 255;
        } else {
            out[U(b)] = static_cast<std::uint8_t>(o >= 0 && o < 8 ? 1u << o : 0u);
        }
    }
}

// Each call allocates and clears an array for all bonds of the molecule to read one entry; in a
// loop over many bonds, call mkBondOrderBits once instead.
std::uint8_t mkBondOrderBitsOf(mkMolecule& molecule, int bond, int kind) {
    std::vector<std::uint8_t> out;
    mkSet one(molecule.GetNB());
    one.SetMember(bond);
    mkBondOrderBits(molecule, out, kind, &one);
    return bond >= 0 && U(bond) < out.size() ? out[U(bond)] : 0;
}

// Packs type, mass difference, radical and charge into bits 0 to 7, 8 to 15, 16 and 17, and 18 to
// 22. The unsigned casts make negative values wrap, so charge -1 becomes 31. Type 6, difference 1
// and charge -1 give 6 + 256 + 65536 * 124 = 8126726; out2 keeps the low half, 262. Either output
// may be null, and missing atoms keep 0.
void mkAtomElementCodes(mkMolecule& molecule, std::vector<std::int32_t>* out1,
                        std::vector<std::int32_t>* out2) {
    const int n = molecule.GetNA();
    if (out1) out1->assign(U(n), 0);
    if (out2) out2->assign(U(n), 0);
    for (int i = 0; i < n; ++i) {
        const mkAtom* atom = molecule.GetAtom(i);
        if (!atom) continue;
        const auto d = static_cast<std::uint32_t>(mkMassDifference(*atom));
        const std::uint32_t code = static_cast<std::uint32_t>(atom->m_type) % 256 + 256 * (d % 256) +
                                   65536 * (static_cast<std::uint32_t>(atom->m_radical) % 4 +
                                            4 * (static_cast<std::uint32_t>(atom->m_charge) % 32));
        if (out1) (*out1)[U(i)] = static_cast<std::int32_t>(code);
        if (out2) (*out2)[U(i)] = static_cast<std::int32_t>(code % 65536);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Stages of the symmetry object

void mkSymm_Imp::SelectSubsets(const mkSet& atoms, const mkSet& bonds) {
    m_asAtoms = atoms;
    m_asAtoms.Resize(m_atomCount);
    m_bsBonds = bonds;
    m_bsBonds.Resize(m_bondCount);
    // With bond types ignored, BuildNeighborTable picks its code before it would look at this set,
    // so the set is left empty.
    if (m_modes & kmkEquivBondType) {
        m_bsOrderIgnored.ResetSize(m_bondCount);
    } else {
        m_bsOrderIgnored = m_bsBonds.Intersection(m_percep->m_bsAromatic);
        // An aromatic ring with a triple bond keeps its written orders: all bonds of the first
        // basis ring found for that bond leave the set. The triple bonds are copied beforehand, so
        // these removals do not disturb the loop.
        const mkSet triples = m_bsOrderIgnored.Intersection(m_percep->m_bsTriple);
        for (int b = triples.Next(-1); b >= 0; b = triples.Next(b)) {
            const mkSet rings = m_rings->GetRingsContaining(b, kmkRingsBasis);
            const int r = rings.Next(-1);
            if (r >= 0) m_bsOrderIgnored.RemoveAll(m_rings->GetRingBonds(r));
        }
    }
    std::uint32_t options = 0x1 | 0x2;
    if (!(m_modes & kmkEquivCharge)) options |= 0x8 | 0x10;
    if (!(m_modes & kmkEquivIsotopy)) options |= 0x20;
    const mkSet hydrogens = mkSelectSuppressibleHydrogens(*m_molecule, options);
    for (int h = hydrogens.Next(-1); h >= 0; h = hydrogens.Next(h)) {
        if (!m_asAtoms.IsMember(h)) continue;
        m_asAtoms.SetMember(h, false);
        // The bond must go with its hydrogen: the table's Build checks only a row's own atom
        // against the atom subset, so a remaining bond would still list the hydrogen in its
        // neighbour's row. The guard covers hydrogens without neighbours.
        if (m_adj->GetNumNeighbors(h) > 0) m_bsBonds.SetMember(m_adj->GetNeighborBond(h, 0), false);
    }
    const mkSet text = m_molecule->GetAtomsOfElement(232, false);
    m_asAtoms.RemoveAll(text);
    m_bsBonds.RemoveAll(m_alf->GetAtomBonds(text));
}

// Starts from the caller's groups and appends the derived ones, so a repeated call rebuilds the
// lists instead of growing them. Resetting m_groupsPrepared makes the next SplitByGroups derive
// its working groups anew.
void mkSymm_Imp::CollectGroups() {
    auto setLess = [](const mkSet& a, const mkSet& b) { return mkSetCompareMembers(a, b) < 0; };
    std::map<mkSet, mkSet, decltype(setLess)> listGroups(setLess);
    std::map<int, mkSet> atomGroups, bondGroups;
    mkSet generic(m_atomCount);
    std::vector<mkSetArray>& partAtoms = m_partition.m_atomGroups;
    std::vector<mkSetArray>& partBonds = m_partition.m_bondGroups;
    partAtoms.clear();
    partBonds.clear();
    m_partition.m_groups.clear();
    m_partition.m_groupsPrepared = false;
    partAtoms.insert(partAtoms.end(), m_atomGroupsArg.begin(), m_atomGroupsArg.end());
    partBonds.insert(partBonds.end(), m_bondGroupsArg.begin(), m_bondGroupsArg.end());
    auto join = [](auto& groups, const auto& key, int member, int size) {
        auto it = groups.find(key);
        if (it == groups.end()) it = groups.emplace(key, mkSet(size)).first;
        it->second.SetMember(member);
    };
    static const int kGenericElements[] = {220, 221, 222, 223, 224, 229, 233, 235, 236, 237, 238, 239, 245};
    if (!(m_modes & kmkEquivGenerics)) {
        for (int i = 0; i < m_atomCount; ++i) {
            mkAtom* atom = m_molecule->GetAtom(i);
            if (!atom) continue;
            // The tests exclude each other in this order. An element-list query atom is grouped
            // with atoms that have an equal list, a link node with those of equal repeat range,
            // and the generic types all share one group.
            if (atom->m_type == kmkElemList && atom->IsQuery()) {
                join(listGroups, static_cast<mkQueryAtom*>(atom)->m_qTypes, i, m_atomCount);
            } else if (const mkQueryAtom* link = atom->AsLinkNode()) {
                const mkRange& r = link->m_repeatCount;
                // The range is packed as 256 * low + high, each brought into 0 to 255: 1 to 3
                // gives 259. The double modulo keeps negative bounds from giving a negative key.
                // An undefined lower bound gives 0.
                const int key = r.low == kmkRangeUndefined
                                    ? 0
                                    : 256 * (((r.low % 256) + 256) % 256) + (((r.high % 256) + 256) % 256);
                join(atomGroups, key, i, m_atomCount);
            } else if (std::find(std::begin(kGenericElements), std::end(kGenericElements), atom->m_type) !=
                       std::end(kGenericElements)) {
                generic.SetMember(i);
            }
        }
        if (!generic.IsEmpty()) {
            mkSetArray one(0, m_atomCount);
            one.InsertAt(0, generic);
            partAtoms.push_back(one);
        }
        for (int b = 0; b < m_bondCount; ++b)
            if (const mkBond* bond = m_molecule->GetBond(b); bond && bond->IsQuery())
                join(bondGroups, -1, b, m_bondCount);
    }
    // This runs in every mode, even when generics are ignored. Bonds with equal order masks share
    // a group; the masks lie in 0 to 255, clear of the key -1 used for query bonds. A query bond
    // with an order list can therefore be in two groups.
    for (int b = 0; b < m_bondCount; ++b)
        if (const mkBond* bond = m_molecule->GetBond(b); bond && bond->m_order == kmkOrderList)
            join(bondGroups, static_cast<int>(mkBondOrderBitsOf(*m_molecule, b, 0)), b, m_bondCount);
    if (!(m_modes & kmkEquivReactionCenters) && m_molecule->IsReaction() && m_level >= 13) {
        for (int b = 0; b < m_bondCount; ++b) {
            const mkBond* bond = m_molecule->GetBond(b);
            if (bond && bond->rxnCtrStatus != 0 && bond->rxnCtrStatus != 7)
                join(bondGroups, 512 + bond->rxnCtrStatus, b, m_bondCount);
        }
    }
    if (!(m_modes & kmkEquivConstraints)) {
        // Basis atoms are grouped by constraint kind, not by single constraint: two constraints of
        // one kind put their atoms into the same group. Negative basis entries are skipped.
        for (const mkConstraint& c : m_molecule->m_constraints) {
            const int n = c.NumBasisAtoms();
            for (int k = 0; k < n; ++k)
                if (c.m_basis[k] >= 0) join(atomGroups, 1000 + c.m_kind, c.m_basis[k], m_atomCount);
        }
    }
    // Each derived group becomes an array of one set, which SplitByGroups separates from the rest
    // of a cell. Sets sharing one array would instead be treated together. The maps are walked in
    // key order, and that order matters, because groups are applied one after another and a cell's
    // members of a group move to its front.
    auto append = [](std::vector<mkSetArray>& to, const mkSet& set, int size) {
        mkSetArray one(0, size);
        one.InsertAt(0, set);
        to.push_back(one);
    };
    for (const auto& [key, set] : listGroups)
        append(partAtoms, set, m_atomCount);
    for (const auto& [key, set] : atomGroups)
        append(partAtoms, set, m_atomCount);
    for (const auto& [key, set] : bondGroups)
        append(partBonds, set, m_bondCount);
}

void mkSymm_Imp::BuildInitialPartition() {
    std::vector<std::uint64_t> v;
    if (m_level >= 13) {
        std::vector<std::int32_t> inv;
        mkAtomInvariants32(*m_molecule, m_modes, inv, &m_asAtoms, &m_bsBonds, m_level);
        v.assign(inv.size(), 0);
        // Types from 128 up make the 32-bit value negative; going through an unsigned type keeps
        // the upper word 0 instead of filling it with sign bits.
        for (std::size_t i = 0; i < inv.size(); ++i)
            v[i] = static_cast<std::uint32_t>(inv[i]);
    } else {
        mkAtomInvariants64(*m_molecule, m_modes, v, &m_asAtoms, &m_bsBonds, m_level, 0);
    }
    m_partition.Init(v, &m_asAtoms, m_signedOrder);

    if (!(m_modes & kmkEquivRNumber)) {
        std::multimap<std::string, int> keys;
        for (int a : m_atomList) {
            const mkAtom& atom = *m_molecule->GetAtom(a);
            const char* prefix = atom.m_type == 220   ? "A"
                                 : atom.m_type == 229 ? "R"
                                 : atom.m_type == 243 ? "I"
                                                      : nullptr;
            if (!prefix) continue;
            // The key joins the type's prefix and the label in upper case, so type 229 with label
            // r1 gives RR1. An empty label is replaced by the prefix, giving RR.
            std::string key = std::string(prefix) + (atom.m_label.empty() ? prefix : atom.m_label);
            for (char& c : key)
                if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            keys.emplace(key, a);
        }
        // The map is sorted, so equal first and last keys mean that all keys are the same and the
        // labels separate nothing.
        if (!keys.empty() && keys.begin()->first != keys.rbegin()->first) {
            for (auto it = keys.begin(); it != keys.end(); it = keys.upper_bound(it->first)) {
                const auto range = keys.equal_range(it->first);
                // Adding the class count lifts the key's atoms above every current class while
                // keeping differences among them: with five classes, an atom of class 2 gets 7 and
                // the others stay at 5 or less. Init then renumbers, which is why the classes are
                // read again for each key. Below level 13 only the key's atoms get new values; the
                // rest keep those of the previous Init.
                if (m_level >= 13) {
                    for (int a = 0; a < m_atomCount; ++a)
                        v[U(a)] =
                            static_cast<std::uint64_t>(static_cast<std::int64_t>(m_partition.ClassOf(a)));
                    for (auto k = range.first; k != range.second; ++k)
                        v[U(k->second)] += static_cast<std::uint64_t>(m_partition.ClassCount());
                } else {
                    for (auto k = range.first; k != range.second; ++k)
                        v[U(k->second)] = static_cast<std::uint32_t>(m_partition.ClassOf(k->second) +
                                                                     m_partition.ClassCount());
                }
                m_partition.Init(v, &m_asAtoms, m_signedOrder);
            }
        }
    }
    // Init does not touch the group lists, so those stored by CollectGroups are still there. Bond
    // groups act through the end atoms of their bonds.
    if (!m_partition.m_atomGroups.empty() || !m_partition.m_bondGroups.empty())
        m_partition.SplitByGroups(*m_molecule);
}

// The codes become shifts in the refiner's neighbour sums, so changing one changes the class
// order. At level 13 and above the shift is the code times 4, or times 3 from 32 atoms on: a class
// 3 neighbour over a double bond, code 6, adds 3 << 24 in a small molecule.
void mkSymm_Imp::BuildNeighborTable() {
    std::vector<std::uint8_t> codes(U(m_bondCount), 0);
    mkTautomerAnalysis* tautomers = nullptr;
    if (m_level >= 14 && (m_modes & kmkEquivTautomeric)) tautomers = m_molecule->GetTautomerAnalysis(false);
    for (int b = m_bsBonds.Next(-1); b >= 0; b = m_bsBonds.Next(b)) {
        const int o = m_molecule->GetBond(b)->m_order;
        std::uint8_t code;
        // Tautomeric bonds get the code of order-ignored bonds, and this test comes before the
        // bond type mode, so they keep 4 even when all other bonds get 5.
        if (tautomers && tautomers->IsTautomericBond(b))
            code = 4;
        else if (m_level >= 13)
            code = (o == 5 || (m_modes & kmkEquivBondType))   ? 5
                   : (m_bsOrderIgnored.IsMember(b) || o == 6) ? 4
                   : (o >= 1 && o <= 4)                       ? static_cast<std::uint8_t>(o + 4)
                                                              : 3;
        else
            code = (m_modes & kmkEquivBondType)               ? 1
                   : (m_bsOrderIgnored.IsMember(b) || o == 6) ? 4
                   : (o >= 1 && o <= 4)                       ? static_cast<std::uint8_t>(o + 4)
                                                              : 3;
        codes[U(b)] = code;
    }
    m_neighbors.Build(*m_molecule, codes, &m_asAtoms, &m_bsBonds);
}
