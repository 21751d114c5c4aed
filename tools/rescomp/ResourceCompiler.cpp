#include "tools/rescomp/ResourceCompiler.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <iconv.h>
#include <map>
#include <optional>
#include <tuple>

namespace rescomp {
namespace {

constexpr std::uint32_t kTypeDialog = 5;
constexpr std::uint32_t kTypeStringTable = 6;

std::string Where(const Location& at) {
    return at.file + ":" + std::to_string(at.line);
}

[[noreturn]] void Fail(const Location& at, const std::string& message) {
    throw CompileError(at, message);
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

// Length of the valid UTF-8 sequence at s[i], or 0 when it is not one.
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i, char32_t* cp = nullptr) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    unsigned char c = b(i);
    std::size_t n;
    char32_t v;
    if (c < 0x80) {
        n = 1;
        v = c;
    } else if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        v = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        v = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        v = c & 0x07;
    } else {
        return 0;
    }
    if (s.size() - i < n) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        if ((b(i + k) & 0xC0) != 0x80) return 0;
        v = (v << 6) | (b(i + k) & 0x3F);
    }
    if ((n == 3 && v < 0x800) || (n == 4 && (v < 0x10000 || v > 0x10FFFF)) || (v >= 0xD800 && v <= 0xDFFF))
        return 0;
    if (cp) *cp = v;
    return n;
}

void AppendUtf8(std::string& out, char32_t v) {
    if (v < 0x80) {
        out += static_cast<char>(v);
    } else if (v < 0x800) {
        out += static_cast<char>(0xC0 | (v >> 6));
        out += static_cast<char>(0x80 | (v & 0x3F));
    } else if (v < 0x10000) {
        out += static_cast<char>(0xE0 | (v >> 12));
        out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (v & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (v >> 18));
        out += static_cast<char>(0x80 | ((v >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((v >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (v & 0x3F));
    }
}

// UTF-8 to code page 1252; every character must exist there.
std::string ToCp1252(const std::string& utf8, const Location& at) {
    iconv_t cd = iconv_open("CP1252", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) Fail(at, "cannot convert to code page 1252 (iconv)");
    std::string out;
    const char* in = utf8.data();
    std::size_t inLeft = utf8.size();
    bool ok = true;
    while (inLeft > 0 && ok) {
        char buf[512];
        char* o = buf;
        std::size_t oLeft = sizeof buf;
        std::size_t r = iconv(cd, const_cast<char**>(&in), &inLeft, &o, &oLeft);
        out.append(buf, static_cast<std::size_t>(o - buf));
        if (r == static_cast<std::size_t>(-1) && errno != E2BIG) ok = false;
    }
    iconv_close(cd);
    if (!ok) {
        std::size_t pos = static_cast<std::size_t>(in - utf8.data());
        std::size_t n = std::max<std::size_t>(1, Utf8SequenceLength(utf8, pos));
        Fail(at, "character \"" + utf8.substr(pos, n) + "\" has no code page 1252 form");
    }
    return out;
}

// A cursor over one source line.
class Line {
public:
    Line(std::string_view text, Location at) : s_(text), at_(std::move(at)) {}

    const Location& at() const { return at_; }
    void SkipBlanks() {
        while (p_ < s_.size() && IsBlank(s_[p_]))
            ++p_;
    }
    bool AtEnd() {
        SkipBlanks();
        return p_ >= s_.size();
    }
    // The next run of non-blank characters (empty at the end of the line).
    std::string_view Word() {
        SkipBlanks();
        std::size_t b = p_;
        while (p_ < s_.size() && !IsBlank(s_[p_]))
            ++p_;
        return s_.substr(b, p_ - b);
    }
    long long Number(const char* what, long long lo, long long hi) {
        std::string_view w = Word();
        if (w.empty()) Fail(at_, std::string("missing ") + what);
        long long v = 0;
        auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
        if (ec != std::errc() || end != w.data() + w.size())
            Fail(at_, std::string(what) + " \"" + std::string(w) + "\" is not a decimal number");
        if (v < lo || v > hi)
            Fail(at_, std::string(what) + " " + std::string(w) + " is outside " + std::to_string(lo) + ".." +
                          std::to_string(hi));
        return v;
    }
    // The rest of the line as a text: a quoted text with escapes, or the bare rest without outer blanks.
    std::string Text(const char* what) {
        SkipBlanks();
        if (p_ >= s_.size()) Fail(at_, std::string("missing ") + what);
        if (s_[p_] != '"') {
            std::size_t e = s_.size();
            while (e > p_ && IsBlank(s_[e - 1]))
                --e;
            std::string r(s_.substr(p_, e - p_));
            p_ = s_.size();
            return r;
        }
        std::string r = Quoted();
        if (!AtEnd()) Fail(at_, "unexpected text after the closing quote");
        return r;
    }
    // The next value: a quoted text with escapes, or a run of non-blank characters. Sets `quoted`.
    std::string Token(bool& quoted) {
        SkipBlanks();
        quoted = p_ < s_.size() && s_[p_] == '"';
        if (!quoted) return std::string(Word());
        std::string r = Quoted();
        if (p_ < s_.size() && !IsBlank(s_[p_])) Fail(at_, "a blank must follow the closing quote");
        return r;
    }

private:
    // A quoted text starting at the opening quote; leaves the cursor after the closing one.
    std::string Quoted() {
        ++p_;
        std::string r;
        for (;;) {
            if (p_ >= s_.size()) Fail(at_, "missing closing quote");
            char c = s_[p_++];
            if (c == '"') break;
            if (c != '\\') {
                r += c;
                continue;
            }
            if (p_ >= s_.size()) Fail(at_, "missing closing quote");
            char e = s_[p_++];
            switch (e) {
            case '\\':
                r += '\\';
                break;
            case '"':
                r += '"';
                break;
            case 'n':
                r += '\n';
                break;
            case 'r':
                r += '\r';
                break;
            case 't':
                r += '\t';
                break;
            case 'u': {
                if (s_.size() - p_ < 4) Fail(at_, "\\u needs four hex digits");
                unsigned v = 0;
                auto [end, ec] = std::from_chars(s_.data() + p_, s_.data() + p_ + 4, v, 16);
                if (ec != std::errc() || end != s_.data() + p_ + 4) Fail(at_, "\\u needs four hex digits");
                if (v == 0 || (v >= 0xD800 && v <= 0xDFFF))
                    Fail(at_, "\\u" + std::string(s_.substr(p_, 4)) + " is not a character");
                p_ += 4;
                AppendUtf8(r, v);
                break;
            }
            default:
                Fail(at_, std::string("unknown escape \\") + e);
            }
        }
        return r;
    }

    std::string_view s_;
    std::size_t p_ = 0;
    Location at_;
};

bool IsName(std::string_view w) {
    if (w.empty() || !(std::isalpha(static_cast<unsigned char>(w[0])) || w[0] == '_')) return false;
    return std::all_of(w.begin(), w.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

std::uint32_t FourCC(std::string_view w, const Location& at) {
    if (w.size() != 4 || !std::all_of(w.begin(), w.end(), [](char c) { return c > ' ' && c < 0x7F; }))
        Fail(at, "resource type \"" + std::string(w) + "\" is not four printable characters");
    std::uint32_t v = 0;
    for (char c : w)
        v = (v << 8) | static_cast<unsigned char>(c);
    return v;
}

// A type name longer than four characters: letters, digits and '_', starting with a letter.
bool IsLongTypeName(std::string_view w) {
    return w.size() > 4 && w.size() <= 64 && IsName(w) && w[0] != '_';
}

void AppendLittleEndian(std::string& bytes, std::uint64_t v, int size) {
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>((v >> (8 * i)) & 0xFF);
}

long long DataInteger(const std::string& w, const std::string& kind, long long lo, long long hi,
                      const Location& at) {
    long long v = 0;
    auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), v);
    if (ec != std::errc() || end != w.data() + w.size())
        Fail(at, kind + " value \"" + w + "\" is not a decimal number");
    if (v < lo || v > hi)
        Fail(at, kind + " value " + w + " is outside " + std::to_string(lo) + ".." + std::to_string(hi));
    return v;
}

// One line of a data section: a kind followed by its values; a bare word naming a kind switches to it.
// Quoted values are never kinds.
void AppendDataLine(Line& line, std::string& bytes) {
    struct Kind {
        const char* name;
        int size; // bytes per value; 0 for chars
        long long lo, hi;
    };
    static const Kind kKinds[] = {
        {"u8", 1, 0, 255},         {"i8", 1, -128, 127},        {"u16", 2, 0, 65535},
        {"i16", 2, -32768, 32767}, {"u32", 4, 0, 4294967295LL}, {"i32", 4, -2147483648LL, 2147483647LL},
        {"fixed", 4, 0, 0},        {"code", 4, 0, 0},           {"chars", 0, 0, 0},
    };
    auto kindNamed = [](std::string_view w) -> const Kind* {
        for (const Kind& k : kKinds)
            if (w == k.name) return &k;
        return nullptr;
    };
    const Location& at = line.at();
    const Kind* kind = nullptr;
    bool valueSeen = false;
    auto checkValues = [&] {
        if (kind && !valueSeen) Fail(at, std::string("no values after ") + kind->name);
    };
    while (!line.AtEnd()) {
        bool quoted = false;
        std::string w = line.Token(quoted);
        if (!quoted)
            if (const Kind* k = kindNamed(w)) {
                checkValues();
                kind = k;
                valueSeen = false;
                continue;
            }
        if (!kind)
            Fail(at, "unknown data kind \"" + w + "\" (u8, i8, u16, i16, u32, i32, fixed, code, chars)");
        valueSeen = true;
        const std::string kindName = kind->name;
        if (kindName == "chars") {
            bytes += ToCp1252(w, at);
        } else if (kindName == "code") {
            if (w.size() != 4 ||
                !std::all_of(w.begin(), w.end(), [](char c) { return c >= ' ' && c < 0x7F; }))
                Fail(at, "code \"" + w + "\" is not four printable characters");
            std::uint32_t v = 0;
            for (char c : w)
                v = (v << 8) | static_cast<unsigned char>(c);
            AppendLittleEndian(bytes, v, 4);
        } else if (kindName == "fixed") {
            double d = 0;
            auto [end, ec] = std::from_chars(w.data(), w.data() + w.size(), d, std::chars_format::fixed);
            if (ec != std::errc() || end != w.data() + w.size())
                Fail(at, "fixed value \"" + w + "\" is not a decimal number");
            const double scaled = std::round(d * 65536.0);
            if (!(scaled >= -2147483648.0 && scaled <= 2147483647.0))
                Fail(at, "fixed value " + w + " is outside -32768..32767.99998");
            AppendLittleEndian(bytes, static_cast<std::uint32_t>(static_cast<std::int32_t>(scaled)), 4);
        } else {
            const long long v = DataInteger(w, kindName, kind->lo, kind->hi, at);
            AppendLittleEndian(bytes, static_cast<std::uint64_t>(v), kind->size);
        }
    }
    checkValues();
}

enum class Section { None, Text, Strings, List, Dialog, Data, Cursor };

// The resource type of cursors (the platform's number of cursor groups).
constexpr std::uint32_t kTypeCursor = 12;
constexpr int kMaxCursorSide = 64;

// A cursor picture being read: its hot spot and rows.
struct CursorBuilder {
    RawResource res;
    int hotX = 0, hotY = 0;
    std::vector<std::string> rows;
};

struct ListBuilder {
    RawResource res;
    std::size_t count = 0;
};

} // namespace

CompileError::CompileError(const Location& where, const std::string& message)
    : std::runtime_error(Where(where) + ": " + message) {}

void ParseResources(std::string_view text, const std::string& fileName, ResourceSet& out) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    Section section = Section::None;
    std::uint32_t textType = 0;
    std::optional<ListBuilder> list;
    DialogDef* dialog = nullptr;
    std::size_t data = 0; // index in out.raw of the data section being filled
    std::optional<CursorBuilder> cursor;

    auto finishList = [&] {
        if (!list) return;
        std::string& b = list->res.bytes;
        b[0] = static_cast<char>(list->count & 0xFF);
        b[1] = static_cast<char>(list->count >> 8);
        out.raw.push_back(std::move(list->res));
        list.reset();
    };
    // A cursor: width, height, hot spot x and y (16 bits each), then one byte per pixel, rows top first:
    // 0 transparent, 1 black, 2 white.
    auto finishCursor = [&] {
        if (!cursor) return;
        const Location& at = cursor->res.where;
        if (cursor->rows.empty()) Fail(at, "cursor has no rows");
        const int width = static_cast<int>(cursor->rows[0].size());
        const int height = static_cast<int>(cursor->rows.size());
        if (height > kMaxCursorSide) Fail(at, "cursor has more than 64 rows");
        if (cursor->hotX >= width || cursor->hotY >= height)
            Fail(at, "cursor hot spot lies outside its picture");
        std::string& b = cursor->res.bytes;
        for (int v : {width, height, cursor->hotX, cursor->hotY}) {
            b += static_cast<char>(v & 0xFF);
            b += static_cast<char>(v >> 8);
        }
        for (const std::string& row : cursor->rows)
            for (char c : row)
                b += static_cast<char>(c == 'X' ? 1 : c == 'o' ? 2 : 0);
        out.raw.push_back(std::move(cursor->res));
        cursor.reset();
    };

    int lineNo = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::string_view raw =
            text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++lineNo;
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        Location at{fileName, lineNo};
        for (std::size_t i = 0; i < raw.size();) {
            std::size_t n = Utf8SequenceLength(raw, i);
            if (n == 0) Fail(at, "invalid UTF-8");
            if (static_cast<unsigned char>(raw[i]) < 0x20 && raw[i] != '\t')
                Fail(at, "control character in line");
            i += n;
        }
        Line line(raw, at);
        if (line.AtEnd()) continue;
        std::string_view first = Line(raw, at).Word();
        if (first[0] == '#') continue;

        if (first[0] == '[') {
            std::string_view t = raw;
            while (!t.empty() && IsBlank(t.front()))
                t.remove_prefix(1);
            while (!t.empty() && IsBlank(t.back()))
                t.remove_suffix(1);
            if (t.size() < 2 || t.back() != ']') Fail(at, "section header must end with ']'");
            finishList();
            finishCursor();
            dialog = nullptr;
            Line h(t.substr(1, t.size() - 2), at);
            std::string_view kind = h.Word();
            if (kind == "text") {
                section = Section::Text;
                textType = FourCC(h.Word(), at);
            } else if (kind == "strings") {
                section = Section::Strings;
            } else if (kind == "list") {
                section = Section::List;
                list.emplace();
                list->res.type = FourCC(h.Word(), at);
                list->res.id = static_cast<std::uint16_t>(h.Number("list id", 1, 65535));
                list->res.bytes.assign(2, '\0');
                list->res.where = at;
            } else if (kind == "data") {
                section = Section::Data;
                RawResource r;
                std::string_view type = h.Word();
                if (IsLongTypeName(type))
                    r.typeName = std::string(type);
                else
                    r.type = FourCC(type, at);
                r.id = static_cast<std::uint16_t>(h.Number("data id", 1, 65535));
                r.where = at;
                data = out.raw.size();
                out.raw.push_back(std::move(r));
            } else if (kind == "dialog") {
                section = Section::Dialog;
                DialogDef d;
                d.id = static_cast<std::uint16_t>(h.Number("dialog id", 1, 65535));
                d.width = static_cast<int>(h.Number("dialog width", 1, 32767));
                d.height = static_cast<int>(h.Number("dialog height", 1, 32767));
                d.where = at;
                out.dialogs.push_back(std::move(d));
                dialog = &out.dialogs.back();
            } else if (kind == "cursor") {
                section = Section::Cursor;
                cursor.emplace();
                cursor->res.type = kTypeCursor;
                cursor->res.id = static_cast<std::uint16_t>(h.Number("cursor id", 1, 65535));
                cursor->hotX = static_cast<int>(h.Number("hot spot x", 0, kMaxCursorSide - 1));
                cursor->hotY = static_cast<int>(h.Number("hot spot y", 0, kMaxCursorSide - 1));
                cursor->res.where = at;
            } else {
                Fail(at, "unknown section \"" + std::string(kind) +
                             "\" (text, strings, list, dialog, data, cursor)");
            }
            if (!h.AtEnd()) Fail(at, "unexpected text in section header");
            continue;
        }

        switch (section) {
        case Section::None:
            Fail(at, "entry outside a section");
        case Section::Text: {
            RawResource r;
            r.type = textType;
            r.where = at;
            std::string_view key = line.Word();
            if (IsName(key)) {
                r.name = std::string(key);
            } else {
                Line k(key, at);
                r.id = static_cast<std::uint16_t>(k.Number("resource id", 1, 65535));
            }
            r.bytes = ToCp1252(line.Text("text"), at);
            out.raw.push_back(std::move(r));
            break;
        }
        case Section::Strings: {
            StringResource s;
            s.where = at;
            s.id = static_cast<std::uint16_t>(line.Number("string id", 1, 65535));
            s.utf8 = line.Text("text");
            out.strings.push_back(std::move(s));
            break;
        }
        case Section::List: {
            std::string item = ToCp1252(line.Text("item"), at);
            if (item.size() > 255) Fail(at, "list item is longer than 255 bytes");
            if (list->count == 65535) Fail(at, "list has more than 65535 items");
            list->res.bytes += static_cast<char>(item.size());
            list->res.bytes += item;
            ++list->count;
            break;
        }
        case Section::Data:
            AppendDataLine(line, out.raw[data].bytes);
            break;
        case Section::Cursor: {
            std::string_view row = line.Word();
            if (!line.AtEnd()) Fail(at, "a cursor row is one word of '.', 'X' and 'o'");
            if (row.size() > static_cast<std::size_t>(kMaxCursorSide))
                Fail(at, "cursor row is wider than 64");
            if (row.find_first_not_of(".Xo") != std::string_view::npos)
                Fail(at, "a cursor row holds only '.' (clear), 'X' (black) and 'o' (white)");
            if (!cursor->rows.empty() && row.size() != cursor->rows[0].size())
                Fail(at, "cursor rows differ in width");
            cursor->rows.emplace_back(row);
            break;
        }
        case Section::Dialog: {
            std::string_view kind = line.Word();
            if (kind == "caption") {
                if (dialog->hasCaption) Fail(at, "dialog has a caption already");
                dialog->hasCaption = true;
                dialog->caption = line.Text("caption");
                break;
            }
            static const char* const kKinds[] = {"static",   "button",   "defbutton", "checkbox",
                                                 "edit",     "combobox", "updown",    "trackbar",
                                                 "progress", "groupbox", "radio",     "colorbutton"};
            if (std::find(std::begin(kKinds), std::end(kKinds), kind) == std::end(kKinds))
                Fail(at, "unknown control kind \"" + std::string(kind) +
                             "\" (static, button, defbutton, checkbox, edit, combobox, updown, trackbar, "
                             "progress, groupbox, radio, colorbutton, or caption)");
            ControlDef c;
            c.kind = std::string(kind);
            c.id = static_cast<int>(line.Number("control id", -1, 65535));
            c.x = static_cast<int>(line.Number("x", -32768, 32767));
            c.y = static_cast<int>(line.Number("y", -32768, 32767));
            c.width = static_cast<int>(line.Number("width", 0, 32767));
            c.height = static_cast<int>(line.Number("height", 0, 32767));
            c.utf8 = line.Text("control text");
            dialog->controls.push_back(std::move(c));
            break;
        }
        }
    }
    finishList();
    finishCursor();
}

void CheckDuplicates(const ResourceSet& set) {
    // Type names match without regard to case, so they are compared upper-cased.
    std::map<std::tuple<std::uint32_t, std::string, std::uint16_t, std::string>, const Location*> seen;
    auto check = [&](std::uint32_t type, std::uint16_t id, const std::string& name, const Location& at,
                     std::string typeName = {}) {
        for (char& c : typeName)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        auto [it, inserted] = seen.emplace(std::make_tuple(type, typeName, id, name), &at);
        if (!inserted)
            Fail(at, "resource " + (name.empty() ? std::to_string(id) : "\"" + name + "\"") +
                         " is defined twice (first at " + Where(*it->second) + ")");
    };
    for (const auto& r : set.raw)
        check(r.type, r.id, r.name, r.where, r.typeName);
    for (const auto& s : set.strings)
        check(kTypeStringTable, s.id, {}, s.where);
    for (const auto& d : set.dialogs)
        check(kTypeDialog, d.id, {}, d.where);
}

namespace {

// A C++ string literal of UTF-8 bytes; non-printable and non-ASCII bytes as three-digit octal escapes.
std::string Literal(const std::string& s) {
    std::string r = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            r += '\\';
            r += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F && c != '?') {
            r += static_cast<char>(c);
        } else {
            r += '\\';
            r += static_cast<char>('0' + ((c >> 6) & 7));
            r += static_cast<char>('0' + ((c >> 3) & 7));
            r += static_cast<char>('0' + (c & 7));
        }
    }
    return r + "\"";
}

std::string ByteArray(const std::string& name, const std::string& bytes) {
    static const char* const kHex = "0123456789abcdef";
    std::string r = "const unsigned char " + name + "[] = {";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0) r += "\n    ";
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        r += "0x";
        r += kHex[c >> 4];
        r += kHex[c & 15];
        r += ',';
    }
    return r + "\n};\n";
}

std::string KindName(const std::string& kind) {
    if (kind == "static") return "ControlKind::Static";
    if (kind == "button") return "ControlKind::Button";
    if (kind == "defbutton") return "ControlKind::DefButton";
    if (kind == "checkbox") return "ControlKind::CheckBox";
    if (kind == "combobox") return "ControlKind::ComboBox";
    if (kind == "updown") return "ControlKind::UpDown";
    if (kind == "trackbar") return "ControlKind::TrackBar";
    if (kind == "progress") return "ControlKind::Progress";
    if (kind == "groupbox") return "ControlKind::GroupBox";
    if (kind == "radio") return "ControlKind::Radio";
    if (kind == "colorbutton") return "ControlKind::ColourButton";
    return "ControlKind::Edit";
}

struct Row {
    std::uint32_t type;
    std::uint16_t id;
    std::string name;
    std::string data; // array name or "nullptr"
    std::size_t size;
    std::string dialog; // "&gN" or "nullptr"
    std::string typeName;
};

} // namespace

std::string EmitTable(const ResourceSet& set) {
    std::string defs;
    std::vector<Row> rows;
    int n = 0;
    auto data = [&](const std::string& bytes) {
        if (bytes.empty()) return std::string("nullptr");
        std::string name = "d" + std::to_string(n++);
        defs += ByteArray(name, bytes);
        return name;
    };
    for (const auto& r : set.raw)
        rows.push_back({r.type, r.id, r.name, data(r.bytes), r.bytes.size(), "nullptr", r.typeName});
    for (const auto& s : set.strings)
        rows.push_back({kTypeStringTable, s.id, {}, data(s.utf8), s.utf8.size(), "nullptr", {}});
    for (const auto& d : set.dialogs) {
        std::string idx = std::to_string(n++);
        std::string controls = "nullptr";
        if (!d.controls.empty()) {
            controls = "c" + idx;
            defs += "const DialogControl " + controls + "[] = {\n";
            for (const auto& c : d.controls)
                defs += "    {" + KindName(c.kind) + ", " + std::to_string(c.id) + ", " +
                        std::to_string(c.x) + ", " + std::to_string(c.y) + ", " + std::to_string(c.width) +
                        ", " + std::to_string(c.height) + ", " + Literal(c.utf8) + "},\n";
            defs += "};\n";
        }
        defs += "const DialogTemplate g" + idx + " = {" + std::to_string(d.width) + ", " +
                std::to_string(d.height) + ", " +
                (d.hasCaption ? Literal(d.caption) : std::string("nullptr")) + ", " + controls + ", " +
                std::to_string(d.controls.size()) + "};\n";
        rows.push_back({kTypeDialog, d.id, {}, "nullptr", 0, "&g" + idx, {}});
    }
    std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return std::tie(a.type, a.typeName, a.name, a.id) < std::tie(b.type, b.typeName, b.name, b.id);
    });

    std::string out = "// Generated by rescomp from resources/*.rsc; do not edit.\n"
                      "#include \"compat/resources/ResourceTable.h\"\n\n"
                      "namespace compat::res {\nnamespace {\n\n";
    out += defs;
    out += "\n}  // namespace\n\nconst ResourceEntry kResourceTable[] = {\n";
    for (const auto& r : rows)
        out += "    {" + std::to_string(r.type) + "u, " + std::to_string(r.id) + ", " +
               (r.name.empty() ? std::string("nullptr") : Literal(r.name)) + ", " + r.data + ", " +
               std::to_string(r.size) + ", " + r.dialog + ", " +
               (r.typeName.empty() ? std::string("nullptr") : Literal(r.typeName)) + "},\n";
    out += "    {0, 0, nullptr, nullptr, 0, nullptr, nullptr},\n};\n\n";
    out += "const std::size_t kResourceCount = " + std::to_string(rows.size()) +
           ";\n\n}  // namespace compat::res\n";
    return out;
}

} // namespace rescomp
