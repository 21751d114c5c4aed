/*
 * Moves bytes between callers and either a disk file or a string in memory, and builds, splits and
 * probes the paths that lead to them. A transfer on a file starts with BeginRead or BeginWrite,
 * which set up a transfer block; the storage record then fills or drains that block through the
 * owner's handle, and EndIO writes what still waits and drops the block. Ending a transfer does
 * not finish a save: Close does that, by renaming the temporary file over its target if no write
 * failed. The records hold a plain pointer to their owner and keep their state in it, so they must
 * not outlive it.
 */
#include "platform/FileIO.h"

#include <algorithm>
#include <cstring>

#include "compat/resources/Resources.h"
#include "compat/text/Text.h"
#include "platform/FileTypeFilters.h"
#include "platform/IndexedStrings.h"
#include "platform/PreferenceSettings.h"

namespace fs = compat::fs;

namespace {

bool EndsWithSeparator(std::u16string_view s) {
    return !s.empty() && (s.back() == u'\\' || s.back() == u'/');
}

// Folds A to Z only; accented and other non-ASCII letters compare by exact code unit.
char16_t FoldCase(char16_t c) {
    return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (FoldCase(a[k]) != FoldCase(b[k])) return false;
    return true;
}

// A read-only folder gets 0x10 | 0x01 = 0x11. The normal flag 0x80 is set only when neither of the
// others is, so it never appears combined with them.
void FillInformation(const fs::FileStat& st, HVWFileInformation& info) {
    info.attributes = (st.isFolder ? 0x10u : 0u) | (st.readOnly ? 0x01u : 0u);
    if (info.attributes == 0) info.attributes = 0x80u;
    info.creationTime = st.creationTime;
    info.lastAccessTime = st.accessTime;
    info.lastWriteTime = st.writeTime;
    info.volumeSerialNumber = st.volumeSerial;
    info.fileSize = st.size;
    info.numberOfLinks = st.linkCount;
    info.fileIndex = st.fileIndex;
}

// The one browser shared by the process. A function-local static is built on first use, so
// SetFolderBrowser also works when called during static initialisation.
FolderBrowser& Browser() {
    static FolderBrowser browser;
    return browser;
}

// Points `target` into `probe`'s folder + name; 0 when that folder exists, else the reported error.
ErrCode TrySupportFolder(HVWFileInfo& target, const HVWFileInfo& probe, std::u16string_view name,
                         bool& found) {
    target.volume = probe.volume;
    target.directory = probe.directory;
    if (!EndsWithSeparator(target.directory)) target.directory += u'\\';
    target.directory += name;
    target.directory += u'\\';
    // Holds the folder without the target's file name, so that an error text names the folder that
    // was looked for. The target itself keeps the tried path even when the try fails.
    HVWFileInfo candidate;
    candidate.volume = target.volume;
    candidate.directory = target.directory;
    fs::Attributes attributes;
    if (int err = fs::GetAttributes(target.GetFolderPath(), attributes))
        return candidate.ReportFileError(err);
    if (!attributes.isFolder) return candidate.ReportFileError(fs::kErrFileNotFound);
    found = true;
    return 0;
}

} // namespace

// ---- HVWIO ----

HVWIO::~HVWIO() = default;

// Null until the first BeginRead or BeginWrite makes a record. The I/O object keeps ownership.
HVWStorageRecord* HVWIO::GetStorage() {
    return storage_.get();
}

// ---- HVWFileInfo: paths ----

HVWFileInfo::HVWFileInfo() = default;

// Closing an open file here flushes it, which also commits a running save that had no write
// failure. The block is dropped before the storage record, because the record's destructor calls
// back into this object and must find nothing left to write. The record is held by the base class
// and would otherwise be destroyed after the members it uses.
HVWFileInfo::~HVWFileInfo() {
    if (handle.IsOpen()) Close(true);
    DiscardPendingSave();
    buffer.reset();
    // The storage record refers to this object; it goes first.
    storage_.reset();
}

// With no volume and no directory the result is the bare file name, a relative path; GetFolderPath
// gives a single backslash in that case.
std::u16string HVWFileInfo::GetFullPath() const {
    std::u16string path = volume + directory;
    if (!path.empty() && !EndsWithSeparator(path)) path += u'\\';
    return path + fileName;
}

std::u16string HVWFileInfo::GetFolderPath() const {
    std::u16string path = volume + directory;
    if (!EndsWithSeparator(path)) path += u'\\';
    return path;
}

void HVWFileInfo::CopyPath(const HVWFileInfo& other) {
    volume = other.volume;
    directory = other.directory;
    fileName = other.fileName;
}

// Copies the description of the file, not its use: the open handle, the transfer block, the
// storage record and a running save stay with `other`. A clone therefore starts closed.
void HVWFileInfo::CopyFrom(const HVWFileInfo& other) {
    CopyPath(other);
    fileType = other.fileType;
    forWriting = other.forWriting;
    fileInformation = other.fileInformation;
    isTemplateFile = other.isTemplateFile;
}

std::unique_ptr<HVWFileInfo> HVWFileInfo::Clone() const {
    auto copy = std::make_unique<HVWFileInfo>();
    copy->CopyFrom(*this);
    return copy;
}

// Any other kind is refused before the path fields are touched. The extension is joined back to
// the name, so `fileName` holds both.
ErrCode HVWFileInfo::SetPath(std::uint32_t kind, std::u16string_view path) {
    if (kind != kFileTypeText) return ErrCannotComplete();
    fs::SplitParts parts = fs::SplitPath(path);
    volume = parts.drive;
    directory = parts.directory;
    fileName = parts.name + parts.extension;
    return 0;
}

ErrCode HVWFileInfo::SetFolder(std::uint32_t kind, std::u16string_view folder) {
    if (kind != kFileTypeText) return ErrCannotComplete();
    std::u16string path(folder);
    // Without the separator the last folder would run into the file name: folder "C:\data" and
    // name "a.txt" would be split as "C:\dataa.txt".
    if (!EndsWithSeparator(path)) path += u'\\';
    return SetPath(kind, path + fileName);
}

ErrCode HVWFileInfo::SetToTempFolder() {
    return SetFolder(kFileTypeText, GetTempDirectoryW());
}

ErrCode HVWFileInfo::SetToModuleFolder() {
    std::u16string path;
    if (int err = fs::ModuleFilePath(path)) return ReportFileError(err);
    auto slash = path.find_last_of(u"\\/");
    return SetFolder(kFileTypeText,
                     slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1));
}

ErrCode HVWFileInfo::SetToWindowsFolder() {
    std::u16string folder = fs::WindowsFolder();
    if (folder.empty()) return ReportFileError(fs::kErrPathNotFound);
    return SetFolder(kFileTypeText, folder);
}

// The path stays as it was when there is no such data folder or it has no parent.
ErrCode HVWFileInfo::MoveToDataFolderParent(std::u16string_view name) {
    std::u16string folder = GetDataFolder(name, false);
    if (!folder.empty()) {
        std::u16string parent = ParentFolder(folder);
        if (!parent.empty()) return SetFolder(kFileTypeText, parent);
    }
    return ErrCannotComplete();
}

// ---- HVWFileInfo: files ----

ErrCode HVWFileInfo::Open(bool writing) {
    forWriting = writing;
    // Writing opens an existing file without emptying it, or creates a missing one; reading needs
    // the file to exist. This route writes straight into the file, unlike a save through OpenPath.
    int err = fs::OpenFile(GetFullPath(), writing ? fs::Access::ReadWrite : fs::Access::Read,
                           writing ? fs::Disposition::OpenAlways : fs::Disposition::OpenExisting, handle);
    if (err) return ReportFileError(err);
    GetFileInformation();
    return 0;
}

// Finishes the transfer in a fixed order: write and sync, close the handle, then rename or discard
// the temporary file. The first error met is the one returned, and the handle is closed even after
// a failed flush.
ErrCode HVWFileInfo::Close(bool flush) {
    ErrCode err = 0;
    bool complete = true; // every byte written so far reached the file
    bool waiting = buffer && buffer->writing && buffer->count > 0;
    if (forWriting) {
        if (flush) {
            if (buffer) err = FlushWrites();
        } else if (waiting) {
            // Without a flush the waiting bytes are lost, so the temporary file is not whole and
            // must not replace the target.
            complete = false;
        }
    }
    bool commit = !saveTemp_.empty() && complete && saveError_ == 0 && err == 0;
    // The new contents are synced before the rename, so that the target name is not given to data
    // the system has yet to store. A sync failure is noted like a failed write and turns the
    // commit into a discard.
    if (commit) err = NoteWrite(handle.Sync());
    if (handle.IsOpen()) {
        ErrCode closeErr = handle.Close();
        if (!err) err = closeErr;
    }
    if (!saveTemp_.empty()) {
        // A write that failed earlier in the save is reported here, even if closing the handle
        // went well.
        if (!err) err = saveError_;
        if (commit && !err) {
            // Uses the paths stored when the save began, because the public path fields may have
            // changed since. If the rename fails, the temporary file is deleted and the error
            // returned.
            err = fs::MoveFile(saveTemp_, saveTarget_, true);
            if (err) fs::DeleteFile(saveTemp_);
            saveTemp_.clear();
            saveTarget_.clear();
        } else {
            DiscardPendingSave();
        }
    }
    return err;
}

// Does nothing unless a save is running. The handle is closed before the deletion, since it still
// refers to the temporary file and Windows can refuse to delete a file that is open.
void HVWFileInfo::DiscardPendingSave() {
    if (saveTemp_.empty()) return;
    handle.Close();
    fs::DeleteFile(saveTemp_);
    saveTemp_.clear();
    saveTarget_.clear();
    saveError_ = 0;
}

// Passes `err` through, so a write can be wrapped in the call. Only the first failure of a running
// save is kept; a later success does not clear it, because the file may already lack bytes.
ErrCode HVWFileInfo::NoteWrite(ErrCode err) {
    if (err && !saveTemp_.empty() && saveError_ == 0) saveError_ = err;
    return err;
}

ErrCode HVWFileInfo::OpenPath(std::u16string_view path, bool writing) {
    if (ErrCode err = SetPath(kFileTypeText, path)) return err;
    if (!writing) {
        // The type is found before opening, so a missing file fails here with the plain error code
        // and no error text.
        if (ErrCode err = DetermineFileType()) return err;
        return Open(false);
    }
    // The old file stays as it is until the new one is complete (see Close).
    if (handle.IsOpen()) Close(false);
    // Removes what is left of an earlier save, so that its temporary file is not forgotten when
    // the new names are stored below.
    DiscardPendingSave();
    // Close flushes the block only when this is set.
    forWriting = true;
    std::u16string temp, target;
    if (int err = fs::CreateReplacementFile(GetFullPath(), handle, temp, target)) return ReportFileError(err);
    saveTemp_ = std::move(temp);
    saveTarget_ = std::move(target);
    saveError_ = 0;
    // The handle is open on the temporary file, so the facts gathered here are that file's, not
    // the target's.
    GetFileInformation();
    return 0;
}

// Makes sure the file exists and records its facts through a handle of its own; `handle` is not
// touched, and an existing file keeps its contents. A failed query only leaves the old facts in
// place.
ErrCode HVWFileInfo::Create() {
    fs::File file;
    int err = fs::OpenFile(GetFullPath(), forWriting ? fs::Access::ReadWrite : fs::Access::Read,
                           fs::Disposition::OpenAlways, file);
    if (err) return err;
    fs::FileStat st;
    if (file.Stat(st) == 0) FillInformation(st, fileInformation);
    return file.Close();
}

// If the deletion fails, the handle stays as it was.
ErrCode HVWFileInfo::Delete() {
    int err = fs::DeleteFile(GetFullPath());
    if (!err) handle.Close();
    return err;
}

bool HVWFileInfo::Exists() const {
    fs::Attributes attributes;
    return fs::GetAttributes(GetFullPath(), attributes) == 0;
}

ErrCode HVWFileInfo::CopyFileFrom(const HVWFileInfo& source) {
    return fs::CopyFile(source.GetFullPath(), GetFullPath(), false);
}

// An open handle is asked directly; otherwise the file is opened just for the query. On failure
// the earlier facts are kept.
ErrCode HVWFileInfo::GetFileInformation() {
    fs::FileStat st;
    if (handle.IsOpen()) {
        if (int err = handle.Stat(st)) return err;
    } else {
        fs::File file;
        if (int err = fs::OpenFile(GetFullPath(), fs::Access::Read, fs::Disposition::OpenExisting, file))
            return err;
        if (int err = file.Stat(st)) return err;
    }
    FillInformation(st, fileInformation);
    return 0;
}

std::uint64_t HVWFileInfo::GetFileSizeOrZero() {
    std::uint64_t size = 0;
    return handle.Size(size) == 0 ? size : 0;
}

ErrCode HVWFileInfo::Seek(std::int64_t distance, int method) {
    // Waiting bytes belong at the current position, so they are written before it moves.
    if (forWriting && buffer && buffer->writing && buffer->count > 0)
        if (ErrCode err = WriteWaiting()) return err;
    std::int64_t position = 0;
    if (int err = handle.Seek(distance, method, position)) return err;
    // Success means the new position equals `distance`, so this fits seeks counted from the start
    // of the file, as BeginRead and Rewind make them.
    return position == distance ? 0 : fs::kErrSeek;
}

ErrCode HVWFileInfo::WriteWaiting() {
    if (!buffer || !buffer->writing || buffer->count == 0) return 0;
    if (ErrCode err = NoteWrite(handle.Write(buffer->buffer, buffer->count))) return err;
    // Cleared only after a successful write; after a failure the bytes still count as waiting.
    buffer->count = 0;
    return 0;
}

// Goes further than WriteWaiting by asking the system to sync. A block that is reading has nothing
// to sync and gives 0.
ErrCode HVWFileInfo::FlushWrites() {
    if (!buffer) return 0;
    if (ErrCode err = WriteWaiting()) return err;
    return buffer->writing ? NoteWrite(handle.Sync()) : 0;
}

// Fixes the number of bytes to deliver from the file size at this moment. A size that cannot be
// read counts as 0, so the first Read then answers ErrEndOfData.
ErrCode HVWFileInfo::BeginRead() {
    if (!storage_) storage_ = std::make_unique<FileStorage>(this);
    storage_->ResetHeader();
    storage_->name = compat::text::Narrow(fileName);
    std::uint64_t size = GetFileSizeOrZero();
    if (ErrCode err = Seek(0, 0)) return err;
    buffer = std::make_unique<TransferBlock>();
    buffer->remaining = size;
    return 0;
}

// Neither seeks nor truncates: bytes go where the handle stands. A block left from an earlier
// transfer is replaced without being written, so call EndIO on that transfer first.
ErrCode HVWFileInfo::BeginWrite() {
    if (!storage_) storage_ = std::make_unique<FileStorage>(this);
    storage_->ResetHeader();
    storage_->name = compat::text::Narrow(fileName);
    buffer = std::make_unique<TransferBlock>();
    buffer->writing = true;
    return 0;
}

// The file stays open and the storage record is kept for the next transfer; only the block goes.
ErrCode HVWFileInfo::EndIO() {
    return storage_ ? storage_->Close() : 0;
}

// Sets the type code, the template flag and the one-based filter index from the attributes and the
// extension. A folder returns early and leaves the flag and the index as they were. A name without
// a dot gets type 0; one whose extension no filter has stays kFileTypeText.
ErrCode HVWFileInfo::DetermineFileType() {
    fs::Attributes attributes;
    if (int err = fs::GetAttributes(GetFullPath(), attributes)) return err;
    if (attributes.isFolder) {
        fileType = kFileTypeFolder;
        return 0;
    }
    filterIndex = 0;
    isTemplateFile = 0;
    // The extension is taken from the file name, so that a dot in a folder name does not make one.
    auto dot = fileName.rfind(u'.');
    if (dot == std::u16string::npos) {
        fileType = 0;
        return 0;
    }
    std::u16string extension = fileName.substr(dot + 1);
    fileType = kFileTypeText;
    const FileTypeFilterList* list = GetFileTypeFilterList();
    if (!list) return 0;
    bool ranOut = true;
    for (const FileTypeFilter* filter : *list) {
        if (!filter || !filter->IsTemplateFormat()) continue;
        std::u16string first = filter->GetExtension(0);
        if (first.empty()) {
            // A template filter without a first extension ends the search, and the type stays
            // kFileTypeText without a look at the other filters.
            ranOut = false;
            break;
        }
        if (EqualsIgnoreCase(first, extension)) isTemplateFile = 1;
    }
    if (!ranOut) return 0;
    // There is no break, so the last matching filter wins: if those at positions 2 and 5 both
    // match, `filterIndex` becomes 6. Index 0 is left to mean that none matched.
    for (std::size_t k = 0; k < list->size(); ++k) {
        const FileTypeFilter* filter = (*list)[k];
        if (filter && filter->HasExtension(extension)) {
            fileType = filter->GetFileTypeCode(0);
            filterIndex = static_cast<std::int32_t>(k + 1);
        }
    }
    return 0;
}

// Code 0 passes through without setting an error text, so callers may hand over any result.
ErrCode HVWFileInfo::ReportFileError(ErrCode code) const {
    if (code == 0) return 0;
    std::u16string text = u"access to file " + GetFullPath() + u" failed because " + GetErrorMessage(code);
    return SetErrorTextW(code, text);
}

// Looks for the named folder in the Windows folder, then beside the data folder, then in the
// program module's folder, and stops at the first that exists. Each try points this object at the
// folder tried, so its path changes even when the search fails. Without `create`, the error
// returned comes from the last place tried.
ErrCode HVWFileInfo::FindSupportFile(int listId, int item, bool create) {
    std::u16string name;
    if (ErrCode err = TryLoadIndexedString(name, listId, item)) return err;
    HVWFileInfo probe;
    if (ErrCode err = probe.SetToWindowsFolder()) return err;
    bool found = false;
    ErrCode err = TrySupportFolder(*this, probe, name, found);
    if (found) return 0;
    if (probe.MoveToDataFolderParent(name) == 0) {
        err = TrySupportFolder(*this, probe, name, found);
        if (found) return 0;
    }
    if (ErrCode moduleErr = probe.SetToModuleFolder(); moduleErr == 0) {
        err = TrySupportFolder(*this, probe, name, found);
        if (found) return 0;
    } else {
        err = moduleErr;
    }
    if (create) {
        // `probe` still stands at the last place tried, normally the module's folder, so the new
        // folder is made there.
        std::u16string folder = probe.GetFolderPath() + name;
        int createErr = fs::CreateFolder(folder);
        if (createErr == 0) return SetFolder(kFileTypeText, folder);
        if (createErr == fs::kErrAlreadyExists || createErr == fs::kErrFileExists) {
            fs::Attributes attributes;
            // The name was taken after all. If it is a folder, success needs no SetFolder, because
            // the last try already pointed this object there; if it is a file, the folder cannot
            // be made.
            if (fs::GetAttributes(folder, attributes) == 0 && attributes.isFolder) return 0;
            return ErrCannotComplete();
        }
        return createErr;
    }
    return err;
}

// ---- FileStorage ----

FileStorage::~FileStorage() {
    // Named with its class because a virtual call in a destructor does not reach a derived
    // override. The owner must still be alive, as Close uses its block and handle.
    FileStorage::Close();
}

ErrCode FileStorage::Close() {
    // Bytes still waiting are written rather than dropped with the buffer.
    ErrCode err = owner_->WriteWaiting();
    owner_->buffer.reset();
    return err;
}

// Takes the file size afresh and forgets the buffered bytes, so reading restarts with a full
// count. It needs a running transfer; an empty file needs no seek.
ErrCode FileStorage::Rewind() {
    std::int64_t size = 0;
    if (ErrCode err = GetSize(size)) return err;
    auto* block = owner_->buffer.get();
    if (!block) return fs::kErrInvalidHandle;
    block->remaining = static_cast<std::uint64_t>(size);
    block->position = block->count = 0;
    if (size != 0) return owner_->Seek(0, 0);
    return 0;
}

ErrCode FileStorage::GetRemaining(std::int64_t& count) {
    if (!owner_->buffer) return fs::kErrInvalidHandle;
    count = static_cast<std::int64_t>(owner_->buffer->remaining);
    return 0;
}

ErrCode FileStorage::GetSize(std::int64_t& size) {
    std::uint64_t s = 0;
    if (int err = owner_->handle.Size(s)) return err;
    size = static_cast<std::int64_t>(s);
    return 0;
}

// Delivers exactly `n` bytes or an error, and sets `bytes` only on success. The buffer is used up
// first, whole blocks are then read straight into the result, and the rest comes from a refilled
// buffer. With 100 bytes buffered and n = 5000, 4900 are needed: 4096 are read directly and 804
// come from the refill.
ErrCode FileStorage::Read(std::string& bytes, std::uint32_t n) {
    auto* block = owner_->buffer.get();
    if (!block) return fs::kErrInvalidHandle;
    // At the end of the file even a request for 0 bytes is answered with ErrEndOfData.
    if (block->remaining == 0 || block->remaining < n) return ErrEndOfData();
    const std::uint64_t remainingAfter = block->remaining - n;
    std::uint32_t avail = block->count - block->position;
    std::string out;
    if (avail >= n) {
        out.assign(reinterpret_cast<const char*>(block->buffer) + block->position, n);
        block->position += n;
        block->remaining = remainingAfter;
        bytes = std::move(out);
        return 0;
    }
    out.reserve(n);
    out.assign(reinterpret_cast<const char*>(block->buffer) + block->position, avail);
    std::uint32_t need = n - avail;
    block->position = block->count = 0;
    if (need > kFileBufferSize) {
        std::uint32_t direct = need - need % kFileBufferSize;
        out.resize(avail + direct);
        std::size_t got = 0;
        if (int err = owner_->handle.Read(out.data() + avail, direct, got)) return err;
        if (got != direct) return ErrEndOfData();
        need %= kFileBufferSize;
    }
    // Reads ahead up to a full buffer but never past the expected end: what is left after this
    // request plus the part still needed. It is 0 only when the direct read took the last bytes.
    std::uint64_t refill = std::min<std::uint64_t>(kFileBufferSize, remainingAfter + need);
    if (refill > 0) {
        std::size_t got = 0;
        if (int err = owner_->handle.Read(block->buffer, static_cast<std::size_t>(refill), got)) return err;
        block->count = static_cast<std::uint32_t>(got);
        if (got < need) return ErrEndOfData();
    }
    out.append(reinterpret_cast<const char*>(block->buffer), need);
    // The refilled buffer starts with the bytes just delivered, so the next Read continues behind
    // them.
    block->position = need;
    block->remaining = remainingAfter;
    bytes = std::move(out);
    return 0;
}

ErrCode FileStorage::Write(const void* bytes, std::uint32_t n) {
    auto* block = owner_->buffer.get();
    if (!block) return fs::kErrInvalidHandle;
    // The waiting bytes go out first when the new ones do not fit behind them, which also keeps
    // the order when a large piece bypasses the buffer. With 2000 waiting and n = 100, the 2000
    // are written and the 100 wait; 1948 and 100 fill the buffer exactly and both wait.
    if (block->count > 0 && static_cast<std::uint64_t>(block->count) + n > kFileBufferSize)
        if (ErrCode err = owner_->WriteWaiting()) return err;
    if (n <= kFileBufferSize) {
        if (n) std::memcpy(block->buffer + block->count, bytes, n);
        block->count += n;
        return 0;
    }
    return owner_->NoteWrite(owner_->handle.Write(bytes, n));
}

ErrCode FileStorage::Flush() {
    return owner_->FlushWrites();
}

// ---- HVWMemIO ----

HVWMemIO::~HVWMemIO() {
    // The record is held by the base class and would otherwise outlive the buffer it refers to.
    storage_.reset();
}

void HVWMemIO::Reset() {
    buffer.clear();
    unread = 0;
}

// Makes a new storage record each time, so a pointer taken from GetStorage before this call is no
// longer valid; BeginRead does the same.
void HVWMemIO::BeginWrite() {
    storage_ = std::make_unique<MemIOStorage>(this);
    Reset();
}

void HVWMemIO::BeginRead(std::string_view bytes) {
    storage_ = std::make_unique<MemIOStorage>(this);
    // Copies the bytes, so the caller's memory may go away during the read.
    buffer.assign(bytes);
    unread = static_cast<std::int64_t>(buffer.size());
}

ErrCode MemIOStorage::Rewind() {
    owner_->unread = static_cast<std::int64_t>(owner_->buffer.size());
    return 0;
}

ErrCode MemIOStorage::GetRemaining(std::int64_t& count) {
    count = owner_->unread;
    return 0;
}

ErrCode MemIOStorage::GetSize(std::int64_t& size) {
    size = static_cast<std::int64_t>(owner_->buffer.size());
    return 0;
}

ErrCode MemIOStorage::Read(std::string& bytes, std::uint32_t n) {
    if (owner_->unread < static_cast<std::int64_t>(n)) return ErrEndOfData();
    // The read position is not stored but counted back from the end: 10 bytes with 4 unread start
    // at 6. Unlike the file record, a read of 0 bytes at the end succeeds.
    std::size_t start = owner_->buffer.size() - static_cast<std::size_t>(owner_->unread);
    bytes.assign(owner_->buffer, start, n);
    owner_->unread -= n;
    return 0;
}

// Gives a shorter view instead of an error when fewer bytes are left: with 4 unread and a count of
// 10 it returns 4 and leaves none.
std::string_view MemIOStorage::ReadInPlace(std::uint64_t count) {
    const std::uint64_t n =
        std::min<std::uint64_t>(count, static_cast<std::uint64_t>(std::max<std::int64_t>(owner_->unread, 0)));
    const std::size_t start = owner_->buffer.size() - static_cast<std::size_t>(owner_->unread);
    owner_->unread -= static_cast<std::int64_t>(n);
    return std::string_view(owner_->buffer).substr(start, static_cast<std::size_t>(n));
}

ErrCode MemIOStorage::Write(const void* bytes, std::uint32_t n) {
    if (n) owner_->buffer.append(static_cast<const char*>(bytes), n);
    // Appended bytes are unread as well, which keeps the read position in place: 10 bytes with 4
    // unread become 13 with 7, and reading still starts at 6.
    owner_->unread += n;
    return 0;
}

// ---- Free functions ----

bool FileExists(std::u16string_view path) {
    // A path that starts with a backslash, network paths included, is answered with false without
    // asking the file system.
    if (path.empty() || path.front() == u'\\') return false;
    fs::Attributes attributes;
    return fs::GetAttributes(path, attributes) == 0 && !attributes.isFolder;
}

bool DirectoryExists(std::u16string_view path) {
    if (path.empty() || path.front() == u'\\') return false;
    fs::Attributes attributes;
    return fs::GetAttributes(path, attributes) == 0 && attributes.isFolder;
}

bool IsDirectoryPathA(std::string_view path) {
    if (path.empty()) return false;
    std::u16string p = compat::text::Widen(path);
    // A drive root such as "C:\" keeps its backslash, because "C:" alone means the current folder
    // of that drive. Other paths lose one trailing backslash, and network paths get it back below.
    bool driveRoot = p.size() == 3 && p[1] == u':';
    if (!driveRoot && !p.empty() && p.back() == u'\\') p.pop_back();
    if (p.size() > 2 && p[0] == u'\\' && p[1] == u'\\') p += u'\\';
    fs::Attributes attributes;
    return fs::GetAttributes(p, attributes) == 0 && attributes.isFolder;
}

// Folders and paths with a leading backslash are left alone, since FileExists denies them. The
// result of the deletion is not reported.
void DeleteFileIfExists(std::u16string_view path) {
    if (FileExists(path)) fs::DeleteFile(path);
}

std::FILE* OpenCFile(std::u16string_view path, std::u16string_view mode) {
    if (path.empty() || mode.empty()) return nullptr;
    std::string m = compat::text::ToUtf8(mode);
    // The mode must start with r, w or a and hold only the listed letters; anything else gives
    // null before the file is touched.
    if (m.find_first_not_of("rwabt+x") != std::string::npos || m.find_first_of("rwa") != 0) return nullptr;
    m.erase(std::remove(m.begin(), m.end(), 't'), m.end());
    // The letter t is removed because it is not a standard fopen mode, and e asks the C library to
    // close the stream's descriptor on exec: "rt" becomes "re" and "wb" becomes "wbe".
    return std::fopen(fs::ToNativePath(path).c_str(), (m + "e").c_str());
}

std::u16string GetTempDirectoryW() {
    std::u16string folder = fs::TempFolder();
    // A path of 260 units or more is dropped, which leaves a single backslash as the result, as
    // does an empty one.
    if (folder.size() >= 260) folder.clear();
    if (!EndsWithSeparator(folder)) folder += u'\\';
    return folder;
}

std::string GetTempDirectory() {
    return compat::text::Narrow(GetTempDirectoryW());
}

// ---- Folder choice ----

void SetFolderBrowser(FolderBrowser browser) {
    Browser() = std::move(browser);
}

ErrCode ChooseFolder(HVWFileInfo& target, const HVWFileInfo* /*initial*/, std::u16string_view prompt) {
    // The NT-family path: the system's folder browser (the pick dialog of old systems is not needed here).
    std::u16string folder;
    // With no browser installed the choice counts as cancelled. On any error `target` keeps its
    // old folder.
    ErrCode err = Browser() ? Browser()(prompt, folder) : ErrCancelled();
    if (err) return err;
    return target.SetFolder(kFileTypeText, folder);
}

ErrCode ChooseFolder(HVWFileInfo& target, const HVWFileInfo* initial, int promptId) {
    std::u16string prompt;
    // An id without a string leaves the prompt empty rather than failing.
    if (auto text = compat::res::LoadString(static_cast<std::uint16_t>(promptId))) prompt = *text;
    return ChooseFolder(target, initial, prompt);
}
