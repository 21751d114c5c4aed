#include <gtest/gtest.h>

#include <string>

#include "model/building/ElementCharges.h"
#include "parameters/ParameterSet.h"
#include "tests/support/ScopedParameterTables.h"

// The charges agree with RDKit's default valence model on the atoms it charges (a neutral valence list per
// element; an atom with one bond more or less than it allows is an ion), and with the element rules
// beyond it.
TEST(ElementCharges, GuessFormalChargeFromBondSum) {
    struct Case {
        const char* symbol;
        int bonds;
        int charge;
    };
    const Case cases[] = {
        {"N", 4, 1},   {"N", 3, 0},  {"N", 2, -1}, {"O", 3, 1},  {"O", 2, 0},  {"O", 1, -1}, {"C", 3, -1},
        {"C", 4, 0},   {"C", 2, 0},  {"B", 4, -1}, {"B", 3, 0},  {"B", 2, 1},  {"H", 0, 1},  {"H", 1, 0},
        {"P", 4, 1},   {"P", 3, 0},  {"P", 5, 0},  {"P", 6, -1}, {"P", 2, -1}, {"S", 3, 1},  {"S", 2, 0},
        {"S", 1, -1},  {"S", 5, 1},  {"S", 6, 0},  {"S", 7, -1}, {"Na", 0, 1}, {"F", 0, -1}, {"F", 1, 0},
        {"Cl", 0, -1}, {"Mg", 0, 2}, {"Li", 1, 0}, {"Xx", 3, 0}, {"", 1, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GuessFormalCharge(c.symbol, c.bonds), c.charge) << c.symbol << " " << c.bonds;
}

TEST(ElementCharges, ValenceUnitsFromTheBuildingTypes) {
    ScopedParameterTables tables;
    AtomTypeEntry s2 = TestAtomType("S Thiol", "S", kGeometryBent);
    AtomTypeEntry s4 = TestAtomType("S Sulfoxide", "S", kGeometryTrigonalPyramidal);
    s4.Double = 1;
    AtomTypeEntry pPlus = TestAtomType("P Phosphonium", "P", kGeometryTetrahedral);
    pPlus.Charge = 1.0;
    AtomTypeEntry naPlus = TestAtomType("Na+", "Na", kGeometryNoLigand);
    naPlus.Charge = 1.0;
    tables.InstallBuildingTypes({s2, s4, pPlus, naPlus});
    struct Case {
        const char* symbol;
        int bound;
        int units;
    };
    const Case cases[] = {
        {"H", 0, 2},  {"O", 9, 4}, {"N", 0, 6}, {"C", 0, 8},
        {"S", 0, 4},  {"S", 4, 8}, {"S", 8, 8}, // bent 2x2; pyramidal 2x3 + a double bond's weight 2
        {"P", 0, 6},                            // 2x4 less the charge's 2 half units
        {"Na", 0, 2}, // no ligands; the electropositive charge adds its 2 half units
        {"Cl", 3, 3}, // no building types: the bound
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetValenceUnits(c.symbol, c.bound), c.units) << c.symbol << " " << c.bound;
}
