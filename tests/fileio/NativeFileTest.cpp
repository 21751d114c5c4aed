#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <tuple>
#include <utility>

#include "fileio/FilterReadWrite.h"
#include "fileio/HVWFilter.h"
#include "fileio/ModelCompound.h"
#include "fileio/VrtFilter.h"
#include "model/containers/PartModel.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/records/Compound.h"
#include "platform/ErrorCodes.h"
#include "platform/FileIO.h"
#include "platform/FourCC.h"
#include "tests/fileio/FileioTestSupport.h"

using namespace fileiotest;

namespace {

constexpr double kFixedStep = 1.0 / 65536.0;

class NativeFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(InitFilterModule(), 0);
        SetSavedWindowOnScreenTest(&OnScreen);
        list = GetFilterList();
        sample = ReadFile(SamplePath("caffeine.vrt"));
        ASSERT_FALSE(sample.empty());
    }
    void TearDown() override {
        document.Close();
        ShutdownFilterModule();
        SetSavedWindowOnScreenTest(nullptr);
    }
    // The screen of these tests shows every saved window that is not too small.
    static bool OnScreen(const HVWRect& r) { return r.bottom - r.top >= 64; }

    ViewableModel* Model() { return document.GetModelHolder().model; }

    // The model matches the RDKit molecule: elements, charges, bond orders and positions within `tolerance`.
    void ExpectCaffeine(const ViewableModel& model, double tolerance, bool elements = true) {
        const Reference ref = Caffeine();
        ASSERT_EQ(model.GetNumAtoms(), static_cast<int>(ref.atoms.size()));
        ASSERT_EQ(model.GetNumBonds(), static_cast<int>(ref.bonds.size()));
        for (std::size_t i = 0; i < ref.atoms.size(); ++i) {
            const Atom* a = model.GetAtoms()[i];
            if (elements) {
                EXPECT_EQ(a->GetSymbol(), ref.atoms[i].symbol) << i;
            }
            EXPECT_EQ(a->GetPartialCharge(), ref.atoms[i].charge) << i;
            EXPECT_NEAR(a->GetXYZ().x, ref.atoms[i].x, tolerance) << i;
            EXPECT_NEAR(a->GetXYZ().y, ref.atoms[i].y, tolerance) << i;
            EXPECT_NEAR(a->GetXYZ().z, ref.atoms[i].z, tolerance) << i;
            EXPECT_EQ(a->GetSerialNumber(), static_cast<int>(i) + 1) << i;
        }
        for (std::size_t k = 0; k < ref.bonds.size(); ++k) {
            const Bond* b = model.GetBonds()[k];
            EXPECT_EQ(b->GetFirstAtom()->GetIndex(), ref.bonds[k].a);
            EXPECT_EQ(b->GetSecondAtom()->GetIndex(), ref.bonds[k].b);
            if (elements) {
                EXPECT_EQ(b->GetStoredOrder(), ref.bonds[k].order) << k;
                EXPECT_EQ(b->GetBondType(), ref.bonds[k].order == 2 ? kBondDouble : kBondSingle) << k;
            }
        }
    }

    HVWFilterList* list = nullptr;
    std::string sample;
    TestDocument document;
};

TEST_F(NativeFileTest, SampleOpensByExtensionAndByEveryMimeType) {
    HVWFilter* byExtension = FindFilterByExtension(*list, u"vrt", nullptr);
    ASSERT_NE(byExtension, nullptr);
    ASSERT_EQ(OpenBytes(*byExtension, document, sample), 0);
    ExpectCaffeine(*Model(), 0.0); // 'Cart' holds the doubles themselves
    for (const char16_t* mime : {u"chemical/x-veranth", u"chemical/veranth"}) {
        TestDocument other;
        HVWFilter* filter = FindFilterByMimeType(*list, mime);
        ASSERT_NE(filter, nullptr);
        EXPECT_STREQ(filter->GetClassName(), "VrtFilter");
        ASSERT_EQ(OpenBytes(*filter, other, sample), 0);
        ExpectCaffeine(*other.GetModelHolder().model, 0.0);
        other.Close();
    }
    // The view chunks of the sample reach the model.
    EXPECT_EQ(Model()->GetDisplaySettings().scaleFactor, 40);
    EXPECT_EQ(Model()->GetDisplayProperties()->displayMode, 1);
}

TEST_F(NativeFileTest, WriteAndReReadGiveTheSameModelAndViewData) {
    HVWFilter* filter = FindFilterByExtension(*list, u"Vrt", nullptr);
    ASSERT_EQ(OpenBytes(*filter, document, sample), 0);
    // Display records, hidden atoms and colours travel as per-atom chunks.
    ViewableModel& model = *Model();
    model.GetAtom(3)->GetDisplayProperties().visibility = ModelDisplayProperties::kHidden;
    model.GetAtom(5)->GetDisplayProperties().symbolLabel = 1;
    model.GetAtom(7)->GetDisplayProperties().serialLabel = 0;
    model.GetAtom(2)->GetDisplayProperties().SetColor(10, 200, 30);
    model.GetAtom(2)->GetDisplayProperties().colorApplied = true;
    model.GetDisplaySettings().perspective = 1;
    model.GetDisplaySettings().backgroundColor = 0x00332211;
    const Snapshot before = Take(model);
    const ModelDisplaySettings settings = model.GetDisplaySettings();

    std::string written;
    ASSERT_EQ(WriteDocumentToString(document, *filter, written), 0);
    ASSERT_GE(written.size(), 6u);
    EXPECT_EQ(written.substr(0, 6), std::string("\x50\x63"
                                                "DNIW",
                                                6)); // 20579, little-endian

    TestDocument again;
    ASSERT_EQ(OpenBytes(*filter, again, written), 0);
    ViewableModel& reread = *again.GetModelHolder().model;
    EXPECT_EQ(Take(reread), before);
    EXPECT_EQ(reread.GetDisplaySettings().perspective, 1);
    EXPECT_EQ(reread.GetDisplaySettings().backgroundColor, settings.backgroundColor);
    EXPECT_EQ(reread.GetDisplaySettings().scaleFactor, settings.scaleFactor);
    EXPECT_EQ(reread.GetDisplaySettings().labelFontSize, settings.labelFontSize);
    ASSERT_NE(GetModelViewData(reread), nullptr);
    EXPECT_EQ(GetModelViewData(reread)->keys, GetModelViewData(model)->keys);
    // Writing the re-read model gives the same bytes again.
    std::string second;
    ASSERT_EQ(WriteDocumentToString(again, *filter, second), 0);
    EXPECT_EQ(second, written);
    again.Close();
}

TEST_F(NativeFileTest, BigEndianCopyAndOlderCompoundVersionsReadToTheSameModel) {
    HVWFilter* filter = FindFilterByMimeType(*list, u"chemical/x-veranth");
    {
        TestDocument d;
        ASSERT_EQ(OpenBytes(*filter, d, ReadFile(DataPath("native/caffeine_be.vrt"))), 0);
        ExpectCaffeine(*d.GetModelHolder().model, 0.0);
        d.Close();
    }
    for (int version = 20563; version <= 20578; ++version) {
        SCOPED_TRACE(version);
        TestDocument d;
        const std::string bytes = ReadFile(DataPath("native/caffeine_" + std::to_string(version) + ".vrt"));
        ASSERT_FALSE(bytes.empty());
        ASSERT_EQ(OpenBytes(*filter, d, bytes), 0) << GetStoredError().text;
        ExpectCaffeine(*d.GetModelHolder().model, kFixedStep);
        d.Close();
    }
}

TEST_F(NativeFileTest, OlderTableVersionsReadTheirGeometryBondsAndSerialNumbers) {
    HVWFilter* filter = FindFilterByMimeType(*list, u"chemical/x-veranth");
    for (int version = 22346; version <= 22366; ++version) {
        SCOPED_TRACE(version);
        TestDocument d;
        const std::string bytes = ReadFile(DataPath("native/caffeine_" + std::to_string(version) + ".vrt"));
        ASSERT_EQ(OpenBytes(*filter, d, bytes), 0) << GetStoredError().text;
        // These versions carry no atom table, so no element: the atoms read as dummies.
        ExpectCaffeine(*d.GetModelHolder().model, 1.0 / 65535.0 + 1e-9, false);
        EXPECT_EQ(d.GetModelHolder().model->GetAtom(0)->GetSymbol(), "Du");
        if (version == 22348) {
            EXPECT_EQ(GetVrtFrameState(), 2); // the stored 1 is increased by one
            // Kept frames ask whether their window is on screen: off screen they are dropped, and without
            // the test installed the read fails saying so.
            SetSavedWindowOnScreenTest([](const HVWRect&) { return false; });
            TestDocument off;
            ASSERT_EQ(OpenBytes(*filter, off, bytes), 0);
            EXPECT_EQ(GetVrtFrameState(), 1);
            off.Close();
            SetSavedWindowOnScreenTest(nullptr);
            TestDocument missing;
            EXPECT_NE(OpenBytes(*filter, missing, bytes), 0);
            EXPECT_NE(GetStoredError().text.find("IsTitleBarOnScreen"), std::string::npos)
                << GetStoredError().text;
            missing.Close();
            SetSavedWindowOnScreenTest(&OnScreen);
        }
        d.Close();
    }
}

// From 22367 on the table form carries typed tables (in table versions 20579 to 20585, the last two files
// tagged big- and little-endian), whose atom table gives every atom its element and charge.
TEST_F(NativeFileTest, TypedTableVersionsReadToTheSampleModel) {
    HVWFilter* filter = FindFilterByExtension(*list, u"Vrt", nullptr);
    for (int version = 22367; version <= 22370; ++version) {
        SCOPED_TRACE(version);
        TestDocument d;
        const std::string bytes = ReadFile(DataPath("native/caffeine_" + std::to_string(version) + ".vrt"));
        ASSERT_EQ(OpenBytes(*filter, d, bytes), 0) << GetStoredError().text;
        ExpectCaffeine(*d.GetModelHolder().model, 1.0 / 65535.0 + 1e-9);
        d.Close();
    }
}

TEST_F(NativeFileTest, VersionsOutsideTheTableAreRefusedNamingTheFile) {
    HVWFilter* filter = FindFilterByExtension(*list, u"Vrt", nullptr);
    for (int version : {20562, 20580, 22345, 22371}) {
        std::string bytes = sample;
        bytes[0] = static_cast<char>(version >> 8);
        bytes[1] = static_cast<char>(version & 0xFF);
        TestDocument d;
        const ErrCode err = OpenBytes(*filter, d, bytes, "old.vrt");
        EXPECT_NE(err, 0);
        EXPECT_TRUE(IsErrBadVersion(err));
        EXPECT_NE(GetStoredError().text.find("\"old.vrt\" was saved in a format unrecognized"),
                  std::string::npos)
            << GetStoredError().text;
        EXPECT_EQ(d.GetModelHolder().model, nullptr);
    }
}

TEST_F(NativeFileTest, EmptyStreamOpensAsAnEmptyModel) {
    HVWFilter* filter = FindFilterByExtension(*list, u"Vrt", nullptr);
    ASSERT_EQ(OpenBytes(*filter, document, std::string()), 0);
    ASSERT_NE(Model(), nullptr);
    EXPECT_EQ(Model()->GetNumAtoms(), 0);
}

// Every truncation and a run of random byte changes of the sample and the older files: an error that names
// the file or a model, never a crash, and a failed read leaves the document's model as it was.
TEST_F(NativeFileTest, DamagedFilesFailCleanlyAndLeaveTheModelAsItWas) {
    HVWFilter* filter = FindFilterByExtension(*list, u"Vrt", nullptr);
    ASSERT_EQ(OpenBytes(*filter, document, ReadFile(DataPath("native/caffeine_20570.vrt"))), 0);
    const Snapshot original = Take(*Model());
    std::vector<std::string> inputs = {sample, ReadFile(DataPath("native/caffeine_20565.vrt")),
                                       ReadFile(DataPath("native/caffeine_22360.vrt")),
                                       ReadFile(DataPath("native/caffeine_22370.vrt"))};
    for (const std::string& input : inputs) {
        for (std::size_t n = 1; n < input.size(); ++n) {
            const ErrCode err = OpenBytes(*filter, document, input.substr(0, n), "cut.vrt");
            // A cut file never reads as a smaller model.
            ASSERT_NE(err, 0) << "cut at " << n << " of " << input.size();
            ASSERT_NE(Model(), nullptr);
            ASSERT_EQ(Take(*Model()), original) << "cut at " << n;
        }
    }
}

// Damage that the tables of a file can show is refused with the file's name; a changed byte that leaves
// every table whole (an element, a coordinate, a setting) reads as a model of the same size.
TEST_F(NativeFileTest, ChangedBytesAreRefusedNamingTheFileOrReadAWholeModel) {
    HVWFilter* filter = FindFilterByExtension(*list, u"Vrt", nullptr);
    const auto refusedNamingTheFile = [&](const std::string& bytes, const std::string& what) {
        TestDocument d;
        ResetStoredError();
        const ErrCode err = OpenBytes(*filter, d, bytes, "changed.vrt");
        EXPECT_NE(err, 0) << what;
        EXPECT_NE(GetStoredError().text.find("\"changed.vrt\""), std::string::npos)
            << what << ": " << GetStoredError().text;
        EXPECT_EQ(d.GetModelHolder().model, nullptr) << what;
        d.Close();
    };
    std::string manyAtoms = sample;
    manyAtoms[6] = manyAtoms[7] = static_cast<char>(0xFF);
    refusedNamingTheFile(manyAtoms, "atom count 0xFFFF");
    for (const char* tag : {"symb", "bmys", "bond", "dnob"}) {
        std::string renamed = sample;
        const std::size_t at = renamed.find(tag);
        if (at == std::string::npos) continue;
        renamed[at + 1] = 'x';
        refusedNamingTheFile(renamed, std::string("renamed ") + tag);
    }

    std::vector<std::string> inputs = {sample, ReadFile(DataPath("native/caffeine_20565.vrt")),
                                       ReadFile(DataPath("native/caffeine_22360.vrt")),
                                       ReadFile(DataPath("native/caffeine_22370.vrt"))};
    std::vector<std::pair<int, int>> sizes;
    for (const std::string& input : inputs) {
        TestDocument d;
        ASSERT_EQ(OpenBytes(*filter, d, input), 0);
        sizes.emplace_back(d.GetModelHolder().model->GetNumAtoms(), d.GetModelHolder().model->GetNumBonds());
        d.Close();
    }
    std::mt19937 random(15);
    for (int round = 0; round < 300; ++round) {
        const std::size_t which = static_cast<std::size_t>(round) % inputs.size();
        std::string damaged = inputs[which];
        for (int k = 0; k < 4; ++k)
            damaged[random() % damaged.size()] = static_cast<char>(random() & 0xFF);
        TestDocument d;
        ResetStoredError();
        const ErrCode err = OpenBytes(*filter, d, damaged, "changed.vrt");
        if (err != 0) {
            EXPECT_NE(GetStoredError().text.find("\"changed.vrt\""), std::string::npos)
                << "round " << round << ": " << GetStoredError().text;
        } else {
            const ViewableModel* model = d.GetModelHolder().model;
            ASSERT_NE(model, nullptr) << "round " << round;
            EXPECT_EQ(std::pair(model->GetNumAtoms(), model->GetNumBonds()), sizes[which])
                << "round " << round;
        }
        d.Close();
    }
}

// Isotopes, and radicals and the mark that an atom's hydrogens are all atoms, travel beside the atoms in
// chunks of their own, which a file without them (the sample) and a reader that keeps them without knowing
// them both take: an older program that keeps the chunks and writes them back beside atoms it changed leaves
// them naming other atoms, and they are then not applied.
TEST_F(NativeFileTest, IsotopesAndRadicalsTravelInChunksThatAChangedModelCannotMisplace) {
    HVWFilter* filter = FindFilterByExtension(*list, u"Vrt", nullptr);
    ASSERT_EQ(OpenBytes(*filter, document, sample), 0);
    ViewableModel& model = *Model();
    for (const Atom* atom : model.GetAtoms())
        EXPECT_EQ((std::tuple<int, int, int>(atom->GetMassNumber(), atom->radical, atom->hydrogensComplete)),
                  std::tuple(0, 0, 0));
    ASSERT_EQ(model.GetAtom(1)->GetSymbol(), "N");
    ASSERT_EQ(model.GetAtom(9)->GetSymbol(), "C");
    model.GetAtom(1)->SetMassNumber(15);
    model.GetAtom(9)->SetMassNumber(13);
    model.GetAtom(9)->radical = 1;
    model.GetAtom(9)->hydrogensComplete = 1;
    model.GetAtom(1)->hydrogensComplete = 1;
    std::string written;
    ASSERT_EQ(WriteDocumentToString(document, *filter, written), 0);
    TestDocument again;
    ASSERT_EQ(OpenBytes(*filter, again, written), 0);
    const ViewableModel& reread = *again.GetModelHolder().model;
    for (const Atom* atom : reread.GetAtoms())
        EXPECT_EQ(atom->GetMassNumber(), atom->GetIndex() == 1   ? 15
                                         : atom->GetIndex() == 9 ? 13
                                                                 : 0)
            << atom->GetIndex();
    for (const Atom* atom : reread.GetAtoms())
        EXPECT_EQ((std::pair<int, int>(atom->radical, atom->hydrogensComplete)),
                  atom->GetIndex() == 9   ? std::pair(1, 1)
                  : atom->GetIndex() == 1 ? std::pair(0, 1)
                                          : std::pair(0, 0))
            << atom->GetIndex();
    again.Close();

    Compound compound;
    ASSERT_EQ(WriteToCompound(model, compound, 0, false, false, 1), 0);
    ASSERT_TRUE(compound.HasChunk(MakeFourCC("pMas")));
    ASSERT_TRUE(compound.HasChunk(MakeFourCC("pRad")));
    // The copy an older program writes back after it swapped the first two atoms' elements.
    std::vector<std::string> symbols;
    ASSERT_EQ(compound.GetSymbols(symbols), 0);
    std::swap(symbols[0], symbols[1]);
    ASSERT_NE(symbols[0], symbols[1]);
    compound.PutSymbols(symbols);
    TestDocument changed;
    ASSERT_EQ(CreateEmptyModel(changed), 0);
    ASSERT_EQ(BuildModelFromCompound(*changed.GetModelHolder().model, compound), 0);
    for (const Atom* atom : changed.GetModelHolder().model->GetAtoms())
        EXPECT_EQ((std::tuple<int, int, int>(atom->GetMassNumber(), atom->radical, atom->hydrogensComplete)),
                  std::tuple(0, 0, 0))
            << atom->GetIndex();
    changed.Close();
}

TEST_F(NativeFileTest, LargeModelsAreRefusedByTheFileAndByTheCompound) {
    HVWFilter* filter = FindFilterByExtension(*list, u"Vrt", nullptr);
    ASSERT_EQ(CreateEmptyModel(document), 0);
    ViewableModel& model = *Model();
    for (int i = 0; i < 30000; ++i)
        model.CreateAtom()->SetSymbol("C");
    EXPECT_TRUE(filter->CanSave(model));
    model.CreateAtom()->SetSymbol("C");
    EXPECT_FALSE(filter->CanSave(model));
    // The template filter saves anything; the compound itself cannot hold more than 32767 atoms.
    while (model.GetNumAtoms() <= 32767)
        model.CreateAtom()->SetSymbol("C");
    std::string bytes;
    const ErrCode err = WriteDocumentToString(document, *filter, bytes);
    EXPECT_NE(err, 0);
    EXPECT_TRUE(bytes.empty());
}

} // namespace
