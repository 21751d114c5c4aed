/*
 * Keeps one block of data in memory or in a file and serves it as a locked pointer, a read stream
 * or a file path. Memory is preferred; LoadFile brings file data into text_ when a lock or CopyTo
 * asks for it. A successful LockText or BeginRead needs its UnlockText or EndRead, and a read over
 * memory holds a lock of its own. Commit gives up the borrowed source file, and Reset drops the
 * old data before taking the new. inFile_, ownsCopy_ and source_ together decide which file
 * counts, so they must change as a group.
 */
#include "platform/BackEndStore.h"

#include "compat/fs/Fs.h"
#include "compat/resources/Resources.h"
#include "platform/IndexedStrings.h"
#include "platform/StorageRecord.h"

namespace {

constexpr ErrCode kErrOutOfMemory = 8;
constexpr std::uint16_t kUntitledStringId = 20130; // "Untitled-"
constexpr std::uint32_t kCopyBlockBytes = 1024;

// The file name without the extension, when the name holds the extension (searched with its case).
std::u16string BaseNameBefore(const std::u16string& name, const std::u16string& extension) {
    // An empty extension would match at position 0 and cut away the whole name. Otherwise the
    // first match decides: "run.fchk.old" with ".fchk" gives "run".
    if (extension.empty()) return name;
    const auto at = name.find(extension);
    return at == std::u16string::npos ? name : name.substr(0, at);
}

} // namespace

BackEndStore::BackEndStore() = default;

BackEndStore::BackEndStore(const HVWFileInfo& file) : inFile_(true), source_(file.Clone()) {}

BackEndStore::~BackEndStore() {
    memReader_.reset();
    if (inFile_ && ownsCopy_) DeleteOwnCopy();
}

HVWFileInfo& BackEndStore::CurrentFile() {
    if (ownsCopy_ || !source_) return ownFile_;
    return *source_;
}

void BackEndStore::DeleteOwnCopy() {
    // The destructor does not call EndRead, so a file read may still hold the copy open here.
    if (ownFile_.IsOpen()) ownFile_.Close(false);
    ownFile_.Delete();
}

bool BackEndStore::HasData() {
    if (!inFile_) return !text_.empty();
    // A separate object does the test, so a read in progress on the store's own file object keeps
    // its state.
    HVWFileInfo probe;
    probe.CopyPath(CurrentFile());
    if (probe.Open(false)) return false;
    probe.Close(false);
    return true;
}

std::uint64_t BackEndStore::Size() {
    if (!text_.empty()) return text_.size();
    if (!inFile_) return pending_.size();
    HVWFileInfo probe;
    probe.CopyPath(CurrentFile());
    // A file that does not open counts as 0 bytes, just like an empty one; HasData tells the two
    // apart.
    if (probe.Open(false)) return 0;
    const std::uint64_t size = probe.GetFileSizeOrZero();
    probe.Close(false);
    return size;
}

ErrCode BackEndStore::LoadFile() {
    HVWFileInfo& file = CurrentFile();
    if (ErrCode err = file.Open(false)) return err;
    ErrCode err = file.BeginRead();
    const std::uint64_t size = file.GetFileSizeOrZero();
    // The limit is tested before any byte is read. EndIO and Close below run on failure too, so
    // the file does not stay open.
    if (!err && size > kBackEndStoreMaxBytes) err = kErrOutOfMemory;
    if (!err) err = ReadBytes(*file.GetStorage(), text_, static_cast<std::uint32_t>(size));
    file.EndIO();
    file.Close(false);
    if (err) {
        text_.clear();
        return err;
    }
    loaded_ = true;
    return 0;
}

ErrCode BackEndStore::LockText() {
    // Only the outermost lock loads data and sets data_; inner locks just count.
    if (++lockCount_ != 1) return 0;
    if (text_.empty() && pending_.empty() && inFile_) {
        if (ErrCode err = LoadFile()) {
            // A failed lock leaves no count behind, so the caller must not unlock it.
            lockCount_ = 0;
            return err;
        }
    }
    data_ = text_.empty() && !pending_.empty() ? pending_.data() : text_.data();
    return 0;
}

void BackEndStore::UnlockText() {
    if (lockCount_ <= 0) return;
    if (--lockCount_ == 0) data_ = nullptr;
}

ErrCode BackEndStore::BeginRead() {
    // Starting a read ends the previous one, so a second BeginRead restarts from the first byte.
    EndRead();
    if (!text_.empty() || !pending_.empty()) {
        // The lock lasts as long as memReader_; EndRead releases it when it finds that reader.
        if (ErrCode err = LockText()) return err;
        memReader_ = std::make_unique<HVWMemIO>();
        memReader_->BeginRead(text_.empty() ? std::string_view(pending_) : std::string_view(text_));
        readStorage_ = memReader_->GetStorage();
        return 0;
    }
    if (!inFile_) {
        // An empty store reads as empty data.
        if (ErrCode err = LockText()) return err;
        memReader_ = std::make_unique<HVWMemIO>();
        memReader_->BeginRead(std::string_view());
        readStorage_ = memReader_->GetStorage();
        return 0;
    }
    HVWFileInfo& file = CurrentFile();
    if (ErrCode err = file.Open(false)) return err;
    if (ErrCode err = file.BeginRead()) {
        file.Close(false);
        return err;
    }
    readFile_ = &file;
    readStorage_ = file.GetStorage();
    return 0;
}

void BackEndStore::EndRead() {
    if (memReader_) {
        memReader_.reset();
        UnlockText();
    } else if (readFile_) {
        readFile_->EndIO();
        readFile_->Close(false);
    }
    readFile_ = nullptr;
    readStorage_ = nullptr;
}

ErrCode BackEndStore::MakeTempFile(HVWFileInfo& file) {
    std::u16string base;
    if (source_) {
        base = BaseNameBefore(source_->GetFileName(), extension_);
    } else {
        auto untitled = compat::res::LoadString(kUntitledStringId);
        base = untitled ? *untitled : u"Untitled-";
    }
    // An unguessable name, created exclusively and readable by its owner alone, so that no other user can
    // put a file of their own in its place.
    compat::fs::File created;
    std::u16string path;
    if (int err =
            compat::fs::CreateUniqueFile(GetTempDirectoryW(), base + u"_", extension_, 0600, created, path))
        return file.ReportFileError(err);
    // The empty file keeps the name taken; callers then open or overwrite it through its path.
    created.Close();
    return file.SetPath(kFileTypeText, path);
}

ErrCode BackEndStore::SaveToTempFile() {
    if (inFile_) return 0;
    HVWFileInfo copy;
    if (ErrCode err = MakeTempFile(copy)) return err;
    ErrCode err = copy.Open(true);
    if (!err) {
        err = copy.BeginWrite();
        if (!err) err = LockText();
        if (!err) {
            // Size() prefers text_ over pending_, the same choice LockText made for data_, so
            // length and pointer belong together.
            const std::uint64_t size = Size();
            err = WriteBytes(*copy.GetStorage(), data_, static_cast<std::uint32_t>(size));
            UnlockText();
        }
        copy.EndIO();
        // A failing close counts as a failed write, but an earlier error is the one reported.
        const ErrCode closed = copy.Close(true);
        if (!err) err = closed;
    }
    if (err) {
        copy.Delete();
        return err;
    }
    // The state changes only after a complete write, so a failure leaves the store in memory as
    // before. The memory text stays and still serves reads.
    ownFile_.CopyPath(copy);
    inFile_ = true;
    ownsCopy_ = true;
    return 0;
}

// The path handed out may be that of the store's own copy, which is deleted by Reset or the
// destructor, so callers must finish with it first.
ErrCode BackEndStore::GetFile(HVWFileInfo& file) {
    if (!inFile_)
        if (ErrCode err = SaveToTempFile()) return err;
    file.CopyPath(CurrentFile());
    return 0;
}

ErrCode BackEndStore::CopyTo(HVWStorageRecord& record) {
    // Data held in memory, or loaded now, goes in one piece; a file too large to load goes in blocks.
    if (!text_.empty() || !pending_.empty() || !inFile_ || LoadFile() == 0) {
        if (ErrCode err = LockText()) return err;
        const std::uint64_t size = text_.empty() ? pending_.size() : text_.size();
        const ErrCode err = WriteBytes(record, data_, static_cast<std::uint32_t>(size));
        UnlockText();
        return err;
    }
    // Reached only when LoadFile failed, so nothing is in memory. With 2500 bytes the loop below
    // moves 1024, 1024 and 452.
    HVWFileInfo& file = CurrentFile();
    if (ErrCode err = file.Open(false)) return err;
    ErrCode err = file.BeginRead();
    std::uint64_t left = err ? 0 : file.GetFileSizeOrZero();
    std::string block;
    while (!err && left > 0) {
        const std::uint32_t n = left < kCopyBlockBytes ? static_cast<std::uint32_t>(left) : kCopyBlockBytes;
        err = ReadBytes(*file.GetStorage(), block, n);
        if (!err) err = WriteBytes(record, block.data(), n);
        left -= n;
    }
    file.EndIO();
    file.Close(false);
    return err;
}

ErrCode BackEndStore::Commit() {
    // Pending text becomes the main text unless a file was loaded, whose contents are already in
    // text_.
    if (!loaded_ && !pending_.empty()) text_ = pending_;
    // Without a source, or with a copy already made, there is nothing to detach.
    if (ownsCopy_ || !source_) return 0;
    if (loaded_) {
        // text_ holds the whole file, so memory takes over and no copy is written, even when that
        // file was empty.
        inFile_ = false;
    } else {
        HVWFileInfo copy;
        if (ErrCode err = MakeTempFile(copy)) return err;
        if (ErrCode err = copy.CopyFileFrom(*source_)) {
            copy.Delete();
            return copy.ReportFileError(err);
        }
        ownFile_.CopyPath(copy);
        ownsCopy_ = true;
        inFile_ = true;
    }
    // Dropped last, because MakeTempFile names the copy after the source and CopyFileFrom reads
    // it.
    source_.reset();
    return 0;
}

ErrCode BackEndStore::Reset(const std::string& text) {
    EndRead();
    text_.clear();
    loaded_ = false;
    if (inFile_ && ownsCopy_) DeleteOwnCopy();
    inFile_ = false;
    ownsCopy_ = false;
    source_.reset();
    // Commit below copies this into text_; with source_ and loaded_ cleared it does nothing else.
    pending_ = text;
    return Commit();
}

ErrCode BackEndStore::DetectLineEnds(std::uint32_t& code) {
    if (ErrCode err = BeginRead()) return err;
    HVWStorageRecord& in = *readStorage_;
    code = kLineEndingWindows;
    ErrCode result = 0;
    for (;;) {
        unsigned char byte = 0;
        if (ErrCode err = ReadRaw(in, &byte, 1)) {
            // Running out of data is the normal end for text without a line end, so only other
            // errors are returned.
            if (!IsErrEndOfData(err)) result = err;
            break;
        }
        if (byte == '\n') {
            code = kLineEndingUnix;
            break;
        }
        if (byte == '\r') {
            unsigned char next = 0;
            // One more byte separates CR LF from a lone CR; a CR as the very last byte counts as
            // the Mac form.
            const ErrCode err = ReadRaw(in, &next, 1);
            if (err && !IsErrEndOfData(err)) result = err;
            code = !err && next == '\n' ? kLineEndingWindows : kLineEndingMac;
            break;
        }
    }
    EndRead();
    return result;
}

bool BackEndStore::HasWindowsLineEnds() {
    std::uint32_t code = kLineEndingUnix;
    return DetectLineEnds(code) == 0 && code == kLineEndingWindows;
}

ErrCode BackEndStore::NormaliseLineEnds() {
    // The first line end alone decides, and a failed detection counts as "not Windows", so the
    // rewrite goes ahead.
    if (HasWindowsLineEnds()) return 0;
    if (ErrCode err = LockText()) return err;
    const std::uint64_t size = text_.empty() ? pending_.size() : text_.size();
    // Every line, however long, ends in CR LF; a line ends at CR, LF or CR LF, and the last one at the end
    // of the data.
    const std::string newLine = NewLineString();
    std::string output;
    // Leaves room for one extra byte per 32 plus a final CR LF; text with shorter lines just makes
    // the string grow.
    output.reserve(static_cast<std::size_t>(size + size / 32 + 2));
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char c = data_[i];
        if (c != '\r' && c != '\n') continue;
        output.append(data_ + lineStart, i - lineStart);
        output += newLine;
        // Skips the LF of a pair so that it does not add an empty line: "a\r\nb" gives two lines,
        // while "a\n\nb" keeps its empty one.
        if (c == '\r' && i + 1 < size && data_[i + 1] == '\n') ++i;
        lineStart = i + 1;
    }
    if (lineStart < size) {
        output.append(data_ + lineStart, static_cast<std::size_t>(size) - lineStart);
        output += newLine;
    }
    // Must come before Reset, which clears the string data_ points into.
    UnlockText();
    return Reset(output);
}
