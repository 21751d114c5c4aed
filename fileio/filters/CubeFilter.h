// Gaussian cube files, read only: the molecule, then the grid as the density, potential, spin-density or
// orbital cubes of a new calculation result, whose surface is shown.
#pragma once

#include <cstdint>
#include <string>

#include "fileio/HVWFilter.h"

class CubeFilter : public HVWFilter {
public:
    CubeFilter();

    bool CanRead() const override { return true; }
    // The atoms: 0, a stream error, the end-of-data error, or 1000 with a read error naming the atom, the
    // field and the line.
    ErrCode ReadRecord(ModelFileRecord& record, HVWStorageRecord& stream) override;
    // The whole load, from a file as from data that came without one: the header's kind and the grid are
    // checked first, so a file that cannot be shown leaves the model as it was; then the atoms and the
    // calculation result with its cubes. 0, or an error with its message stored.
    ErrCode OpenStream(HVWDocument& document, HVWStorageRecord& stream) override;
    const char* GetClassName() const override { return "CubeFilter"; }

    // The cube kinds the header's words give.
    enum Kind { kTotalDensity = 0, kPotential = 1, kOrbitals = 2, kSpinDensity = 3, kNoKind = 4 };
};

// The kind of a cube from its text: the words of the lines before its first numeric line, in any case
// ("POTENTIAL" first seen wins over spin words, "SPIN", "ALPHA" or "BETA" over "TOTAL"); a negative
// atom count makes it an orbital cube. With an orbital cube, `orbitals` is the count of its orbital line.
CubeFilter::Kind CubeKindOfText(const std::string& text, std::int32_t& orbitals);
