// The rule that takes an atom's element from a protein-structure record, at the edges the peer fixtures of
// the file filters leave (tests/fileio/CIFFilterTest.cpp compares both roads with gemmi and Open Babel).
#include <gtest/gtest.h>

#include <tuple>

#include "hvutil/AtomNameElement.h"
#include "hvutil/PeriodicTable.h"

namespace {

// A residue of old files, ambiguous atoms, charges in the element columns, lower-case symbols and names cut
// short.
TEST(AtomNameElement, EdgesOfTheRule) {
    hv::gPeriodicTable->EnsureLoaded();
    const std::tuple<const char*, const char*, const char*, int> aligned[] = {
        {"  ", " CA ", "CAL", 20}, {"  ", "AC5*", "NAD", 6},  {"  ", " AD1", "ASN", 8},
        {"  ", " AE2", "GLN", 7},  {"2-", "CL1 ", "LIG", 17}, {"fe", " FE ", "HEM", 26},
        {"", "C", "LIG", 6},       {"  ", "", "LIG", 0},      {" X", " X  ", "LIG", 0},
        {"  ", "DG21", "LIG", 1},  {"  ", "HG  ", " HG", 80},
    };
    for (const auto& [columns, name, residue, z] : aligned)
        EXPECT_EQ(hv::ElementOfAtomRecord(columns, name, residue), z) << "'" << name << "' " << residue;
    const std::tuple<const char*, const char*, int> unaligned[] = {
        {"HG", "HG", 80},  {"HG", "LIG", 1},  {"NA", "HEM", 7},   {"CU1", "CUA", 29}, {"CL12", "LIG", 17},
        {"SG", "CSO", 16}, {"CAA", "HEM", 6}, {"1HG2", "THR", 1}, {"", "LIG", 0},
    };
    for (const auto& [name, residue, z] : unaligned)
        EXPECT_EQ(hv::ElementOfUnalignedAtomName(name, residue), z) << name << " " << residue;
}

} // namespace
