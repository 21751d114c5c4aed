// MOPAC graph files, read only: the atoms with their coordinates, each atom's Slater orbital exponents and
// atomic number, the eigenvector and overlap matrices and the electron count. The atoms become the model
// (bonds by proximity); the electronic-structure data goes into the model's compound, from which the wave
// function draws orbitals. A binary graph file is first converted into the same text in memory.
#pragma once

#include "fileio/HVWFilter.h"

class GPTFilter : public HVWFilter {
public:
    GPTFilter();

    bool CanRead() const override { return true; }
    // 0, the end-of-data error, a stream error, or 1000 with a read error naming the atom or block, the field
    // and the line.
    ErrCode ReadRecord(ModelFileRecord& record, HVWStorageRecord& stream) override;
    const char* GetClassName() const override { return "GPTFilter"; }
};

// True when the stream, from its current position, holds a complete binary graph file (five records
// framed by matching 32-bit length markers, counts of at most 10240); its text form, each exponent line
// beginning with the element symbol of its atomic number, is then in `text`.
bool ConvertBinaryGraphToText(HVWStorageRecord& stream, std::string& text);
