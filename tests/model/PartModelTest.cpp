/*
 * Checks the PartModel belonging to an HVWDocument, mostly through the document's holder and
 * hooks. MakeModel has NewPartModelForView create the model and then reads it back from the
 * holder. From then on the document's close hook is what destroys it, so each test closes its
 * documents and leaves the model pointer alone afterwards. Settings are read while the model is
 * being made, which is why registry values are written first. A recording port and a document with
 * a fixed scale give the caption test exact numbers to compare.
 */
#include "model/containers/PartModel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "compat/clock/Clock.h"
#include "model/containers/HVWDocument.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/display/VrtPort.h"
#include "model/objects/Atom.h"
#include "model/records/Compound.h"
#include "platform/FileIO.h"
#include "platform/FourCC.h"
#include "platform/RegistryTool.h"
#include "platform/StorageRecord.h"
#include "tests/support/ScratchRegistry.h"

namespace {

// Counts destructions in an int owned by the test, which must outlive the attachment because the
// destructor writes to it.
class TestAttachment : public ModelAttachment {
public:
    explicit TestAttachment(int* destroyed) : destroyed_(destroyed) {}
    ~TestAttachment() override { ++*destroyed_; }

private:
    int* destroyed_;
};

// A port that records what is drawn.
class RecordingPort : public VrtPort {
public:
    // The order is top, left, bottom, right: the caption test measures its pen from 20 across and
    // from 200 down.
    HVWRect GetFrameRect() const override { return {10, 20, 200, 300}; }
    std::int16_t GetTextFont() const override { return font; }
    // Logs the change as well as storing it, so a test can see both the temporary font and the
    // return to the old one.
    void SetTextFont(std::int16_t f) override {
        font = f;
        fonts.push_back(f);
    }
    std::int16_t GetTextSize() const override { return size; }
    void SetTextSize(std::int16_t s) override {
        size = s;
        sizes.push_back(s);
    }
    std::int32_t GetLineHeight() const override { return 14; }
    void MoveTo(std::int32_t x, std::int32_t y) override { pen = {x, y}; }
    void DrawText(std::u16string_view text) override { drawn += text; }

    // Starting font and size, which the caption test expects to find again after drawing.
    std::int16_t font = 4;
    std::int16_t size = 9;
    std::vector<std::int16_t> fonts, sizes;
    HVWPoint pen;
    std::u16string drawn;
};

class ScaledDocument : public HVWDocument {
public:
    double GetScale(VrtPort*) const override { return 1.5; }
};

class PartModelTest : public ScratchRegistryTest {
protected:
    // EXPECT is used because ASSERT works only in functions returning void, so a failed creation
    // is reported but does not stop the calling test.
    PartModel* MakeModel(HVWDocument& document) {
        EXPECT_EQ(NewPartModelForView(&document), 0);
        return static_cast<PartModel*>(document.GetModelHolder().model);
    }
};

// The registry tool sits in its own block so that it is gone before the model reads the values.
// Auto Rectify is not written, which shows that a missing value leaves the default of 1.
TEST_F(PartModelTest, NewModelTakesItsDefaultsFromTheRegistry) {
    {
        RegistryTool reg(false, u"", u"");
        ASSERT_TRUE(reg.OpenSection(u"General\\Model Display", false));
        ASSERT_TRUE(reg.WriteInt(u"Atom Scale", 44));
        ASSERT_TRUE(reg.WriteInt(u"Scale Factor", 9));
        ASSERT_TRUE(reg.WriteInt(u"Model Type", 3));
        ASSERT_TRUE(reg.WriteInt(u"Show Symbol Label", 1));
        ASSERT_TRUE(reg.OpenSection(u"Building", false));
        ASSERT_TRUE(reg.WriteInt(u"Auto Center", 0));
    }
    HVWDocument document;
    PartModel* model = MakeModel(document);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetOwnerView(), &document);
    EXPECT_EQ(model->GetDisplaySettings().atomScale, 44);
    EXPECT_EQ(model->GetDisplaySettings().scaleFactor, 0); // always reset after loading
    EXPECT_EQ(model->GetDisplayProperties()->displayMode, 3);
    EXPECT_EQ(model->GetDisplayProperties()->symbolLabel, 1);
    EXPECT_EQ(model->GetBuildingOptions().autoCenter, 0);
    EXPECT_EQ(model->GetBuildingOptions().autoRectify, 1);

    // The close hook destroys the model and forgets it.
    ASSERT_NE(document.GetCloseCallback(), nullptr);
    // Only the document is asked after this point, because the model pointer dangles once the hook
    // has run.
    document.Close();
    EXPECT_EQ(document.GetModelHolder().model, nullptr);
    EXPECT_EQ(document.GetCloseCallback(), nullptr);
}

// The movie and building sections must load even when there is no display section to read, and
// that gap must not disturb the display mode.
TEST_F(PartModelTest, MovieAndBuildingLoadWithoutADisplaySection) {
    {
        RegistryTool reg(false, u"", u"");
        ASSERT_TRUE(reg.OpenSection(u"General\\Movie Control", false));
        ASSERT_TRUE(reg.WriteInt(u"Replay Speed", 12));
        ASSERT_TRUE(reg.OpenSection(u"Building", false));
        ASSERT_TRUE(reg.WriteInt(u"Bond Prox", 33));
    }
    HVWDocument document;
    PartModel* model = MakeModel(document);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetMovieSettings().replaySpeed, 12);
    EXPECT_EQ(model->GetBuildingOptions().bondProx, 33);
    EXPECT_EQ(model->GetDisplayProperties()->displayMode, 1); // the model's own default stays
    document.Close();
}

// The changes live only in the first model until they are saved, so the save has to come before
// Close. One call must cover display settings, display properties, movie settings and building
// options, since the second model can get them only from the registry.
TEST_F(PartModelTest, SavedSettingsComeBackInTheNextModel) {
    HVWDocument first;
    PartModel* model = MakeModel(first);
    model->GetDisplaySettings().boundColor[2] = MakeColorRef(1, 2, 3);
    model->GetDisplaySettings().labelFontSize = 20;
    model->GetDisplayProperties()->displayMode = 4;
    model->GetDisplayProperties()->atomDots = 1;
    model->GetMovieSettings().frameIncrement = 7;
    model->GetBuildingOptionsRecord().autoCleanup = 0;
    SaveModelDisplaySettings(*model);
    first.Close();

    HVWDocument second;
    PartModel* again = MakeModel(second);
    EXPECT_EQ(again->GetDisplaySettings().boundColor[2], MakeColorRef(1, 2, 3));
    EXPECT_EQ(again->GetDisplaySettings().labelFontSize, 20);
    EXPECT_EQ(again->GetDisplayProperties()->displayMode, 4);
    EXPECT_EQ(again->GetDisplayProperties()->atomDots, 1);
    EXPECT_EQ(again->GetMovieSettings().frameIncrement, 7);
    EXPECT_EQ(again->GetBuildingOptions().autoCleanup, 0);
    second.Close();
}

TEST_F(PartModelTest, DocumentHooks) {
    HVWDocument document;
    PartModel* model = MakeModel(document);
    EXPECT_EQ(document.Validate(), 0);
    EXPECT_EQ(document.QueryTitle(), 0);
    document.Idle();

    // Detach hands ownership to the caller: the model is left without an attachment, a second
    // Detach gives null, and taken.reset() brings the count to exactly 1.
    int destroyed = 0;
    model->SetAttachment(std::make_unique<TestAttachment>(&destroyed));
    std::unique_ptr<ModelAttachment> taken = document.Detach();
    EXPECT_NE(taken, nullptr);
    EXPECT_EQ(model->GetAttachment(), nullptr);
    EXPECT_EQ(document.Detach(), nullptr);
    taken.reset();
    EXPECT_EQ(destroyed, 1);
    document.Close();
}

TEST_F(PartModelTest, EditsMarkTheDocumentModifiedWithTheTime) {
    // A hand-set clock makes the time stamp exact. It is declared before the scope that refers to
    // it, so it is destroyed after that scope has ended.
    compat::clock::ManualSource clock;
    clock.fileTime = 0x0123456789ABCDEFULL;
    compat::clock::ScopedSource scoped(clock);
    HVWDocument document;
    PartModel* model = MakeModel(document);
    EXPECT_FALSE(document.IsModified());

    model->CreateAtom()->SetSymbol("C");
    model->FinishEdit(false);
    EXPECT_TRUE(document.IsModified());
    EXPECT_EQ(document.GetModificationTime().Units(), 0x0123456789ABCDEFULL);
    document.Close();
}

TEST_F(PartModelTest, StoredFrameRecordIsReadAndDropped) {
    // Builds the bytes of a stored chunk: a header with the given version, then a rectangle. An
    // incomplete chunk loses its last 3 bytes, which belong to the rectangle, so its header is
    // still whole.
    auto frameChunk = [](std::int16_t version, bool complete) {
        HVWMemIO io;
        io.BeginWrite();
        HVWStorageRecord& record = *io.GetStorage();
        EXPECT_EQ(WriteStorageHeader(record, version), 0);
        EXPECT_EQ(WriteRect(HVWRect{1, 2, 3, 4}, record), 0);
        std::string bytes = io.buffer;
        if (!complete) bytes.resize(bytes.size() - 3);
        return bytes;
    };
    HVWDocument document;
    PartModel* model = MakeModel(document);

    Compound good;
    good.SetChunkData(MakeFourCC("pbnd"), frameChunk(0, true));
    EXPECT_EQ(model->ReadModelData(good, 0), 0);

    Compound otherVersion; // an unreadable header is no error
    otherVersion.SetChunkData(MakeFourCC("pbnd"), frameChunk(1, false));
    EXPECT_EQ(model->ReadModelData(otherVersion, 0), 0);

    Compound truncated; // a failed rectangle read is returned
    truncated.SetChunkData(MakeFourCC("pbnd"), frameChunk(0, false));
    EXPECT_NE(model->ReadModelData(truncated, 0), 0);
    document.Close();
}

TEST_F(PartModelTest, CaptionShowsNameAndHolderNumbers) {
    ScaledDocument document;
    PartModel* model = MakeModel(document);
    // Both numbers contain hex letters to pin down their case: the first is drawn in lower case,
    // the second in upper case.
    document.GetModelHolder().numbers[0] = 0x1a2b;
    document.GetModelHolder().numbers[1] = 0xc0de;
    model->GetLabelFontPair()[0] = 7;
    model->GetLabelFontPair()[1] = 11;
    RecordingPort port;
    // DrawCaption finds its port through the current-port setting, so the setting is cleared
    // before the local port goes out of scope.
    SetCurrentPort(&port);
    model->DrawCaption();
    SetCurrentPort(nullptr);

    EXPECT_EQ(port.drawn, u"Model 1a2b C0DE");
    // Left edge 20 plus 2, and bottom edge 200 less the line height 14 and another 2, which puts
    // the pen at 22, 184.
    EXPECT_EQ(port.pen, (HVWPoint{20 + 2, 200 - 14 - 2}));
    ASSERT_EQ(port.fonts.size(), 2u);
    EXPECT_EQ(port.fonts[0], 7);
    EXPECT_EQ(port.sizes[0], 16); // 11 * 1.5, truncated
    EXPECT_EQ(port.font, 4);      // restored
    EXPECT_EQ(port.size, 9);
    document.Close();
}

} // namespace
