// The symmetry object, its construction and the order of its stages; the cache of symmetry objects in the
// delocalisation perception.
#include "chemcore/perception/mkSymmetry.h"

#include <exception>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkVal.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/perception/mkRingInfo.h"
#include "chemcore/perception/mkStereoView.h"

// Gathers the molecule's derived data and sizes the sets; no stage runs until RunStages. A level
// of 0 is stored as 13.
mkSymm_Imp::mkSymm_Imp(mkMolecule* molecule, std::int32_t modes, const mkSet* atoms, const mkSet* bonds,
                       std::uint16_t level, const std::vector<mkSetArray>* atomGroups,
                       const std::vector<mkSetArray>* bondGroups)
    : m_molecule(molecule), m_modes(modes), m_level(level == 0 ? 13 : level) {
    m_adj = molecule->GetAdj(kmkErrDest_Throw, kmkErrDest_Discard, 0, nullptr);
    m_val = molecule->GetVal();
    m_alf = molecule->GetAlf();
    m_percep = molecule->GetPercep();
    // This throw leaves the constructor itself, so the catch in mkSymmetry::Perceive, which covers
    // only RunStages, does not turn it into a false result.
    if (!m_percep) mkThrowErrorCode(kmkErrPerceptionFailed);
    m_rings = molecule->GetRingInfo();
    molecule->GetGraphicalStereo();
    m_stereo = std::make_unique<mkStereoView>(*molecule);
    m_atomCount = molecule->GetNA();
    m_bondCount = molecule->GetNB();
    for (mkSet* s :
         {&m_asClassed, &m_asNonStereo, &m_asAtoms, &m_asLoneH, &m_asCentreCandidates, &m_asCentresPending})
        s->ResetSize(m_atomCount);
    for (mkSet* s : {&m_bsNonStereo, &m_bsBonds, &m_bsDbPending, &m_bsDbUnspecified})
        s->ResetSize(m_bondCount);
    // -1 means no class, the same value GetAtomClass gives for an atom out of range.
    m_symmetryClass.assign(static_cast<std::size_t>(m_atomCount), -1);
    m_signedOrder = m_level < 11;
    m_noSubsetGiven = !atoms && !bonds;

    mkSymmSubsets(*molecule, atoms, bonds, m_atomsArg, m_bondsArg);
    if (atomGroups) {
        // The groups are copied because the resizing below would otherwise alter the caller's
        // arrays.
        m_atomGroupsArg = *atomGroups;
        for (mkSetArray& array : m_atomGroupsArg)
            array.Resize(static_cast<int>(array.Count()), m_atomCount, false);
    }
    if (bondGroups) {
        m_bondGroupsArg = *bondGroups;
        for (mkSetArray& array : m_bondGroupsArg)
            array.Resize(static_cast<int>(array.Count()), m_bondCount, false);
    }
    // With a subset given, the end atoms of the chosen bonds join the chosen atoms, so no chosen
    // bond lacks an end.
    if (!m_noSubsetGiven) m_atomsArg.UniteWith(m_alf->GetBondAtoms(m_bondsArg));
}

mkSymm_Imp::~mkSymm_Imp() = default;

// First refines without stereo centres and saves that partition, then tests the stereo candidates
// against it, and last refines from it again with the centres that passed. Each stage reads what
// earlier ones stored, so the order is fixed.
void mkSymm_Imp::RunStages(bool stopEarly) {
    m_classMembers.clear();
    // A lone 0 stands for no stored classes: GetAtomClassMembers needs a start and an end entry
    // for each class.
    m_classStart.assign(1, 0);
    m_asClassed.Clear();
    SelectSubsets(m_atomsArg, m_bondsArg);
    // An empty selection counts as a completed perception, not as a failure.
    if (m_asAtoms.IsEmpty()) {
        m_perceived = true;
        return;
    }
    m_useRingSignatures = true;
    CollectGroups();
    m_atomList.clear();
    for (int a = m_asAtoms.Next(-1); a >= 0; a = m_asAtoms.Next(a))
        m_atomList.push_back(a);
    SelectStereoCandidates();
    BuildInitialPartition();
    BuildNeighborTable();
    // The refiner is made from the neighbour table and the initial partition, so both must be
    // built first.
    m_refiner = std::make_unique<mkSymmRefiner>(*m_molecule, &m_asAtoms, &m_bsBonds, m_neighbors, m_partition,
                                                m_level, m_useRingSignatures);
    mkSet none(m_atomCount);
    RefineWithCentres(none, false, true);
    m_savedPartition = m_partition;
    MarkDoubleBondStereo();
    mkSet paired(m_bondCount);
    // The test stands left of the && so that it runs even when stopEarly is false. An early stop
    // skips BuildClasses yet sets m_perceived, so a later Perceive(false) returns at once without
    // running the remaining stages.
    if (TestUnspecifiedDoubleBonds(paired) && stopEarly) {
        m_perceived = true;
        return;
    }
    std::vector<std::int32_t> values(static_cast<std::size_t>(m_atomCount), -1);
    BuildPartnerValues(m_bsDbUnspecified, -1, paired, values);
    TestCentres();
    TestPendingDoubleBonds(values);
    // The tests above refine the working partition, so the final refinement starts again from the
    // saved one.
    m_partition = m_savedPartition;
    // Centres found not stereogenic take no part in the final refinement: their position marks would
    // split the equal ligands that made them non-stereogenic.
    m_asCentresPending.RemoveAll(m_asNonStereo);
    // These copies must be taken before SplitByPartners and the last refinement change the
    // partition.
    m_unpickedPartition = m_partition;
    m_unpickedNeighbors = m_neighbors;
    m_unpickedCentres = m_asCentresPending;
    m_asPartnerMarked.ResetSize(m_atomCount);
    for (std::size_t a = 0; a < values.size(); ++a)
        if (values[a] != -1) m_asPartnerMarked.SetMember(static_cast<int>(a));
    SplitByPartners(values);
    RefineWithCentres(m_asCentresPending, true, false);
    m_savedPartition = m_partition;
    BuildClasses();
    m_perceived = true;
}

// ---------------------------------------------------------------------------------------------------------

mkSymmetry::mkSymmetry(mkMolecule* molecule, const std::int32_t* modes, const mkSet* atoms,
                       const mkSet* bonds, std::uint16_t level, const std::vector<mkSetArray>* atomGroups,
                       const std::vector<mkSetArray>* bondGroups)
    : m_imp(new mkSymm_Imp(molecule, modes ? *modes : 0, atoms, bonds, level, atomGroups, bondGroups)) {}

mkSymmetry::~mkSymmetry() {
    delete m_imp;
}

bool mkSymmetry::Perceive(bool stopEarly) {
    if (m_imp->m_perceived) return true;
    try {
        m_imp->RunStages(stopEarly);
    } catch (...) {
        return false;
    }
    return m_imp->m_perceived;
}

int mkSymmetry::GetAtomClass(int atom) const {
    if (atom < 0 || static_cast<std::size_t>(atom) >= m_imp->m_symmetryClass.size()) return -1;
    return m_imp->m_symmetryClass[static_cast<std::size_t>(atom)];
}

// Reads a half-open range: with starts {0, 2, 5}, class 1 takes entries 2, 3 and 4. Class 2 has no
// end entry there, so an atom alone in its class yields an empty set, not itself.
void mkSymmetry::GetAtomClassMembers(mkSet& out, int atom) const {
    const int c = GetAtomClass(atom);
    const std::vector<std::int32_t>& start = m_imp->m_classStart;
    out.ResetSize(m_imp->m_atomCount);
    if (c >= 0 && static_cast<std::size_t>(c) + 1 < start.size())
        for (std::int32_t k = start[static_cast<std::size_t>(c)]; k < start[static_cast<std::size_t>(c) + 1];
             ++k)
            out.SetMember(m_imp->m_classMembers[static_cast<std::size_t>(k)]);
}

// ---------------------------------------------------------------------------------------------------------
// The delocalisation perception's cache

void mkDestroySymmetry(mkSymmetry* symmetry) {
    delete symmetry;
}

void mkRebindSymmetry(mkSymmetry* symmetry, mkMolecule* molecule) {
    symmetry->SetMolecule(molecule);
}

mkSymmetry* mkPercep::GetSymmetry(std::int32_t options, std::uint16_t level) {
    // Requests that perceive alike share one object: level 0 is level 13, and the reaction-centre mode
    // changes nothing outside a reaction (nor below level 13), so the stereo analysis (which asks for it)
    // and the canonical order of a molecule perceive its symmetry once.
    if (level == 0) level = 13;
    // Outside a reaction, options 0 at level 0 become the key (0x20000, 13), the same as an
    // explicit request for that mode at level 13.
    if (!m_mol->IsReaction() || level < 13) options |= kmkEquivReactionCenters;
    const auto key = std::make_pair(options, level);
    auto it = m_symmetryCache.find(key);
    if (it != m_symmetryCache.end()) return it->second;
    auto symmetry = std::make_unique<mkSymmetry>(m_mol, &options, nullptr, nullptr, level, nullptr, nullptr);
    symmetry->Perceive(false);
    // The cache keeps this pointer and hands it out again, so callers must not delete it. An
    // object whose perception failed is cached too; IsPerceived tells them apart.
    return m_symmetryCache[key] = symmetry.release();
}
