// The ring-template store's index: the nine code hashes, the two index forms, and index files that are
// short, name unknown hash kinds, repeat keys or are missing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkMolecule.h"
#include "forcefield/build/RingTemplate.h"
#include "formats/linear/SMILESToMolecule.h"
#include "hvutil/PeriodicTable.h"
#include "model/geometry/PointGeometry.h"
#include "tests/forcefield/RingShapes.h"
#include "tests/support/BuildFolders.h"
#include "tests/support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

// Index and template files are built byte by byte, so that each test knows exactly what the store
// has to accept or refuse. A lookup hashes the ring system's code, finds an offset under that key
// in the index, and takes the record at that offset only if it holds the same code and sound
// coordinates. The tests follow this path from the hashes through loading the index to reading
// records and whole lookups. Files have to be written before the store is constructed, because its
// constructor already loads the index.
TEST(RingCodeHash, GivesThePublishedValuesWithBytesTakenAsSigned) {
    // Entry kind - 1 belongs to hash kind 1 to 9. Kind 5, for example, multiplies by 131 before
    // adding a byte: (97 * 131 + 98) * 131 + 99 = 1677554.
    const std::int32_t abc[] = {822160044, 446371745, 26499, 26499,    1677554,
                                807794786, 193485963, 2083,  511219427};
    for (int kind = 1; kind <= 9; ++kind) {
        EXPECT_EQ(RingCodeHash(kind, "abc"), abc[kind - 1]) << "kind " << kind;
        EXPECT_EQ(RingCodeHash(kind, ""), kind == 2 ? 1315423911 : kind == 7 ? 5381 : 0) << "kind " << kind;
        // Hashes stay within 31 bits, so a result is never negative even for a long code with
        // bytes above 0x7F. This keeps -1 free to mean an unknown kind.
        EXPECT_GE(RingCodeHash(kind, "C1CCCCC1\xC3\xA9 a long ring code to overflow every hash"), 0) << kind;
    }
    // 0xC3 enters as -61: BKDR of one byte is the byte itself, masked to 31 bits.
    EXPECT_EQ(RingCodeHash(5, "\xC3"), 0x7FFFFFC3);
    // 5381 * 33 is 177573, and the signed byte -61 brings it to 177512. Taken as unsigned, 195
    // would be added and the result would be 177768, a key that does not match the index.
    EXPECT_EQ(RingCodeHash(7, "\xC3"), static_cast<std::int32_t>((5381u * 33u - 61u) & 0x7FFFFFFFu));
    for (int kind : {0, 10, -1})
        EXPECT_EQ(RingCodeHash(kind, "abc"), -1) << kind;
}

// Builds index files in little-endian order.
struct IndexFile {
    std::string bytes;
    // The lowest byte goes first whatever the byte order of the machine: 100 is written as 64 00
    // 00 00 in hex. Returning the object lets a record be written as one chain of calls.
    IndexFile& Word(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    // Two bytes, low one first: 13 becomes 0D 00 in hex.
    IndexFile& Half(std::uint16_t v) {
        bytes.push_back(static_cast<char>(v & 0xFF));
        bytes.push_back(static_cast<char>(v >> 8));
        return *this;
    }
    // Header of `count` records, version 1 (short form) or 2 (with secondary keys).
    static IndexFile Header(std::uint32_t count, std::uint32_t version, std::uint32_t primary,
                            std::uint32_t secondary, std::uint16_t codeVersion) {
        IndexFile f;
        f.Word(count).Word(version).Word(primary);
        // The short form has no word for the secondary kind, so that argument is dropped for
        // version 1. The header takes 14 bytes in version 1 and 18 in version 2. The count is
        // written as given and not checked against the records, which lets a test claim more than
        // it adds.
        if (version > 1) f.Word(secondary);
        f.Half(codeVersion);
        return f;
    }
};

// Writes an index into the scratch folder and loads a store from it, keeping the printed text for
// the test to look at.
class RingTemplateIndex : public ScratchFolderTest {
protected:
    std::string Write(const std::string& bytes) {
        // One name serves all the files of a test, so a new one replaces the last. The stream is a
        // temporary that closes at the end of its statement, so the bytes are on disk before the
        // path is returned. Binary mode keeps bytes that look like line ends unchanged.
        const std::string path = (dir_ / "Ring Template Index.bin").string();
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // Loads the store over the file and keeps what it printed.
    bool Load(const std::string& bytes, vrtRingTemplate& store) {
        // The template file is only named here and never created: loading the index does not need
        // it.
        store.SetPaths((dir_ / "Ring Templates.bin").string(), Write(bytes));
        ::testing::internal::CaptureStdout();
        const bool ok = store.LoadIndex();
        // The capture has to be ended before returning, since the framework allows one capture of
        // standard output at a time.
        printed_ = ::testing::internal::GetCapturedStdout();
        return ok;
    }
    // Output of the latest Load only; each call replaces it.
    std::string printed_;
};

TEST_F(RingTemplateIndex, ReadsBothFormsAtConstruction) {
    // Version 1: 14 header bytes, 8-byte records (key, offset).
    IndexFile one = IndexFile::Header(2, 1, 7, 0, 13);
    // Two records: key 100 at offset 0, and key 0xFFFFFFF0 at offset 64. Keys are read as signed,
    // so the second appears in the map as -16.
    one.Word(100).Word(0).Word(0xFFFFFFF0u).Word(64);
    const std::string path = Write(one.bytes);
    ASSERT_EQ(one.bytes.size(), 14u + 16u);
    ::testing::internal::CaptureStdout();
    vrtRingTemplate store("templates", path);
    // A sound index is loaded without a word on standard output.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(store.GetPrimaryHashKind(), 7);
    EXPECT_EQ(store.GetSecondaryHashKind(), 0);
    EXPECT_EQ(store.GetRingCodeVersion(), 13);
    EXPECT_EQ(store.GetPrimaryKeys(), (std::map<std::int32_t, std::int32_t>{{100, 0}, {-16, 64}}));
    EXPECT_TRUE(store.GetSecondaryKeys().empty());

    // Version 2: one more header word, 12-byte records (key, secondary key, offset).
    IndexFile two = IndexFile::Header(2, 2, 1, 6, 0);
    // The records are (5, 50, 8) and (6, 60, 16). The offset stands last and goes into both maps,
    // so 5 and 50 lead to the same template.
    two.Word(5).Word(50).Word(8).Word(6).Word(60).Word(16);
    // The store still holds the first index here. The exact maps expected below show that loading
    // replaces the old keys and does not add to them.
    EXPECT_TRUE(Load(two.bytes, store)) << printed_;
    EXPECT_EQ(store.GetPrimaryHashKind(), 1);
    EXPECT_EQ(store.GetSecondaryHashKind(), 6);
    EXPECT_EQ(store.GetPrimaryKeys(), (std::map<std::int32_t, std::int32_t>{{5, 8}, {6, 16}}));
    EXPECT_EQ(store.GetSecondaryKeys(), (std::map<std::int32_t, std::int32_t>{{50, 8}, {60, 16}}));
    // Secondary kind 0 in the long form: no secondary hash, the keys are still read.
    IndexFile noSecondary = IndexFile::Header(1, 2, 3, 0, 0);
    noSecondary.Word(9).Word(0).Word(4);
    EXPECT_TRUE(Load(noSecondary.bytes, store));
    EXPECT_EQ(store.GetSecondaryHashKind(), 0);

    store.ClearIndex();
    EXPECT_TRUE(store.GetPrimaryKeys().empty());
    EXPECT_TRUE(store.GetSecondaryKeys().empty());
}

TEST_F(RingTemplateIndex, RepeatedKeysKeepTheFirstOffsetAndReportTheMismatch) {
    // Three records but only two different keys, so the count in the header and the size of the
    // map disagree.
    IndexFile f = IndexFile::Header(3, 1, 5, 0, 0);
    f.Word(1).Word(10).Word(1).Word(20).Word(2).Word(30);
    vrtRingTemplate store("", "");
    EXPECT_FALSE(Load(f.bytes, store));
    // Searching backwards from position 0 can match only at the start, so this asks whether the
    // output begins with the message.
    EXPECT_EQ(printed_.rfind("  Error: size mismatch! \n", 0), 0u) << printed_;
    EXPECT_NE(printed_.find("Ring Template Index.bin"), std::string::npos) << printed_;
    // Key 1 keeps offset 10 and ignores 20. LoadIndex reports failure here, yet the keys stay
    // usable, unlike those of a damaged file, which are all dropped.
    EXPECT_EQ(store.GetPrimaryKeys(), (std::map<std::int32_t, std::int32_t>{{1, 10}, {2, 30}}));
}

// A file that does not hold what its header says is refused whole: nothing of it stays, and the line on
// standard output names the file.
TEST_F(RingTemplateIndex, BadFilesFailNamingTheFileWithNothingLoaded) {
    // The sound index of 22 bytes, a 14-byte header and one 8-byte record. It is also the source
    // of the file cut at 13 bytes, one short of a full header.
    IndexFile good = IndexFile::Header(1, 1, 5, 0, 0);
    good.Word(1).Word(10);
    // The claimed records would need 0x7FFFFFFF * 8 bytes, which wraps to -8 in 32 bits, so a size
    // check made in that width would let this file through.
    IndexFile huge = IndexFile::Header(0x7FFFFFFF, 1, 5, 0, 0);
    huge.Word(1).Word(10);
    // Two long records need six words and only five are there. The first record is complete, but
    // it must not stay loaded either.
    IndexFile oneShort = IndexFile::Header(2, 2, 5, 1, 0);
    oneShort.Word(1).Word(2).Word(3).Word(4).Word(5);
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"cut in the header", good.bytes.substr(0, 13)},
        {"long form cut in the header", IndexFile::Header(0, 2, 5, 1, 0).bytes.substr(0, 16)},
        {"count beyond the file", huge.bytes},
        {"last record cut short", oneShort.bytes},
        {"primary kind 0", IndexFile::Header(0, 1, 0, 0, 0).bytes},
        {"primary kind 10", IndexFile::Header(0, 1, 10, 0, 0).bytes},
        {"secondary kind 10", IndexFile::Header(0, 2, 5, 10, 0).bytes},
    };
    for (const auto& c : cases) {
        vrtRingTemplate store("", "");
        // Loading a sound index first gives the store a key to lose. The empty maps below then
        // show that a refused file clears what was there before, not just that it adds nothing.
        ASSERT_TRUE(Load(good.bytes, store));
        EXPECT_FALSE(Load(c.bytes, store)) << c.what;
        EXPECT_TRUE(store.GetPrimaryKeys().empty()) << c.what;
        EXPECT_TRUE(store.GetSecondaryKeys().empty()) << c.what;
        EXPECT_NE(printed_.find("Ring Template Index.bin"), std::string::npos) << c.what << ": " << printed_;
    }
}

TEST_F(RingTemplateIndex, AFolderWithoutAnIndexIsSaidOnce) {
    const std::string missing = (dir_ / "Ring Template Index.bin").string();
    ::testing::internal::CaptureStdout();
    // The constructor makes the first attempt and the call below the second. Comparing the whole
    // output with one line proves that the retry adds no message of its own.
    vrtRingTemplate store("templates", missing);
    EXPECT_FALSE(store.LoadIndex()) << "a retry";
    const std::string printed = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "No ring templates: cannot read " + missing + "\n");
    EXPECT_TRUE(store.GetPrimaryKeys().empty());

    // With no path given there is nothing to read, and loading fails as it does for a missing
    // file.
    vrtRingTemplate none("", "");
    EXPECT_FALSE(none.LoadIndex()) << "no path";
}

// Lookups of ring systems of molecules read from line notations (all atoms at one point, as the converter
// gets them) in the templates the build writes into the tests' data folder.
class RingTemplateLookup : public ScratchFolderTest {
protected:
    // The element table has to be in place before line notations are read into molecules.
    static void SetUpTestSuite() { hv::gPeriodicTable->EnsureLoaded(); }
    static std::unique_ptr<mkMolecule> Read(const std::string& smiles) {
        // The reader returns a bare pointer, and the unique_ptr takes ownership of it at once.
        return std::unique_ptr<mkMolecule>(SMILESToMolecule(smiles, 0, nullptr, nullptr, kmkErrDest_Throw));
    }
    static std::string Folder() { return testsupport::DataFolder(); }
};

TEST_F(RingTemplateLookup, CommonRingSystemsGetTheirShapesAndOthersAreLeftAlone) {
    vrtRingTemplate store(Folder() + "/Ring Templates.bin", Folder() + "/Ring Template Index.bin");
    // A floor on the number of templates, so that a short or empty index stops the test here and
    // does not show up as a row of failed lookups.
    ASSERT_GT(store.GetPrimaryKeys().size(), 90u);
    // A repeated key adds no entry to its map, so a collision in one of the two hashes alone would
    // make the sizes differ.
    EXPECT_EQ(store.GetPrimaryKeys().size(), store.GetSecondaryKeys().size());
    const struct {
        const char* smiles;
        // Whether the store is expected to hold a template for the first ring system. The cases
        // marked false go through the same lookup and must leave a usable code, molecule and map
        // behind.
        bool found;
        // The first ring, in the order of the text, and its shape: 'c' chair, 'f' flat, 0 not checked.
        std::vector<int> ring;
        char shape;
    } cases[] = {
        {"C1CCCCC1", true, {0, 1, 2, 3, 4, 5}, 'c'},
        {"OC1CCNCC1", true, {1, 2, 3, 4, 5, 6}, 'c'},
        {"CC(C)C1CCC(C)CC1O", true, {3, 4, 5, 6, 8, 9}, 'c'},
        {"OCC1OC(O)C(O)C(O)C1O", true, {2, 3, 4, 6, 8, 10}, 'c'},
        {"c1ccc(O)cc1", true, {0, 1, 2, 3, 5, 6}, 'f'},
        {"c1ccc2ccccc2c1", true, {0, 1, 2, 3, 8, 9}, 'f'},
        {"C1CCC2CCCCC2C1", true, {0, 1, 2, 3, 8, 9}, 'c'},
        {"C1C2CC3CC1CC(C2)C3", true, {}, 0},
        {"CN1C2CCC1CC(O)C2", true, {}, 0},
        {"C1CCCCCCCC1", false, {}, 0},
        {"C1CC1C1CCCCCCCCC1", true, {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.smiles);
        auto molecule = Read(c.smiles);
        ASSERT_TRUE(molecule);
        const auto systems = vrtRingTemplate::DescribeRingSystems(*molecule);
        ASSERT_FALSE(systems.empty());
        // Filled by the lookup: atom index in the molecule read to atom index in the working
        // molecule, with one entry for each atom of the ring system.
        std::map<int, int> atomMap;
        EXPECT_EQ(store.FindTemplate(*molecule, systems.front(), atomMap), c.found);
        // These checks stand before the skip below, so they hold for systems without a template
        // too: the code, the working molecule and the map are made whether or not a record is
        // found.
        EXPECT_FALSE(store.GetWorkingCode().empty());
        ASSERT_TRUE(store.GetWorkingMolecule());
        EXPECT_EQ(atomMap.size(), systems.front().size());
        // The lookup writes into its working molecule only, never into the molecule looked up.
        for (int a = 0; a < molecule->GetNA(); ++a)
            EXPECT_EQ(molecule->GetAtom(a)->GetXYZ().x, 0.0);
        if (!c.found || c.ring.empty()) continue;
        const mkMolecule& w = *store.GetWorkingMolecule();
        // Case indices count the atoms of the text, substituents included: in CC(C)C1CCC(C)CC1O
        // the ring is 3, 4, 5, 6, 8, 9, as 7 is the methyl. The map turns them into indices of the
        // working molecule, where the coordinates are.
        std::vector<Point3D> ring;
        for (int i : c.ring)
            ring.push_back(w.GetAtom(atomMap.at(i))->GetXYZ());
        ring_shapes::ExpectShape(ring, c.shape, c.smiles);
        // Bonded ring atoms stand a bond length apart.
        const Point3D& p0 = w.GetAtom(atomMap.at(c.ring[0]))->GetXYZ();
        const Point3D& p1 = w.GetAtom(atomMap.at(c.ring[1]))->GetXYZ();
        // The range of 1.33 to 1.57 takes in aromatic bonds of about 1.39 as well as single C-C
        // bonds of about 1.53, so one check serves both shapes.
        EXPECT_NEAR(std::sqrt((p0.x - p1.x) * (p0.x - p1.x) + (p0.y - p1.y) * (p0.y - p1.y) +
                              (p0.z - p1.z) * (p0.z - p1.z)),
                    1.45, 0.12);
    }
}

// Template records in memory: one sound record for the working molecule's code, and damaged ones.
struct RecordFile {
    // A record is the length of the code, the code itself, the atom count and then three 4-byte
    // floats for each atom, all numbers with the low byte first.
    std::string bytes;
    RecordFile& Word(std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
        return *this;
    }
    RecordFile& Real(float f) {
        std::uint32_t bits;
        // Copying the bytes gives the float's bit pattern without a conversion of its value; Word
        // then writes it in file order.
        std::memcpy(&bits, &f, sizeof bits);
        return Word(bits);
    }
    static RecordFile Of(const std::string& code, int atoms, float value = 1.5f) {
        RecordFile r;
        r.Word(static_cast<std::uint32_t>(code.size()));
        r.bytes += code;
        r.Word(static_cast<std::uint32_t>(atoms));
        // Coordinates rise by one from the start value, so atom a gets x = value + 3a. A NaN or an
        // infinity as the start value survives the additions and spoils every coordinate.
        for (int i = 0; i < atoms * 3; ++i)
            r.Real(value + static_cast<float>(i));
        return r;
    }
};

TEST_F(RingTemplateLookup, OnlyARecordWholeAndOfTheSameCodeIsRead) {
    vrtRingTemplate store("", "");
    // The code to be matched comes from the working molecule. The store needs no files here,
    // because the record bytes are handed to it directly.
    store.SetWorkingMolecule(Read("C1CCOCC1"));
    const std::string code = store.GetWorkingCode();
    // The damaged codes below index into the code and cut its first character, so it must not be
    // empty.
    ASSERT_FALSE(code.empty());
    const int atoms = store.GetWorkingMolecule()->GetNA();
    ASSERT_EQ(atoms, 6);

    std::string otherCode = code;
    // Flipping the lowest bit changes the character for certain and keeps the length, so only a
    // comparison of the contents can tell the two codes apart.
    otherCode[otherCode.size() / 2] ^= 1;
    RecordFile lengthBeyond;
    // The length claims far more bytes than follow it, so it has to be checked against the file
    // before the code is read.
    lengthBeyond.Word(0x7FFFFFF0u);
    lengthBeyond.bytes += code;
    const std::string sound = RecordFile::Of(code, atoms).bytes;
    // Sixteen bytes of filler move the sound record to offset 16. The same bytes serve the
    // negative offset and the reading that must succeed.
    const std::string padded = std::string(16, 'x') + sound;
    const struct {
        const char* what;
        std::string bytes;
        // Where in the bytes the record is said to start. At offset 2 of a sound record the length
        // would be read from the upper half of the real length and the first two characters of the
        // code.
        std::int64_t offset;
    } refused[] = {
        {"a code one byte off", RecordFile::Of(otherCode, atoms).bytes, 0},
        {"a code one byte shorter", RecordFile::Of(code.substr(1), atoms).bytes, 0},
        {"an atom count one more", RecordFile::Of(code, atoms + 1).bytes, 0},
        {"a huge atom count", RecordFile::Of(code, 0).bytes.substr(0, 4 + code.size()) + "\xFF\xFF\xFF\x7F",
         0},
        {"a code length beyond the file", lengthBeyond.bytes, 0},
        {"coordinates cut short", sound.substr(0, sound.size() - 1), 0},
        {"a coordinate that is not a number", RecordFile::Of(code, atoms, std::nanf("")).bytes, 0},
        {"an infinite coordinate", RecordFile::Of(code, atoms, std::numeric_limits<float>::infinity()).bytes,
         0},
        {"an offset beyond the file", sound, static_cast<std::int64_t>(sound.size()) + 1},
        {"an offset inside the record", sound, 2},
        {"a negative offset", padded, -16},
        {"an empty file", "", 0},
    };
    for (const auto& c : refused) {
        EXPECT_FALSE(store.ReadTemplateBytes(c.bytes, c.offset)) << c.what;
        // A refused record must leave no trace in the working molecule. The one cut by a single
        // byte still holds complete values for its first atoms, so a reader that stored them as it
        // went would fail here.
        for (int a = 0; a < atoms; ++a)
            EXPECT_EQ(store.GetWorkingMolecule()->GetAtom(a)->GetXYZ().x, 0.0) << c.what;
    }
    // The sound record, at its offset: every atom gets a position, each its own.
    ASSERT_TRUE(store.ReadTemplateBytes(padded, 16));
    // A set drops repeated values, so six entries mean that no two of the six atoms were given the
    // same x.
    std::set<double> xs;
    for (int a = 0; a < atoms; ++a)
        xs.insert(store.GetWorkingMolecule()->GetAtom(a)->GetXYZ().x);
    // The record starts at 1.5 and an atom takes three values, so x moves in steps of 3. These
    // numbers are exact in a float, and equality is a fair test.
    EXPECT_EQ(xs, (std::set<double>{1.5, 4.5, 7.5, 10.5, 13.5, 16.5}));
}

// A lookup through the files: keys that match a record whose code differs find nothing, and a second
// key that names another offset refuses the match.
TEST_F(RingTemplateLookup, MatchingKeysAreNotEnoughWithoutTheSameCodeAndOffset) {
    auto molecule = Read("C1CCNCC1");
    const auto systems = vrtRingTemplate::DescribeRingSystems(*molecule);
    // This store has no files and only works out the code of the ring system, from a molecule
    // built for that system as in a lookup. The check on the working code further down confirms
    // that both give the same one.
    vrtRingTemplate probe("", "");
    std::map<int, int> atomMap;
    probe.SetWorkingMolecule(vrtRingTemplate::MakeRingSystemMolecule(*molecule, systems.front(), atomMap));
    const std::string code = probe.GetWorkingCode();
    ASSERT_FALSE(code.empty());
    std::string otherCode = code;
    // The changed code goes into the record only. The keys are still hashed from the true code, so
    // both of them match and the comparison of the codes alone can refuse the template.
    otherCode.back() ^= 2;

    const std::string templates = (dir_ / "Ring Templates.bin").string();
    const std::string index = (dir_ / "Ring Template Index.bin").string();
    auto write = [&](const std::string& recordCode) {
        const std::string first = RecordFile::Of(recordCode, 6).bytes;
        // A second record with the true code follows the first, but no key leads to it. A reader
        // that went on searching past the named offset would find it and wrongly report a match.
        std::ofstream(templates, std::ios::binary) << first << RecordFile::Of(code, 6).bytes;
        // One record in the long form, with hash kind 1 for the primary key and kind 2 for the
        // secondary one; the last word is the offset 0.
        IndexFile f = IndexFile::Header(1, 2, 1, 2, 0);
        f.Word(static_cast<std::uint32_t>(RingCodeHash(1, code)))
            .Word(static_cast<std::uint32_t>(RingCodeHash(2, code)))
            .Word(0);
        std::ofstream(index, std::ios::binary) << f.bytes;
    };
    const struct {
        const char* what;
        std::string recordCode;
        bool found;
    } cases[] = {{"the same code", code, true}, {"a code that differs", otherCode, false}};
    for (const auto& c : cases) {
        // Both files have to be rewritten before the store below is made, because the index is
        // read in its constructor.
        write(c.recordCode);
        vrtRingTemplate store(templates, index);
        ASSERT_EQ(store.GetPrimaryKeys().size(), 1u) << c.what;
        EXPECT_EQ(store.FindTemplate(*molecule, systems.front(), atomMap), c.found) << c.what;
        EXPECT_EQ(store.GetWorkingCode(), code) << c.what;
    }
    // Primary and secondary keys naming different records: no match.
    {
        // The record at offset 0 is sound and has the right code, so a lookup by the primary key
        // alone would succeed.
        std::ofstream(templates, std::ios::binary) << RecordFile::Of(code, 6).bytes;
        IndexFile f = IndexFile::Header(2, 2, 1, 2, 0);
        // The true primary hash leads to offset 0 with 77 as its partner, while the true secondary
        // hash sits in the next record and leads to offset 40. Both keys are found, and only the
        // disagreement of their offsets refuses the template.
        f.Word(static_cast<std::uint32_t>(RingCodeHash(1, code))).Word(77).Word(0);
        f.Word(78).Word(static_cast<std::uint32_t>(RingCodeHash(2, code))).Word(40);
        std::ofstream(index, std::ios::binary) << f.bytes;
        vrtRingTemplate store(templates, index);
        EXPECT_FALSE(store.FindTemplate(*molecule, systems.front(), atomMap));
    }
}

} // namespace
