// Helpers of the molecule table dump (mkMolecule::Dump): the text of a real on the transform line, the
// column tests, the coordinate normaliser and the core's byte hash.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class mkMolecule;
class mkAtom;
class mkPercep;
class mkStereo;

// "%lf" for 1e-4 <= |value| <= 1e4 (and for |value| <= 1e-10), else "%lE"; a fixed-notation text loses its
// trailing zeros, but never its first two characters.
std::string mkFormatReal(double value);
// The atom's graphical stereo differs from what the dump already shows in its S and X columns.
bool mkGraphicalStereoShown(mkMolecule& molecule, const mkAtom& atom, mkPercep* percep, mkStereo* stereo,
                            int number);
// Some atom carries an externally specified stereo code.
bool mkHasExternalAtomStereo(const mkMolecule& molecule);

// Per axis: integer shift, scale and offset that print the coordinates as small integers: the lowest
// coordinate goes to 0 and the average bond length to `bondUnits` units.
struct mkCoordinateNormalizer {
    int shift[3] = {0, 0, 0};
    double scale[3] = {1.0, 1.0, 1.0};
    double offset[3] = {0.0, 0.0, 0.0};
    explicit mkCoordinateNormalizer(const mkMolecule& molecule, double bondUnits = 10.0);
    // (value + offset) * scale of the axis, rounded half away from zero.
    long long Apply(int axis, double value) const;
    bool MovesAnything() const;
};

// h = 0; every whole 32-bit little-endian word w: h = (h >> 27) ^ (h << 5) ^ w; every remaining byte b:
// h = (h >> 19) ^ (h << 13) ^ b; modulo the modulus when it is not 0.
std::uint32_t mkByteHash(const void* data, std::size_t count, std::uint32_t modulus);
