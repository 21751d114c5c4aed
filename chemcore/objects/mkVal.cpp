/*
 * Works out valences, implicit hydrogen counts and valence problems for the atoms of a molecule,
 * and finds the single bonds that act as dative bonds. The constructor first marks loose atoms and
 * query bonds, then runs PerceiveAtom, which sums bond orders, derives a valence from the sum and
 * a hydrogen count from both. ResolveDativeBonds then pairs donors with acceptors, and MarkPair
 * perceives both ends again because a dative bond shifts their effective charge. The queries at
 * the end read the per-atom arrays this leaves behind.
 */
#include "chemcore/objects/mkVal.h"

#include <algorithm>
#include <set>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkCoreObjects.h"
#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkGlobals.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkPercep.h"
#include "hvutil/Elements.h"
#include "hvutil/PeriodicTable.h"
#include "hvutil/PseudoElementTable.h"

namespace {

bool In(int z, std::initializer_list<int> list) {
    return std::find(list.begin(), list.end(), z) != list.end();
}

bool IsHalogen(int z) {
    return In(z, {9, 17, 35, 53, 85});
}
bool IsNobleGas(int z) {
    return In(z, {2, 10, 18, 36, 54, 86});
}
// Metallic neighbours of the special checks (every number from 87 up counts).
bool IsMetallic(int z) {
    return z == 3 || z == 4 || (z >= 11 && z <= 13) || (z >= 19 && z <= 32) || (z >= 37 && z <= 51) ||
           (z >= 55 && z <= 84) || z >= 87;
}
bool IsDativeAcceptorType(int z) {
    return z == 4 || z == 12 || z == 13 || (z >= 20 && z <= 32) || (z >= 38 && z <= 51) ||
           (z >= 56 && z <= 84) || (z >= 88 && z <= 111);
}

// The first valence of the element list at least `minimum`, else the last one; 0 without data.
int ValenceOf(int z, int minimum) {
    // Callers pass the atomic number less the charge, which can fall below zero: hydrogen with
    // charge 2 gives -1. The test keeps such a value out of the unsigned cast.
    if (z < 0) return 0;
    return mkPseudoElements().GetValence(static_cast<std::uint32_t>(z), minimum);
}

int EffectiveCharge(const mkAtom& atom) {
    // Charges from the marker upwards stand for a query, not an amount, so they count as neutral
    // in the arithmetic.
    return atom.m_charge >= kmkQueryChargeMarker ? 0 : atom.m_charge;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------
// Element tests

bool IsAlkaliMetal(int z) {
    return In(z, {3, 11, 19, 37, 55, 87});
}

bool IsAlkalineEarthMetal(int z) {
    return In(z, {4, 12, 20, 38, 56, 88});
}

bool IsTransitionElement(int z) {
    return (z >= 21 && z <= 30) || (z >= 39 && z <= 48) || (z >= 57 && z <= 80) || (z >= 89 && z <= 112);
}

bool IsChalcogen(int z) {
    return In(z, {8, 16, 34, 52, 84});
}

int mkElementPeriod(int z) {
    // Periods count from zero, so carbon is in 1 and chlorine in 2. Zero and negative numbers,
    // which a charge shift can produce, fall into 0.
    if (z <= 2) return 0;
    if (z <= 10) return 1;
    if (z <= 18) return 2;
    if (z <= 36) return 3;
    if (z <= 54) return 4;
    if (z <= 88) return 5;
    if (z < 125) return 6;
    return -1;
}

bool mkIsMetalNumber(int z) {
    // The core's element codes above 111 are query and pseudo elements, not elements.
    return z <= 111 && IsMetalElement(z);
}

// A charged atom is treated like the element with the same number of electrons, z - q, and that
// only works within one period or when a noble gas shell is reached. N+ maps to 6 in the same
// period and passes; Na+ maps to 10, another period, but passes as a noble gas. A transition
// element with a charge fails at the last line.
bool mkIsChargeConsistent(int z, int q, int used) {
    if (q == 0) return true;
    if (z < 1 || z > 111 || q > 4093) return false;
    if (q > 0 && IsHalogen(z) && (q > 1 || used >= 3)) return false;
    if (q < 0 && (IsAlkaliMetal(z) || IsAlkalineEarthMetal(z))) return false;
    if (mkElementPeriod(z - q) != mkElementPeriod(z) && !IsNobleGas(z - q)) return false;
    return !IsTransitionElement(z);
}

bool mkIsChargedHeavyMetal(int z, int q, int used, bool metal) {
    if (q == 0 || !metal) return false;
    hv::gPeriodicTable->EnsureLoaded();
    // Potassium, at about 39.1, falls below this limit and calcium, at about 40.1, lies above it.
    if (hv::gPeriodicTable->GetMass(static_cast<std::uint32_t>(z)).GetValue() < 39.9) return false;
    if (IsAlkaliMetal(z)) return !(q == 1 && used == 0);
    // The usual forms of these metals are let through: Ca2+ without bonds (2 + 0) and Ca+ with one
    // bond (1 + 1).
    if (IsAlkalineEarthMetal(z)) return !((q == 1 || q == 2) && q + used == 2);
    return true;
}

bool mkHasNonCarbonDelocBond(const mkMolecule& molecule, const mkAdj& adjacency, int atom, int type) {
    if (type == 6) return false;
    // The atom's own bonds, from the adjacency: a scan of every bond of the molecule for each atom made the
    // valences of a large structure cost the square of its size.
    for (int i = 0; i < adjacency.GetNumNeighbors(atom); ++i) {
        const mkBond* bond = molecule.GetBond(adjacency.GetNeighborBond(atom, i));
        if (bond && bond->m_order == kmkOrderDeloc) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------------
// Building

mkVal::mkVal(mkAdj* table)
    : m_mol(table->GetMolecule()), m_nAtoms(table->GetNumAtoms()), m_nBonds(table->GetNumBonds()),
      m_adj(table), m_hydrogens(m_nAtoms), m_hydrogenBonds(m_nBonds),
      m_bondOrderSum(static_cast<std::size_t>(m_nAtoms), 0),
      m_valenceCode(static_cast<std::size_t>(m_nAtoms), 0), m_hCounts(static_cast<std::size_t>(m_nAtoms), 0),
      m_badValence(m_nAtoms), m_acceptors(m_nAtoms), m_donors(m_nAtoms), m_dativeBonds(m_nBonds),
      m_looseAtoms(m_nAtoms), m_wildChargeAtoms(m_nAtoms), m_queryBonds(m_nBonds),
      m_acylMetalCarbons(m_nAtoms), m_valenceExcess(static_cast<std::size_t>(m_nAtoms), 0),
      m_dativeCounts(static_cast<std::size_t>(m_nAtoms), 0), m_redundantLabelH(m_nAtoms) {
    hv::gPeriodicTable->EnsureLoaded();
    const mkMolecule& mol = *m_mol;
    const mkGlobals& globals = mkGetGlobals();

    // Loose atoms must be known before the first PerceiveAtom, because the valence rules are more
    // lenient for them.
    for (int i = 0; i < m_nAtoms; ++i) {
        const mkAtom* atom = mol.GetAtom(i);
        if (!atom) continue;
        bool query = false;
        if (atom->IsQuery()) {
            const auto* q = static_cast<const mkQueryAtom*>(atom);
            // Being a query atom is not enough; it has to carry a type list, a range or a repeat
            // count to be loose on this ground.
            query = !q->m_qTypes.IsEmpty() || q->m_qHCountRange.IsDefined() ||
                    q->m_qSubCountRange.IsDefined() || q->m_repeatCount.IsDefined();
        }
        if (query || globals.m_queryElements.IsMember(atom->m_type)) {
            m_looseAtoms.SetMember(i);
        } else if (atom->m_charge >= kmkQueryChargeMarker) {
            m_looseAtoms.SetMember(i);
            m_wildChargeAtoms.SetMember(i);
        }
    }
    for (int k = 0; k < m_nBonds; ++k) {
        const mkBond* bond = mol.GetBond(k);
        if (!bond) continue;
        const bool listed = bond->IsQuery() && !static_cast<const mkQueryBond*>(bond)->m_qOrders.IsEmpty();
        if (bond->m_order == kmkOrderAny || bond->m_order == kmkOrderList || listed) {
            m_queryBonds.SetMember(k);
            // An open bond order makes the bond order sum of both ends uncertain, so both become
            // loose.
            m_looseAtoms.SetMember(bond->m_iatm1);
            m_looseAtoms.SetMember(bond->m_iatm2);
        }
    }
    for (int i = 0; i < m_nAtoms; ++i) {
        const mkAtom* atom = mol.GetAtom(i);
        if (!atom) continue;
        PerceiveAtom(i);
        const int type = atom->m_type;
        // Boron accepts only when it has more bonds than its valence explains: four single bonds
        // to carbon against a valence of 3 leave an excess of 1.
        if (type == 5 && m_valenceExcess[static_cast<std::size_t>(i)] > 0) m_acceptors.SetMember(i);
        if (IsDativeAcceptorType(type)) m_acceptors.SetMember(i);
        if (type == 1) {
            m_hydrogens.SetMember(i);
            const mkAdj::AtomEntry& entry = m_adj->GetEntry(i);
            for (int e = 0; e < entry.Count(); ++e)
                m_hydrogenBonds.SetMember(entry.Bonds()[e]);
        }
    }
    // Donors and acceptors are collected by the loop above, so the pairing can start only after it
    // has ended.
    ResolveDativeBonds();
}

mkVal::~mkVal() = default;

// Nothing is computed again and the adjacency stays, so the new molecule must have the same atoms
// and bonds under the same numbers.
void mkVal::SetMolecule(mkMolecule* molecule) {
    m_mol = molecule;
    if (m_percep) m_percep->SetMolecule(molecule);
}

const mkAtom& mkVal::AtomAt(int atom) const {
    return *m_mol->GetAtom(atom);
}

const mkBond& mkVal::BondAt(int bond) const {
    return *m_mol->GetBond(bond);
}

// The order is fixed: the bond sum adds to the dative counts, so they start at zero; the valence
// reads the sum and the counts; the hydrogen byte reads the sum and the stored valence.
void mkVal::PerceiveAtom(int atom) {
    m_dativeCounts[static_cast<std::size_t>(atom)] = 0;
    ComputeBondOrderSum(atom);
    StoreValence(atom);
    ComputeHydrogenByte(atom);
}

void mkVal::ComputeBondOrderSum(int p) {
    const mkAtom& atom = AtomAt(p);
    // The atom is judged by its charge-shifted number, so N+ is handled as 6 and O+ as 7.
    const int core = atom.m_type - EffectiveCharge(atom);
    const mkAdj::AtomEntry& entry = m_adj->GetEntry(p);
    int sum = 0;
    bool anyDeloc = false;
    bool multiple = false;
    for (int e = 0; e < entry.Count(); ++e) {
        const int b = entry.Bonds()[e];
        const mkBond& bond = BondAt(b);
        int o = m_dativeBonds.IsMember(b) ? kmkOrderDative : bond.m_order;
        if (bond.m_order >= 2 && bond.m_order <= 4) multiple = true;
        if (o >= 1 && o <= 4) {
            sum += o;
        } else if (o == kmkOrderDeloc) {
            // A delocalized bond counts 1, and the first one at a listed core adds 1 more. A
            // benzene carbon with two such bonds gets 3, which leaves room for one hydrogen.
            sum += 1;
            if (!anyDeloc && In(core, {5, 6, 7, 14, 15, 32, 33, 51, 83})) sum += 1;
            anyDeloc = true;
        } else {
            sum += 1;
            if (o == kmkOrderDative) {
                // In a bond drawn as dative the first atom donates. In one found by
                // ResolveDativeBonds the donor is the end that is not an acceptor.
                const bool donor =
                    bond.m_order == kmkOrderDative ? p == bond.m_iatm1 : !m_acceptors.IsMember(p);
                // Donations are counted in steps of 256 and acceptances in the low byte: one
                // donation and two acceptances give 258.
                m_dativeCounts[static_cast<std::size_t>(p)] += donor ? 256u : 1u;
            }
        }
    }
    const int h = std::max(atom.m_labelHCount, 0);
    if (anyDeloc) {
        // A pyrrole nitrogen does not take part in a double bond: its two ring bonds give 3, the
        // labelled hydrogen makes 4, and the sum drops to 2, for a total of 3. The carbon case is
        // a ring atom with an outside double bond, where 3 + 2 is brought back to 4.
        if (sum + h == 4 && In(core, {5, 7, 15, 33, 51}))
            --sum;
        else if (sum + h == 5 && core == 6 && multiple)
            --sum;
    }
    m_bondOrderSum[static_cast<std::size_t>(p)] = sum;
}

// The extra fields of the state let a caller try one more donated or accepted bond without
// changing stored results. In labelHydrogens, -2 means the atom's own label and -1 means no label.
int mkVal::ComputeValence(int p, ValenceState& st) const {
    const mkAtom& atom = AtomAt(p);
    const mkAdj::AtomEntry& entry = m_adj->GetEntry(p);
    const mkGlobals& globals = mkGetGlobals();
    const std::size_t ip = static_cast<std::size_t>(p);

    const int hGiven = st.labelHydrogens == -2 ? atom.m_labelHCount : st.labelHydrogens;
    const int h = std::max(hGiven, 0);
    const int used = m_bondOrderSum[ip] + st.extraBondOrder + h;
    const int charge = EffectiveCharge(atom) + st.extraCharge;
    const int donors = static_cast<int>(m_dativeCounts[ip] / 256) + st.extraDonated;
    const int acceptors = static_cast<int>(m_dativeCounts[ip] & 0xFF) + st.extraAccepted;
    // Giving a pair away acts like a positive charge and receiving one like a negative charge. A
    // neutral nitrogen that donates once gets q = 1 and is looked up as 6, so four bonds fit.
    const int q = charge + donors - acceptors;
    const int z = atom.m_type;
    const int zeff = z - q;
    const bool metal = mkIsMetalNumber(z);
    const bool real = z >= 1 && z <= 111;
    // Unpaired electrons use up valence: radical value 1 takes one place, 2 and 3 take two.
    const int rad = atom.m_radical == 1 ? 1 : (atom.m_radical == 2 || atom.m_radical == 3 ? 2 : 0);
    const bool loose = m_looseAtoms.IsMember(p);
    const bool open = (m_mol->MolFlags & kmkMolHasOpenValences) != 0;
    const int nNeighbors = entry.Count();
    auto neighborType = [&](int i) { return AtomAt(entry.Atoms()[i]).m_type; };

    st.atom = p;
    // A bare neutral atom whose label says zero hydrogens is meant literally; without this exit it
    // would be reported as lacking bonds.
    if (used == 0 && hGiven == 0 && real && atom.m_radical == 0 && q == 0) return 0;
    st.hydrogens = h;
    if (loose && globals.m_queryElements.IsMember(z)) {
        if (z >= 128 && z <= 218 && hGiven == 0) st.redundant = true;
        st.valence = used;
        return used;
    }

    const bool consistent = mkIsChargeConsistent(z, q, used);
    if (!(consistent && !globals.m_alkaliTransitionMetals.IsMember(z) &&
          !mkIsChargedHeavyMetal(z, q, used, metal))) {
        // Fallback rule.
        const bool fine = (consistent && used == hv::DefaultValence(zeff)) || (metal && used == 0) ||
                          (mkElementPeriod(z) > 2 && (!IsHalogen(z) || q < 2 || q <= used - h));
        // Outside the electron-count model the bonds present are taken as the valence, and only
        // combinations that fail these tests are marked as a problem.
        st.problem = !fine;
        if (hGiven != -1 && !st.problem) {
            // The label is redundant when the same valence comes out without it. The second run
            // has labelHydrogens at -1, so it cannot get here again and the recursion stops after
            // one level.
            ValenceState again;
            again.extraBondOrder = st.extraBondOrder;
            again.extraCharge = st.extraCharge;
            again.extraDonated = st.extraDonated;
            again.extraAccepted = st.extraAccepted;
            again.labelHydrogens = -1;
            if (ComputeValence(p, again) == used && !mkHasNonCarbonDelocBond(*m_mol, *m_adj, p, z))
                st.redundant = true;
        }
        st.valence = used;
        return used;
    }

    // Main rule.
    const int target = used + rad;
    int a = 0;
    bool accepted = false;
    bool problem = false;
    bool special = false;
    if (zeff == 0) {
        a = 0;
    } else if (q == -1 && IsHalogen(z) && used == 1) {
        // A halide ion with one bond has no valence of its own left, which makes that bond an
        // excess and the atom a possible donor.
        a = 0;
    } else if (target == 5 && z == 7 && q == 0) {
        // Five on a neutral nitrogen is accepted for forms such as a nitro group with two double
        // bonds, 2 + 2 + 1. With single and dative bonds only it is held at 3 and goes on to the
        // exceptions.
        bool otherOrder = false;
        for (int e = 0; e < nNeighbors; ++e) {
            const int b = entry.Bonds()[e];
            const int o = m_dativeBonds.IsMember(b) ? kmkOrderDative : BondAt(b).m_order;
            if (o != 1 && o != kmkOrderDative) otherOrder = true;
        }
        if (otherOrder || rad != 0) {
            a = 5;
            accepted = true;
        } else {
            a = 3;
            special = true;
        }
    } else if (z == 6 && hGiven == 0 && used == 2 && nNeighbors == 1 && IsChalcogen(neighborType(0))) {
        // This covers a carbon labelled with no hydrogens and doubly bonded to a lone chalcogen,
        // as in carbon monoxide drawn with a double bond.
        a = 2;
    } else {
        a = ValenceOf(zeff, target);
        if (z == 6 && used == 3 && q == 0 && hGiven <= 0 && nNeighbors == 2 && rad == 0) {
            for (int o = 0; o < 2; ++o) {
                const int m = 1 - o;
                if (neighborType(o) == 8 && mkIsMetalNumber(neighborType(m)) &&
                    BondAt(entry.Bonds()[o]).m_order == 2 && BondAt(entry.Bonds()[m]).m_order == 1) {
                    // A carbon with a double bond to oxygen and a single bond to a metal is
                    // complete at 3, so no hydrogen is added to it.
                    a = 3;
                    st.acylMetalCarbon = true;
                    break;
                }
            }
        }
        // Tin or germanium with one bond to carbon is read as four-valent, so without a label it
        // receives three hydrogens.
        if ((z == 50 || z == 32) && zeff == z && used == 1 && nNeighbors == 1 && neighborType(0) == 6) a = 4;
    }
    if (!accepted && !special && a >= target) accepted = true;
    if (!accepted) {
        // From here on the atom has more bonds than its valence allows, and the cases below are
        // the bonding patterns in which that is accepted. The override is stored plus one, so no
        // override appears here as -1.
        const int overrideValence = atom.m_valenceOverride - 1;
        if (!real) {
            accepted = true;
        } else if (z == 5 && (used == 4 || used == 6 ||
                              ((overrideValence == 4 || overrideValence == 6) && overrideValence >= used))) {
            bool allHB = true;
            for (int e = 0; e < nNeighbors; ++e)
                allHB = allHB && (neighborType(e) == 1 || neighborType(e) == 5);
            if (allHB) {
                accepted = true;
                a = used;
            } else {
                problem = true;
            }
        } else if (z == 13 && used == 4) {
            bool metallic = false;
            for (int e = 0; e < nNeighbors; ++e)
                metallic = metallic || IsMetallic(neighborType(e));
            if (metallic) {
                accepted = true;
                a = 4;
            } else {
                problem = true;
            }
        } else if (z == 1 || IsHalogen(z)) {
            // Hydrogen or halogen may have two bonds when both neighbours are boron or metallic,
            // as in the B-H-B bridges of diborane.
            bool bridge = nNeighbors == 2;
            for (int e = 0; e < nNeighbors && bridge; ++e)
                bridge = neighborType(e) == 5 || IsMetallic(neighborType(e));
            if (bridge) {
                accepted = true;
                a = 2;
            } else {
                problem = true;
            }
        } else if ((z == 5 || metal) && target - a == 1) {
            // This is the other side of such a bridge: a metal with valence 2 and three bonds is
            // raised to 3 if one neighbour is a hydrogen or halogen with two neighbours.
            bool found = false;
            for (int e = 0; e < nNeighbors && !found; ++e) {
                const int n = entry.Atoms()[e];
                const int type = AtomAt(n).m_type;
                found = m_adj->GetNumNeighbors(n) == 2 && (type == 1 || IsHalogen(type));
            }
            if (found) {
                accepted = true;
                a += 1;
            } else {
                problem = true;
            }
        } else {
            bool acyl = false;
            // A terminal oxygen may have valence 3 when its carbon has just one other neighbour
            // and that is a metal, as in a metal carbonyl drawn with a triple bond.
            if (z == 8 && nNeighbors == 1) {
                const int c = entry.Atoms()[0];
                const mkAtom& carbon = AtomAt(c);
                if (carbon.m_type == 6 && m_adj->GetNumNeighbors(c) == 2 && carbon.m_charge == 0) {
                    const int other =
                        m_adj->GetNeighbor(c, 0) == p ? m_adj->GetNeighbor(c, 1) : m_adj->GetNeighbor(c, 0);
                    acyl = globals.m_metals.IsMember(AtomAt(other).m_type);
                }
            }
            if (acyl) {
                accepted = true;
                a = 3;
            } else {
                problem = true;
            }
        }
    }
    // A positive excess means too many bonds and a negative one means free places: a carbon with
    // one bond and valence 4 has -3, which becomes three hydrogens below.
    if (real) st.excess = target - a;
    // A label that leaves places free is a problem as well: one bond plus two labelled hydrogens
    // on carbon give 3 - 4 = -1. Loose atoms and molecules with open valences are exempt.
    st.problem = problem || (hGiven >= 0 && st.excess < 0 && !loose && !open);
    if (hGiven >= 0 && !st.problem) {
        // A label says nothing new when it equals what would be filled in anyway: a methyl carbon
        // with one bond and valence 4 gets 4 - 1 = 3 by itself.
        st.redundant = a == ValenceOf(zeff, used - h + rad) && hGiven == a - used + h && !metal &&
                       donors == 0 && acceptors == 0 && !loose && !globals.m_metals.IsMember(zeff) &&
                       !mkHasNonCarbonDelocBond(*m_mol, *m_adj, p, z);
    }
    if (real) {
        const bool normal =
            !st.problem && (zeff == 0 ? a >= target : (a == hv::DefaultValence(zeff) && a >= target));
        // An atom can donate when its list has a valence for one bond fewer, such as a neutral
        // oxygen with three bonds and a listed valence of 2. The bond given up in this count is
        // the one that may become dative.
        st.canDonate = rad == 0 && (!normal || zeff >= 15) && !metal && z != 5 &&
                       ValenceOf(zeff, used - 1) == used - 1 &&
                       (globals.m_heteroElements.IsMember(z) || charge < 0);
        // Four neighbours on a neutral nitrogen stay visible as an excess over 3, even where the
        // list accepted a higher valence.
        if (z == 7 && a >= 4 && used - h == 4 && nNeighbors == 4 && q == 0) st.excess = a - 3;
    }
    if (hGiven == -1) st.hydrogens = -st.excess;
    // Places held by unpaired electrons are not open to hydrogen: a methyl radical has 4 - 1 = 3.
    st.valence = std::max(a - rad, 0);
    return st.valence;
}

void mkVal::StoreValence(int p) {
    ValenceState st;
    const int v = ComputeValence(p, st);
    const mkAtom& atom = AtomAt(p);
    const std::size_t ip = static_cast<std::size_t>(p);
    m_valenceExcess[ip] = st.excess;
    // An override is stored plus one so that 0 can mean none; a stored 3 stands for valence 2.
    // With a computed valence of 4 the code becomes 4 * 256 + 2 = 1026.
    const int effective = atom.m_valenceOverride != 0 ? atom.m_valenceOverride - 1 : v;
    m_valenceCode[ip] =
        (static_cast<std::uint32_t>(v) & 0xFFu) * 256u + (static_cast<std::uint32_t>(effective) & 0xFFu);
    // The flags are only set here, not cleared, so whoever perceives an atom again must clear old
    // ones first, as MarkPair does for the donor.
    if (st.problem) m_badValence.SetMember(p);
    if (st.redundant) m_redundantLabelH.SetMember(p);
    if (st.canDonate) m_donors.SetMember(p);
    if (st.acylMetalCarbon) m_acylMetalCarbons.SetMember(p);
}

void mkVal::ComputeHydrogenByte(int p) {
    const mkAtom& atom = AtomAt(p);
    const mkAdj::AtomEntry& entry = m_adj->GetEntry(p);
    const std::size_t ip = static_cast<std::size_t>(p);
    int n = 0;
    for (int e = 0; e < entry.Count(); ++e)
        if (AtomAt(entry.Atoms()[e]).m_type == 1) ++n;
    const int hGiven = atom.m_labelHCount;
    int h = std::max(hGiven, 0);
    const int type = atom.m_type;
    if ((type >= 1 && type <= 111) || type == 225 || type == 226) {
        const int e = static_cast<int>(m_valenceCode[ip] & 0xFF);
        const int s = m_bondOrderSum[ip];
        // Hydrogens fill the gap between effective valence and bond sum, 4 - 1 = 3 for a methyl
        // carbon, but do not go below the label.
        h = std::max(h, e - s);
        if (hGiven >= 0 && !(m_mol->MolFlags & kmkMolHasOpenValences) && h != hGiven && !atom.IsQuery() &&
            !m_looseAtoms.IsMember(p)) {
            m_badValence.SetMember(p);
            // Being exactly one bond short of the label's claim is a sign that a bond may be
            // dative, so the atom becomes a candidate for ResolveDativeBonds.
            if (h == hGiven + 1) m_donors.SetMember(p);
        } else if (s > e) {
            m_badValence.SetMember(p);
            if (s == e + 1 && mkGetGlobals().m_heteroElements.IsMember(type)) m_donors.SetMember(p);
        }
    }
    // Both counts are kept to four bits.
    m_hCounts[ip] = static_cast<std::uint8_t>(std::min(h, 15) * 16 + std::min(n, 15));
}

void mkVal::ResolveDativeBonds() {
    if (m_donors.IsEmpty()) return;
    std::set<int> styles;
    mkSet blocked(m_nBonds);
    std::vector<DativePair> noted;

    for (int g = m_donors.Next(-1); g >= 0; g = m_donors.Next(g)) {
        const bool negative = EffectiveCharge(AtomAt(g)) < 0;
        const mkAdj::AtomEntry& entry = m_adj->GetEntry(g);
        std::vector<std::pair<int, int>> s; // (acceptor, bond)
        for (int e = 0; e < entry.Count(); ++e)
            if (m_acceptors.IsMember(entry.Atoms()[e])) s.emplace_back(entry.Atoms()[e], entry.Bonds()[e]);
        for (auto it = s.begin(); it != s.end();) {
            const int h = it->first;
            // Metals are taken as acceptors without a trial. Other atoms are computed with one
            // more accepted bond and lose the role for all donors if that causes a problem.
            if (!mkIsMetalNumber(AtomAt(h).m_type)) {
                ValenceState st;
                st.extraAccepted = 1;
                ComputeValence(h, st);
                if (st.problem) {
                    m_acceptors.SetMember(h, false);
                    it = s.erase(it);
                    continue;
                }
            }
            if (BondAt(it->second).m_order != kmkOrderSingle) {
                blocked.SetMember(it->second);
                it = s.erase(it);
                continue;
            }
            ++it;
        }
        if (s.empty()) {
            m_donors.SetMember(g, false);
        } else if (s.size() == 1) {
            const auto [h, bond] = s.front();
            ValenceState st;
            st.extraDonated = 1;
            ComputeValence(g, st);
            // A negative donor next to a positive acceptor is left as it is drawn, and so is a
            // donor that would not fit after giving a pair.
            if (st.problem || (negative && EffectiveCharge(AtomAt(h)) > 0)) {
                m_donors.SetMember(g, false);
            } else {
                styles.insert(BondAt(bond).m_gstereo);
                // Clear pairs are noted rather than marked at once, because marking perceives both
                // atoms again and would change what the later donors of this loop see. The common
                // drawing style also needs all of them.
                noted.push_back({g, h, bond});
            }
        }
    }
    // A style counts only if all noted bonds share it; mixed styles fall back to 0.
    m_dativeStyle = styles.size() == 1 ? *styles.begin() : 0;
    if (In(m_dativeStyle, {1, 2, 3, 6})) m_dativeStyle = 0;
    for (const DativePair& pair : noted)
        MarkPair(pair.donor, pair.acceptor, pair.bond);

    // What remains are donors with several possible acceptors. In each round an acceptor takes at
    // most one donor, and rounds repeat because MarkPair may turn an atom into a donor again.
    while (!m_donors.IsEmpty()) {
        bool made = false;
        for (int a = m_acceptors.Next(-1); a >= 0; a = m_acceptors.Next(a)) {
            const mkAdj::AtomEntry& entry = m_adj->GetEntry(a);
            int chosen = -1, chosenBond = -1;
            for (int e = 0; e < entry.Count(); ++e) {
                const int l = entry.Atoms()[e];
                const int b = entry.Bonds()[e];
                if (!m_donors.IsMember(l) || BondAt(b).m_order != kmkOrderSingle || blocked.IsMember(b))
                    continue;
                chosen = l;
                chosenBond = b;
                // A bond in the common style wins at once; without one, the last suitable bond in
                // the entry is used.
                if (BondAt(b).m_gstereo == m_dativeStyle) break;
            }
            if (chosen < 0) {
                m_acceptors.SetMember(a, false);
                continue;
            }
            // This must be read before MarkPair marks the bond. A round without a newly marked
            // bond ends the loop, and since the bonds are finite it has to end.
            const bool fresh = !m_dativeBonds.IsMember(chosenBond);
            MarkPair(chosen, a, chosenBond);
            made = made || fresh;
        }
        if (!made) break;
    }
}

void mkVal::MarkPair(int donor, int acceptor, int bond) {
    // A bond is paired once; a donor that comes back with the same bond is only dropped, which
    // keeps the pair list free of duplicates.
    if (m_dativeBonds.IsMember(bond)) {
        m_donors.SetMember(donor, false);
        return;
    }
    // The bond has to be marked before the atoms are perceived, because the bond sum looks it up.
    // The donor's flags are cleared first, and perception may set them again.
    m_dativeBonds.SetMember(bond);
    m_dativePairs.push_back({donor, acceptor, bond});
    m_donors.SetMember(donor, false);
    m_badValence.SetMember(donor, false);
    PerceiveAtom(donor);
    PerceiveAtom(acceptor);
}

// ---------------------------------------------------------------------------------------------------------
// Queries

bool mkVal::UsesLabelHCount(int atom) const {
    return (m_mol->MolFlags & kmkMolHasOpenValences) != 0 || m_looseAtoms.IsMember(atom);
}

int mkVal::GetImplicitHCount(int atom) const {
    // For these atoms a missing label means no hydrogens, so the computed count is not used.
    if (UsesLabelHCount(atom)) {
        const int label = AtomAt(atom).m_labelHCount;
        return label > 0 ? label : 0;
    }
    return m_hCounts[static_cast<std::size_t>(atom)] >> 4;
}

// For a loose atom without a label this adds no hydrogens, while GetComputedTotalValence adds the
// stored count: a loose carbon with one single bond and valence 4 gives 1 here and 4 there.
int mkVal::GetTotalValence(int atom) const {
    const int label = AtomAt(atom).m_labelHCount;
    return (label >= 0 ? label : GetImplicitHCount(atom)) + m_bondOrderSum[static_cast<std::size_t>(atom)];
}

int mkVal::GetComputedTotalValence(int atom) const {
    const int label = AtomAt(atom).m_labelHCount;
    const std::size_t i = static_cast<std::size_t>(atom);
    return (label >= 0 ? label : (m_hCounts[i] >> 4)) + m_bondOrderSum[i];
}

int mkVal::GetTotalDegree(int atom) const {
    // Drawn hydrogens are already among the neighbours, so only the implicit ones in the upper
    // four bits are added.
    return m_adj->GetNumNeighbors(atom) + (m_hCounts[static_cast<std::size_t>(atom)] >> 4);
}

mkPercep* mkVal::GetPercep() {
    if (m_percep) return m_percep.get();
    // A request from inside the build cannot be satisfied by waiting: the build runs on this thread.
    if (m_busy) mkThrowErrorCode(kmkErrRecursing, "perception");
    // The flag is put back on leaving the scope, also when the construction throws, so a later
    // request can try again. The pointer is filled only after the build, which is why a nested
    // request is caught by the flag and not by the first test.
    ValueRestorer<bool> busy(m_busy, true);
    m_percep = std::make_unique<mkPercep>(*m_adj);
    return m_percep.get();
}
