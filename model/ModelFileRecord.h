// The intermediate record that the record-based text readers fill before the model is built from it: the
// parts the group hierarchy reads (residues, molecule names, the molecule of each atom read).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One residue entry of a file: the entry named exactly "Backbone" lists the backbone atoms of all residues.
struct ModelFileResidue {
    std::string residueName;
    std::vector<std::int32_t> atoms; // indexes into the model's atom list
    std::string residueNumber;
    std::string chainId; // empty when the file gives none
};

struct ModelFileRecord {
    std::vector<ModelFileResidue> residues;
    // One name per molecule of a multi-molecule file; empty, or one empty name, when the file has none.
    std::vector<std::string> moleculeNames;
    // The 0-based molecule index of each atom read, in reading order.
    std::vector<std::int32_t> atomMolecules;
};
