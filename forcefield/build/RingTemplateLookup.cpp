// The ring-template lookup over a block of the 2D-to-3D converter.
#include <map>
#include <vector>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkMolecule.h"
#include "forcefield/build/RingTemplate.h"
#include "forcefield/convert/ConverterAtom.h"
#include "forcefield/convert/Vrt2DStructureConverter.h"

bool vrtRingTemplate::ApplyTemplate(Vrt2DStructureConverter* converter, int block) {
    if (!converter || !converter->molecule || block < 0 || block >= static_cast<int>(converter->blocks.size()))
        return false;
    const Vrt2DStructureConverter::ConverterBlock& record = converter->blocks[static_cast<std::size_t>(block)];
    std::vector<RingSystemAtom> ringSystem;
    ringSystem.reserve(record.atoms.size());
    for (const vrtAtom* atom : record.atoms) {
        RingSystemAtom entry;
        entry.coreAtom = atom->index;
        for (const vrtBond* bond : atom->bonds) {
            const vrtAtom* other = bond->Other(atom);
            if (!other || !bond->atom1 || !bond->atom2) continue;
            RingSystemBond b;
            b.key = bond->index;
            b.coreBond = bond->coreBond;
            b.atom1 = bond->atom1->index;
            b.atom2 = bond->atom2->index;
            b.inside = other->block == block;
            b.order = bond->GetOrder();
            entry.bonds.push_back(b);
        }
        ringSystem.push_back(std::move(entry));
    }
    std::map<int, int> atomMap;
    if (!FindTemplate(*converter->molecule, ringSystem, atomMap)) return false;
    for (vrtAtom* atom : record.atoms) {
        const auto it = atomMap.find(atom->index);
        if (it == atomMap.end()) continue;
        atom->SetXYZ(GetWorkingMolecule()->GetAtom(it->second)->GetXYZ());
    }
    return true;
}
