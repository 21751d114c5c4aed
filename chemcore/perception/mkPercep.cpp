// Construction of the delocalisation perception: flag reset, the bond and atom classification passes, the
// dummy-atom systems, and the aromaticity of each ring block by pi-electron counting of its rings and of
// fused perimeters.
#include "chemcore/perception/mkPercep.h"

#include <algorithm>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkDelocAtom.h"
#include "chemcore/objects/mkGlobals.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkVal.h"
#include "chemcore/perception/mkRingInfo.h"
#include "chemcore/perception/mkRingTransit.h"

namespace {

bool InList(int z, std::initializer_list<int> list) {
    return std::find(list.begin(), list.end(), z) != list.end();
}

// Whether a flex bond's order list allows the order; a bond without a list allows none.
bool Allows(const mkBond& bond, int order) {
    return bond.IsQuery() && static_cast<const mkQueryBond&>(bond).m_qOrders.IsMember(order);
}

} // namespace

// The two values are query markers, not real charges: ClassifyAtoms leaves such atoms out of its
// three charge sets, and CountRingElectrons does not subtract them from the element number but
// tries shifts of up to two instead.
bool IsQueryCharge(int charge) {
    return charge == 4094 || charge == 4095;
}

bool IsPnictogen(int e) {
    return InList(e, {7, 15, 33, 51, 83});
}

// Returns how many pi electrons an atom gives to a ring, or -1 when its bonding fits none of the
// patterns. CountRingElectrons passes z already shifted by the charge; t is the number of
// connections, s, dd, tr and r count the ring bonds taken as single, double, triple and
// delocalised, x the delocalised bonds leaving the ring, and h the implicit hydrogens plus single
// bonds leaving it. A benzene CH has z 6, t 3, s 1, dd 1, h 1 and gives 1; the NH of pyrrole has z
// 7, t 3, s 2, h 1 and gives 2.
int AtomPiElectrons(int z, int t, int s, int dd, int tr, int r, int x, int h) {
    switch (z) {
    case 5:
        // An empty p orbital gives 0. The charged carbon of tropylium also lands here, as 6 minus
        // its charge of 1 is 5: with s 2 and h 1 the sum is 3.
        if (t == 3) return s + r + x + h == 3 ? 0 : -1;
        if (t == 2) return (s == 1 && dd == 1) || (s + dd == 1 && r == 1) ? 1 : -1;
        return -1;
    case 6:
        if (t == 3)
            return (s + x + h == 2 && dd == 1) || r + x == 3 || r >= 2 ||
                           (r == 1 && x + h == 1 && s + dd == 1)
                       ? 1
                       : -1;
        if (t == 2) {
            if ((s == 1 && tr == 1) || dd == 2) return 1;
            return s == 2 ? 2 : -1;
        }
        return -1;
    case 14:
    case 32:
        if (t == 3)
            return (s + x + h == 2 && dd == 1) || r + x == 3 || r >= 2 ||
                           (r == 1 && ((x == 1 && s + dd == 1) || (h == 1 && s == 1)))
                       ? 1
                       : -1;
        if (t == 2) return s == 2 ? 2 : -1;
        return -1;
    default:
        break;
    }
    // Three-connected nitrogen gives its lone pair. The heavier pnictogens with t 3 match neither
    // branch below and end at -1, so the phosphorus of phosphole is refused.
    if (z == 7 && t == 3) return s + r + x + h == 3 ? 2 : -1;
    if (IsPnictogen(z)) {
        if (t == 2)
            return (s == 1 && (dd == 1 || r == 1)) || (s != 1 && r == 1 && dd == 1) || r == 2 ? 1 : -1;
        if (t == 4 && z != 7)
            return (s + h == 3 && r + dd == 1) || (s + r + h == 3 && dd == 1) || (h == 2 && r == 2) ? 1 : -1;
        return -1;
    }
    if (IsChalcogen(z)) {
        // Furan oxygen, with two single ring bonds, gives 2. Pyrylium oxygen does not arrive here:
        // its charge turns 8 into 7, and it gives 1 as a two-connected nitrogen.
        if (t == 2) return s == 2 || dd == 2 || r == 2 || (s == 1 && r == 1) || (dd == 1 && r == 1) ? 2 : -1;
        if (t == 3)
            return x + h == 1 && ((s == 1 && dd == 1) || (s == 1 && r == 1) || (r == 1 && dd == 1)) ? 1 : -1;
        return -1;
    }
    return -1;
}

// ---------------------------------------------------------------------------------------------------------

mkPercep::mkPercep(mkAdj& table)
    : m_nAtoms(table.GetNumAtoms()), m_nBonds(table.GetNumBonds()), m_mol(table.GetMolecule()),
      m_adj(&table) {
    m_val = m_mol->GetVal();
    m_alf = table.GetAlf(false);
    m_rings = table.GetRingInfo();
    for (mkSet* s : {&m_asSingleBonded,     &m_asDoubleBonded,   &m_asTripleBonded,    &m_asNonSingleBonded,
                     &m_asMultiplyBonded,   &m_asDelocalized,    &m_asUnresolvedDeloc, &m_asAromatic,
                     &m_asDegreeAtLeast1,   &m_asDegreeAtLeast2, &m_asDegreeAtLeast3,  &m_asDegreeAtLeast4,
                     &m_asPositive,         &m_asNeutral,        &m_asNegative,        &m_asSinglet,
                     &m_asDoubletOrTriplet, &m_asIsotope,        &m_asIsolated,        &m_asCumulated,
                     &m_asHydrogen,         &m_asBoron,          &m_asCarbon,          &m_asNitrogen,
                     &m_asOxygen,           &m_asChalcogen,      &m_asMetal,           &m_asHetero})
        s->ResetSize(m_nAtoms);
    for (mkSet* s :
         {&m_bsSingle, &m_bsDouble, &m_bsTriple, &m_bsNonSingle, &m_bsMultiple, &m_bsOtherOrder,
          &m_bsDelocalized, &m_bsUnresolvedDeloc, &m_bsAromatic, &m_bsAntiaromatic, &m_bsDelocOrder})
        s->ResetSize(m_nBonds);
    // Size zero marks the second-period and hetero-or-anion sets as not filled yet; their getters
    // test the size. The aromatic ring set grows when GetAromaticRings asks for it.
    m_asSecondPeriod.ResetSize(0);
    m_rsAromatic.ResetSize(0);
    m_asHeteroOrAnion.ResetSize(0);
    m_bsKekuleRing.ResetSize(0);
    m_rsKekule.ResetSize(0);
    m_delocBondSets.Resize(4, 0);

    // The order matters. ClassifyBonds fills m_bsDelocOrder, CollectDelocSystems widens it by the
    // bonds of dummy atoms, and PerceiveRingBlock reads the widened set as well as the hydrogens
    // found by ClassifyAtoms.
    ResetFlags();
    ClassifyBonds();
    ClassifyAtoms();
    CollectDelocSystems();
    m_rsConjugated.ResetSize(m_rings->GetPerceivedRingCount());
    for (int b = 0; b < m_rings->GetBlockCount(); ++b)
        PerceiveRingBlock(b);
    m_asAromatic = m_alf->GetBondAtoms(m_bsAromatic);
    // These sets can be derived only after the last block. A bond of delocalised order stays
    // unresolved when no ring or perimeter made it aromatic or antiaromatic; an antiaromatic bond
    // counts as delocalised only if it has that order or is aromatic too.
    m_bsUnresolvedDeloc = m_bsDelocOrder.Difference(m_bsAromatic).RemoveAll(m_bsAntiaromatic);
    m_asUnresolvedDeloc = m_alf->GetBondAtoms(m_bsUnresolvedDeloc);
    m_bsDelocalized = m_bsDelocOrder.Union(m_bsAromatic);
    m_asDelocalized = m_alf->GetBondAtoms(m_bsDelocalized);
}

// Owned here are the first error, the cached symmetries and the mkDelocAtom objects, whether
// cloned or newly made. The valence, ring and connection tables are only borrowed.
mkPercep::~mkPercep() {
    mkDeleteError(&m_errFirst);
    for (auto& entry : m_symmetryCache)
        mkDestroySymmetry(entry.second);
    m_symmetryCache.clear();
    for (mkDelocAtom* atom : m_delocAtoms)
        delete atom;
    m_delocAtoms.clear();
}

// Nothing is classified again: the sets and the borrowed tables stay as they are, so the new
// molecule must have the same atoms and bonds under the same numbers.
void mkPercep::SetMolecule(mkMolecule* molecule) {
    m_mol = molecule;
    for (auto& entry : m_symmetryCache)
        mkRebindSymmetry(entry.second, molecule);
}

void mkPercep::ResetFlags() {
    // Each mask names the bits that survive. A flag that should outlast a new perception must have
    // its bit in the mask, or it is cleared here.
    m_mol->MolFlags &= 0x3DBCu;
    for (int i = 0; i < m_mol->GetNA(); ++i)
        if (mkAtom* atom = m_mol->GetAtom(i)) atom->AtomFlags &= 0xF97Fu;
    for (int i = 0; i < m_mol->GetNB(); ++i)
        if (mkBond* bond = m_mol->GetBond(i)) bond->BondFlags &= 0x7FFFu;
}

void mkPercep::ClassifyBonds() {
    mkSet hasMultiple(m_nAtoms);
    // The second double or triple bond on an atom makes it cumulated. In C=C=C the first bond
    // marks the middle atom in hasMultiple, and the second finds it there.
    auto cumulate = [&](int a) {
        if (hasMultiple.IsMember(a)) m_asCumulated.SetMember(a);
        hasMultiple.SetMember(a);
    };
    for (int b = 0; b < m_nBonds && b < m_mol->GetNB(); ++b) {
        const mkBond* bond = m_mol->GetBond(b);
        if (!bond) continue;
        const int a1 = bond->m_iatm1, a2 = bond->m_iatm2;
        switch (bond->m_order) {
        // A dative bond is recorded as such and then also as a single bond, so the single-bond
        // sets include it.
        case 5:
            m_bsDative.SetMember(b);
            [[fallthrough]];
        case 1:
            m_bsSingle.SetMember(b);
            m_asSingleBonded.SetMember(a1);
            m_asSingleBonded.SetMember(a2);
            break;
        case 2:
            m_bsDouble.SetMember(b);
            m_asDoubleBonded.SetMember(a1);
            m_asDoubleBonded.SetMember(a2);
            cumulate(a1);
            cumulate(a2);
            break;
        case 3:
            m_bsTriple.SetMember(b);
            m_asTripleBonded.SetMember(a1);
            m_asTripleBonded.SetMember(a2);
            cumulate(a1);
            cumulate(a2);
            break;
        case 4:
            m_bsMultiple.SetMember(b);
            break;
        case 6:
            m_bsDelocOrder.SetMember(b);
            break;
        default:
            m_bsOtherOrder.SetMember(b);
            break;
        }
    }
    // Order 4 bonds are in m_bsMultiple already. The non-single set is a complement, so it also
    // takes in delocalised and other orders, and the number of an empty bond slot.
    m_bsMultiple.UniteWith(m_bsDouble).UniteWith(m_bsTriple);
    m_bsNonSingle = m_bsSingle.Complement();
    m_asNonSingleBonded = m_alf->GetBondAtoms(m_bsNonSingle);
    m_asMultiplyBonded = m_alf->GetBondAtoms(m_bsMultiple);
}

void mkPercep::ClassifyAtoms() {
    for (int i = 0; i < m_nAtoms && i < m_mol->GetNA(); ++i) {
        const mkAtom* atom = m_mol->GetAtom(i);
        if (!atom) continue;
        const int e = atom->m_type;
        // Types outside 1 to 111 enter none of the element sets, so a query atom is not taken for
        // a hetero atom.
        if (e >= 1 && e <= 111) {
            if (e == 1) m_asHydrogen.SetMember(i);
            if (e == 5) m_asBoron.SetMember(i);
            if (e == 6) m_asCarbon.SetMember(i);
            if (e == 7) m_asNitrogen.SetMember(i);
            if (e == 8) m_asOxygen.SetMember(i);
            if (e == 8 || e == 16 || e == 34 || e == 52) m_asChalcogen.SetMember(i);
            if (mkIsMetalNumber(e)) m_asMetal.SetMember(i);
            if (e != 1 && e != 6) m_asHetero.SetMember(i);
        }
        if (!IsQueryCharge(atom->m_charge)) {
            if (atom->m_charge > 0) m_asPositive.SetMember(i);
            if (atom->m_charge == 0) m_asNeutral.SetMember(i);
            if (atom->m_charge < 0) m_asNegative.SetMember(i);
        }
        if (atom->m_radical == 1) m_asSinglet.SetMember(i);
        if (atom->m_radical == 2 || atom->m_radical == 3) m_asDoubletOrTriplet.SetMember(i);
        if (atom->m_mass != 0) m_asIsotope.SetMember(i);
    }
    for (int i = 0; i < m_nAtoms; ++i) {
        const int n = m_adj->GetNumNeighbors(i);
        // An empty atom slot has no neighbours either, so the atom must exist before it counts as
        // isolated.
        if (n == 0 && m_mol->GetAtom(i)) m_asIsolated.SetMember(i);
        if (n >= 1) m_asDegreeAtLeast1.SetMember(i);
        if (n >= 2) m_asDegreeAtLeast2.SetMember(i);
        if (n >= 3) m_asDegreeAtLeast3.SetMember(i);
        if (n >= 4) m_asDegreeAtLeast4.SetMember(i);
    }
}

void mkPercep::CollectDelocSystems() {
    if (m_nBonds == 0) return;
    for (mkDelocAtom* atom : m_delocAtoms)
        delete atom;
    m_delocAtoms.clear();
    // The copy is taken before dummy atoms add their bonds to m_bsDelocOrder. What remains in it
    // after the loop is the delocalised bonds that no dummy atom claims.
    mkSet work(m_bsDelocOrder);
    for (int i = 0; i < m_nAtoms && i < m_mol->GetNA(); ++i) {
        const mkAtom* atom = m_mol->GetAtom(i);
        if (!atom || !atom->IsDeloc()) continue;
        const mkSet& bonds = static_cast<const mkDelocAtom*>(atom)->m_bsBonds;
        mkErr* error = nullptr;
        // The range test comes first, so the connectivity test sees only bond numbers within the
        // table.
        if (bonds.Last() >= m_nBonds)
            error = new mkErr(
                "Delocalized system characterized by dummy atom %d contains non-existent atoms/bonds", i);
        else if (!m_alf->IsBondSetConnected(bonds))
            error = new mkErr("Delocalized system characterized by dummy atom %d contains disjoint bonds", i);
        if (error) {
            // Only the first error is kept, and a later one is deleted. Either way collection
            // stops: systems gathered so far remain, but the unclaimed bonds are not grouped.
            if (!m_errFirst)
                mkDeliverError(mkHolderDest(m_errFirst), error);
            else
                delete error;
            return;
        }
        // The list holds its own clone because ClearFlags-style reuse of the molecule's atom would
        // leave two owners, and the destructor deletes what is listed.
        m_delocAtoms.push_back(static_cast<mkDelocAtom*>(atom->Clone()));
        work.RemoveAll(bonds);
        m_bsDelocOrder.UniteWith(bonds);
    }
    // Taken after the loop, so the bonds that dummy atoms added do not count as outside.
    const mkSet outside = m_bsDelocOrder.Complement();
    // Each round restarts at the lowest bond left, since removing the grown system may take out
    // bonds well beyond b.
    for (int b = work.Next(-1); b >= 0; b = work.Next(-1)) {
        const mkSet system = m_alf->GrowBondSphere(b, outside, kmkGrowWhole);
        m_delocAtoms.push_back(new mkDelocAtom(system, 0, 0.0, 0.0));
        work.RemoveAll(system);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Pi electrons of a ring or perimeter

int mkPercep::CountRingElectrons(const mkSet& A, const mkSet& B, const mkSet& V, std::map<int, int>& exits,
                                 bool& special) {
    // Adds up the pi electrons of the ring or perimeter with atoms A and bonds B, where V holds
    // the bonds accepted so far. The result is -1 when an atom rules the ring out and -2 when the
    // failure leaves it undecided. Atoms whose multiple bond leads into another ring are not
    // counted but put into exits with that bond, and special tells the caller that the sum rests
    // on query features and cannot be judged by its value.
    exits.clear();
    special = false;
    int sum = 0;
    int bridgingN = 0;
    bool undecided = false;
    for (int a = A.Next(-1); a >= 0; a = A.Next(a)) {
        const mkAtom* atom = m_mol->GetAtom(a);
        if (!atom) return -1;
        const int element = atom->m_type;
        const int charge = atom->m_charge;
        const bool queryCharge = IsQueryCharge(charge);
        int Z = element;
        // Charge is folded into the element number, so isoelectronic atoms share one pattern: N+
        // becomes 6 and C- becomes 7. Types above 86 and atoms with a query charge keep their
        // number.
        if (Z <= 86 && !queryCharge) Z = element - charge;
        const int implicitH = m_val->GetImplicitHCount(a);
        int T = implicitH + m_adj->GetNumNeighbors(a);
        int H = implicitH;
        int S = 0, Dd = 0, Tr = 0, R = 0, X = 0, O = 0, t = 0;
        bool M2 = false;
        int exoRing = -1;
        const mkAdj::AtomEntry& entry = m_adj->GetEntry(a);
        for (int k = 0; k < entry.Count(); ++k) {
            const int b = entry.Bonds()[k];
            const mkBond& bond = *m_mol->GetBond(b);
            const int order = bond.m_order;
            if (B.IsMember(b)) {
                switch (order) {
                case 1:
                case 5:
                    ++S;
                    break;
                case 2:
                    ++Dd;
                    break;
                case 3:
                    ++Tr;
                    break;
                case 6:
                    ++R;
                    break;
                case 0:
                    ++R;
                    special = true;
                    break;
                case 7:
                    // A list that allows both single and double, or delocalised, counts as
                    // delocalised. Otherwise the first allowed order among single, double and
                    // triple decides; if none is allowed, the bond adds to no count but still sets
                    // special.
                    if ((Allows(bond, 1) && Allows(bond, 2)) || Allows(bond, 6))
                        ++R;
                    else if (Allows(bond, 1))
                        ++S;
                    else if (Allows(bond, 2))
                        ++Dd;
                    else if (Allows(bond, 3))
                        ++Tr;
                    special = true;
                    break;
                default:
                    break;
                }
                continue;
            }
            switch (order) {
            case 1:
                if (m_val->m_dativeBonds.IsMember(b) &&
                    m_val->m_dativeCounts[static_cast<std::size_t>(a)] / 256 == 1) {
                    --T;
                } else {
                    ++H;
                    if (V.IsMember(b)) ++t;
                }
                break;
            case 5:
                // A dative bond leaving the ring is no connection for the pattern test, so the one
                // counted by GetNumNeighbors is taken back.
                --T;
                break;
            case 6:
                ++X;
                break;
            case 0:
                ++O;
                break;
            default:
                // A multiple bond that is already accepted, or that crosses to another atom of the
                // same perimeter, can lend its electron to this ring. Another multiple bond counts
                // as an exit only if it is itself a ring bond.
                if (V.IsMember(b) || A.IsMember(bond.OtherAtom(a))) {
                    M2 = true;
                } else if (order == 7) {
                    if (Allows(bond, 6))
                        ++X;
                    else if (Allows(bond, 1))
                        ++O;
                } else if (m_rings->m_ringBonds.IsMember(b)) {
                    exoRing = b;
                }
                break;
            }
        }

        bool counted = true;
        // The electron of such an atom depends on a neighbouring ring that is not accepted yet. It
        // is left out of the sum and reported, so that the caller can try again later or look for
        // a perimeter.
        if (exoRing >= 0 && T == 3 && R == 0) {
            if (InList(Z, {6, 14, 16, 32, 34, 52, 84, 220, 223, 229}) ||
                (queryCharge && !IsAlkaliMetal(element) && !IsAlkalineEarthMetal(element) &&
                 !IsTransitionElement(element))) {
                exits[a] = exoRing;
                continue;
            }
            counted = false;
        } else {
            // Beside a double or delocalised ring bond, an outside bond of open order can only be
            // fitted as a single one.
            if (R + Dd > 0 && O > 0) {
                H += O;
                O = 0;
            }
            // The multiple bond outside is counted as if it lay in the ring. A fusion carbon with
            // S 2 and T 3 becomes S 1, Dd 1, H 1 and so gives one electron.
            if (M2 && S == 2 && Dd == 0) {
                S = 1;
                Dd = 1;
                H = 1;
            }
            auto pi = [&](int z) { return AtomPiElectrons(z, T, S, Dd, Tr, R, X, H); };
            // This nitrogen's third bond is already accepted, so its pair may be shared with the
            // other ring; the end of the method allows for that.
            if (Z == 7 && T == 3 && S == 2 && t == 1) ++bridgingN;
            // For these types, and for 221 and 224 below, no electrons are added. The atom only
            // has to fit the ring, and special then marks the sum as incomplete.
            if (Z == 220 || Z == 223 || Z == 229) {
                counted = T <= 4 && (T != 4 || (Dd == 1 && S == 1)) && O + H + Tr + Dd + S == T;
                special = special || counted;
            } else if (Z == 221) {
                counted = false;
                if (atom->IsQuery()) {
                    const mkSet& list = static_cast<const mkQueryAtom*>(atom)->m_qTypes;
                    for (int v = list.Next(-1); v >= 0 && !counted; v = list.Next(v)) {
                        if (queryCharge) {
                            // With a query charge, each listed element is tried as it stands and
                            // then with its number shifted by up to two; one fit is enough.
                            for (int d : {0, -2, -1, 1, 2})
                                if (pi(v + d) != -1) {
                                    counted = true;
                                    break;
                                }
                        } else {
                            counted = pi(v - charge) != -1;
                        }
                    }
                }
                special = special || counted;
            } else if (Z == 224) {
                counted = false;
                if (queryCharge) {
                    for (int z : {32, 51, 33, 52})
                        if (pi(z) != -1) {
                            counted = true;
                            break;
                        }
                } else {
                    counted = pi(32 - charge) != -1 || pi(51 - charge) != -1;
                }
                special = special || counted;
            } else {
                int e = pi(Z);
                // The uncharged pattern has been tried first; the first shift that fits supplies
                // the electrons.
                if (e == -1 && queryCharge) {
                    for (int d : {-2, -1, 1, 2})
                        if ((e = pi(Z + d)) != -1) break;
                }
                if (e == -1)
                    counted = false;
                else
                    sum += e;
            }
        }
        if (counted) continue;
        // A hydrogen drawn as an atom counts as the implicit one would: its bond is no reason to leave
        // the ring undecided or to drop it.
        mkSet bonds = m_alf->GetAtomBondSet(a);
        for (int k = 0; k < entry.Count(); ++k)
            if (m_asHydrogen.IsMember(entry.Atoms()[k]) && m_adj->GetNumNeighbors(entry.Atoms()[k]) == 1)
                bonds.SetMember(entry.Bonds()[k], false);
        // An atom inside a fused or bridged system need not lie on a larger perimeter, so its
        // failure only leaves the ring undecided. Elsewhere it rules the ring out.
        const bool allFusion = m_rings->m_fusionBonds.IsSupersetOf(bonds);
        if (allFusion || bonds.Intersects(m_rings->m_bridgeBonds) || m_rings->m_bridgeheadAtoms.IsMember(a)) {
            undecided = true;
            continue;
        }
        return -1;
    }
    if (undecided) return -2;
    // Each bridging nitrogen may give one electron less, and the first total of the form 4n + 2 is
    // taken. A sum of 7 with one such nitrogen becomes 6; a sum of 8 with one reaches only 7, so 8
    // is returned.
    if (sum % 4 != 2 && bridgingN > 0) {
        int lowered = sum;
        for (int i = 0; i < bridgingN; ++i) {
            --lowered;
            if (((lowered % 4) + 4) % 4 == 2) return lowered;
        }
    }
    return sum;
}

// ---------------------------------------------------------------------------------------------------------
// Ring blocks

bool mkPercep::HasBrokenAlternation(int ring, const mkSet& V, const std::map<int, int>& exits) const {
    // Looks for a stretch of the ring that cannot alternate. K gets the accepted single bonds
    // between two former exit atoms; a run of two such bonds joins three atoms, an odd number that
    // cannot be paired by double bonds, so a run of even length returns true.
    mkSet mapped(m_nAtoms);
    for (const auto& entry : exits)
        mapped.SetMember(entry.first);
    const mkSet& B = m_rings->GetRingBonds(ring);
    mkSet K(m_nBonds);
    for (int b = B.Next(-1); b >= 0; b = B.Next(b)) {
        const mkBond& bond = *m_mol->GetBond(b);
        if (bond.m_order == 1 && V.IsMember(b) && mapped.IsMember(bond.m_iatm1) &&
            mapped.IsMember(bond.m_iatm2))
            K.SetMember(b);
    }
    // An even run needs at least two bonds, so a smaller K settles the question without building
    // the ring order.
    if (K.Count() <= 1 || B.Count() - K.Count() < 2) return false;
    std::vector<int> order;
    mkRingTransit::BuildOrder(m_mol, ring, order, mkRingTransit::kBonds, mkRingTransit::kTopological);
    const int n = static_cast<int>(order.size());
    // Starting at a bond outside K keeps a run that wraps past the end of the order in one piece.
    // The loop below comes back to this bond at k = n, which closes the last run.
    int start = 0;
    while (start < n && K.IsMember(order[static_cast<std::size_t>(start)]))
        ++start;
    if (start == n) return false;
    int run = 0;
    for (int k = 1; k <= n; ++k) {
        const int b = order[static_cast<std::size_t>((start + k) % n)];
        if (K.IsMember(b)) {
            ++run;
            continue;
        }
        if (run > 0 && run % 2 == 0) return true;
        run = 0;
    }
    return false;
}

void mkPercep::PerceiveRingBlock(int block) {
    mkRingInfo& rings = *m_rings;
    mkSet W = rings.GetBlockRings(block, kmkRingsPerceived);
    const int nRings = rings.GetRingCount();
    // W holds the rings still to be tested, X the aromatic and N the antiaromatic ones, P the
    // candidates for a fused perimeter and U the undecided ones. V collects the bonds a
    // neighbouring ring may rely on; it can hold bonds that are not in m_bsAromatic.
    mkSet X(nRings), N(nRings), P(nRings), U(nRings), V(m_nBonds);
    std::map<int, std::map<int, int>> remembered;

    // a. Rings drawn with delocalised-order bonds only.
    for (int r = W.Next(-1); r >= 0; r = W.Next(r)) {
        const mkSet& B = rings.GetRingBonds(r);
        if (!m_bsDelocOrder.IsSupersetOf(B)) continue;
        m_rsConjugated.SetMember(r);
        m_bsAromatic.UniteWith(B);
        V.UniteWith(B);
        W.SetMember(r, false);
    }

    // b. Closed polycyclic carbon networks.
    const mkSet blockBonds = rings.GetBlockBonds(block);
    if (rings.m_fusionBonds.IsSupersetOf(blockBonds)) {
        bool network = true;
        // The test covers the atoms of the whole molecule, not just of this block, so a single
        // other atom such as a solvent oxygen prevents the shortcut.
        for (int i = 0; i < m_mol->GetNA() && network; ++i) {
            const mkAtom* atom = m_mol->GetAtom(i);
            if (!atom) continue;
            const int z = atom->m_type - atom->m_charge;
            network = (z == 6 || z == 7) && m_val->m_hCounts[static_cast<std::size_t>(i)] == 0 &&
                      m_adj->GetNumNeighbors(i) == 3;
        }
        if (network) {
            m_rsConjugated.UniteWith(W);
            m_bsAromatic.UniteWith(blockBonds);
            return;
        }
    }

    // c. Passes over the rings.
    std::map<int, int> M;
    bool q = false;
    const mkSet none(m_nBonds);
    // Passes repeat while one of them adds bonds to V. In naphthalene drawn with a single fusion
    // bond, one ring has three double bonds and counts 6 at once; the other has sum 4 and two
    // exits. Once the first ring is in V, the next pass gives each exit atom one electron and the
    // second ring also reaches 6.
    bool first = true;
    bool successful = true;
    while (successful && !W.IsEmpty()) {
        successful = false;
        for (int r = W.Next(-1); r >= 0; r = W.Next(r)) {
            const mkSet& A = rings.GetRingAtoms(r);
            const mkSet& B = rings.GetRingBonds(r);
            // The first pass sees no accepted bonds, so its counts do not depend on the order of
            // the rings.
            int e = CountRingElectrons(A, B, first ? none : V, M, q);
            if (e == -2) {
                U.SetMember(r);
                W.SetMember(r, false);
                continue;
            }
            if (e == -1) {
                W.SetMember(r, false);
                continue;
            }
            // A sum of 0 is worth keeping only when all atoms of the ring are exits, since their
            // electrons may still come from accepted neighbours.
            if (e == 0 && !q && static_cast<int>(M.size()) != A.Count()) {
                W.SetMember(r, false);
                continue;
            }
            if (!M.empty()) {
                // An exit can add one electron later, so sum plus exits must be even: 4 with two
                // exits can reach 6, but 4 with one exit gives 5. An odd ring is not tested again,
                // yet it stays in P for the perimeter search.
                if ((e + static_cast<int>(M.size())) % 2 != 0 && !q && !first) W.SetMember(r, false);
                if (!P.IsMember(r)) {
                    P.SetMember(r);
                    remembered[r] = M;
                }
                continue;
            }
            W.SetMember(r, false);
            // The sum means nothing here. The bonds go into V so that neighbouring rings may build
            // on them, but the ring is not called aromatic.
            if (q) {
                successful = true;
                V.UniteWith(B);
                continue;
            }
            // A ring that had exits earlier may reach an even sum although its double bonds cannot
            // alternate. The value 1 merely sends it to the default case, as a perimeter
            // candidate.
            if (e % 2 == 0) {
                auto it = remembered.find(r);
                if (it != remembered.end() && HasBrokenAlternation(r, V, it->second)) e = 1;
            }
            switch (e % 4) {
            case 2:
                m_bsAromatic.UniteWith(B);
                V.UniteWith(B);
                X.SetMember(r);
                P.SetMember(r, false);
                successful = true;
                break;
            case 0:
                // Antiaromatic bonds stay out of V, so they help no neighbouring ring and do not
                // call for another pass.
                m_bsAntiaromatic.UniteWith(B);
                N.SetMember(r);
                P.SetMember(r, false);
                break;
            default:
                P.SetMember(r);
                break;
            }
        }
        first = false;
    }

    // d. Fused perimeters.
    m_rsConjugated.UniteWith(P);
    P.UniteWith(U);
    // Grows a system of rings of P from z through shared bonds that pass the test; I gets the shared bonds.
    auto grow = [&](int z, const mkSet* avoidAtoms, bool singleOnly, mkSet& G, mkSet& I) {
        G.ResetSize(nRings);
        G.SetMember(z);
        I.ResetSize(m_nBonds);
        mkSet gBonds = rings.GetRingBonds(z);
        mkSet seen(nRings);
        seen.SetMember(z);
        mkSet pending = rings.GetNeighborRings(z, kmkRingsPerceived, true, true).Intersection(P);
        pending.SetMember(z, false);
        seen.UniteWith(pending);
        for (int c = pending.Next(-1); c >= 0; c = pending.Next(-1)) {
            pending.SetMember(c, false);
            if (rings.m_extraRings.IsMember(c)) continue;
            if (avoidAtoms && rings.GetRingAtoms(c).Intersects(*avoidAtoms)) continue;
            const mkSet shared = rings.GetRingBonds(c).Intersection(gBonds);
            bool ok = true;
            for (int b = shared.Next(-1); b >= 0 && ok; b = shared.Next(b))
                ok = m_mol->GetBond(b)->m_order == 1 || (!singleOnly && rings.m_bridgeBonds.IsMember(b));
            // A refused ring stays in seen, so it is not tried again from another ring of the
            // system.
            if (!ok) continue;
            G.SetMember(c);
            I.UniteWith(shared);
            gBonds.UniteWith(rings.GetRingBonds(c));
            mkSet more = rings.GetNeighborRings(c, kmkRingsPerceived, true, true).Intersection(P);
            more.RemoveAll(seen);
            seen.UniteWith(more);
            pending.UniteWith(more);
        }
    };
    // Where no shared bond can fail the test (every bond of the rings of P single or a bridge bond), a
    // system grown with no atoms to avoid is every ring joined to its start, and its shared bonds are those
    // of two of its rings: one growth then serves every start within it.
    bool plain = true;
    for (int r = P.Next(-1); r >= 0 && plain; r = P.Next(r)) {
        const mkSet& bonds = rings.GetRingBonds(r);
        for (int b = bonds.Next(-1); b >= 0 && plain; b = bonds.Next(b))
            plain = m_mol->GetBond(b)->m_order == 1 || rings.m_bridgeBonds.IsMember(b);
    }
    struct Grown {
        mkSet G, I, E, A;
    };
    std::vector<Grown> grown;
    // Maps each ring to its entry in grown, with -1 for a ring that no growth has reached.
    std::vector<int> grownOf(plain ? static_cast<std::size_t>(nRings) : 0u, -1);
    for (int z = P.Next(-1); z >= 0; z = P.Next(z)) {
        if (rings.m_extraRings.IsMember(z)) continue;
        mkSet G, I, E, A;
        if (plain && grownOf[static_cast<std::size_t>(z)] >= 0) {
            const Grown& known = grown[static_cast<std::size_t>(grownOf[static_cast<std::size_t>(z)])];
            G = known.G;
            I = known.I;
            E = known.E;
            A = known.A;
        } else {
            grow(z, nullptr, false, G, I);
            if (!I.IsEmpty()) {
                // Removing the shared bonds leaves the outline. In azulene the rings of 5 and 7
                // have 11 bonds together; without the shared one, 10 bonds and 10 atoms remain,
                // each giving one electron, and 10 % 4 is 2.
                E = rings.GetBondsOfRings(G).RemoveAll(I);
                A = m_alf->GetBondAtoms(E);
            }
            if (plain) {
                for (int r = G.Next(-1); r >= 0; r = G.Next(r))
                    grownOf[static_cast<std::size_t>(r)] = static_cast<int>(grown.size());
                // Stored before the retries below, which change G, E and A for this start only.
                grown.push_back({G, I, E, A});
            }
        }
        if (I.IsEmpty()) continue;
        int e = CountRingElectrons(A, E, V, M, q);
        int retries = 0;
        // Exits on the outline mean that some double bonds point away from it. The system is grown
        // again from z without the rings that hold those atoms. Only the latest exits are avoided,
        // so the limit on retries is what guarantees an end.
        while (!q && !M.empty()) {
            if (G.Count() < 3 || retries >= G.Count() - 1) break;
            ++retries;
            mkSet avoid(m_nAtoms);
            for (const auto& entry : M)
                avoid.SetMember(entry.first);
            avoid.RemoveAll(rings.m_bridgeheadAtoms);
            // The start ring cannot be left out of its own system, so an exit atom in it ends the
            // attempt.
            if (rings.GetRingAtoms(z).Intersects(avoid)) break;
            mkSet G2, I2;
            grow(z, &avoid, true, G2, I2);
            if (I2.IsEmpty()) break;
            E = rings.GetBondsOfRings(G2).RemoveAll(I2);
            A = m_alf->GetBondAtoms(E);
            e = CountRingElectrons(A, E, V, M, q);
            if (M.empty()) G = G2;
        }
        // This also drops the results -1 and -2, which must not reach the remainder tests.
        if (q || !M.empty() || e <= 0) continue;
        if (e % 4 == 2) {
            // Starts that follow in this loop count with these bonds already accepted.
            V.UniteWith(E);
            m_bsAromatic.UniteWith(E);
            X.UniteWith(G);
        } else if (e % 4 == 0) {
            m_bsAntiaromatic.UniteWith(E);
            N.UniteWith(G);
        }
    }

    // e.
    m_rsConjugated.UniteWith(X).UniteWith(N);
}

// ---------------------------------------------------------------------------------------------------------
// Lazily filled sets

mkSet mkPercep::GetAromaticRings(int kind) {
    // The ring set first: asking for envelope rings may add rings, which are then tested too.
    mkSet ringSet = m_rings->GetRingSet(kind);
    const int count = m_rings->GetRingCount();
    if (static_cast<int>(m_rsAromatic.Size()) < count) m_rsAromatic.Resize(count);
    // Only rings added since the last call are tested. All bonds must be aromatic: in azulene the
    // fusion bond is not part of the outline, so neither of its two small rings passes.
    for (int r = m_aromaticRingsTested; r < count; ++r)
        if (m_bsAromatic.IsSupersetOf(m_rings->GetRingBonds(r))) m_rsAromatic.SetMember(r);
    m_aromaticRingsTested = std::max(m_aromaticRingsTested, count);
    ringSet.IntersectWith(m_rsAromatic);
    return ringSet;
}

mkSet mkPercep::GetSecondPeriodAtoms() {
    if (m_asSecondPeriod.Size() == 0 && m_nAtoms > 0) {
        m_asSecondPeriod.ResetSize(m_nAtoms);
        for (int i = 0; i < m_nAtoms && i < m_mol->GetNA(); ++i)
            if (const mkAtom* atom = m_mol->GetAtom(i); atom && atom->m_type >= 3 && atom->m_type <= 10)
                m_asSecondPeriod.SetMember(i);
    }
    return m_asSecondPeriod;
}

bool mkPercep::IsAntiaromaticAtom(int atom) const {
    // An atom number out of range gives false. Bonds found aromatic later are not taken out of
    // m_bsAntiaromatic, so an atom can be both.
    if (atom < 0 || atom >= m_nAtoms) return false;
    return m_alf->GetAtomBondSet(atom).Intersects(m_bsAntiaromatic);
}

mkSet mkPercep::GetAtomsOfElements(const mkSet& elements, bool searchSuperatoms) {
    return m_mol->GetAtomsOfElements(elements, searchSuperatoms);
}

// Filled on the first call, when the size differs from the atom count. Positive atoms are removed
// and negative elements other than boron added, so a carbanion is in while an ammonium nitrogen
// and a borate are not. A hetero atom with a query charge stays in, as it is in neither charge
// set.
const mkSet& mkPercep::GetHeteroOrAnionAtoms() {
    if (static_cast<int>(m_asHeteroOrAnion.Size()) != m_nAtoms) {
        m_asHeteroOrAnion = GetAtomsOfElements(mkGetGlobals().m_heteroElements, false);
        m_asHeteroOrAnion.Resize(m_nAtoms);
        m_asHeteroOrAnion.RemoveAll(m_asPositive);
        for (int a = m_asNegative.Next(-1); a >= 0; a = m_asNegative.Next(a)) {
            const int e = m_mol->GetAtom(a)->m_type;
            if (e >= 1 && e <= 111 && e != 5) m_asHeteroOrAnion.SetMember(a);
        }
    }
    return m_asHeteroOrAnion;
}
