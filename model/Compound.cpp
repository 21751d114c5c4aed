/*
 * Keeps the chunks in a flat list that is searched from the front. A tag occurs at most once,
 * because SetChunkData overwrites a match before it would append. Readers get their bytes through
 * Find and report a missing tag as an error.
 */
#include "model/Compound.h"

#include "platform/FileIO.h"

// The pointer leads into chunks_, so it must not be kept across a call that adds or removes
// chunks.
const std::string* Compound::Find(std::uint32_t tag) const {
    for (const auto& chunk : chunks_)
        if (chunk.first == tag) return &chunk.second;
    return nullptr;
}

bool Compound::HasChunk(std::uint32_t tag) const { return Find(tag) != nullptr; }

ErrCode Compound::GetChunkData(std::uint32_t tag, std::string& bytes) const {
    const std::string* data = Find(tag);
    if (!data) return ErrNotFound();
    bytes = *data;
    return 0;
}

ErrCode Compound::GetChunkIO(std::uint32_t tag, HVWMemIO& io) const {
    const std::string* data = Find(tag);
    if (!data) return ErrNotFound();
    io.BeginRead(*data);
    io.GetStorage()->byteOrderTag = byteOrderTag;
    return 0;
}

void Compound::SetChunkData(std::uint32_t tag, std::string bytes) {
    for (auto& chunk : chunks_) {
        if (chunk.first == tag) {
            chunk.second = std::move(bytes);
            return;
        }
    }
    chunks_.emplace_back(tag, std::move(bytes));
}

void Compound::RemoveChunk(std::uint32_t tag) {
    for (auto it = chunks_.begin(); it != chunks_.end(); ++it) {
        if (it->first == tag) {
            // The erase makes the iterator invalid, so the loop has to end here.
            chunks_.erase(it);
            return;
        }
    }
}
