// The abstract byte stream under every binary reader and writer, its version and byte-order header, the
// readers and writers of numbers, points, rectangles and length-prefixed strings, and the fixed-point and
// decimal formatting shared by text values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ErrorCodes.h"

// The byte-order tag of little-endian data: the bytes "DNIW" stored big-endian.
constexpr std::uint32_t kByteOrderLittleEndian = 0x444E4957;
// The tag given to old, tagless (big-endian) records: 'MAC '.
constexpr std::uint32_t kByteOrderBigEndian = 0x4D414320;

class HVWStorageRecord {
public:
    HVWStorageRecord();

    virtual ErrCode Close() = 0;
    virtual ErrCode Rewind() = 0;
    virtual ErrCode GetRemaining(std::int64_t& count) = 0;
    virtual ErrCode GetSize(std::int64_t& size) = 0;
    // Replaces `bytes` by the next `count` bytes; end of data is ErrEndOfData and leaves `bytes` unchanged.
    virtual ErrCode Read(std::string& bytes, std::uint32_t count) = 0;
    virtual ErrCode Write(const void* bytes, std::uint32_t count) = 0;
    virtual ErrCode Flush();
    virtual ~HVWStorageRecord();

    void ResetHeader();
    // True when the data follow the little-endian tag.
    bool IsLittleEndian() const { return byteOrderTag == kByteOrderLittleEndian; }

    std::int16_t version = 0;
    std::uint32_t byteOrderTag = kByteOrderLittleEndian;
    std::string name;

protected:
    HVWStorageRecord(const HVWStorageRecord&) = default;
    HVWStorageRecord& operator=(const HVWStorageRecord&) = default;
};

struct HVWRect {
    std::int32_t top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const HVWRect&) const = default;
};

struct HVWPoint {
    std::int32_t x = 0, y = 0;
    bool operator==(const HVWPoint&) const = default;
};

struct HVWPoint3D {
    double x = 0, y = 0, z = 0;
    bool operator==(const HVWPoint3D&) const = default;
};

using HVWPointList = std::vector<HVWPoint3D>;

// Header.
ErrCode ReadStorageHeader(HVWStorageRecord& record, std::int16_t minVersion, std::int16_t maxVersion,
                          std::int16_t tagFromVersion);
ErrCode WriteStorageHeader(HVWStorageRecord& record, std::int16_t version);

// Readers; a failed read leaves the destination unchanged. Record order: as stored under the little-endian
// tag, byte-reversed otherwise.
ErrCode ReadBytes(HVWStorageRecord& record, std::string& bytes, std::uint32_t count);
ErrCode ReadRaw(HVWStorageRecord& record, void* buffer, std::uint32_t count); // null buffer: skip
ErrCode SkipBytes(HVWStorageRecord& record, std::uint32_t count);
ErrCode ReadShort(std::int16_t& value, HVWStorageRecord& record);
ErrCode ReadLong(std::int32_t& value, HVWStorageRecord& record);
ErrCode ReadLongArray(std::int32_t* values, std::uint32_t count, HVWStorageRecord& record);
ErrCode ReadBigEndianLong(HVWStorageRecord& record, std::int32_t& value);
ErrCode ReadDouble(double& value, HVWStorageRecord& record);
ErrCode ReadDoubleArray(double* values, std::uint32_t count, HVWStorageRecord& record);
ErrCode ReadFloatAsDouble(double& value, HVWStorageRecord& record);
ErrCode ReadPoint3f(double* xyz, HVWStorageRecord& record); // three doubles
ErrCode ReadRect(HVWRect& rect, HVWStorageRecord& record);
ErrCode ReadPoint16(HVWPoint& point, HVWStorageRecord& record);
ErrCode ReadLengthPrefixedString(HVWStorageRecord& record, std::string& text);
ErrCode ReadLengthPrefixedStringCopy(HVWStorageRecord& record, std::string& text);
ErrCode ReadPointArray(HVWPointList& points, HVWStorageRecord& record);
// The table readers' callback form of ReadLengthPrefixedString.
ErrCode ReadLengthPrefixedStringCallback(HVWStorageRecord& record, std::string& text);

// Counts read from the data. A reader checks a count with RecordMayHold before it allocates anything for it,
// allocates RecordUpfrontCount items at once and grows as the items arrive, so that memory follows the bytes
// really present also when the record cannot tell its size (a stream): a damaged count then fails at the end
// of the data, having cost no more than the data.
// Bytes a reader may allocate at once for items whose number it read from a record that cannot tell its size.
constexpr std::uint32_t kRecordReadStep = 1u << 20;
// False when the record knows that fewer than `bytes` bytes are left; a record that cannot tell passes.
bool RecordMayHold(HVWStorageRecord& record, std::uint64_t bytes);
// How many of `count` items, each taking `itemBytes` bytes in the record, to allocate before reading them:
// all of them when the record knows they are there, else as many as fill kRecordReadStep bytes.
std::size_t RecordUpfrontCount(HVWStorageRecord& record, std::uint64_t count, std::uint64_t itemBytes);

// Writers; each returns the first error of the record's Write.
ErrCode WriteBytes(HVWStorageRecord& record, const void* bytes, std::uint32_t count);
ErrCode WriteStringBytes(HVWStorageRecord& record, const std::string& bytes);
ErrCode WriteCRLF(HVWStorageRecord& record);
ErrCode WriteShort(std::int16_t value, HVWStorageRecord& record);
ErrCode WriteLong(std::int32_t value, HVWStorageRecord& record);
ErrCode WriteLongArray(const std::int32_t* values, std::uint32_t count, HVWStorageRecord& record);
ErrCode WriteBigEndianLong(HVWStorageRecord& record, std::int32_t value);
ErrCode WriteDouble(double value, HVWStorageRecord& record);
ErrCode WriteDoubleArray(const double* values, std::uint32_t count, HVWStorageRecord& record);
ErrCode WriteDoubleAsFloat(double value, HVWStorageRecord& record);
ErrCode WritePoint3f(const double* xyz, HVWStorageRecord& record);
ErrCode WriteRect(const HVWRect& rect, HVWStorageRecord& record);
ErrCode WriteLengthPrefixedBytes(HVWStorageRecord& record, const void* bytes, std::uint32_t count);
ErrCode WriteLengthPrefixedString(HVWStorageRecord& record, const std::string& text);
ErrCode WritePointArray(const HVWPointList& points, HVWStorageRecord& record);

// Numbers.
// x in 16.16 fixed point, rounded half away from zero; values beyond the 32-bit range saturate, NaN gives 0.
std::int32_t DoubleToFixed16(double x);
// Decimal text of x with `decimals` digits after the point, independent of the process locale.
std::string FormatFixed(double x, int decimals);
std::string FormatFixedPadded(double x, int width, int decimals, bool padRight);
// Direction of (x, y) from the rectangle's centre in whole degrees clockwise from straight up.
int PointToAngle(const HVWRect& rect, std::int32_t x, std::int32_t y);
