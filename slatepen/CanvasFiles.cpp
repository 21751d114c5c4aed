// Saving and loading the drawing records with their text side file.
#include <memory>

#include "compat/ui/MessageBox.h"
#include "slatepen/Canvas.h"
#include "slatepen/Commands.h"
#include "slatepen/Files.h"
#include "slatepen/SideFile.h"

namespace slatepen {
namespace {

// A side file larger than this is refused; no drawing comes near it.
constexpr std::uint64_t kMaxSideFileBytes = 64ull << 20;

FileRequest RecordFileRequest(bool open) {
    return {open, open ? u"" : text::kSaveRecordsTitle,
            std::u16string(text::kRecordFilter) + u"|" + text::kRecordPattern + u"||",
            text::kRecordExtension};
}

} // namespace

void CCanvasWnd::OnSaveRecords() {
    FinishPendingAction();
    const std::optional<std::u16string> chosen = frame->ChooseFile(RecordFileRequest(false));
    if (!chosen) return;
    recordPath = *chosen;
    const std::vector<std::uint8_t> bytes = EncodeRecordFile(Records(), count);
    const FileResult written = WriteFileReplacing(recordPath, bytes.data(), bytes.size());
    if (written == FileResult::CannotCreate) {
        ShowMessage(text::kCannotCreate);
        return;
    }
    // The side file is written only beside the records it goes with.
    if (written != FileResult::Ok) {
        ShowMessage(text::kWriteFailed);
        return;
    }
    if (texts.empty()) return;
    const std::string side = EncodeSideFile(texts);
    const std::u16string sidePath = SideFilePath(recordPath);
    if (WriteFileReplacing(sidePath, reinterpret_cast<const std::uint8_t*>(side.data()), side.size()) !=
        FileResult::Ok)
        ShowMessage(text::kSideFileUnwritable + sidePath);
}

void CCanvasWnd::OnOpenRecords() {
    const std::optional<std::u16string> chosen = frame->ChooseFile(RecordFileRequest(true));
    if (!chosen) return;
    FinishPendingAction();
    recordPath = *chosen;
    frame->HideToolBars();
    LoadRecordFile(recordPath);
}

bool CCanvasWnd::ReadSideFile(const std::u16string& path, std::vector<std::string>& into) {
    std::vector<std::uint8_t> bytes;
    const FileResult read = ReadFileBytes(path, kMaxSideFileBytes, true, bytes);
    if (read == FileResult::Missing) return true;
    if (read != FileResult::Ok) return false;
    into = DecodeSideFile({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
    return true;
}

// Everything is read into a table and a list of its own first: a file that cannot be read leaves the
// drawing as it was.
void CCanvasWnd::LoadRecordFile(const std::u16string& path) {
    std::vector<std::uint8_t> bytes;
    const FileResult read = ReadFileBytes(path, kRecordSlots * kRecordBytes, false, bytes);
    if (read == FileResult::Missing || read == FileResult::CannotOpen) {
        ShowMessage(text::kCannotOpen);
        return;
    }
    if (read != FileResult::Ok) {
        ShowMessage(text::kCannotRead);
        return;
    }
    auto loaded = std::make_shared<RecordTable>();
    const unsigned n = DecodeRecordFile(bytes.data(), bytes.size(), *loaded);
    std::vector<std::string> strings;
    const std::u16string sidePath = SideFilePath(path);
    if (!ReadSideFile(sidePath, strings)) {
        ShowMessage(text::kSideFileUnreadable + sidePath);
        return;
    }
    count = 0;
    Invalidate();
    Update();
    Work().Pause(1000, [this, loaded, n, strings = std::move(strings)]() mutable {
        for (unsigned i = 0; i < n; ++i)
            Records()[i] = (*loaded)[i];
        texts = std::move(strings);
        count = n;
        ReplayRecords(0, count, false);
        CommitPicture();
    });
}

} // namespace slatepen
