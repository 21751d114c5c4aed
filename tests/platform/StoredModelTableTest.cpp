/*
 * Builds stored tables in memory, decodes them into group or measurement entries, and compares
 * these with hand-worked results. SetUp registers the fields first, because Stored looks its
 * columns up by id; Stored then adds the layouts, fills the records and writes a header followed
 * by the table. Decode passes those bytes to ReadStoredModelTable with a table code, an offset for
 * atom indexes and a number of loaded atoms. The later tests reuse the group table for a
 * byte-exact rewrite and for foreign versions, truncation and damaged bytes.
 */
#include "platform/StoredModelTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>

#include "TableTestSupport.h"
#include "platform/CFieldTypeListMgr.h"
#include "platform/FieldDefinition.h"
#include "platform/FieldRegistry.h"
#include "platform/FieldType.h"
#include "platform/FourCC.h"
#include "platform/Layout.h"
#include "platform/SimpleTable.h"
#include "platform/TableRecord.h"

using tabletest::MemReader;
using tabletest::MemWriter;

namespace {

// The parameter is an array of five chars, so a literal that does not have exactly four characters
// and its terminator fails to compile.
std::uint32_t C(const char (&s)[5]) {
    return MakeFourCC(s);
}

// Copies each value in the host's byte order, four bytes apiece: {0, 1, 2} gives a 12-byte cell.
// An atom cell without indexes is written as "" in the tests.
std::string Longs(std::initializer_list<std::int32_t> v) {
    std::string s;
    for (std::int32_t x : v)
        s.append(reinterpret_cast<const char*>(&x), 4);
    return s;
}

std::string Dbl(double d) {
    return std::string(reinterpret_cast<const char*>(&d), 8);
}

// A cell value to put in a column, or no cell at all.
struct Cell {
    std::uint32_t id;
    // Not the same as an empty string, which does create a cell and assigns it no bytes. Both
    // forms occur below because the decoder has to cope with each.
    std::optional<std::string> value; // nullopt: the record has no such cell
};

class StoredModelTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        tabletest::Init();
        for (auto [id, name, type] : {std::tuple{C("pnam"), "Name", C("TEXT")},
                                      {C("pRFI"), "Reference", C("TEXT")},
                                      {C("pAMS"), "Atoms", C("tMAI")},
                                      {C("pOpt"), "Optimal", C("tTX#")},
                                      {C("pAct"), "Actual", C("tTX#")}}) {
            // Fields already registered are reused, so running SetUp before each test does not add
            // a second definition for the same id.
            FieldDefinition* d = FieldDefinitions().FindById(id);
            if (!d)
                d = FieldDefinitions().Add(
                    std::make_unique<FieldDefinition>(name, id, FieldTypeList().FindFieldType(type)));
            // A definition found under the id may not come from this loop. With another type the
            // cells built below would be interpreted differently, so the test stops here.
            ASSERT_EQ(d->type->GetTypeCode(), type);
        }
    }

    // The stored chunk of a table with the columns and records given, under a header of version 20585.
    static std::string Stored(std::uint32_t code, const std::vector<std::uint32_t>& columns,
                              const std::vector<std::vector<Cell>>& rows) {
        // Layouts come before records because a cell is created from its layout. Cells are looked
        // up by column id, so a row may list them in any order, and MatchCellsToLayouts runs once
        // the row's cells are in place.
        SimpleTable t;
        t.layouts.tableCode = code;
        for (std::uint32_t id : columns)
            EXPECT_EQ(t.layouts.AddLayoutFor(*FieldDefinitions().FindById(id)), 0);
        for (const auto& row : rows) {
            TableRecord* rec = t.records.AddRecord();
            for (const Cell& c : row)
                if (c.value) rec->AddCellFor(t.layouts.FindById(c.id))->AssignValue(*c.value);
            rec->MatchCellsToLayouts(t.layouts);
        }
        MemWriter w;
        // EXPECT is used because the ASSERT macros return without a value on failure, which does
        // not compile in a function that returns a string.
        EXPECT_EQ(WriteStorageHeader(w.r(), kTableVersionWritten), 0);
        EXPECT_EQ(t.Write(w.r()), 0);
        return w.bytes();
    }

    static ErrCode Decode(const std::string& bytes, std::uint32_t code, std::int32_t offset,
                          std::int32_t count, StoredModelTable& out) {
        MemReader r(bytes, 0);
        return ReadStoredModelTable(r.r(), code, offset, count, out);
    }

    // Eight records, of which the one without a name and the one without atoms are skipped,
    // leaving six groups. The references cover a number with a chain, plain text, an empty cell, a
    // missing cell and a number of zero.
    static std::string GroupTable() {
        const std::uint32_t name = C("pnam"), ref = C("pRFI"), atoms = C("pAMS");
        return Stored(C("GRUP"), {name, ref, atoms},
                      {{{name, "ALA"}, {ref, "12 A"}, {atoms, Longs({0, 1, 2})}},
                       {{name, "GLY"}, {ref, ""}, {atoms, Longs({3})}},
                       {{name, "HOH"}, {ref, "abc"}, {atoms, Longs({4})}},
                       {{name, ""}, {ref, "5"}, {atoms, Longs({1})}}, // no name: skipped
                       {{name, "LYS"}, {ref, "7"}, {atoms, ""}},      // no atoms: skipped
                       {{name, "SER"}, {ref, "9 b"}, {atoms, Longs({-5, 2, 1000, -1})}},
                       {{name, "CYS"}, {ref, std::nullopt}, {atoms, Longs({1})}},
                       {{name, "0 X"}, {ref, "0 X"}, {atoms, Longs({1})}}});
    }
};

TEST_F(StoredModelTableTest, GroupRecordsDecodeWithOffsetAndRangeChecks) {
    StoredModelTable t;
    // With offset 3 the stored indexes 0, 1, 2 become 3, 4, 5. In the SER record 2 becomes 5,
    // while 1000 lands outside the 8 atoms. Its -1 plus 3 would be 2, a valid index, yet it is
    // dropped too, so negative values have to be refused before the offset is added.
    ASSERT_EQ(Decode(GroupTable(), C("GRUP"), 3, 8, t), 0);
    ASSERT_TRUE(t.read);
    struct Want {
        const char* name;
        const char* number;
        const char* chain;
        std::vector<std::int32_t> atoms;
    };
    // A reference splits into a number and a chain: "12 A" gives 12 and A. An empty one gives -1.
    // Where the number comes out as 0 the whole text is kept instead, but the chain is still
    // taken, as "0 X" with chain X shows.
    const std::vector<Want> want = {
        {"ALA", "12", "A", {3, 4, 5}}, {"GLY", "-1", "", {6}},
        {"HOH", "abc", "", {7}}, // number 0: the reference text itself
        {"SER", "9", "b", {5}},  // indexes outside the loaded atoms are dropped
        {"CYS", "-1", "", {4}},  // a missing reference counts as empty
        {"0 X", "0 X", "X", {4}},
    };
    ASSERT_EQ(t.groups.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(t.groups[i].name, want[i].name) << i;
        EXPECT_EQ(t.groups[i].residueNumber, want[i].number) << i;
        EXPECT_EQ(t.groups[i].chainId, want[i].chain) << i;
        EXPECT_EQ(t.groups[i].atoms, want[i].atoms) << i;
    }
    EXPECT_TRUE(t.measurements.empty());
    // The same table under another code is read and dropped.
    ASSERT_EQ(Decode(GroupTable(), C("cBDL"), 0, 8, t), 0);
    EXPECT_TRUE(t.read);
    EXPECT_TRUE(t.groups.empty());
}

TEST_F(StoredModelTableTest, MeasurementRecordsDecode) {
    const std::uint32_t atoms = C("pAMS"), opt = C("pOpt"), act = C("pAct");
    const std::string bytes =
        Stored(C("cMSR"), {atoms, opt, act},
               {{{atoms, Longs({0, 1})}, {opt, Dbl(1.5)}, {act, Dbl(1.25)}},
                {{atoms, Longs({0, 1, 2, -1, 3})}, {opt, std::nullopt}, {act, Dbl(90)}},
                {{atoms, Longs({0, 99})}, {opt, Dbl(2)}, {act, Dbl(2)}}, // names no loaded atom: dropped
                {{atoms, Longs({1, 2, 3, 4, 0})}, {opt, Dbl(-3)}, {act, ""}},
                {{atoms, ""}, {opt, Dbl(1)}, {act, Dbl(1)}}});
    StoredModelTable t;
    ASSERT_EQ(Decode(bytes, C("cMSR"), 2, 7, t), 0);
    struct Want {
        std::int32_t atoms[4];
        std::optional<double> target, value;
    };
    // With offset 2, {0, 1} becomes 2, 3 and the unused places stay -1. A stored -1 keeps its
    // place empty, so the index 3 after it does not move up, and a fifth index is ignored. Unlike
    // a group, a measurement naming an atom beyond the loaded ones is dropped whole, while one
    // without atoms is kept. A missing cell and an empty one both give no number.
    const std::vector<Want> want = {
        {{2, 3, -1, -1}, 1.5, 1.25},
        {{2, 3, 4, -1}, std::nullopt, 90.0},
        {{3, 4, 5, 6}, -3.0, std::nullopt},
        {{-1, -1, -1, -1}, 1.0, 1.0},
    };
    ASSERT_EQ(t.measurements.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(t.measurements[i].atoms[k], want[i].atoms[k]) << i << "," << k;
        EXPECT_EQ(t.measurements[i].target, want[i].target) << i;
        EXPECT_EQ(t.measurements[i].value, want[i].value) << i;
    }
}

TEST_F(StoredModelTableTest, WrittenAndReadBackTablesAreIdentical) {
    const std::string first = GroupTable();
    SimpleTable once;
    MemReader r(first, 0);
    // The header has to be read first: it sets the version and byte order in the record and leaves
    // the position at the start of the table.
    ASSERT_EQ(ReadStorageHeader(r.r(), 20579, 20586, 20583), 0);
    ASSERT_EQ(ReadStoredTable(once, r.r(), true), 0);
    MemWriter w;
    ASSERT_EQ(WriteStorageHeader(w.r(), kTableVersionWritten), 0);
    ASSERT_EQ(once.Write(w.r()), 0);
    StoredModelTable a, b;
    // Offset 0 and 100 atoms leave the valid indexes as stored, while the negative ones and 1000
    // are still dropped, in both decodes alike.
    ASSERT_EQ(Decode(first, C("GRUP"), 0, 100, a), 0);
    ASSERT_EQ(Decode(w.bytes(), C("GRUP"), 0, 100, b), 0);
    ASSERT_EQ(a.groups.size(), b.groups.size());
    for (std::size_t i = 0; i < a.groups.size(); ++i) {
        EXPECT_EQ(a.groups[i].name, b.groups[i].name);
        EXPECT_EQ(a.groups[i].residueNumber, b.groups[i].residueNumber);
        EXPECT_EQ(a.groups[i].chainId, b.groups[i].chainId);
        EXPECT_EQ(a.groups[i].atoms, b.groups[i].atoms);
    }
    // Byte for byte the same: the records keep their serials and the stored next serial comes back.
    EXPECT_EQ(w.bytes(), first);
}

TEST_F(StoredModelTableTest, OtherHeadersApplyNothingAndDamageFailsCleanly) {
    const std::string good = GroupTable();
    // The values just outside the range 20579 to 20586. The version fills the first two bytes,
    // high byte first, so 20578 is patched in as 50 62. Such a table is not an error: the call
    // returns 0 and leaves read false.
    for (std::int16_t v : {20578, 20587}) {
        std::string other = good;
        other[0] = static_cast<char>(v >> 8);
        other[1] = static_cast<char>(v & 0xFF);
        StoredModelTable t;
        EXPECT_EQ(Decode(other, C("GRUP"), 0, 8, t), 0) << v;
        EXPECT_FALSE(t.read) << v;
        EXPECT_TRUE(t.groups.empty()) << v;
    }
    // Truncated at every offset: an error, nothing read (a cut header), or the whole table (a cut after the
    // records, where the optional trailer begins); never a partial table reported as read.
    for (std::size_t n = 0; n < good.size(); ++n) {
        StoredModelTable t;
        ErrCode err = Decode(good.substr(0, n), C("GRUP"), 0, 8, t);
        if (err == 0) {
            if (t.read) {
                // Six is the full number of groups in the uncut table, so a shorter list marked as
                // read would fail here.
                EXPECT_EQ(t.groups.size(), 6u) << n;
            }
        } else {
            EXPECT_TRUE(t.groups.empty()) << n;
        }
    }
    // Single damaged bytes: any answer, never a crash or an index outside the model.
    for (std::size_t at = 6; at < good.size(); ++at) {
        for (unsigned char b : {0x00, 0x7F, 0x80, 0xFF}) {
            std::string bad = good;
            bad[at] = static_cast<char>(b);
            StoredModelTable t;
            Decode(bad, C("GRUP"), 0, 8, t);
            // The return code is ignored on purpose, since some changes still leave a readable
            // table. What must hold in either case is that each index lies from 0 to 7, the range
            // for offset 0 and 8 atoms.
            for (const StoredGroupEntry& g : t.groups)
                for (std::int32_t i : g.atoms)
                    EXPECT_TRUE(i >= 0 && i < 8) << at;
        }
    }
}

} // namespace
