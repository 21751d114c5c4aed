// The atom-type, element and force-field parameter tables: rows into records, lookups, keys.
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "parameters/ParameterSet.h"
#include "tests/support/ScopedParameterTables.h"

namespace {

// Parses the XML from a string stream instead of a file and hands back the filled table. The row
// count is dropped, and EXPECT_TRUE does not stop the test, so a table comes back even when the
// read has failed.
template <class T> std::unique_ptr<T> Read(const std::string& xml) {
    auto table = std::make_unique<T>("(test table)");
    std::istringstream in(xml);
    int rows = 0;
    EXPECT_TRUE(table->ReadDocument(in, rows));
    return table;
}

// Asks the table class itself for its columns, so the rows below need only follow the table's
// order. The instance is a throwaway and is never loaded.
std::vector<std::string> AtomTypeColumns() {
    std::vector<std::string> columns;
    CqvTblAtomType("").GetColumnNames(columns);
    return columns;
}

TEST(AtomTypeTable, RowsBecomeEntriesAndNamesResolveAfterTheLastRow) {
    // Cells run name, symbol, VDW, type number, charge, ring size, rectification type, geometry,
    // double, triple, delocalized, bond order, bound type. A cell moved by one place would still
    // parse, because bad numbers read 0 instead of failing.
    const auto table = Read<CqvTblAtomType>(
        TableXml(AtomTypeColumns(),
                 {{"C Carbonyl", "C", "1.94", "3", "0.1", "0", "H", "Trigonal planar", "1", "0", "0",
                   "Double", "o carbonyl"},
                  {"O Carbonyl", "O", "1.74", "7", "", "", "", "Bent", "1", "", "", "Delocalized", ""},
                  {"H", "H", "1.5", "5", "0", "0", "", "1 Ligand", "0", "0", "0", "Single", "H"},
                  {"h", "H", "1", "99", "0", "0", "", "tetrahedral", "0", "0", "0", "single", ""},
                  {"C Cyclobutane", "C", "1.9", "1", "0", "4", "Self", "Tetrahedral", "0", "0", "0", "", ""},
                  {"Self", "C", "0", "0", "0", "0", "Self", "", "0", "0", "0", "", ""},
                  {"Bad", "N", "wide", "x7", "-", "ring", "", "Linear", "two", "", "1e0", "", ""}}));
    const AtomTypeEntry* carbonyl = table->FindByName("c CARBONYL");
    ASSERT_NE(carbonyl, nullptr) << "names compare without case";
    EXPECT_EQ(carbonyl->Symbol, "C");
    EXPECT_DOUBLE_EQ(carbonyl->VDW, 1.94);
    EXPECT_EQ(carbonyl->TypeNumber, 3);
    EXPECT_DOUBLE_EQ(carbonyl->Charge, 0.1);
    EXPECT_EQ(carbonyl->Geometry, kGeometryTrigonalPlanar);
    EXPECT_EQ(carbonyl->BoundToOrder, 2);
    // The O Carbonyl row comes after this one, so the reference can't be resolved while its own
    // row is being read. Comparing pointers proves that it leads to the table's own entry and not
    // to a copy.
    EXPECT_EQ(carbonyl->BoundToType, table->FindByName("O Carbonyl")) << "a later row, named in another case";
    EXPECT_EQ(carbonyl->RectificationType, table->FindByName("H"))
        << "the first of two names equal but for case";
    EXPECT_EQ(table->FindByName("H")->TypeNumber, 5);
    EXPECT_EQ(table->FindByName("H")->BoundToType, table->FindByName("H")) << "a type may name itself";

    const AtomTypeEntry* oxygen = table->FindByName("O Carbonyl");
    EXPECT_EQ(oxygen->Triple, 0) << "an empty number cell reads 0";
    EXPECT_EQ(oxygen->BoundToOrder, 5) << "Delocalized is 5";
    EXPECT_EQ(oxygen->GetIdealBondAngle(), 120.0);
    // This entry is fetched by position because FindByName("h") would return the earlier "H" row.
    const AtomTypeEntry* lower = table->GetEntries()[3];
    EXPECT_EQ(lower->Geometry, 0) << "geometry names compare exactly";
    // Geometry 0, left by the unmatched name "tetrahedral", still has defined answers: no ligands
    // and an angle of 90 degrees.
    EXPECT_EQ(lower->GetNumLigands(), 0);
    EXPECT_EQ(lower->GetIdealBondAngle(), 90.0);
    // Bond order names are matched with case too: "single" gives 0, although "Double" gave 2
    // above.
    EXPECT_EQ(lower->BoundToOrder, 0);
    EXPECT_EQ(table->FindByName("C Cyclobutane")->MaxRing, 4);
    EXPECT_EQ(table->FindByName("C Cyclobutane")->RectificationType, table->FindByName("Self"));
    const AtomTypeEntry* bad = table->FindByName("Bad");
    ASSERT_NE(bad, nullptr) << "no row is rejected";
    EXPECT_EQ(bad->VDW + bad->Charge, 0.0) << "cells without a number read 0";
    // The cells "x7", "ring" and "two" do not start with a number, so each contributes 0 to the
    // sum.
    EXPECT_EQ(bad->TypeNumber + bad->MaxRing + bad->Double, 0);
    // The cell is "1e0". Read as an integer it gives the 1 before the "e"; the exponent plays no
    // part.
    EXPECT_EQ(bad->Delocalized, 1) << "an integer cell stops at the first character that does not fit";
    EXPECT_EQ(bad->Geometry, kGeometryLinear);

    std::vector<const AtomTypeEntry*> found;
    // The three C rows are C Carbonyl, C Cyclobutane and Self, returned in row order. The search
    // reuses the caller's vector, and the failed search for "c" below must empty it of these
    // results.
    EXPECT_EQ(table->FindAllBySymbol("C", found), 3);
    EXPECT_EQ(found[0], carbonyl);
    EXPECT_EQ(table->FindAllBySymbol("c", found), 0) << "symbols compare exactly";
    EXPECT_TRUE(found.empty());
    // Self is named as rectification type by C Cyclobutane and by its own row. O Carbonyl is named
    // only as a bound type, which does not count here.
    EXPECT_TRUE(table->IsRectificationType(table->FindByName("Self")));
    EXPECT_FALSE(table->IsRectificationType(oxygen)) << "named by nobody as rectification type";
    EXPECT_FALSE(table->IsRectificationType(nullptr));
    EXPECT_EQ(table->FindByName("none"), nullptr);
    // The hooks are set by a free function and not through the table, so they are emptied first to
    // keep the result independent of what was installed before.
    SetOldTypeSetterHooks({});
    EXPECT_THROW(table->GetOldTypeSetter(), std::logic_error) << "no typer installed";
}

TEST(AtomTypeTable, EntriesOfANewTypeAndTheirGeometries) {
    // An entry that no row has filled holds -1 in its numbers, which keeps it distinct from a row
    // with empty cells, where they read 0.
    const AtomTypeEntry fresh;
    EXPECT_EQ(fresh.TypeNumber, -1);
    EXPECT_EQ(fresh.MaxRing, -1);
    // Three fields of -1 add up to -3.
    EXPECT_EQ(fresh.Double + fresh.Triple + fresh.Delocalized, -3);
    EXPECT_EQ(fresh.Geometry, 0);
    EXPECT_EQ(fresh.BoundToOrder, 0);
    ASSERT_EQ(GetGeometryNames().size(), 17u);
    EXPECT_EQ(GeometryFromName("Octahedral"), kGeometryOctahedral);
    EXPECT_EQ(GeometryFromName("10 Ligands"), kGeometryTenLigands);
    // 0 is also what a name without a match gives, as "tetrahedral" showed in the test above, so
    // this result alone does not tell the two apart.
    EXPECT_EQ(GeometryFromName("0 Ligand"), 0);
    EXPECT_EQ(BondOrderFromName("Triple"), 3);
    EXPECT_EQ(BondOrderFromName("Aromatic"), 0);
    AtomTypeEntry bent = TestAtomType("N", "N", kGeometryBent);
    // The ideal angle of a bent atom depends on its multiple bonds: none gives 109.5, one double
    // 120, one triple 180. A single delocalized bond leaves it at 109.5, while three bring it to
    // 120.
    const struct {
        int d, t, l;
        double angle;
    } bents[] = {{0, 0, 0, 109.5}, {0, 0, 1, 109.5}, {1, 0, 0, 120.0}, {0, 0, 3, 120.0}, {0, 1, 0, 180.0}};
    for (const auto& b : bents) {
        // The same entry serves all cases, so all three counts are set each time; one left over
        // from the case before would change the angle.
        bent.Double = b.d;
        bent.Triple = b.t;
        bent.Delocalized = b.l;
        EXPECT_EQ(bent.GetIdealBondAngle(), b.angle) << b.d << b.t << b.l;
        // The kinds of bond are simply added, so the case with three delocalized bonds counts 3.
        EXPECT_EQ(bent.GetNumMultipleBonds(), b.d + b.t + b.l);
    }
}

TEST(AtomTypeTable, AMissingColumnLeavesTheTableEmpty) {
    std::vector<std::string> columns = AtomTypeColumns();
    // Drops the last column, the bound type. Read still expects ReadDocument to succeed: a missing
    // column is not reported as an error but leaves a table without entries, so even the
    // well-formed name "C" is not found.
    columns.pop_back();
    const auto table = Read<CqvTblAtomType>(TableXml(columns, {{"C", "C"}}));
    std::vector<const AtomTypeEntry*> found;
    EXPECT_EQ(table->FindByName("C"), nullptr);
    EXPECT_EQ(table->FindAllBySymbol("C", found), 0);
}

TEST(ElementTable, SymbolsNumbersRadiiAndColours) {
    // C appears twice with different atomic numbers. A lookup by symbol stops at the first row,
    // but the second stays in the table and can be reached by its number, 66, or by its index.
    const auto table = Read<CqvTblElement>(
        TableXml({"Symbol", "Cov_Rad", "Color", "Atomic_Number"}, {{"C", "0.76", "#909090", "6"},
                                                                   {"N", "0.71", "", "7"},
                                                                   {"C", "9", "#000000", "66"},
                                                                   {"D", "0.31", "#FFFFC0", "1"}}));
    ASSERT_NE(table->FindBySymbol("C"), nullptr);
    EXPECT_DOUBLE_EQ(table->FindBySymbol("C")->CovRad, 0.76) << "the first row of a symbol";
    // The three bytes are equal, so this check says nothing about their order; the colour cases in
    // the table reader's tests do.
    EXPECT_EQ(table->FindBySymbol("C")->Color, 0x909090);
    EXPECT_EQ(static_cast<std::uint32_t>(table->FindBySymbol("N")->Color), 0xFF000000u)
        << "an empty colour cell";
    EXPECT_EQ(table->FindBySymbol("c"), nullptr) << "case matters";
    // An unknown symbol or number yields a radius of 1.0 and not an error, so a caller can't tell
    // it from a real radius of 1.0.
    EXPECT_DOUBLE_EQ(table->GetCovRad("Xx"), 1.0);
    EXPECT_EQ(table->FindByNumber(1)->Symbol, "D");
    EXPECT_DOUBLE_EQ(table->GetCovRadByNumber(66), 9.0);
    EXPECT_DOUBLE_EQ(table->GetCovRadByNumber(200), 1.0);
    // Indexes count from 0, so with four rows 3 is the last valid one. Both ends out of range give
    // null.
    EXPECT_EQ(table->GetEntry(3)->Symbol, "D");
    EXPECT_EQ(table->GetEntry(4), nullptr);
    EXPECT_EQ(table->GetEntry(-1), nullptr);
}

TEST(ParameterKeys, ReversedBondsAnglesAndTorsionsShareAKey) {
    EXPECT_EQ(MakePairKey(1, 5), MakePairKey(5, 1));
    // The smaller type goes into the higher byte whatever the order of the arguments: 1 * 256 + 5
    // = 261.
    EXPECT_EQ(MakePairKey(1, 5), 1 * 256 + 5);
    // Only the outer two types may change places. The middle one is the angle's centre, so 5-1-2
    // equals 2-1-5, while 1-5-2 is another angle.
    EXPECT_EQ(MakeTripleKey(5, 1, 2), MakeTripleKey(2, 1, 5));
    EXPECT_NE(MakeTripleKey(1, 5, 2), MakeTripleKey(2, 1, 5));
    EXPECT_EQ(MakeTripleKey(5, 1, 2), 2 * 65536 + 1 * 256 + 5);
    // A torsion is reversed as a whole, so that the smaller outer type comes first: 5-1-1-2
    // becomes 2-1-1-5.
    EXPECT_EQ(MakeQuadKey(5, 1, 1, 2), MakeQuadKey(2, 1, 1, 5));
    EXPECT_EQ(MakeQuadKey(2, 1, 1, 5), (2 << 24) + (1 << 16) + (1 << 8) + 5);
    // With equal outer types the inner pair decides. 3-1-2-3 already has the smaller inner type
    // first, and 3-2-1-3 is turned round to match it.
    EXPECT_EQ(MakeQuadKey(3, 1, 2, 3), (3 << 24) + (1 << 16) + (2 << 8) + 3) << "kept in its order";
    EXPECT_EQ(MakeQuadKey(3, 2, 1, 3), MakeQuadKey(3, 1, 2, 3)) << "reversed";
    // 200 is 0xC8, so the shifted first number reaches the sign bit and the key is negative. It
    // still identifies its torsion, but the sign must not be taken for an error mark.
    EXPECT_EQ(MakeQuadKey(200, 1, 1, 201), static_cast<int>(0xC80101C9u)) << "a high first number wraps";
}

TEST(ParameterTables, KeyCellsFindTheFirstRowEitherWayRound) {
    // "1-5" and "5-1" give the same key, so the second row is hidden by the first: Length is 1.113
    // and not 2.
    const auto stretch = Read<CqvTblBondStretch>(TableXml(
        {"Bond_Type", "KS", "Length", "Bond_Dpl", "Quality"},
        {{"1-5", "4.6", "1.113", "0", "9"}, {"5-1", "1", "2", "3", "4"}, {"7", "1", "1.5", "0", "1"}}));
    ASSERT_NE(stretch->FindParameters(5, 1), nullptr);
    EXPECT_DOUBLE_EQ(stretch->FindParameters(5, 1)->Length, 1.113);
    EXPECT_EQ(stretch->FindParameters(5, 1)->Quality, 9);
    // The cell "7" scans as 7 and 0, which makes the same key as the pair 0 and 7.
    EXPECT_DOUBLE_EQ(stretch->FindParameters(0, 7)->Length, 1.5) << "a key cell short of numbers reads 0";

    const auto angles =
        Read<CqvTblAngleBend>(TableXml({"Angle_Type", "KB", "_XR2_", "_XH2_", "_XRH_", "Quality"},
                                       {{"5-1-2", "0.36", "109.4", "-181", "110", "1"}}));
    ASSERT_NE(angles->FindParameters(2, 1, 5), nullptr);
    EXPECT_EQ(angles->FindParameters(5, 1, 2), angles->FindParameters(2, 1, 5));
    EXPECT_EQ(angles->FindParameters(1, 5, 2), nullptr);
    EXPECT_DOUBLE_EQ(angles->FindParameters(5, 1, 2)->XH2, -181.0);
    // Both 0 and -181 mean that no angle is given, so code that builds from XR2, XH2 or XRH has to
    // test for the two values before using them.
    EXPECT_TRUE(IsNoBuildingAngle(0.0) && IsNoBuildingAngle(-181.0) && !IsNoBuildingAngle(109.4));
    EXPECT_TRUE(IsNoBondLength(0.0) && !IsNoBondLength(1.5));

    const auto torsions =
        Read<CqvTblTorsional>(TableXml({"Dihedral_Type", "V1", "V2", "V3", "Quality"},
                                       {{"5-1-1-2", "0", "0", "0.3", "1"}, {"3-2-1-3", "1", "2", "3", "4"}}));
    // Rows store the normalised key, not the order written in the cell: 5-1-1-2 is kept as
    // 2-1-1-5.
    EXPECT_EQ(torsions->GetRows()[0].Key, MakeQuadKey(2, 1, 1, 5));
    EXPECT_EQ(torsions->GetRows()[1].Key, (3 << 24) + (1 << 16) + (2 << 8) + 3);

    const auto outOfPlane =
        Read<CqvTblOutofplane>(TableXml({"Bond_Type", "Force_Constant", "Quality"}, {{"9-2", "0.05", "1"}}));
    // The key sorts 9-2 into 2-9 and so loses which type was written first. FirstType keeps that
    // apart from the key.
    EXPECT_EQ(outOfPlane->GetRows()[0].FirstType, 9);
    EXPECT_EQ(outOfPlane->GetRows()[0].Key, MakePairKey(2, 9));

    const auto electron =
        Read<CqvTblElectron>(TableXml({"Angle_Type", "d_Bond_Length", "Quality"}, {{"1-2-8", "-0.01", "1"}}));
    // The key works as for angles: the ends 1 and 8 may change places and 2 stays in the middle.
    EXPECT_EQ(electron->FindParameters(8, 2, 1), electron->FindParameters(1, 2, 8));
    const auto conj = Read<CqvTblConjBonds>(
        TableXml({"Bond_Type", "d_Force", "d_Length", "Quality"}, {{"2-2", "1", "2", "3"}}));
    EXPECT_DOUBLE_EQ(conj->FindParameters(2, 2)->DLength, 2.0);
    const auto constants = Read<CqvTblMM2Constants>(
        TableXml({"Description", "Value", "Quality"}, {{"Dielectric constant", "1.5", "1"}}));
    EXPECT_EQ(constants->GetRows()[0].Description, "Dielectric constant");
    EXPECT_DOUBLE_EQ(constants->GetRows()[0].Value, 1.5);
    const auto mm2 = Read<CqvTblMM2AtomType>(
        TableXml({"Text_Number", "R_", "Eps", "Reduct", "Atomic_Weight", "Lone_Pairs", "Quality"},
                 {{"6", "1.94", "0.044", "0", "12.0", "2", "1"}}));
    EXPECT_EQ(mm2->GetRows()[0].LonePairs, 2);
    EXPECT_DOUBLE_EQ(mm2->GetRows()[0].AtomicWeight, 12.0);
}

} // namespace
