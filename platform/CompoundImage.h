// The serial form of a model's chunk store as the model and structure columns of the typed tables hold it:
// a 16-byte header (version, byte-order tag, atom and bond counts, chunk count, a reserved word) and the
// chunks in ascending tag order, each as tag, length and data with a pad byte after an odd length. The
// columns look into a cell value through it without needing the model library.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/ErrorCodes.h"
#include "platform/StorageRecord.h"

class CompoundImage {
public:
    // The version of every store made or fully read here.
    static constexpr std::int16_t kCurrentVersion = 20579;

    CompoundImage() = default;
    // Builds the store from its serial form; never fails (a truncated chunk keeps the bytes that are there,
    // fewer than 16 bytes give an empty store).
    static CompoundImage FromData(std::string_view bytes);
    std::string Serialize() const;

    bool HasChunk(std::uint32_t tag) const { return chunks.count(tag) != 0; }
    // The chunk's bytes; 'XFnd' when the tag is missing (bytes left unchanged).
    ErrCode GetChunkData(std::uint32_t tag, std::string& bytes) const;
    void SetChunkData(std::uint32_t tag, std::string bytes) { chunks[tag] = std::move(bytes); }
    void RemoveChunk(std::uint32_t tag) { chunks.erase(tag); }
    bool IsBigEndian() const { return byteOrderTag != kByteOrderLittleEndian; }
    // The formula of the atoms of the 'symb' chunk (four bytes per atom); empty without that chunk.
    std::string GetFormula() const;

    std::int16_t version = kCurrentVersion;
    std::uint32_t byteOrderTag = kByteOrderLittleEndian;
    std::int16_t atomCount = 0;
    std::int16_t bondCount = 0;
    std::int16_t reserved = 0;
    std::map<std::uint32_t, std::string> chunks;
};

// Symbol counts as a formula text: "C", then "H", then the other symbols in ascending byte order, then "*",
// "+" and "-" (or "_"); each symbol followed by its count when the count is above 1.
std::string FormatFormula(const std::map<std::string, std::int64_t>& counts);

// Reads a store that follows a stream header the caller has read (the record's version and byte-order tag
// are the header's); `length` counts the bytes from the start of that header. On success `serialForm` is
// the store's serial form.
using CompoundStreamReader = ErrCode (*)(HVWStorageRecord& record, std::int64_t length,
                                         std::string& serialForm);
// The reader in use: the built-in one reads the current version and answers 'XVer' for older stores, until
// the file layer registers its reader of every version. A null reader restores the built-in one.
void SetCompoundStreamReader(CompoundStreamReader reader);
ErrCode ReadCompoundStream(HVWStorageRecord& record, std::int64_t length, std::string& serialForm);
// The built-in reader of current-version stores.
ErrCode ReadCurrentCompoundStream(HVWStorageRecord& record, std::int64_t length, std::string& serialForm);
