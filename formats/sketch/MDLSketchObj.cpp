/*
 * Reads a sketch from bytes into a tree of records and writes the tree back, in either binary byte
 * order or in the tagged text form. The file constructor picks the form from the first bytes and
 * then loops over ReadRecord; ReadRecord and ReadChildren call each other to fill objects and
 * groups, and CreateRecord picks the value class that decodes a payload. Writing goes the other
 * way: ToText sets the write mode and each child's WriteRecord puts its own bytes before those of
 * its children. Both directions share one process-wide state, so modes are changed through the
 * scope classes, and two threads must not read or write sketches at the same time.
 */
#include "formats/sketch/MDLSketchObj.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "formats/sketch/MDLSketchEditText.h"
#include "hvutil/TextUtil.h"

namespace {

// The process-wide state of one read or write: the modes, the field separator, the record read but not
// yet handed to a parent, and the depth of nested record lists being read.
struct SketchState {
    // Initial modes for callers that open no scope. The empty separator below matches the binary
    // write mode, and the two must change together.
    int readMode = kSketchLittleEndian;
    int writeMode = kSketchLittleEndian;
    std::string separator;
    // Holds at most one record: an object or end record that closed the list being read.
    // ReadRecord hands it out before it touches the stream again, which keeps the records in file
    // order.
    std::unique_ptr<MDLSketchObj> pending;
    int depth = 0;
};
SketchState gState;

const std::string kLineBreak = "\r\n";

// Takes an int so that the result of Peek or Get can be passed directly. Char data must be cast to
// unsigned char first, as Trim does, and the fixed set keeps the result independent of the locale.
bool IsSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Returns a view into the caller's characters, so the text must outlive the result. Text of white
// space alone gives an empty view.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

[[noreturn]] void UnexpectedEnd() {
    throw ffBinaryError(kSketchUnexpectedEnd);
}

// Throws only when the end flag is already set, that is, when an earlier read ran into the end. A
// read that itself meets the end must be dealt with by its caller.
void CheckReadable(SketchStream& stream) {
    if (stream.Eof()) UnexpectedEnd();
}

// Skips white space; false (with both flags set) when the data ends first.
bool SkipSpace(SketchStream& stream) {
    for (;;) {
        const int c = stream.Peek();
        if (c < 0) {
            // Failing here, rather than throwing, lets the text readers return 0 for a number
            // missing at the end of a payload. Only a further read, made with the end flag set,
            // throws.
            stream.SetFailed();
            return false;
        }
        if (!IsSpace(c)) return true;
        stream.Get();
    }
}

// Takes `length` characters of a number just scanned; a number that reaches the end sets the end flag, as
// the standard extraction does.
void Consume(SketchStream& stream, std::size_t length) {
    stream.Read(length);
    if (stream.Remaining() == 0) stream.Peek();
}

// A decimal integer by the standard formatted extraction: white space skipped, an optional sign, digits.
// Text that is not a number fails the stream and gives 0; a number beyond the range gives the nearest end.
std::int32_t ReadTextInt(SketchStream& stream) {
    CheckReadable(stream);
    if (stream.Failed() || !SkipSpace(stream)) return 0;
    // The number is measured on a view first and consumed later, so text that is no number leaves
    // the stream where the number should have started.
    const std::string_view rest = stream.Rest();
    std::size_t n = 0;
    if (n < rest.size() && (rest[n] == '+' || rest[n] == '-')) ++n;
    const std::size_t digitsAt = n;
    while (n < rest.size() && rest[n] >= '0' && rest[n] <= '9')
        ++n;
    // A sign without digits is no number. Scanning stops at the first other character: "12abc"
    // gives 12 and leaves "abc", and "3.7" gives 3 and leaves ".7".
    if (n == digitsAt) {
        stream.SetFailed();
        return 0;
    }
    std::int64_t value = 0;
    const bool fits = hv::ScanNumber(rest.substr(0, n), value) == n;
    // The digits are consumed before the range test, so a number that is too large is still passed
    // over even though the stream is marked as failed.
    Consume(stream, n);
    if (!fits || value > std::numeric_limits<std::int32_t>::max() ||
        value < std::numeric_limits<std::int32_t>::min()) {
        stream.SetFailed();
        return rest[0] == '-' ? std::numeric_limits<std::int32_t>::min()
                              : std::numeric_limits<std::int32_t>::max();
    }
    return static_cast<std::int32_t>(value);
}

// Reads a decimal number with optional sign, fraction and exponent, by the same
// measure-then-consume steps as ReadTextInt. Unlike there, a value out of range gives 0 and not
// the nearest end.
double ReadTextReal(SketchStream& stream) {
    CheckReadable(stream);
    if (stream.Failed() || !SkipSpace(stream)) return 0;
    const std::string_view rest = stream.Rest();
    auto digits = [&](std::size_t& at) {
        const std::size_t from = at;
        while (at < rest.size() && rest[at] >= '0' && rest[at] <= '9')
            ++at;
        return at - from;
    };
    std::size_t n = 0;
    if (n < rest.size() && (rest[n] == '+' || rest[n] == '-')) ++n;
    // Digits on both sides of the point count together, so ".5" and "5." are numbers while "." and
    // "-" are not.
    std::size_t mantissa = digits(n);
    if (n < rest.size() && rest[n] == '.') {
        ++n;
        mantissa += digits(n);
    }
    if (mantissa == 0) {
        stream.SetFailed();
        return 0;
    }
    // The exponent is taken only when it has at least one digit. "1.5e+3" is read whole, but
    // "1.5e" gives 1.5 and leaves the "e" in the stream.
    if (n < rest.size() && (rest[n] == 'e' || rest[n] == 'E')) {
        std::size_t at = n + 1;
        if (at < rest.size() && (rest[at] == '+' || rest[at] == '-')) ++at;
        if (digits(at) > 0) n = at;
    }
    double value = 0;
    const bool fits = hv::ScanNumber(rest.substr(0, n), value) == n && std::isfinite(value);
    Consume(stream, n);
    if (!fits) {
        stream.SetFailed();
        return 0;
    }
    return value;
}

// The quoted-string rule of the text form.
std::string ReadTextString(SketchStream& stream) {
    CheckReadable(stream);
    while (stream.Peek() == ' ')
        stream.Get();
    std::string result;
    int c = stream.Get();
    if (c < 0) return result;
    result.push_back(static_cast<char>(c));
    int open = 1;
    bool afterBackslash = false;
    while (open > 0) {
        c = stream.Get();
        if (c < 0) break;
        // A quote behind a backslash does not close the string. It falls to the last branch, which
        // keeps both characters: \" stays \" in the result, while a pair of backslashes becomes
        // one.
        if (c == '"' && !afterBackslash) {
            --open;
            result.push_back('"');
            afterBackslash = false;
        } else if (c == '\\' && afterBackslash) {
            afterBackslash = false; // the second backslash of a pair is dropped
        } else {
            result.push_back(static_cast<char>(c));
            afterBackslash = c == '\\';
        }
    }
    // Trimming comes before the quotes are removed, so it only reaches blanks outside them; blanks
    // just inside the quotes belong to the text and stay. Text without a pair of quotes is
    // returned trimmed but otherwise as read.
    std::string_view trimmed = Trim(result);
    if (trimmed.size() >= 2 && trimmed.front() == '"' && trimmed.back() == '"')
        trimmed = trimmed.substr(1, trimmed.size() - 2);
    return std::string(trimmed);
}

// The sign survives, because % in C++ follows the dividend: with modulus 256, 300 gives "44" and
// -5 gives "-5". The text form can therefore show negative numbers where the binary form has only
// a bit pattern.
std::string Remainder(std::int32_t value, std::int32_t modulus) {
    return std::to_string(value % modulus);
}

// Puts the read state back when a read ends, however it ends.
class ReadStateScope {
public:
    // Moving the pending record out leaves the shared pointer null, so a read started while
    // another is under way begins with no waiting record and its own depth count.
    explicit ReadStateScope(int mode)
        : m_mode(mode), m_previousPending(std::move(gState.pending)), m_previousDepth(gState.depth) {
        gState.depth = 0;
    }
    ~ReadStateScope() {
        gState.pending = std::move(m_previousPending);
        gState.depth = m_previousDepth;
    }
    ReadStateScope(const ReadStateScope&) = delete;
    ReadStateScope& operator=(const ReadStateScope&) = delete;

private:
    SketchReadModeScope m_mode;
    std::unique_ptr<MDLSketchObj> m_previousPending;
    int m_previousDepth;
};

// Counts nested record lists, not groups alone: a group read inside an object takes two levels,
// one for the object's list and one for its own. The limit bounds the recursion between ReadRecord
// and ReadChildren.
class DepthGuard {
public:
    DepthGuard() {
        if (++gState.depth > kSketchMaxDepth) {
            // The destructor does not run for an object whose constructor throws, so the count
            // must be put back here.
            --gState.depth;
            throw ffBinaryError("The sketch's groups are nested too deeply.");
        }
    }
    ~DepthGuard() { --gState.depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;
};

std::unique_ptr<MDLSketchObj> CreateRecord(std::int32_t code, std::string_view payload);

} // namespace

// ---- Modes ----

int SketchReadMode() {
    return gState.readMode;
}
int SketchWriteMode() {
    return gState.writeMode;
}
// Returns a reference to the shared string, whose content changes when a write scope opens or
// closes. Copy it if it has to outlast the scope.
const std::string& SketchFieldSeparator() {
    return gState.separator;
}

SketchReadModeScope::SketchReadModeScope(int mode) : m_previous(gState.readMode) {
    gState.readMode = mode;
}
SketchReadModeScope::~SketchReadModeScope() {
    gState.readMode = m_previous;
}

SketchWriteModeScope::SketchWriteModeScope(int mode) : m_previous(gState.writeMode) {
    gState.writeMode = mode;
    // The separator is one space in the text form and empty in the binary forms, so a payload
    // writer can put it between its fields without asking for the mode.
    gState.separator.assign(mode == kSketchText ? 1 : 0, ' ');
}
// The separator is worked out again from the restored mode and not saved, so scopes must close in
// the reverse order of their opening.
SketchWriteModeScope::~SketchWriteModeScope() {
    gState.writeMode = m_previous;
    gState.separator.assign(m_previous == kSketchText ? 1 : 0, ' ');
}

// ---- Primitives ----

std::int32_t MDLSketchObj::ReadByte(SketchStream& stream) {
    if (gState.readMode == kSketchText) return ReadTextInt(stream);
    CheckReadable(stream);
    return stream.Get();
}

// Joins two bytes in the order of the read mode and gives a signed 16-bit value: big-endian FF FE
// is 65534, which becomes -2. A caller that needs the unsigned value must mask the result with
// 0xFFFF, as ReadRecord does for lengths.
std::int32_t MDLSketchObj::ReadWord(SketchStream& stream) {
    if (gState.readMode == kSketchText) return ReadTextInt(stream);
    const std::int32_t first = ReadByte(stream);
    const std::int32_t second = ReadByte(stream);
    std::int32_t value = gState.readMode == kSketchBigEndian ? first * 256 + second : second * 256 + first;
    if (value > 32767) value -= 65536;
    return value;
}

// The binary forms hold a 32-bit float, put together byte by byte so that the result does not
// depend on the byte order of the machine. 1.0 is 3F 80 00 00 in big-endian data and 00 00 80 3F
// in little-endian data.
double MDLSketchObj::ReadFloat(SketchStream& stream) {
    if (gState.readMode == kSketchText) return ReadTextReal(stream);
    std::uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        const auto byte = static_cast<std::uint32_t>(ReadByte(stream)) & 0xFF;
        if (gState.readMode == kSketchBigEndian)
            bits = (bits << 8) | byte;
        else
            bits |= byte << (8 * i);
    }
    return static_cast<double>(std::bit_cast<float>(bits));
}

// The binary layout is a count byte and that many characters. Blanks at both ends are dropped
// here, whereas the text form keeps those inside its quotes.
std::string MDLSketchObj::ReadString(SketchStream& stream) {
    if (gState.readMode == kSketchText) return ReadTextString(stream);
    const std::int32_t length = ReadByte(stream);
    if (length < 0) UnexpectedEnd();
    return std::string(Trim(ReadBytes(stream, static_cast<std::size_t>(length))));
}

std::string MDLSketchObj::ReadBytes(SketchStream& stream, std::size_t count) {
    // Tested before the end check, so that asking for nothing at the end of the data is no error.
    if (count == 0) return {};
    CheckReadable(stream);
    std::string bytes(stream.Read(count));
    // When the data ends partway the missing bytes become zeros, so callers can rely on getting
    // exactly `count` bytes. Only a read that begins with the end flag already set throws.
    bytes.resize(count, '\0');
    return bytes;
}

// Keeps the low eight bits in the binary forms. The text form writes the decimal remainder, so 300
// becomes the byte 2C or the text "44".
std::string MDLSketchObj::WriteByte(std::int32_t value) {
    if (gState.writeMode == kSketchText) return Remainder(value, 256);
    return std::string(1, static_cast<char>(value & 0xFF));
}

// The binary forms keep the low 16 bits, so -1 and 65535 give the same two bytes. In the text form
// they stay apart, as "-1" and "65535".
std::string MDLSketchObj::WriteWord(std::int32_t value) {
    if (gState.writeMode == kSketchText) return Remainder(value, 65536);
    const char high = static_cast<char>((value >> 8) & 0xFF);
    const char low = static_cast<char>(value & 0xFF);
    return gState.writeMode == kSketchBigEndian ? std::string{high, low} : std::string{low, high};
}

std::string MDLSketchObj::WriteFloat(double value) {
    if (gState.writeMode == kSketchText) {
        // Fixed notation writes out every digit: the largest double needs 309 digits, and a sign,
        // a point and five decimals make 316 characters, so 400 are enough. A smaller buffer would
        // turn large values into "0.00000".
        char buffer[400];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 5);
        return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string("0.00000");
    }
    // The value is narrowed to single precision, so a double can come back slightly changed after
    // a binary write and read.
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(static_cast<float>(value));
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        const int shift = gState.writeMode == kSketchBigEndian ? 24 - 8 * i : 8 * i;
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((bits >> shift) & 0xFF);
    }
    return bytes;
}

std::string MDLSketchObj::WriteString(const std::string& text) {
    if (gState.writeMode == kSketchText) return '"' + text + '"';
    // The count is a single byte, so the binary forms cut longer text to its first 255 bytes.
    const std::size_t length = std::min<std::size_t>(text.size(), 255);
    return static_cast<char>(length) + text.substr(0, length);
}

// ---- Records ----

MDLSketchObj::~MDLSketchObj() = default;

// Builds the record around a payload that an overriding class has already encoded in the same
// write mode. The children come behind the payload and are not counted in its length, so a reader
// has to find their end by the record codes.
std::string MDLSketchObj::WriteRecord(const std::string& payload) const {
    std::string bytes;
    if (gState.writeMode == kSketchText) {
        // An object starts with a line break of its own. Together with the one its parent writes
        // before each child, this sets it off by a blank line.
        if (type == 3) bytes += kLineBreak;
        bytes += CodeToTag(type);
        bytes += ' ';
        bytes += payload;
        for (const auto& child : children) {
            bytes += kLineBreak;
            bytes += child->WriteRecord(std::string());
        }
        return bytes;
    }
    // The length word counts its own two bytes as well, so 65533 bytes of payload give 65535, the
    // largest value 16 bits can hold.
    if (payload.size() > 65533)
        throw std::runtime_error("A sketch record cannot hold more than 65533 bytes.");
    // A code above 254 takes two bytes: 255, then the code less 254. Type 257 is written as 255,
    // 3, and ReadRecord gets it back as 3 + 254. Type 255 must also go this way, since a lone 255
    // announces the second byte.
    if (type > 254) {
        bytes += static_cast<char>(255);
        bytes += static_cast<char>((type - 254) & 0xFF);
    } else {
        bytes += static_cast<char>(type & 0xFF);
    }
    bytes += WriteWord(static_cast<std::int32_t>(payload.size() + 2));
    bytes += payload;
    for (const auto& child : children)
        bytes += child->WriteRecord(std::string());
    return bytes;
}

// A plain record has no coordinates of its own, so the shift goes down the tree until overriding
// classes apply it.
void MDLSketchObj::Translate(double dx, double dy) {
    for (auto& child : children)
        child->Translate(dx, dy);
}

void MDLSketchObj::Scale(double factor) {
    for (auto& child : children)
        child->Scale(factor);
}

// Takes ownership and returns a plain pointer for further building. The pointer stays valid while
// the child remains in the tree, even when the vector of children grows.
MDLSketchObj* MDLSketchObj::Append(std::unique_ptr<MDLSketchObj> child) {
    children.push_back(std::move(child));
    return children.back().get();
}

MDLSketchObj* MDLSketchObj::Prepend(std::unique_ptr<MDLSketchObj> child) {
    children.insert(children.begin(), std::move(child));
    return children.front().get();
}

MDLSketchObj* MDLSketchObj::FindChildByType(std::int32_t code) const {
    for (const auto& child : children)
        if (child->type == code) return child.get();
    return nullptr;
}

MDLSketchObj* MDLSketchObj::FindObjectByKind(std::int32_t kind) const {
    // The type code alone does not prove the class, since any record can be constructed with code
    // 3, so the cast is checked before `kind` is read.
    for (const auto& child : children)
        if (child->type == 3)
            if (const auto* object = dynamic_cast<const MDLSketchObjObj*>(child.get());
                object && object->kind == kind)
                return child.get();
    return nullptr;
}

namespace {
// Converting a double outside the 32-bit range to an integer is undefined behaviour, so such
// values are held to the ends of the range. The negated comparisons matter: every comparison with
// NaN is false, so NaN takes the first branch and gives the lowest value.
std::int32_t TruncatedCoordinate(double value) {
    if (!(value > -2147483648.0)) return std::numeric_limits<std::int32_t>::min();
    if (!(value < 2147483647.0)) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}
} // namespace

// Rectangles, counted point lists and float pairs give their own extent without a look at their
// children; other records give the union of their children's boxes. Null means that nothing with
// an extent was found, which differs from a box of zero size.
std::unique_ptr<MDLSketchRect>
MDLSketchObj::BoundingRect(const std::set<const MDLSketchObj*>* excluded) const {
    // Tested at every level of the recursion, so excluding a record leaves out everything below it
    // too.
    if (excluded && excluded->count(this)) return nullptr;
    if (const auto* rect = dynamic_cast<const MDLSketchRect*>(this))
        return std::make_unique<MDLSketchRect>(13, rect->top, rect->left, rect->bottom, rect->right);
    if (const auto* points = dynamic_cast<const MDLSketchCountedPoints*>(this);
        points && points->coords.size() >= 2) {
        // Starts from the first point and not from zero, since a box begun at 0, 0 would always
        // include the origin. The points (5, 7) and (2, 9) give left 2, top 7, right 5, bottom 9.
        auto box = std::make_unique<MDLSketchRect>(13, points->coords[1], points->coords[0],
                                                   points->coords[1], points->coords[0]);
        // The bound i + 1 skips a last x that has no y.
        for (std::size_t i = 0; i + 1 < points->coords.size(); i += 2) {
            box->left = std::min(box->left, points->coords[i]);
            box->right = std::max(box->right, points->coords[i]);
            box->top = std::min(box->top, points->coords[i + 1]);
            box->bottom = std::max(box->bottom, points->coords[i + 1]);
        }
        return box;
    }
    if (const auto* pair = dynamic_cast<const MDLSketchFloatPair*>(this)) {
        const std::int32_t x = TruncatedCoordinate(pair->x), y = TruncatedCoordinate(pair->y);
        return std::make_unique<MDLSketchRect>(13, y, x, y, x);
    }
    std::unique_ptr<MDLSketchRect> box;
    for (const auto& child : children) {
        std::unique_ptr<MDLSketchRect> part = child->BoundingRect(excluded);
        if (!part) continue;
        if (!box) {
            box = std::move(part);
            continue;
        }
        box->left = std::min(box->left, part->left);
        box->top = std::min(box->top, part->top);
        box->right = std::max(box->right, part->right);
        box->bottom = std::max(box->bottom, part->bottom);
    }
    return box;
}

// Writes the children only, not a record for this object itself. The scope puts the caller's write
// mode and separator back even when a child's WriteRecord throws.
std::string MDLSketchObj::ToText(int kind) const {
    const SketchWriteModeScope scope(kind);
    std::string bytes;
    for (const auto& child : children) {
        if (kind == kSketchText) {
            if (child->type == 20) bytes += kLineBreak;
            bytes += kLineBreak;
        }
        bytes += child->WriteRecord(std::string());
    }
    return bytes;
}

// ---- Reading ----

std::unique_ptr<MDLSketchObj> MDLSketchObj::ReadRecord(SketchStream& stream, bool readNow, bool insideGroup) {
    // A waiting record comes before anything in the stream. An object still needs its attributes,
    // which are next in the stream, so they are read now; an end record owns nothing and is
    // returned as it is.
    if (gState.pending) {
        std::unique_ptr<MDLSketchObj> record = std::move(gState.pending);
        if (record->type != 20) ReadChildren(stream, *record, false);
        return record;
    }
    std::int32_t code = 0;
    std::string payload;
    if (gState.readMode == kSketchText) {
        while (stream.Peek() >= 0 && IsSpace(stream.Peek()))
            stream.Get();
        std::string tag;
        while (stream.Peek() >= 0 && !IsSpace(stream.Peek()))
            tag.push_back(static_cast<char>(stream.Get()));
        if (tag.empty()) return nullptr;
        // The tag ran up to the first white space. The payload that follows may span several lines
        // and goes up to the next '$', which is put back because it starts the next tag.
        code = TagToCode(tag);
        std::string text;
        while (!stream.Eof()) {
            const int c = stream.Get();
            if (c < 0) break;
            if (c == '$') {
                stream.Unget();
                break;
            }
            text.push_back(static_cast<char>(c));
        }
        payload = std::string(Trim(text));
    } else {
        if (stream.Eof()) return nullptr;
        const int first = stream.Get();
        if (first < 0) return nullptr;
        // Codes above 254 come as 255 and a second byte: 255, 3 gives 257.
        code = first == 255 ? ReadByte(stream) + 254 : first;
        // The length word is unsigned: the writer emits records of up to 65533 payload bytes.
        const std::int32_t length = ReadWord(stream) & 0xFFFF;
        // The length includes its own two bytes, so 2 or less means an empty payload. The test
        // also keeps a negative count from turning into a huge size_t.
        if (length - 2 > 0) payload = ReadBytes(stream, static_cast<std::size_t>(length - 2));
    }
    switch (code) {
    // `readNow` is true at the top level and inside a group, where the object is completed at
    // once. In an object's attribute list a new object is a sibling, not a child: it is parked and
    // null ends that list. For objects A and B in a row, B's header ends A's list, and the next
    // call returns B with its attributes.
    case 3: {
        auto object = std::make_unique<MDLSketchObjObj>(code, payload);
        if (readNow) {
            ReadChildren(stream, *object, false);
            return object;
        }
        gState.pending = std::move(object);
        return nullptr;
    }
    // A group is read in full wherever it appears, and its list takes objects at once. It
    // therefore becomes a child of the record whose list is being read.
    case 19: {
        auto group = std::make_unique<MDLSketchObj>(code);
        ReadChildren(stream, *group, true);
        return group;
    }
    case 20: {
        auto end = std::make_unique<MDLSketchObj>(code);
        // Only a group's own list takes its end record. An object inside the group meets it first,
        // parks it and returns, and the group's next call to ReadRecord picks it up.
        if (insideGroup) return end;
        gState.pending = std::move(end);
        return nullptr;
    }
    case 17:
        // The binary forms have two bytes before the points, which are removed here so that the
        // payload starts at the coordinates. The min covers payloads shorter than that.
        if (gState.readMode != kSketchText) payload.erase(0, std::min<std::size_t>(2, payload.size()));
        return std::make_unique<MDLSketchCountedPoints>(code, payload);
    default:
        return CreateRecord(code, payload);
    }
}

void MDLSketchObj::ReadChildren(SketchStream& stream, MDLSketchObj& parent, bool readNow) {
    const DepthGuard depth;
    while (stream.Good()) {
        // The group test looks at the direct parent only, so an object inside a group passes false
        // and leaves the end record to the group.
        std::unique_ptr<MDLSketchObj> record = ReadRecord(stream, readNow, parent.type == 19);
        if (!record) break;
        // Must be read before the move, after which `record` is null.
        const bool end = record->type == 20;
        parent.Append(std::move(record));
        if (end) break;
    }
}

MDLSketchFile::MDLSketchFile(std::string_view data) : MDLSketchObj(0) {
    SketchStream stream(data);
    int head[3];
    for (int& byte : head)
        byte = stream.Get();
    int mode = kSketchBigEndian;
    // A binary record starts with a code byte and a length word, and a first record with a length
    // below 256 has a zero high byte. 01 00 04 is thus big-endian and 01 04 00 little-endian. A
    // '$' among the three bytes means text, even behind a line break, and so does a start where
    // neither length byte is zero.
    if (head[0] == '$' || head[1] == '$' || head[2] == '$')
        mode = kSketchText;
    else if (head[2] == 0)
        mode = kSketchLittleEndian;
    else if (head[1] != 0)
        mode = kSketchText;
    m_readMode = mode;
    // Opened before any record is read, because both ReadRecord and the payload constructors
    // decode in the mode it sets.
    const ReadStateScope state(mode);
    // The three bytes looked at belong to the first record, so they have to be read again.
    if (!stream.Eof()) stream.Seek(0);
    // Lets a file end in leftover bytes. Zero padding is read as records of code 0, three bytes at
    // a time, and one or two zeros left over then run into the end of the data. That error is
    // dropped only when the last finished top-level record had code 0; otherwise the data really
    // is cut short.
    bool lastIsUnknown = false;
    try {
        while (stream.Good()) {
            std::unique_ptr<MDLSketchObj> record = ReadRecord(stream, true, false);
            if (!record) break;
            lastIsUnknown = record->type == 0;
            Append(std::move(record));
        }
    } catch (const ffBinaryError& error) {
        // The message text tells the end-of-data error from others of the same class, such as the
        // one for deep nesting, so its wording matters here.
        if (!lastIsUnknown || !std::strstr(error.what(), "end of file")) throw;
    }
    // A record may still be waiting when the loop stops, such as an object whose header was the
    // last thing in the data or an end record outside any group. It must be taken before `state`
    // goes out of scope, which would discard it.
    if (gState.pending) Append(std::move(gState.pending));
}

// ---- Helpers ----

std::int32_t SketchUnitsFromFixed(std::int64_t fixed) {
    const double units = static_cast<double>(fixed * 10) / 65536.0 + 0.5;
    return TruncatedCoordinate(units);
}

// 15 sketch units give 1.5 x 65536 = 98304. Results are held to the 32-bit range, which is reached
// at 327680 units.
std::int32_t FixedFromSketchUnits(double value) {
    return TruncatedCoordinate(value / 10.0 * 65536.0);
}

// Codes 1 to 3 are the same on both sides; any other value counts as no radical and gives 0.
std::int32_t RadicalCode(std::int32_t radical) {
    return radical >= 1 && radical <= 3 ? radical : 0;
}

// The comparison is exact and respects case. Besides the listed labels, an R with a digit right
// behind it matches, whatever comes after: "R1" and "R12" do, "Rb" does not.
bool IsGenericAtomLabel(std::string_view label) {
    static constexpr std::string_view kGeneric[] = {"L", "A", "*", "R", "Pol", "LP", "Lp", "lp"};
    if (std::find(std::begin(kGeneric), std::end(kGeneric), label) != std::end(kGeneric)) return true;
    return label.size() >= 2 && label[0] == 'R' && label[1] >= '0' && label[1] <= '9';
}

namespace {

enum class ValueClass {
    // Must stay the first enumerator: the table in ClassOf is zero-initialised, and that is what
    // makes every code not listed there plain.
    kPlain,
    kByte,
    kByteQuint,
    kWord,
    kWordPair,
    kWords,
    kCountedWords,
    kFloat,
    kFloatPair,
    kFloatTriple,
    kPoint,
    kPointPair,
    kPointQuad,
    kCountedPoints,
    kCountedPointPairs,
    kRect,
    kString,
    kPtr,
    kFont,
    kColor,
    kArrowSize,
    kArrowShaftSize,
    kSGroupNewAtch,
    kRLogic,
};

// Looks the class up in a table built once, on the first call. A code that is read can be at most
// 255 + 254 = 509, which fits the 512 entries; codes outside the table count as plain.
ValueClass ClassOf(std::int32_t code) {
    static const auto table = [] {
        std::array<ValueClass, 512> t{};
        // The helpers index without a bounds check, so a code added to the lists must be below
        // 512. A code listed twice takes the class set last.
        auto set = [&](ValueClass c, std::initializer_list<int> codes) {
            for (int code : codes)
                t[static_cast<std::size_t>(code)] = c;
        };
        auto range = [&](ValueClass c, int from, int to) {
            for (int code = from; code <= to; ++code)
                t[static_cast<std::size_t>(code)] = c;
        };
        set(ValueClass::kByte, {1,  5,  9,  38, 46,  49,  53,  54,  56,  57,  59,  62,  66,  74,
                                76, 80, 92, 98, 220, 228, 231, 233, 241, 243, 247, 253, 255, 257});
        range(ValueClass::kByte, 27, 32);
        range(ValueClass::kByte, 40, 44);
        range(ValueClass::kByte, 82, 84);
        set(ValueClass::kByteQuint, {246});
        set(ValueClass::kWord, {2, 12, 23, 26, 37, 67, 96, 204, 224, 225, 244, 245, 249, 250, 256});
        range(ValueClass::kWord, 206, 208);
        set(ValueClass::kWordPair, {39, 48});
        set(ValueClass::kWords, {68, 251});
        set(ValueClass::kCountedWords, {24, 51, 60});
        set(ValueClass::kFloat, {75, 78, 227, 234, 236});
        range(ValueClass::kFloat, 70, 73);
        set(ValueClass::kFloatPair, {22});
        set(ValueClass::kFloatTriple, {223});
        set(ValueClass::kPoint, {15});
        set(ValueClass::kPointPair, {16});
        set(ValueClass::kPointQuad, {205});
        set(ValueClass::kCountedPoints, {17});
        set(ValueClass::kCountedPointPairs, {242});
        set(ValueClass::kRect, {13, 14});
        set(ValueClass::kString, {25, 36, 52, 64, 65, 69, 77, 202, 203, 232, 248, 252, 254});
        set(ValueClass::kPtr, {21, 85});
        set(ValueClass::kFont, {11});
        set(ValueClass::kColor, {88, 89});
        set(ValueClass::kArrowSize, {229});
        set(ValueClass::kArrowShaftSize, {230});
        set(ValueClass::kSGroupNewAtch, {164});
        set(ValueClass::kRLogic, {50});
        return t;
    }();
    return code >= 0 && code < 512 ? table[static_cast<std::size_t>(code)] : ValueClass::kPlain;
}

// Each value class decodes the payload in the current read mode, so this must run inside the read
// scope. A new value class needs an enumerator, its codes in ClassOf and a case here.
std::unique_ptr<MDLSketchObj> CreateRecord(std::int32_t code, std::string_view payload) {
    switch (ClassOf(code)) {
    case ValueClass::kByte:
        return std::make_unique<MDLSketchByte>(code, payload);
    case ValueClass::kByteQuint:
        return std::make_unique<MDLSketchByteQuint>(code, payload);
    case ValueClass::kWord:
        return std::make_unique<MDLSketchWord>(code, payload);
    case ValueClass::kWordPair:
        return std::make_unique<MDLSketchWordPair>(code, payload);
    case ValueClass::kWords:
        return std::make_unique<MDLSketchWords>(code, payload);
    case ValueClass::kCountedWords:
        return std::make_unique<MDLSketchCountedWords>(code, payload);
    case ValueClass::kFloat:
        return std::make_unique<MDLSketchFloat>(code, payload);
    case ValueClass::kFloatPair:
        return std::make_unique<MDLSketchFloatPair>(code, payload);
    case ValueClass::kFloatTriple:
        return std::make_unique<MDLSketchFloatTriple>(code, payload);
    case ValueClass::kPoint:
        return std::make_unique<MDLSketchPoint>(code, payload);
    case ValueClass::kPointPair:
        return std::make_unique<MDLSketchPointPair>(code, payload);
    case ValueClass::kPointQuad:
        return std::make_unique<MDLSketchPointQuad>(code, payload);
    case ValueClass::kCountedPoints:
        return std::make_unique<MDLSketchCountedPoints>(code, payload);
    case ValueClass::kCountedPointPairs:
        return std::make_unique<MDLSketchCountedPointPairs>(code, payload);
    case ValueClass::kRect:
        return std::make_unique<MDLSketchRect>(code, payload);
    case ValueClass::kString:
        return std::make_unique<MDLSketchString>(code, payload);
    case ValueClass::kPtr:
        return std::make_unique<MDLSketchPtr>(code, payload);
    case ValueClass::kFont:
        return std::make_unique<MDLSketchFont>(code, payload);
    case ValueClass::kColor:
        return std::make_unique<MDLSketchColor>(code, payload);
    case ValueClass::kArrowSize:
        return std::make_unique<MDLSketchArrowSize>(code, payload);
    case ValueClass::kArrowShaftSize:
        return std::make_unique<MDLSketchArrowShaftSize>(code, payload);
    case ValueClass::kSGroupNewAtch:
        return std::make_unique<MDLSketchSGroupNewAtch>(code, payload);
    case ValueClass::kRLogic:
        return std::make_unique<MDLSketchRLogic>(code, payload);
    case ValueClass::kPlain:
        break;
    }
    // A plain record keeps its code but not its payload, so it is written back with an empty one.
    return std::make_unique<MDLSketchObj>(code);
}

} // namespace
