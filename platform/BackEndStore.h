// The byte store behind large calculation texts, kept in memory, with line-ending detection and conversion.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ErrorCodes.h"

class HVWStorageRecord;
class HVWMemIO;

// Line-ending codes: the platform codes of the storage records' byte-order tag.
constexpr std::uint32_t kLineEndingWindows = 0x444E4957;  // 'DNIW': CR LF (also no line break at all)
constexpr std::uint32_t kLineEndingMac = 0x4D414320;      // 'MAC ': a lone CR
constexpr std::uint32_t kLineEndingUnix = 0x4D4F5446;     // 'MOTF': a lone LF

class BackEndStore {
public:
    BackEndStore();
    explicit BackEndStore(std::string text);
    virtual ~BackEndStore();

    // Makes a read stream over the whole data available from its start.
    virtual ErrCode BeginRead();
    HVWStorageRecord* GetReadStream();
    std::int64_t GetSize() const { return static_cast<std::int64_t>(data_.size()); }
    void EndRead();
    // Makes `text` the whole content.
    virtual ErrCode Reset(const std::string& text);
    const std::string& Data() const { return data_; }

    // Sets `code` from the first line break; 0 or the read error. A store that cannot be read leaves it.
    ErrCode DetectLineEnding(std::uint32_t& code);
    bool IsWindowsLineEnding();
    // Rewrites the text with CR LF after every line; the old text stays unless the whole text was read.
    ErrCode ConvertToCRLF();

private:
    std::string data_;
    std::unique_ptr<HVWMemIO> reader_;
};
