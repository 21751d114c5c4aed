/*
 * Picks the hydrogen atoms that can be left out and counts hydrogens per atom, both steered by
 * option bits. The selection starts from the hydrogen set of the valence data and strikes out
 * atoms that fail a requested test. The counts are built in stages: a base count, anion and
 * tautomer corrections on the implicit part, then totals, and loose atoms are cleared last so that
 * no correction survives on them.
 */
#include "chemcore/molutil/mkHydrogenSelections.h"

#include <algorithm>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkSet.h"
#include "chemcore/objects/mkVal.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/perception/mkTautomer.h"

// A set bit in the input mostly relaxes a test. Input 0 without the flag gives 0xFB, while input
// 0x2 gives 0xE3, which no longer asks for neutral, radical-free hydrogens.
std::uint32_t mkSuppressibleHydrogenOptions(std::int32_t o, bool flag) {
    std::uint32_t options = (o & 0x2) ? 0x03u : 0x1Bu;
    if (!(o & 0x8)) options |= 0x20u;
    if (!(o & 0x10)) options |= 0x40u;
    if (!(o & 0x400)) options |= 0x80u;
    if (flag) options |= 0x10000u;
    return options;
}

mkSet mkSelectSuppressibleHydrogens(mkMolecule& molecule, std::uint32_t options) {
    mkSet H = molecule.GetVal()->m_hydrogens;
    if (H.IsEmpty()) return H;
    mkAdj& adj = *molecule.GetAdj();
    mkSet drop(H.Size());
    for (int h = H.Next(-1); h >= 0; h = H.Next(h)) {
        const mkAtom& atom = *molecule.GetAtom(h);
        const bool charged = atom.m_charge != 0;
        if (((options & 0x1u) && adj.GetNumNeighbors(h) != 1) || ((options & 0x8u) && charged) ||
            ((options & 0x20u) && atom.m_mass != 0) || ((options & 0x10u) && atom.m_radical != 0))
            drop.SetMember(h);
    }
    H.RemoveAll(drop);
    // Runs on the survivors, so a hydrogen struck out above no longer counts as a hydrogen
    // neighbour here.
    if (!H.IsEmpty() && (options & 0x2u)) H.RemoveAll(molecule.GetAlf()->GetNeighborAtoms(H));
    return H;
}

mkSet& mkGetAnionAtoms(mkPercep& percep, mkSet& out) {
    out.ResetSize(percep.m_nAtoms);
    mkMolecule& mol = *percep.GetMolecule();
    for (int a = percep.m_asNegative.Next(-1); a >= 0; a = percep.m_asNegative.Next(a)) {
        const int e = mol.GetAtom(a)->m_type;
        if (e >= 1 && e <= 111 && e != 5) out.SetMember(a);
    }
    return out;
}

mkSet mkGetHydrogenCounts(mkMolecule& molecule, std::vector<std::int32_t>& implicit,
                          std::vector<std::int32_t>& total, std::uint32_t options) {
    const int n = molecule.GetNA();
    implicit.assign(static_cast<std::size_t>(n), 0);
    total.assign(static_cast<std::size_t>(n), 0);
    mkSet bearing(n);
    mkVal& val = *molecule.GetVal();
    auto explicitH = [&](int a) {
        return static_cast<int>(val.m_hCounts[static_cast<std::size_t>(a)] & 0xF);
    };
    for (int i = 0; i < n; ++i) {
        const mkAtom* atom = molecule.GetAtom(i);
        if (!atom) continue;
        int c = (options & 0x1u) ? 0 : std::max(atom->m_labelHCount, 0);
        // Valence counts are packed: explicit hydrogens in the low four bits, implicit ones above.
        // 0x31 means one explicit and three implicit. This overwrites the label count, so bit 0x1
        // matters only together with 0x2.
        if (!(options & 0x2u)) c = val.m_hCounts[static_cast<std::size_t>(i)] >> 4;
        implicit[static_cast<std::size_t>(i)] = c;
    }
    if ((options & 0x40u) && !(options & 0x2u)) {
        if (mkPercep* percep = molecule.GetPercep()) {
            mkSet anions;
            mkGetAnionAtoms(*percep, anions);
            for (int a = anions.Next(-1); a >= 0; a = anions.Next(a))
                implicit[static_cast<std::size_t>(a)] -= molecule.GetAtom(a)->m_charge;
        }
    }
    if (options & (0x8u | 0x20u)) {
        if (mkTautomerAnalysis* analysis = molecule.GetTautomerAnalysis(false)) {
            for (const mkTautRegion& region : analysis->GetRegions()) {
                if (region.m_nChg > 0 || region.m_asHBearing.IsEmpty()) continue;
                // Bit 0x8 wins when 0x20 is set too. The loss is booked on the implicit count even
                // if the hydrogen is explicit: one explicit and no implicit become -1 implicit and
                // a total of 0, so callers can meet negative implicit counts.
                if (options & 0x8u) {
                    for (int a = region.m_asHBearing.Next(-1); a >= 0; a = region.m_asHBearing.Next(a))
                        if (explicitH(a) + implicit[static_cast<std::size_t>(a)] > 0)
                            --implicit[static_cast<std::size_t>(a)];
                } else if (!(options & 0x2u)) {
                    for (int a = region.m_asEndPoints.Next(-1); a >= 0; a = region.m_asEndPoints.Next(a))
                        ++implicit[static_cast<std::size_t>(a)];
                }
            }
        }
    }
    for (int i = 0; i < n; ++i) {
        if (!molecule.GetAtom(i)) continue;
        total[static_cast<std::size_t>(i)] = explicitH(i) + implicit[static_cast<std::size_t>(i)];
        if (total[static_cast<std::size_t>(i)] != 0) bearing.SetMember(i);
    }
    for (int a = val.m_looseAtoms.Next(-1); a >= 0 && a < n; a = val.m_looseAtoms.Next(a)) {
        implicit[static_cast<std::size_t>(a)] = 0;
        total[static_cast<std::size_t>(a)] = 0;
        bearing.SetMember(a, false);
    }
    return bearing;
}
