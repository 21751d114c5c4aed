/*
 * Checks how a type table read from an XML file turns the type texts of a record's atoms into
 * symbols, charges, geometries and delocalized counts. Typed builds the record, a table translates
 * a range of its atoms in place, and the tests compare the record's arrays afterwards. Types that
 * the table cannot resolve leave a stored error, and SymbolsFromTypeTexts then supplies symbols
 * for them.
 */
#include "fileio/FilterAtomTypeTable.h"

#include <gtest/gtest.h>

#include "model/records/ModelFileRecord.h"
#include "platform/ErrorCodes.h"
#include "tests/fileio/FileioTestSupport.h"

namespace {

// The charges start at 9.0, a value the translation is not expected to produce, so an untouched
// entry shows. Geometries stay empty, and a test that wants them sizes that array itself.
ModelFileRecord Typed(std::vector<std::string> texts) {
    ModelFileRecord r;
    r.atomCount = static_cast<int>(texts.size());
    r.typeTexts = std::move(texts);
    const auto n = static_cast<std::size_t>(r.atomCount);
    r.symbols.assign(n, "");
    r.charges.assign(n, 9.0);
    r.doubleCounts.assign(n, 0);
    r.tripleCounts.assign(n, 0);
    r.delocalizedCounts.assign(n, 0);
    return r;
}

TEST(FilterAtomTypeTableTest, TypeTextsBecomeSymbolsChargesAndCounts) {
    FilterAtomTypeTable table(fileiotest::DataPath("fileio/filter_types.xml"));
    ModelFileRecord r = Typed({"CAR", "NPL3", "C3"});
    r.geometries.assign(3, 0);
    ASSERT_EQ(table.TranslateAtomTypes(r, 0, -1, true), 0);
    EXPECT_EQ(r.symbols, (std::vector<std::string>{"C", "N", "C"}));
    EXPECT_EQ(r.charges, (std::vector<double>{0, 0.5, 0}));
    EXPECT_EQ(r.geometries, (std::vector<std::int32_t>{4, 4, 7}));
    EXPECT_EQ(r.delocalizedCounts[0], 1);

    // Without charges the charges stay; without geometries none are stored; a range from atom 1 on.
    ModelFileRecord part = Typed({"C3", "CAR", "NPL3"});
    ASSERT_EQ(table.TranslateAtomTypes(part, 1, -1, false), 0);
    EXPECT_EQ(part.symbols, (std::vector<std::string>{"", "C", "N"}));
    EXPECT_EQ(part.charges[2], 9.0);
}

TEST(FilterAtomTypeTableTest, MissingTypesAreReportedAndFallBackToTheirLetters) {
    FilterAtomTypeTable table(fileiotest::DataPath("fileio/filter_types.xml"));
    ModelFileRecord r = Typed({"N.am", "CAR", "XX", "O.2"});
    // A missing type does not stop the run: CAR at index 1 still becomes C, and the stored text
    // names O.2, the last of the four.
    EXPECT_EQ(table.TranslateAtomTypes(r, 0, -1, true), kErrStored);
    EXPECT_EQ(GetStoredError().code, 1804);
    EXPECT_NE(
        GetStoredError().text.find("there is no information about atom type O.2 in the file interpreter \""),
        std::string::npos);
    EXPECT_EQ(r.symbols, (std::vector<std::string>{"", "C", "", ""})); // "Qq" is no element
    r.SymbolsFromTypeTexts(0, -1);
    EXPECT_EQ(r.symbols, (std::vector<std::string>{"N", "C", "Du", "O"}));

    // A table without the expected columns, or no file at all, holds no rows.
    FilterAtomTypeTable shortTable(fileiotest::DataPath("fileio/filter_types_short.xml"));
    EXPECT_FALSE(shortTable.LoadTypes());
    FilterAtomTypeTable none(fileiotest::DataPath("fileio/absent.xml"));
    EXPECT_FALSE(none.LoadTypes());
}

} // namespace
