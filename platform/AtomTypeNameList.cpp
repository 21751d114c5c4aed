/*
 * Stores atom type names and their atom numbers on a record and reads them back. A list is a
 * 32-bit entry count followed by the entries; an entry is a length-prefixed name, a 32-bit count
 * and that many 16-bit numbers. Writing validates before the first byte, and reading checks each
 * count against the record before relying on it.
 */
#include "platform/AtomTypeNameList.h"

#include <limits>

#include "platform/StorageRecord.h"

bool AtomTypeNameEntry::FitsStoredForm() const {
    for (std::int32_t n : numbers)
        if (n < std::numeric_limits<std::int16_t>::min() || n > std::numeric_limits<std::int16_t>::max())
            return false;
    return numbers.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()) &&
           name.size() <= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());
}

ErrCode AtomTypeNameEntry::Write(HVWStorageRecord& record) const {
    if (!FitsStoredForm()) return ErrInvalidData();
    if (ErrCode err = WriteLengthPrefixedString(record, name)) return err;
    if (ErrCode err = WriteLong(static_cast<std::int32_t>(numbers.size()), record)) return err;
    for (std::int32_t n : numbers)
        if (ErrCode err = WriteShort(static_cast<std::int16_t>(n), record)) return err;
    return 0;
}

ErrCode AtomTypeNameEntry::Read(HVWStorageRecord& record) {
    std::string readName;
    if (ErrCode err = ReadLengthPrefixedStringCopy(record, readName)) return err;
    std::int32_t count = 0;
    if (ErrCode err = ReadLong(count, record)) return err;
    if (count < 0) return ErrInvalidData();
    // Three numbers need 6 bytes. Widening before the multiplication matters: the largest count,
    // 2147483647, doubled would overflow 32 bits.
    if (!RecordMayHold(record, 2 * static_cast<std::uint64_t>(count))) return ErrInvalidData();
    std::vector<std::int32_t> read;
    read.reserve(RecordUpfrontCount(record, static_cast<std::uint64_t>(count), 2));
    for (std::int32_t k = 0; k < count; ++k) {
        std::int16_t v = 0;
        if (ErrCode err = ReadShort(v, record)) return err;
        read.push_back(v);
    }
    // Reached only after every read has succeeded, which keeps the entry unchanged on failure.
    // Numbers are appended: an entry holding 4 that reads 7 and 9 ends with 4, 7, 9.
    name = std::move(readName);
    numbers.insert(numbers.end(), read.begin(), read.end());
    return 0;
}

ErrCode AtomTypeNameList::Write(HVWStorageRecord& record) const {
    if (entries.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
        return ErrInvalidData();
    // Checks all entries before the count is written; otherwise a bad later entry would be found
    // with the count and earlier entries already on the record.
    for (const AtomTypeNameEntry& e : entries)
        if (!e.FitsStoredForm()) return ErrInvalidData();
    if (ErrCode err = WriteLong(static_cast<std::int32_t>(entries.size()), record)) return err;
    for (const AtomTypeNameEntry& e : entries)
        if (ErrCode err = e.Write(record)) return err;
    return 0;
}

ErrCode AtomTypeNameList::Read(HVWStorageRecord& record) {
    std::int32_t count = 0;
    if (ErrCode err = ReadLong(count, record)) return err;
    if (count < 0) return ErrInvalidData();
    // Every entry takes at least its name length and its count.
    if (!RecordMayHold(record, 8 * static_cast<std::uint64_t>(count))) return ErrInvalidData();
    for (std::int32_t k = 0; k < count; ++k) {
        // A fresh entry for each pass keeps a partly read one out of the list.
        AtomTypeNameEntry entry;
        if (ErrCode err = entry.Read(record)) return err;
        entries.push_back(std::move(entry));
    }
    return 0;
}
