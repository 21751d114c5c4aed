/*
 * Translates table cell values between their stored form, a native byte string in host order,
 * typed text and other data types named by four-character codes. Storage methods handle a 32-bit
 * length followed by that many bytes; ConvertValue chooses the output by the requested code, and
 * ParseText builds the native value from typed text. RegisterColumnLayouts ties the layout classes
 * to their codes, so it has to run before layouts are created from them. Words become symbols only
 * after SetElementSymbolCheck has supplied a check.
 */
#include "platform/ColumnLayouts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <new>

#include "platform/ChemicalName.h"
#include "platform/CompoundImage.h"
#include "platform/DecimalSeparator.h"
#include "platform/FieldType.h"
#include "platform/FileIO.h"
#include "platform/FourCC.h"
#include "platform/IndexedStrings.h"
#include "platform/SimpleTable.h"
#include "platform/StorageRecord.h"
#include "platform/TableCell.h"
#include "platform/TableRecord.h"

namespace {

constexpr int kMessageList = 9005;
constexpr int kBondOrderList = 9006;
constexpr int kGeometryList = 9007;
constexpr int kAngleTypeList = 9010;

// The five-character array is four letters and the closing zero, so a literal of another length
// does not compile.
constexpr std::uint32_t C(const char (&s)[5]) {
    return MakeFourCC(s);
}

// Copies the number in host byte order, the form native values use; only reading and writing
// records deals with the record's order.
template <typename T> std::string Bytes(T v) {
    std::string s(sizeof v, '\0');
    std::memcpy(s.data(), &v, sizeof v);
    return s;
}

// Does no bounds check: the caller must make sure that offset plus the size of T lies inside the
// string. Copying avoids any need for alignment.
template <typename T> T At(const std::string& bytes, std::size_t offset) {
    T v{};
    std::memcpy(&v, bytes.data() + offset, sizeof v);
    return v;
}

// Decodes a stored integer of `size` bytes in the record's byte order.
std::uint32_t Decode(const std::string& bytes, std::size_t offset, int size, bool littleEndian) {
    std::uint32_t v = 0;
    for (int k = 0; k < size; ++k) {
        auto b = static_cast<std::uint8_t>(bytes[offset + static_cast<std::size_t>(k)]);
        // The bytes 01 02 give 0x0201 in little-endian order and 0x0102 in big-endian order.
        // Callers check that the bytes exist and ask for at most four.
        int shift = littleEndian ? 8 * k : 8 * (size - 1 - k);
        v |= static_cast<std::uint32_t>(b) << shift;
    }
    return v;
}

// Reads the 32-bit length of a value and exactly that many bytes, so a cell never reads past what it says
// it holds. A negative length, or one beyond the data left, is invalid data.
ErrCode ReadStatedBytes(HVWStorageRecord& record, std::string& bytes) {
    std::int32_t length = 0;
    if (ErrCode err = ReadLong(length, record)) return err;
    if (length < 0) return ErrInvalidData();
    // Tested before reading, so a damaged length is refused without trying to read that much.
    if (!RecordMayHold(record, static_cast<std::uint64_t>(length))) return ErrInvalidData();
    // Reading into a local string keeps the caller's bytes unchanged when the read fails.
    std::string read;
    if (ErrCode err = ReadBytes(record, read, static_cast<std::uint32_t>(length))) return err;
    bytes = std::move(read);
    return 0;
}

// Turns the resource exception into an error code, since the layout methods report failure by
// return value.
ErrCode ListItem(int list, int item, std::string& out) {
    try {
        out = IndexedStringA(list, item);
    } catch (const ResourceErr& e) {
        return e.code;
    }
    return 0;
}

// The 1-based item of `list` equal to `text` (ignoring case), 0 when none.
int FindListItem(int list, int count, const std::string& text) {
    // An item that cannot be loaded is passed over, not taken as the end of the list.
    for (int k = 1; k <= count; ++k) {
        std::string item;
        if (ListItem(list, k, item) == 0 && CompareStringsQuick(item, text) == 0) return k;
    }
    return 0;
}

std::string Decimal(std::int64_t v) {
    // The longest 64-bit number, with its sign, takes 20 characters; to_chars adds no closing
    // zero, hence the end pointer below.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, res.ptr);
}

// Converting an out-of-range double to an integer is undefined, so the value is clamped first:
// 40000.7 as 16 bits gives 32767, and -3.9 gives -3. NaN gives 0. T must be a type whose limits a
// double holds exactly, so 64-bit integers do not qualify.
template <typename T> T TruncateToward0(double x) {
    if (!(x == x)) return 0;
    double lo = static_cast<double>(std::numeric_limits<T>::min());
    double hi = static_cast<double>(std::numeric_limits<T>::max());
    return static_cast<T>(std::clamp(x, lo, hi));
}

// While this is null, WordLayout refuses to turn a word into a symbol.
ElementSymbolCheck gElementCheck = nullptr;

constexpr std::uint32_t kPictureChunk = MakeFourCC("pMFP");
constexpr std::uint32_t kDrawingChunk = MakeFourCC("KRVD");

// Gives null when there is no memory for the layout object. Each instance has the same signature,
// so its address can serve as a factory.
template <typename L> Layout* Make(std::uint32_t fieldId, LayoutList* owner, FieldType* type) {
    return new (std::nothrow) L(fieldId, owner, type);
}

} // namespace

void RegisterColumnLayouts() {
    RegisterLayoutFactory(C("tAT#"), &Make<AtomTypeNumLayout>);
    RegisterLayoutFactory(C("tAGT"), &Make<AngleTypeLayout>);
    RegisterLayoutFactory(C("tBDO"), &Make<BondOrderLayout>);
    RegisterLayoutFactory(C("tGEO"), &Make<GeometryLayout>);
    RegisterLayoutFactory(C("tPAT"), &Make<PatternLayout>);
    RegisterLayoutFactory(C("tQLT"), &Make<QualityLayout>);
    RegisterLayoutFactory(C("cRGB"), &Make<RGBColorLayout>);
    RegisterLayoutFactory(C("tSym"), &Make<SymbolLayout>);
    RegisterLayoutFactory(C("TEXT"), &Make<WordLayout>);
    RegisterLayoutFactory(C("tTX#"), &Make<FormattedNumberLayout>);
    RegisterLayoutFactory(C("tMAI"), &Make<ModelAtomIndexLayout>);
    RegisterLayoutFactory(C("tATI"), &Make<AtomTypeIndexLayout>);
    RegisterLayoutFactory(C("tCdT"), &Make<ChemicalNameLayout>);
    RegisterLayoutFactory(C("tFom"), &Make<FormulaLayout>);
    RegisterLayoutFactory(C("ST3D"), &Make<ModelLayout>);
    RegisterLayoutFactory(C("ST2D"), &Make<StructureLayout>);
}

// Accepts leading blanks, a plus sign and the current decimal separator, and ignores what follows
// the number: "12.5abc" gives 12.5. Text without a number gives 0, so the caller cannot tell it
// from a typed zero.
double ParseLenientDouble(std::string_view text) {
    std::size_t p = 0;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t' || text[p] == '\n' || text[p] == '\r'))
        ++p;
    // Works on a copy, because the separator is replaced: with a decimal comma "3,5" becomes
    // "3.5", the form from_chars reads.
    std::string t(text.substr(p));
    char sep = GetDecimalSeparator();
    if (sep != '.') std::replace(t.begin(), t.end(), sep, '.');
    const char* first = t.data();
    // from_chars does not accept a leading plus sign.
    if (!t.empty() && t[0] == '+') ++first;
    double v = 0;
    auto res = std::from_chars(first, t.data() + t.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
        // Out of range: the sign decides, as a lenient parser would saturate.
        return (first < t.data() + t.size() && *first == '-') ? -HUGE_VAL : HUGE_VAL;
    }
    return res.ec == std::errc() ? v : 0.0;
}

// ---- atom type numbers

ErrCode AtomTypeNumLayout::ReadValue(HVWStorageRecord& record, std::string& value) {
    std::string stored;
    if (ErrCode err = ReadStatedBytes(record, stored)) return err;
    std::string read;
    bool le = record.IsLittleEndian();
    // Takes whole 16-bit numbers only; an odd last byte is dropped, though ReadStatedBytes has
    // already consumed it.
    for (std::size_t k = 0; k + 2 <= stored.size(); k += 2)
        read += Bytes(static_cast<std::int16_t>(Decode(stored, k, 2, le)));
    value = std::move(read);
    return 0;
}

ErrCode AtomTypeNumLayout::WriteValue(HVWStorageRecord& record, const std::string& value,
                                      std::uint32_t& written) {
    // Stays 0 if a write fails. On success it counts the length field too: three numbers give a
    // stated length of 6 and 10 bytes written.
    written = 0;
    std::size_t count = value.size() / 2;
    if (ErrCode err = WriteLong(static_cast<std::int32_t>(2 * count), record)) return err;
    for (std::size_t k = 0; k < count; ++k)
        if (ErrCode err = WriteShort(At<std::int16_t>(value, 2 * k), record)) return err;
    written = static_cast<std::uint32_t>(2 * count + 4);
    return 0;
}

// Reads the value and throws it away, so skipping applies the same length checks as reading and
// leaves the record at the same place.
ErrCode AtomTypeNumLayout::SkipValue(HVWStorageRecord& record) {
    std::string dropped;
    return ReadStatedBytes(record, dropped);
}

ErrCode AtomTypeNumLayout::ConvertValue(const std::string& value, std::uint32_t requested, std::uint32_t&,
                                        std::string& out) {
    out.clear();
    if (requested == C("tAT#")) {
        out = value;
        return 0;
    }
    if (requested != C("TEXT")) return ErrInvalidDataType();
    // The numbers 1, 5 and 2 come out as "1-5-2", a form ParseText reads back.
    for (std::size_t k = 0; k + 2 <= value.size(); k += 2) {
        if (k) out += '-';
        out += Decimal(At<std::int16_t>(value, k));
    }
    return 0;
}

// Needs numberCount numbers, separated by hyphens or blanks; text after the last one is ignored.
// The value is replaced only when every number was accepted.
ErrCode AtomTypeNumLayout::ParseText(const std::string& text, std::string& value) {
    std::vector<std::int16_t> numbers;
    std::size_t p = 0;
    for (int n = 0; n < numberCount; ++n) {
        while (p < text.size() && (text[p] == ' ' || text[p] == '\t'))
            ++p;
        if (p < text.size() && text[p] == '-') ++p; // a sign, dropped: "-" also separates numbers
        std::int32_t v = 0;
        auto res = std::from_chars(text.data() + p, text.data() + text.size(), v);
        // Missing digits and numbers above 32767 share one message; zero has its own below.
        if (res.ec != std::errc() || v > std::numeric_limits<std::int16_t>::max())
            return SetErrorTextFromList(ErrInvalidDataType(), kMessageList, 3);
        if (v == 0) return SetErrorTextFromList(ErrInvalidDataType(), kMessageList, 2);
        p = static_cast<std::size_t>(res.ptr - text.data());
        numbers.push_back(static_cast<std::int16_t>(v));
    }
    // Unless order matters, a sequence and its reverse should give the same value, so one
    // direction is chosen. Three numbers compare their ends: 5-1-2 becomes 2-1-5. Four compare the
    // middle pair first, then the ends: 4-3-2-1 becomes 1-2-3-4, and 5-2-2-1 becomes 1-2-2-5.
    if (!ordered) {
        auto& a = numbers;
        if (a.size() == 2 && a[1] < a[0]) {
            std::swap(a[0], a[1]);
        } else if (a.size() == 3 && a[2] < a[0]) {
            std::swap(a[0], a[2]);
        } else if (a.size() == 4 && (a[2] < a[1] || (a[1] == a[2] && a[3] < a[0]))) {
            std::reverse(a.begin(), a.end());
        }
    }
    std::string result;
    for (std::int16_t v : numbers)
        result += Bytes(v);
    value = std::move(result);
    return 0;
}

// The count that ParseText demands is exposed under this one code; other codes are reported as not
// found.
ErrCode AtomTypeNumLayout::GetShortAttribute(std::uint32_t code, std::int32_t& value) const {
    if (code != C("p#T#")) return ErrNotFound();
    value = numberCount;
    return 0;
}

ErrCode AtomTypeNumLayout::GetByteAttribute(std::uint32_t code, std::uint8_t& value) const {
    if (code != C("pOT#")) return ErrNotFound();
    value = ordered;
    return 0;
}

// Unlike the getters, the setters ignore an unknown code without reporting it.
void AtomTypeNumLayout::SetShortAttribute(std::uint32_t code, std::int16_t value) {
    if (code == C("p#T#")) numberCount = value;
}

void AtomTypeNumLayout::SetByteAttribute(std::uint32_t code, std::uint8_t value) {
    if (code == C("pOT#")) ordered = value;
}

std::uint32_t AtomTypeNumLayout::GetNativeType() const {
    return C("tAT#");
}

// ---- one-byte choices

ErrCode ByteChoiceLayout::ReadValue(HVWStorageRecord& record, std::string& value) {
    std::string stored;
    if (ErrCode err = ReadStatedBytes(record, stored)) return err;
    // Only the first byte counts. Any further stored bytes are consumed and dropped, and an empty
    // value stays empty.
    value = stored.substr(0, 1);
    return 0;
}

ErrCode ByteChoiceLayout::WriteValue(HVWStorageRecord& record, const std::string& value,
                                     std::uint32_t& written) {
    written = 0;
    // An empty value is written as a bare zero length, which makes 4 bytes written instead of 5.
    std::string b = value.substr(0, 1);
    if (ErrCode err = WriteLengthPrefixedString(record, b)) return err;
    written = static_cast<std::uint32_t>(b.size() + 4);
    return 0;
}

ErrCode ByteChoiceLayout::SkipValue(HVWStorageRecord& record) {
    std::string dropped;
    return ReadStatedBytes(record, dropped);
}

ErrCode AngleTypeLayout::ConvertValue(const std::string& value, std::uint32_t requested, std::uint32_t&,
                                      std::string& out) {
    out.clear();
    if (value.empty()) return ErrInvalidData();
    if (requested == C("tAGT")) {
        out = value;
        return 0;
    }
    if (requested != C("TEXT")) return ErrInvalidDataType();
    // Read as signed, so the byte 0xFF is -1. Values -1, 0 and 1 map to list items 1, 2 and 3.
    int v = static_cast<std::int8_t>(value[0]);
    if (v < -1 || v > 1) return ErrInvalidDataType();
    return ListItem(kAngleTypeList, v + 2, out);
}

ErrCode AngleTypeLayout::ParseText(const std::string& text, std::string& value) {
    int k = FindListItem(kAngleTypeList, 3, text);
    if (!k) return ErrInvalidDataType();
    // Reverses the mapping in ConvertValue: item 1 becomes -1 and item 3 becomes 1.
    value = std::string(1, static_cast<char>(k - 2));
    return 0;
}

std::uint32_t AngleTypeLayout::GetNativeType() const {
    return C("tAGT");
}

ErrCode BondOrderLayout::ConvertValue(const std::string& value, std::uint32_t requested, std::uint32_t&,
                                      std::string& out) {
    out.clear();
    if (value.empty()) return ErrInvalidData();
    auto v = static_cast<std::uint8_t>(value[0]);
    if (requested == C("tBDO") || requested == C("tSDB")) {
        out = value;
        return 0;
    }
    // The integer forms come before the range check, so a byte without a list text, such as 0,
    // still converts to a number.
    if (requested == C("long")) {
        out = Bytes(static_cast<std::int32_t>(v));
        return 0;
    }
    if (requested == C("shor")) {
        out = Bytes(static_cast<std::int16_t>(v));
        return 0;
    }
    if (requested != C("TEXT")) return ErrInvalidDataType();
    // Here the byte is the list item number itself, with no offset.
    if (v < 1 || v > 5) return ErrInvalidDataType();
    return ListItem(kBondOrderList, v, out);
}

ErrCode BondOrderLayout::ParseText(const std::string& text, std::string& value) {
    int k = FindListItem(kBondOrderList, 5, text);
    if (!k || k == 4) return ErrInvalidDataType(); // "-" (no bond) is shown but never typed
    value = std::string(1, static_cast<char>(k));
    return 0;
}

std::uint32_t BondOrderLayout::GetNativeType() const {
    return C("tBDO");
}

ErrCode GeometryLayout::ConvertValue(const std::string& value, std::uint32_t requested, std::uint32_t&,
                                     std::string& out) {
    out.clear();
    if (value.empty()) return ErrInvalidData();
    if (requested == C("tGEO")) {
        out = value;
        return 0;
    }
    if (requested != C("TEXT")) return ErrInvalidDataType();
    auto v = static_cast<std::uint8_t>(value[0]);
    // The byte is unsigned and zero-based, so 0 to 16 map to items 1 to 17; ParseText subtracts
    // the one again.
    if (v > 16) return ErrInvalidDataType();
    return ListItem(kGeometryList, v + 1, out);
}

ErrCode GeometryLayout::ParseText(const std::string& text, std::string& value) {
    int k = FindListItem(kGeometryList, 17, text);
    if (!k) return ErrInvalidDataType();
    value = std::string(1, static_cast<char>(k - 1));
    return 0;
}

std::uint32_t GeometryLayout::GetNativeType() const {
    return C("tGEO");
}

// ---- 16-bit numbers

ErrCode ShortNumberLayout::ReadValue(HVWStorageRecord& record, std::string& value) {
    std::string stored;
    if (ErrCode err = ReadStatedBytes(record, stored)) return err;
    // An empty value is legal and stays empty, but a single byte cannot hold the number and is an
    // error. Bytes after the second are ignored.
    if (stored.empty()) {
        value.clear();
        return 0;
    }
    if (stored.size() < 2) return ErrInvalidData();
    value = Bytes(static_cast<std::int16_t>(Decode(stored, 0, 2, record.IsLittleEndian())));
    return 0;
}

ErrCode ShortNumberLayout::WriteValue(HVWStorageRecord& record, const std::string& value,
                                      std::uint32_t& written) {
    written = 0;
    // At reads two bytes without checking, so shorter values, including empty ones, are refused
    // here.
    if (value.size() < 2) return ErrInvalidData();
    if (ErrCode err = WriteLong(2, record)) return err;
    if (ErrCode err = WriteShort(At<std::int16_t>(value, 0), record)) return err;
    written = 6;
    return 0;
}

ErrCode ShortNumberLayout::SkipValue(HVWStorageRecord& record) {
    std::string dropped;
    return ReadStatedBytes(record, dropped);
}

ErrCode ShortNumberLayout::ConvertValue(const std::string& value, std::uint32_t requested, std::uint32_t&,
                                        std::string& out) {
    out.clear();
    if (value.size() < 2) return ErrInvalidData();
    auto v = At<std::int16_t>(value, 0);
    // GetNativeType is answered by the derived layout, which lets pattern and quality cells share
    // this conversion under their own codes.
    if (requested == C("shor") || requested == GetNativeType()) {
        out = value.substr(0, 2);
        return 0;
    }
    if (requested == C("long")) {
        out = Bytes(static_cast<std::int32_t>(v));
        return 0;
    }
    if (requested == C("TEXT")) {
        out = Decimal(v);
        return 0;
    }
    return ErrInvalidDataType();
}

std::uint32_t ShortNumberLayout::GetTransferType() const {
    return C("shor");
}

ErrCode PatternLayout::ParseText(const std::string& text, std::string& value) {
    int v = StringToInt(text);
    // Both ends are allowed: 1 and 38 pass, while 0 and 39 return an error and leave the value
    // alone.
    if (v < 1 || v > 38) return 1;
    value = Bytes(static_cast<std::int16_t>(v));
    return 0;
}

std::uint32_t PatternLayout::GetNativeType() const {
    return C("tPAT");
}

ErrCode QualityLayout::ParseText(const std::string& text, std::string& value) {
    value = Bytes(static_cast<std::int16_t>(StringToInt(text)));
    return 0;
}

std::uint32_t QualityLayout::GetNativeType() const {
    return C("tQLT");
}

// ---- colour

ErrCode RGBColorLayout::ReadValue(HVWStorageRecord& record, std::string& value) {
    std::string stored;
    if (ErrCode err = ReadStatedBytes(record, stored)) return err;
    if (stored.empty()) {
        value.clear();
        return 0;
    }
    // Three 16-bit components are needed; fewer bytes are an error, except for none at all, which
    // means an empty cell.
    if (stored.size() < 6) return ErrInvalidData();
    std::string rgb(4, '\0');
    bool le = record.IsLittleEndian();
    // Keeps the high byte of each component, so 0xFF00 and 0xFFFF both become 255. The fourth byte
    // of the value stays 0.
    for (int k = 0; k < 3; ++k)
        rgb[k] = static_cast<char>(Decode(stored, 2 * k, 2, le) >> 8);
    value = std::move(rgb);
    return 0;
}

ErrCode RGBColorLayout::WriteValue(HVWStorageRecord& record, const std::string& value,
                                   std::uint32_t& written) {
    written = 0;
    if (value.size() < 3) return ErrInvalidData();
    if (ErrCode err = WriteLong(6, record)) return err;
    for (int k = 0; k < 3; ++k) {
        // Puts the byte back into the high half: 255 is written as 0xFF00. A stored low byte is
        // therefore lost after reading and writing once.
        auto component = static_cast<std::uint16_t>(static_cast<std::uint8_t>(value[k]) << 8);
        if (ErrCode err = WriteShort(static_cast<std::int16_t>(component), record)) return err;
    }
    // Three components of two bytes plus the four-byte length.
    written = 10;
    return 0;
}

ErrCode RGBColorLayout::SkipValue(HVWStorageRecord& record) {
    std::string dropped;
    return ReadStatedBytes(record, dropped);
}

ErrCode RGBColorLayout::ConvertValue(const std::string& value, std::uint32_t requested,
                                     std::uint32_t& outType, std::string& out) {
    out.clear();
    // A request for "list" is answered with the colour itself, and outType tells the caller which
    // type it received.
    if (requested != C("cRGB") && requested != C("list")) return ErrInvalidDataType();
    out = value;
    outType = C("cRGB");
    return 0;
}

std::uint32_t RGBColorLayout::GetNativeType() const {
    return C("cRGB");
}
std::uint32_t RGBColorLayout::GetTransferType() const {
    return C("cRGB");
}

// ---- symbols

ErrCode SymbolLayout::ReadValue(HVWStorageRecord& record, std::string& value) {
    std::string stored;
    if (ErrCode err = ReadStatedBytes(record, stored)) return err;
    if (!stored.empty()) {
        auto n = static_cast<std::uint8_t>(stored[0]);
        // Strips a leading length byte only if it fits: the bytes 2, 'C', 'l' give "Cl", while a
        // plain "Cl" is kept, because 'C' is 67 and far more than its size.
        if (n < stored.size()) stored = stored.substr(1, n);
    }
    value = std::move(stored);
    return 0;
}

ErrCode SymbolLayout::ConvertValue(const std::string& value, std::uint32_t requested, std::uint32_t&,
                                   std::string& out) {
    out.clear();
    if (requested != C("TEXT") && requested != C("tSym")) return ErrInvalidDataType();
    out = value;
    return 0;
}

ErrCode SymbolLayout::ParseText(const std::string& text, std::string& value) {
    // One to three letters are accepted, and their case is corrected on the way: "cL" gives the
    // bytes 2, 'C', 'l'.
    if (text.empty() || text.size() > 3) return ErrInvalidDataType();
    std::string letters = text;
    if (letters[0] >= 'a' && letters[0] <= 'z') letters[0] = static_cast<char>(letters[0] - 'a' + 'A');
    if (letters[0] < 'A' || letters[0] > 'Z') return ErrInvalidDataType();
    for (std::size_t k = 1; k < letters.size(); ++k) {
        char& c = letters[k];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        // Checked after lowering the case, so only digits, blanks and other non-letters fail here.
        if (c < 'a' || c > 'z') return ErrInvalidDataType();
    }
    value = std::string(1, static_cast<char>(letters.size())) + letters;
    return 0;
}

std::uint32_t SymbolLayout::GetNativeType() const {
    return C("tSym");
}

// ---- words

ErrCode WordLayout::ConvertValue(const std::string& value, std::uint32_t requested, std::uint32_t&,
                                 std::string& out) {
    out.clear();
    if (requested == C("TEXT")) {
        out = value;
        return 0;
    }
    if (requested == C("tTX#")) {
        out = Bytes(ParseLenientDouble(value));
        return 0;
    }
    if (requested == C("tCdT")) {
        out = ChemicalNameToStored(value);
        return 0;
    }
    // On failure the error carries the formula message and out stays empty, as it was cleared
    // above.
    if (requested == C("tFom")) return ParseFormulaText(value, out);
    if (requested == C("tSym")) {
        // A length byte and the letters it counts, within the word.
        if (value.empty()) return ErrInvalidDataType();
        const std::size_t n = static_cast<std::uint8_t>(value[0]);
        // A count of n needs n + 1 bytes, so equality is already too short. Without a registered
        // check the conversion is refused, too.
        if (n >= value.size() || !gElementCheck) return ErrInvalidDataType();
        std::string letters = value.substr(1, n);
        if (!gElementCheck(letters)) return ErrInvalidDataType();
        out = std::move(letters);
        return 0;
    }
    return ErrInvalidDataType();
}

ErrCode WordLayout::ParseText(const std::string& text, std::string& value) {
    value = text;
    return 0;
}

// ---- formatted numbers

ErrCode FormattedNumberLayout::ReadValue(HVWStorageRecord& record, std::string& value) {
    std::string stored;
    if (ErrCode err = ReadStatedBytes(record, stored)) return err;
    if (stored.empty()) {
        value.clear();
        return 0;
    }
    // The first eight bytes are the number; whatever follows is text that belongs to it.
    if (stored.size() < 8) return ErrInvalidData();
    bool le = record.IsLittleEndian();
    // The bits are gathered in an integer in the record's order and then copied into the double,
    // so the result does not depend on the host's byte order.
    std::uint64_t bits = 0;
    for (int k = 0; k < 8; ++k) {
        auto b = static_cast<std::uint64_t>(static_cast<std::uint8_t>(stored[k]));
        bits |= b << (le ? 8 * k : 8 * (7 - k));
    }
    double d = 0;
    std::memcpy(&d, &bits, 8);
    // The text part needs no byte swapping and is carried over unchanged.
    value = Bytes(d) + stored.substr(8);
    return 0;
}

ErrCode FormattedNumberLayout::WriteValue(HVWStorageRecord& record, const std::string& value,
                                          std::uint32_t& written) {
    written = 0;
    if (value.size() < 8) return ErrInvalidData();
    if (ErrCode err = WriteLong(static_cast<std::int32_t>(value.size()), record)) return err;
    if (ErrCode err = WriteDouble(At<double>(value, 0), record)) return err;
    if (ErrCode err = WriteStringBytes(record, value.substr(8))) return err;
    // The value's own size covers both number and text; the 4 is the length field.
    written = static_cast<std::uint32_t>(value.size() + 4);
    return 0;
}

ErrCode FormattedNumberLayout::ConvertValue(const std::string& value, std::uint32_t requested, std::uint32_t&,
                                            std::string& out) {
    out.clear();
    if (requested == C("tTX#")) {
        out = value;
        return 0;
    }
    if (requested == C("TEXT")) {
        // An empty cell shows as empty text, while the numeric requests below refuse it.
        if (value.empty()) return 0;
        // Text kept behind the number wins over formatting, so the cell shows exactly that text
        // and decimals has no effect on it.
        if (value.size() > 8) {
            out = value.substr(8);
            return 0;
        }
    }
    // No number can be taken from fewer than eight bytes. An empty value is reported as a type
    // that cannot be had, a partial one as invalid data.
    if (value.size() < 8) return value.empty() ? ErrInvalidDataType() : ErrInvalidData();
    double d = At<double>(value, 0);
    if (requested == C("TEXT")) {
        // The clamp keeps the number of places between 0 and 20, whatever the attribute holds.
        out = FormatFixed(d, std::clamp<int>(decimals, 0, 20));
    } else if (requested == C("doub")) {
        out = value.substr(0, 8);
    } else if (requested == C("fixd")) {
        out = Bytes(DoubleToFixed16(d));
    } else if (requested == C("long")) {
        out = Bytes(TruncateToward0<std::int32_t>(d));
    } else if (requested == C("shor")) {
        // Saturates and does not wrap: 1e6 gives 32767.
        out = Bytes(TruncateToward0<std::int16_t>(d));
    } else if (requested == C("tSDB")) {
        out = Bytes(TruncateToward0<std::int8_t>(d));
    } else {
        return ErrInvalidDataType();
    }
    return 0;
}

ErrCode FormattedNumberLayout::ParseText(const std::string& text, std::string& value) {
    // Never fails, since unreadable text gives 0. The value holds just the eight number bytes, so
    // the cell shows the number formatted by decimals and not the text as typed.
    value = Bytes(ParseLenientDouble(text));
    return 0;
}

std::uint32_t FormattedNumberLayout::GetNativeType() const {
    return C("tTX#");
}

// ---- model atom indexes

ErrCode ModelAtomIndexLayout::ReadValue(HVWStorageRecord& record, std::string& value) {
    std::string stored;
    if (ErrCode err = ReadStatedBytes(record, stored)) return err;
    std::string read;
    bool le = record.IsLittleEndian();
    // Takes whole 32-bit indexes; one to three bytes left over are dropped.
    for (std::size_t k = 0; k + 4 <= stored.size(); k += 4)
        read += Bytes(static_cast<std::int32_t>(Decode(stored, k, 4, le)));
    value = std::move(read);
    return 0;
}

ErrCode ModelAtomIndexLayout::WriteValue(HVWStorageRecord& record, const std::string& value,
                                         std::uint32_t& written) {
    written = 0;
    std::size_t count = value.size() / 4;
    if (ErrCode err = WriteLong(static_cast<std::int32_t>(4 * count), record)) return err;
    for (std::size_t k = 0; k < count; ++k)
        if (ErrCode err = WriteLong(At<std::int32_t>(value, 4 * k), record)) return err;
    // Counts the length field as well, so two indexes give 12.
    written = static_cast<std::uint32_t>(4 * count + 4);
    return 0;
}

ErrCode ModelAtomIndexLayout::SkipValue(HVWStorageRecord& record) {
    std::string dropped;
    return ReadStatedBytes(record, dropped);
}

ErrCode ModelAtomIndexLayout::ConvertValue(const std::string& value, std::uint32_t requested, std::uint32_t&,
                                           std::string& out) {
    out.clear();
    const std::size_t count = value.size() / 4;
    if (requested == C("tMAI")) {
        out = value;
        return 0;
    }
    if (requested == C("long") || requested == C("shor")) {
        // A single integer can stand for one index only, so lists and empty values are refused.
        if (value.size() != 4) return ErrInvalidDataType();
        auto v = At<std::int32_t>(value, 0);
        out = requested == C("long") ? Bytes(v) : Bytes(static_cast<std::int16_t>(v));
        return 0;
    }
    if (requested == C("tAT#")) {
        // Each index is narrowed to 16 bits without a range check.
        for (std::size_t k = 0; k < count; ++k)
            out += Bytes(static_cast<std::int16_t>(At<std::int32_t>(value, 4 * k)));
        return 0;
    }
    if (requested != C("TEXT")) return ErrInvalidDataType();
    std::string text;
    // Only used from the second index on, when it already holds an index that has passed the check
    // below.
    std::int32_t previous = -1;
    for (std::size_t k = 0; k < count; ++k) {
        auto index = At<std::int32_t>(value, 4 * k);
        // An index of -1 ends the list early; what follows it is not shown.
        if (index == -1) break;
        // Must come before AtomsShareBond and GetAtomLabel are called with the index. Without a
        // model there is no limit to test against, and the plain number is shown.
        if (model && (index < 0 || index >= model->GetAtomCount())) return ErrInvalidData();
        // Without a model the indexes 3, 4, 7 give "3,4,7". With a model and bondedDash set, a
        // hyphen replaces the comma between neighbours that share a bond.
        if (k) text += (model && bondedDash && model->AtomsShareBond(previous, index)) ? '-' : ',';
        text += model ? model->GetAtomLabel(index) : Decimal(index);
        previous = index;
    }
    out = std::move(text);
    return 0;
}

// Accepts any text but leaves the value as it was, so typing does not change the cell.
ErrCode ModelAtomIndexLayout::ParseText(const std::string&, std::string&) {
    return 0;
}

ErrCode ModelAtomIndexLayout::GetListAttribute(std::uint32_t code, std::vector<std::int32_t>& values) const {
    if (code != C("cATM")) return ErrNotFound();
    values = atoms;
    return 0;
}

// Replaces the whole atom list; other codes are ignored, while the getter reports them as not
// found.
void ModelAtomIndexLayout::SetListAttribute(std::uint32_t code, const std::vector<std::int32_t>& values) {
    if (code == C("cATM")) atoms = values;
}

std::uint32_t ModelAtomIndexLayout::GetNativeType() const {
    return C("tMAI");
}

// ---- word to symbol

void SetElementSymbolCheck(ElementSymbolCheck check) {
    gElementCheck = check;
}

// ---- formulas

namespace {

ErrCode NotAFormula() {
    return SetErrorText(ErrInvalidDataType(), IndexedStringA(8003, 0));
}

bool IsUpper(char c) {
    return c >= 'A' && c <= 'Z';
}
bool IsLower(char c) {
    return c >= 'a' && c <= 'z';
}
bool IsDigitChar(char c) {
    return c >= '0' && c <= '9';
}

// Totals beyond this are no formula anyone types; they fail rather than overflow.
constexpr std::int64_t kMaxCount = 0x7FFFFFFF;

} // namespace

// Adds up symbol counts token by token, so "CH3CH2OH" gives C 2, H 6 and O 1 before formatting. A
// token is a capital with its lower-case letters, a run of one sign, a star or blanks, each with
// an optional count. The output is assigned only when the whole text has been accepted.
ErrCode ParseFormulaText(std::string_view text, std::string& formula) {
    std::map<std::string, std::int64_t> totals;
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const std::size_t start = i;
        while (i < n && text[i] == ' ')
            ++i;
        std::int64_t run = 1;
        if (i < n && IsUpper(text[i])) {
            ++i;
            while (i < n && IsLower(text[i]))
                ++i;
        } else if (i < n && (text[i] == '+' || text[i] == '-')) {
            // A run of the same sign is one token, and its length later multiplies the count.
            const char c = text[i];
            const std::size_t first = i;
            while (i < n && text[i] == c)
                ++i;
            run = static_cast<std::int64_t>(i - first);
        } else if (i < n && text[i] == '*') {
            ++i;
        } else if (i < n && !IsDigitChar(text[i])) {
            // Brackets, punctuation and a lower-case letter at the start of a symbol end up here.
            return NotAFormula();
        }
        std::string_view token = text.substr(start, i - start);
        // Blanks before a symbol are dropped, so "H2 O" reads like "H2O". If nothing else follows,
        // one blank stays as a token of its own, handled below.
        while (token.size() > 1 && token[0] == ' ')
            token.remove_prefix(1);
        if (token.empty() || token.size() > 3) return NotAFormula(); // digits without a symbol, or too long
        std::int64_t count = 0;
        bool digits = false;
        while (i < n && IsDigitChar(text[i])) {
            digits = true;
            count = count * 10 + (text[i] - '0');
            // Tested after each digit, so the next multiplication by ten still fits into 64 bits.
            if (count > kMaxCount) return NotAFormula();
            ++i;
        }
        // A missing count and a typed zero both mean one, so "C0" counts as a single C.
        if (!digits || count == 0) count = 1;
        std::string symbol(token);
        if (run > 1) {
            symbol = token.substr(token.size() - 1); // "++" is one "+" counted twice
            // "++2" has a run of 2 and a count of 2, so "+" is counted 4 times. Both factors are
            // small enough for 64 bits.
            count *= run;
            if (count > kMaxCount) return NotAFormula();
        }
        // A blank with a number multiplies everything counted so far: "H2O 2" turns H 2, O 1 into
        // H 4, O 2. A trailing blank multiplies by one and changes nothing.
        if (symbol == " ") {
            for (auto& [s, total] : totals) {
                total *= count;
                if (total > kMaxCount) return NotAFormula();
            }
            continue;
        }
        // A new symbol starts at zero, and a repeated one is added to its earlier total.
        std::int64_t& total = totals[symbol];
        total += count;
        if (total > kMaxCount) return NotAFormula();
    }
    formula = FormatFormula(totals);
    return 0;
}

ErrCode FormulaLayout::ReadValue(HVWStorageRecord& record, std::string& value) {
    return ReadStatedBytes(record, value);
}

ErrCode FormulaLayout::WriteValue(HVWStorageRecord& record, const std::string& value,
                                  std::uint32_t& written) {
    written = 0;
    // Leaves room for the four length bytes, so the size plus 4 still fits a signed 32-bit number.
    if (value.size() > 0x7FFFFFFB) return ErrInvalidData();
    if (ErrCode err = WriteLong(static_cast<std::int32_t>(value.size()), record)) return err;
    if (ErrCode err = WriteStringBytes(record, value)) return err;
    written = static_cast<std::uint32_t>(value.size() + 4);
    return 0;
}

ErrCode FormulaLayout::SkipValue(HVWStorageRecord& record) {
    std::string dropped;
    return ReadStatedBytes(record, dropped);
}

ErrCode FormulaLayout::ConvertValue(const std::string& value, std::uint32_t requested, std::uint32_t& outType,
                                    std::string& out) {
    out.clear();
    if (requested == C("list") || requested == C("tFom")) {
        out = value;
        outType = C("tFom");
        return 0;
    }
    if (requested != C("TEXT")) return ErrInvalidDataType();
    // An empty formula is shown as a hyphen, which ParseText would read as a symbol and not as an
    // empty formula.
    if (value.empty()) {
        out = "-";
        return 0;
    }
    // Tells the two stored forms apart: entry records begin with a letter count of 1 to 3, whereas
    // formula text begins with a printable character.
    const auto first = static_cast<std::uint8_t>(value[0]);
    if (first < 1 || first > 3) { // formula text, as the parser makes it
        out = value;
        return 0;
    }
    // Entry records: every entry lies wholly inside the value and says at most three letters.
    if (value.size() % kEntrySize != 0) return ErrInvalidData();
    std::string text;
    for (std::size_t at = 0; at < value.size(); at += kEntrySize) {
        const std::size_t letters = static_cast<std::uint8_t>(value[at]);
        // Checked for each entry, because only the first one was tested above and the letters must
        // not run into the count at offset 4.
        if (letters < 1 || letters > 3) return ErrInvalidData();
        text.append(value, at + 1, letters);
        const auto count = At<std::int16_t>(value, at + 4);
        // A count of 1 or less is left out: the letters "Cl" with 2 give "Cl2", and with 1 just
        // "Cl".
        if (count > 1) text += Decimal(count);
    }
    out = std::move(text);
    return 0;
}

ErrCode FormulaLayout::ParseText(const std::string& text, std::string& value) {
    std::string parsed;
    // A rejected formula keeps the cell's previous value. The new value is formula text, not entry
    // records.
    if (ErrCode err = ParseFormulaText(text, parsed)) return err;
    value = std::move(parsed);
    return 0;
}

std::uint32_t FormulaLayout::GetNativeType() const {
    return C("tFom");
}

// ---- chemical names

ErrCode ChemicalNameLayout::ReadValue(HVWStorageRecord& record, std::string& value) {
    return ReadStatedBytes(record, value);
}

ErrCode ChemicalNameLayout::ConvertValue(const std::string& value, std::uint32_t requested, std::uint32_t&,
                                         std::string& out) {
    out.clear();
    if (requested == C("tCdT")) {
        out = value;
        return 0;
    }
    if (requested != C("TEXT")) return ErrInvalidDataType();
    // The cell holds the sorted form, with the base name in front, so text requests must turn it
    // back; ParseText applies the reverse.
    out = ChemicalNameToDisplay(value);
    return 0;
}

ErrCode ChemicalNameLayout::ParseText(const std::string& text, std::string& value) {
    value = ChemicalNameToStored(text);
    return 0;
}

std::uint32_t ChemicalNameLayout::GetNativeType() const {
    return C("tCdT");
}

// ---- atom type indexes

ErrCode AtomTypeIndexLayout::ReadValue(HVWStorageRecord& record, std::string& value) {
    std::string stored;
    if (ErrCode err = ReadStatedBytes(record, stored)) return err;
    if (stored.empty()) {
        value.clear();
        return 0;
    }
    // Only the leading serial is used, and anything after it is ignored.
    if (stored.size() < 4) return ErrInvalidData();
    std::string v = Bytes(static_cast<std::int32_t>(Decode(stored, 0, 4, record.IsLittleEndian())));
    // The native value is 12 bytes long; the last eight stay zero until FinishCell fills them.
    v.resize(12, '\0');
    value = std::move(v);
    return 0;
}

ErrCode AtomTypeIndexLayout::WriteValue(HVWStorageRecord& record, const std::string& value,
                                        std::uint32_t& written) {
    written = 0;
    if (value.size() < 4) return ErrInvalidData();
    const auto serial = At<std::int32_t>(value, 0);
    // Writes the length 12, then the serial, a zero and the serial again, the same layout
    // FinishCell builds; with the length that makes 16 bytes.
    for (std::int32_t v : {12, serial, 0, serial})
        if (ErrCode err = WriteLong(v, record)) return err;
    written = 16;
    return 0;
}

ErrCode AtomTypeIndexLayout::SkipValue(HVWStorageRecord& record) {
    std::string dropped;
    return ReadStatedBytes(record, dropped);
}

ErrCode AtomTypeIndexLayout::ConvertValue(const std::string& value, std::uint32_t requested, std::uint32_t&,
                                          std::string& out) {
    out.clear();
    if (requested == C("tATI")) {
        out = value;
        return 0;
    }
    if (requested != C("long")) return ErrInvalidDataType();
    if (value.size() < 4) return ErrInvalidData();
    // The serial comes first in the value, already in host order, so its bytes are the requested
    // integer.
    out = value.substr(0, 4);
    return 0;
}

ErrCode AtomTypeIndexLayout::ParseText(const std::string&, std::string&) {
    // The serial refers to a record in a table, so it cannot be typed.
    return ErrInvalidDataType();
}

// Checks the stored serial against the table's records and clears the cell when there is no such
// record. The records must be loaded first, or good references would be cleared as well. A missing
// cell, or an empty one, is fine and left alone.
ErrCode AtomTypeIndexLayout::FinishCell(SimpleTable& table, TableRecord&, TableCell* cell) {
    if (!cell || cell->value.empty()) return 0;
    if (cell->value.size() < 4) {
        cell->ClearValue();
        return 0;
    }
    const auto serial = At<std::int32_t>(cell->value, 0);
    if (!table.records.FindBySerial(static_cast<std::uint32_t>(serial))) {
        cell->ClearValue();
        return 0;
    }
    // The table and record are known by the serial: the value keeps it in both fields.
    std::string named = Bytes(serial) + Bytes(std::int32_t{0}) + Bytes(serial);
    return cell->SetValue(C("tATI"), named.data(), named.size());
}

std::uint32_t AtomTypeIndexLayout::GetNativeType() const {
    return C("tATI");
}

// ---- models and structures

ErrCode ModelLayout::ReadValue(HVWStorageRecord& record, std::string& value) {
    std::string stored;
    if (ErrCode err = ReadStatedBytes(record, stored)) return err;
    if (stored.empty()) {
        value.clear();
        return 0;
    }
    // The store is read from exactly its stated bytes, so that the rest of the table stays in step whatever
    // the store says; the outer record's version and byte order are never touched.
    HVWMemIO inner;
    inner.BeginRead(stored);
    HVWStorageRecord& r = *inner.GetStorage();
    // The inner record starts with the outer one's version and byte order, since stores without a
    // header of their own depend on them.
    r.version = record.version;
    r.byteOrderTag = record.byteOrderTag;
    if (record.version > 20583) {
        // Above 20583 the store has its own header, which is read before the contents; a version
        // it does not accept returns 1.
        ErrCode err = ReadStorageHeader(r, 20563, 20579, 20579);
        if (IsErrBadVersion(err)) return 1;
        if (err) return err;
    } else if (record.version >= 20579) {
        // Outer versions 20579 to 20583 read the store as 20578, while older ones, such as 20570,
        // keep their own number.
        r.version = 20578;
    }
    // The cell's value is replaced only after the whole store has been read.
    std::string serial;
    if (ErrCode err = ReadCompoundStream(r, static_cast<std::int64_t>(stored.size()), serial)) return err;
    value = std::move(serial);
    return 0;
}

ErrCode ModelLayout::WriteValue(HVWStorageRecord& record, const std::string& value, std::uint32_t& written) {
    written = 0;
    CompoundImage store = CompoundImage::FromData(value);
    // Removes the picture from a temporary store, so the cell's own value keeps it even when it is
    // not written.
    if (!keepPicture && store.HasChunk(kPictureChunk)) store.RemoveChunk(kPictureChunk);
    const std::string bytes = store.Serialize();
    // The same limit as for formulas: the size plus the four length bytes must fit a signed 32-bit
    // number.
    if (bytes.size() > 0x7FFFFFFB) return ErrInvalidData();
    if (ErrCode err = WriteLengthPrefixedString(record, bytes)) return err;
    written = static_cast<std::uint32_t>(bytes.size() + 4);
    return 0;
}

ErrCode ModelLayout::SkipValue(HVWStorageRecord& record) {
    std::string dropped;
    return ReadStatedBytes(record, dropped);
}

ErrCode ModelLayout::ConvertValue(const std::string& value, std::uint32_t requested, std::uint32_t&,
                                  std::string& out) {
    out.clear();
    // The wildcard means the picture, so from here on it is treated like an explicit request for
    // one.
    if (requested == C("****")) requested = C("PICT");
    const bool picture = requested == C("PICT") || requested == C("pMFP");
    // Answered before the value is parsed: an empty cell has no picture to look for.
    if (picture && value.empty()) return ErrNotFound();
    if (picture) return CompoundImage::FromData(value).GetChunkData(kPictureChunk, out);
    if (requested != C("ST3D")) return ErrInvalidDataType();
    CompoundImage store = CompoundImage::FromData(value);
    // The model is handed out without its picture whatever keepPicture says; that flag governs
    // writing only.
    store.RemoveChunk(kPictureChunk);
    out = store.Serialize();
    return 0;
}

std::uint32_t ModelLayout::GetNativeType() const {
    return C("ST3D");
}
std::uint32_t ModelLayout::GetTransferType() const {
    return C("PICT");
}

ErrCode StructureLayout::ConvertValue(const std::string& value, std::uint32_t requested,
                                      std::uint32_t& outType, std::string& out) {
    out.clear();
    // Here an empty cell has nothing to give for any type, whereas ModelLayout says so only for
    // pictures.
    if (value.empty()) return ErrNotFound();
    // Returns the drawing chunk alone, not the whole store.
    if (requested == C("ST2D")) return CompoundImage::FromData(value).GetChunkData(kDrawingChunk, out);
    if (requested == C("tFom")) {
        // The formula is taken from the store at each request, so it follows the current value.
        out = CompoundImage::FromData(value).GetFormula();
        return 0;
    }
    // Pictures and the model itself follow the rules of ModelLayout, including its refusal of
    // unknown types.
    return ModelLayout::ConvertValue(value, requested, outType, out);
}
