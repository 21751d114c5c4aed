/*
 * Appends an atom that stands for a set of existing bonds and returns its number, or -1 for a bad
 * set.
 */
#include "chemcore/objects/mkDelocAtom.h"
#include "chemcore/objects/mkMolecule.h"

int mkMolecule::AddDelocSystem(const mkSet& bonds, std::int32_t charge, mkErrDest errors) {
    if (bonds.IsEmpty() || bonds.Last() >= GetNB()) {
        mkDeliverErrorText(errors, "Bond list is out of range");
        return -1;
    }
    m_atoms.push_back(new mkDelocAtom(bonds, charge, 0.0, 0.0));
    return GetNA() - 1;
}
