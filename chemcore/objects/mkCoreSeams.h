// What the chemistry core asks of the libraries above it: the SMILES text of its dumps (the linear
// notations) and the two tables of the van der Waals fallback (the force-field parameters). Everything
// else the core needs it calls directly. The product's start-up sets every entry; an entry asked for and
// not set throws a core error naming it, never a neutral answer.
#pragma once

#include <string>

class mkMolecule;

struct mkCoreSeams {
    // The SMILES text of the molecule with the writer's option bits; empty when it cannot be written.
    std::string (*moleculeToSmiles)(mkMolecule& molecule, int options) = nullptr;
    // The "VDW" value of the first atom-type row whose "Symbol" equals the symbol exactly (same length, same
    // characters, case-sensitive); false when no row has that symbol. -1 stands for no value.
    bool (*firstAtomTypeVdw)(const std::string& symbol, double& vdw) = nullptr;
    // The "Cov_Rad" value of the element record of the symbol; false when there is no record.
    bool (*elementCovalentRadius)(const std::string& symbol, double& radius) = nullptr;
};

// The process-wide seams (set at start-up; tests set stand-ins and put the saved ones back).
mkCoreSeams& mkGetCoreSeams();

// Throws mkErr2 "the chemistry core's seam <name> is not installed" when `installed` is false.
void mkRequireSeam(bool installed, const char* name);
