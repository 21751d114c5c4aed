/*
 * Reads, writes and rearranges named columns of doubles, 32-bit integers or raw bytes. A list is
 * written as a storage header, a count and then each property as tagged items; it is read from
 * that form, from an older untagged one, or from both, and the storage version tells
 * NamedProperty::Read which to expect. Each length or count from the stream passes through
 * ReadLength before it sizes a buffer or a skip. Numeric values lie as plain bytes in a
 * std::string, so valueType alone says how to cut them up.
 */
#include "model/objects/NamedPropertyList.h"

#include <cstring>

#include "model/records/Compound.h"
#include "platform/FileIO.h"
#include "platform/FourCC.h"
#include "platform/StorageRecord.h"

namespace {

// The parameter type accepts only four characters and the terminator, so a tag of another length
// does not compile.
constexpr std::uint32_t T(const char (&s)[5]) {
    return MakeFourCC(s);
}

// A count or length from the stream, checked against the bytes left.
ErrCode ReadLength(HVWStorageRecord& s, std::uint32_t& out, std::uint64_t unit = 1) {
    std::int32_t v = 0;
    if (ErrCode err = ReadLong(v, s)) return err;
    std::int64_t left = 0;
    if (ErrCode err = s.GetRemaining(left)) return err;
    // The unit is the least number of bytes each counted thing takes. With 20 bytes left and a
    // unit of 8, a count of 2 passes (16) and 3 fails (24). The sign is tested first, as a
    // negative count would turn huge in the cast.
    if (v < 0 || static_cast<std::uint64_t>(v) * unit > static_cast<std::uint64_t>(left))
        return ErrEndOfData();
    out = static_cast<std::uint32_t>(v);
    return 0;
}

ErrCode ReadData(HVWStorageRecord& s, std::uint32_t type, std::uint32_t length, std::string& data) {
    if (type == T("doub")) {
        // Only whole values are kept: a length of 20 gives two doubles, and the other 4 bytes are
        // skipped below so that the stream stands at the next item. Reading into a separate buffer
        // leaves `data` as it was on failure.
        std::string raw(length / 8 * 8, '\0');
        if (ErrCode err = ReadDoubleArray(reinterpret_cast<double*>(raw.data()), length / 8, s)) return err;
        if (ErrCode err = SkipBytes(s, length % 8)) return err;
        data = std::move(raw);
        return 0;
    }
    if (type == T("long")) {
        std::string raw(length / 4 * 4, '\0');
        if (ErrCode err = ReadLongArray(reinterpret_cast<std::int32_t*>(raw.data()), length / 4, s))
            return err;
        if (ErrCode err = SkipBytes(s, length % 4)) return err;
        data = std::move(raw);
        return 0;
    }
    data.clear();
    return length ? ReadBytes(s, data, length) : 0;
}

template <class T> void ReorderValues(std::string& data, const std::vector<std::int32_t>& map) {
    const std::size_t n = data.size() / sizeof(T);
    // Positions that no map entry names stay zero. Values 10, 20, 30 with the map 2, 0, 1 become
    // 20, 30, 10; if two entries name one position, the later wins.
    std::string out(data.size(), '\0');
    for (std::size_t i = 0; i < n && i < map.size(); ++i) {
        const std::int32_t to = map[i];
        if (to < 0 || static_cast<std::size_t>(to) >= n) continue;
        std::memcpy(&out[static_cast<std::size_t>(to) * sizeof(T)], &data[i * sizeof(T)], sizeof(T));
    }
    data = std::move(out);
}

} // namespace

ErrCode NamedProperty::SetData(const void* bytes, std::size_t length, std::uint32_t type) {
    // With null bytes only the type changes; the old data stays and the length is ignored.
    if (bytes) data.assign(static_cast<const char*>(bytes), length);
    valueType = type;
    return 0;
}

ErrCode NamedProperty::GetElement(void* out, std::size_t index, std::size_t size) const {
    // The index counts in units of `size`, so index 2 with size 8 needs 24 bytes. The size is not
    // compared with valueType; the caller must pass the width of the stored type.
    if (data.size() < (index + 1) * size) return ErrInvalidData();
    std::memcpy(out, data.data() + index * size, size);
    return 0;
}

ErrCode NamedProperty::Write(HVWStorageRecord& s) const {
    if (data.empty()) return ErrNotFound();
    // The 3 counts the tagged items: 'pnam', 'pTYP' and 'data'. The type must precede the data,
    // because Read decodes the data by the type it has seen so far.
    const std::int32_t items[] = {3, static_cast<std::int32_t>(T("pnam")),
                                  static_cast<std::int32_t>(name.size())};
    for (std::int32_t v : items)
        if (ErrCode err = WriteLong(v, s)) return err;
    if (ErrCode err = WriteStringBytes(s, name)) return err;
    for (std::int32_t v : {static_cast<std::int32_t>(T("pTYP")), 4, static_cast<std::int32_t>(valueType),
                           static_cast<std::int32_t>(T("data")), static_cast<std::int32_t>(data.size())})
        if (ErrCode err = WriteLong(v, s)) return err;
    return WriteStringBytes(s, data);
}

ErrCode NamedProperty::Read(HVWStorageRecord& s) {
    std::uint32_t length = 0;
    // The older form has no tags and a fixed order: name length, name, type, data length, data.
    if (s.version <= 0) {
        if (ErrCode err = ReadLength(s, length)) return err;
        if (ErrCode err = ReadBytes(s, name, length)) return err;
        std::int32_t type = 0;
        if (ErrCode err = ReadLong(type, s)) return err;
        valueType = static_cast<std::uint32_t>(type);
        if (ErrCode err = ReadLength(s, length)) return err;
        return ReadData(s, valueType, length, data);
    }
    std::uint32_t items = 0;
    // An item takes at least 8 bytes, its tag and its length, hence the unit.
    if (ErrCode err = ReadLength(s, items, 8)) return err;
    for (std::uint32_t k = 0; k < items; ++k) {
        std::int32_t tag = 0;
        if (ErrCode err = ReadLong(tag, s)) return err;
        if (ErrCode err = ReadLength(s, length)) return err;
        const auto t = static_cast<std::uint32_t>(tag);
        // The data ends the property whatever the item count says, so it has to be the last item
        // written.
        if (t == T("data")) return ReadData(s, valueType, length, data);
        if (t == T("pnam")) {
            name.clear();
            if (length)
                if (ErrCode err = ReadBytes(s, name, length)) return err;
        } else if (t == T("pTYP") && length >= 4) {
            std::int32_t type = 0;
            if (ErrCode err = ReadLong(type, s)) return err;
            valueType = static_cast<std::uint32_t>(type);
            // A type item longer than 4 bytes is stepped over in full, which keeps the next tag
            // aligned; a shorter one falls to the branch below and is skipped whole.
            if (ErrCode err = SkipBytes(s, length - 4)) return err;
        } else if (length) {
            // Skipping unknown tags by their length lets a stream carry further items without
            // failing.
            if (ErrCode err = SkipBytes(s, length)) return err;
        }
    }
    return 0;
}

void NamedProperty::Reorder(const std::vector<std::int32_t>& map) {
    if (valueType == T("doub"))
        ReorderValues<double>(data, map);
    else if (valueType == T("long"))
        ReorderValues<std::int32_t>(data, map);
}

NamedProperty* NamedPropertyList::Find(const std::string& propertyName) const {
    // Add does not check for duplicates; the first property with the name is found. The list keeps
    // ownership of it.
    for (const auto& p : properties)
        if (p->name == propertyName) return p.get();
    return nullptr;
}

ErrCode NamedPropertyList::WriteToCompound(Compound& compound) const {
    compound.SetChunkData(T("pnam"), name);
    HVWMemIO io;
    io.BeginWrite();
    HVWStorageRecord& s = *io.GetStorage();
    if (ErrCode err = WriteStorageHeader(s, 1)) return err;
    if (ErrCode err = WriteLong(static_cast<std::int32_t>(properties.size()), s)) return err;
    for (const auto& p : properties)
        if (ErrCode err = p->Write(s)) return err;
    // Reached only when each property was written, so a failure, such as ErrNotFound from a
    // property without data, returns before this chunk is stored.
    compound.PutChunkIO(io, T("pMPo"));
    return 0;
}

ErrCode NamedPropertyList::ReadFromCompound(Compound& compound) {
    if (compound.HasChunk(T("pnam")))
        if (ErrCode err = compound.GetChunkData(T("pnam"), name)) return err;
    // Appends to the properties already in the list. On an error those read so far stay in it.
    auto readAll = [&](HVWStorageRecord& s) -> ErrCode {
        std::uint32_t count = 0;
        if (ErrCode err = ReadLength(s, count, 4)) return err;
        for (std::uint32_t k = 0; k < count; ++k) {
            auto p = std::make_unique<NamedProperty>();
            if (ErrCode err = p->Read(s)) return err;
            Add(std::move(p));
        }
        return 0;
    };
    HVWMemIO io;
    if (compound.GetChunkIO(T("pMPr"), io) == 0) {
        HVWStorageRecord& s = *io.GetStorage();
        // Set by hand, as this chunk is read without a storage header; version 0 sends
        // NamedProperty::Read to the older form.
        s.version = 0;
        std::uint32_t skip = 0;
        if (ErrCode err = ReadLength(s, skip)) return err;
        if (ErrCode err = SkipBytes(s, skip)) return err;
        if (ErrCode err = readAll(s)) return err;
        // The chunk is removed only after a full read; an error leaves it in the compound.
        compound.RemoveChunk(T("pMPr"));
    }
    if (compound.GetChunkIO(T("pMPo"), io) == 0) {
        HVWStorageRecord& s = *io.GetStorage();
        if (ErrCode err = ReadStorageHeader(s, 1, 1, 1)) return err;
        if (ErrCode err = readAll(s)) return err;
        compound.RemoveChunk(T("pMPo"));
    }
    return 0;
}

void NamedPropertyList::Reorder(const std::vector<std::int32_t>& map) {
    for (const auto& p : properties)
        p->Reorder(map);
}
