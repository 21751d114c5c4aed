// The XML table reader: the format's two label forms, cells by name, the load's failures and what stays after
// them, colour cells.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

#include "compat/ui/Display.h"
#include "parameters/IqvReader.h"
#include "tests/support/ScopedParameterTables.h"
#include "tests/support/ScratchRegistry.h"

namespace {

// A table of two columns that keeps its rows' cells and can refuse rows.
class PairTable : public IqvReader {
public:
    using IqvReader::IqvReader;
    // The order in which names are added here is the order of the cells passed to ReadRow,
    // whatever order the file uses.
    void GetColumnNames(std::vector<std::string>& names) const override {
        names.push_back("A");
        names.push_back("B");
    }
    // Keeps the announced row count. The initial -1 therefore shows that Clear was not called at
    // all, which a count of 0 would not.
    void Clear(int rowCount) override {
        rows.clear();
        cleared = rowCount;
    }
    // A refused row is not kept, so the size of rows equals the number of rows accepted.
    bool ReadRow(int, const std::vector<std::string>& cells) override {
        if (cells[0] == "refuse") return false;
        rows.push_back(cells);
        return true;
    }
    // The cursor has to be sampled from inside the load, because the earlier one is back by the
    // time EnsureLoaded returns.
    void OnBeginLoad() override { cursorWhileLoading = compat::ui::Screen().Cursor(); }
    void OnEndLoad() override { ++ends; }
    compat::ui::CursorHandle cursorWhileLoading = compat::ui::kNoCursor;
    std::vector<std::vector<std::string>> rows;
    int cleared = -1;
    int ends = 0;
};

class TableReader : public ScratchRegistryTest {
protected:
    // Writing under a name already used replaces the file, which the tests rely on to change the
    // contents behind a table. The stream is a temporary, closed at the end of its statement, so
    // the text is on disk before the path is returned.
    std::string Write(const std::string& name, const std::string& text) {
        const std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
};

// The columns stand in reverse order with one that PairTable does not ask for, so cells taken by
// position would come out wrong.
const std::string kVersion1 = TableXml({"B", "A", "Extra"}, {{"b1", "a1", "x"}, {" b2 ", "a2", ""}});

TEST_F(TableReader, BothLabelFormsGiveTheSameColumnsAndCellsGoByName) {
    // Without a version attribute the labels are child elements. The text also holds a column
    // without a label, a row without a B cell and a cell that belongs to no column; none of these
    // may stop the load.
    const std::string version0 =
        "<XmlTable><data_dict><column><label>A</label></column><column><label>B</label></column>"
        "<column/></data_dict><row_data><row><B>b1</B><A>a1</A></row><row><A>a2</A><Other>o</Other></row>"
        "</row_data></XmlTable>";
    for (const std::string& text : {kVersion1, version0}) {
        PairTable table(Write("t.xml", text));
        EXPECT_EQ(table.EnsureLoaded(), 2);
        EXPECT_TRUE(table.IsLoaded());
        ASSERT_EQ(table.rows.size(), 2u);
        // Only the first rows are compared, since the second rows of the two texts differ on
        // purpose.
        EXPECT_EQ(table.rows[0], (std::vector<std::string>{"a1", "b1"})) << "the table's own column order";
        EXPECT_EQ(table.cleared, 2);
    }
    PairTable table(Write("t.xml", kVersion1));
    const compat::ui::CursorHandle before = compat::ui::Screen().Cursor();
    table.EnsureLoaded();
    EXPECT_EQ(table.rows[1][1], " b2 ") << "cell texts keep their blanks";
    // Without this check the next one could pass for nothing: cursorWhileLoading starts as
    // kNoCursor and would equal a wait cursor that failed to load.
    ASSERT_NE(compat::ui::Screen().LoadCursor(false, 32514), compat::ui::kNoCursor);
    EXPECT_EQ(table.cursorWhileLoading, compat::ui::Screen().LoadCursor(false, 32514)) << "the wait cursor";
    EXPECT_EQ(compat::ui::Screen().Cursor(), before) << "and the earlier cursor after";

    // Loaded once: a later load without force does nothing.
    EXPECT_EQ(table.Load(false, dir_ + "/other.xml"), 0);
    EXPECT_EQ(table.GetFileName(), dir_ + "/t.xml");
    EXPECT_EQ(table.rows.size(), 2u);
}

TEST_F(TableReader, AMissingOrMalformedFileThrowsNamingItAndKeepsWhatWasThere) {
    const std::string path = Write("t.xml", kVersion1);
    PairTable table(path);
    table.EnsureLoaded();
    for (const std::string& bad :
         {std::string("<XmlTable><data_dict>"), std::string("not xml"), std::string()}) {
        Write("t.xml", bad);
        try {
            // Forcing makes the loaded table read its file again. A text cut short, a text that is
            // no XML and an empty file all raise the same message as a missing file, with the
            // table's own path in it.
            table.Load(true, "");
            ADD_FAILURE() << "no exception for \"" << bad << "\"";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot open data file: " + path);
        }
        // The two rows come from the first, good load: the old rows are not cleared until the new
        // text has parsed.
        EXPECT_EQ(table.rows.size(), 2u) << "nothing half-loaded";
        EXPECT_EQ(table.ends, 1) << "no end of load after a failed parse";
    }
    PairTable missing(dir_ + "/none.xml");
    // Two attempts show that a failure is not remembered; the second use goes to the file again
    // and throws again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_THROW(missing.EnsureLoaded(), std::runtime_error) << "tried again on every use";
        EXPECT_FALSE(missing.IsLoaded());
    }
}

TEST_F(TableReader, OtherRootsRetryAMissingColumnLoadsNothingForGoodAndARefusedRowStops) {
    // Another root, or no column: nothing read, not loaded, tried again.
    for (const char* text : {"<Table><data_dict><column label=\"A\"/></data_dict></Table>",
                             "<XmlTable version=\"1\"><data_dict/></XmlTable>"}) {
        PairTable table(Write("t.xml", text));
        // Unlike a broken file, well-formed XML of another shape gives 0 rows without an
        // exception.
        EXPECT_EQ(table.EnsureLoaded(), 0);
        EXPECT_FALSE(table.IsLoaded()) << text;
    }
    // A needed column missing (or written with blanks): loaded, no rows, not retried.
    const std::string blankLabel =
        "<XmlTable version=\"1\"><data_dict><column label=\"A\"/><column label=\" B \"/>"
        "</data_dict><row_data><row><A>a</A><B>b</B></row></row_data></XmlTable>";
    // PairTable needs A and B. The first text has C in place of B, and the second has " B ", which
    // does not match because labels are not trimmed.
    for (const std::string& text : {TableXml({"A", "C"}, {{"a", "b"}}), blankLabel}) {
        PairTable table(Write("t.xml", text));
        EXPECT_EQ(table.EnsureLoaded(), 0);
        EXPECT_TRUE(table.IsLoaded());
        EXPECT_TRUE(table.rows.empty());
        // Clear was not called, so the missing column is noticed before the old contents would be
        // dropped.
        EXPECT_EQ(table.cleared, -1);
        // The file is now good, yet the table counts as loaded and doesn't look at it again.
        Write("t.xml", kVersion1);
        EXPECT_EQ(table.EnsureLoaded(), 0) << "not read again";
    }
    // A version that is 0 or no number looks for label elements: attribute labels then count for nothing.
    for (const char* version : {"0", "x", "-1"}) {
        const std::string text = "<XmlTable version=\"" + std::string(version) +
                                 "\"><data_dict><column label=\"A\"/><column label=\"B\"/></data_dict>"
                                 "<row_data><row><A>a</A><B>b</B></row></row_data></XmlTable>";
        PairTable table(Write("t.xml", text));
        EXPECT_EQ(table.EnsureLoaded(), 0) << version;
        EXPECT_TRUE(table.rows.empty()) << version;
    }
    // A version-1 column without its label attribute has an empty label.
    PairTable unlabelled(Write("t.xml", "<XmlTable version=\"1\"><data_dict><column/><column label=\"B\"/>"
                                        "</data_dict><row_data><row><A>a</A></row></row_data></XmlTable>"));
    EXPECT_EQ(unlabelled.EnsureLoaded(), 0);
    EXPECT_TRUE(unlabelled.rows.empty());
    // The first refused row ends the load; the rows before it stay.
    PairTable refusing(Write("t.xml", TableXml({"A", "B"}, {{"1", ""}, {"refuse", ""}, {"3", ""}})));
    // Three rows are offered: "1" is kept, "refuse" ends the load and "3" is never reached. The
    // result counts accepted rows, hence 1.
    EXPECT_EQ(refusing.EnsureLoaded(), 1);
    EXPECT_EQ(refusing.rows.size(), 1u);
}

TEST(TableCells, ColoursKeysAndNumbers) {
    struct Case {
        const char* text;
        bool form;
        std::uint32_t colour;
    };
    // Red lands in the lowest byte and blue in the third, so "#FF0000" gives 0x000000FF. Digits
    // are read in pairs, and a pair may be partly valid: " 4" in "#12 456" gives 04, and "5G"
    // gives 05. "#GG0000" has an accepted form but still yields 0xFF000000, so a true result does
    // not promise a readable colour.
    const Case cases[] = {
        {"#FF0000", true, 0x000000FFu}, {"##0000FF##", true, 0x00FF0000u}, {"#12 456", true, 0x00560412u},
        {"#12345G", true, 0x00053412u}, {"#GG0000", true, 0xFF000000u},    {"red", false, 0xFF000000u},
        {"", false, 0xFF000000u},       {"#FF00000", false, 0xFF000000u},  {"##000000#", false, 0xFF000000u},
    };
    for (const Case& c : cases) {
        // Starts at 0, so the 0xFF000000 expected for a rejected text must have been written by
        // the parser.
        std::int32_t colour = 0;
        EXPECT_EQ(ParseColorCell(c.text, colour), c.form) << c.text;
        EXPECT_EQ(static_cast<std::uint32_t>(colour), c.colour) << c.text;
    }
    int n[4];
    ScanKeyCell("5-1-2", n, 4);
    EXPECT_EQ(std::vector<int>(n, n + 4), (std::vector<int>{5, 1, 2, 0})) << "numbers the cell lacks are 0";
    // The array still holds 5 and 1 from the scan before, so the 0 in second place is written and
    // not merely left alone.
    ScanKeyCell("7", n, 2);
    EXPECT_EQ(std::vector<int>(n, n + 2), (std::vector<int>{7, 0}));
    // The scan ends at the first part that is not a number; the 3 after the dash is not picked up.
    ScanKeyCell("x-3", n, 2);
    EXPECT_EQ(std::vector<int>(n, n + 2), (std::vector<int>{0, 0}));
    EXPECT_EQ(CellInteger(" 12abc"), 12);
    EXPECT_EQ(CellInteger(""), 0);
    // A real cell takes the exponent, 1.5e1 being 15, and then stops at the "x". CellInteger would
    // have stopped at the point.
    EXPECT_DOUBLE_EQ(CellReal(" 1.5e1x"), 15.0);
    EXPECT_DOUBLE_EQ(CellReal("abc"), 0.0);
}

} // namespace
