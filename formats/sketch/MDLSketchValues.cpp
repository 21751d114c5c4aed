// The value classes of the sketch records: each decodes its payload in the read mode and encodes it in the
// write mode, fields separated by the field separator; and the tag, kind and value-word tables of the text
// form.
#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "formats/sketch/MDLSketchObj.h"

namespace {

// Puts the separator between the fields and none at either end; an empty field still keeps its
// place. Suits records whose fields are spelled out in the source, while AppendField serves those
// built in a loop.
std::string Join(std::initializer_list<std::string> fields) {
    std::string text;
    bool first = true;
    for (const std::string& field : fields) {
        if (!first) text += SketchFieldSeparator();
        text += field;
        first = false;
    }
    return text;
}

// The caller starts first at true and shares it among the calls that build one record. The flag
// decides about the separator, not text.empty(), so an empty first field is still followed by one.
void AppendField(std::string& text, const std::string& field, bool& first) {
    if (!first) text += SketchFieldSeparator();
    text += field;
    first = false;
}

// The explicit template argument makes both limits 64-bit; without it std::clamp could not deduce
// one type from a 64-bit value and 32-bit limits.
std::int32_t Clamp32(std::int64_t value) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// Adds in double, then truncates toward zero: 10 moved by -0.5 gives 9.5 and so 9. The range is
// checked before the cast because converting a double outside the 32-bit range is undefined
// behaviour.
std::int32_t Shifted(std::int32_t value, double by) {
    const double moved = static_cast<double>(value) + by;
    // The comparison is negated so that NaN, which compares false, ends here as the minimum
    // instead of reaching the cast.
    if (!(moved > -2147483648.0)) return std::numeric_limits<std::int32_t>::min();
    if (!(moved < 2147483647.0)) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(moved);
}

// Borrows the truncation and range checks of Shifted: 7 scaled by 0.5 gives 3, and -7 gives -3.
// The fraction is lost at each call, so scaling 7 by 0.5 and then by 2 gives 6.
std::int32_t Scaled(std::int32_t value, double factor) {
    return Shifted(0, static_cast<double>(value) * factor);
}

// Coordinates x, y, x, y, ... shifted or scaled in place.
void TranslateCoordinates(std::vector<std::int32_t>& coordinates, double dx, double dy) {
    // Even indexes hold x and take dx, odd ones hold y and take dy, so the vector has to start
    // with an x whatever order the file used.
    for (std::size_t i = 0; i < coordinates.size(); ++i)
        coordinates[i] = Shifted(coordinates[i], i % 2 == 0 ? dx : dy);
}
void ScaleCoordinates(std::vector<std::int32_t>& coordinates, double factor) {
    for (std::int32_t& v : coordinates)
        v = Scaled(v, factor);
}

// Tells the mode of reading, which is separate from the mode of writing. The WriteRecord methods
// test SketchWriteMode instead, so a record can be read in one form and written in another.
bool TextMode() {
    return SketchReadMode() == kSketchText;
}

// ---- Value words of six byte records ----
struct ValueWord {
    const char* word;
    std::int32_t value;
};
// Reading and writing have separate lists because they need not mirror each other: for code 40 the
// value 1 has a reading entry, but on output it comes from the default "single".
struct ValueWords {
    std::int32_t code;
    std::vector<ValueWord> read;
    // Taken when the payload matches none of the reading words.
    std::int32_t readDefault;
    std::vector<ValueWord> write;
    // Taken when the value has no writing entry: for code 41 the value 4 has none and so gives
    // "either".
    const char* writeDefault;
};

// The tables are built on the first call and live until the program ends, so the pointer stays
// valid. Null means that the code has no value words, and the callers then treat the record as a
// plain byte.
const ValueWords* WordsOf(std::int32_t code) {
    static const ValueWords kTables[] = {
        {40,
         {{"single", 1},
          {"double", 2},
          {"triple", 3},
          {"aromatic", 4},
          {"sgl/dbl", 5},
          {"sgl/arom", 6},
          {"dbl/arom", 7},
          {"any", 8}},
         1,
         {{"double", 2},
          {"triple", 3},
          {"aromatic", 4},
          {"sgl/dbl", 5},
          {"sgl/arom", 6},
          {"dbl/arom", 7},
          {"any", 8}},
         "single"},
        {41,
         {{"up", 1}, {"down", 6}, {"either", 4}, {"dbleither", 3}},
         4,
         {{"up", 1}, {"dbleither", 3}, {"down", 6}},
         "either"},
        {42, {{"chain", 0}, {"arom", 1}, {"ring", 2}}, 0, {{"chain", 0}, {"arom", 1}, {"ring", 2}}, "either"},
        {43, {{"ring", 1}}, 2, {{"ring", 1}, {"chain", 2}}, "either"},
        {44,
         {{"center", 1},
          {"nochange", 2},
          {"make/break", 4},
          {"change", 8},
          {"make/break&change", 13},
          {"notcenter", 15}},
         1,
         {{"nochange", 2}, {"make/break", 4}, {"change", 8}, {"make/break&change", 13}, {"notcenter", 15}},
         "center"},
        // The reading words are upper case and one apart from the writing words; a file written here reads
        // back as a non-zero style, which is all that readers of the style distinguish.
        {84,
         {{"SOLID", 1}, {"DASH", 2}, {"DOT", 3}, {"DASH_DOT", 4}},
         1,
         {{"dash", 1}, {"dot", 2}, {"dash_dot", 3}},
         "solid"},
    };
    for (const ValueWords& table : kTables)
        if (table.code == code) return &table;
    return nullptr;
}

} // namespace

// ---- Object record ----

MDLSketchObjObj::MDLSketchObjObj(std::int32_t typeCode, std::string_view payload) : MDLSketchObj(typeCode) {
    // In the text form the kind is a name. Spaces are trimmed at both ends because KindToCode
    // needs an exact match; a name it does not know gives 0.
    if (TextMode()) {
        std::string_view name = payload;
        while (!name.empty() && name.front() == ' ')
            name.remove_prefix(1);
        while (!name.empty() && name.back() == ' ')
            name.remove_suffix(1);
        kind = KindToCode(name);
        return;
    }
    SketchStream stream(payload);
    kind = ReadByte(stream);
}

// Goes by the write mode, whatever form the record was read from. In the text form a kind without
// a name is written as "unknown", which reads back as 0.
std::string MDLSketchObjObj::WriteRecord(const std::string&) const {
    return MDLSketchObj::WriteRecord(SketchWriteMode() == kSketchText ? CodeToKind(kind) : WriteByte(kind));
}

// ---- Bytes and words ----

MDLSketchByte::MDLSketchByte(std::int32_t typeCode, std::string_view payload) : MDLSketchObj(typeCode) {
    if (TextMode()) {
        // A code without a table falls through to the byte reading below, in the text form too.
        if (const ValueWords* words = WordsOf(typeCode)) {
            // The default is set first and replaced on a match. The comparison is exact in case
            // and spaces: for code 40, "double" gives 2, while "Double" matches nothing and gives
            // 1.
            value = words->readDefault;
            for (const ValueWord& entry : words->read)
                if (payload == entry.word) value = entry.value;
            return;
        }
    }
    SketchStream stream(payload);
    value = ReadByte(stream);
}

std::string MDLSketchByte::WriteRecord(const std::string&) const {
    if (SketchWriteMode() == kSketchText)
        if (const ValueWords* words = WordsOf(type)) {
            // The same scheme as in the constructor, with the writing list. For code 43 the value
            // 2 is written as "chain", which has no reading entry and comes back as 2 through the
            // read default.
            std::string word = words->writeDefault;
            for (const ValueWord& entry : words->write)
                if (value == entry.value) word = entry.word;
            return MDLSketchObj::WriteRecord(word);
        }
    return MDLSketchObj::WriteRecord(WriteByte(value));
}

MDLSketchByteQuint::MDLSketchByteQuint(std::int32_t typeCode, std::string_view payload)
    : MDLSketchObj(typeCode) {
    SketchStream stream(payload);
    // The loop follows the size of values, whereas WriteRecord names five elements; a change of
    // that size has to be made in both.
    for (std::int32_t& v : values)
        v = ReadByte(stream);
}

std::string MDLSketchByteQuint::WriteRecord(const std::string&) const {
    return MDLSketchObj::WriteRecord(Join({WriteByte(values[0]), WriteByte(values[1]), WriteByte(values[2]),
                                           WriteByte(values[3]), WriteByte(values[4])}));
}

namespace {
// "$Atom_dispflags:" in the text form: four characters beginning with "0" are hexadecimal digits.
std::int32_t ReadDisplayFlags(std::string_view text) {
    // Both conditions count: "0010" is hexadecimal and gives 16, while "16" and "010" go to
    // ReadWord below.
    if (text.size() == 4 && text[0] == '0') {
        std::int32_t value = 0;
        for (char c : text) {
            int digit = 0;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            // For "001A" the value runs 0, 0, 1, then 1 * 16 + 10 = 26. As the first digit is 0,
            // the result stays below 4096, the bound WriteRecord uses for this form.
            value = value * 16 + digit;
        }
        return value;
    }
    SketchStream stream(text);
    return MDLSketchObj::ReadWord(stream);
}
} // namespace

MDLSketchWord::MDLSketchWord(std::int32_t typeCode, std::string_view payload) : MDLSketchObj(typeCode) {
    // The hexadecimal notation belongs to the text form; in the other modes code 37 is read as an
    // ordinary word.
    if (TextMode() && typeCode == 37) {
        value = ReadDisplayFlags(payload);
        return;
    }
    SketchStream stream(payload);
    value = ReadWord(stream);
    if (typeCode == 23 && value == 275) {
        // An R-group atom: a count and that many words, of which the last is the R-group number.
        const std::int32_t count = ReadWord(stream);
        // Starting at 0 means that a count of zero leaves the value at 275. The words before the
        // last are read past and not kept.
        std::int32_t last = 0;
        for (std::int32_t i = 0; i < count && !stream.Failed(); ++i)
            last = ReadWord(stream);
        // Packs the R-group number and the 275 mark into one value: number 3 gives 3275. The
        // product is formed in 64 bits because a large number would overflow 32.
        value = Clamp32(275 + 1000 * static_cast<std::int64_t>(last));
    }
}

std::string MDLSketchWord::WriteRecord(const std::string&) const {
    // Undoes the packing: 3275 % 1000 is 275, so the record becomes 275, 1, 3. The middle word is
    // the count, 1 because a single number is held. A bare 275 is written with the number 0.
    if (type == 23 && value % 1000 == 275)
        return MDLSketchObj::WriteRecord(Join({WriteWord(275), WriteWord(1), WriteWord(value / 1000)}));
    if (type == 37 && SketchWriteMode() == kSketchText) {
        // Four characters beginning with "0" are read as hexadecimal digits: flags below 0x1000 are written
        // that way, so that they read back as written; others as decimal numbers.
        if (value >= 0 && value < 0x1000) {
            // Three groups of four bits follow the fixed "0": 26 is 0x01A and is written "001A".
            static constexpr char kHex[] = "0123456789ABCDEF";
            return MDLSketchObj::WriteRecord(
                std::string{'0', kHex[(value >> 8) & 15], kHex[(value >> 4) & 15], kHex[value & 15]});
        }
        return MDLSketchObj::WriteRecord(WriteWord(value));
    }
    return MDLSketchObj::WriteRecord(WriteWord(value));
}

MDLSketchWordPair::MDLSketchWordPair(std::int32_t typeCode, std::string_view payload)
    : MDLSketchObj(typeCode) {
    SketchStream stream(payload);
    // Reading advances the stream, so these statements have to stay in the order of the payload,
    // which WriteRecord repeats.
    first = ReadWord(stream);
    second = ReadWord(stream);
}

std::string MDLSketchWordPair::WriteRecord(const std::string&) const {
    return MDLSketchObj::WriteRecord(Join({WriteWord(first), WriteWord(second)}));
}

MDLSketchWords::MDLSketchWords(std::int32_t typeCode, std::string_view payload) : MDLSketchObj(typeCode) {
    SketchStream stream(payload);
    try {
        // There is no count, so the loop reads until the payload runs out. The stream can show
        // that by its failed state or by throwing ffBinaryError, and both end the list without an
        // error for the caller.
        while (!stream.Failed()) {
            const std::int32_t word = ReadWord(stream);
            // Tested again after the read, so that the result of a failed read is not stored as a
            // word.
            if (stream.Failed()) break;
            values.push_back(word);
        }
    } catch (const ffBinaryError&) {
        // the words end with the payload
    }
}

// Writes no count, in keeping with the constructor; an empty list gives an empty payload.
std::string MDLSketchWords::WriteRecord(const std::string&) const {
    std::string text;
    bool first = true;
    for (std::int32_t v : values)
        AppendField(text, WriteWord(v), first);
    return MDLSketchObj::WriteRecord(text);
}

MDLSketchCountedWords::MDLSketchCountedWords(std::int32_t typeCode, std::string_view payload)
    : MDLSketchObj(typeCode) {
    SketchStream stream(payload);
    const std::int32_t count = ReadByte(stream);
    // The failure test keeps a count larger than the payload from running on to its full length.
    for (std::int32_t i = 0; i < count && !stream.Failed(); ++i)
        values.push_back(ReadWord(stream));
}

std::string MDLSketchCountedWords::WriteRecord(const std::string&) const {
    std::string text;
    bool first = true;
    // The count comes from the list itself, so code that changes values has no separate field to
    // keep in step.
    AppendField(text, WriteByte(static_cast<std::int32_t>(values.size())), first);
    for (std::int32_t v : values)
        AppendField(text, WriteWord(v), first);
    return MDLSketchObj::WriteRecord(text);
}

// ---- Reals ----

MDLSketchFloat::MDLSketchFloat(std::int32_t typeCode, std::string_view payload) : MDLSketchObj(typeCode) {
    SketchStream stream(payload);
    value = ReadFloat(stream);
}

std::string MDLSketchFloat::WriteRecord(const std::string&) const {
    return MDLSketchObj::WriteRecord(WriteFloat(value));
}

void MDLSketchFloat::Scale(double factor) {
    // Only the z coordinate of an atom is a length among the single reals.
    if (type == 78) value *= factor;
}

MDLSketchFloatPair::MDLSketchFloatPair(std::int32_t typeCode, std::string_view payload)
    : MDLSketchObj(typeCode) {
    SketchStream stream(payload);
    x = ReadFloat(stream);
    y = ReadFloat(stream);
}

std::string MDLSketchFloatPair::WriteRecord(const std::string&) const {
    return MDLSketchObj::WriteRecord(Join({WriteFloat(x), WriteFloat(y)}));
}

// Works in double without rounding or range limits, unlike the integer points, which go through
// Shifted.
void MDLSketchFloatPair::Translate(double dx, double dy) {
    x += dx;
    y += dy;
}

// Scales about the origin, so the order of calls matters: x = 2 moved by 1 and then doubled gives
// 6, but doubled and then moved gives 5.
void MDLSketchFloatPair::Scale(double factor) {
    x *= factor;
    y *= factor;
}

MDLSketchFloatTriple::MDLSketchFloatTriple(std::int32_t typeCode, std::string_view payload)
    : MDLSketchObj(typeCode) {
    SketchStream stream(payload);
    for (double& v : values)
        v = ReadFloat(stream);
}

std::string MDLSketchFloatTriple::WriteRecord(const std::string&) const {
    return MDLSketchObj::WriteRecord(
        Join({WriteFloat(values[0]), WriteFloat(values[1]), WriteFloat(values[2])}));
}

// ---- Points ----

MDLSketchPoints::MDLSketchPoints(std::int32_t typeCode, std::size_t pointCount, std::string_view payload)
    : MDLSketchObj(typeCode) {
    SketchStream stream(payload);
    // The payload has no count; the caller supplies it, and 2 points make 4 words. They are stored
    // in the order read, and Translate takes the even ones as x.
    for (std::size_t i = 0; i < 2 * pointCount; ++i)
        coords.push_back(ReadWord(stream));
}

// No count is written, so whoever reads the record must know the number of points beforehand.
std::string MDLSketchPoints::WriteRecord(const std::string&) const {
    std::string text;
    bool first = true;
    for (std::int32_t v : coords)
        AppendField(text, WriteWord(v), first);
    return MDLSketchObj::WriteRecord(text);
}

void MDLSketchPoints::Translate(double dx, double dy) {
    TranslateCoordinates(coords, dx, dy);
}

void MDLSketchPoints::Scale(double factor) {
    ScaleCoordinates(coords, factor);
}

MDLSketchCountedPoints::MDLSketchCountedPoints(std::int32_t typeCode, std::string_view payload)
    : MDLSketchObj(typeCode) {
    SketchStream stream(payload);
    const std::int32_t count = ReadWord(stream);
    // Big-endian sketches give y before x. Swapping on reading keeps coords in x, y order whatever
    // the source, which Translate relies on.
    const bool yFirst = SketchReadMode() == kSketchBigEndian;
    for (std::int32_t i = 0; i < count && !stream.Failed(); ++i) {
        const std::int32_t a = ReadWord(stream);
        const std::int32_t b = ReadWord(stream);
        // Big-endian words 20, 10 are stored as 10, 20; in the other modes the words keep their
        // order.
        coords.push_back(yFirst ? b : a);
        coords.push_back(yFirst ? a : b);
    }
}

std::string MDLSketchCountedPoints::WriteRecord(const std::string&) const {
    std::string text;
    bool first = true;
    // A last coordinate without its partner is neither counted nor written: 5 coordinates make 2
    // points.
    const std::size_t count = coords.size() / 2;
    AppendField(text, WriteWord(static_cast<std::int32_t>(count)), first);
    // Chosen from the write mode alone, so a sketch read in one byte order and written in the
    // other gets its coordinates in the order of the target.
    const bool yFirst = SketchWriteMode() == kSketchBigEndian;
    for (std::size_t i = 0; i < count; ++i) {
        // For i = 1 this pair of lines writes elements 3 and 2 when y goes first, otherwise 2 and
        // 3.
        AppendField(text, WriteWord(coords[2 * i + (yFirst ? 1 : 0)]), first);
        AppendField(text, WriteWord(coords[2 * i + (yFirst ? 0 : 1)]), first);
    }
    // Has to come after the loop, when the text is complete. The size is taken before the
    // insertion, so the leading word covers the count and the coordinates but not itself.
    if (SketchWriteMode() != kSketchText) text.insert(0, WriteWord(static_cast<std::int32_t>(text.size())));
    return MDLSketchObj::WriteRecord(text);
}

void MDLSketchCountedPoints::Translate(double dx, double dy) {
    TranslateCoordinates(coords, dx, dy);
}

void MDLSketchCountedPoints::Scale(double factor) {
    ScaleCoordinates(coords, factor);
}

MDLSketchCountedPointPairs::MDLSketchCountedPointPairs(std::int32_t typeCode, std::string_view payload)
    : MDLSketchObj(typeCode) {
    // An empty payload has no count to read and leaves values empty; WriteRecord then writes a
    // count of 0.
    if (payload.empty()) return;
    SketchStream stream(payload);
    const std::int32_t count = ReadByte(stream);
    // Four words make one pair of points, laid out x, y, x, y as TranslateCoordinates expects.
    for (std::int32_t i = 0; i < count && !stream.Failed(); ++i)
        for (int k = 0; k < 4; ++k)
            values.push_back(ReadWord(stream));
}

std::string MDLSketchCountedPointPairs::WriteRecord(const std::string&) const {
    std::string text;
    bool first = true;
    // Counts pairs of points, not words: 8 values give 2.
    AppendField(text, WriteByte(static_cast<std::int32_t>(values.size() / 4)), first);
    // Leaves out an incomplete last group, in step with the count above: 10 values give a count of
    // 2 and 8 words. The bound is not written as size() - 3 because that unsigned difference would
    // wrap around for a short list.
    for (std::size_t i = 0; i + 3 < values.size(); i += 4)
        for (std::size_t k = 0; k < 4; ++k)
            AppendField(text, WriteWord(values[i + k]), first);
    return MDLSketchObj::WriteRecord(text);
}

void MDLSketchCountedPointPairs::Translate(double dx, double dy) {
    TranslateCoordinates(values, dx, dy);
}

void MDLSketchCountedPointPairs::Scale(double factor) {
    ScaleCoordinates(values, factor);
}

MDLSketchRect::MDLSketchRect(std::int32_t typeCode, std::string_view payload) : MDLSketchObj(typeCode) {
    SketchStream stream(payload);
    // The payload runs left, top, right, bottom, while FromFixed and ToFixedRect use top, left,
    // bottom, right. Mixing the two orders would exchange x and y.
    left = ReadWord(stream);
    top = ReadWord(stream);
    right = ReadWord(stream);
    bottom = ReadWord(stream);
}

// Accepts opposite edges in either order and sorts them: t = 655360 with b = 65536 gives 10 for
// the smaller edge and 100 for the larger.
std::unique_ptr<MDLSketchRect> MDLSketchRect::FromFixed(std::int32_t typeCode, std::int32_t t, std::int32_t l,
                                                        std::int32_t b, std::int32_t r) {
    auto units = [](std::int32_t v) {
        // 65536 is 1.0 in 16.16 and makes 10 sketch units. The product needs 64 bits, since v * 10
        // overflows 32 bits from 214748365 on; the quotient is smaller than v in size and fits
        // again. Fractions are cut toward zero, so 10000 gives 1.
        return static_cast<std::int32_t>(static_cast<std::int64_t>(v) * 10 / 65536);
    };
    return std::make_unique<MDLSketchRect>(typeCode, units(std::min(t, b)), units(std::min(l, r)),
                                           units(std::max(t, b)), units(std::max(l, r)));
}

std::string MDLSketchRect::WriteRecord(const std::string&) const {
    return MDLSketchObj::WriteRecord(
        Join({WriteWord(left), WriteWord(top), WriteWord(right), WriteWord(bottom)}));
}

// The horizontal edges top and bottom are y values and take dy; left and right are x values and
// take dx. Edges are truncated one by one, so a fractional shift can change the size by a unit.
void MDLSketchRect::Translate(double dx, double dy) {
    top = Shifted(top, dy);
    bottom = Shifted(bottom, dy);
    left = Shifted(left, dx);
    right = Shifted(right, dx);
}

// Expects a factor that is not negative: the edges are not sorted again afterwards, so a negative
// one would leave top greater than bottom.
void MDLSketchRect::Scale(double factor) {
    top = Scaled(top, factor);
    left = Scaled(left, factor);
    bottom = Scaled(bottom, factor);
    right = Scaled(right, factor);
}

// Returns the edges in the order in which FromFixed takes them, not in that of the payload.
std::array<std::int32_t, 4> MDLSketchRect::ToFixedRect() const {
    return {FixedFromSketchUnits(top), FixedFromSketchUnits(left), FixedFromSketchUnits(bottom),
            FixedFromSketchUnits(right)};
}

// ---- Texts ----

MDLSketchString::MDLSketchString(std::int32_t typeCode, std::string_view payload) : MDLSketchObj(typeCode) {
    SketchStream stream(payload);
    text = ReadString(stream);
}

std::string MDLSketchString::WriteRecord(const std::string&) const {
    return MDLSketchObj::WriteRecord(WriteString(text));
}

MDLSketchPtr::MDLSketchPtr(std::int32_t typeCode, std::string_view payload)
    : MDLSketchObj(typeCode), data(payload) {
    // Removes one enclosing pair of quotation marks in the text form. The size test keeps a lone
    // mark, which is first and last character at once, from counting as a pair and making size() -
    // 2 wrap around.
    if (TextMode() && data.size() >= 2 && data.front() == '"' && data.back() == '"')
        data = data.substr(1, data.size() - 2);
}

// Bypasses WriteString: the data goes to the base class as held, without interpretation.
std::string MDLSketchPtr::WriteRecord(const std::string&) const {
    return MDLSketchObj::WriteRecord(data);
}

MDLSketchFont::MDLSketchFont(std::int32_t typeCode, std::string_view payload) : MDLSketchObj(typeCode) {
    SketchStream stream(payload);
    name = ReadString(stream);
    size = ReadWord(stream);
    style = ReadByte(stream);
}

std::string MDLSketchFont::WriteRecord(const std::string&) const {
    // The record stores the size as a word, so a size of 10.5 is written as 10.
    const double whole = std::trunc(size);
    // A size outside the 32-bit range becomes 0, because casting it would be undefined behaviour.
    // The negated second test sends NaN the same way.
    const std::int32_t points =
        whole > 2147483647.0 || !(whole > -2147483648.0) ? 0 : static_cast<std::int32_t>(whole);
    return MDLSketchObj::WriteRecord(Join({WriteString(name), WriteWord(points), WriteByte(style)}));
}

MDLSketchColor::MDLSketchColor(std::int32_t typeCode, std::string_view payload) : MDLSketchObj(typeCode) {
    SketchStream stream(payload);
    red = ReadByte(stream);
    green = ReadByte(stream);
    blue = ReadByte(stream);
}

std::string MDLSketchColor::WriteRecord(const std::string&) const {
    return MDLSketchObj::WriteRecord(Join({WriteByte(red), WriteByte(green), WriteByte(blue)}));
}

MDLSketchArrowSize::MDLSketchArrowSize(std::int32_t typeCode, std::string_view payload)
    : MDLSketchObj(typeCode) {
    SketchStream stream(payload);
    length = ReadWord(stream);
    width = ReadWord(stream);
    byte1 = ReadByte(stream);
    byte2 = ReadByte(stream);
}

// Drops the signs, so -5 is stored as 5. The absolute value is taken in 64 bits because that of
// -2147483648 does not fit 32; it comes out as 2147483648, which Clamp32 holds to 2147483647.
MDLSketchArrowSize::MDLSketchArrowSize(std::int32_t typeCode, std::int32_t a, std::int32_t b, std::int32_t c,
                                       std::int32_t d)
    : MDLSketchObj(typeCode), length(Clamp32(std::abs(std::int64_t(a)))),
      width(Clamp32(std::abs(std::int64_t(b)))), byte1(Clamp32(std::abs(std::int64_t(c)))),
      byte2(Clamp32(std::abs(std::int64_t(d)))) {}

// The mix of two words and two bytes has to match the reads of the payload constructor, field for
// field.
std::string MDLSketchArrowSize::WriteRecord(const std::string&) const {
    return MDLSketchObj::WriteRecord(
        Join({WriteWord(length), WriteWord(width), WriteByte(byte1), WriteByte(byte2)}));
}

MDLSketchArrowShaftSize::MDLSketchArrowShaftSize(std::int32_t typeCode, std::string_view payload)
    : MDLSketchObj(typeCode) {
    SketchStream stream(payload);
    value = ReadFloat(stream);
    flag = ReadByte(stream);
}

std::string MDLSketchArrowShaftSize::WriteRecord(const std::string&) const {
    // Two spaces between the real and the byte in the text form.
    return MDLSketchObj::WriteRecord(WriteFloat(value) + SketchFieldSeparator() + SketchFieldSeparator() +
                                     WriteByte(flag));
}

// ---- Lists of entries ----

std::string MDLSketchSGroupAtchData::WriteRecord(const std::string&) const {
    // Returns the bare fields without calling MDLSketchObj::WriteRecord, because
    // MDLSketchSGroupNewAtch places this text inside its own record.
    return Join({WriteWord(fields[0]), WriteWord(fields[1]), WriteByte(fields[2]), WriteByte(fields[3]),
                 WriteByte(fields[4])});
}

MDLSketchSGroupNewAtch::MDLSketchSGroupNewAtch(std::int32_t typeCode, std::string_view payload)
    : MDLSketchObj(typeCode) {
    SketchStream stream(payload);
    count1 = ReadByte(stream);
    count2 = ReadByte(stream);
    try {
        while (!stream.Failed()) {
            std::int32_t f[5];
            // The fields go through an array because the evaluation order of function arguments is
            // unspecified: reads placed directly in the emplace_back call could take them from the
            // stream in the wrong order.
            f[0] = ReadWord(stream);
            f[1] = ReadWord(stream);
            f[2] = ReadByte(stream);
            f[3] = ReadByte(stream);
            f[4] = ReadByte(stream);
            // An entry cut short by the end of the payload is dropped whole, since it is added
            // after its five fields have been read.
            if (stream.Failed()) break;
            entries.emplace_back(f[0], f[1], f[2], f[3], f[4]);
        }
    } catch (const ffBinaryError&) {
        // the entries end with the payload
    }
}

std::string MDLSketchSGroupNewAtch::WriteRecord(const std::string&) const {
    // Sorting pointers leaves entries in its own order, lets the method stay const and avoids
    // copying the entries.
    std::vector<const MDLSketchSGroupAtchData*> sorted;
    for (const MDLSketchSGroupAtchData& entry : entries)
        sorted.push_back(&entry);
    // Orders by the first field. The sort has to be stable because of the duplicates below: of
    // equal entries, the one that came first in the list must stay first.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto* a, const auto* b) { return a->fields[0] < b->fields[0]; });
    std::string text;
    bool first = true;
    AppendField(text, WriteByte(count1), first);
    AppendField(text, WriteByte(count2), first);
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        // Writes one entry for each value of the first field: 5, 2, 5 sort to 2, 5, 5 and give two
        // entries, with the earlier 5 kept. The comparison is with the preceding sorted entry,
        // written or not, so longer runs are skipped too.
        if (i > 0 && sorted[i]->fields[0] == sorted[i - 1]->fields[0]) continue;
        AppendField(text, sorted[i]->WriteRecord(std::string()), first);
    }
    return MDLSketchObj::WriteRecord(text);
}

std::string MDLSketchRLogicData::WriteRecord(const std::string&) const {
    // Bare fields again, for MDLSketchRLogic to place after its count, in the order its
    // constructor reads them.
    return Join({WriteByte(group), WriteString(occurrence), WriteByte(restH), WriteByte(ifThenGroup)});
}

MDLSketchRLogic::MDLSketchRLogic(std::int32_t typeCode, std::string_view payload) : MDLSketchObj(typeCode) {
    // An empty payload means no entries, and WriteRecord turns an empty list back into an empty
    // payload instead of a count of 0.
    if (payload.empty()) return;
    SketchStream stream(payload);
    // A count byte allows 255 entries; a larger count in the text form is held to that.
    const std::int32_t count = std::min(ReadByte(stream), 255);
    for (std::int32_t i = 0; i < count; ++i) {
        // Once the payload is used up, the rest of the count is filled with blank entries: a count
        // of 3 with data for 2 gives two read entries and one blank. The number of entries thus
        // stays the one announced.
        if (stream.Failed() || stream.Peek() < 0) {
            entries.emplace_back(0, std::string(), 0, 0);
            continue;
        }
        // Separate statements fix the order of the reads, as in MDLSketchSGroupNewAtch.
        const std::int32_t group = ReadByte(stream);
        std::string occurrence = ReadString(stream);
        const std::int32_t restH = ReadByte(stream);
        const std::int32_t ifThen = ReadByte(stream);
        entries.emplace_back(group, std::move(occurrence), restH, ifThen);
    }
}

std::string MDLSketchRLogic::WriteRecord(const std::string&) const {
    if (entries.empty()) return MDLSketchObj::WriteRecord(std::string());
    std::string text;
    bool first = true;
    // Blank entries added by the constructor are counted and written like the others.
    AppendField(text, WriteByte(static_cast<std::int32_t>(entries.size())), first);
    for (const MDLSketchRLogicData& entry : entries)
        AppendField(text, entry.WriteRecord(std::string()), first);
    return MDLSketchObj::WriteRecord(text);
}

// ---- Tables ----

namespace {

// Several names may lead to one code, but a code leads back to one name. std::less<> lets Lookup
// search with a string_view without building a std::string.
struct NameTable {
    std::map<std::string, std::int32_t, std::less<>> byName;
    std::map<std::int32_t, std::string> byCode;
};

// emplace leaves an existing key alone, so the first name met for a code is the one kept.
// "$BegSketch:" and "$Begsketch:" both read as 19, and "$BegSketch:" is written because "S" sorts
// before "s"; their order in the list plays no part.
NameTable BuildTable(std::initializer_list<std::pair<std::int32_t, const char*>> entries) {
    NameTable table;
    for (const auto& [code, name] : entries)
        table.byName.emplace(name, code);
    // The name written for a code is the first in byte order.
    for (const auto& [name, code] : table.byName)
        table.byCode.emplace(code, name);
    return table;
}

// Names are matched to the character, with "$" and colon; 79, 80 and 235 are listed without a
// colon. A further spelling can be added under the same code, as for 19 and 20, but if it sorts
// first in byte order it also becomes the one written.
const NameTable& Tags() {
    static const NameTable table = BuildTable({
        {0, "$Unknown:"},
        {1, "$Version:"},
        {2, "$Totobjs:"},
        {3, "$Obj:"},
        {4, "$Locked:"},
        {5, "$Pen_width:"},
        {6, "$Pen_style:"},
        {7, "$Pen_color:"},
        {8, "$Transparent:"},
        {9, "$Fill_style:"},
        {10, "$Fill_color:"},
        {11, "$Font:"},
        {12, "$Parent:"},
        {13, "$Obj_coords:"},
        {14, "$Crop_coords:"},
        {15, "$Roundrect_curve:"},
        {16, "$Arc_endpts:"},
        {17, "$Poly_points:"},
        {18, "$Poly_smoothed:"},
        {19, "$BegSketch:"},
        {19, "$Begsketch:"},
        {20, "$EndSketch:"},
        {20, "$Endsketch:"},
        {21, "$MDLEdittext:"},
        {22, "$Atom_coords:"},
        {23, "$Atom_type:"},
        {24, "$Atom_list:"},
        {25, "$Atom_alias:"},
        {26, "$Atom_number:"},
        {27, "$Atom_chg:"},
        {28, "$Atom_rad:"},
        {29, "$Atom_msdif:"},
        {30, "$Atom_valence:"},
        {31, "$Atom_rbcount:"},
        {32, "$Atom_substcount:"},
        {33, "$Atom_stereo_care:"},
        {34, "$Atom_h0bit:"},
        {35, "$Atom_unsat:"},
        {36, "$Atom_value:"},
        {37, "$Atom_dispflags:"},
        {38, "$Atom_hpos:"},
        {39, "$Bond_atoms:"},
        {40, "$Bond_type:"},
        {41, "$Bond_stereo_type:"},
        {42, "$Bond_topo:"},
        {43, "$Bond_qtopo:"},
        {44, "$Bond_rxncenter:"},
        {45, "$Bond_stereo_care:"},
        {46, "$Bond_dbl_side:"},
        {47, "$Bond_dbl_width:"},
        {48, "$RxnAtch:"},
        {49, "$RGroupNo:"},
        {50, "$RLogic:"},
        {51, "$SGroupAtch:"},
        {52, "$SGroupName:"},
        {53, "$Atom_rgroupAtch:"},
        {54, "$SGroupType:"},
        {55, "$SGroupLinkVal:"},
        {56, "$ArrowDir:"},
        {57, "$ArrowStyle:"},
        {58, "$MetaData:"},
        {59, "$Mol_type:"},
        {60, "$Abbrev_atch:"},
        {61, "$SGroupAtchPt:"},
        {62, "$Atom_npos:"},
        {63, "$Atom_aamapped:"},
        {64, "$Name:"},
        {65, "$Comments:"},
        {66, "$Atom_fixed:"},
        {67, "$3D_num_basis_objs:"},
        {68, "$3D_basis_objs:"},
        {69, "$3D_name:"},
        {70, "$3D_minval:"},
        {71, "$3D_maxval:"},
        {72, "$3D_tolerance:"},
        {73, "$3D_point_dist:"},
        {74, "$3D_dihed_chiral:"},
        {75, "$3D_exclus_radius:"},
        {76, "$3D_point_dir:"},
        {77, "$3D_atom_query:"},
        {78, "$Atom_zcoord:"},
        {79, "$Atom_exact_change"},
        {80, "$Atom_rxn_stereo"},
        {81, "$Bond_crossed:"},
        {82, "$Bond_alt_stereo:"},
        {83, "$3D_exclus_ignore:"},
        {84, "$Pen_style_token:"},
        {85, "$BigMetaData:"},
        {88, "$Pen_RGB2Color:"},
        {89, "$Fill_RGB2Color:"},
        {91, "$Atom_tplatchpt:"},
        {92, "$Is_A_Model:"},
        {96, "$Atom_aamap_num:"},
        {98, "$Atom_hshow:"},
        {164, "$SGroupNewAtch:"},
        {202, "$SGroupContext:"},
        {203, "$Nostruct_label:"},
        {204, "$Nostruct_regno:"},
        {205, "$Circ_Arc_Points:"},
        {206, "$Bond_hash_spacing:"},
        {207, "$Bond_bond_spacing:"},
        {208, "$Atom_marginwidth:"},
        {220, "$ArrowType:"},
        {223, "$Atom_Orig_coords:"},
        {224, "$Atom_AttachLen:"},
        {225, "$Atom_DotWidth:"},
        {226, "$SGroupBracketLen:"},
        {227, "$3D_marker_rf:"},
        {228, "$Model_Rotated:"},
        {229, "$ArrowSize:"},
        {230, "$ArrowShaftSp:"},
        {231, "$Pen_widthUnit:"},
        {232, "$Atom_symbol:"},
        {233, "$Atom_NumSize:"},
        {234, "$3D_exclus_dradius:"},
        {235, "$Atom_can_reverse"},
        {236, "$3D_point_ddist:"},
        {241, "$SGroupConfig:"},
        {242, "$SGroupBrackets:"},
        {243, "$Circ_Arc_AsLine:"},
        {244, "$SGroupRepeatCount:"},
        {245, "$SGroupCompOrder:"},
        {246, "$SGroupCorres:"},
        {247, "$SGroupBracketStyl:"},
        {248, "$SGroupSRULabel:"},
        {249, "$SGroupBracketWid:"},
        {250, "$Num_basis_objs:"},
        {251, "$Basis_objs:"},
        {252, "$DataSgrpFieldName:"},
        {253, "$DataSgrpFieldType:"},
        {254, "$DataSgrpUnits:"},
        {255, "$DataSgrpTagAlign:"},
        {256, "$SGroupNestLevel:"},
        {257, "$Atom_rgroupAtLow:"},
    });
    return table;
}

// The names serve the text form of MDLSketchObjObj and are matched with their case. The codes have
// gaps: 16 and 18, for instance, have no name and are written as "unknown".
const NameTable& Kinds() {
    static const NameTable table = BuildTable({
        {0, "unknown"},
        {2, "rect"},
        {3, "rounded_rect"},
        {4, "line"},
        {5, "polygon"},
        {6, "ellipse"},
        {7, "arc"},
        {8, "spline"},
        {9, "text"},
        {10, "subsketch"},
        {11, "meta"},
        {12, "mol"},
        {13, "rxnplus"},
        {14, "rxnarrow"},
        {15, "ole"},
        {17, "rgroupid"},
        {19, "chiral"},
        {20, "rlogic"},
        {21, "bracket_rect"},
        {24, "circ_arc"},
        {25, "smooth_spline"},
        {26, "nostruct"},
        {32, "bond"},
        {33, "atom"},
        {34, "sgroup"},
        {35, "datasgroup"},
        {48, "3D_point_distance"},
        {49, "3D_point_percent"},
        {50, "3D_point_normal"},
        {51, "3D_line"},
        {52, "3D_plane_point"},
        {53, "3D_plane_line"},
        {54, "3D_centroid"},
        {55, "3D_normal"},
        {56, "3D_distance_point"},
        {57, "3D_distance_line"},
        {58, "3D_distance_plane"},
        {59, "3D_angle_point"},
        {60, "3D_angle_line"},
        {61, "3D_angle_plane"},
        {62, "3D_dihedral"},
        {63, "3D_exclusion"},
        {64, "3D_atom_data"},
        {65, "3D_atompair_data"},
    });
    return table;
}

// A missing name gives 0, which is also the code of the unknown entry in both tables, so a caller
// cannot tell the two apart.
std::int32_t Lookup(const NameTable& table, std::string_view name) {
    const auto found = table.byName.find(name);
    return found == table.byName.end() ? 0 : found->second;
}

// The result refers either into the table or to fallback itself, so fallback must outlive it. Both
// callers pass a static string; a temporary would leave a dangling reference.
const std::string& Name(const NameTable& table, std::int32_t code, const std::string& fallback) {
    const auto found = table.byCode.find(code);
    return found == table.byCode.end() ? fallback : found->second;
}

} // namespace

std::int32_t TagToCode(std::string_view tag) {
    return Lookup(Tags(), tag);
}
// An unlisted code such as 86 gives "$Unknown:", which TagToCode turns into 0, so such a code is
// not recovered from its tag.
const std::string& CodeToTag(std::int32_t code) {
    static const std::string kUnknown = "$Unknown:";
    return Name(Tags(), code, kUnknown);
}
// Does not trim: the caller removes surrounding spaces first, as the MDLSketchObjObj constructor
// does.
std::int32_t KindToCode(std::string_view name) {
    return Lookup(Kinds(), name);
}
// The reference stays valid until the program ends, as the table and the fallback are both static.
const std::string& CodeToKind(std::int32_t code) {
    static const std::string kUnknown = "unknown";
    return Name(Kinds(), code, kUnknown);
}
