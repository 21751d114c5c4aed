#include "formats/FormatCoreHooks.h"

#include <map>
#include <memory>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkLogger.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkNumberTable.h"
#include "chemcore/objects/mkReaction.h"
#include "chemcore/objects/mkSetArray.h"
#include "chemcore/objects/mkSuperatom.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/perception/mkRingInfo.h"
#include "chemcore/stereo/mkGraphicalStereo.h"
#include "chemcore/stereo/mkStereo.h"
#include "chemcore/stereo/mkStereoModels.h"
#include "formats/linear/LinearCoreHooks.h"
#include "formats/linear/LinearNotationWriter.h"
#include "formats/mdl/MDLCoreHooks.h"

namespace {

bool IsAxial(mkMolecule& molecule, int atom) {
    const mkGraphicalStereo* graphical = molecule.GetGraphicalStereo();
    return graphical && graphical->IsAxialCenter(atom);
}

// The molfile parity of a centre: its neighbours numbered by atom number with hydrogens (implicit or
// explicit) last, 1 when the first three run clockwise seen with the last one pointing away. The core's
// descriptor holds for its model's ligand order, which is atom-number order with the absent ligand last,
// and in that order its value 1 has the same sense; only explicit hydrogens still have to move last.
std::int32_t AtomParity(mkMolecule& molecule, std::int32_t atom) {
    const mkStereo* stereo = molecule.GetStereo();
    if (!stereo || IsAxial(molecule, atom)) return 0;
    const int descriptor = stereo->GetAtomDescriptor(atom);
    if (descriptor == kmkStereoUnspecified) return 3;
    if (descriptor != kmkStereoP1 && descriptor != kmkStereoP2) return 0;
    std::unique_ptr<mkStereoModel_Tet> model(CreateTetStereoModel(&molecule, atom, descriptor));
    if (!model || model->kind != kmkStereoKindSp3) return 0;
    auto rank = [&](int slot) -> std::int64_t {
        const int ligand = model->ligands[slot];
        if (ligand < 0) return std::int64_t(1) << 40;
        const bool hydrogen = molecule.GetAtom(ligand)->m_type == 1;
        return (hydrogen ? std::int64_t(1) << 32 : 0) + ligand;
    };
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j + 1 < 4 - i; ++j)
            if (rank(j + 1) < rank(j)) model->SwapLigands(j, j + 1);
    return model->parity == kmkStereoP1 || model->parity == kmkStereoP2 ? model->parity : 0;
}

std::int32_t RingBondCount(mkMolecule& molecule, std::int32_t atom) {
    mkRingInfo* rings = molecule.GetRingInfo();
    mkAdj* adjacency = molecule.GetAdj(kmkErrDest_Discard);
    if (!rings || !adjacency || atom < 0 || atom >= adjacency->GetNumAtoms()) return 0;
    std::int32_t count = 0;
    for (int k = 0; k < adjacency->GetNumNeighbors(atom); ++k)
        if (rings->m_ringBonds.IsMember(adjacency->GetNeighborBond(atom, k))) ++count;
    return count;
}

// Appends a superatom holding a copy of the member atoms, with one connection point per bond to an outer
// atom, and bonds it to those outer atoms; the members stay for the caller to delete. -1 when an outer
// atom is bonded to more than one member: one bond of the superatom cannot stand for several.
std::int32_t ContractToSuperatom(mkMolecule& molecule, const mkSet& atoms) {
    const int na = molecule.GetNA();
    mkSet members = atoms;
    members.Resize(na);
    struct Outer {
        int external, member, order;
    };
    std::vector<Outer> outer;
    mkSet externals(na);
    for (int b = 0; b < molecule.GetNB(); ++b) {
        const mkBond* bond = molecule.GetBond(b);
        if (!bond || bond->m_iatm1 < 0 || bond->m_iatm2 < 0 || bond->m_iatm1 >= na || bond->m_iatm2 >= na)
            continue;
        const bool in1 = members.IsMember(bond->m_iatm1), in2 = members.IsMember(bond->m_iatm2);
        if (in1 == in2) continue;
        const int external = in1 ? bond->m_iatm2 : bond->m_iatm1;
        if (externals.IsMember(external)) {
            mkCoreLog().Infof(
                "Group is bonded to external atoms at several points: cannot be contracted to nickname");
            return -1;
        }
        externals.SetMember(external);
        outer.push_back({external, in1 ? bond->m_iatm1 : bond->m_iatm2, bond->m_order});
    }
    mkMolecule inner;
    mkNumberTable table;
    inner.AddFragment(molecule, 0, &table, nullptr, &members, 0);
    const int index = na;
    auto superatom = std::make_unique<mkSuperatom>(inner, index, true);
    mkMolecule& group = superatom->GetMolecule();
    for (const Outer& o : outer) {
        const int anchor = table[std::size_t(o.member)];
        const Point3D& at = molecule.GetAtom(o.external)->m_xyz;
        const int point = group.AppendAtom(mkNewAtom(kmkElemConnectionPoint, at.x, at.y, at.z));
        group.AppendBond(mkNewBond(anchor, point, o.order));
        superatom->AddLink({o.external, point, anchor});
    }
    // The superatom stands where the group meets the rest, else at the group's first atom.
    superatom->m_xyz = molecule.GetAtom(outer.empty() ? members.Next() : outer.front().member)->m_xyz;
    if (molecule.AppendAtom(superatom.release()) != index) return -1;
    for (const Outer& o : outer)
        molecule.AppendBond(mkNewBond(o.external, index, o.order));
    return index;
}

bool SuperatomIsConsistent(const mkMolecule& molecule, std::int32_t index) {
    auto& outer = const_cast<mkMolecule&>(molecule);
    if (index < 0 || index >= outer.GetNA() || !outer.GetAtom(index) || !outer.GetAtom(index)->IsSuperatom())
        return false;
    auto* superatom = static_cast<mkSuperatom*>(outer.GetAtom(index));
    return superatom->IsInternallyValid(kmkErrDest_Discard) &&
           superatom->CheckBinding(outer, false, kmkErrDest_Discard, nullptr);
}

// The reaction over the molecule's atoms; on success the molecule's contents move into it and the emptied
// molecule is deleted. Map numbers pair atoms when equal numbers pair them, else when they read as 1-based
// partner atom numbers; a map that reads only as 0-based partner indices maps nothing.
mkMolecule* BuildReaction(mkMolecule* molecule, const std::vector<mkSet>& components,
                          const std::vector<std::uint8_t>& roles,
                          const std::vector<std::int32_t>& mapNumbers) {
    if (!molecule || components.size() != roles.size() || components.empty() ||
        components.size() > std::size_t(kmkMaxRxnComponents))
        return nullptr;
    const int atoms = molecule->GetNA();
    mkSetArray sets(static_cast<int>(components.size()), atoms);
    for (std::size_t k = 0; k < components.size(); ++k) {
        mkSet& set = sets[static_cast<std::uint32_t>(k)];
        set = components[k];
        set.Resize(atoms);
    }
    auto reaction = std::make_unique<mkReaction>(*molecule, sets, roles, true);
    reaction->ResetMapAndCenter();
    std::vector<std::int32_t> numbers(mapNumbers);
    numbers.resize(std::size_t(atoms), 0);
    bool noMap = true;
    bool kinds[3] = {false, false, false};
    if (mkClassifyAtomMapVector(numbers, noMap, kinds)) {
        // Without a map nothing is paired.
        if (!noMap && kinds[0]) {
            mkSetAtomMapFromNumbers(numbers, *reaction);
        } else if (!noMap && kinds[2]) {
            for (int a = 0; a < atoms; ++a)
                if (const std::int32_t partner = numbers[std::size_t(a)] - 1; partner >= 0 && partner < atoms)
                    reaction->MapAtoms(a, partner);
        }
    } else {
        // A number that stands on one atom only (a leaving group mapped on one side) pairs nothing; the
        // other numbers still pair their atoms.
        std::map<std::int32_t, int> uses;
        for (std::int32_t n : numbers)
            ++uses[n];
        for (std::int32_t& n : numbers)
            if (uses[n] < 2) n = 0;
        if (mkClassifyAtomMapVector(numbers, noMap, kinds) && !noMap && kinds[0])
            mkSetAtomMapFromNumbers(numbers, *reaction);
    }
    delete molecule;
    return reaction.release();
}

bool ReactionAtoms(const mkMolecule& molecule, std::vector<std::int32_t>& componentOfAtom,
                   std::vector<std::uint8_t>& roles, std::vector<std::int32_t>& mapNumbers) {
    const auto* reaction = dynamic_cast<const mkReaction*>(&molecule);
    if (!reaction) return false;
    componentOfAtom.assign(std::size_t(reaction->GetNA()), -1);
    for (int a = 0; a < reaction->GetNA(); ++a)
        componentOfAtom[std::size_t(a)] = reaction->FindComponent(a);
    roles.clear();
    for (int k = 0; k < reaction->NComponents(); ++k)
        roles.push_back(reaction->GetRole(k));
    mkReactionAtomMapNumbers(*reaction, mapNumbers);
    return true;
}

bool StereoSets(mkMolecule& molecule, mkSet& atoms, mkSet& bonds) {
    const mkStereo* stereo = molecule.GetStereo();
    if (!stereo) return false;
    atoms = stereo->m_atoms.m_bsCapable;
    atoms.Resize(molecule.GetNA());
    bonds = stereo->m_bsStereoBonds;
    bonds.Resize(molecule.GetNB());
    return true;
}

int AtomDescriptor(mkMolecule& molecule, int atom) {
    const mkStereo* stereo = molecule.GetStereo();
    return stereo ? stereo->GetAtomDescriptor(atom) : kmkStereoUnperceived;
}

int BondDescriptor(mkMolecule& molecule, int bond) {
    const mkStereo* stereo = molecule.GetStereo();
    return stereo ? stereo->GetBondDescriptor(bond) : kmkStereoUnperceived;
}

int GraphicalKind(mkMolecule& molecule, int atom) {
    const mkGraphicalStereo* graphical = molecule.GetGraphicalStereo();
    return graphical ? graphical->GetAtomSource(atom) : 0;
}

bool TetModelLigands(mkMolecule& molecule, int atom, int descriptor, std::array<int, 4>& bonds) {
    if (atom < 0 || atom >= molecule.GetNA()) return false;
    std::unique_ptr<mkStereoModel_Tet> model(CreateTetStereoModel(&molecule, atom, descriptor));
    if (!model) return false;
    for (std::size_t k = 0; k < 4; ++k)
        bonds[k] = model->ligandBonds[k];
    return true;
}

// The double-bond model of a bond whose model ends are the bond's own atoms, with its first end at the
// bond's first atom, or of the middle bond of a chain of an odd number of cumulated double bonds, whose
// ends are the chain's ends, the first on the side of the bond's first atom. The outer bonds of a chain,
// and the bonds of an allene, have no model of their own.
bool DoubleBondModelOf(mkMolecule& molecule, int bond, int descriptor, std::unique_ptr<mkStereo_sp2>& model) {
    if (bond < 0 || bond >= molecule.GetNB()) return false;
    model = std::make_unique<mkStereo_sp2>(&molecule, bond, descriptor);
    const mkBond& b = *molecule.GetBond(bond);
    if (model->endAtoms[0] == b.m_iatm2 && model->endAtoms[1] == b.m_iatm1) model->SwapLigands(0, 2);
    if (model->endAtoms[0] == b.m_iatm1 && model->endAtoms[1] == b.m_iatm2) return true;
    return model->centre == bond && model->endAtoms[0] >= 0 && model->endAtoms[1] >= 0 &&
           model->endAtoms[0] != b.m_iatm1 && model->endAtoms[1] != b.m_iatm2 &&
           model->endAtoms[0] != model->endAtoms[1];
}

bool DoubleBondModel(mkMolecule& molecule, int bond, int descriptor, std::array<int, 2>& endAtoms,
                     std::array<int, 4>& ligandAtoms, int& configuration) {
    std::unique_ptr<mkStereo_sp2> model;
    if (!DoubleBondModelOf(molecule, bond, descriptor, model)) return false;
    endAtoms = {model->endAtoms[0], model->endAtoms[1]};
    for (std::size_t k = 0; k < 4; ++k)
        ligandAtoms[k] = model->ligands[k];
    configuration = model->parity;
    return true;
}

int NormalizeDoubleBond(mkMolecule& molecule, int bond, std::array<int, 4>& ligandAtoms, int descriptor) {
    std::unique_ptr<mkStereo_sp2> model;
    if (!DoubleBondModelOf(molecule, bond, descriptor, model)) return 0;
    for (std::size_t k = 0; k < 4; ++k)
        model->ligands[k] = ligandAtoms[k];
    model->NormalizeLigands();
    for (std::size_t k = 0; k < 4; ++k)
        ligandAtoms[k] = model->ligands[k];
    return model->parity;
}

// The perception's delocalised bonds and the bonds of its aromatic rings.
bool DelocalizedBonds(mkMolecule& molecule, mkSet& delocalized, mkSet& aromaticRingBonds) {
    mkPercep* percep = molecule.GetPercep();
    if (!percep) return false;
    delocalized = percep->m_bsDelocalized;
    delocalized.Resize(molecule.GetNB());
    aromaticRingBonds = percep->m_bsAromatic;
    aromaticRingBonds.Resize(molecule.GetNB());
    return true;
}

} // namespace

void InstallFormatCoreHooks() {
    MDLCoreHooks& mdl = MDLGetCoreHooks();
    mdl.atomParity = AtomParity;
    mdl.ringBondCount = RingBondCount;
    mdl.contractToSuperatom = ContractToSuperatom;
    mdl.superatomIsConsistent = SuperatomIsConsistent;
    mdl.buildReaction = BuildReaction;
    mdl.reactionAtoms = ReactionAtoms;
    LinearCoreHooks& linear = LinearGetCoreHooks();
    linear.stereoSets = StereoSets;
    linear.atomDescriptor = AtomDescriptor;
    linear.bondDescriptor = BondDescriptor;
    linear.graphicalKind = GraphicalKind;
    linear.tetModelLigands = TetModelLigands;
    linear.doubleBondModel = DoubleBondModel;
    linear.normalizeDoubleBond = NormalizeDoubleBond;
    linear.delocalizedBonds = DelocalizedBonds;
}

std::string CoreDumpSMILES(mkMolecule& molecule, int options) {
    try {
        return MoleculeToSMILES(&molecule, options, kmkErrDest_Discard);
    } catch (...) {
        return {};
    }
}
