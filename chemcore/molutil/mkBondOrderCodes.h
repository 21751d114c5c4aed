// Per-bond order codes for the path enumeration and the atom invariants, with delocalised bonds recoded
// to 6 by one of several models. (The hydrogen counts beside them: mkHydrogenSelections.h.)
#pragma once

#include <cstdint>
#include <vector>

class mkMolecule;

// Mode 0: bonds of the perception's delocalised set (excluding other orders, `contract` as given);
// 1: bonds of its older delocalised set; 3: delocalised bonds of the tautomeric regions; any other mode
// gives code 1 to every bond. Code 7 (list query) always stays; empty slots get 0.
void mkGetBondOrderCodes(std::vector<std::int32_t>& codes, mkMolecule& molecule, int mode, bool contract);
