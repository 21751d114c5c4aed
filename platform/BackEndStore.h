// The store behind a large piece of calculation data (in practice the whole text of a formatted checkpoint
// file). The data lies in memory, in a temporary copy of the store's own or in a file that belongs to someone
// else (the file the user opened); the store moves between these forms on request and hands out read
// streams over the data wherever it lies.
//
// Where the data is, in order of precedence: the text when it is not empty; else the pending text (handed
// to Reset) when it is not empty; else, when the data lies in a file, the own copy when the store made one
// and otherwise the source file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ErrorCodes.h"
#include "platform/FileIO.h"

class HVWStorageRecord;

// Line-ending codes: the platform codes of the storage records' byte-order tag.
constexpr std::uint32_t kLineEndingWindows = 0x444E4957; // 'WIND': CR LF (also no line break at all)
constexpr std::uint32_t kLineEndingMac = 0x4D414320;     // 'MAC ': a lone CR
constexpr std::uint32_t kLineEndingUnix = 0x4D4F5446;    // 'MOTF': a lone LF

// The most data a store loads into memory; a larger file is refused with the out-of-memory error.
constexpr std::uint64_t kBackEndStoreMaxBytes = std::uint64_t{1} << 30;

class BackEndStore {
public:
    // An empty store in memory.
    BackEndStore();
    // A store over `file`, which stays the caller's: the data lies in that file until the store commits.
    explicit BackEndStore(const HVWFileInfo& file);
    BackEndStore(const BackEndStore&) = delete;
    BackEndStore& operator=(const BackEndStore&) = delete;
    // Deletes the store's own temporary copy; a source file is left alone.
    virtual ~BackEndStore();

    // In memory: whether the text is not empty; in a file: whether the file exists and opens for reading.
    bool HasData();
    std::uint64_t Size();

    // Makes the data available in memory at TextData() until the matching UnlockText; calls nest.
    ErrCode LockText();
    void UnlockText();
    const char* TextData() const { return data_; }

    // A read over the data through ReadStorage(), from its start, until EndRead.
    ErrCode BeginRead();
    HVWStorageRecord* ReadStorage() const { return readStorage_; }
    void EndRead();

    // Fills `file` with the path of a file holding the data, writing the store's own temporary copy first
    // when the data is only in memory.
    ErrCode GetFile(HVWFileInfo& file);
    // Writes all of the data to the record.
    ErrCode CopyTo(HVWStorageRecord& record);
    // Detaches the store from its source file: the data moves into memory (when it was loaded) or into a
    // temporary copy of the store's own.
    ErrCode Commit();
    // Replaces the data by `text`, held in memory.
    ErrCode Reset(const std::string& text);

    // The first line end of the data: kLineEndingWindows for CR LF and for data without a line end,
    // kLineEndingMac for a CR followed by anything else or ending the data, kLineEndingUnix for a lone LF.
    ErrCode DetectLineEnds(std::uint32_t& code);
    bool HasWindowsLineEnds();
    // Rewrites the data with CR LF after every line (lines of any length; the last line gets one too),
    // unless it already has Windows line ends.
    ErrCode NormaliseLineEnds();

    // The extension of the store's own temporary copy (with its dot; ".tmp" unless set).
    void SetExtension(std::u16string extension) { extension_ = std::move(extension); }
    const std::u16string& GetExtension() const { return extension_; }
    bool IsInFile() const { return inFile_; }
    bool OwnsCopy() const { return ownsCopy_; }
    // The store's own copy (meaningful while OwnsCopy()).
    const HVWFileInfo& OwnFile() const { return ownFile_; }

private:
    HVWFileInfo& CurrentFile();
    // Reads the current file into the text and sets the loaded flag; a failure clears the text.
    ErrCode LoadFile();
    // Writes the own temporary copy of in-memory data; nothing when the data already lies in a file.
    ErrCode SaveToTempFile();
    // Creates a new, empty temporary file for the own copy (exclusively, under an unguessable name made from
    // the source's name or "Untitled-") and points `file` at it.
    ErrCode MakeTempFile(HVWFileInfo& file);
    void DeleteOwnCopy();

    HVWFileInfo ownFile_;
    std::string text_;
    const char* data_ = nullptr;
    HVWStorageRecord* readStorage_ = nullptr;
    HVWFileInfo* readFile_ = nullptr; // the file of a file read in progress
    bool inFile_ = false;
    std::unique_ptr<HVWMemIO> memReader_;
    std::u16string extension_ = u".tmp";
    bool ownsCopy_ = false;
    bool loaded_ = false;
    std::unique_ptr<HVWFileInfo> source_;
    std::string pending_;
    std::int32_t lockCount_ = 0;
};

// The store that calculation results keep their checkpoint text in.
class TextBackEndStore : public BackEndStore {
public:
    using BackEndStore::BackEndStore;
};
