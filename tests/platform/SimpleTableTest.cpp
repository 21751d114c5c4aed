/*
 * Tests a table made of a column list and a record list: building it, writing and reading it in
 * the stored versions 20576 to 20586, and converting cell values. Fill builds a table in memory,
 * while StoredTable writes the same content field by field for a chosen version, so the reader is
 * checked against bytes that the table's own writer did not produce. Cells refer to the columns of
 * their own table and have to follow the column order, which the comparisons check after every
 * read. The last part uses a column class with predictable parsing and conversion to see which
 * path a cell takes.
 */
#include "platform/SimpleTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "TableTestSupport.h"
#include "platform/CFieldTypeListMgr.h"
#include "platform/FieldDefinition.h"
#include "platform/FieldRegistry.h"
#include "platform/FieldType.h"
#include "platform/FourCC.h"
#include "platform/Layout.h"

using tabletest::MemReader;
using tabletest::MemWriter;

namespace {

// The array size of five admits only literals of four characters plus the terminator; other
// lengths do not compile.
std::uint32_t C(const char (&s)[5]) {
    return MakeFourCC(s);
}

// Columns of placeholder type keep the plain length-prefixed value form whatever column types are registered.
constexpr std::uint32_t kPlainType = 0x74635158; // 'tcQX'

class SimpleTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The column types have to be set up before the type for the test columns is requested.
        tabletest::Init();
        FieldType* plain = FieldTypeList().GetFieldType(kPlainType);
        // SetUp runs before each test, so ids that are already registered are skipped and not
        // added again.
        for (auto [id, name] : {std::pair{C("sA01"), "Alpha Col"}, std::pair{C("sA02"), "Beta Col"},
                                std::pair{C("sA03"), "Gamma Col"}})
            if (!FieldDefinitions().FindById(id))
                FieldDefinitions().Add(std::make_unique<FieldDefinition>(name, id, plain));
    }

    // A table with three columns and `rows` records whose cells hold "r<row>c<col>"; cell (1, 1) stays empty.
    static void Fill(SimpleTable& t, int rows) {
        t.layouts.tableCode = C("tTab");
        t.layouts.SetRecordName("Thing");
        for (std::uint32_t id : {C("sA01"), C("sA02"), C("sA03")})
            ASSERT_EQ(t.layouts.AddLayoutFor(*FieldDefinitions().FindById(id)), 0);
        // Gives one column a label other than its name, so that the label is seen to be stored
        // separately.
        t.layouts[1]->SetLabel("B label");
        // The first id belongs to a column of this table and the second to none, which gives the
        // round trip one dependent to resolve and one to drop.
        t.layouts[2]->dependentIds = {C("sA01"), C("nope")};
        for (int r = 0; r < rows; ++r) {
            TableRecord* rec = t.records.AddRecord();
            for (int c = 0; c < 3; ++c) {
                // Cells are added in column order, one for each column, even where the value is
                // left empty.
                TableCell* cell = rec->AddCellFor(t.layouts[c]);
                if (!(r == 1 && c == 1)) cell->AssignValue("r" + std::to_string(r) + "c" + std::to_string(c));
            }
        }
    }

    static std::string Written(SimpleTable& t) {
        // The writer is given no version here; the tests read these bytes as version 20585.
        MemWriter w;
        EXPECT_EQ(t.Write(w.r()), 0);
        return w.bytes();
    }

    // The sizes are asserted before the loops, because the second table is indexed with the counts
    // of the first.
    static void ExpectSameContent(const SimpleTable& a, const SimpleTable& b) {
        ASSERT_EQ(a.layouts.size(), b.layouts.size());
        EXPECT_EQ(a.layouts.tableCode, b.layouts.tableCode);
        std::string na, nb;
        a.layouts.GetRecordName(na);
        b.layouts.GetRecordName(nb);
        EXPECT_EQ(na, nb);
        for (std::size_t i = 0; i < a.layouts.size(); ++i) {
            EXPECT_EQ(a.layouts[i]->fieldId, b.layouts[i]->fieldId);
            std::string la, lb;
            a.layouts[i]->GetLabel(la);
            b.layouts[i]->GetLabel(lb);
            EXPECT_EQ(la, lb);
        }
        ASSERT_EQ(a.records.records.size(), b.records.records.size());
        for (std::size_t r = 0; r < a.records.records.size(); ++r) {
            const TableRecord& ra = *a.records.records[r];
            const TableRecord& rb = *b.records.records[r];
            EXPECT_EQ(ra.serial, rb.serial);
            ASSERT_EQ(ra.cells.size(), rb.cells.size());
            for (std::size_t c = 0; c < ra.cells.size(); ++c) {
                EXPECT_EQ(ra.cells[c]->value, rb.cells[c]->value) << r << "," << c;
                // The cell has to point to the column of its own table; a pointer into the other
                // table would dangle once that one is gone.
                EXPECT_EQ(rb.cells[c]->layout, b.layouts[c]);
            }
        }
    }
};

TEST_F(SimpleTableTest, WriteReadRoundTripIsIdentical) {
    SimpleTable t;
    Fill(t, 3);
    const std::string bytes = Written(t);
    SimpleTable back;
    MemReader r(bytes, 20585);
    ASSERT_EQ(back.Read(r.r(), false), 0);
    ExpectSameContent(t, back);
    EXPECT_EQ(back.records.nextSerial, 4u); // stored before the write advanced it
    // The dependent that names no column is dropped when resolved.
    ASSERT_EQ(back.layouts[2]->dependents.size(), 1u);
    EXPECT_EQ(back.layouts[2]->dependents[0], back.layouts[0]);
    // Written again, the bytes are the same but for the advanced next serial.
    SimpleTable again;
    MemReader r2(Written(back), 20585);
    ASSERT_EQ(again.Read(r2.r(), true), 0);
    ExpectSameContent(t, again);
    // The two row values follow the position: the third record has index 2 and number 3.
    EXPECT_EQ(again.records.records[2]->rowValue1, 2);
    EXPECT_EQ(again.records.records[2]->rowValue2, 3);
}

TEST_F(SimpleTableTest, EachWriteAdvancesTheNextSerial) {
    SimpleTable t;
    Fill(t, 2);
    // Two records took the serials 1 and 2, so 3 is next. Writing uses up a number without
    // changing the serials the records already have.
    EXPECT_EQ(t.records.nextSerial, 3u);
    Written(t);
    EXPECT_EQ(t.records.nextSerial, 4u);
    Written(t);
    EXPECT_EQ(t.records.nextSerial, 5u);
    EXPECT_EQ(t.records.records[1]->serial, 2u);
}

TEST_F(SimpleTableTest, EmptyCellIsFourZeroBytesAndTwoMore) {
    SimpleTable t;
    t.layouts.AddLayoutFor(*FieldDefinitions().FindById(C("sA01")));
    t.records.AddRecord()->AddCellFor(t.layouts[0]);
    MemWriter w;
    // Write adds the bytes it produced to this count, so it starts from zero.
    std::uint32_t size = 0;
    ASSERT_EQ(t.records.records[0]->cells[0]->Write(w.r(), size), 0);
    EXPECT_EQ(w.bytes(), std::string(6, '\0'));
    EXPECT_EQ(size, 6u);
}

// Builds the stored form of the table of Fill (two records, no dependents) in version v.
std::string StoredTable(std::int16_t v, bool trailer) {
    // Written by hand, so that older layouts stay covered although the tables here write only one
    // version.
    MemWriter w(v);
    HVWStorageRecord& s = w.r();
    const std::uint32_t ids[3] = {C("sA01"), C("sA02"), C("sA03")};
    const char* names[3] = {"Alpha Col", "Beta Col", "Gamma Col"};
    auto layouts = [&] {
        // The table code leads the column list from version 20578; before that it came last, after
        // the record name.
        if (v >= 20578) WriteLong(static_cast<std::int32_t>(C("tTab")), s);
        WriteShort(3, s);
        for (int i = 0; i < 3; ++i) {
            WriteLong(static_cast<std::int32_t>(ids[i]), s);
            WriteLong(static_cast<std::int32_t>(kPlainType), s);
            WriteLengthPrefixedString(s, names[i]);
            WriteLengthPrefixedString(s, "default");
            WriteRect(HVWRect{0, 60 * i, 20, 60 * i + 60}, s);
            // The column has a third byte from version 20585.
            WriteBytes(s, "\1\2\3", v >= 20585 ? 3 : 2);
            // Version 20586 adds this number ahead of the tag; other values would do as well,
            // since the comparison does not look at it.
            if (v >= 20586) WriteLong(77, s);
            WriteLong(12345, s); // any tag
            // Stored for every column; only the second differs from the column's name, as in Fill.
            WriteLengthPrefixedString(s, i == 1 ? "B label" : names[i]);
            WriteLengthPrefixedString(s, "second");
            WriteShort(0, s);
        }
        WriteLengthPrefixedString(s, "Thing");
        WriteLengthPrefixedString(s, "N/A");
        if (v < 20578) WriteLong(static_cast<std::int32_t>(C("tTab")), s);
    };
    auto records = [&] {
        WriteLong(2, s);
        // The next serial is stored from version 20583. Two records were numbered 1 and 2, hence
        // 3.
        if (v >= 20583) WriteLong(3, s);
        for (int i = 0; i < 3; ++i)
            WriteLong(0, s);
        for (int r = 0; r < 2; ++r) {
            WriteShort(3, s);
            for (int c = 0; c < 3; ++c) {
                // Up to version 20580 each cell carries its field id. Versions before 20579 need
                // it because their records come before the columns and cannot yet be matched by
                // position.
                if (v <= 20580) WriteLong(static_cast<std::int32_t>(ids[c]), s);
                // A length of zero is the whole value of the empty cell (1, 1).
                if (r == 1 && c == 1)
                    WriteLong(0, s);
                else
                    WriteLengthPrefixedString(s, "r" + std::to_string(r) + "c" + std::to_string(c));
                if (v >= 20582) {
                    // From version 20582 a cell can have entries after its value. One entry with a
                    // number and a text is written, so a reader that does not step over it loses
                    // its place in the next cell.
                    WriteShort(1, s);
                    WriteLong(1, s);
                    WriteLengthPrefixedString(s, "xx");
                } else if (v == 20581) {
                    // Version 20581 has only the count.
                    WriteShort(0, s);
                } else if (v >= 20577) {
                    // Versions 20577 to 20580 have four bytes here, and 20576 has three, so a
                    // wrong version limit shifts all that follows.
                    WriteLong(0, s);
                } else {
                    WriteBytes(s, "\0\0\0", 3);
                }
            }
            // Index and number of the row, the same values that the round trip test finds as
            // rowValue1 and rowValue2.
            WriteShort(static_cast<std::int16_t>(r), s);
            WriteShort(static_cast<std::int16_t>(r + 1), s);
            WriteShort(9, s);
            // From version 20583 the record ends with its own serial.
            if (v >= 20583) WriteLong(r + 1, s);
        }
    };
    // The order of the two lists changed with version 20579: columns first from then on, records
    // first before.
    if (v >= 20579) {
        layouts();
        records();
    } else {
        records();
        layouts();
    }
    // The trailer is optional, and the table has to load with or without it.
    if (trailer) {
        WriteLengthPrefixedString(s, "print");
        WriteRect(HVWRect{}, s);
        WriteShort(99, s);
        WriteShort(77, s);
        // From version 20581 the trailer goes on with three numbers and another text.
        if (v >= 20581) {
            WriteLong(1, s);
            WriteLong(0, s);
            WriteLong(0, s);
            WriteLengthPrefixedString(s, "lost");
        }
    }
    return w.bytes();
}

TEST_F(SimpleTableTest, ReadsEveryStoredVersion) {
    SimpleTable expected;
    Fill(expected, 2);
    for (std::int16_t v : {20576, 20577, 20578, 20579, 20580, 20581, 20582, 20583, 20584, 20585, 20586}) {
        for (bool trailer : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << "version " << v << (trailer ? " with" : " without") << " trailer");
            SimpleTable t;
            MemReader r(StoredTable(v, trailer), v);
            ASSERT_EQ(t.Read(r.r(), false), 0);
            // Starts at -1, so that a call that leaves it alone cannot pass for an empty rest.
            // Zero proves that every stored byte was consumed, including the trailer.
            std::int64_t left = -1;
            r.r().GetRemaining(left);
            EXPECT_EQ(left, 0);
            ASSERT_EQ(t.records.records.size(), 2u);
            // Before 20583 records are numbered as they are made; from it they keep their stored serials.
            for (std::size_t i = 0; i < 2; ++i)
                expected.records.records[i]->serial =
                    v < 20583 ? t.records.records[i]->serial : static_cast<std::uint32_t>(i + 1);
            ExpectSameContent(expected, t);
        }
    }
}

TEST_F(SimpleTableTest, ChunkStorePreambleFromVersion20586) {
    MemWriter w(20586);
    WriteLengthPrefixedString(w.r(), "\0\1abc");
    WriteLong(5, w.r());
    // In version 20586 ReadStoredTable first has to get past a length-prefixed text and a number;
    // the table proper begins after them.
    const std::string bytes = w.bytes() + StoredTable(20586, true);
    SimpleTable t;
    MemReader r(bytes, 20586);
    ASSERT_EQ(ReadStoredTable(t, r.r(), false), 0);
    EXPECT_EQ(t.records.records.size(), 2u);
}

TEST_F(SimpleTableTest, DamagedTablesFailCleanly) {
    SimpleTable good;
    Fill(good, 2);
    const std::string bytes = Written(good);
    // Every cut fails but the one right after the two lists, which leaves a valid table without trailer.
    int accepted = 0;
    // Cuts the table at every length short of the full one, so each field is once the place where
    // the data runs out.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        SimpleTable t;
        MemReader r(bytes.substr(0, n), 20585);
        if (t.Read(r.r(), false) == 0) {
            ++accepted;
            EXPECT_EQ(t.records.records.size(), 2u) << n;
            // The trailer of the written table takes 20 bytes, so the only valid cut lies exactly
            // that far before the end.
            EXPECT_EQ(n, bytes.size() - 20) << "only the trailer may be missing";
        }
    }
    EXPECT_EQ(accepted, 1);
    // Offsets of the record list in the written table: after the layout list.
    SimpleTable probe;
    MemReader pr(bytes, 20585);
    // Reading the column list alone leaves the reader at the start of the records, which gives
    // their offset without any assumption about the size of the columns.
    ASSERT_EQ(probe.layouts.Read(pr.r()), 0);
    std::int64_t left = 0;
    pr.r().GetRemaining(left);
    const std::size_t recordsAt = bytes.size() - static_cast<std::size_t>(left);
    struct Damage {
        const char* what;
        std::size_t at;
        std::string bytes;
    };
    // In version 20585 the record list begins with the count and the next serial, 8 bytes, and
    // three further numbers, 12 bytes. The cell count of the first record is therefore at offset
    // 20 and the length of its first value at offset 22. The numbers are stored lowest byte first,
    // so the second case is 0x80000000, a negative count.
    const Damage cases[] = {
        {"record count beyond the data", recordsAt, std::string("\xff\xff\xff\x7f", 4)},
        {"negative record count", recordsAt, std::string("\0\0\0\x80", 4)},
        {"more cells than columns", recordsAt + 8 + 12, std::string("\x04\0", 2)},
        {"cell length beyond the data", recordsAt + 8 + 12 + 2, std::string("\xf0\xff\xff\x7f", 4)},
    };
    for (const Damage& d : cases) {
        std::string bad = bytes;
        // Replaces the same number of bytes, so the rest of the table keeps its place and only the
        // one field is wrong.
        bad.replace(d.at, d.bytes.size(), d.bytes);
        SimpleTable t;
        MemReader r(bad, 20585);
        EXPECT_NE(t.Read(r.r(), false), 0) << d.what;
    }
    // The loop above accepts any error; for four cells against three columns the exact code
    // matters too.
    std::string more = bytes;
    more.replace(recordsAt + 8 + 12, 2, std::string("\x04\0", 2));
    SimpleTable t;
    MemReader r(more, 20585);
    EXPECT_EQ(t.Read(r.r(), false), ErrInvalidData());
}

TEST_F(SimpleTableTest, UnknownFieldIdInOldRecordsIsBadVersion) {
    std::string bytes = StoredTable(20578, true);
    const std::uint32_t id = C("sA01");
    // The id as it appears in the stored bytes, lowest byte first.
    const std::string needle{char(id), char(id >> 8), char(id >> 16), char(id >> 24)};
    // Version 20578 stores the records before the columns, so the first match is the id of a
    // record's first cell. The columns keep the correct id, and the cell no longer finds its
    // column.
    bytes.replace(bytes.find(needle), 4, "Zq9X");
    SimpleTable t;
    MemReader r(bytes, 20578);
    EXPECT_EQ(t.Read(r.r(), false), ErrBadVersion());
}

TEST_F(SimpleTableTest, CellsFollowTheColumnOrder) {
    SimpleTable t;
    // With no records the table has just its three columns; the records are built by hand below.
    Fill(t, 0);
    auto ids = [](const TableRecord& r) {
        std::vector<std::uint32_t> v;
        for (const auto& c : r.cells)
            v.push_back(c->fieldId);
        return v;
    };
    const std::vector<std::uint32_t> ordered = {C("sA01"), C("sA02"), C("sA03")};
    TableRecord* reversed = t.records.AddRecord();
    for (int c = 2; c >= 0; --c)
        reversed->AddCellFor(t.layouts[c]);
    reversed->MatchCellsToLayouts(t.layouts);
    EXPECT_EQ(ids(*reversed), ordered);
    TableRecord* gap = t.records.AddRecord();
    gap->AddCellFor(t.layouts[0]);
    gap->AddCellFor(t.layouts[2])->AssignValue("last");
    // The missing middle cell is created and linked to its column, while the last cell keeps its
    // value as it moves from second to third place.
    gap->MatchCellsToLayouts(t.layouts);
    EXPECT_EQ(ids(*gap), ordered);
    EXPECT_EQ(gap->cells[2]->value, "last");
    EXPECT_EQ(gap->cells[1]->layout, t.layouts[1]);
    TableRecord* moved = t.records.AddRecord();
    moved->AddCellFor(t.layouts[0]);
    // Positions count from 1. Moving the only cell to place 3 extends the record to three cells.
    moved->MoveCell(1, 3);
    ASSERT_EQ(moved->cells.size(), 3u);
    EXPECT_EQ(moved->cells[2]->fieldId, C("sA01"));
    EXPECT_EQ(moved->IndexOfCell(moved->cells[2].get()), 3u);
    // 0 means not found, which works because valid positions begin at 1.
    EXPECT_EQ(moved->IndexOfCell(nullptr), 0u);
}

// A column whose native form is chosen by the test; text parses as "P:" + text.
class NativeLayout : public Layout {
public:
    // Only the field id and the native type matter to these tests, so the other two arguments are
    // null.
    NativeLayout(std::uint32_t native) : Layout(C("sA01"), nullptr, nullptr), native_(native) {}
    std::uint32_t GetNativeType() const override { return native_; }
    std::uint32_t GetTransferType() const override { return C("shor"); }
    ErrCode ParseText(const std::string& text, std::string& value) override {
        // Returns before it touches value, so the tests can see whether the cell keeps its old
        // content.
        if (text == "bad") return ErrInvalidData();
        value = "P:" + text;
        return 0;
    }
    ErrCode ConvertValue(const std::string& value, std::uint32_t requested, std::uint32_t& type,
                         std::string& out) override {
        // Echoes the requested type in both outputs, so a test sees which type the cell asked for
        // after replacing a wildcard.
        type = requested;
        out = value + "@" + std::to_string(requested);
        return 0;
    }

private:
    std::uint32_t native_;
};

// Gives the bytes of a number as they lie in memory, the form in which SetValue receives it; meant
// for plain values without pointers.
template <class T> std::string Raw(T v) {
    return std::string(reinterpret_cast<const char*>(&v), sizeof v);
}

TEST_F(SimpleTableTest, SetValueConvertsTheListedPairs) {
    // SetValue gets data of type given for a column of type native; err and value are what must
    // result. A failure has to leave the earlier "old" in place.
    struct Case {
        const char* what;
        std::uint32_t given;
        std::string data;
        std::uint32_t native;
        ErrCode err;
        std::string value;
    };
    // Doubles are cut toward zero, so -2.9 gives -2, and out of range they fail, whereas long to
    // short keeps the low 16 bits. Fixed numbers have 16 fraction bits: 0x18000 / 65536 is 1.5. A
    // symbol starts with its length, which is limited to the data present, so 9 with one letter
    // gives "C". That literal is split because C would otherwise be read as a hex digit of the
    // escape.
    const Case cases[] = {
        {"same type copies", C("cRGB"), "abc", C("cRGB"), 0, "abc"},
        {"text on native text parses", C("TEXT"), "x", C("TEXT"), 0, "P:x"},
        {"text on a number parses", C("TEXT"), "12", C("doub"), 0, "P:12"},
        {"parse error returned", C("TEXT"), "bad", C("tSym"), ErrInvalidData(), "old"},
        {"text on atom numbers unsupported", C("TEXT"), "1 2", C("tAT#"), 120, "old"},
        {"double truncated to short", C("doub"), Raw(-2.9), C("shor"), 0, Raw<std::int16_t>(-2)},
        {"double too large for short", C("doub"), Raw(1e9), C("shor"), ErrInvalidData(), "old"},
        {"NaN to long", C("doub"), Raw(std::nan("")), C("long"), ErrInvalidData(), "old"},
        {"double to text", C("doub"), Raw(1.5), C("TEXT"), 0, "1.500000"},
        {"double too short", C("doub"), "abc", C("TEXT"), ErrInvalidData(), "old"},
        {"fixed to number", C("fixd"), Raw<std::int32_t>(0x18000), C("tTX#"), 0, Raw(1.5)},
        {"long to short keeps low bits", C("long"), Raw<std::int32_t>(0x12345), C("shor"), 0,
         Raw<std::int16_t>(0x2345)},
        {"long to text", C("long"), Raw<std::int32_t>(-42), C("TEXT"), 0, "-42"},
        {"short to long", C("shor"), Raw<std::int16_t>(-7), C("long"), 0, Raw<std::int32_t>(-7)},
        {"short to pattern unchanged", C("shor"), Raw<std::int16_t>(3), C("tPAT"), 0, Raw<std::int16_t>(3)},
        {"signed byte to double", C("tSDB"), "\xfe", C("doub"), 0, Raw(-2.0)},
        {"symbol to text", C("tSym"), "\2Cl", C("TEXT"), 0, "Cl"},
        {"symbol length beyond data", C("tSym"),
         "\x09"
         "C",
         C("TEXT"), 0, "C"},
        {"unsupported pair", C("long"), Raw<std::int32_t>(1), C("cRGB"), 120, "old"},
    };
    for (const Case& c : cases) {
        NativeLayout layout(c.native);
        TableCell cell;
        cell.SetLayout(&layout);
        // Every case starts from the same content, so an untouched cell can be told from one that
        // was emptied.
        cell.AssignValue("old");
        EXPECT_EQ(cell.SetValue(c.given, c.data.data(), c.data.size()), c.err) << c.what;
        EXPECT_EQ(cell.value, c.value) << c.what;
    }
    NativeLayout layout(C("tPAT"));
    TableCell cell;
    cell.SetLayout(&layout);
    cell.AssignValue("v");
    // Without data a type other than text just empties the cell and reports success.
    EXPECT_EQ(cell.SetValue(C("cRGB"), nullptr, 0), 0);
    EXPECT_TRUE(cell.value.empty());
    // Empty text still goes through ParseText, which is why the prefix appears instead of an empty
    // value.
    EXPECT_EQ(cell.SetValue(C("TEXT"), nullptr, 0), 0);
    EXPECT_EQ(cell.value, "P:");
}

TEST_F(SimpleTableTest, GetValueAsMapsTheWildcards) {
    NativeLayout layout(C("tSym"));
    TableCell cell;
    cell.SetLayout(&layout);
    std::uint32_t type = 0;
    std::string out = "junk";
    // An empty cell gives 1, which is neither success nor the code of a failed conversion, and
    // clears the output instead of leaving the old text.
    EXPECT_EQ(cell.GetValueAs(C("TEXT"), type, out), 1); // empty cell
    EXPECT_TRUE(out.empty());
    cell.AssignValue("v");
    // "****" asks for the column's transfer type, here "shor".
    ASSERT_EQ(cell.GetValueAs(C("****"), type, out), 0);
    EXPECT_EQ(out, "v@" + std::to_string(C("shor")));
    // "EXST" asks for the type the column stores, here "tSym".
    ASSERT_EQ(cell.GetValueAs(C("EXST"), type, out), 0);
    EXPECT_EQ(type, C("tSym"));
    TableRecord rec(nullptr);
    rec.cells.push_back(std::make_unique<TableCell>());
    rec.cells[0]->SetLayout(&layout);
    // The explicit length keeps the inner zero in the value; GetValueText then ends at it and
    // returns "ab".
    rec.cells[0]->AssignValue(std::string("ab\0cd", 5));
    EXPECT_EQ(rec.GetValueText(C("sA01")), "ab");
    // An id without a cell in the record gives empty text, so a caller cannot tell it from an
    // empty cell.
    EXPECT_EQ(rec.GetValueText(C("none")), "");
}

} // namespace
