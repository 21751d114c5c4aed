/*
 * Reads a record of tagged items into a working copy of the variant and moves the result over only
 * when the whole record was read. Each item is a four-character tag followed by its data, whose
 * form the tag decides. A later item of the same kind replaces an earlier one, and type follows
 * the value last read.
 */
#include "platform/HVWVariant.h"

#include "platform/FourCC.h"
#include "platform/StorageRecord.h"

HVWVariant::HVWVariant(const char* n) {
    if (n) name = n;
}

HVWVariant::~HVWVariant() = default;

namespace {

// A length from the stream, checked against the bytes that remain.
ErrCode ReadLengthChecked(HVWStorageRecord& record, std::uint32_t& length) {
    std::int32_t n = 0;
    if (ErrCode err = ReadLong(n, record)) return err;
    if (n < 0 || !RecordMayHold(record, static_cast<std::uint64_t>(n))) return ErrInvalidData();
    length = static_cast<std::uint32_t>(n);
    return 0;
}

} // namespace

ErrCode HVWVariant::Read(HVWStorageRecord& record) {
    if (ErrCode err = ReadStorageHeader(record, 1, 1, 1)) return err;
    HVWVariant v(*this);
    std::int32_t count = 0;
    if (ErrCode err = ReadLong(count, record)) return err;
    // Each item takes at least its 4-byte tag, so a count too large for the remaining bytes fails
    // before the loop. The product is 64-bit: 0x40000000 times 4 would wrap to 0 in 32 bits.
    if (count < 0 || !RecordMayHold(record, static_cast<std::uint64_t>(count) * 4)) return ErrInvalidData();
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t tagValue = 0;
        if (ErrCode err = ReadLong(tagValue, record)) return err;
        const std::uint32_t tag = static_cast<std::uint32_t>(tagValue);
        ErrCode err = 0;
        // An unknown tag is read as text with a length in front, like 'pnam', and leaves type
        // unchanged.
        if (tag == MakeFourCC("pnam") ||
            (tag != MakeFourCC("vCHR") && tag != MakeFourCC("vDBL") && tag != MakeFourCC("vFLT") &&
             tag != MakeFourCC("vINT") && tag != MakeFourCC("vLNG") && tag != MakeFourCC("vSRT"))) {
            std::uint32_t length = 0;
            std::string bytes;
            if ((err = ReadLengthChecked(record, length)) == 0 &&
                (err = ReadBytes(record, bytes, length)) == 0)
                (tag == MakeFourCC("pnam") ? v.name : v.text) = bytes;
        } else if (tag == MakeFourCC("vCHR")) {
            char c = 0;
            if ((err = ReadRaw(record, &c, 1)) == 0) v.value.c = c;
        } else if (tag == MakeFourCC("vDBL") || tag == MakeFourCC("vFLT")) {
            // Both tags are read as a double; 'vFLT' is then rounded to float precision.
            double d = 0;
            if ((err = ReadDouble(d, record)) == 0)
                v.value.d = tag == MakeFourCC("vFLT") ? static_cast<double>(static_cast<float>(d)) : d;
        } else {
            // A 'vSRT' item is also read as a 32-bit value and keeps the low 16 bits: 0x0001FFFF
            // becomes -1.
            std::int32_t l = 0;
            if ((err = ReadLong(l, record)) == 0) {
                if (tag == MakeFourCC("vSRT"))
                    v.value.s = static_cast<std::int16_t>(static_cast<std::uint16_t>(l & 0xFFFF));
                else
                    v.value.l = l;
            }
        }
        if (err) return err;
        if (tag != MakeFourCC("pnam") &&
            (tag == MakeFourCC("vCHR") || tag == MakeFourCC("vDBL") || tag == MakeFourCC("vFLT") ||
             tag == MakeFourCC("vINT") || tag == MakeFourCC("vLNG") || tag == MakeFourCC("vSRT")))
            v.type = tag;
    }
    name = std::move(v.name);
    text = std::move(v.text);
    type = v.type;
    value = v.value;
    return 0;
}
