// The document under the control: reading files and bytes with the filter choice, failed reads, clearing,
// Save As, Revert to Saved and pictures of the view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ControlTestSupport.h"
#include "compat/fs/Fs.h"
#include "compat/imaging/Image.h"
#include "control/docview/ControlDocument.h"
#include "control/docview/DocumentAccess.h"
#include "control/docview/HVWView.h"
#include "fileio/HVWFilter.h"
#include "model/containers/PartModel.h"
#include "platform/FileIO.h"
#include "surfaces/PointerUtilities.h"

namespace {

using namespace controltest;

class Document : public EmbeddedDocumentFixture {
protected:
    std::u16string PagePath(const std::string& name) const {
        return compat::text::FromUtf8(folder_ + "/" + name);
    }
};

TEST_F(Document, AReaderThatFailsLeavesNoHalfReadModel) {
    ErrCode error = 0;
    EXPECT_FALSE(DocumentAccess(document).ReadData("atoms 24\n", kBrokenMime, false, &error));
    EXPECT_NE(error, 0) << "the reader's error comes back";
    EXPECT_EQ(Atoms(), 0u);
    EXPECT_EQ(broken.reads, 1);
    EXPECT_FALSE(DocumentAccess(document).ReadData("x", u"text/unknown", false));
    EXPECT_TRUE(DocumentAccess(document).ReadData(CaffeineTable(), kTextMime, true));
    EXPECT_EQ(Atoms(), 24u);
    EXPECT_FALSE(document->IsModified());
    EXPECT_TRUE(DocumentAccess(document).ReadData("", kTextMime, false)) << "empty bytes clear the model";
    EXPECT_EQ(Atoms(), 0u);
    WritePageFile("broken.brk", CaffeineTable());
    EXPECT_FALSE(document->ReadFile(PagePath("broken.brk"), u"", u"", false, &error));
    EXPECT_EQ(Atoms(), 0u);
}

TEST_F(Document, FiltersChosenByMimeTypeThenByTheExtensionOfTheUrl) {
    WritePageFile("download.tmp", CaffeineTable());
    // The URL's extension wins over the local path's.
    EXPECT_TRUE(
        document->ReadFile(PagePath("download.tmp"), u"", u"http://example.org/x/caffeine.tbl?v=2", true));
    EXPECT_EQ(Atoms(), 24u);
    // A MIME type no filter knows behaves like none.
    WritePageFile("again.tbl", CaffeineTable());
    EXPECT_TRUE(document->ReadFile(PagePath("again.tbl"), u"text/unknown", u"", true));
    // Two filters that claim one extension: the first that reads the file wins.
    TableFormat claimsFirst(TableFormat::Kind::Broken, u"x/first", u"tbx");
    TableFormat claimsSecond(TableFormat::Kind::Text, u"x/second", u"tbx");
    ScopedFilters both({&claimsFirst, &claimsSecond});
    EXPECT_TRUE(document->ReadFile(PagePath("again.tbl"), u"", u"http://example.org/again.tbx", true));
    EXPECT_EQ(claimsFirst.reads, 1);
    EXPECT_EQ(claimsSecond.reads, 1);
    EXPECT_EQ(Atoms(), 24u) << "nothing of the failed attempt is left";
    EXPECT_FALSE(document->ReadFile(PagePath("missing.tbl"), u"", u"", true));
}

TEST_F(Document, AnEmptyModelFileGivesAnEmptyModelThatTheViewShows) {
    ASSERT_TRUE(document->OpenFileWithType(PagePath("caffeine.vrt"), u"", u""));
    EXPECT_EQ(Atoms(), 24u);
    // Saved with the native filter and read back.
    HVWFilter* native = FindFilterByMimeType(DocumentFilters(), u"chemical/x-veranth");
    ASSERT_NE(native, nullptr);
    ASSERT_EQ(document->SaveAs(PagePath("copy.vrt"), *native), 0);
    document->ClearModel();
    ASSERT_TRUE(document->OpenFileWithType(PagePath("copy.vrt"), u"", u""));
    EXPECT_EQ(Atoms(), 24u);
    // The native reader makes a new model for an empty file; the one it replaces is freed, and the view
    // shows the new one.
    WritePageFile("empty.vrt", "");
    document->ClearModel();
    ASSERT_TRUE(document->OpenFileWithType(PagePath("empty.vrt"), u"", u""));
    EXPECT_EQ(Atoms(), 0u);
    EXPECT_EQ(document->GetView()->GetModel(), document->GetModel());
    EXPECT_EQ(document->GetModel()->GetAttachedView(), document->GetView());
}

TEST_F(Document, SaveAsAsksTheFilterFirstAndReplacesTheFileOnlyWhenComplete) {
    ASSERT_TRUE(DocumentAccess(document).ReadData(CaffeineTable(), kTextMime, false));
    const std::u16string target = PagePath("saved.tbl");
    WritePageFile("saved.tbl", "old contents");
    text.writable = false;
    EXPECT_NE(document->SaveAs(target, text), 0);
    EXPECT_EQ(ReadWholeFile(folder_ + "/saved.tbl"), "old contents")
        << "not touched before the filter said yes";
    text.writable = true;
    text.failWrites = true;
    EXPECT_NE(document->SaveAs(target, text), 0);
    EXPECT_EQ(ReadWholeFile(folder_ + "/saved.tbl"), "old contents") << "a failed write leaves the old file";
    text.failWrites = false;
    EXPECT_EQ(document->SaveAs(target, text), 0);
    EXPECT_EQ(ReadWholeFile(folder_ + "/saved.tbl"), WriteTable(*document->GetModel()));
    std::size_t files = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(folder_))
        ++files;
    EXPECT_EQ(files, 3u) << "the two fixture files and the saved one: no temporary file is left beside it";
}

TEST_F(Document, RevertClearsBeforeReadingAgainAndCancelKeepsTheModel) {
    ASSERT_TRUE(document->OpenFileWithType(PagePath("caffeine.tbl"), u"", u""));
    EXPECT_FALSE(document->CanRevert()) << "not modified";
    document->GetModel()->CreateAtom()->SetSymbol("Cl");
    document->SetModifiedFlag(true);
    ASSERT_TRUE(document->CanRevert());
    compat::ui::Headless().answers.push_back({2, false}); // Cancel
    document->OnFileRevert();
    EXPECT_EQ(Atoms(), 25u);
    ASSERT_EQ(compat::ui::Headless().dialogs.size(), 1u);
    EXPECT_EQ(compat::ui::Headless().dialogs[0].templateId, 538);
    document->OnFileRevert();
    EXPECT_EQ(Atoms(), 24u) << "the file's atoms only, not merged with the changed ones";
    EXPECT_FALSE(document->IsModified());
    EXPECT_TRUE(document->OnCommand(33031));
    EXPECT_FALSE(document->OnCommand(1));
}

TEST_F(Document, DocumentsMadeOneAfterAnotherGetStampsOfTheirOwn) {
    const std::uint32_t before = TickCount();
    ControlDocument first;
    EXPECT_EQ(first.GetCreationStamp(), before + 1) << "the tick count at construction plus 1";
    EXPECT_GT(TickCount(), before) << "the constructor waited until the count moved on";
    ControlDocument second;
    EXPECT_NE(first.GetCreationStamp(), second.GetCreationStamp());
}

TEST_F(Document, ClearingEmptiesTheModelAndItsHistory) {
    ASSERT_TRUE(DocumentAccess(document).ReadData(CaffeineTable(), kTextMime, false));
    PartModel* model = document->GetModel();
    model->GetMeasurements().AddShown(*model, model->GetAtoms()[0], model->GetAtoms()[1]);
    model->SelectObject(model->GetAtoms()[2], true);
    const std::uint64_t epoch = document->ModelEpoch();
    ASSERT_TRUE(document->ClearModel());
    EXPECT_EQ(Atoms(), 0u);
    EXPECT_EQ(model->GetBonds().size(), 0u);
    EXPECT_TRUE(model->GetMeasurements().records.empty());
    EXPECT_TRUE(model->GetSelectionState().objects.empty());
    EXPECT_EQ(model->GetUndoSystem().GetUndoCount(), 0u);
    EXPECT_TRUE(document->IsModified());
    EXPECT_GT(document->ModelEpoch(), epoch);
    EXPECT_EQ(model, document->GetModel()) << "the same model, emptied";
}

} // namespace

// The picture filters render the control's view: Save As writes the picture in the format of the target's
// extension, and asked for as data the picture comes back as bytes, its temporary file gone.
TEST_F(Document, PicturesOfTheViewAreSavedAndGivenAsData) {
    ASSERT_TRUE(document->OpenFileWithType(PagePath("caffeine.vrt"), u"", u""));
    ASSERT_NE(GetFilterList(), nullptr);
    HVWFilter* png = FindFilterByExtension(*GetFilterList(), u"png", nullptr);
    ASSERT_NE(png, nullptr);
    EXPECT_STREQ(png->GetClassName(), "ImageFilter");
    ASSERT_EQ(document->SaveAs(PagePath("view.png"), *png), 0);
    compat::imaging::Image picture;
    ASSERT_TRUE(picture.Load(folder_ + "/view.png", compat::imaging::kFormatPng));
    EXPECT_GT(picture.GetWidth(), 40);
    EXPECT_LE(picture.GetWidth(), 400) << "at most the view, cropped to the molecule";
    // Transparent by default: written with an alpha channel (colour type 6 in the header).
    EXPECT_EQ(ReadWholeFile(folder_ + "/view.png").at(25), 6);

    // Temporary files go to a folder of this test's own, so that pictures made by tests running beside it
    // are not counted.
    struct PrivateTemp {
        std::string saved;
        bool had = false;
        explicit PrivateTemp(const std::string& folder) {
            if (const char* t = std::getenv("TMPDIR")) saved = t, had = true;
            std::filesystem::create_directories(folder);
            ::setenv("TMPDIR", folder.c_str(), 1);
        }
        ~PrivateTemp() { had ? ::setenv("TMPDIR", saved.c_str(), 1) : ::unsetenv("TMPDIR"); }
    } privateTemp(folder_ + "/temp");
    const std::u16string temp = compat::fs::TempFolder();
    auto pictureFolders = [&] {
        std::size_t n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(compat::fs::ToNativePath(temp)))
            n += entry.path().filename().string().rfind("veranth-picture-", 0) == 0;
        return n;
    };
    const std::size_t before = pictureFolders();
    std::string bytes;
    ASSERT_TRUE(DocumentAccess(document).WriteData(u"image/jpeg", bytes, false));
    ASSERT_GT(bytes.size(), 100u);
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 0xD8);
    EXPECT_EQ(pictureFolders(), before) << "the picture's private folder is removed";
    // A model without a view to render fails the save instead of leaving an empty picture.
    HVWDocument bare;
    HVWFileInfo file, name;
    ASSERT_EQ(file.SetPath(kFileTypeText, PagePath("bare.png")), 0);
    ASSERT_EQ(name.SetPath(kFileTypeText, PagePath("bare.png")), 0);
    EXPECT_NE(png->SaveDocumentToFileDefault(bare, file, name, {}), 0);
}
