// The element table of the force-field data (element colours and covalent radii). It is empty until the
// force-field subsystem fills it: look-ups then answer null and the default radius.
#pragma once

#include <cstdint>
#include <string>

struct CqvElementRecord {
    std::string symbol;
    std::uint32_t color = 0; // 0x00BBGGRR: low byte red, then green, then blue
    double covalentRadius = 1.0;
};

class CqvTblElement {
public:
    // The record of the symbol, or null.
    static const CqvElementRecord* FindBySymbol(const std::string& symbol);
    // The covalent radius of the symbol; 1.0 when the table lacks it.
    static double GetCovRad(const std::string& symbol);

    // Filling and emptying the process-wide table.
    static void SetRecord(const CqvElementRecord& record);
    static void Clear();
};
