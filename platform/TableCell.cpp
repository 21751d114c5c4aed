/*
 * Holds one cell's value as bytes in its layout's native type, and converts, reads and writes it.
 * SetValue converts incoming data to the native type, while GetValueAs leaves outgoing conversion
 * to the layout. Read takes the value through the given layout, or through a temporary one built
 * from the field id in the record, and then drops the trailer. SetLayout has to come before
 * SetValue, which refuses to work without a layout.
 */
#include "platform/TableCell.h"

#include <cmath>
#include <cstring>

#include "platform/FieldDefinition.h"
#include "platform/FieldRegistry.h"
#include "platform/FieldType.h"
#include "platform/FourCC.h"
#include "platform/IndexedStrings.h"
#include "platform/Layout.h"
#include "platform/StorageRecord.h"

namespace {

std::uint32_t gCellCounter = 0;

// Copies with memcpy, so `data` needs no alignment; bytes beyond the size of T are ignored.
template <class T> bool Load(const void* data, std::size_t length, T& value) {
    if (length < sizeof(T)) return false;
    std::memcpy(&value, data, sizeof(T));
    return true;
}

template <class T> std::string Bytes(T value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof(T));
}

// The trailing data of a stored cell, dropped.
ErrCode SkipCellTrailer(HVWStorageRecord& record) {
    // The trailer's form depends on the record version: from 20582 a count of tagged blocks,
    // before that a fixed 2, 4 or 3 bytes. A wrong size here would shift the reading of all that
    // follows.
    const std::int16_t v = record.version;
    if (v >= 20582) {
        std::int16_t count = 0;
        if (ErrCode err = ReadShort(count, record)) return err;
        // The count is taken as unsigned, so a stored -1 means 65535 blocks.
        for (int i = 0; i < static_cast<std::uint16_t>(count); ++i) {
            std::int32_t tag = 0, length = 0;
            if (ErrCode err = ReadLong(tag, record)) return err;
            if (ErrCode err = ReadLong(length, record)) return err;
            // A negative length would become a huge unsigned skip, so it is refused before the
            // cast below.
            if (length < 0 || !RecordMayHold(record, static_cast<std::uint64_t>(length)))
                return ErrInvalidData();
            if (ErrCode err = SkipBytes(record, static_cast<std::uint32_t>(length))) return err;
        }
        return 0;
    }
    if (v == 20581) return SkipBytes(record, 2);
    if (v >= 20577) return SkipBytes(record, 4);
    return SkipBytes(record, 3);
}

} // namespace

TableCell::TableCell() : fieldId(MakeFourCC("null")), serial(++gCellCounter) {}

// A null layout leaves fieldId as it was, so FindCell can still find the cell by its field.
void TableCell::SetLayout(Layout* l) {
    layout = l;
    if (l) fieldId = l->fieldId;
}

// '****' asks for the layout's transfer type and 'EXST' for its native type; outType reports the
// type settled on, even when the call fails. `out` is cleared first, and an empty cell answers 1
// whether or not it has a layout.
ErrCode TableCell::GetValueAs(std::uint32_t requested, std::uint32_t& outType, std::string& out) const {
    if (layout && requested == MakeFourCC("****")) requested = layout->GetTransferType();
    if (layout && requested == MakeFourCC("EXST")) requested = layout->GetNativeType();
    outType = requested;
    out.clear();
    if (value.empty()) return 1;
    if (!layout) return ErrInvalidDataType();
    return layout->ConvertValue(value, requested, outType, out);
}

ErrCode TableCell::GetText(std::string& out) const {
    std::uint32_t type = 0;
    return GetValueAs(MakeFourCC("TEXT"), type, out);
}

// Tries in turn: no data, data already in the native type, text to parse, and the fixed list of
// conversions. The new value is stored only once complete, so an error leaves the old one in
// place.
ErrCode TableCell::SetValue(std::uint32_t g, const void* data, std::size_t length) {
    if (!layout) return ErrNotImplemented();
    const std::uint32_t text = MakeFourCC("TEXT");
    const std::uint32_t n = layout->GetNativeType();
    if (!data || length == 0) {
        // Missing data empties a cell, but as text it goes through ParseText, so that the layout
        // decides what empty text means.
        if (g != text) {
            value.clear();
            return 0;
        }
        std::string parsed;
        if (ErrCode err = layout->ParseText(std::string(), parsed)) return err;
        value = std::move(parsed);
        return 0;
    }
    const std::string given(static_cast<const char*>(data), length);
    auto parse = [&]() -> ErrCode {
        std::string parsed;
        if (ErrCode err = layout->ParseText(given, parsed)) return err;
        value = std::move(parsed);
        return 0;
    };
    if (g == n) {
        // Text for a text column is still parsed by the layout, not stored as it came.
        if (g == text) return parse();
        value = given;
        return 0;
    }
    if (g == text) {
        static constexpr std::uint32_t kParsed[] = {
            MakeFourCC("doub"), MakeFourCC("long"), MakeFourCC("shor"), MakeFourCC("tAGT"),
            MakeFourCC("tBDO"), MakeFourCC("tCdT"), MakeFourCC("tFom"), MakeFourCC("tGEO"),
            MakeFourCC("tSym"), MakeFourCC("tTX#")};
        for (std::uint32_t c : kParsed)
            if (n == c) return parse();
        return ErrNotImplemented();
    }
    // The array reference takes exactly four characters and the terminator, so a code of another
    // length does not compile.
    auto is = [](std::uint32_t code, const char(&s)[5]) { return code == MakeFourCC(s); };
    std::string result;
    bool done = true;
    if (is(g, "dbl ") && is(n, "tTX#")) {
        result = given;
    } else if (is(g, "doub") && (is(n, "shor") || is(n, "long") || is(n, "TEXT"))) {
        double x = 0;
        if (!Load(data, length, x)) return ErrInvalidData();
        if (is(n, "TEXT")) {
            result = FormatFixed(x, 6);
        } else {
            // Truncation of a value outside the target's range is undefined; such a value is rejected.
            const double t = std::trunc(x);
            const bool isShort = is(n, "shor");
            const double lo = isShort ? -32768.0 : -2147483648.0, hi = isShort ? 32767.0 : 2147483647.0;
            // Written as a negated range test so that NaN, which fails both comparisons, is
            // rejected too. For a short, 32767.9 truncates to 32767 and passes, while 32768.0 is
            // refused.
            if (!(t >= lo && t <= hi)) return ErrInvalidData();
            result = isShort ? Bytes(static_cast<std::int16_t>(t)) : Bytes(static_cast<std::int32_t>(t));
        }
    } else if (is(g, "fixd") && is(n, "tTX#")) {
        std::int32_t f = 0;
        if (!Load(data, length, f)) return ErrInvalidData();
        // 16.16 fixed point to double: 98304 / 65536 gives 1.5.
        result = Bytes(static_cast<double>(f) / 65536.0);
    } else if (is(g, "long") && (is(n, "shor") || is(n, "doub") || is(n, "TEXT"))) {
        std::int32_t x = 0;
        if (!Load(data, length, x)) return ErrInvalidData();
        // Only the low 16 bits are kept, so 70000 is stored as 4464; the 'doub' branch rejects
        // such a value instead.
        if (is(n, "shor"))
            result = Bytes(static_cast<std::int16_t>(static_cast<std::uint32_t>(x) & 0xFFFF));
        else if (is(n, "doub"))
            result = Bytes(static_cast<double>(x));
        else
            result = FormatIntPadded(x, 0);
    } else if (is(g, "shor") &&
               (is(n, "TEXT") || is(n, "doub") || is(n, "long") || is(n, "tPAT") || is(n, "tQLT"))) {
        std::int16_t x = 0;
        if (!Load(data, length, x)) return ErrInvalidData();
        if (is(n, "TEXT"))
            result = FormatIntPadded(x, 0);
        else if (is(n, "doub"))
            result = Bytes(static_cast<double>(x));
        else if (is(n, "long"))
            result = Bytes(static_cast<std::int32_t>(x));
        else
            result = given;
    } else if (is(g, "tGEO") && is(n, "TEXT")) {
        std::int16_t x = 0;
        // A single byte is accepted as a signed number; given[0] exists because zero length was
        // handled at the top.
        if (length >= 2)
            Load(data, length, x);
        else
            x = static_cast<std::int8_t>(given[0]);
        try {
            // The stored number counts from 0 and the string item from 1, so 0 takes item 1 of
            // list 9007.
            if (ErrCode err = AppendIndexedString(result, 9007, x + 1)) return err;
        } catch (const ResourceErr& e) {
            return e.code;
        }
    } else if (is(g, "tSDB") && is(n, "tBDO")) {
        result = given;
    } else if (is(g, "tSDB") && is(n, "doub")) {
        result = Bytes(static_cast<double>(static_cast<std::int8_t>(given[0])));
    } else if (is(g, "tSym") && is(n, "TEXT")) {
        // The first byte is the length of the text after it. With a length byte alone, substr
        // starts at the end of the string and gives empty text.
        const std::size_t count = static_cast<unsigned char>(given[0]);
        result = given.substr(1, count); // bounded by the bytes present
    } else {
        done = false;
    }
    if (!done) return ErrNotImplemented();
    value = std::move(result);
    return 0;
}

ErrCode TableCell::Read(HVWStorageRecord& record, Layout* l) {
    std::string read;
    if (l) {
        SetLayout(l);
        // Before version 20581 four bytes precede the value here as well; the layout already
        // supplies the field id, so they are skipped.
        if (record.version < 20581)
            if (ErrCode err = SkipBytes(record, 4)) return err;
        if (ErrCode err = l->ReadValue(record, read)) return err;
    } else {
        std::int32_t id = 0;
        if (ErrCode err = ReadLong(id, record)) return err;
        fieldId = static_cast<std::uint32_t>(id);
        FieldDefinition* d = FieldDefinitions().FindById(fieldId);
        // Without a known type there is no way to tell how many bytes the value takes, so reading
        // cannot go on.
        if (!d || !d->type) return ErrBadVersion();
        Layout* temp = nullptr;
        if (ErrCode err = d->type->CreateLayout(temp, fieldId, nullptr)) return err;
        ErrCode err = temp->ReadValue(record, read);
        // Deleted before the error is tested, so that both outcomes free it. The cell's own layout
        // pointer is not set in this branch.
        delete temp;
        if (err) return err;
    }
    value = std::move(read);
    return SkipCellTrailer(record);
}

// `size` receives the bytes written, trailer included: 6 for an empty cell, and 3 + 4 + 2 = 9 for
// a three-byte value without a layout.
ErrCode TableCell::Write(HVWStorageRecord& record, std::uint32_t& size) const {
    size = 0;
    if (value.empty()) {
        if (ErrCode err = WriteLong(0, record)) return err;
        size = 4;
    } else if (layout) {
        if (ErrCode err = layout->WriteValue(record, value, size)) return err;
    } else {
        if (ErrCode err = WriteLengthPrefixedString(record, value)) return err;
        size = static_cast<std::uint32_t>(value.size()) + 4;
    }
    // A trailer of zero blocks, the form SkipCellTrailer expects from version 20582 on.
    if (ErrCode err = WriteShort(0, record)) return err;
    size += 2;
    return 0;
}
