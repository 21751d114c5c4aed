// The substructure table's record colour of a residue name, as residue grouping asks for it. The table
// lives above the model; it registers its lookup at start-up. The default lookup knows no records, so
// residue groups keep their inherited colours.
#pragma once

#include <cstdint>
#include <string>

// A record's colour word as four bytes: red, green, blue and a fourth byte. The word 0xFF000000 (colour
// bytes 0, fourth byte 255) marks a record that carries no colour.
struct ResidueRecordColor {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t fourth = 0;

    std::uint32_t Word() const {
        return red | (std::uint32_t(green) << 8) | (std::uint32_t(blue) << 16) |
               (std::uint32_t(fourth) << 24);
    }
    bool HasNoColor() const { return Word() == 0xFF000000u; }
};

class ResidueColorLookup {
public:
    virtual ~ResidueColorLookup() = default;
    // True with the record's colour when the table has a record for the residue name.
    virtual bool FindRecordColor(const std::string& residueName, ResidueRecordColor& color) const;
};

// The caller keeps ownership; null restores the default.
void SetResidueColorLookup(const ResidueColorLookup* lookup);
const ResidueColorLookup& GetResidueColorLookup();
