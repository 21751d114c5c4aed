// The stored form of R-group tables in the core's archive stream. Counts are unsigned little-endian
// fields of 1, 2 or 4 bytes; a table that does not fit them is refused before anything is written, and a
// stored table is read into an emptied table that is emptied again when the reading fails.
#include <cstdint>
#include <stdexcept>

#include "chemcore/rgroup/mkRGroup.h"
#include "hvutil/hvArchive.h"

namespace {

constexpr std::uint8_t kTableVersion = 1;
constexpr std::size_t kMaxCount16 = 0xFFFF;
constexpr std::size_t kMaxCount8 = 0xFF;
// The fewest bytes each stored item takes: a set (size and length), a group (attachment count, value
// count, tag count), a name (its length byte), a set pair (key and two sets), a value (the superatom's
// atom record starts with more than one byte), a tag.
constexpr std::uint64_t kMinSetBytes = 6;
constexpr std::uint64_t kMinGroupBytes = 5;
constexpr std::uint64_t kMinNameBytes = 1;
constexpr std::uint64_t kMinSetPairBytes = 2 + 2 * kMinSetBytes;
constexpr std::uint64_t kMinValueBytes = 1;
constexpr std::uint64_t kTagBytes = 4;

[[noreturn]] void Overflow() {
    throw std::runtime_error("Serialization overflow");
}

void WriteU8(hvArchive& archive, std::uint32_t value) {
    const std::uint8_t byte = static_cast<std::uint8_t>(value);
    archive.Write(&byte, 1);
}

void WriteU16(hvArchive& archive, std::uint32_t value) {
    const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)};
    archive.Write(bytes, 2);
}

void WriteU32(hvArchive& archive, std::uint32_t value) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16),
                                   static_cast<std::uint8_t>(value >> 24)};
    archive.Write(bytes, 4);
}

std::uint32_t ReadU8(hvArchive& archive) {
    std::uint8_t byte = 0;
    archive.Read(&byte, 1);
    return byte;
}

std::uint32_t ReadU16(hvArchive& archive) {
    std::uint8_t bytes[2] = {};
    archive.Read(bytes, 2);
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8;
}

std::uint32_t ReadU32(hvArchive& archive) {
    std::uint8_t bytes[4] = {};
    archive.Read(bytes, 4);
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// A count read from the stream must leave room for that many items of at least `itemBytes` each.
void CheckCount(const hvArchive& archive, std::uint32_t count, std::uint64_t itemBytes, const char* what) {
    const auto remaining = archive.RemainingBytes();
    if (remaining && static_cast<std::uint64_t>(count) * itemBytes > *remaining)
        throw std::runtime_error(std::string("Stream read error (") + std::to_string(count) + " " + what +
                                 " in " + std::to_string(*remaining) + " bytes)");
}

} // namespace

// ---- groups

void mkRGroup::Serialize(hvArchive& archive) {
    if (archive.IsReading()) {
        ClearValues();
        m_hCodes.clear();
        m_attachCount = static_cast<std::int32_t>(ReadU8(archive));
        const std::uint32_t values = ReadU16(archive);
        CheckCount(archive, values, kMinValueBytes, "values");
        for (std::uint32_t i = 0; i < values; ++i) {
            m_values.emplace_back();
            m_values.back().Serialize(archive);
        }
        const std::uint32_t tags = ReadU16(archive);
        CheckCount(archive, tags, kTagBytes, "tags");
        m_tags.reserve(tags);
        for (std::uint32_t i = 0; i < tags; ++i)
            m_tags.push_back(ReadU32(archive));
        return;
    }
    if (m_attachCount < 0 || static_cast<std::size_t>(m_attachCount) > kMaxCount8) Overflow();
    if (m_values.size() > kMaxCount16 || m_tags.size() > kMaxCount16) Overflow();
    WriteU8(archive, static_cast<std::uint32_t>(m_attachCount));
    WriteU16(archive, static_cast<std::uint32_t>(m_values.size()));
    for (mkSuperatom& value : m_values)
        value.Serialize(archive);
    WriteU16(archive, static_cast<std::uint32_t>(m_tags.size()));
    for (std::uint32_t tag : m_tags)
        WriteU32(archive, tag);
}

// ---- tables

void mkRGroupTable::Serialize(hvArchive& archive) {
    if (archive.IsReading())
        ReadFrom(archive);
    else
        WriteTo(archive);
}

void mkRGroupTable::WriteTo(hvArchive& archive) {
    // Every count is checked before the first byte goes out, so a refused table leaves nothing behind.
    if (m_ties.size() > kMaxCount16 || m_groups.size() > kMaxCount16) Overflow();
    if (m_numToName.size() > kMaxCount8 || m_setPairs.size() > kMaxCount8) Overflow();
    for (const mkRGroup& group : m_groups)
        if (group.m_attachCount < 0 || static_cast<std::size_t>(group.m_attachCount) > kMaxCount8 ||
            group.m_values.size() > kMaxCount16 || group.m_tags.size() > kMaxCount16)
            Overflow();

    WriteU8(archive, kTableVersion);
    WriteU16(archive, static_cast<std::uint32_t>(m_ties.size()));
    for (mkSet& tie : m_ties)
        mkSerializeSet(archive, tie);
    WriteU16(archive, static_cast<std::uint32_t>(m_groups.size()));
    for (mkRGroup& group : m_groups)
        group.Serialize(archive);
    WriteU8(archive, static_cast<std::uint32_t>(m_numToName.size()));
    for (const auto& entry : m_numToName)
        archive.WriteString(entry.second);
    WriteU8(archive, static_cast<std::uint32_t>(m_setPairs.size()));
    for (auto& [key, pair] : m_setPairs) {
        WriteU16(archive, static_cast<std::uint32_t>(key) & 0xFFFF);
        mkSerializeSet(archive, pair.first);
        mkSerializeSet(archive, pair.second);
    }
    archive.Mark(">");
}

void mkRGroupTable::ReadFrom(hvArchive& archive) {
    Clear();
    try {
        ReadU8(archive); // the class version; every version reads alike
        const std::uint32_t ties = ReadU16(archive);
        CheckCount(archive, ties, kMinSetBytes, "tie sets");
        for (std::uint32_t i = 0; i < ties; ++i) {
            m_ties.emplace_back(-1);
            mkSerializeSet(archive, m_ties.back());
        }
        const std::uint32_t groups = ReadU16(archive);
        CheckCount(archive, groups, kMinGroupBytes, "groups");
        for (std::uint32_t i = 0; i < groups; ++i) {
            m_groups.emplace_back(0);
            m_groups.back().Serialize(archive);
        }
        const std::uint32_t names = ReadU8(archive);
        CheckCount(archive, names, kMinNameBytes, "names");
        for (std::uint32_t i = 0; i < names; ++i) {
            std::string name;
            archive.ReadString(name);
            m_numToName[static_cast<std::int32_t>(i)] = name;
            m_nameToNum.emplace(name, static_cast<std::int32_t>(i));
        }
        const std::uint32_t pairs = ReadU8(archive);
        CheckCount(archive, pairs, kMinSetPairBytes, "set pairs");
        for (std::uint32_t i = 0; i < pairs; ++i) {
            const std::int32_t key = static_cast<std::int32_t>(ReadU16(archive));
            SetPair pair{mkSet(-1), mkSet(-1)};
            mkSerializeSet(archive, pair.first);
            mkSerializeSet(archive, pair.second);
            m_setPairs[key] = std::move(pair);
        }
        archive.Mark(">");
    } catch (...) {
        Clear();
        throw;
    }
}
