/*
 * Pins the contents of the tables that turn numeric codes into names. Row counts, titles and a few
 * lookups are compared with literals, so adding or dropping a row in one of these tables means
 * changing the number here as well. The first test covers tables that have a function of their
 * own; the second fetches tables by enumeration name and therefore also covers a failed fetch.
 */
#include "chemcore/objects/mkCodeNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(mkCodeNameTables, RowCountsTitlesAndNames) {
    struct Case {
        const char* what;
        std::size_t rows;
        std::string title;
        std::size_t actualRows;
        std::string actualTitle;
    };
    // The table functions run while this array is built, so the loop below only compares stored
    // values.
    const Case cases[] = {
        {"error", 63, "MK Error", mkErrorTable().size(), mkErrorTable().GetMapName()},
        {"aamap", 8, "AAMap directives", mkAAMapDirectivesTable().size(),
         mkAAMapDirectivesTable().GetMapName()},
        {"bitmask", 13, "Dekek bitmask bits", mkDekekBitmaskBitsTable().size(),
         mkDekekBitmaskBitsTable().GetMapName()},
        {"mode", 18, "Dekek mode bits", mkDekekModeBitsTable().size(), mkDekekModeBitsTable().GetMapName()},
        {"canon", 6, "mkCanonHeader directives", mkCanonHeaderDirectivesTable().size(),
         mkCanonHeaderDirectivesTable().GetMapName()},
        {"atom", 9, "atom flags", mkAtomFlagsTable().size(), mkAtomFlagsTable().GetMapName()},
        {"bond", 9, "bond flags", mkBondFlagsTable().size(), mkBondFlagsTable().GetMapName()},
        {"mol", 10, "mol flags", mkMolFlagsTable().size(), mkMolFlagsTable().GetMapName()},
        {"equiv", 20, "Equivalence modes", mkEquivalenceModesTable().size(),
         mkEquivalenceModesTable().GetMapName()},
        {"symbols", 10, "", mkGStereoSymbols().size(), mkGStereoSymbols().GetMapName()},
        {"names", 10, "", mkGStereoNames().size(), mkGStereoNames().GetMapName()},
        {"rxn", 8, "RxnCenterTypes", mkRxnCenterTypesTable().size(), mkRxnCenterTypesTable().GetMapName()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.actualRows, c.rows) << c.what;
        EXPECT_EQ(c.actualTitle, c.title) << c.what;
    }

    EXPECT_EQ(mkErrorTable().GetName(2000), ".i.No error");
    // A code that has no row gives the table's title and the number in angle brackets.
    EXPECT_EQ(mkErrorTable().GetName(2019), "<MK Error 2019>");
    EXPECT_EQ(mkDekekModeBitsTable().GetName(0), "kmkDekek_IgnoreIncomingLabelH");
    // Six rows share code 0, so the lookup above returns one name out of several.
    EXPECT_EQ(mkDekekModeBitsTable().count(0), 6u);
    EXPECT_EQ(mkGStereoSymbols().GetName(0), " ");
    EXPECT_EQ(mkGStereoSymbols().GetName(9), "/");
    EXPECT_EQ(mkGStereoSymbols().GetName(10), "<10>"); // untitled: no blank
    EXPECT_EQ(mkRxnCenterTypesTable().GetName(2), "made/broken");
    // 0xC003 sets bits 0, 1, 14 and 15, yet three names are expected: the text does not hold one
    // name per set bit.
    EXPECT_EQ(mkAtomFlagsTable().FlagsToNames(0xC003), "MstRing,Highlighted,RxnStereo");
}

TEST(mkCodeNameTables, ExchangeEnumerationTables) {
    struct Case {
        const char* enumeration;
        // Signed, because codes can be negative: "Right" in PLXTextJustification is -1.
        std::int32_t code;
        const char* name;
        std::size_t rows;
    };
    const Case cases[] = {
        {"PLXDatumID.Attributes", 0x0000, "EndObject", 143},
        {"PLXDatumID.Attributes", 0x0C00, "ReactionStep_Atom_Map", 143},
        {"PLXDatumID.Attributes", 0x1FF0, "SplitterPositions", 143},
        {"PLXDatumID.Attributes", 0x0A1C, "_Class", 143},
        {"PLXDatumID", 0x801C, "Constraint", 29},
        {"PLXTextJustification", -1, "Right", 8},
        {"RingBondCount", 4, "4+ (e.g. spiro)", 6},
        {"PLXBondDoublePosition", 0x102, "User left", 6},
        {"TextFaces", 0x60, "Form", 4},
        {"PLXAbundance", 5, "Nonnatural", 6},
    };
    for (const Case& c : cases) {
        const auto* table = mkExchangeNamesTable(c.enumeration);
        // An ASSERT leaves the test at a null table, before the lines below dereference it.
        ASSERT_NE(table, nullptr) << c.enumeration;
        EXPECT_EQ(table->GetName(c.code), c.name) << c.enumeration;
        EXPECT_EQ(table->size(), c.rows) << c.enumeration;
        EXPECT_EQ(table->GetMapName(), "");
    }
    // An unknown name and a null name both give a null pointer, not an empty table.
    EXPECT_EQ(mkExchangeNamesTable("NoSuchEnum"), nullptr);
    EXPECT_EQ(mkExchangeNamesTable(nullptr), nullptr);
}

} // namespace
