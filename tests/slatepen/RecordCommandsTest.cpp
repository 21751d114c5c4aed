// Saving and loading records with their side file through the canvas's commands: what is written, what
// a load gives, and the failures, which leave the drawing as it was.
#include <fstream>
#include <iterator>

#include "SlatepenTestSupport.h"
#include "compat/fs/Fs.h"
#include "slatepen/SideFile.h"

namespace slatepen::testing {
namespace {

// Each test drives the canvas's save and open commands through host.files, the queue of paths the
// file dialogs return, and then checks the bytes on disk and the canvas's count, texts and
// pictures. Save and Load settle the message loop before returning, so their results can be
// checked at once. The canvas, the host, the message boxes and the folder are shared within a
// test: a question's answer must be queued before the command that asks it, and expectations on
// messages see the boxes of earlier steps too.
class RecordCommands : public CanvasTest {
protected:
    std::string Native(const std::string& name) const { return (folder / name).string(); }
    std::string ReadAll(const std::string& name) const {
        std::ifstream in(Native(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    void WriteAll(const std::string& name, const std::string& bytes) const {
        std::ofstream out(Native(name), std::ios::binary);
        out << bytes;
    }
    void Save(const std::string& name) {
        host.files = {Path(name)};
        canvas->OnCommand(cmd::kSaveRecords);
        Settle();
    }
    void Load(const std::string& name) {
        host.files = {Path(name)};
        canvas->OnCommand(cmd::kOpenRecords);
        Settle();
    }
    // Leaves a rectangle, a font record, two texts and a line. The size change is recorded ahead
    // of the texts, so texts[0] belongs to the font record and texts[1] is the first typed text.
    void DrawWithTexts() {
        Tool(cmd::kRectangle);
        Drag({10, 10}, {100, 80});
        Tool(cmd::kText);
        canvas->OnSizeChange(5);
        Type({20, 100, 300, 160}, u"两行\r第二行"); // the box's own line break
        Type({20, 200, 300, 260}, u"third");
        Tool(cmd::kLine);
        Drag({10, 300}, {400, 300});
    }
    // Gives an empty string when no box was shown, so a missing message fails the comparison
    // instead of reading the back of an empty list.
    std::string LastMessage() {
        return ui().messageBoxes.empty() ? "" : compat::text::ToUtf8(ui().messageBoxes.back().request.text);
    }
};

TEST_F(RecordCommands, SaveWritesTheRecordsAndOneSideLinePerTextAndFontRecord) {
    DrawWithTexts();
    Save("lesson.zsy");
    EXPECT_TRUE(ui().messageBoxes.empty());
    // The file is bare 24-byte records with no header, so its size alone gives the count.
    EXPECT_EQ(ReadAll("lesson.zsy").size(), 24u * canvas->count);
    const std::string side = ReadAll("lesson.xyp");
    EXPECT_EQ(std::count(side.begin(), side.end(), '\n'), 3) << "one font record and two texts";
    // The leading line end closes the font record's line, so this match also fixes the order:
    // font, first text, second text.
    EXPECT_NE(side.find("\r\n" + ToCodePage(u"两行") + "\\r" + ToCodePage(u"第二行") + "\r\nthird\r\n"),
              std::string::npos)
        << "the box's line break is written as an escape";
    EXPECT_EQ(host.requests[0].title, u"把当前操作保存为数据文件");
    EXPECT_EQ(host.requests[0].filter, u"Penslate数据文件(*.zsy)|*.zsy||");
    EXPECT_EQ(host.requests[0].defaultExtension, u"zsy");
    EXPECT_EQ(canvas->recordPath, Path("lesson.zsy"));

    // An empty drawing: an empty record file and no side file; loading it gives an empty drawing.
    ui().answers.push_back({compat::ui::IDOK});
    // The clearing asks for confirmation and takes the IDOK queued just above.
    canvas->OnCommand(cmd::kClearAll);
    Save("empty.zsy");
    EXPECT_EQ(ReadAll("empty.zsy"), "");
    EXPECT_FALSE(std::filesystem::exists(folder / "empty.xyp"));
    Load("empty.zsy");
    EXPECT_EQ(canvas->count, 0u);
    EXPECT_TRUE(ui().messageBoxes.size() == 1u) << "only the clearing's question";
}

TEST_F(RecordCommands, LoadReplacesRecordsAndTextsAndReplaysThemAfterASecond) {
    DrawWithTexts();
    Save("lesson.zsy");
    const Bitmap drawn = canvas->workPicture;
    const unsigned count = canvas->count;
    ui().answers.push_back({compat::ui::IDOK});
    canvas->OnCommand(cmd::kClearAll);
    Settle();
    // Load is not used here because it settles past the pause that this test measures.
    host.files = {Path("lesson.zsy")};
    canvas->OnCommand(cmd::kOpenRecords);
    // 999 ms and then 1 ms more pin the pause to exactly one second: nothing is loaded at 999, all
    // of it at 1000.
    compat::ui::RunLoopFor(999);
    EXPECT_EQ(canvas->count, 0u) << "the bare background shows for a second first";
    compat::ui::RunLoopFor(1);
    EXPECT_EQ(canvas->count, count);
    EXPECT_EQ(Differences(canvas->workPicture, drawn), 0);
    EXPECT_EQ(FromCodePage(canvas->texts[1]), u"两行\r第二行");
    EXPECT_TRUE(host.barsHidden);
}

TEST_F(RecordCommands, FileSizesGiveWholeRecordsAndAFullTableRefusesDrawing) {
    // 100 bytes are four records of 24 and a rest of 4. The kinds go at 0, 24, 48 and 72, and the
    // rest is dropped.
    std::string hundred(100, '\0');
    for (int i = 0; i < 4; ++i)
        hundred[24 * i] = '#';
    WriteAll("hundred.zsy", hundred);
    Load("hundred.zsy");
    EXPECT_EQ(canvas->count, 4u);

    // One record more than the table's 5000 slots. Index 5000, the last, is cut off without a
    // message, while the 'Q' records still count though they draw nothing.
    std::string full(24 * 5001, '\0');
    for (std::size_t i = 0; i < 5001; ++i)
        full[24 * i] = i % 2 ? 'Q' : '#'; // 'Q' is no kind: skipped
    WriteAll("full.zsy", full);
    Load("full.zsy");
    EXPECT_EQ(canvas->count, 5000u);
    EXPECT_TRUE(ui().messageBoxes.empty());
    Tool(cmd::kLine);
    Drag({10, 10}, {100, 100});
    EXPECT_EQ(canvas->count, 5000u);
    // A full table refuses new shapes but not undo, which frees one slot.
    canvas->OnCommand(cmd::kUndo);
    Settle();
    EXPECT_EQ(canvas->count, 4999u);
}

TEST_F(RecordCommands, WithoutItsSideFileShapesLoadAndTextsAndFacesAreSkipped) {
    DrawWithTexts();
    Save("lesson.zsy");
    std::filesystem::remove(folder / "lesson.xyp");
    // A fresh canvas starts without texts and with the default font, so what is checked below can
    // only come from the load.
    MakeCanvas();
    Load("lesson.zsy");
    EXPECT_TRUE(ui().messageBoxes.empty());
    EXPECT_TRUE(canvas->texts.empty());
    EXPECT_EQ(canvas->logFont, DefaultLogFont()) << "the font records find no face and change nothing";
    // (200, 300) lies on the line from (10, 300) to (400, 300) that DrawWithTexts draws last; the
    // records after the skipped texts are therefore still replayed.
    EXPECT_EQ(canvas->workPicture.GetPixel(200, 300), 0u) << "the line is drawn";
}

TEST_F(RecordCommands, FailedLoadsNameTheFailureAndKeepTheDrawing) {
    DrawWithTexts();
    Save("lesson.zsy");
    const Bitmap drawn = canvas->workPicture;
    const unsigned count = canvas->count;
    const std::vector<std::string> texts = canvas->texts;
    // Compares the view as well as the working picture, since a failed load must not leave the
    // bare background on show.
    auto unchanged = [&] {
        EXPECT_EQ(canvas->count, count);
        EXPECT_EQ(canvas->texts, texts);
        EXPECT_EQ(Differences(canvas->workPicture, drawn), 0);
        EXPECT_EQ(Differences(canvas->view, drawn), 0);
    };
    Load("missing.zsy");
    EXPECT_EQ(LastMessage(), "文件不存在或打不开！");
    EXPECT_EQ(ui().messageBoxes.back().request.caption, u"Draw");
    unchanged();

    std::filesystem::create_directory(folder / "folder.zsy");
    Load("folder.zsy");
    EXPECT_EQ(LastMessage(), "文件不存在或打不开！") << "a folder opens as no file";
    unchanged();

    // 48 bytes are two whole records, so the record file itself can be read. The folder under the
    // side file's name makes only the second read fail, and the records already read must not
    // replace the drawing.
    WriteAll("other.zsy", std::string(48, 'N'));
    std::filesystem::create_directory(folder / "other.xyp");
    Load("other.zsy");
    EXPECT_EQ(LastMessage(), "文字文件无法读取：" + Native("other.xyp"));
    unchanged();
}

TEST_F(RecordCommands, FailedSavesSayWhichAndLeaveTheOldFiles) {
    DrawWithTexts();
    Save("no/such/folder/lesson.zsy");
    EXPECT_EQ(LastMessage(), "文件无法创建！");

    WriteAll("old.zsy", "old records");
    WriteAll("old.xyp", "old texts\r\n");
    // Ten bytes are less than one record, so the save breaks off inside the record file. The limit
    // outlasts the call and is lifted with -1 before the next save.
    compat::fs::FailWritesAfter(10);
    Save("old.zsy");
    compat::fs::FailWritesAfter(-1);
    EXPECT_EQ(LastMessage(), "文件写入失败！");
    EXPECT_EQ(ReadAll("old.zsy"), "old records");
    EXPECT_EQ(ReadAll("old.xyp"), "old texts\r\n") << "no side file for records that were not written";

    // Here the records can be written and only the side file cannot. The record file is complete
    // all the same, so a failed side file does not take it back.
    std::filesystem::create_directory(folder / "side.xyp");
    Save("side.zsy");
    EXPECT_EQ(LastMessage(), "文字文件无法写入：" + Native("side.xyp"));
    EXPECT_EQ(ReadAll("side.zsy").size(), 24u * canvas->count);
}

} // namespace
} // namespace slatepen::testing
