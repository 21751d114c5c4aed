// The XML model filter between storages and the model: a document read into a model and saved to disk
// through a file beside the target; writes that fail (a full disk, a folder that does not exist) are
// errors, and a document that cannot be read leaves the model as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "compat/text/Text.h"
#include "fileio/FilterReadWrite.h"
#include "fileio/filters/VrxMLFilter.h"
#include "forcefield/perception/ModelPerceptionService.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/PartModel.h"
#include "model/containers/ViewableModel.h"
#include "model/standins/ModelPerception.h"
#include "platform/FileIO.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScratchFolder.h"

namespace {

// Whole except for bond 7, which names an atom 77 that does not exist. It is well-formed XML, so
// the fault lies in the content alone and lets the tests tell a dropped bond from a failed read.
const std::string kDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<VrxML version=\"11.0\"><model id=\"1\"><view id=\"2\"/>"
    "<fragment id=\"3\"><atom id=\"4\" symbol=\"C\" userNum=\"1\" cartCoords=\"0 0 0\"/>"
    "<atom id=\"5\" symbol=\"O\" userNum=\"2\" cartCoords=\"1.2 0 0\"/>"
    "<bond id=\"6\" bondAtom1=\"4\" bondAtom2=\"5\" bondOrderType=\"13\"/>"
    "<bond id=\"7\" bondAtom1=\"4\" bondAtom2=\"77\"/></fragment></model></VrxML>";

// A storage whose every write fails as a full disk does.
class FullDisk : public HVWStorageRecord {
public:
    ErrCode Close() override { return 0; }
    ErrCode Rewind() override { return 0; }
    // The comma expression sets the count to zero and then returns 0 for success. Everything but
    // reading and writing succeeds here, so a failed save can be traced to Write.
    ErrCode GetRemaining(std::int64_t& count) override { return count = 0, 0; }
    ErrCode GetSize(std::int64_t& size) override { return size = 0, 0; }
    ErrCode Read(std::string&, std::uint32_t) override { return ErrEndOfData(); }
    // Stores the text as the current error and returns a failure code. The last test looks for
    // this very text, to see that the filter passes the storage's error on.
    ErrCode Write(const void*, std::uint32_t) override {
        return SetErrorText(kErrCodeCustomMessage, "disk full");
    }
};

// Gives each test a scratch folder, a document with an empty part model and a filter. The model
// pointer is taken from the document's holder in SetUp, so it is meant for use only until TearDown
// closes the document.
class VrxMLFilterTest : public ScratchFolderTest {
protected:
    void SetUp() override {
        ScratchFolderTest::SetUp();
        InstallCorePerceptionBridge();
        ASSERT_EQ(NewPartModelForView(&document), 0);
        model = document.GetModelHolder().model;
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the document closes while the perception bridge is still
        // installed, then the bridge, which is shared by the whole process, is cleared so that
        // later tests do not inherit it.
        document.Close();
        SetModelPerceptionBridge(nullptr);
        ScratchFolderTest::TearDown();
    }
    // Feeds the text through an in-memory storage, so reading is tested without a file. The model
    // is not emptied between calls, which lets a test see whether a failed read changed it.
    ErrCode Read(const std::string& text) {
        HVWMemIO io;
        io.BeginRead(text);
        return filter.ReadModel(*model, *io.GetStorage(), nullptr);
    }

    HVWDocument document;
    ViewableModel* model = nullptr;
    VrxMLFilter filter;
};

TEST_F(VrxMLFilterTest, ReadsTheDocumentAndNamesWhatItLeftOut) {
    ASSERT_EQ(Read(kDocument), 0) << GetStoredError().text;
    EXPECT_EQ(model->GetNumAtoms(), 2);
    EXPECT_EQ(model->GetNumBonds(), 1);
    // A bond to an unknown atom does not fail the read: the code is 0, one of the two bonds is
    // made, and the other is described in this list.
    ASSERT_EQ(filter.LastDropped().size(), 1u);
    EXPECT_NE(filter.LastDropped()[0].find("atom ID 77"), std::string::npos) << filter.LastDropped()[0];

    // What cannot be read leaves the model as it was.
    for (const char* text :
         {"", "<VrxML><model id=\"1\"><atom id=\"2\"", "<?xml version=\"1.0\"?><model/>",
          "<VrxML><model id=\"1\"><atom id=\"2\" cartCoords=\"3 0 nope\"/></model></VrxML>x"}) {
        SCOPED_TRACE(text);
        EXPECT_NE(Read(text), 0);
        EXPECT_FALSE(GetStoredError().text.empty());
        // Two of the bad texts hold an atom before their fault, so a reader that filled the model
        // while parsing would change these counts.
        EXPECT_EQ(model->GetNumAtoms(), 2);
        EXPECT_EQ(model->GetNumBonds(), 1);
    }
}

TEST_F(VrxMLFilterTest, SavesThroughAFileBesideAndReportsFailedWrites) {
    ASSERT_EQ(Read(kDocument), 0) << GetStoredError().text;
    const std::string path = dir_.string() + "/out.VrxML";
    // The temporary stream closes at the end of this statement, so the old contents are on disk
    // before the save has to replace them.
    std::ofstream(path) << "old contents";
    HVWFileInfo file, name;
    ASSERT_EQ(file.SetPath(kFileTypeText, compat::text::FromUtf8(path)), 0);
    ASSERT_EQ(name.SetPath(kFileTypeText, compat::text::FromUtf8(path)), 0);
    ASSERT_EQ(filter.SaveDocumentToFileDefault(document, file, name, {}), 0) << GetStoredError().text;
    std::string bytes;
    ASSERT_EQ(WriteDocumentToString(document, filter, bytes), 0);
    EXPECT_EQ(ReadFileBytes(path), bytes) << "the file holds exactly what GetData gives";
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. It also pins the line ends to CR LF.
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<VrxML\r\n", 0), 0u);
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1u) << "no file left beside the target";

    HVWFileInfo missing;
    ASSERT_EQ(missing.SetPath(kFileTypeText, compat::text::FromUtf8(dir_.string() + "/none/out.VrxML")), 0);
    // The folder "none" was never created, so the target cannot be written, and the save must say
    // so instead of creating it silently.
    EXPECT_NE(filter.SaveDocumentToFileDefault(document, missing, name, {}), 0);

    FullDisk disk;
    EXPECT_NE(filter.WriteModel(*model, disk, u"", u""), 0);
    EXPECT_EQ(GetStoredError().text, "disk full");
}

} // namespace
