/*
 * Assigns CIP stereodescriptors (R/S, r/s, M/P, E/Z) to the atoms and bonds of one molecule. The
 * constructor runs the whole analysis, and the accessors then read per-atom and per-bond code
 * tables. PrepareCandidates marks which units are to be decided, and ApplyRuleLevel ranks their
 * ligands in digraphs grown on demand, one per atom, at rising rule levels. A unit still
 * undetermined after one level goes on to the next, and a decided one is not revisited. The
 * digraphs, the current rule level, the depth limit and the node budget are shared state, so the
 * order of steps in Run matters.
 */
#include "chemcore/cip/cipDescriptorAnalysis.h"

#include <algorithm>
#include <exception>
#include <memory>

#include "chemcore/cip/hierarchicalDigraph.h"
#include "chemcore/mapper/hvTimeout.h"
#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkGlobals.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkVal.h"
#include "chemcore/perception/mkRingInfo.h"
#include "chemcore/stereo/mkGraphicalStereo.h"
#include "chemcore/stereo/mkStereoInputs.h"
#include "chemcore/stereo/mkStereoModels.h"
#include "chemcore/stereo/mkStereoUtil.h"
#include "hvutil/PeriodicTable.h"

namespace {

// One analysis may take a second of wall-clock time. The address sanitizer's checks slow every step several
// times over; its build allows four seconds, so that its tests check the same labels as the release build.
#if defined(__SANITIZE_ADDRESS__)
constexpr unsigned kAnalysisMilliseconds = 4000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr unsigned kAnalysisMilliseconds = 4000;
#else
constexpr unsigned kAnalysisMilliseconds = 1000;
#endif
#else
constexpr unsigned kAnalysisMilliseconds = 1000;
#endif

// Packs an ordered pair into one map key. The casts through 32 bits keep a negative b from
// spreading sign bits over the half that holds a. Key(1, 2) and Key(2, 1) differ, which is why
// StoreComparison writes both directions.
std::uint64_t Key(int a, int b) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) | static_cast<std::uint32_t>(b);
}

bool InTable(const std::vector<std::int32_t>& table, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < table.size();
}

// The last valence the element table lists for the element, 0 when it lists none.
int LastValence(int element) {
    // Numbers outside 1 to 111 are turned away before the table is touched, so callers may pass
    // whatever an atom holds.
    if (element < 1 || element > 111) return 0;
    hv::gPeriodicTable->EnsureLoaded();
    const auto& valences =
        hv::gPeriodicTable->GetElementByIndex(static_cast<std::uint32_t>(element)).valences;
    return valences.empty() ? 0 : valences.back();
}

// True for an inner atom of a cumulene: exactly two neighbours, both doubly bonded. In C=C=C that
// is the middle atom, in C=C=C=C the two inner ones. An index out of range gives false, so a walk
// along the chain needs no check of its own.
bool IsCumulatedAtom(mkMolecule& mol, mkAdj& adj, int atom) {
    if (atom < 0 || atom >= adj.GetNumAtoms() || adj.GetNumNeighbors(atom) != 2) return false;
    for (int k = 0; k < 2; ++k) {
        const mkBond* b = mol.GetBond(adj.GetNeighborBond(atom, k));
        if (!b || b->m_order != kmkOrderDouble) return false;
    }
    return true;
}

// A phosphorus or arsenic atom with two terminal chalcogens of one element between which a proton or a
// charge moves (the acid of a phosphodiester, P(=O)(OH); [P+]([O-])(OH)): they are one ligand, so the atom
// has no configuration to leave open. Each such chalcogen is doubly bonded or carries a hydrogen or a
// negative charge, and one of them carries the hydrogen or the charge.
bool HasExchangeableChalcogens(mkMolecule& mol, mkAdj& adj, mkVal& val, int atom) {
    const mkAtom* centre = mol.GetAtom(atom);
    if (!centre || (centre->m_type != 15 && centre->m_type != 33)) return false;
    // One slot each for oxygen, sulfur and selenium, so that different elements are never paired:
    // P(=O)(SH) counts one in slot 0 and one in slot 1 and does not qualify.
    int mobile[3] = {0, 0, 0}, carrying[3] = {0, 0, 0};
    for (int k = 0; k < adj.GetNumNeighbors(atom); ++k) {
        const int n = adj.GetNeighbor(atom, k);
        const mkAtom* ligand = mol.GetAtom(n);
        const mkBond* bond = mol.GetBond(adj.GetNeighborBond(atom, k));
        if (!ligand || !bond) continue;
        // Terminal: no neighbour but the centre and hydrogens, which the model may hold as atoms.
        int hydrogens = val.GetImplicitHCount(n), heavy = 0;
        for (int j = 0; j < adj.GetNumNeighbors(n); ++j) {
            const mkAtom* other = mol.GetAtom(adj.GetNeighbor(n, j));
            if (other && other->IsPlainHydrogen())
                ++hydrogens;
            else
                ++heavy;
        }
        // The centre itself counts as one heavy neighbour, so heavy == 1 means a terminal ligand.
        // An ester oxygen has two and is passed over.
        const int slot = ligand->m_type == 8 ? 0 : ligand->m_type == 16 ? 1 : ligand->m_type == 34 ? 2 : -1;
        if (slot < 0 || heavy != 1) continue;
        const bool carries = bond->m_order == kmkOrderSingle && (hydrogens > 0 || ligand->m_charge < 0);
        if (carries || (bond->m_order == kmkOrderDouble && ligand->m_charge == 0)) ++mobile[slot];
        if (carries) ++carrying[slot];
    }
    // P(=O)(OH) gives mobile 2 and carrying 1 and qualifies. Two doubly bonded oxygens give mobile
    // 2 but carrying 0 and do not, as nothing can move between them.
    for (int slot = 0; slot < 3; ++slot)
        if (mobile[slot] >= 2 && carrying[slot] > 0) return true;
    return false;
}

} // namespace

cipDescriptorAnalysis::cipDescriptorAnalysis(mkMolecule* molecule, int mode, bool undeterminedIsStereo,
                                             bool skipSmallRingBonds)
    : m_molecule(molecule), m_mode(mode), m_undeterminedIsStereo(undeterminedIsStereo) {
    // An analysis that stops on a standard exception keeps the codes reached so far, and
    // m_incomplete tells the caller that units may still be open.
    try {
        Run(skipSmallRingBonds);
    } catch (const std::exception&) {
        m_incomplete = true;
    }
}

// The digraphs and the bond models are held as raw pointers and owned here. Slots never filled are
// null, which delete accepts.
cipDescriptorAnalysis::~cipDescriptorAnalysis() {
    for (hierarchicalDigraph* d : m_digraphs)
        delete d;
    for (mkStereo_sp2* m : m_bondModels)
        delete m;
}

void cipDescriptorAnalysis::Run(bool skipSmallRingBonds) {
    mkMolecule& mol = *m_molecule;
    const int na = mol.GetNA(), nb = mol.GetNB();
    // Atoms start as undetermined and are ruled out one by one. Bonds start as none and are opened
    // further down, once a double bond that could be a stereo unit is found.
    m_atomCodes.assign(static_cast<std::size_t>(na), kcipUndetermined);
    m_bondCodes.assign(static_cast<std::size_t>(nb), kcipNone);
    m_digraphs.assign(static_cast<std::size_t>(na), nullptr);
    m_adj = mol.GetAdj(kmkErrDest_Throw, kmkErrDest_Discard);
    m_val = mol.GetVal();
    m_rings = mol.GetRingInfo();
    // The analysis reads the drawing through the molecule's graphical stereo and the perception's
    // delocalised bonds.
    m_graphical = mol.GetGraphicalStereo();
    m_delocalized = mkStereoDelocalizedBonds(mol);
    // Without adjacency, valences or graphical stereo nothing can be ranked, so the atoms are
    // closed as well. The bonds already are.
    if (!m_adj || !m_val || !m_graphical) {
        m_atomCodes.assign(static_cast<std::size_t>(na), kcipNone);
        return;
    }
    // Reads m_adj, m_val and m_delocalized, so it has to follow their assignment above.
    ArrangeDelocalizedDuplicates();

    mkSet smallRingBonds(nb);
    // Without the option the set stays empty, and the tests against it below exclude nothing.
    if (skipSmallRingBonds && m_rings)
        for (int r = 0; r < m_rings->GetRingCount(); ++r)
            if (m_rings->GetRingSize(r) < 7) smallRingBonds.UniteWith(m_rings->GetRingBonds(r));
    // Mode 1 opens the bonds without looking. Otherwise one double bond is enough, if it is not
    // delocalised, not in a skipped ring and has two or more neighbours at both ends; a C=O fails
    // because its oxygen has one.
    bool anyCandidates = m_mode == 1;
    for (int b = 0; b < nb && !anyCandidates; ++b) {
        const mkBond* bond = mol.GetBond(b);
        if (bond && bond->m_order == kmkOrderDouble && !m_delocalized.IsMember(b) &&
            !smallRingBonds.IsMember(b) && NeighbourCount(bond->m_iatm1) >= 2 &&
            NeighbourCount(bond->m_iatm2) >= 2)
            anyCandidates = true;
    }
    // This opens the whole table, single bonds included. PrepareCandidates closes those that are
    // no stereo units.
    if (anyCandidates) {
        m_bondCodes.assign(static_cast<std::size_t>(nb), kcipUndetermined);
        if (skipSmallRingBonds)
            for (int b = smallRingBonds.Next(-1); b >= 0; b = smallRingBonds.Next(b))
                m_bondCodes[static_cast<std::size_t>(b)] = kcipNone;
    }
    // CheckTime has no clock to consult until this object exists, so the perception calls above do
    // not run against it.
    m_timeLimit = std::make_unique<hvTimeout>(kAnalysisMilliseconds, true, hvTimer::kTickCount);
    m_comparisons.reserve(1024);

    PrepareCandidates(m_mode != 0);
    // A first pass on shallow digraphs settles units whose ligands differ close to the centre,
    // before anything large is grown.
    if (HasUndetermined()) {
        m_depthLimit = 3;
        ApplyRuleLevel(1);
    }
    if (!HasUndetermined()) return;
    // Raising the limit does not extend digraphs already grown. Those whose tie reaches the cut
    // are deleted here, and GetDigraph grows them again to the new depth. Ties that lie wholly
    // within the old depth would come out the same and are kept.
    m_depthLimit = 15;
    bool dropped = false;
    for (int a = 0; a < na; ++a) {
        CheckTime();
        hierarchicalDigraph* d = m_digraphs[static_cast<std::size_t>(a)];
        if (d && d->TieTouchesTruncation()) {
            DropDigraph(a);
            dropped = true;
        }
    }
    // Rule 1 is repeated only when something was dropped, and it has to be finished on the deeper
    // digraphs before a later rule may break a tie.
    if (dropped) ApplyRuleLevel(1);
    DeepenTruncatedTies();
    // The low 16 bits of m_mass hold the mass label. Rule 2 ranks by mass, so without a label it
    // could separate nothing and is skipped.
    bool isotopes = false;
    for (int a = 0; a < na; ++a)
        if (mol.GetAtom(a) && (mol.GetAtom(a)->m_mass & 0xFFFF) != 0) isotopes = true;
    if (HasUndetermined() && isotopes) ApplyRuleLevel(2);
    // Rule 3 ranks by double bond geometry, so it is worth running only when some double bond is
    // still a stereo unit or has been decided as one.
    bool doubleBonds = false;
    for (int b = 0; b < nb; ++b) {
        const mkBond* bond = mol.GetBond(b);
        if (bond && bond->m_order == kmkOrderDouble && m_bondCodes[static_cast<std::size_t>(b)] != kcipNone)
            doubleBonds = true;
    }
    if (HasUndetermined() && doubleBonds) ApplyRuleLevel(3);
    // Rules 4 and 5 compare descriptors of other units. Ties that do not depend on stereo are
    // closed first, and if none is left both levels are skipped.
    if (DropStereoIndependent()) {
        ApplyRuleLevel(4);
        if (HasUndetermined()) ApplyRuleLevel(5);
    }
    // In mode 0 whatever is still open counts as no stereo unit. The other modes go through
    // DropFinal, which leaves some units marked as undetermined.
    if (m_mode == 0) {
        for (auto& c : m_atomCodes)
            if (c == kcipUndetermined) c = kcipNone;
        for (auto& c : m_bondCodes)
            if (c == kcipUndetermined) c = kcipNone;
    } else {
        DropFinal();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Candidates

void cipDescriptorAnalysis::PrepareCandidates(bool all) {
    // Fills the tables the later steps read, atoms first and bonds second. The order matters: an
    // axis bond in the second loop reopens an atom that the first loop closed. With all set, units
    // without a drawn configuration take part too; otherwise parity must be 1 or 2.
    mkMolecule& mol = *m_molecule;
    const int na = mol.GetNA(), nb = mol.GetNB();
    m_atomParity.assign(static_cast<std::size_t>(na), 0);
    m_extraHydrogens.assign(static_cast<std::size_t>(na), 0);
    m_ligandAtoms.assign(static_cast<std::size_t>(na), {});
    m_ligandBonds.assign(static_cast<std::size_t>(na), {});
    m_axial.assign(static_cast<std::size_t>(na), false);
    m_bondParity.assign(static_cast<std::size_t>(nb), 0);
    m_bondModels.assign(static_cast<std::size_t>(nb), nullptr);
    m_bondEnd1.assign(static_cast<std::size_t>(nb), -1);
    m_bondEnd2.assign(static_cast<std::size_t>(nb), -1);
    const bool openValences = (mol.MolFlags & kmkMolHasOpenValences) != 0;
    const bool perspectiveOption = mkGetGlobals().m_rankSpecialStereoMarks;
    auto rectangleOnly = [&](int atom) { return perspectiveOption && HasOnlyRectangleMarks(mol, atom); };
    // The model lives only for this call, so its four ligands and their bonds are copied out. When
    // no model can be made the lists stay empty, and GetLigandAtoms returns null for them.
    auto copyLigands = [&](int atom, int parity) {
        std::unique_ptr<mkStereoModel_Tet> model(CreateTetStereoModel(&mol, atom, parity));
        if (!model) return false;
        m_ligandAtoms[static_cast<std::size_t>(atom)].assign(model->ligands, model->ligands + 4);
        m_ligandBonds[static_cast<std::size_t>(atom)].assign(model->ligandBonds, model->ligandBonds + 4);
        return true;
    };

    for (int i = 0; i < na; ++i) {
        CheckTime();
        const mkAtom* atom = mol.GetAtom(i);
        std::int32_t& code = m_atomCodes[static_cast<std::size_t>(i)];
        if (!atom || i >= m_adj->GetNumAtoms()) {
            code = kcipNone;
            continue;
        }
        if (openValences && m_val->GetTotalDegree(i) != 4) continue;
        const int parity = m_graphical->GetAtomValue(i);
        m_atomParity[static_cast<std::size_t>(i)] = parity;
        const int hydrogens = m_val->GetImplicitHCount(i);
        m_extraHydrogens[static_cast<std::size_t>(i)] = hydrogens;
        const bool rectangle = rectangleOnly(i);
        int ligands = hydrogens + NeighbourCount(i);
        const bool drawn = parity == 1 || parity == 2;
        // Three ligands are enough when a lone pair can stand as the fourth. A phosphine qualifies
        // by its element alone. A sulfoxide sulfur, S(=O)(C)C, has three neighbours and bond
        // orders adding up to 4, and qualifies if its last listed valence is 6.
        if ((all || drawn) && ligands == 3 && atom->m_type >= 1 && atom->m_type <= 111) {
            const int c = EffectiveElement(*atom);
            const int last = LastValence(c);
            // A nitrogen the stereo perception takes as a centre (a bridgehead, an aziridine's) keeps its
            // lone pair as the fourth ligand, as phosphorus does.
            if (c == 15 || c == 33 || c == 51 || c == 83 ||
                ((last == 0 || last == 5 || last == 6) && ExplicitValence(i) == 4) ||
                (c == 7 && hydrogens == 0 && ExplicitValence(i) == 3 && parity != 0))
                ligands = 4;
        }
        const int source = m_graphical->GetAtomSource(i);
        // Closes atoms without stereo parity, atoms without four ligands unless a cumulene
        // explains them, and atoms with two or more implicit hydrogens, which are identical
        // ligands. Exchangeable chalcogens close a centre only when it is undrawn; a drawn
        // phosphorus keeps its configuration.
        if (parity == 0 || (!all && !drawn) || (ligands != 4 && source != kmkSourceCumulene) ||
            hydrogens > 1 || (!drawn && HasExchangeableChalcogens(mol, *m_adj, *m_val, i))) {
            code = kcipNone;
        }
        // A cumulene is described through its middle atom. The walk moves outwards on both sides
        // at the same pace and stops as soon as either side leaves the chain. In a chain of five
        // carbons the middle one reaches both ends after one step; from the second carbon one side
        // is an end at once while the other is not, so the test on ends fails.
        if (source == kmkSourceCumulene && code != kcipNone && NeighbourCount(i) >= 2) {
            const mkBond* b0 = mol.GetBond(m_adj->GetNeighborBond(i, 0));
            const mkBond* b1 = mol.GetBond(m_adj->GetNeighborBond(i, 1));
            if (b0 && b1 && b0->m_order == kmkOrderDouble && b1->m_order == kmkOrderDouble) {
                int side[2] = {m_adj->GetNeighbor(i, 0), m_adj->GetNeighbor(i, 1)};
                int from[2] = {i, i};
                // The step count, bounded by the number of atoms, and the ring flag below end the
                // walk when the cumulated atoms close on themselves.
                for (int steps = 0; steps < na && IsCumulatedAtom(mol, *m_adj, side[0]) &&
                                    IsCumulatedAtom(mol, *m_adj, side[1]);
                     ++steps) {
                    bool ring = false;
                    for (int s = 0; s < 2; ++s) {
                        // Takes the neighbour that is not the one just left. A cumulated atom has
                        // exactly two, so this is always the way onwards.
                        const int next = m_adj->GetNeighbor(side[s], 0) == from[s]
                                             ? m_adj->GetNeighbor(side[s], 1)
                                             : m_adj->GetNeighbor(side[s], 0);
                        from[s] = side[s];
                        side[s] = next;
                        if (next == i) ring = true;
                    }
                    if (ring) break;
                }
                // An end needs a second neighbour and at most one implicit hydrogen. A =CH2 end
                // carries two like ligands, which leaves the axis without a configuration.
                const bool ends = !IsCumulatedAtom(mol, *m_adj, side[0]) &&
                                  !IsCumulatedAtom(mol, *m_adj, side[1]) && NeighbourCount(side[0]) > 1 &&
                                  NeighbourCount(side[1]) > 1 && ImplicitHydrogens(side[0]) <= 1 &&
                                  ImplicitHydrogens(side[1]) <= 1;
                if (ends) {
                    // The marks at the two ends decide here, not those at the middle atom: the
                    // continue below skips the rectangle test after this block.
                    if (rectangleOnly(side[0]) || rectangleOnly(side[1])) {
                        code = kcipNone;
                    } else if (copyLigands(i, parity)) {
                        code = kcipUndetermined;
                        m_axial[static_cast<std::size_t>(i)] = true;
                    }
                    continue;
                }
            }
        }
        if (rectangle) code = kcipNone;
    }

    for (int i = 0; i < nb; ++i) {
        CheckTime();
        const mkBond* bond = mol.GetBond(i);
        std::int32_t& code = m_bondCodes[static_cast<std::size_t>(i)];
        if (!bond || bond->m_iatm1 < 0 || bond->m_iatm2 < 0) {
            code = kcipNone;
            continue;
        }
        const int a1 = bond->m_iatm1, a2 = bond->m_iatm2;
        m_bondEnd1[static_cast<std::size_t>(i)] = a1;
        m_bondEnd2[static_cast<std::size_t>(i)] = a2;
        const int d1 = NeighbourCount(a1), d2 = NeighbourCount(a2);
        // A hindered axis is described through its first atom, and the bond itself gets no code. A
        // biaryl carbon has three ligands and was closed by the first loop, so it is reopened here
        // with its parity and copied ligands, and marked as axial.
        if (m_graphical->m_bsAxisBonds.IsMember(i)) {
            const int p = m_graphical->GetAtomValue(a1);
            if ((all || p == 1 || p == 2) && InTable(m_atomCodes, a1)) {
                m_atomParity[static_cast<std::size_t>(a1)] = p;
                if (copyLigands(a1, p)) {
                    m_atomCodes[static_cast<std::size_t>(a1)] = kcipUndetermined;
                    m_axial[static_cast<std::size_t>(a1)] = true;
                }
            }
            m_bondParity[static_cast<std::size_t>(i)] = 0;
            code = kcipNone;
            continue;
        }
        const int parity = m_graphical->GetBondValue(i);
        m_bondParity[static_cast<std::size_t>(i)] = parity;
        // A bond marked as either leaves its ends open, so an end without a drawn parity loses its
        // candidacy. An end with parity 1 or 2 keeps it.
        if (bond->m_gstereo == kmkGStereoEither) {
            for (int a : {a1, a2}) {
                const int p = GetAtomParity(a);
                if (p != 1 && p != 2 && InTable(m_atomCodes, a))
                    m_atomCodes[static_cast<std::size_t>(a)] = kcipNone;
            }
        }
        if (m_delocalized.IsMember(i)) {
            code = kcipNone;
            continue;
        }
        // The parity and both ends come from the model rather than from the bond's own atoms,
        // because the groups that define the geometry sit at the ends of the chain.
        if (m_graphical->m_bonds.GetSource(i) == kmkSourceCumulene) {
            if (code != kcipNone) {
                auto* model = new mkStereo_sp2(&mol, i, parity);
                code = kcipUndetermined;
                m_bondParity[static_cast<std::size_t>(i)] = model->parity;
                m_bondEnd1[static_cast<std::size_t>(i)] = model->endAtoms[0];
                m_bondEnd2[static_cast<std::size_t>(i)] = model->endAtoms[1];
                m_bondModels[static_cast<std::size_t>(i)] = model;
            }
            continue;
        }
        // An end with one neighbour has nothing to rank against, as the oxygen of C=O, and more
        // than three neighbours do not fit a planar end.
        if (bond->m_order != kmkOrderDouble || (!all && parity != 1 && parity != 2) || d1 > 3 || d1 < 2 ||
            d2 > 3 || d2 < 2) {
            code = kcipNone;
            continue;
        }
        // The double bonds within a cumulene are no units by themselves; the chain is handled as a
        // whole above.
        if (IsCumulatedAtom(mol, *m_adj, a1) || IsCumulatedAtom(mol, *m_adj, a2)) code = kcipNone;
        // A ring of fewer than eight atoms holds its double bond cis: with both ends two-connected in a ring
        // under seven the bond reads (Z) unranked; otherwise such a bond is no stereo unit.
        if (code != kcipNone) {
            const int ring = SmallRingThrough(i);
            // The bond of cyclohexene (ring of 6, both ends with two neighbours) reads (Z) at
            // once. In cycloheptene the ring size is 7 and the code becomes none. For cyclooctene
            // the search returns 0, and the bond is ranked like an open-chain one.
            if (d1 == 2 && d2 == 2 && ring > 0 && ring < 7)
                code = kcipSmallRingZ;
            else if (ring > 0)
                code = kcipNone;
        }
        if (code == kcipNone) continue;
        auto* model = new mkStereo_sp2(&mol, i, parity);
        // DecideBondDescriptor pairs ligands 0 and 1 with the first end and 2 and 3 with the
        // second, so the stored ends are read from the model only after the swap.
        if (m_bondEnd2[static_cast<std::size_t>(i)] < m_bondEnd1[static_cast<std::size_t>(i)])
            model->SwapLigands(0, 2);
        m_bondEnd1[static_cast<std::size_t>(i)] = model->endAtoms[0];
        m_bondEnd2[static_cast<std::size_t>(i)] = model->endAtoms[1];
        m_bondModels[static_cast<std::size_t>(i)] = model;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Rule levels and decisions

void cipDescriptorAnalysis::ApplyRuleLevel(int level) {
    // Set before anything else, because GetDigraph grows new digraphs at this level and both
    // decision methods read it.
    m_ruleLevel = level;
    const int na = static_cast<int>(m_atomCodes.size()), nb = static_cast<int>(m_bondCodes.size());
    auto undeterminedBond = [&](int b) {
        return m_bondCodes[static_cast<std::size_t>(b)] == kcipUndetermined;
    };
    auto undeterminedAtom = [&](int a) {
        return m_atomCodes[static_cast<std::size_t>(a)] == kcipUndetermined;
    };
    // The auxiliary descriptors that rule 4 compares are assigned before any unit is decided at
    // this level, so the assignment starts from the codes that the earlier rules left.
    if (level == 4) {
        for (int b = 0; b < nb; ++b) {
            if (!undeterminedBond(b)) continue;
            CheckTime();
            for (int end : {GetBondEnd1(b), GetBondEnd2(b)})
                if (hierarchicalDigraph* d = GetDigraph(end)) d->AssignAuxiliaryDescriptors(4);
        }
        for (int a = 0; a < na; ++a) {
            if (!undeterminedAtom(a)) continue;
            CheckTime();
            if (hierarchicalDigraph* d = GetDigraph(a)) {
                d->AssignAuxiliaryDescriptors(4);
                d->SetRuleLevel(5);
            }
        }
    }
    // Both ends of every open bond are brought to the new level in one pass and decided in the
    // next, so no bond is decided while another's digraphs still stand at the previous level.
    for (int b = 0; b < nb; ++b) {
        if (!undeterminedBond(b)) continue;
        CheckTime();
        for (int end : {GetBondEnd1(b), GetBondEnd2(b)})
            if (hierarchicalDigraph* d = GetDigraph(end)) d->SetRuleLevel(level);
    }
    // Decided bonds are passed over: a difference found by an earlier rule takes precedence over
    // anything a later rule would find.
    for (int b = 0; b < nb; ++b) {
        if (!undeterminedBond(b)) continue;
        CheckTime();
        m_bondCodes[static_cast<std::size_t>(b)] = DecideBondDescriptor(b);
    }
    // Atoms follow the bonds, so at this point the bond codes already hold the results of the
    // present level.
    for (int a = 0; a < na; ++a) {
        if (!undeterminedAtom(a)) continue;
        CheckTime();
        if (hierarchicalDigraph* d = GetDigraph(a)) d->SetRuleLevel(level);
    }
    for (int a = 0; a < na; ++a) {
        if (!undeterminedAtom(a)) continue;
        CheckTime();
        hierarchicalDigraph* d = GetDigraph(a);
        m_atomCodes[static_cast<std::size_t>(a)] = d ? DecideAtomDescriptor(d) : kcipNone;
    }
}

int cipDescriptorAnalysis::DecideAtomDescriptor(hierarchicalDigraph* d) {
    // At rule 5 no further rule can break the tie, so the centre is closed, unless the tie
    // involves stereo that the drawing leaves unspecified. At lower levels it stays open for the
    // next rule.
    auto undecided = [&] {
        return m_ruleLevel == 5 && !d->TieHasUnspecifiedStereo() ? kcipNone : kcipUndetermined;
    };
    // A centre whose ligands are told apart only by R before S is pseudo-asymmetric: r or s.
    ValueRestorer<int> outer(m_rule5Decisions, 0);
    if (!d->HasDistinctBranches()) return undecided();
    const bool lower = m_rule5Decisions > 0;
    std::vector<int> atoms = d->GetBranchAtoms();
    bool odd = false;
    const std::vector<int>* listed = GetLigandAtoms(d->m_atom);
    if (listed && atoms.size() == 4) {
        // Axial units are the ones with a copied ligand list. Their ligands come in two pairs, one
        // for each end, and are sorted within the pairs only: 8, 3, 9, 6 takes two swaps and stays
        // even.
        for (std::size_t p : {0u, 2u})
            if (atoms[p + 1] != -1 && atoms[p + 1] < atoms[p]) {
                std::swap(atoms[p], atoms[p + 1]);
                odd = !odd;
            }
    } else {
        // Sorts the ligands by atom index and tracks whether the number of swaps is odd. An entry
        // of -1, a ligand without an atom, stays where it is. For 5, 2, 7, -1 one swap gives 2, 5,
        // 7, -1, so odd is true.
        for (std::size_t c = 0; c + 1 < atoms.size() && c < 3; ++c)
            for (std::size_t k = c + 1; k < atoms.size(); ++k)
                if (atoms[k] != -1 && atoms[k] < atoms[c]) {
                    std::swap(atoms[c], atoms[k]);
                    odd = !odd;
                }
    }
    // Parity is stored relative to ligands in index order, and odd converts it to rank order.
    // Parity 1 reads R after an even number of swaps and S after an odd one; parity 2 is the
    // mirror image.
    const int p = GetAtomParity(d->m_atom);
    if (p == 1) return odd ? (lower ? kcipLowerS : kcipS) : (lower ? kcipLowerR : kcipR);
    if (p == 2) return odd ? (lower ? kcipLowerR : kcipR) : (lower ? kcipLowerS : kcipS);
    // Without a drawn parity the other modes record just the sense of the ranking, even or odd, as
    // an open code.
    if (m_mode == 0) return undecided();
    return odd ? kcipOpenOdd : kcipOpenEven;
}

int cipDescriptorAnalysis::DecideBondDescriptor(int bond) {
    if (GetBondCode(bond) == kcipSmallRingZ) return kcipZ;
    const mkStereo_sp2* model = GetBondModel(bond);
    if (!model) return kcipUndetermined;
    bool flip = false;
    ValueRestorer<int> outer(m_rule5Decisions, 0);
    for (int end = 0; end < 2; ++end) {
        const int endAtom = end == 0 ? GetBondEnd1(bond) : GetBondEnd2(bond);
        if (NeighbourCount(endAtom) == 2) {
            // One drawn ligand beside an implicit hydrogen: a labelled hydrogen ties with it up to rule
            // 2, where protium ranks below hydrogen of natural composition and the heavier isotopes above.
            const mkAtom* ligand = m_molecule->GetAtom(model->ligands[2 * end]);
            // The mass is 0 for a ligand other than hydrogen and for unlabelled hydrogen. In both
            // cases this end does not change the reading.
            const int mass = ligand && ligand->m_type == 1 ? ligand->m_mass & 0xFFFF : 0;
            if (mass == 0) continue;
            if (m_ruleLevel < 2) return kcipUndetermined;
            if (mass == 1) flip = !flip;
            continue;
        }
        if (NeighbourCount(endAtom) != 3) continue;
        hierarchicalDigraph* d = GetDigraph(endAtom);
        if (!d) return kcipUndetermined;
        hierarchicalDigraph* g = d->FindBranch(model->ligands[2 * end]);
        hierarchicalDigraph* h = d->FindBranch(model->ligands[2 * end + 1]);
        if (!g || !h) return kcipUndetermined;
        // A negative result means the second ligand ranks first at this end and turns the reading
        // round. Turns at both ends cancel out, so a single flag is enough. A tie at either end
        // leaves the whole bond open.
        const int c = g->Compare(h, 5);
        if (c == 0) return kcipUndetermined;
        if (c < 0) flip = !flip;
    }
    const int p = GetBondParity(bond);
    // Both codes are picked after the comparisons, as these may have used rule 5, which gives the
    // lower case forms.
    const int e = m_rule5Decisions > 0 ? kcipLowerE : kcipE, z = m_rule5Decisions > 0 ? kcipLowerZ : kcipZ;
    // Parity 1 reads Z with the ligands as the model stores them and E after a turn; parity 2 is
    // the reverse.
    if (p == 1) return flip ? e : z;
    if (p == 2) return flip ? z : e;
    if (m_mode != 0) return flip ? 4 : 5;
    return kcipUndetermined;
}

bool cipDescriptorAnalysis::DropStereoIndependent() {
    // The result says whether any unit is left for rules 4 and 5. A bond is closed here only when
    // neither of its ends has a tie that depends on stereo. An end without a digraph counts as not
    // dependent.
    bool remaining = false;
    for (std::size_t a = 0; a < m_atomCodes.size(); ++a) {
        CheckTime();
        if (m_atomCodes[a] != kcipUndetermined) continue;
        hierarchicalDigraph* d = GetDigraph(static_cast<int>(a));
        if (!d || !d->TieDependsOnStereo())
            m_atomCodes[a] = kcipNone;
        else
            remaining = true;
    }
    for (std::size_t b = 0; b < m_bondCodes.size(); ++b) {
        CheckTime();
        if (m_bondCodes[b] != kcipUndetermined) continue;
        hierarchicalDigraph* d1 = GetDigraph(GetBondEnd1(static_cast<int>(b)));
        hierarchicalDigraph* d2 = GetDigraph(GetBondEnd2(static_cast<int>(b)));
        if ((!d1 || !d1->TieDependsOnStereo()) && (!d2 || !d2->TieDependsOnStereo()))
            m_bondCodes[b] = kcipNone;
        else
            remaining = true;
    }
    return remaining;
}

void cipDescriptorAnalysis::DropFinal() {
    // A unit may stay marked as undetermined after the last rule only when its tie rests on a
    // double bond or a stereo unit elsewhere, whose configuration might still separate the
    // ligands. A missing digraph counts as no such dependence.
    auto depends = [](hierarchicalDigraph* d) {
        return d && (d->TieDependsOnDoubleBond() || d->TieDependsOnStereo());
    };
    for (std::size_t a = 0; a < m_atomCodes.size(); ++a) {
        CheckTime();
        if (m_atomCodes[a] == kcipUndetermined && !depends(GetDigraph(static_cast<int>(a))))
            m_atomCodes[a] = kcipNone;
    }
    for (std::size_t b = 0; b < m_bondCodes.size(); ++b) {
        CheckTime();
        if (m_bondCodes[b] != kcipUndetermined) continue;
        if (!depends(GetDigraph(GetBondEnd1(static_cast<int>(b)))) ||
            !depends(GetDigraph(GetBondEnd2(static_cast<int>(b)))))
            m_bondCodes[b] = kcipNone;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Accessors

std::string cipDescriptorAnalysis::GetAtomDescriptorText(int atom) const {
    // An axis (allene or hindered biaryl) is described through one of its atoms; its ligands are ranked
    // as an elongated tetrahedron, whose R is the axis' M (and S its P).
    const bool axial = IsAxialUnit(atom);
    switch (GetAtomCode(atom)) {
    case kcipR:
        return axial ? "(M)" : "(R)";
    case kcipS:
        return axial ? "(P)" : "(S)";
    case kcipLowerR:
        return axial ? "(m)" : "(r)";
    case kcipLowerS:
        return axial ? "(p)" : "(s)";
    // Undetermined, open and absent units share the empty text; GetAtomCode tells them apart.
    default:
        return "";
    }
}

bool cipDescriptorAnalysis::IsAxialUnit(int atom) const {
    return atom >= 0 && static_cast<std::size_t>(atom) < m_axial.size() &&
           m_axial[static_cast<std::size_t>(atom)];
}

std::string cipDescriptorAnalysis::GetBondDescriptorText(int bond) const {
    switch (GetBondCode(bond)) {
    case kcipE:
        return "(E)";
    // A small ring bond keeps a code of its own but reads the same as a ranked Z.
    case kcipZ:
    case kcipSmallRingZ:
        return "(Z)";
    case kcipLowerE:
        return "(e)";
    case kcipLowerZ:
        return "(z)";
    default:
        return "";
    }
}

int cipDescriptorAnalysis::GetAtomCode(int atom) const {
    // An index out of range reads as no stereo unit, so callers need no bounds check.
    return InTable(m_atomCodes, atom) ? m_atomCodes[static_cast<std::size_t>(atom)] : kcipNone;
}

int cipDescriptorAnalysis::GetBondCode(int bond) const {
    return InTable(m_bondCodes, bond) ? m_bondCodes[static_cast<std::size_t>(bond)] : kcipNone;
}

int cipDescriptorAnalysis::GetBondParity(int bond) const {
    return InTable(m_bondParity, bond) ? m_bondParity[static_cast<std::size_t>(bond)] : 0;
}

mkStereo_sp2* cipDescriptorAnalysis::GetBondModel(int bond) const {
    return bond >= 0 && static_cast<std::size_t>(bond) < m_bondModels.size()
               ? m_bondModels[static_cast<std::size_t>(bond)]
               : nullptr;
}

int cipDescriptorAnalysis::GetBondEnd1(int bond) const {
    return InTable(m_bondEnd1, bond) ? m_bondEnd1[static_cast<std::size_t>(bond)] : -1;
}

int cipDescriptorAnalysis::GetBondEnd2(int bond) const {
    return InTable(m_bondEnd2, bond) ? m_bondEnd2[static_cast<std::size_t>(bond)] : -1;
}

const std::vector<int>* cipDescriptorAnalysis::GetLigandAtoms(int atom) const {
    // PrepareCandidates fills these lists for axial units, so null also tells the caller that the
    // atom is no axis. The pointer leads into the table and holds until the table is assigned
    // again.
    if (atom < 0 || static_cast<std::size_t>(atom) >= m_ligandAtoms.size()) return nullptr;
    const auto& list = m_ligandAtoms[static_cast<std::size_t>(atom)];
    return list.empty() ? nullptr : &list;
}

const std::vector<int>* cipDescriptorAnalysis::GetLigandBonds(int atom) const {
    if (atom < 0 || static_cast<std::size_t>(atom) >= m_ligandBonds.size()) return nullptr;
    const auto& list = m_ligandBonds[static_cast<std::size_t>(atom)];
    return list.empty() ? nullptr : &list;
}

hierarchicalDigraph* cipDescriptorAnalysis::GetDigraph(int atom) {
    // Grows the digraph at its first use, at the present rule level and depth limit, and keeps it
    // for later calls. Callers get null for an index such as the -1 of a missing bond end.
    if (atom < 0 || static_cast<std::size_t>(atom) >= m_digraphs.size()) return nullptr;
    hierarchicalDigraph*& slot = m_digraphs[static_cast<std::size_t>(atom)];
    if (slot) return slot;
    hierarchicalDigraph::Path path;
    // The local owner frees the digraph if the check below throws, and the slot then stays empty.
    auto grown = std::make_unique<hierarchicalDigraph>(this, m_molecule, atom, path, m_ruleLevel, false, -1);
    // A digraph cut short by the time limit would rank wrongly: it is never used.
    CheckTime();
    slot = grown.release();
    return slot;
}

void cipDescriptorAnalysis::DropDigraph(int atom) {
    // The index must be within range. Pointers obtained earlier from GetDigraph for this atom
    // become invalid; clearing the slot makes the next call grow a new digraph under the limits
    // then in force.
    hierarchicalDigraph*& slot = m_digraphs[static_cast<std::size_t>(atom)];
    delete slot;
    slot = nullptr;
}

int cipDescriptorAnalysis::GetDecisionLevel(int atom) {
    // Gives the level at which the atom's digraph stands now, or -1 when the atom has no
    // descriptor. The digraph is grown if the atom has none yet.
    const int code = GetAtomCode(atom);
    if (code == kcipUndetermined || code == kcipNone) return -1;
    hierarchicalDigraph* d = GetDigraph(atom);
    return d ? d->m_ruleLevel : -1;
}

bool cipDescriptorAnalysis::HasUndetermined() const {
    for (int c : m_atomCodes)
        if (c == kcipUndetermined) return true;
    for (int c : m_bondCodes)
        if (c == kcipUndetermined) return true;
    return false;
}

bool cipDescriptorAnalysis::FindComparison(int a, int b, int& result, int& level) const {
    // On a miss both output arguments keep their former values.
    const auto it = m_comparisons.find(Key(a, b));
    if (it == m_comparisons.end()) return false;
    result = it->second.first;
    level = it->second.second;
    return true;
}

void cipDescriptorAnalysis::StoreComparison(int a, int b, int result, int level) {
    // Results of rules 4 and 5 are not kept. The others are stored in both directions with the
    // sign reversed: 1 for (a, b) is -1 for (b, a), so a lookup need not sort its pair.
    if (level > 3) return;
    m_comparisons[Key(a, b)] = {result, level};
    m_comparisons[Key(b, a)] = {-result, level};
}

void cipDescriptorAnalysis::ArrangeDelocalizedDuplicates() {
    // Sorts the bonds of the delocalised system into averaged, double and single kinds, so that
    // the result does not depend on which Kekule form was drawn. Bonds outside the system keep
    // kcipDuplicateAsStored.
    mkMolecule& mol = *m_molecule;
    const int na = mol.GetNA(), nb = mol.GetNB();
    m_duplicateKinds.assign(static_cast<std::size_t>(nb), kcipDuplicateAsStored);
    auto systemBond = [&](int b) {
        const mkBond* bond = b >= 0 && b < nb ? mol.GetBond(b) : nullptr;
        return bond && (m_delocalized.IsMember(b) || bond->m_order == kmkOrderDeloc);
    };
    // An atom takes part when it has a double bond to give within the system: unsaturated, with a bond of
    // the system and no double or triple bond outside it (the NH of pyrrole, the O of furan and the carbonyl
    // carbon of a pyridone do not).
    std::vector<char> member(static_cast<std::size_t>(na), 0);
    for (int a = 0; a < na && a < m_adj->GetNumAtoms(); ++a) {
        // An atom with no more bond order than neighbours has no double bond to give. A benzene
        // carbon with two ring neighbours and a bond order sum of 3 passes.
        if (!mol.GetAtom(a) || NeighbourCount(a) >= ExplicitValence(a)) continue;
        bool inSystem = false, fixedOutside = false;
        for (int k = 0; k < NeighbourCount(a); ++k) {
            const int b = m_adj->GetNeighborBond(a, k);
            if (systemBond(b))
                inSystem = true;
            else if (const mkBond* bond = mol.GetBond(b); bond && bond->m_order != kmkOrderSingle)
                fixedOutside = true;
        }
        member[static_cast<std::size_t>(a)] = inSystem && !fixedOutside;
    }
    // Counts the averaged bonds of each member. In benzene every carbon has two, so nothing
    // becomes pending below and all six bonds stay averaged.
    std::vector<int> partners(static_cast<std::size_t>(na), 0);
    for (int b = 0; b < nb; ++b) {
        if (!systemBond(b)) continue;
        const mkBond* bond = mol.GetBond(b);
        if (member[static_cast<std::size_t>(bond->m_iatm1)] &&
            member[static_cast<std::size_t>(bond->m_iatm2)]) {
            m_duplicateKinds[static_cast<std::size_t>(b)] = kcipDuplicateAveraged;
            ++partners[static_cast<std::size_t>(bond->m_iatm1)];
            ++partners[static_cast<std::size_t>(bond->m_iatm2)];
        } else {
            m_duplicateKinds[static_cast<std::size_t>(b)] = kcipDuplicateSingle;
        }
    }
    // A member left with one partner is double-bonded to it in every Kekule form: the pair leaves the
    // system, and their other bonds in it are single bonds, until no member has a single partner.
    std::vector<int> pending;
    for (int a = 0; a < na; ++a)
        if (member[static_cast<std::size_t>(a)] && partners[static_cast<std::size_t>(a)] <= 1)
            pending.push_back(a);
    // Takes an atom out of the system. Its remaining averaged bonds become single, and a neighbour
    // left with one partner or none is queued in turn, so the effect travels along the system.
    auto leave = [&](int atom, int keptBond) {
        member[static_cast<std::size_t>(atom)] = 0;
        for (int k = 0; k < NeighbourCount(atom); ++k) {
            const int b = m_adj->GetNeighborBond(atom, k);
            if (b == keptBond || m_duplicateKinds[static_cast<std::size_t>(b)] != kcipDuplicateAveraged)
                continue;
            m_duplicateKinds[static_cast<std::size_t>(b)] = kcipDuplicateSingle;
            const int other = m_adj->GetNeighbor(atom, k);
            if (--partners[static_cast<std::size_t>(other)] <= 1 && member[static_cast<std::size_t>(other)])
                pending.push_back(other);
        }
    };
    // In furan the oxygen is no member, so C2 and C5 have one partner each. Taking C5 first makes
    // C4-C5 double and C3-C4 single, which leaves C3 with only C2, and C2-C3 becomes double. The
    // loop ends because each member handled leaves the system.
    while (!pending.empty()) {
        const int a = pending.back();
        pending.pop_back();
        // An atom can be queued and then leave as the partner of another, or be queued twice, so
        // membership is tested again here.
        if (!member[static_cast<std::size_t>(a)]) continue;
        int bond = -1, partner = -1;
        for (int k = 0; k < NeighbourCount(a) && bond < 0; ++k)
            if (m_duplicateKinds[static_cast<std::size_t>(m_adj->GetNeighborBond(a, k))] ==
                kcipDuplicateAveraged) {
                bond = m_adj->GetNeighborBond(a, k);
                partner = m_adj->GetNeighbor(a, k);
            }
        if (bond < 0) {
            member[static_cast<std::size_t>(a)] = 0; // no double bond is left for it in the system
            continue;
        }
        m_duplicateKinds[static_cast<std::size_t>(bond)] = kcipDuplicateDouble;
        leave(a, bond);
        leave(partner, bond);
    }
}

int cipDescriptorAnalysis::DuplicateKind(int bond) const {
    return bond >= 0 && static_cast<std::size_t>(bond) < m_duplicateKinds.size()
               ? m_duplicateKinds[static_cast<std::size_t>(bond)]
               : kcipDuplicateAsStored;
}

int cipDescriptorAnalysis::GetExtraHydrogens(int atom) const {
    return InTable(m_extraHydrogens, atom) ? m_extraHydrogens[static_cast<std::size_t>(atom)] : 0;
}

int cipDescriptorAnalysis::ExplicitValence(int atom) const {
    if (!m_val || atom < 0 || atom >= m_val->m_nAtoms) return 0;
    return m_val->m_bondOrderSum[static_cast<std::size_t>(atom)];
}

int cipDescriptorAnalysis::ImplicitHydrogens(int atom) const {
    // Asks the valence model directly, unlike GetExtraHydrogens, which reads the table filled by
    // PrepareCandidates.
    if (!m_val || atom < 0 || atom >= m_val->m_nAtoms) return 0;
    return m_val->GetImplicitHCount(atom);
}

int cipDescriptorAnalysis::NeighbourCount(int atom) const {
    // Gives 0 for an atom out of range, so loops over the neighbours simply do not run.
    if (!m_adj || atom < 0 || atom >= m_adj->GetNumAtoms()) return 0;
    return m_adj->GetNumNeighbors(atom);
}

void cipDescriptorAnalysis::NeighbourList(int atom, std::vector<int>& atoms, std::vector<int>& bonds) const {
    // Entries at the same position belong together: the bond at k leads to the atom at k.
    atoms.clear();
    bonds.clear();
    for (int k = 0; k < NeighbourCount(atom); ++k) {
        atoms.push_back(m_adj->GetNeighbor(atom, k));
        bonds.push_back(m_adj->GetNeighborBond(atom, k));
    }
}

int cipDescriptorAnalysis::SmallRingThrough(int bond) const {
    // Returns the size of the smallest ring through the bond up to 7, or 0 when there is none that
    // small.
    const mkBond* b = m_molecule->GetBond(bond);
    if (!b || !m_adj) return 0;
    // Breadth first from one end to the other without the bond itself, at most six bonds deep.
    std::vector<int> frontier{b->m_iatm1}, next;
    std::vector<int> seen{b->m_iatm1};
    // Reaching the other end after length bonds closes a ring of length + 1 with the bond left
    // out. A three-membered ring is found at length 2, and the last round, length 6, finds a ring
    // of seven.
    for (int length = 1; length <= 6 && !frontier.empty(); ++length) {
        next.clear();
        for (int atom : frontier)
            for (int k = 0; k < NeighbourCount(atom); ++k) {
                if (m_adj->GetNeighborBond(atom, k) == bond) continue;
                const int n = m_adj->GetNeighbor(atom, k);
                if (n == b->m_iatm2) return length + 1;
                if (std::find(seen.begin(), seen.end(), n) != seen.end()) continue;
                seen.push_back(n);
                next.push_back(n);
            }
        frontier.swap(next);
    }
    return 0;
}

int cipDescriptorAnalysis::FindBond(int a, int b) const {
    if (!m_adj || a < 0 || b < 0 || a >= m_adj->GetNumAtoms() || b >= m_adj->GetNumAtoms()) return -1;
    return m_adj->FindBond(a, b);
}

bool cipDescriptorAnalysis::IsRingAtom(int atom) const {
    return m_rings && m_rings->m_ringAtoms.IsMember(atom);
}

bool cipDescriptorAnalysis::ShareRing(int a, int b) const {
    return m_rings && m_rings->ShareRing(a, b);
}

int cipDescriptorAnalysis::GetAtomParity(int atom) const {
    return InTable(m_atomParity, atom) ? m_atomParity[static_cast<std::size_t>(atom)] : 0;
}

bool cipDescriptorAnalysis::GrowthExhausted() {
    // The flag stays set once raised, so growth stops everywhere until DeepenTruncatedTies clears
    // it; CheckTime turns it into an exception.
    if (m_exhausted) return true;
    // The clock is read for every 32nd node: a reading costs more than growing a node.
    if (m_nextSerial > m_serialLimit ||
        (m_nextSerial % 32 == 0 && m_timeLimit && m_timeLimit->m_limit != 0 && m_timeLimit->IsExpired()))
        m_exhausted = true;
    return m_exhausted;
}

void cipDescriptorAnalysis::DeepenTruncatedTies() {
    // A tie that still reaches the cut may be broken by atoms beyond it: such digraphs are grown again,
    // twice as deep each time, until no tie touches the cut or the limit covers the longest path. A digraph
    // that outgrows its node budget leaves its centre without a descriptor; ranking the cut-off digraph by
    // the later rules would give a definite but arbitrary one.
    const int na = static_cast<int>(m_digraphs.size());
    // A path without repeated atoms cannot hold more atoms than the molecule has, so growing
    // deeper than that gains nothing. With 40 atoms the limit goes from 15 to 30 and then to 40.
    const auto deepest = static_cast<std::uint32_t>(na);
    while (HasUndetermined() && m_depthLimit < deepest) {
        std::vector<int> cut;
        for (int a = 0; a < na; ++a) {
            CheckTime();
            hierarchicalDigraph* d = m_digraphs[static_cast<std::size_t>(a)];
            if (d && d->TieTouchesTruncation()) cut.push_back(a);
        }
        if (cut.empty()) break;
        m_depthLimit = std::min(deepest, 2 * m_depthLimit);
        for (int a : cut) {
            DropDigraph(a);
            // Each regrown digraph gets a node budget of its own, counted from the present serial
            // number, so a large one does not use up the share of the next.
            m_serialLimit = m_nextSerial + kMaxNodes;
            try {
                GetDigraph(a);
            } catch (const hvTimer::Timeout&) {
                // Two causes arrive as the same exception. When the clock has run out the whole
                // analysis must end. When only the node budget has, the flag is cleared, as
                // CheckTime would otherwise throw again at once, and just this atom's units are
                // given up.
                if (m_timeLimit && m_timeLimit->IsExpired()) throw;
                m_exhausted = false;
                Unresolvable(a);
            }
        }
        // The new digraphs start over at rule 1. Units given up above are no longer undetermined,
        // so they are not grown again.
        ApplyRuleLevel(1);
    }
    // Digraphs grown for the first time by the later steps get the usual depth and a fresh node
    // budget.
    m_depthLimit = 15;
    m_serialLimit = m_nextSerial + kMaxNodes;
}

void cipDescriptorAnalysis::Unresolvable(int atom) {
    // Closes the atom and the open bonds that end at it, as those would need the same digraph.
    // Codes already decided are left alone.
    if (InTable(m_atomCodes, atom) && m_atomCodes[static_cast<std::size_t>(atom)] == kcipUndetermined)
        m_atomCodes[static_cast<std::size_t>(atom)] = kcipNone;
    for (std::size_t b = 0; b < m_bondCodes.size(); ++b)
        if (m_bondCodes[b] == kcipUndetermined && (m_bondEnd1[b] == atom || m_bondEnd2[b] == atom))
            m_bondCodes[b] = kcipNone;
}

void cipDescriptorAnalysis::CheckTime() {
    // The flag is tested first, so a digraph cut short by its node budget is rejected even while
    // there is time left on the clock.
    if (m_exhausted) throw hvTimer::Timeout();
    if (m_timeLimit) m_timeLimit->Check();
}
