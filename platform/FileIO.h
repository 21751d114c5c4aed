// I/O objects: a place bytes come from or go to, owning the storage record a reader or writer moves them
// through. HVWFileInfo is a file addressed by volume, directory and file name with a buffered FileStorage;
// HVWMemIO is an in-memory byte string with a MemIOStorage. Also the path helpers around them.
//
// Saving through OpenPath(path, true) never touches the old file until the save is complete: the bytes go
// to a temporary file created exclusively beside the target, which replaces the target when the file is
// closed (with flush) after a transfer without write failures. A failed save, or Close(false), leaves the
// old file untouched and removes the temporary file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "compat/fs/Fs.h"
#include "platform/ErrorCodes.h"
#include "platform/StorageRecord.h"

constexpr std::uint32_t kFileTypeFolder = 0x46446972; // 'FDir'
constexpr std::uint32_t kFileTypeText = 0x54455854;   // 'TEXT'
constexpr std::uint32_t kFileBufferSize = 2048;

class HVWIO {
public:
    HVWIO() = default;
    HVWIO(const HVWIO&) = delete;
    HVWIO& operator=(const HVWIO&) = delete;
    virtual ~HVWIO();
    virtual HVWStorageRecord* GetStorage();

protected:
    std::unique_ptr<HVWStorageRecord> storage_;
};

class HVWFileInfo;

class FileStorage : public HVWStorageRecord {
public:
    explicit FileStorage(HVWFileInfo* owner) : owner_(owner) {}
    ~FileStorage() override;

    ErrCode Close() override;
    ErrCode Rewind() override;
    ErrCode GetRemaining(std::int64_t& count) override;
    ErrCode GetSize(std::int64_t& size) override;
    ErrCode Read(std::string& bytes, std::uint32_t count) override;
    ErrCode Write(const void* bytes, std::uint32_t count) override;
    ErrCode Flush() override;

private:
    HVWFileInfo* owner_;
};

// The by-handle facts of a file.
struct HVWFileInformation {
    std::uint32_t attributes = 0; // 0x10 folder, 0x01 read-only, 0x80 normal
    std::uint64_t creationTime = 0, lastAccessTime = 0, lastWriteTime = 0; // FILETIME units
    std::uint32_t volumeSerialNumber = 0;
    std::uint64_t fileSize = 0;
    std::uint32_t numberOfLinks = 0;
    std::uint64_t fileIndex = 0;
};

class HVWFileInfo : public HVWIO {
public:
    // The transfer block of a running transfer.
    struct TransferBlock {
        std::uint64_t remaining = 0; // file bytes not yet delivered, buffered ones included
        std::uint32_t position = 0;  // read position in the buffer
        std::uint32_t count = 0;     // valid bytes (reading) or waiting bytes (writing)
        bool writing = false;        // started by BeginWrite: `count` bytes wait to be written
        unsigned char buffer[kFileBufferSize];
    };

    HVWFileInfo();
    ~HVWFileInfo() override;

    // Paths.
    std::u16string GetFullPath() const;
    std::u16string GetFolderPath() const;
    const std::u16string& GetFileName() const { return fileName; }
    void SetFileName(std::u16string_view name) { fileName = name; }
    void CopyPath(const HVWFileInfo& other);
    void CopyFrom(const HVWFileInfo& other);
    std::unique_ptr<HVWFileInfo> Clone() const;
    ErrCode SetPath(std::uint32_t kind, std::u16string_view path);
    ErrCode SetFolder(std::uint32_t kind, std::u16string_view folder);
    ErrCode SetToTempFolder();
    ErrCode SetToModuleFolder();
    ErrCode SetToWindowsFolder();
    ErrCode MoveToDataFolderParent(std::u16string_view name);

    // Files.
    ErrCode Open(bool forWriting);
    ErrCode Close(bool flush);
    bool IsOpen() const { return handle.IsOpen(); }
    ErrCode OpenPath(std::u16string_view path, bool forWriting);
    ErrCode Create();
    ErrCode Delete();
    bool Exists() const;
    ErrCode CopyFileFrom(const HVWFileInfo& source);
    ErrCode GetFileInformation();
    std::uint64_t GetFileSizeOrZero();
    ErrCode Seek(std::int64_t distance, int method);
    ErrCode FlushWrites();
    ErrCode BeginRead();
    ErrCode BeginWrite();
    ErrCode EndIO();
    ErrCode DetermineFileType();
    ErrCode ReportFileError(ErrCode code) const;
    ErrCode FindSupportFile(int listId, int item, bool create);

    std::u16string volume, directory, fileName;
    std::int32_t isTemplateFile = 0;
    std::uint32_t fileType = 0;
    compat::fs::File handle;
    bool forWriting = false;
    HVWFileInformation fileInformation;
    std::int32_t filterIndex = 0;
    std::unique_ptr<TransferBlock> buffer;

private:
    friend class FileStorage;
    // Records a failed write of the running save, so that closing does not commit it.
    ErrCode NoteWrite(ErrCode err);
    // Writes the bytes waiting in the buffer, without asking the system to sync.
    ErrCode WriteWaiting();
    void DiscardPendingSave();

    // Set while a save through OpenPath writes to a temporary file: the target path and the temporary's.
    std::u16string saveTarget_;
    std::u16string saveTemp_;
    ErrCode saveError_ = 0; // first write failure of the running save
};

class HVWMemIO;

class MemIOStorage : public HVWStorageRecord {
public:
    explicit MemIOStorage(HVWMemIO* owner) : owner_(owner) {}

    ErrCode Close() override { return 0; }
    ErrCode Rewind() override;
    ErrCode GetRemaining(std::int64_t& count) override;
    ErrCode GetSize(std::int64_t& size) override;
    ErrCode Read(std::string& bytes, std::uint32_t count) override;
    ErrCode Write(const void* bytes, std::uint32_t count) override;
    ErrCode Flush() override { return 0; }
    // Reads up to `count` of the unread bytes as Read would, without copying them: the view stays valid
    // while the owner lives and is neither written nor reset.
    std::string_view ReadInPlace(std::uint64_t count);

private:
    HVWMemIO* owner_;
};

class HVWMemIO : public HVWIO {
public:
    HVWMemIO() = default;
    ~HVWMemIO() override;

    void Reset();
    void BeginWrite();
    void BeginRead(std::string_view bytes);

    std::string buffer;
    std::int64_t unread = 0; // bytes not yet read from the end of the buffer
};

// Free functions.
bool FileExists(std::u16string_view path);
bool DirectoryExists(std::u16string_view path);
bool IsDirectoryPathA(std::string_view path);
void DeleteFileIfExists(std::u16string_view path);
// Opens a C stream with the runtime's mode letters ("rb", "wb", ...); null on failure.
std::FILE* OpenCFile(std::u16string_view path, std::u16string_view mode);
std::string GetTempDirectory();
std::u16string GetTempDirectoryW();

// Lets the user choose a folder for `target` (kept name, new folder). `initial` may be null. Cancelling is
// ErrCancelled. The prompt is a text or a string-table id.
ErrCode ChooseFolder(HVWFileInfo& target, const HVWFileInfo* initial, std::u16string_view prompt);
ErrCode ChooseFolder(HVWFileInfo& target, const HVWFileInfo* initial, int promptId);

// The system's folder browser: given the owner window's title text, sets `folder` and returns 0, or returns
// ErrCancelled when closed without a choice. Tests and desktop back-ends install their own; the default
// (headless) one answers ErrCancelled.
using FolderBrowser = std::function<ErrCode(std::u16string_view title, std::u16string& folder)>;
void SetFolderBrowser(FolderBrowser browser); // an empty function restores the default
