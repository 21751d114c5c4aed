// An SMD file of many small structures, for the tests and benchmarks of reading that grows with the file.
#pragma once

#include <string>

#include "exchange/base/TextLineEnd.h"
#include "formats/text/CTText.h"

namespace smdsample {

// `structures` structures of two atoms (C, then O) joined by a bond, atom k (from 0) at x = k / 1000.
inline std::string SMDText(int structures) {
    const TextLineEnd::Scope lineFeeds("\n");
    std::string text;
    for (int s = 0; s < structures; ++s) {
        CTTextReader record("s" + std::to_string(s + 1), false, "HV Veranth Pro");
        for (int a = 0; a < 2; ++a) {
            CTAtomRecord atom;
            atom.m_number = a + 1;
            atom.m_symbol = a == 0 ? "C" : "O";
            atom.m_x = (2 * s + a) / 1000.0;
            record.m_atoms.push_back(atom);
        }
        CTBondRecord bond;
        bond.m_number = 1;
        bond.m_atom1 = 1;
        bond.m_atom2 = 2;
        bond.m_order = 1;
        record.m_bonds.push_back(bond);
        text += WriteSMDText(record);
    }
    return text;
}

} // namespace smdsample
