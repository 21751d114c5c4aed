// The two-form holder: each form built from the other, the stored ID map and its checks.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "chemcore/objects/mkMolecule.h"
#include "conversions/MoleculeToPLX.h"
#include "conversions/PlxMol.h"
#include "exchange/annotation/PLXObjectTag.h"
#include "exchange/drawing/PLXDocument.h"
#include "formats/FormatCoreHooks.h"
#include "formats/linear/SMILESToMolecule.h"

namespace {

// Checks a holder that keeps one structure as an exchange document and as a core molecule,
// together with the map that ties atoms and bonds to document object IDs. The tests mostly start
// from a document made from SMILES, have GetMolecule(true) build the molecule, and then read,
// replace or remove the map stored inside the document. That call has to come before any work on
// the map, because it is what writes it; TakeMolecule gives the molecule away and leaves none.
class PlxMolTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InstallFormatCoreHooks(); }
    // A document made from a SMILES molecule (through a source that leads with the molecule).
    static std::unique_ptr<PLXDocument> DocumentOf(const char* smiles) {
        std::unique_ptr<mkMolecule> molecule(SMILESToMolecule(smiles, 0, nullptr, nullptr, kmkErrDest_Throw));
        return MoleculeToPLXDocument(*molecule, nullptr, nullptr, nullptr, 0, true);
    }
};

TEST_F(PlxMolTest, AMoleculeReadFromADocumentStoresItsIDMap) {
    // The holder takes over the released document here; with false, as in the last test, it makes
    // a copy.
    PlxMol source(DocumentOf("CCO").release(), true);
    EXPECT_EQ(source.LeadingForm(), PlxMol::kDocument);
    mkMolecule* molecule = source.GetMolecule(true, kmkErrDest_Discard);
    ASSERT_TRUE(molecule);
    ASSERT_EQ(molecule->GetNA(), 3);
    ASSERT_EQ(molecule->GetNB(), 2);
    std::string map;
    ASSERT_TRUE(source.FindMolMap(map));
    ASSERT_EQ(map.size(), 29u) << "flag, two counts, five IDs, end mark";
    // The length is given because the text contains zero bytes. Counts are stored low byte first:
    // 03 00 is three atoms, 02 00 two bonds. Five IDs of four bytes follow, so the end mark starts
    // at 5 + 20 = 25.
    EXPECT_EQ(map.substr(0, 5), std::string("\x11\x03\x00\x02\x00", 5));
    EXPECT_EQ(map.substr(25), "$end");
    for (std::uint32_t id : source.AtomIDs())
        EXPECT_NE(id, 0u);
    EXPECT_TRUE(source.IsValid());
    EXPECT_TRUE(source.LoadMolMap());
    EXPECT_EQ(source.AtomIDs().size(), 3u);
}

TEST_F(PlxMolTest, TakingTheMoleculeLeavesTheDocumentWithoutAMap) {
    PlxMol source(DocumentOf("CCN").release(), true);
    std::unique_ptr<mkMolecule> first = source.TakeMolecule(true);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->GetNA(), 3);
    std::string map;
    EXPECT_FALSE(source.FindMolMap(map));
    EXPECT_TRUE(source.AtomIDs().empty());
    std::unique_ptr<mkMolecule> second = source.TakeMolecule(true);
    ASSERT_TRUE(second);
    // The first molecule is still alive, so a different address proves that a new one was built.
    EXPECT_NE(second.get(), first.get()) << "read again from the document";
    // With false nothing is built, and the second molecule has already been given away.
    EXPECT_FALSE(source.TakeMolecule(false));
}

TEST_F(PlxMolTest, StoredMapsThatDoNotFitAreRefused) {
    PlxMol source(DocumentOf("CCO").release(), true);
    ASSERT_TRUE(source.GetMolecule(true, kmkErrDest_Discard));
    std::string stored;
    ASSERT_TRUE(source.FindMolMap(stored));
    source.StoreMolMap(false); // a map is there and replace is off: unchanged
    std::string again;
    ASSERT_TRUE(source.FindMolMap(again));
    EXPECT_EQ(again, stored);

    struct Case {
        const char* name;
        std::string bytes;
        bool loads;
    };
    // The leading byte selects the layout: 0x10 asks for the end mark, and 0x01 means one plain ID
    // per entry. Without 0x01 each entry starts with its own count, so the three atoms hold {7},
    // {} and {8, 9}, and the two bonds hold {-1} and {10}.
    const Case cases[] = {
        {"as stored", stored, true},
        {"atom count differs", std::string("\x11\x04\x00", 3) + stored.substr(3), false},
        {"cut short", stored.substr(0, 20), false},
        {"end mark missing", stored.substr(0, 25) + "$eNd", false},
        {"no end mark asked for", "\x01" + stored.substr(1, 24), true},
        {"counted IDs",
         std::string("\x00\x03\x00\x02\x00", 5) + std::string("\x01\x07\x00\x00\x00", 5) +
             std::string("\x00", 1) + std::string("\x02\x08\x00\x00\x00\x09\x00\x00\x00", 9) +
             std::string("\x01\xFF\xFF\xFF\xFF", 5) + std::string("\x01\x0A\x00\x00\x00", 5),
         true},
        {"empty", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source.GetDocument(false)->attributes.Insert(PLXAttribute{PlxMol::kMapAttribute, c.bytes});
        EXPECT_EQ(source.LoadMolMap(), c.loads);
        // A refused map must also clear the IDs loaded by an earlier case.
        EXPECT_EQ(source.AtomIDs().empty(), !c.loads);
    }
    // Index 5 is the "counted IDs" case, so the order of the table matters.
    source.GetDocument(false)->attributes.Insert(PLXAttribute{PlxMol::kMapAttribute, cases[5].bytes});
    ASSERT_TRUE(source.LoadMolMap());
    EXPECT_EQ(source.AtomIDs(), (std::vector<std::uint32_t>{7, 0, 8}))
        << "an atom takes the first of its IDs";
    EXPECT_EQ(source.BondIDs(), (std::vector<std::uint32_t>{0, 10})) << "a bond the last; -1 is none";
}

TEST_F(PlxMolTest, TheOldObjectTagFormIsReadAndRemoved) {
    PlxMol source(DocumentOf("CO").release(), true);
    ASSERT_TRUE(source.GetMolecule(true, kmkErrDest_Discard));
    std::string stored;
    ASSERT_TRUE(source.FindMolMap(stored));
    PLXDocument& document = *source.GetDocument(false);
    document.attributes.Erase(PlxMol::kMapAttribute);
    auto* tag = new PLXObjectTag(900);
    tag->name = "mkMolMap";
    tag->textValue = stored;
    document.AddChild(tag);
    // This value is no usable map, so loading can succeed only if the tag is read in preference to
    // the attribute.
    document.attributes.Insert(PLXAttribute{PlxMol::kMapAttribute, "other"});
    EXPECT_TRUE(source.LoadMolMap());
    source.RemoveMolMap();
    EXPECT_FALSE(document.FindChildByID(900));
    EXPECT_TRUE(document.attributes.Find(PlxMol::kMapAttribute)) << "the tag was removed, not the attribute";
}

TEST_F(PlxMolTest, ADocumentIsRebuiltFromTheMolecule) {
    PlxMol empty;
    EXPECT_TRUE(empty.IsValid());
    EXPECT_FALSE(empty.GetDocument(true));
    PlxMol source(DocumentOf("C=CC").get(), false); // a copy of the document
    ASSERT_TRUE(source.GetMolecule(true, kmkErrDest_Discard));
    // Drops the document but keeps the molecule built above, without which nothing would be left
    // to rebuild from. Rebuilding also stores a new map.
    source.SetDocument(nullptr, true, PlxMol::kPlain);
    EXPECT_FALSE(source.GetDocument(false));
    EXPECT_FALSE(source.IsValid()) << "led by a document it no longer has";
    ASSERT_TRUE(source.GetDocument(true));
    std::string map;
    EXPECT_TRUE(source.FindMolMap(map));
    ASSERT_EQ(source.AtomIDs().size(), 3u);
    for (std::uint32_t id : source.AtomIDs())
        EXPECT_NE(id, 0u);
    EXPECT_TRUE(source.IsValid());
}

} // namespace
