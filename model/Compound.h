// The model's tagged-chunk store: named byte chunks keyed by four-character tags, embedded in every
// connection table. The model reads and writes its own chunks here (calculation results, coordinates); the
// document layer serialises the whole store.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/ErrorCodes.h"
#include "platform/StorageRecord.h"

class HVWMemIO;

class Compound {
public:
    Compound() = default;

    bool HasChunk(std::uint32_t tag) const;
    // Copies the chunk's bytes; 'XFnd' when the tag is missing (bytes left unchanged).
    ErrCode GetChunkData(std::uint32_t tag, std::string& bytes) const;
    // Loads the chunk's bytes into `io` for reading; its storage record takes the store's byte-order tag.
    // 'XFnd' when the tag is missing.
    ErrCode GetChunkIO(std::uint32_t tag, HVWMemIO& io) const;
    // Stores the bytes as the chunk's data, replacing old data; a new tag is appended.
    void SetChunkData(std::uint32_t tag, std::string bytes);
    void RemoveChunk(std::uint32_t tag);

    std::size_t CountChunks() const { return chunks_.size(); }
    void Clear() { chunks_.clear(); }

    // Byte order of the stored chunk data (little-endian for everything the control writes).
    std::uint32_t byteOrderTag = kByteOrderLittleEndian;

private:
    const std::string* Find(std::uint32_t tag) const;

    std::vector<std::pair<std::uint32_t, std::string>> chunks_;  // in the order first stored
};
