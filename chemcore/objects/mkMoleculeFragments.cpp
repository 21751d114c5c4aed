// Appending the atoms and bonds of another molecule, copied or moved, with the numbering tables that say
// where each source object went, optional rescaling to this molecule's bond length, and the merge of the
// R-group tables.
#include <memory>
#include <vector>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkGeom3d.h"
#include "chemcore/objects/mkMeasures.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/rgroup/mkRGroup.h"

namespace {

// Kinds that hold atom numbers and follow the atom table after the copy.
bool HoldsAtomNumbers(const mkAtom& atom) {
    switch (atom.GetObjectType()) {
    case kmkTypeSuperatom:
    case kmkTypeVarAttachAtom:
        return true;
    case kmkTypeGeom3d:
        return static_cast<const mkGeom3d&>(atom).m_type == kmkGeomCentroid;
    default:
        return false;
    }
}

} // namespace

void mkSelectAtomsAndBonds(const mkMolecule& molecule, const mkSet* subset, mkSet& atoms, mkSet& bonds) {
    atoms.ResetSize(molecule.GetNA());
    bonds.ResetSize(molecule.GetNB());
    for (int i = 0; i < molecule.GetNA(); ++i)
        if (molecule.GetAtom(i) && (!subset || subset->IsMember(i))) atoms.SetMember(i);
    // A bond is taken when both its ends are taken; a bond that names a missing atom never is.
    for (int b = 0; b < molecule.GetNB(); ++b) {
        const mkBond* bond = molecule.GetBond(b);
        if (bond && atoms.IsMember(bond->m_iatm1) && atoms.IsMember(bond->m_iatm2)) bonds.SetMember(b);
    }
}

void mkMolecule::AddFragment(mkMolecule& source, int mode, mkNumberTable* atomTable, mkNumberTable* bondTable,
                             const mkSet* subset, int options, int /*attachAtom*/) {
    // Moving a molecule into itself would destroy it; it is copied instead.
    const bool move = mode == kmkFragmentMove && &source != this;
    const bool rescale = (options & kmkFragmentRescale) && GetNA() > 0 && HasDistinctCoordinates();

    mkNumberTable localAtoms, localBonds;
    mkNumberTable& atomsOut = atomTable ? *atomTable : localAtoms;
    mkNumberTable& bondsOut = bondTable ? *bondTable : localBonds;
    // Every entry starts at -1: empty source slots and objects left out are not added.
    atomsOut.assign(static_cast<std::size_t>(source.GetNA()), -1);
    bondsOut.assign(static_cast<std::size_t>(source.GetNB()), -1);

    mkSet addAtoms, addBonds;
    mkSelectAtomsAndBonds(source, subset, addAtoms, addBonds);
    if (addAtoms.IsEmpty()) return;

    if ((GetNA() == 0 || (MolFlags & kmkMolChiral)) && ((MolFlags ^ source.MolFlags) & kmkMolChiral))
        MolFlags ^= kmkMolChiral;

    double ratio = 1.0;
    if (rescale) {
        const double own = MedianBondLength(nullptr, true, nullptr);
        const double theirs = source.MedianBondLength(&addBonds, true, nullptr);
        // A source without a usable length (one atom, all at one point) keeps its coordinates.
        if (theirs > kmkNoLength && own > kmkNoLength) ratio = own / theirs;
    }

    const int firstNew = GetNA();
    std::vector<int> delocAtoms, refHolders;
    for (int a = addAtoms.Next(-1); a >= 0; a = addAtoms.Next(a)) {
        mkAtom* atom = source.GetAtom(a);
        if (move)
            source.PutAtom(a, nullptr);
        else
            atom = atom->Clone();
        const int number = GetNA();
        m_atoms.push_back(atom);
        atomsOut[static_cast<std::size_t>(a)] = number;
        if (atom->GetObjectType() == kmkTypeDelocAtom)
            delocAtoms.push_back(number);
        else if (HoldsAtomNumbers(*atom))
            refHolders.push_back(number);
    }
    for (int b = addBonds.Next(-1); b >= 0; b = addBonds.Next(b)) {
        mkBond* bond = source.GetBond(b);
        if (move)
            source.PutBond(b, nullptr);
        else
            bond = bond->Clone();
        bondsOut[static_cast<std::size_t>(b)] = GetNB();
        m_bonds.push_back(bond);
        bond->m_iatm1 = atomsOut[static_cast<std::size_t>(bond->m_iatm1)];
        bond->m_iatm2 = atomsOut[static_cast<std::size_t>(bond->m_iatm2)];
    }

    if (rescale && ratio != 1.0) {
        mkSet added(GetNA());
        added.SetRange(firstNew, GetNA() - 1);
        ScaleCoordinates(ratio, &added);
    }
    for (int number : delocAtoms)
        GetAtom(number)->RenumberBondRefs(bondsOut);
    for (int number : refHolders)
        GetAtom(number)->RenumberAtomRefs(atomsOut);

    MergeRGroupTable(source, move, true);

    if (move) {
        if (subset) {
            source.Compact();
        } else {
            // Objects that were not taken (bonds to missing atoms) go with the source's contents.
            source.Clear();
        }
    }
    if (!(options & kmkFragmentKeepPerception)) InvalidatePerception();
}

void mkMolecule::MergeRGroupTable(mkMolecule& source, bool takeOver, bool renameByTable) {
    if (!source.m_rgroups || source.m_rgroups->GetNumGroups() == 0) return;
    if (!m_rgroups) {
        if (takeOver)
            m_rgroups = std::move(source.m_rgroups);
        else
            m_rgroups = std::make_unique<mkRGroupTable>(*source.m_rgroups);
        return;
    }

    mkSet rename(0);
    if (renameByTable) {
        rename = mkRGroupTieClashSet(*source.m_rgroups, *m_rgroups);
    } else {
        const int n = source.m_rgroups->GetNumGroups();
        for (int g = 0; g < n; ++g)
            if (m_rgroups->FindRGroup(source.m_rgroups->GetName(g)) >= 0) rename.SetMember(g);
    }

    mkRGroupTable* from = source.m_rgroups.get();
    std::unique_ptr<mkRGroupTable> copy;
    if (!rename.IsEmpty()) {
        // Without taking over, the renaming works on a copy so that the source keeps its names.
        if (!takeOver) {
            copy = std::make_unique<mkRGroupTable>(*source.m_rgroups);
            from = copy.get();
        }
        for (int g = rename.Next(-1); g >= 0; g = rename.Next(g))
            from->Rename(from->GetName(g), from->MakeUniqueName(m_rgroups.get()));
    }
    m_rgroups->Merge(*from, takeOver);
}
