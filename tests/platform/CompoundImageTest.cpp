/*
 * Checks the chunked store of CompoundImage from its bytes up to the table cells that hold it. The
 * first tests compare Serialize and FromData against literal bytes, and GetFormula against
 * hand-built symbol records. The later ones write a SampleStore through a ModelLayout or
 * StructureLayout, read it back and convert it to the types a caller may request. Cells of older
 * tables go through a reader installed with SetCompoundStreamReader, a shared setting which has to
 * be reset to null before the built-in behaviour is tested again.
 */
#include "platform/CompoundImage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "TableTestSupport.h"
#include "platform/ColumnLayouts.h"
#include "platform/FileIO.h"
#include "platform/FourCC.h"
#include "platform/SimpleTable.h"
#include "platform/StorageRecord.h"

namespace {

// The array reference of size 5 takes a literal of exactly four characters plus its closing zero,
// so a tag of the wrong length does not compile.
std::uint32_t C(const char (&s)[5]) {
    return MakeFourCC(s);
}

// Builds the symbol records that GetFormula reads: one length byte, then the letters, filled with
// zeros to 4 bytes. "Cl" becomes 02 'C' 'l' 00, and three symbols give 12 bytes.
std::string Symbols(std::initializer_list<const char*> symbols) {
    std::string s;
    for (const char* sym : symbols) {
        std::string r(1, static_cast<char>(std::strlen(sym)));
        r += sym;
        r.resize(4, '\0');
        s += r;
    }
    return s;
}

// A store with a model, its picture and its drawing; every chunk of even length.
CompoundImage SampleStore() {
    CompoundImage c;
    c.atomCount = 3;
    c.bondCount = 2;
    c.SetChunkData(C("symb"), Symbols({"C", "C", "O"}));
    c.SetChunkData(C("pMFP"), "PICTURE!");
    c.SetChunkData(C("KRVD"), "draw");
    c.SetChunkData(C("cart"), std::string(36, '\x01'));
    return c;
}

TEST(CompoundImageTest, SerialFormAndParse) {
    // The literal is split after \x63 because a hex escape would otherwise swallow the D that
    // follows. The explicit length of 6 and the ten zeros make up the 16-byte header of an empty
    // store.
    EXPECT_EQ(CompoundImage().Serialize(), std::string("\x50\x63"
                                                       "DNIW",
                                                       6) +
                                               std::string(10, '\0'));

    CompoundImage c;
    c.SetChunkData(C("zzzz"), "ab");
    c.SetChunkData(C("aaaa"), "xyz"); // odd: a pad blank follows
    const std::string bytes = c.Serialize();
    // Chunks in ascending tag order, tags and lengths in the store's (little-endian) order.
    EXPECT_EQ(bytes.substr(16, 12), std::string("aaaa\x03\0\0\0xyz ", 12));
    // The second chunk starts at 28: 16 bytes of header, then 4 of tag, 4 of length and 4 of
    // padded data. The stored length of the first chunk stays 3, since the pad is not counted.
    EXPECT_EQ(bytes.substr(28), std::string("zzzz\x02\0\0\0"
                                            "ab",
                                            10));
    // Offset 10 of the header holds the number of chunks, here 2.
    EXPECT_EQ(bytes.substr(10, 4), std::string("\x02\0\0\0", 4));
    CompoundImage back = CompoundImage::FromData(bytes);
    EXPECT_EQ(back.chunks, c.chunks);
    EXPECT_EQ(back.Serialize(), bytes);

    // A truncated chunk keeps what is there; fewer than 16 bytes give an empty store.
    CompoundImage cut = CompoundImage::FromData(bytes.substr(0, 26));
    // 26 bytes are the header, the first chunk's tag and length, and 2 of its 3 data bytes. The
    // second chunk is cut off entirely and leaves no entry.
    ASSERT_EQ(cut.chunks.size(), 1u);
    EXPECT_EQ(cut.chunks.begin()->second, "xy");
    EXPECT_TRUE(CompoundImage::FromData("short").chunks.empty());
    // A chunk length far beyond the data.
    std::string huge = CompoundImage().Serialize() + std::string("dcba\xFF\xFF\xFF\x7F"
                                                                 "12",
                                                                 10);
    // The header came from an empty store and states no chunks, yet the chunk is found: parsing
    // goes by the bytes present. The tag bytes "dcba" read as "abcd" in little-endian order, and
    // the stated length 0x7FFFFFFF is cut to the 2 bytes left.
    EXPECT_EQ(CompoundImage::FromData(huge).chunks.at(C("abcd")), "12");

    // Big-endian stores: counts, tags and lengths most significant byte first.
    CompoundImage big;
    big.byteOrderTag = kByteOrderBigEndian;
    big.atomCount = 0x0102;
    big.SetChunkData(C("symb"), "1234");
    const std::string b = big.Serialize();
    EXPECT_EQ(b.substr(6, 2), "\x01\x02");
    EXPECT_EQ(b.substr(16, 8), std::string("symb\0\0\0\x04", 8));
    EXPECT_EQ(CompoundImage::FromData(b).atomCount, 0x0102);
}

TEST(CompoundImageTest, FormulaFromSymbols) {
    CompoundImage c;
    EXPECT_EQ(c.GetFormula(), "");
    c.SetChunkData(C("symb"), Symbols({"C", "C", "O", "H", "H", "H", "H", "H", "H"}));
    EXPECT_EQ(c.GetFormula(), "C2H6O");
    // The fifth record is 09 'X' 'y' 'z'. The w that follows and "ab" make only 3 bytes, so they
    // form no record. In the result "*" comes after the letters, although its character code is
    // lower.
    c.SetChunkData(C("symb"), Symbols({"*", "Lp", "Na", "Cl"}) +
                                  "\x09"
                                  "Xyzw" +
                                  "ab");
    EXPECT_EQ(c.GetFormula(), "ClLpNaXyz*"); // a length above 3 takes three letters; a partial record none
}

// Stands in for a reader of older stores. The installed reader is a plain function, so the version
// it was called with is kept in a static member for the test to inspect. For older versions it
// consumes exactly the stated length, which the later check of the remaining bytes relies on, and
// answers with SampleStore.
struct SeenVersion {
    static inline std::int16_t version = 0;
    static ErrCode Reader(HVWStorageRecord& r, std::int64_t length, std::string& serial) {
        version = r.version;
        if (r.version == CompoundImage::kCurrentVersion) return ReadCurrentCompoundStream(r, length, serial);
        std::string all;
        if (ErrCode err = ReadBytes(r, all, static_cast<std::uint32_t>(length))) return err;
        serial = SampleStore().Serialize();
        return 0;
    }
};

std::string WriteModelCell(ModelLayout& l, const std::string& value) {
    tabletest::MemWriter w;
    std::uint32_t written = 0;
    EXPECT_EQ(l.WriteValue(w.r(), value, written), 0);
    EXPECT_EQ(written, w.bytes().size());
    return w.bytes();
}

TEST(CompoundImageTest, ModelCellsRoundTripAndConvert) {
    ModelLayout model(1, nullptr, nullptr);
    StructureLayout structure(1, nullptr, nullptr);
    const std::string value = SampleStore().Serialize();
    for (ModelLayout* l : {&model, static_cast<ModelLayout*>(&structure)}) {
        const std::string stored = WriteModelCell(*l, value);
        // The extra "next" acts as the following cell: 4 bytes must be left after the read,
        // proving that it stopped at the cell's own end.
        tabletest::MemReader r(stored + "next", kTableVersionWritten);
        std::string back;
        ASSERT_EQ(l->ReadValue(r.r(), back), 0);
        EXPECT_EQ(back, value);
        std::int64_t left = 0;
        r.r().GetRemaining(left);
        EXPECT_EQ(left, 4);
        // Reading a store may switch the record to the store's version, so the table's version has
        // to be back in place for the next cell.
        EXPECT_EQ(r.r().version, kTableVersionWritten);
    }
    struct Case {
        bool isStructure;
        std::uint32_t requested;
        std::string value;
        ErrCode err;
        std::string out;
    };
    CompoundImage noPicture = SampleStore();
    noPicture.RemoveChunk(C("pMFP"));
    // kErrCodeNotFound means that the layout offers the type but this value lacks the data; 1804
    // is the answer for a type the layout does not offer. ST2D shows the difference: the structure
    // returns the drawing, the model 1804.
    const std::vector<Case> cases = {
        {false, C("PICT"), value, 0, "PICTURE!"},
        {false, C("****"), value, 0, "PICTURE!"},
        {false, C("pMFP"), value, 0, "PICTURE!"},
        {false, C("ST3D"), value, 0, noPicture.Serialize()},
        {false, C("PICT"), noPicture.Serialize(), kErrCodeNotFound, ""},
        {false, C("PICT"), "", kErrCodeNotFound, ""},
        {false, C("ST2D"), value, 1804, ""},
        {false, C("tFom"), value, 1804, ""},
        {true, C("ST2D"), value, 0, "draw"},
        {true, C("tFom"), value, 0, "C2O"},
        {true, C("ST3D"), value, 0, noPicture.Serialize()},
        {true, C("PICT"), value, 0, "PICTURE!"},
        {true, C("ST3D"), "", kErrCodeNotFound, ""},
        {true, C("TEXT"), value, 1804, ""},
    };
    for (const Case& c : cases) {
        ModelLayout& l = c.isStructure ? structure : model;
        std::uint32_t type = c.requested;
        // The output starts non-empty so that a failed conversion is seen to clear it.
        std::string out = "x";
        EXPECT_EQ(l.ConvertValue(c.value, c.requested, type, out), c.err)
            << c.isStructure << " " << c.requested;
        EXPECT_EQ(out, c.out) << c.isStructure << " " << c.requested;
    }
    // Without the keep-picture flag the picture is not written.
    model.keepPicture = false;
    tabletest::MemReader r(WriteModelCell(model, value), kTableVersionWritten);
    std::string back;
    ASSERT_EQ(model.ReadValue(r.r(), back), 0);
    EXPECT_EQ(back, noPicture.Serialize());
}

TEST(CompoundImageTest, ModelCellsOfOlderTablesAreReadAsTheirStoreVersion) {
    ModelLayout l(1, nullptr, nullptr);
    const std::string body = "0123456789";
    std::string stored = std::string("\x0A\0\0\0", 4) + body;
    // Without a reader of older stores such a cell cannot be read; the record stays untouched.
    {
        tabletest::MemReader r(stored, 20580);
        std::string v = "kept";
        EXPECT_EQ(l.ReadValue(r.r(), v), kErrCodeBadVersion);
        EXPECT_EQ(v, "kept");
        EXPECT_EQ(r.r().version, 20580);
    }
    SetCompoundStreamReader(&SeenVersion::Reader);
    for (std::int16_t v : {20577, 20580, 20583}) {
        tabletest::MemReader r(stored + "tail", v);
        std::string value;
        ASSERT_EQ(l.ReadValue(r.r(), value), 0) << v;
        // Table versions from 20579 up to those tested here share store version 20578, so 20580
        // and 20583 both arrive as 20578, while 20577 is passed on unchanged.
        EXPECT_EQ(SeenVersion::version, v >= 20579 ? 20578 : v) << v;
        EXPECT_EQ(value, SampleStore().Serialize());
        EXPECT_EQ(r.r().version, v);
        EXPECT_EQ(r.r().byteOrderTag, kByteOrderLittleEndian);
        std::int64_t left = 0;
        r.r().GetRemaining(left);
        EXPECT_EQ(left, 4) << v;
    }
    SetCompoundStreamReader(nullptr);
    // From 20584 on the cell begins with a header of its own; a store version it does not know answers 1.
    std::string header = std::string("\x50\x64", 2) + "DNIW";
    tabletest::MemReader r(std::string("\x06\0\0\0", 4) + header, 20585);
    std::string v;
    EXPECT_EQ(l.ReadValue(r.r(), v), 1);
}

TEST(CompoundImageTest, DamagedModelCellsFailCleanly) {
    ModelLayout l(1, nullptr, nullptr);
    const std::string good = WriteModelCell(l, SampleStore().Serialize());
    // Every truncation of a good cell, and every single-byte change of its length and store header: an
    // error or a value, never a read past the cell.
    for (std::size_t n = 0; n < good.size(); ++n) {
        tabletest::MemReader r(good.substr(0, n), kTableVersionWritten);
        std::string v = "kept";
        // Even a cell short of a single byte must fail, and the caller's value must stay as it
        // was.
        EXPECT_NE(l.ReadValue(r.r(), v), 0) << n;
        EXPECT_EQ(v, "kept") << n;
    }
    for (std::size_t at = 0; at < 40 && at < good.size(); ++at) {
        for (unsigned char b : {0x00, 0x01, 0x7F, 0x80, 0xFF}) {
            std::string bad = good;
            bad[at] = static_cast<char>(b);
            tabletest::MemReader r(bad + "tail", kTableVersionWritten);
            std::string v;
            if (l.ReadValue(r.r(), v) == 0) {
                std::uint32_t stated = 0;
                std::memcpy(&stated, bad.data(), 4);
                std::int64_t left = 0;
                r.r().GetRemaining(left);
                // All bytes are bad.size() plus 4 for "tail"; the 4-byte length field and the
                // stated length are consumed. For an unchanged cell this leaves 4. A successful
                // read must end where the length says, whatever the damaged store inside contains.
                EXPECT_EQ(left, static_cast<std::int64_t>(bad.size() + 4 - 4 - stated)) << at;
            }
        }
    }
}

} // namespace
