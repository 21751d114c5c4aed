/*
 * Turns numbers, strings, points and rectangles into stored bytes and back, on top of the virtual
 * Read, Write and GetRemaining of a record. Reading starts with ReadStorageHeader, which sets the
 * version and byte order that later reads depend on. The readers of data funnel into ReadBytes,
 * which delivers the exact count or an error, and the writers end in WriteBytes. Sizes taken from
 * the data are compared with the bytes left where these are known. The last functions stand apart:
 * they convert and format numbers and turn a point into an angle.
 */
#include "platform/StorageRecord.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Stored lengths are signed 32-bit values, so this is the largest one that stays non-negative.
constexpr std::uint32_t kMaxReadCount = 0x7FFFFFFFu;

// Builds the value from its most significant byte down. The bytes 01 02 give 0x0201 when
// little-endian and 0x0102 otherwise.
std::uint64_t DecodeOrdered(const unsigned char* p, int size, bool littleEndian) {
    std::uint64_t v = 0;
    for (int k = 0; k < size; ++k) {
        int idx = littleEndian ? size - 1 - k : k;
        v = (v << 8) | p[idx];
    }
    return v;
}

// Puts the lowest byte first: 0x0102 in two bytes becomes 02 01.
void EncodeLittle(std::uint64_t v, int size, unsigned char* out) {
    for (int k = 0; k < size; ++k)
        out[k] = static_cast<unsigned char>(v >> (8 * k));
}

void EncodeBig(std::uint64_t v, int size, unsigned char* out) {
    for (int k = 0; k < size; ++k)
        out[size - 1 - k] = static_cast<unsigned char>(v >> (8 * k));
}

// Reads `size` bytes (at most 8) and decodes them in record order, or big-endian when `forceBig`.
ErrCode ReadOrdered(HVWStorageRecord& record, int size, std::uint64_t& value, bool forceBig = false) {
    unsigned char buf[8];
    if (ErrCode err = ReadRaw(record, buf, static_cast<std::uint32_t>(size))) return err;
    value = DecodeOrdered(buf, size, !forceBig && record.IsLittleEndian());
    return 0;
}

ErrCode ReadArray(HVWStorageRecord& record, std::uint32_t count, int size, std::string& bytes) {
    // Multiplied in 64 bits, because 0x40000000 items of 4 bytes would wrap to 0 in 32 bits and
    // pass the check.
    std::uint64_t total = static_cast<std::uint64_t>(count) * static_cast<std::uint64_t>(size);
    if (total > kMaxReadCount) return ErrEndOfData();
    return ReadBytes(record, bytes, static_cast<std::uint32_t>(total));
}

std::string FixedText(double v, int decimals) {
    // The largest double has 309 digits before the point, so 340 extra characters also cover the
    // sign and the point, and to_chars cannot run out of room.
    std::string buf(static_cast<std::size_t>(decimals) + 340, '\0');
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, decimals);
    buf.resize(static_cast<std::size_t>(res.ptr - buf.data()));
    return buf;
}

} // namespace

// ---- Counts from the data ----

bool RecordMayHold(HVWStorageRecord& record, std::uint64_t bytes) {
    std::int64_t remaining = 0;
    // An unknown size counts as enough, so a true result does not replace the error check on the
    // read that follows.
    if (record.GetRemaining(remaining) != 0) return true;
    return remaining >= 0 && static_cast<std::uint64_t>(remaining) >= bytes;
}

// Gives a count for reserving memory, never above the claimed one. With 240 bytes left and items
// of 24 bytes, a claimed 1000 yields 10; with an unknown size, one kRecordReadStep of data sets
// the limit.
std::size_t RecordUpfrontCount(HVWStorageRecord& record, std::uint64_t count, std::uint64_t itemBytes) {
    std::int64_t remaining = 0;
    const bool known = record.GetRemaining(remaining) == 0;
    const std::uint64_t perItem = itemBytes ? itemBytes : 1;
    const std::uint64_t fits = known ? (remaining > 0 ? static_cast<std::uint64_t>(remaining) : 0) / perItem
                                     : kRecordReadStep / perItem;
    return static_cast<std::size_t>(count < fits ? count : fits);
}

// ---- Record ----

HVWStorageRecord::HVWStorageRecord() {
    ResetHeader();
}
HVWStorageRecord::~HVWStorageRecord() = default;

// The base record has nothing to flush and reports success.
ErrCode HVWStorageRecord::Flush() {
    return 0;
}

void HVWStorageRecord::ResetHeader() {
    version = 0;
    byteOrderTag = kByteOrderLittleEndian;
}

// ---- Header ----

ErrCode ReadStorageHeader(HVWStorageRecord& record, std::int16_t minVersion, std::int16_t maxVersion,
                          std::int16_t tagFromVersion) {
    unsigned char v[2];
    if (ErrCode err = ReadRaw(record, v, 2)) return err;
    // The version is big-endian whatever the rest uses: the bytes 0x50 0x69 give 80 * 256 + 105 =
    // 20585. It stays set in the record even when the range check below fails.
    record.version = static_cast<std::int16_t>(static_cast<std::uint16_t>(v[0] * 256 + v[1]));
    if (record.version < minVersion || record.version > maxVersion) return ErrBadVersion();
    // Versions before tagFromVersion have no tag in the data, and their numbers are big-endian.
    if (record.version < tagFromVersion) {
        record.byteOrderTag = kByteOrderBigEndian;
        return 0;
    }
    std::uint64_t tag = 0;
    // The tag is forced to big-endian, because the record's order is not known until the tag has
    // been read.
    if (ErrCode err = ReadOrdered(record, 4, tag, true)) return err;
    record.byteOrderTag = static_cast<std::uint32_t>(tag);
    return 0;
}

// Writes 6 bytes, both fields big-endian to match ReadStorageHeader. The tag names little-endian,
// the order in which WriteLong and WriteDouble store their values. The record's own version and
// tag are not changed.
ErrCode WriteStorageHeader(HVWStorageRecord& record, std::int16_t version) {
    unsigned char buf[6];
    EncodeBig(static_cast<std::uint16_t>(version), 2, buf);
    EncodeBig(kByteOrderLittleEndian, 4, buf + 2);
    if (ErrCode err = WriteBytes(record, buf, 2)) return err;
    return WriteBytes(record, buf + 2, 4);
}

// ---- Readers ----

ErrCode ReadBytes(HVWStorageRecord& record, std::string& bytes, std::uint32_t count) {
    if (count > kMaxReadCount) return ErrEndOfData();
    std::int64_t remaining = 0;
    bool known = record.GetRemaining(remaining) == 0;
    if (known && (remaining < 0 || static_cast<std::uint64_t>(remaining) < count)) return ErrEndOfData();
    // A single read is enough when the size is known to fit or is small.
    if (known || count <= kRecordReadStep) {
        std::string got;
        if (ErrCode err = record.Read(got, count)) return err;
        if (got.size() != count) return ErrEndOfData();
        bytes = std::move(got);
        return 0;
    }
    std::string all;
    std::string piece;
    // With an unknown size, a large count is read in pieces, so a wrong length costs little more
    // memory than the data really present.
    for (std::uint32_t left = count; left > 0;) {
        std::uint32_t n = left < kRecordReadStep ? left : kRecordReadStep;
        if (ErrCode err = record.Read(piece, n)) return err;
        if (piece.size() != n) return ErrEndOfData();
        all += piece;
        left -= n;
    }
    bytes = std::move(all);
    return 0;
}

ErrCode ReadRaw(HVWStorageRecord& record, void* buffer, std::uint32_t count) {
    std::string bytes;
    if (ErrCode err = ReadBytes(record, bytes, count)) return err;
    // A null buffer means the bytes are read and dropped, which is how SkipBytes moves forward.
    if (buffer && count) std::memcpy(buffer, bytes.data(), count);
    return 0;
}

// Reads through the bytes instead of seeking, so skipping past the end is reported as an error.
ErrCode SkipBytes(HVWStorageRecord& record, std::uint32_t count) {
    return ReadRaw(record, nullptr, count);
}

ErrCode ReadShort(std::int16_t& value, HVWStorageRecord& record) {
    std::uint64_t v = 0;
    if (ErrCode err = ReadOrdered(record, 2, v)) return err;
    // Going through the 16-bit unsigned type restores the sign: 0xFFFF becomes -1.
    value = static_cast<std::int16_t>(static_cast<std::uint16_t>(v));
    return 0;
}

ErrCode ReadLong(std::int32_t& value, HVWStorageRecord& record) {
    std::uint64_t v = 0;
    if (ErrCode err = ReadOrdered(record, 4, v)) return err;
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return 0;
}

// The caller provides room for `count` values. The whole block is read before the first one is
// stored, so a failed read leaves them untouched.
ErrCode ReadLongArray(std::int32_t* values, std::uint32_t count, HVWStorageRecord& record) {
    std::string bytes;
    if (ErrCode err = ReadArray(record, count, 4, bytes)) return err;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    bool le = record.IsLittleEndian();
    for (std::uint32_t k = 0; k < count; ++k)
        values[k] = static_cast<std::int32_t>(static_cast<std::uint32_t>(DecodeOrdered(p + 4 * k, 4, le)));
    return 0;
}

// Ignores the record's byte order, for fields that are big-endian in any data.
ErrCode ReadBigEndianLong(HVWStorageRecord& record, std::int32_t& value) {
    std::uint64_t v = 0;
    if (ErrCode err = ReadOrdered(record, 4, v, true)) return err;
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return 0;
}

ErrCode ReadDouble(double& value, HVWStorageRecord& record) {
    std::uint64_t v = 0;
    if (ErrCode err = ReadOrdered(record, 8, v)) return err;
    // The 8 bytes are the bit pattern of the double, not a number to convert.
    value = std::bit_cast<double>(v);
    return 0;
}

ErrCode ReadDoubleArray(double* values, std::uint32_t count, HVWStorageRecord& record) {
    std::string bytes;
    if (ErrCode err = ReadArray(record, count, 8, bytes)) return err;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    bool le = record.IsLittleEndian();
    for (std::uint32_t k = 0; k < count; ++k)
        values[k] = std::bit_cast<double>(DecodeOrdered(p + 8 * k, 8, le));
    return 0;
}

// Takes 4 bytes in the record's order as an IEEE single and widens it, which loses nothing.
ErrCode ReadFloatAsDouble(double& value, HVWStorageRecord& record) {
    std::int32_t bits = 0;
    if (ErrCode err = ReadLong(bits, record)) return err;
    value = static_cast<double>(std::bit_cast<float>(bits));
    return 0;
}

ErrCode ReadPoint3f(double* xyz, HVWStorageRecord& record) {
    // Collected locally first, so a failure at the second or third coordinate leaves `xyz`
    // unchanged.
    double v[3];
    for (double& c : v)
        if (ErrCode err = ReadFloatAsDouble(c, record)) return err;
    for (int k = 0; k < 3; ++k)
        xyz[k] = v[k];
    return 0;
}

ErrCode ReadRect(HVWRect& rect, HVWStorageRecord& record) {
    std::int16_t v[4];
    for (auto& s : v)
        if (ErrCode err = ReadShort(s, record)) return err;
    // Fills the members in their declared order. WriteRect stores top, left, bottom, right, so
    // HVWRect has to declare them that way for a rectangle to survive a round trip.
    rect = HVWRect{v[0], v[1], v[2], v[3]};
    return 0;
}

// The vertical coordinate is stored first, the reverse of the order in HVWPoint.
ErrCode ReadPoint16(HVWPoint& point, HVWStorageRecord& record) {
    std::int16_t y = 0, x = 0;
    if (ErrCode err = ReadShort(y, record)) return err;
    if (ErrCode err = ReadShort(x, record)) return err;
    point = HVWPoint{x, y};
    return 0;
}

ErrCode ReadLengthPrefixedString(HVWStorageRecord& record, std::string& text) {
    std::int32_t length = 0;
    if (ErrCode err = ReadLong(length, record)) return err;
    // A negative length is treated like data that ends too early. A length of zero succeeds with
    // an empty string.
    if (length < 0) return ErrEndOfData();
    return ReadBytes(record, text, static_cast<std::uint32_t>(length));
}

ErrCode ReadLengthPrefixedStringCopy(HVWStorageRecord& record, std::string& text) {
    std::int32_t length = 0;
    if (ErrCode err = ReadLong(length, record)) return err;
    if (length < 0) return ErrEndOfData();
    // The length comes from the data: it must fit in what is left before anything is allocated.
    if (!RecordMayHold(record, static_cast<std::uint64_t>(length))) return ErrEndOfData();
    std::string copy;
    if (ErrCode err = ReadBytes(record, copy, static_cast<std::uint32_t>(length))) return err;
    text = std::move(copy);
    return 0;
}

// Same stored form and same result as ReadLengthPrefixedString.
ErrCode ReadLengthPrefixedStringCallback(HVWStorageRecord& record, std::string& text) {
    return ReadLengthPrefixedString(record, text);
}

ErrCode ReadPointArray(HVWPointList& points, HVWStorageRecord& record) {
    std::int32_t count = 0;
    if (ErrCode err = ReadLong(count, record)) return err;
    if (count < 0) return ErrEndOfData();
    // A point is three doubles, 24 bytes. The product is 64-bit, so even the largest count cannot
    // overflow it.
    std::uint64_t need = static_cast<std::uint64_t>(count) * 24u;
    if (!RecordMayHold(record, need)) return ErrEndOfData();
    HVWPointList list;
    list.reserve(RecordUpfrontCount(record, static_cast<std::uint64_t>(count), 24));
    for (std::int32_t k = 0; k < count; ++k) {
        HVWPoint3D p;
        if (ErrCode err = ReadDouble(p.x, record)) return err;
        if (ErrCode err = ReadDouble(p.y, record)) return err;
        if (ErrCode err = ReadDouble(p.z, record)) return err;
        list.push_back(p);
    }
    // The caller's list is replaced only once all points have been read.
    points = std::move(list);
    return 0;
}

// ---- Writers ----

ErrCode WriteBytes(HVWStorageRecord& record, const void* bytes, std::uint32_t count) {
    return record.Write(bytes, count);
}

// Writes the bytes without a length, so the reader has to know the size from elsewhere. A size
// beyond 32 bits is refused rather than cut.
ErrCode WriteStringBytes(HVWStorageRecord& record, const std::string& bytes) {
    if (bytes.size() > std::numeric_limits<std::uint32_t>::max()) return ErrInvalidData();
    return WriteBytes(record, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
}

ErrCode WriteCRLF(HVWStorageRecord& record) {
    const char cr = 13, lf = 10;
    if (ErrCode err = WriteBytes(record, &cr, 1)) return err;
    return WriteBytes(record, &lf, 1);
}

// Follows the record's byte order, as ReadShort does.
ErrCode WriteShort(std::int16_t value, HVWStorageRecord& record) {
    unsigned char buf[2];
    auto v = static_cast<std::uint16_t>(value);
    if (record.IsLittleEndian())
        EncodeLittle(v, 2, buf);
    else
        EncodeBig(v, 2, buf);
    return WriteBytes(record, buf, 2);
}

ErrCode WriteLong(std::int32_t value, HVWStorageRecord& record) {
    unsigned char buf[4];
    EncodeLittle(static_cast<std::uint32_t>(value), 4, buf);
    return WriteBytes(record, buf, 4);
}

ErrCode WriteLongArray(const std::int32_t* values, std::uint32_t count, HVWStorageRecord& record) {
    // The byte count has to fit in 32 bits for WriteBytes, which limits the array to 0x3FFFFFFF
    // values.
    if (static_cast<std::uint64_t>(count) * 4u > std::numeric_limits<std::uint32_t>::max())
        return ErrInvalidData();
    std::string buf(static_cast<std::size_t>(count) * 4u, '\0');
    for (std::uint32_t k = 0; k < count; ++k)
        EncodeLittle(static_cast<std::uint32_t>(values[k]), 4, reinterpret_cast<unsigned char*>(&buf[4 * k]));
    return WriteBytes(record, buf.data(), static_cast<std::uint32_t>(buf.size()));
}

ErrCode WriteBigEndianLong(HVWStorageRecord& record, std::int32_t value) {
    unsigned char buf[4];
    EncodeBig(static_cast<std::uint32_t>(value), 4, buf);
    return WriteBytes(record, buf, 4);
}

ErrCode WriteDouble(double value, HVWStorageRecord& record) {
    unsigned char buf[8];
    EncodeLittle(std::bit_cast<std::uint64_t>(value), 8, buf);
    return WriteBytes(record, buf, 8);
}

ErrCode WriteDoubleArray(const double* values, std::uint32_t count, HVWStorageRecord& record) {
    if (static_cast<std::uint64_t>(count) * 8u > std::numeric_limits<std::uint32_t>::max())
        return ErrInvalidData();
    // All values are encoded into one buffer, so the record gets a single write.
    std::string buf(static_cast<std::size_t>(count) * 8u, '\0');
    for (std::uint32_t k = 0; k < count; ++k)
        EncodeLittle(std::bit_cast<std::uint64_t>(values[k]), 8,
                     reinterpret_cast<unsigned char*>(&buf[8 * k]));
    return WriteBytes(record, buf.data(), static_cast<std::uint32_t>(buf.size()));
}

// Rounds to single precision, so 0.1 reads back as about 0.1000000015.
ErrCode WriteDoubleAsFloat(double value, HVWStorageRecord& record) {
    return WriteLong(std::bit_cast<std::int32_t>(static_cast<float>(value)), record);
}

// Stops at the first error; coordinates already written stay in the record.
ErrCode WritePoint3f(const double* xyz, HVWStorageRecord& record) {
    for (int k = 0; k < 3; ++k)
        if (ErrCode err = WriteDoubleAsFloat(xyz[k], record)) return err;
    return 0;
}

// Each side is stored in 16 bits, so it must lie between -32768 and 32767; 70000 would be stored
// as 4464.
ErrCode WriteRect(const HVWRect& rect, HVWStorageRecord& record) {
    for (std::int32_t v : {rect.top, rect.left, rect.bottom, rect.right})
        if (ErrCode err = WriteShort(static_cast<std::int16_t>(v), record)) return err;
    return 0;
}

ErrCode WriteLengthPrefixedBytes(HVWStorageRecord& record, const void* bytes, std::uint32_t count) {
    // A larger count would be stored as a negative length, which the readers reject.
    if (count > kMaxReadCount) return ErrInvalidData();
    if (ErrCode err = WriteLong(static_cast<std::int32_t>(count), record)) return err;
    return WriteBytes(record, bytes, count);
}

ErrCode WriteLengthPrefixedString(HVWStorageRecord& record, const std::string& text) {
    // Checked at full width, before the cast to 32 bits could hide an oversized length.
    if (text.size() > kMaxReadCount) return ErrInvalidData();
    return WriteLengthPrefixedBytes(record, text.data(), static_cast<std::uint32_t>(text.size()));
}

// Stores the count and then x, y and z of each point, the form ReadPointArray expects.
ErrCode WritePointArray(const HVWPointList& points, HVWStorageRecord& record) {
    if (points.size() > kMaxReadCount) return ErrInvalidData();
    if (ErrCode err = WriteLong(static_cast<std::int32_t>(points.size()), record)) return err;
    for (const auto& p : points) {
        if (ErrCode err = WriteDouble(p.x, record)) return err;
        if (ErrCode err = WriteDouble(p.y, record)) return err;
        if (ErrCode err = WriteDouble(p.z, record)) return err;
    }
    return 0;
}

// ---- Numbers ----

std::int32_t DoubleToFixed16(double x) {
    if (std::isnan(x)) return 0;
    // Adding half a unit away from zero makes the truncating cast round to nearest: 0.00001
    // becomes 0.65536 + 0.5 and gives 1.
    double v = x * 65536.0 + (x >= 0 ? 0.5 : -0.5);
    // Values beyond the range are clamped, because casting them to a 32-bit integer would be
    // undefined.
    if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

// Formats the integer part and the fraction separately and joins them. For 2.96 with one decimal,
// the fraction 0.96 rounds to "1.0", the integer part rises to 3 and the result is "3.0".
std::string FormatFixed(double x, int decimals) {
    if (decimals < 0) decimals = 0;
    if (!std::isfinite(x)) {
        char buf[16];
        auto res = std::to_chars(buf, buf + sizeof buf, x);
        return std::string(buf, res.ptr);
    }
    // Integer part and signed fraction; x - trunc(x) is exact, so the digits are those of x itself.
    double i = std::trunc(x);
    double f = x - i;
    std::string fraction = FixedText(f, decimals);
    // Takes effect only with no decimals, where the fraction is a single digit: 0.3 becomes " 0".
    if (fraction.size() < static_cast<std::size_t>(decimals) + 2)
        fraction.insert(0, static_cast<std::size_t>(decimals) + 2 - fraction.size(), ' ');
    std::size_t lead = fraction.find_first_not_of(' ');
    std::string_view digits = std::string_view(fraction).substr(lead == std::string::npos ? 0 : lead);
    // The fraction is below 1 in size, so a leading 1 means it rounded up and must carry into the
    // integer part, away from zero: -2.96 goes from -2 to -3.
    if (digits.starts_with("1") || digits.starts_with("-1")) i = x < 0 ? i - 1 : i + 1;
    // With no integer part the fraction text is the whole answer and also keeps the sign, as in
    // "-0.50".
    if (i == 0) return fraction;
    std::string text = FixedText(i, 0);
    // Takes only the point and the decimals, dropping the fraction's own leading digit and sign.
    if (decimals > 0) text += fraction.substr(fraction.size() - static_cast<std::size_t>(decimals) - 1);
    return text;
}

// Gives exactly `width` characters when `width` is positive, else the text unchanged. Longer text
// loses its right end: 1234.5 with one decimal and width 4 becomes "1234".
std::string FormatFixedPadded(double x, int width, int decimals, bool padRight) {
    std::string text = FormatFixed(x, decimals);
    if (width > 0) {
        auto w = static_cast<std::size_t>(width);
        if (text.size() > w)
            text.resize(w);
        else if (padRight)
            text.append(w - text.size(), ' ');
        else
            text.insert(0, w - text.size(), ' ');
    }
    return text;
}

// Gives whole degrees from 0 to 359, clockwise from the top. In a rectangle from (0,0) to
// (200,100), the point (100,0) gives 0, (200,50) gives 90, (100,100) gives 180 and (0,50) gives
// 270. A rectangle without width or height gives 0, which also avoids dividing by zero.
int PointToAngle(const HVWRect& rect, std::int32_t x, std::int32_t y) {
    if (rect.right == rect.left || rect.bottom == rect.top) return 0;
    std::int64_t cx = (static_cast<std::int64_t>(rect.left) + rect.right) / 2;
    std::int64_t cy = (static_cast<std::int64_t>(rect.top) + rect.bottom) / 2;
    // Offsets are divided by height and width, so a flat rectangle is measured as if it were
    // square. The vertical one is cy - y because y grows downwards.
    double dy =
        static_cast<double>(cy - y) / static_cast<double>(static_cast<std::int64_t>(rect.bottom) - rect.top);
    double dx =
        static_cast<double>(x - cx) / static_cast<double>(static_cast<std::int64_t>(rect.right) - rect.left);
    constexpr double kPi = 3.1415926;
    int angle = static_cast<int>(90.0 - std::atan2(dy, dx) * 180.0 / kPi);
    if (angle < 0) angle += 360;
    return angle;
}
