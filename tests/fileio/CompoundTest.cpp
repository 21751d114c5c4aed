#include "model/records/Compound.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fileio/HVWFilter.h"
#include "fileio/ModelCompound.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "platform/CompoundImage.h"
#include "platform/ErrorCodes.h"
#include "platform/FileIO.h"
#include "platform/FourCC.h"
#include "tests/fileio/FileioTestSupport.h"
#include "tests/support/ScopedParameterTables.h"

namespace {

std::uint32_t T(const char (&s)[5]) {
    return MakeFourCC(s);
}

std::string LE16(int v) {
    return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)};
}
std::string LE32(std::int32_t v) {
    return LE16(v & 0xFFFF) + LE16((v >> 16) & 0xFFFF);
}

// A current-version stream: header, then chunks of stated length with the data given.
std::string Stream(int atoms, int bonds, const std::vector<std::pair<std::string, std::string>>& chunks,
                   const std::vector<std::uint32_t>& statedLengths = {}) {
    std::string s = std::string("\x50\x63", 2) + "DNIW" + LE16(atoms) + LE16(bonds) +
                    LE32(static_cast<std::int32_t>(chunks.size())) + LE16(0);
    for (std::size_t k = 0; k < chunks.size(); ++k) {
        const std::string& name = chunks[k].first;
        s += std::string{name[3], name[2], name[1], name[0]};
        s += LE32(
            static_cast<std::int32_t>(k < statedLengths.size() ? statedLengths[k] : chunks[k].second.size()));
        s += chunks[k].second;
    }
    return s;
}

ErrCode ReadStream(Compound& c, const std::string& bytes) {
    HVWMemIO io;
    io.BeginRead(bytes);
    HVWStorageRecord& r = *io.GetStorage();
    if (ErrCode err = ReadStorageHeader(r, 20563, 20579, 20579)) return err;
    return c.Read(r, static_cast<std::int64_t>(bytes.size()));
}

std::string Symbols(const std::vector<std::string>& s) {
    Compound c;
    c.PutSymbols(s);
    return c.chunks[T("symb")];
}

std::string Cart(const std::vector<double>& xyz) {
    std::string s;
    for (double v : xyz)
        s += LE32(ToFixed16(v));
    return s;
}

TEST(CompoundTest, SerialFormHeaderChunkOrderAndPadding) {
    Compound c;
    EXPECT_EQ(c.Serialize(), std::string("\x50\x63", 2) + "DNIW" + std::string(10, '\0'));
    c.SetChunkData(T("zzzz"), "abc");
    c.SetChunkData(T("aaaa"), "12");
    const std::string s = c.Serialize();
    EXPECT_EQ(s.substr(16, 4), "aaaa"); // ascending tag order
    EXPECT_EQ(s.substr(s.size() - 4), "abc ");
    Compound parsed;
    ASSERT_EQ(parsed.Parse(s), 0);
    EXPECT_EQ(parsed.chunks[T("zzzz")], "abc");
    EXPECT_EQ(parsed.Parse(s.substr(0, 15)), ErrEndOfData());
    EXPECT_EQ(parsed.chunks.size(), 2u); // a failed parse leaves the compound as it was
    // The same bytes read as a stream keep the pad byte in the chunk.
    Compound read;
    ASSERT_EQ(ReadStream(read, s), 0);
    EXPECT_EQ(read.chunks[T("zzzz")], "abc ");
}

TEST(CompoundTest, StreamFixUpsAndEndsInsideChunks) {
    Compound c;
    ASSERT_EQ(ReadStream(c, Stream(0, 0, {{"pTYP", std::string(43, 'x')}, {"chrg", "1234"}, {"next", "ab"}},
                                   {42, 4, 2})),
              0);
    EXPECT_EQ(c.chunks[T("pTYP")].size(), 43u);
    EXPECT_EQ(c.chunks[T("next")], "ab");
    EXPECT_TRUE(c.HasChunk(T("chrg")));
    Compound d;
    ASSERT_EQ(ReadStream(d, Stream(0, 0, {{"chrg", "123456"}})), 0);
    EXPECT_TRUE(d.HasChunk(T("achg")));
    EXPECT_FALSE(d.HasChunk(T("chrg")));
    // A chunk that runs past the end, or a chunk the count promises and the data lacks, is a cut-short
    // store: an error, and no chunk is kept.
    const std::string cut = Stream(0, 0, {{"aaaa", "12"}, {"bbbb", "1234567890"}});
    for (const std::size_t drop : {std::size_t{4}, std::size_t{18}}) {
        Compound e;
        EXPECT_EQ(ReadStream(e, cut.substr(0, cut.size() - drop)), ErrEndOfData()) << drop;
        EXPECT_EQ(e.CountChunks(), 0u) << drop;
    }
}

TEST(CompoundTest, AtomsAndBondsFromChunks) {
    Compound c;
    c.SetAtomCount(3);
    c.SetBondCount(3);
    c.chunks[T("symb")] = Symbols({"C", "O", "Lp"});
    c.chunks[T("cart")] = Cart({0, 0, 0, 1.25, 0, 0, 2000.0, 0, 0});
    c.PutBonds({{0, 1, 2, 13}, {1, 3, 1, 0}, {1, 2, 1, 0}}); // the second names atom 3 of 3 atoms
    std::string flcl = LE16(2) + LE16(255 * 256) + LE16(0) + LE16(0) + LE16(1) + LE16(2) + LE16(0) +
                       LE16(255 * 256) + LE16(0) + LE16(1) + LE16(2);
    c.chunks[T("flcl")] = flcl;                   // atom 2 in both groups: the second colour wins
    c.chunks[T("pvis")] = std::string(1, '\xA0'); // atoms 0 and 2 visible, atom 1 hidden
    ViewableModel model;
    ASSERT_EQ(c.CreateAtoms(model, Point3D(0, 0, 0)), 0);
    ASSERT_EQ(c.CreateBonds(model, 0), 0);
    ASSERT_EQ(model.GetNumAtoms(), 3);
    EXPECT_EQ(model.GetAtom(2)->GetXYZ().x, 2000.0);
    EXPECT_EQ(model.GetAtom(1)->GetDisplayProperties().visibility, 0);
    EXPECT_EQ(model.GetAtom(2)->GetDisplayProperties().color.green, 255);
    ASSERT_EQ(model.GetNumBonds(), 2);
    EXPECT_EQ(model.GetBond(0)->GetBondType(), kBondDouble);
    EXPECT_EQ(model.GetBond(1)->GetBondType(), kBondNotReal); // a bond to a lone pair loses its order
    EXPECT_EQ(model.GetBond(1)->GetStoredOrder(), 0);

    c.chunks[T("cart")] = Cart({0, 0, 0, 2000.5, 0, 0, 0, 0, 0});
    ViewableModel far;
    EXPECT_EQ(c.CreateAtoms(far, Point3D(0, 0, 0)), kErrStored);
    EXPECT_EQ(GetStoredError().text, "the Cartesian coordinates of an atom are out of range");
}

TEST(CompoundTest, ShortPerAtomChunksAreDamageNotSmallerModels) {
    Compound c;
    c.SetAtomCount(3);
    c.chunks[T("symb")] = Symbols({"C", "O"});
    c.chunks[T("cart")] = Cart({0, 0, 0, 1, 0, 0, 2, 0, 0});
    ViewableModel model;
    EXPECT_EQ(c.CreateAtoms(model, Point3D(0, 0, 0)), ErrEndOfData());
    c.chunks[T("symb")] = Symbols({"C", "O", "N"});
    c.chunks[T("cart")] = Cart({0, 0, 0, 1, 0, 0});
    EXPECT_EQ(c.CreateAtoms(model, Point3D(0, 0, 0)), ErrEndOfData());
    // A short bit list leaves the bits it lacks clear; a short 'pINT' gives only its whole records.
    c.chunks[T("cart")] = Cart({0, 0, 0, 1, 0, 0, 2, 0, 0});
    c.chunks[T("pSES")] = std::string();
    c.chunks[T("pINT")] = std::string(30, '\0');
    ViewableModel ok;
    ASSERT_EQ(c.CreateAtoms(ok, Point3D(0, 0, 0)), 0);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ok.GetAtom(i)->GetDisplayProperties().symbolLabel, 2);
    std::vector<InternalCoordinateRecord> zm;
    ASSERT_EQ(c.GetInternalCoordinates(zm), 0);
    EXPECT_EQ(zm.size(), 1u);
}

TEST(CompoundTest, OlderStreamsTurnTheirTablesIntoChunks) {
    // Version 20563: name field, charge, counts, old bond types recomputed from the orders.
    std::string s = std::string("\x50\x53", 2) + std::string(32, '\0');
    auto be16 = [](int v) {
        return std::string{static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
    };
    auto be32 = [&](std::int32_t v) { return be16((v >> 16) & 0xFFFF) + be16(v & 0xFFFF); };
    s += be32(0) + be16(0) + be16(2) + be16(2) + be16(0) + be16(0) + be32(0) + be16(0) + be16(0) + be16(0);
    s += be16(0) + be16(1) + std::string{1, 5} + be16(1) + be16(0) + std::string{0, 7};
    s += std::string{1, 'C', 0, 0, 1, 'C', 0, 0};
    s += be32(65535) + be32(0); // one charge per atom
    s += be32(0) + be32(0) + be32(0) + be32(65536) + be32(0) + be32(0);
    Compound c;
    ASSERT_EQ(ReadStream(c, s), 0);
    EXPECT_EQ(c.GetVersion(), 20579);
    std::vector<CompoundBond> bonds;
    ASSERT_EQ(c.ReadBonds(T("bond"), bonds), 0);
    ASSERT_EQ(bonds.size(), 2u);
    EXPECT_EQ(bonds[0].type, 15);
    EXPECT_EQ(bonds[1].type, 17);
    std::vector<CompoundCharge> charges;
    ASSERT_EQ(c.ReadCharges(T("achg"), charges), 0);
    ASSERT_EQ(charges.size(), 1u); // the zero charge makes no record
    EXPECT_NEAR(charges[0].charge, 1.0, 1e-4);
    // A stated length beyond the data is damage, found before anything is allocated.
    std::string big = s.substr(0, 2 + 32 + 4 + 2) + be16(30000) + s.substr(2 + 32 + 6 + 2);
    Compound d;
    EXPECT_EQ(ReadStream(d, big), ErrEndOfData());
    EXPECT_TRUE(d.chunks.empty());
}

TEST(CompoundTest, MergeKeepsOwnChunksAndOtherVersionsRegister) {
    Compound a, b;
    a.SetChunkData(T("symb"), "mine");
    b.SetChunkData(T("symb"), "theirs");
    b.SetChunkData(T("pSr#"), "s");
    b.SetAtomCount(4);
    a.Merge(b);
    EXPECT_EQ(a.chunks[T("symb")], "mine");
    EXPECT_EQ(a.chunks[T("pSr#")], "s");
    EXPECT_EQ(a.GetAtomCount(), 4);
    // Table cells read older compounds once the file layer has registered its reader.
    const std::string old = fileiotest::ReadFile(fileiotest::DataPath("native/caffeine_20570.vrt"));
    std::string serial;
    HVWMemIO io;
    io.BeginRead(old);
    ASSERT_EQ(ReadStorageHeader(*io.GetStorage(), 20563, 20579, 20579), 0);
    EXPECT_TRUE(
        IsErrBadVersion(ReadCompoundStream(*io.GetStorage(), static_cast<std::int64_t>(old.size()), serial)));
    ASSERT_EQ(InitFilterModule(), 0);
    io.BeginRead(old);
    ASSERT_EQ(ReadStorageHeader(*io.GetStorage(), 20563, 20579, 20579), 0);
    EXPECT_EQ(ReadCompoundStream(*io.GetStorage(), static_cast<std::int64_t>(old.size()), serial), 0);
    EXPECT_EQ(CompoundImage::FromData(serial).GetFormula(), "C8H10N4O2");
    ShutdownFilterModule();
}

// The force-field type names a native model stores ('pATN') give their atoms the building table's types by
// name, whatever the case; a name the table lacks leaves its atom untyped.
TEST(CompoundTest, StoredAtomTypeNamesTypeTheirAtomsByName) {
    ScopedParameterTables tables;
    AtomTypeEntry carbonyl = TestAtomType("C Carbonyl", "C", kGeometryTrigonalPlanar);
    carbonyl.Double = 1;
    carbonyl.TypeNumber = 3;
    const CqvTblAtomType& types =
        tables.InstallBuildingTypes({TestAtomType("O Carbonyl", "O", kGeometryOneLigand), carbonyl});
    auto entry = [](const std::string& name, std::vector<int> atoms) {
        std::string s = LE32(static_cast<std::int32_t>(name.size())) + name +
                        LE32(static_cast<std::int32_t>(atoms.size()));
        for (int a : atoms)
            s += LE16(a);
        return s;
    };
    Compound c;
    c.SetAtomCount(3);
    c.PutSymbols({"C", "O", "C"});
    c.SetChunkData(T("cart"), Cart({0, 0, 0, 1.2, 0, 0, -1.5, 0, 0}));
    c.SetChunkData(T("pATN"), LE32(3) + entry("c carbonyl", {0}) + entry("O Carbonyl", {1, 7}) +
                                  entry("C Unknown", {2}));
    ViewableModel model;
    ASSERT_EQ(BuildModelFromCompound(model, c), 0);
    ASSERT_EQ(model.GetNumAtoms(), 3);
    EXPECT_EQ(model.GetAtom(0)->GetAtomType(), types.GetEntries()[1]);
    EXPECT_EQ(model.GetAtom(0)->typeNumber, 3) << "the type's properties come with it";
    EXPECT_EQ(model.GetAtom(1)->GetAtomType(), types.GetEntries()[0]);
    EXPECT_EQ(model.GetAtom(2)->GetAtomType(), nullptr);
}

} // namespace
