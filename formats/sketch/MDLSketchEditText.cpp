/*
 * Writes styled edit text as a sketch payload and parses such payloads back, in three forms:
 * RTF-like text, a little-endian binary layout and a second binary layout for the remaining mode.
 * WriteRecord gets its payload from Payload, which picks the writer by SketchWriteMode();
 * ParseEditText picks the reader by its mode argument and fills an EditTextParse with characters,
 * runs and line starts. The readers take the fields in the order in which the writers put them, so
 * a layout change has to be made on both sides.
 */
#include "formats/sketch/MDLSketchEditText.h"

#include <algorithm>
#include <map>

#include "exchange/base/TextLineEnd.h"
#include "hvutil/TextUtil.h"

namespace {

bool IsRtfSpace(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The justification word of all three forms; a code outside the table is written as left, so that the
// fields behind it stay where the readers look for them.
std::int32_t JustificationWord(std::int32_t justification) {
    // The codes differ in the low bits that SetJustification tests: 20 is 16 + 4, 18 is 16 + 2,
    // and 17 has neither bit.
    switch (justification) {
    case -1:
        return 20;
    case 1:
        return 18;
    default:
        return 17;
    }
}

// The runs that own characters: those before the first whose start is not below the text length.
std::size_t WrittenRunCount(const MDLSketchEditText& edit) {
    // Counting stops at the first run that fails the test, so a good run behind a bad one is not
    // counted either. An empty text gives 0.
    std::size_t count = 0;
    while (count < edit.runs.size() && edit.runs[count].start >= 0 &&
           static_cast<std::size_t>(edit.runs[count].start) < edit.text.size())
        ++count;
    return count;
}

// Where run i's characters end.
std::size_t RunEnd(const MDLSketchEditText& edit, std::size_t i) {
    // A negative start would become a huge offset here, so callers pass only indexes below
    // WrittenRunCount.
    const std::size_t start = static_cast<std::size_t>(edit.runs[i].start);
    std::size_t end = edit.text.size();
    if (i + 1 < edit.runs.size() && edit.runs[i + 1].start >= 0)
        end = std::min(end, static_cast<std::size_t>(edit.runs[i + 1].start));
    // A next run that starts before this one makes this one empty instead of giving a negative
    // length: with starts 5 and 3 the end is first 3, then raised to 5.
    return std::max(end, start);
}

// RTF: "\", "{" and "}" are escaped with a backslash, and "$" (which ends a record of the text form) as a
// hexadecimal byte; the reader decodes both.
std::string EscapeRtf(std::string_view text) {
    std::string escaped;
    for (char c : text) {
        if (c == '\\' || c == '{' || c == '}') {
            escaped += '\\';
            escaped += c;
        } else if (c == '$') {
            // Hexadecimal 24 is 36, the code of "$"; ParseRtf rebuilds it as 2 * 16 + 4.
            escaped += "\\'24";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

// ParseRtf takes the head as four words separated by white space: wrap flag, justification, the
// "{\rtf1" word and "{\fonttbl". A blank inside one of them would shift those behind it. The flag
// is inverted: "0" means word wrap.
std::string RtfPayload(const MDLSketchEditText& edit) {
    const std::string lt = TextLineEnd::Get();
    std::string out = edit.wordWrap == 0 ? "1" : "0";
    out += ' ';
    out += std::to_string(JustificationWord(edit.justification));
    out += lt + "{\\rtf1\\defformat\\pc" + lt;
    // Fonts are numbered from 0 in order of first use, and emplace ignores a name already present,
    // so fonts B, A, B give B 0 and A 1. The table comes out in name order, which does not matter
    // because each entry carries its number.
    std::map<std::string, int> numbers;
    for (const MDLSketchEditRun& run : edit.runs)
        numbers.emplace(run.font, static_cast<int>(numbers.size()));
    out += "{\\fonttbl" + lt;
    for (const auto& [name, number] : numbers)
        out += "{\\f" + std::to_string(number) + "\\nil " + name + ";}" + lt;
    out += "}" + lt;
    const std::size_t written = WrittenRunCount(edit);
    for (std::size_t i = 0; i < written;) {
        const MDLSketchEditRun& head = edit.runs[i];
        std::size_t next = i + 1;
        // Neighbouring runs with face bit 32 and the same font and colour are written as one
        // piece, which takes its size and other face bits from the first of them.
        if (head.face & 32)
            while (next < written && (edit.runs[next].face & 32) && edit.runs[next].font == head.font &&
                   edit.runs[next].red == head.red && edit.runs[next].green == head.green &&
                   edit.runs[next].blue == head.blue)
                ++next;
        const std::size_t from = static_cast<std::size_t>(head.start);
        // The piece ends where the first run not merged into it starts, even if that run is not
        // written itself, and at the text's end when there is none.
        const std::size_t to =
            std::max(from, next < edit.runs.size() && edit.runs[next].start >= 0
                               ? std::min(edit.text.size(), static_cast<std::size_t>(edit.runs[next].start))
                               : edit.text.size());
        // The size is divided by 5 here and multiplied by 10 in ParseRtf, so 240 is written as
        // "\fs48" and read as 480, the same doubling as in the binary forms.
        std::string prefix = "\\plain" + lt + "\\f" + std::to_string(numbers[head.font]) + "\\fs" +
                             std::to_string(head.size / 5);
        static constexpr std::pair<int, const char*> kFaces[] = {{1, "\\b"},   {2, "\\i"},    {4, "\\ul"},
                                                                 {8, "\\up6"}, {16, "\\dn6"}, {32, "\\m"}};
        for (const auto& [bit, word] : kFaces)
            if (head.face & bit) prefix += word;
        prefix += ' ';
        std::string piece = edit.text.substr(from, to - from);
        std::string lines;
        // CR, LF and CR LF each become a single LF, so that a pair does not produce two "\par"
        // lines.
        for (std::size_t k = 0; k < piece.size(); ++k) {
            if (piece[k] == '\r') {
                lines += '\n';
                if (k + 1 < piece.size() && piece[k + 1] == '\n') ++k;
            } else {
                lines += piece[k];
            }
        }
        std::size_t at = 0;
        // A break becomes a "\par" line of its own, because ParseRtf adds a carriage return only
        // for a "\par" it meets as a control word. "a", break, "b" thus gives three lines, each
        // with the full prefix, since every "\plain" resets the formatting.
        for (std::size_t lf; (lf = lines.find('\n', at)) != std::string::npos; at = lf + 1) {
            out += prefix + EscapeRtf(std::string_view(lines).substr(at, lf - at)) + lt;
            out += prefix + "\\par" + lt;
        }
        out += prefix + EscapeRtf(std::string_view(lines).substr(at)) + lt;
        i = next;
    }
    out += "}" + lt;
    return out;
}

std::string BinaryPayload(const MDLSketchEditText& edit, int mode) {
    using O = MDLSketchObj;
    const std::int32_t n = static_cast<std::int32_t>(edit.text.size());
    const std::size_t writtenRuns = WrittenRunCount(edit);
    const std::size_t written = writtenRuns;
    // Holds the place of the length word, which is filled in at the end when the size is known.
    std::string out = O::WriteWord(0);
    if (mode == kSketchLittleEndian) {
        // The count of the characters written: those before the first run are not, and the reader reads as
        // many as the count says.
        std::int32_t characterCount = 0;
        for (std::size_t i = 0; i < writtenRuns; ++i)
            characterCount +=
                static_cast<std::int32_t>(RunEnd(edit, i) - static_cast<std::size_t>(edit.runs[i].start));
        out += std::string(12, '\0');
        out += O::WriteWord(characterCount) + O::WriteWord(0) +
               O::WriteWord(static_cast<std::int32_t>(edit.runs.size())) + O::WriteWord(0) +
               O::WriteWord(edit.wordWrap ? 8192 : 0xC000) + O::WriteWord(0) +
               O::WriteWord(JustificationWord(edit.justification));
        // Every run gets a style entry, even one without characters: the count above covers all
        // runs, and the character loop uses run indexes as style indexes.
        for (const MDLSketchEditRun& run : edit.runs) {
            // The name field is exactly 32 bytes: a longer name is cut, a shorter one padded with
            // zeros that the reader strips again.
            std::string name = run.font.substr(0, 32);
            name.resize(32, '\0');
            out += name + O::WriteByte(run.face) + O::WriteWord(run.size);
        }
        for (std::size_t i = 0; i < writtenRuns; ++i)
            for (std::size_t k = static_cast<std::size_t>(edit.runs[i].start); k < RunEnd(edit, i); ++k) {
                const char c = edit.text[k];
                // Each character is followed by its run index, with 128 added at a line break:
                // "A", CR, "B" in run 0 gives the pairs 65 0, 10 128, 66 0.
                const bool lineBreak = c == '\r' || c == '\n';
                out += O::WriteByte(lineBreak ? '\n' : static_cast<unsigned char>(c));
                out += O::WriteByte(static_cast<std::int32_t>(i) + (lineBreak ? 128 : 0));
            }
    } else {
        out += std::string(16, '\0');
        out += O::WriteWord(n) + edit.text;
        // Only the runs that own characters are counted: the reader looks up a style for every counted run.
        std::string runBlock = O::WriteWord(static_cast<std::int32_t>(written)) +
                               O::WriteWord(static_cast<std::int32_t>(written)) + std::string(16, '\0');
        // Run i refers to style i, as each written run gets a style of its own; that is why the
        // run count and the style count are the same.
        for (std::size_t i = 0; i < written; ++i)
            runBlock += O::WriteWord(edit.runs[i].start) + O::WriteWord(static_cast<std::int32_t>(i));
        // Two closing entries with a start beyond the text follow the runs. The counts leave them
        // out, so ParseBigEndian does not take them for runs.
        for (int k = 0; k < 2; ++k)
            runBlock += O::WriteWord(n + 1) + O::WriteByte(255) + O::WriteByte(255);
        out += O::WriteWord(static_cast<std::int32_t>(runBlock.size())) + runBlock;
        std::string styleBlock;
        for (std::size_t i = 0; i < written; ++i) {
            const MDLSketchEditRun& run = edit.runs[i];
            // The reader multiplies this word by 20, so size 240 gives p = 24 and reads back as
            // 480. The two words derived from p are then 28 and 20.
            const std::int32_t p = run.size / 10;
            for (std::int32_t word :
                 {1, p * 14 / 12, p * 10 / 12, 0, run.face * 256, p, run.red, run.green, run.blue})
                styleBlock += O::WriteWord(word);
        }
        out += O::WriteWord(static_cast<std::int32_t>(styleBlock.size())) + styleBlock;
        out += O::WriteWord(0) + O::WriteByte(255) + O::WriteByte(255);
        out += O::WriteWord(JustificationWord(edit.justification)) + O::WriteWord(0) +
               O::WriteWord(edit.wordWrap ? 8192 : 0x4000);
    }
    // The length leaves out its own two bytes: a payload of 30 bytes stores 28.
    const std::string length = O::WriteWord(static_cast<std::int32_t>(out.size()) - 2);
    out.replace(0, 2, length);
    return out;
}

// ---- Reading ----

void SetJustification(std::int32_t word, EditTextParse& result) {
    // Bit 2 wins when both are set; with neither, the value already in the result stays.
    if (word & 2)
        result.justification = 1;
    else if (word & 4)
        result.justification = -1;
}

// Leaves the white space that ended the word unread, and returns an empty string at the end of the
// data.
std::string Word(SketchStream& stream) {
    while (stream.Peek() >= 0 && IsRtfSpace(stream.Peek()))
        stream.Get();
    std::string word;
    while (stream.Peek() >= 0 && !IsRtfSpace(stream.Peek()))
        word.push_back(static_cast<char>(stream.Get()));
    return word;
}

// The end character is consumed but not returned; if it does not come, the piece is the rest of
// the data.
std::string ReadUpTo(SketchStream& stream, char end) {
    std::string piece;
    for (int c; (c = stream.Get()) >= 0 && c != end;)
        piece.push_back(static_cast<char>(c));
    return piece;
}

// The result -1 lets ParseRtf treat a malformed hexadecimal escape as an ordinary escaped
// character.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A backslash followed by one of these is an escaped character, which begins a text line.
bool IsEscape(char c) {
    return c == '\\' || c == '{' || c == '}' || c == '\'';
}

// Reads the head and the font table, then loops over the body, taking either a control word or a
// text line each time. Control words change the pending run; a text line appends its characters
// and pushes that run. False is returned only when the fourth word is not "{\fonttbl", and wrap
// and justification may already be set by then.
bool ParseRtf(std::string_view payload, EditTextContext& context, std::int32_t textColor,
              EditTextParse& result) {
    SketchStream stream(payload);
    if (Word(stream) == "0") result.wordWrap = true;
    const std::string second = Word(stream);
    // A word of four characters is decided by its last one. Other lengths go through the bit test,
    // as does the "18" that RtfPayload writes.
    if (second.size() == 4) {
        if (second[3] == '2')
            result.justification = 1;
        else if (second[3] == '4')
            result.justification = -1;
    } else {
        SetJustification(hv::ParseIntStr(second), result);
    }
    if (Word(stream).find("\\mac") != std::string::npos) context.UseMacCodePage();
    if (Word(stream) != "{\\fonttbl") return false;
    std::map<int, std::int32_t> fonts;
    // Takes one entry per round: "{\f0\nil Arial;}" gives number 0 and the name "Arial". The brace
    // that closes the table ends a piece without "\f", which stops the loop with that brace
    // already consumed.
    while (stream.Remaining() > 0) {
        const std::string piece = ReadUpTo(stream, '}');
        const std::size_t f = piece.find("\\f");
        if (f == std::string::npos) break;
        std::size_t at = f + 2;
        // The minus sign is skipped here and in the run words below, so "\f-3" means number 3 in
        // both places.
        if (at < piece.size() && piece[at] == '-') ++at;
        int number = 0;
        // The cap keeps a long string of digits from overflowing the int.
        for (; at < piece.size() && piece[at] >= '0' && piece[at] <= '9'; ++at)
            number = std::min(number * 10 + (piece[at] - '0'), 1000000);
        const std::size_t space = piece.find(' ', at);
        if (space == std::string::npos) break;
        const std::size_t semicolon = piece.find(';', space + 1);
        fonts[number] = context.FontIndexByName(piece.substr(
            space + 1, semicolon == std::string::npos ? std::string::npos : semicolon - space - 1));
    }
    // The pending run for text that comes before any "\plain".
    PLXStyleRun run{0, 0xFFFF, 0, 0, 3};
    // Line starts are stored in 16 bits; a larger offset stops at 0xFFFF instead of wrapping
    // round.
    auto lineStart = [&](std::size_t offset) {
        result.lineStarts.push_back(static_cast<std::uint16_t>(std::min<std::size_t>(offset, 0xFFFF)));
    };
    for (;;) {
        while (stream.Peek() >= 0 && IsRtfSpace(stream.Peek()))
            stream.Get();
        if (stream.Peek() < 0) break;
        const std::string_view rest = stream.Rest();
        // A backslash opens a control word unless an escaped character follows: "\b" is
        // formatting, while "\{" begins a text line.
        if (rest[0] == '\\' && !(rest.size() > 1 && IsEscape(rest[1]))) {
            std::string word = Word(stream);
            if (word == "\\plain") {
                // Starting again from the caption style drops the face bits of the previous piece,
                // which the code below only ever adds to. The word behind "\plain" is handled in
                // the same round.
                const PLXFontStyle caption = context.CaptionStyle();
                run = PLXStyleRun{0, caption.font, caption.face, caption.size,
                                  static_cast<std::uint16_t>(textColor)};
                word = Word(stream);
            }
            if (word == "\\par") {
                result.characters += '\r';
                lineStart(result.characters.size());
            } else {
                // Splits a word such as "\f1\fs24\b" at its backslashes: the font numbered 1 in
                // the table, size 240 and face bit 1. Names not listed are passed over, and a font
                // number missing from the table gives index 0.
                for (std::size_t i = 0; i < word.size();) {
                    if (word[i] != '\\') {
                        ++i;
                        continue;
                    }
                    std::size_t end = i + 1;
                    while (end < word.size() && IsLetter(word[end]))
                        ++end;
                    const std::string name = word.substr(i + 1, end - i - 1);
                    if (name == "up" || name == "dn") {
                        run.face |= name == "up" ? 0x40 : 0x20;
                        i = std::min(end + 1, word.size());
                        continue;
                    }
                    std::size_t digits = end;
                    if (digits < word.size() && word[digits] == '-') ++digits;
                    int number = 0;
                    bool hasNumber = false;
                    for (; digits < word.size() && word[digits] >= '0' && word[digits] <= '9'; ++digits) {
                        number = std::min(number * 10 + (word[digits] - '0'), 1000000);
                        hasNumber = true;
                    }
                    if (name == "f" && hasNumber)
                        run.font = static_cast<std::uint16_t>(fonts[number]);
                    else if (name == "fs" && hasNumber)
                        run.size = static_cast<std::uint16_t>(number * 10);
                    else if (name == "b")
                        run.face |= 1;
                    else if (name == "i")
                        run.face |= 2;
                    else if (name == "ul")
                        run.face |= 4;
                    else if (name == "m")
                        run.face |= 0x60;
                    i = digits;
                }
            }
            // Each control word moves the start to the current end of the characters, where the
            // next text line will be appended.
            run.start = static_cast<std::uint16_t>(std::min<std::size_t>(result.characters.size(), 0xFFFF));
            continue;
        }
        while (stream.Peek() == ' ')
            stream.Get();
        std::string line = ReadUpTo(stream, '\n');
        // A brace that belongs to the text is escaped, so a bare one at the start of a line closes
        // the document.
        if (!line.empty() && line[0] == '}') break;
        while (line.size() >= 4 && line.compare(line.size() - 4, 4, "\\par") == 0 && stream.Remaining() > 0)
            line += ReadUpTo(stream, '\n');
        std::string decoded;
        // The order of the tests matters: the general escape would turn "\par" into "par" and
        // "\'24" into "'24", so both are tested before it. A lone backslash at the end of the line
        // is kept as it is.
        for (std::size_t i = 0; i < line.size();) {
            if (line.compare(i, 4, "\\par") == 0) {
                lineStart(result.characters.size() + decoded.size());
                i += 4;
            } else if (line[i] == '\\' && i + 3 < line.size() && line[i + 1] == '\'' &&
                       HexDigit(line[i + 2]) >= 0 && HexDigit(line[i + 3]) >= 0) {
                decoded += static_cast<char>(HexDigit(line[i + 2]) * 16 + HexDigit(line[i + 3]));
                i += 4;
            } else if (line[i] == '\\' && i + 1 < line.size()) {
                decoded += line[i + 1];
                i += 2;
            } else {
                decoded += line[i++];
            }
        }
        result.characters += decoded;
        // The run is pushed with its text, so formatting that has no text behind it leaves no run.
        result.runs.push_back(run);
    }
    return true;
}

// Maps the file's face bits to those ParseRtf sets: the low three stay, 8 becomes 0x40, 16 becomes
// 0x20 and 32 becomes both, so face 9 gives 0x41. The size is doubled.
PLXStyleRun StyleRunOf(std::int32_t start, const std::string& font, std::int32_t face, std::int32_t size,
                       EditTextContext& context, std::int32_t color) {
    std::int32_t faces = face & 7;
    if (face & 8) faces |= 0x40;
    if (face & 16) faces |= 0x20;
    if (face & 32) faces |= 0x60;
    return PLXStyleRun{static_cast<std::uint16_t>(start),
                       static_cast<std::uint16_t>(context.FontIndexByName(font)),
                       static_cast<std::uint16_t>(faces), static_cast<std::uint16_t>(size * 2),
                       static_cast<std::uint16_t>(color)};
}

// Only their position tells the fields apart, so the skipped words have to be read too. n counts
// the characters and m the styles.
void ParseLittleEndian(SketchStream& stream, EditTextContext& context, std::int32_t textColor,
                       EditTextParse& result) {
    using O = MDLSketchObj;
    O::ReadWord(stream);
    O::ReadBytes(stream, 12);
    const std::int32_t n = O::ReadWord(stream);
    O::ReadWord(stream);
    const std::int32_t m = O::ReadWord(stream);
    O::ReadWord(stream);
    if (O::ReadWord(stream) == 8192) result.wordWrap = true;
    O::ReadWord(stream);
    SetJustification(O::ReadWord(stream), result);
    struct Style {
        std::string name;
        std::int32_t face, size;
    };
    std::vector<Style> styles;
    for (std::int32_t i = 0; i < m; ++i) {
        std::string name = O::ReadBytes(stream, 32);
        // A name that fills all 32 bytes has no zero; find then returns npos, and min keeps the
        // whole name.
        name.resize(std::min(name.find('\0'), name.size()));
        const std::int32_t face = O::ReadByte(stream);
        styles.push_back({std::move(name), face, O::ReadWord(stream)});
    }
    // No index equals -1, so the first character opens a run whenever its style exists.
    int previous = -1;
    for (std::int32_t i = 0; i < n; ++i) {
        int c = O::ReadByte(stream);
        const int h = O::ReadByte(stream);
        if (c == '\n') c = '\r';
        // The low six bits are the style index. The pairs 65 0, 10 128, 66 0 give "A", CR, "B"
        // with a line start at 2 and runs at 0 and 2: after the break previous is 128, so index 0
        // counts as a change.
        const int index = h & 63;
        // A style index beyond the styles read keeps the current run.
        if (index != previous && static_cast<std::size_t>(index) < styles.size()) {
            const Style& style = styles[static_cast<std::size_t>(index)];
            result.runs.push_back(StyleRunOf(static_cast<std::int32_t>(result.characters.size()), style.name,
                                             style.face, style.size, context, textColor));
        }
        // All eight bits: the character after a line break starts a new run.
        previous = h;
        result.characters += static_cast<char>(c);
        // A character flagged with 128 that is no break itself gets a carriage return behind it;
        // the flag 64 records a line start without adding one.
        if ((h & 128) && c != '\r') result.characters += '\r';
        if ((h & 128) || (h & 64) || c == '\r')
            result.lineStarts.push_back(static_cast<std::uint16_t>(result.characters.size()));
    }
}

// This form takes its colours from the style records and looks up no font name, so the text colour
// is not passed in and each run has font 0.
void ParseBigEndian(SketchStream& stream, EditTextContext& context, EditTextParse& result) {
    using O = MDLSketchObj;
    O::ReadWord(stream);
    O::ReadBytes(stream, 16);
    const std::int32_t n = O::ReadWord(stream);
    result.characters = O::ReadBytes(stream, static_cast<std::size_t>(std::max(n, 0)));
    for (std::size_t i = 0; i < result.characters.size(); ++i)
        if (result.characters[i] == '\r') result.lineStarts.push_back(static_cast<std::uint16_t>(i));
    const std::string runBytes =
        O::ReadBytes(stream, static_cast<std::size_t>(std::max(O::ReadWord(stream), 0)));
    // The block gets a stream of its own, so entries left unread at its end do not shift the reads
    // that follow in the main stream.
    SketchStream runs(runBytes);
    const std::int32_t r = O::ReadWord(runs);
    const std::int32_t m = O::ReadWord(runs);
    O::ReadBytes(runs, 16);
    const std::string styleBytes =
        O::ReadBytes(stream, static_cast<std::size_t>(std::max(O::ReadWord(stream), 0)));
    SketchStream styleStream(styleBytes);
    std::vector<PLXStyleRun> styles;
    // Styles are read before the runs, since each run below is a copy of its style with the start
    // filled in.
    for (std::int32_t i = 0; i < m; ++i) {
        O::ReadBytes(styleStream, 6);
        O::ReadWord(styleStream);
        const std::int32_t face = O::ReadWord(styleStream) & 0x7F;
        const std::int32_t size = O::ReadWord(styleStream) * 20;
        // The colour words are 16-bit channels; their high bytes are the 8-bit colour.
        std::int32_t rgb[3];
        for (std::int32_t& channel : rgb)
            channel = (O::ReadWord(styleStream) >> 8) & 0xFF;
        styles.push_back(PLXStyleRun{0, 0, static_cast<std::uint16_t>(face), static_cast<std::uint16_t>(size),
                                     static_cast<std::uint16_t>(context.ColorIndex(rgb[0], rgb[1], rgb[2]))});
    }
    for (std::int32_t i = 0; i < r; ++i) {
        const std::int32_t start = O::ReadWord(runs);
        const std::int32_t index = O::ReadWord(runs);
        // A run whose index has no style is dropped, so the characters behind it stay with the run
        // before.
        if (index < 0 || static_cast<std::size_t>(index) >= styles.size()) continue;
        PLXStyleRun run = styles[static_cast<std::size_t>(index)];
        run.start = static_cast<std::uint16_t>(start);
        result.runs.push_back(run);
    }
    // Skips a block by its length and then one more word; BinaryPayload writes these as length 0
    // and two bytes of 255.
    O::ReadBytes(stream, static_cast<std::size_t>(std::max(O::ReadWord(stream), 0)));
    O::ReadWord(stream);
    SetJustification(O::ReadWord(stream), result);
    O::ReadWord(stream);
    if (O::ReadWord(stream) == 8192) result.wordWrap = true;
}

} // namespace

// The form depends on SketchWriteMode() at the time of the call, so the mode has to be set
// beforehand.
std::string MDLSketchEditText::Payload() const {
    return SketchWriteMode() == kSketchText ? RtfPayload(*this) : BinaryPayload(*this, SketchWriteMode());
}

std::string MDLSketchEditText::WriteRecord(const std::string&) const {
    std::string payload = Payload();
    // The text form's reader trims the line end after the closing brace; leaving it out keeps a written
    // sketch the same when it is read and written again.
    if (SketchWriteMode() == kSketchText)
        while (!payload.empty() && (payload.back() == '\n' || payload.back() == '\r'))
            payload.pop_back();
    return MDLSketchObj::WriteRecord(payload);
}

// The result should come in fresh: runs and line starts are appended, wordWrap is only ever set to
// true, and justification is left alone when the data names none.
bool ParseEditText(std::string_view payload, int mode, EditTextContext& context, std::int32_t textColor,
                   EditTextParse& result) {
    if (mode == kSketchText) return ParseRtf(payload, context, textColor, result);
    // The scope object has to live until parsing ends, as the word reads below are given no mode
    // of their own.
    const SketchReadModeScope scope(mode);
    SketchStream stream(payload);
    if (mode == kSketchLittleEndian)
        ParseLittleEndian(stream, context, textColor, result);
    else
        ParseBigEndian(stream, context, result);
    return true;
}
