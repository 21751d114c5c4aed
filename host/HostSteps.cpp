/*
 * Turns the host's command-line items into a list of typed steps, and formats values for printing.
 * ParseSteps walks the items once: a known option consumes the items that follow it, and anything
 * else is read as a property put, a property get or a method call. Member names go through
 * ParsePath and literals through ParseValue, while ParseReference records beside the literal any
 * path it could also mean, to be resolved when the step runs. Nothing is executed here, but @file
 * values are read during parsing through the caller's readFile. The first item that does not fit
 * stops the parse with a message naming its step.
 */
#include "host/HostSteps.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string_view>

#include "compat/text/Text.h"

namespace host {
namespace {

using compat::com::VARIANT;

// 64 MiB, compared with the item that opens a step before any of it is parsed.
constexpr std::size_t kMaxItemBytes = 64u << 20;

// Spelled out as ASCII ranges so that the locale has no say; the bytes of non-ASCII UTF-8
// characters are not name characters.
bool IsNameChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// The character filter comes first because from_chars would also accept "inf" and "nan", which
// must stay text. A number too large for a double, such as 1e999, fails the conversion and so is
// text too.
bool IsNumber(const std::string& text) {
    if (text.empty() || text.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
    double value = 0;
    // from_chars does not accept a leading plus, so it is stepped over; ParseValue does the same
    // when it converts.
    const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
    auto [ptr, ec] = std::from_chars(begin, text.data() + text.size(), value);
    // The conversion must reach the end: "1-2" passes the character filter but stops after the 1,
    // so it is no number.
    return ec == std::errc() && ptr == text.data() + text.size();
}

// Strips blanks and tabs only. Text made of nothing else gives an empty string, which is tested
// first because the substr arithmetic needs a character to start from.
std::string Trim(const std::string& text) {
    const std::size_t a = text.find_first_not_of(" \t");
    if (a == std::string::npos) return {};
    return text.substr(a, text.find_last_not_of(" \t") - a + 1);
}

// Splits at blanks outside double quotes and parentheses; a quote may hold \" and \\.
bool SplitWords(const std::string& text, std::vector<std::string>& words, std::string& error) {
    // The enclosing quotes stay in the word, since ParseValue needs them to tell "42" as text from
    // 42 as a number. Blanks inside parentheses do not split, so Item(0, 1) remains one word.
    std::string word;
    bool inWord = false, quoted = false;
    int parens = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // The backslash is dropped here and the escaped character kept, so "a \"b\"" leaves as
            // "a "b"" and ParseValue, which strips just the outer pair, yields a "b". A backslash
            // before any other character is kept as it is.
            if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '"' || text[i + 1] == '\\')) {
                word += text[++i];
            } else if (c == '"') {
                quoted = false;
                word += c;
            } else {
                word += c;
            }
        } else if ((c == ' ' || c == '\t') && parens == 0) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            if (c == '"') quoted = true;
            if (c == '(') ++parens;
            // A stray ")" must not take the count below zero, or later blanks would no longer
            // split.
            if (c == ')' && parens > 0) --parens;
            word += c;
            inWord = true;
        }
    }
    if (quoted) {
        error = "a quote is not closed";
        return false;
    }
    // The last word has no blank after it to push it, so it is added here.
    if (inWord) words.push_back(word);
    return true;
}

// A decimal number that is the whole text.
bool ReadWhole(std::string_view text, std::uint32_t& value) {
    // The unsigned type makes from_chars refuse a minus sign, and overflow is reported through ec,
    // so callers need to check only their upper limit.
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && ec == std::errc() && ptr == text.data() + text.size();
}

// The keys of a typed text: its characters as UTF-16 units; \n the Enter key, \e the Escape key, \\ a \.
bool ReadKeys(const std::string& text, std::vector<std::int32_t>& keys) {
    // Plain bytes are gathered into a run and converted together, so a multi-byte character is
    // never cut. A character outside the basic plane adds two keys, its surrogate pair.
    std::string run;
    auto flush = [&]() {
        const std::u16string units = compat::text::FromUtf8(run);
        // Converting back must give the same bytes; a difference shows that the conversion had to
        // alter the input.
        if (compat::text::ToUtf8(units) != run) return false; // not UTF-8
        for (char16_t unit : units)
            keys.push_back(unit);
        run.clear();
        return true;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            run += text[i];
            continue;
        }
        // The pending run goes out before the escape so that the keys keep their typed order: ab\n
        // gives 97, 98, -13. A backslash at the very end has nothing to escape and fails.
        if (!flush() || i + 1 >= text.size()) return false;
        const char escaped = text[++i];
        if (escaped == 'n')
            keys.push_back(-13);
        else if (escaped == 'e')
            keys.push_back(-27);
        else if (escaped == '\\')
            keys.push_back('\\');
        else
            return false;
    }
    return flush();
}

// "Atoms.Item(0).Element" into its segments.
bool ParsePath(const std::string& text, std::vector<PathSegment>& path, std::string& error,
               FileReader readFile) {
    // Each turn reads one name, its optional arguments and the dot after it. Segments are appended
    // to `path` as they are completed, so a failure can leave the earlier ones in it.
    std::size_t i = 0;
    while (i < text.size()) {
        PathSegment segment;
        std::string name;
        while (i < text.size() && IsNameChar(text[i]))
            name += text[i++];
        // The empty-name test also catches "A..B" and a path that opens with "(".
        if (name.empty() || (name[0] >= '0' && name[0] <= '9')) {
            error = "\"" + text + "\" is not a member name";
            return false;
        }
        segment.name = compat::text::FromUtf8(name);
        if (i < text.size() && text[i] == '(') {
            // The first ")" ends the arguments, so an argument cannot itself contain parentheses.
            const std::size_t close = text.find(')', i);
            if (close == std::string::npos) {
                error = "a \"(\" is not closed in \"" + text + "\"";
                return false;
            }
            std::string inner = text.substr(i + 1, close - i - 1);
            std::size_t start = 0;
            // Blank parentheses give no arguments at all. Otherwise each comma starts another one:
            // "0,1" is cut at 1 and then at the end, giving 0 and 1, and "1," gives 1 and an empty
            // text.
            while (!Trim(inner).empty() && start <= inner.size()) {
                std::size_t comma = inner.find(',', start);
                if (comma == std::string::npos) comma = inner.size();
                VARIANT arg;
                // Arguments inside parentheses are literals only; unlike a put value or a call
                // argument, they get no path to resolve later.
                if (!ParseValue(Trim(inner.substr(start, comma - start)), arg, error, readFile)) return false;
                segment.args.push_back(std::move(arg));
                start = comma + 1;
                if (comma == inner.size()) break;
            }
            i = close + 1;
        }
        path.push_back(std::move(segment));
        if (i < text.size()) {
            if (text[i] != '.') {
                error = "\"" + text + "\" is not a member path";
                return false;
            }
            ++i;
            // Without this test the loop would simply end after the dot and accept "Atoms." as if
            // it were "Atoms".
            if (i == text.size()) {
                error = "\"" + text + "\" ends with \".\"";
                return false;
            }
        }
    }
    if (path.empty()) {
        error = "an empty member path";
        return false;
    }
    return true;
}

// A bare word that reads as a member path of more than one name or with an index ("Atoms.Item(0)"), as a
// value may name an object of the control; quoted text, numbers and @files never do.
bool ParseReference(const std::string& text, std::vector<PathSegment>& path, FileReader readFile) {
    // The empty test must come first because text[0] is read after it. A single bare name such as
    // red is not treated as a reference, and the number test keeps 2.5 out despite its dot.
    if (text.empty() || text.find_first_of(".(") == std::string::npos || text[0] == '"' || text[0] == '@' ||
        IsNumber(text))
        return false;
    // Not being a path is no failure here, so the message is discarded. Parsing into a local
    // leaves the caller's path untouched unless the whole text is one.
    std::string ignored;
    std::vector<PathSegment> parsed;
    if (!ParsePath(text, parsed, ignored, readFile)) return false;
    path = std::move(parsed);
    return true;
}

} // namespace

// The forms are tried from the most specific to plain text, which accepts whatever is left, so the
// only failure is an @file that cannot be read. The words true and false count in lower case only.
bool ParseValue(const std::string& text, VARIANT& value, std::string& error, FileReader readFile) {
    if (text == "true" || text == "false") {
        value = compat::com::MakeBoolVariant(text == "true");
        return true;
    }
    if (IsNumber(text)) {
        const bool integral = text.find_first_of(".eE") == std::string::npos;
        std::int64_t n = 0;
        const char* begin = text.data() + (text[0] == '+' ? 1 : 0);
        // A whole number that fits 32 bits becomes an integer. 3000000000 does not fit and becomes
        // a double, as do 2.0 and 1e3 because of how they are written.
        if (integral && std::from_chars(begin, text.data() + text.size(), n).ec == std::errc() &&
            n >= INT32_MIN && n <= INT32_MAX) {
            value = compat::com::MakeIntVariant(static_cast<std::int32_t>(n));
        } else {
            double d = 0;
            // The result needs no check, as IsNumber has already converted the same characters
            // successfully.
            std::from_chars(begin, text.data() + text.size(), d);
            value = compat::com::MakeDoubleVariant(d);
        }
        return true;
    }
    // The length test keeps a lone quote from serving as both the opening and the closing one. The
    // inside is taken as it stands; escapes are undone by SplitWords, which a put value does not
    // pass through.
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        value = compat::com::MakeTextVariant(compat::text::FromUtf8(text.substr(1, text.size() - 2)));
        return true;
    }
    // A lone "@" is plain text. A null readFile is allowed and makes every @file value fail.
    if (text.size() > 1 && text[0] == '@') {
        std::string contents;
        if (!readFile || !readFile(text.substr(1), contents)) {
            error = "the file \"" + text.substr(1) + "\" cannot be read";
            return false;
        }
        value = compat::com::MakeTextVariant(compat::text::FromUtf8(contents));
        return true;
    }
    value = compat::com::MakeTextVariant(compat::text::FromUtf8(text));
    return true;
}

// Works on a copy made by CopyIndirect, and the switch looks at the copy's type; a failed copy and
// an unlisted type both print as "(value)".
std::string FormatValue(const VARIANT& value) {
    VARIANT v;
    if (compat::com::Failed(compat::com::CopyIndirect(value, v))) return "(value)";
    switch (v.vt) {
    case compat::com::VT_EMPTY:
        return "(empty)";
    case compat::com::VT_I4:
        return std::to_string(v.intValue);
    case compat::com::VT_BOOL:
        return v.boolValue ? "true" : "false";
    case compat::com::VT_BSTR:
        return compat::text::ToUtf8(v.text);
    case compat::com::VT_DISPATCH:
        return v.dispatch ? "(object)" : "Nothing";
    case compat::com::VT_R8: {
        char buffer[64];
        // to_chars without a format writes the shortest digits that read back to the same double,
        // whatever the locale: 0.1 prints as 0.1 and 2.0 as 2.
        auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, v.doubleValue);
        return ec == std::errc() ? std::string(buffer, ptr) : "(number)";
    }
    case compat::com::VT_ARRAY | compat::com::VT_UI1:
        return "(" + std::to_string(v.array.data.size()) + " bytes)";
    default:
        return "(value)";
    }
}

namespace {
// Accepts a minus but no plus, and the limits are inclusive. A number outside them has already
// been stored in `value` when false is returned, so callers must not use it after a failure.
bool ReadInt(const std::string& text, int low, int high, int& value) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && ptr == text.data() + text.size() && value >= low && value <= high;
}
} // namespace

// Each branch leaves `i` on the last item it consumed and the loop's increment moves on to the
// next step. Steps are appended one by one, so after a failure `steps` still holds those read
// before the bad one.
bool ParseSteps(const std::vector<std::string>& items, std::vector<Step>& steps, std::string& error,
                FileReader readFile) {
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string& item = items[i];
        // Counts steps, not items: --wait 500 followed by Name=1 makes the second item pair's put
        // step 2.
        const std::size_t number = steps.size() + 1;
        auto fail = [&](const std::string& why) {
            // The message is built completely before it is assigned, which is why `why` may refer
            // to `error` itself, as in fail(error) below. `item` stays bound to the step's first
            // item even after `i` has advanced.
            error = "step " + std::to_string(number) + " \"" + item.substr(0, 200) + "\": " + why;
            return false;
        };
        if (item.size() > kMaxItemBytes) return fail("too long");
        Step step;
        step.text = item;
        if (item == "--wait" || item == "--snapshot") {
            if (i + 1 >= items.size()) return fail("needs a value");
            const std::string& next = items[++i];
            step.text += " " + next;
            if (item == "--wait") {
                std::uint32_t ms = 0;
                auto [ptr, ec] = std::from_chars(next.data(), next.data() + next.size(), ms);
                // Zero is a valid wait; 3600000 ms is the last value accepted.
                if (ec != std::errc() || ptr != next.data() + next.size() || ms > 3600000)
                    return fail("the wait is a number of milliseconds up to one hour");
                step.kind = Step::Kind::Wait;
                step.waitMs = ms;
            } else {
                // A value that starts with "--" is taken to be the next option, meaning the file
                // name was left out.
                if (next.empty() || next.starts_with("--")) return fail("needs the file to write");
                step.kind = Step::Kind::Snapshot;
                step.file = next;
            }
            steps.push_back(std::move(step));
            continue;
        }
        if (item == "--command" || item == "--click" || item == "--type") {
            if (i + 1 >= items.size()) return fail("needs a value");
            const std::string& next = items[++i];
            step.text += " " + next;
            if (item == "--command") {
                // Zero is refused and the upper limit is the largest 16-bit number.
                if (!ReadWhole(next, step.command) || step.command == 0 || step.command > 0xFFFF)
                    return fail("the command is a number from 1 to 65535");
                step.kind = Step::Kind::Command;
            } else if (item == "--click") {
                std::string_view rest = next;
                if (rest.starts_with("shift+")) {
                    step.shift = true;
                    rest.remove_prefix(6);
                }
                const std::size_t comma = rest.find(',');
                std::uint32_t x = 0, y = 0;
                // The missing comma must be tested first, since npos + 1 wraps to 0 and would read
                // the whole text as Y. For shift+10,20 the prefix is already gone, so X is 10 and
                // Y is 20.
                if (comma == std::string_view::npos || !ReadWhole(rest.substr(0, comma), x) ||
                    !ReadWhole(rest.substr(comma + 1), y) || x > 32767 || y > 32767)
                    return fail("the click is [shift+]X,Y with X and Y from 0 to 32767");
                step.x = static_cast<std::int32_t>(x);
                step.y = static_cast<std::int32_t>(y);
                step.kind = Step::Kind::Click;
            } else {
                if (!ReadKeys(next, step.keys))
                    return fail("\\ is followed by n, e or \\, and the text is UTF-8");
                step.kind = Step::Kind::Type;
            }
            steps.push_back(std::move(step));
            continue;
        }
        if (item == "--save") {
            if (i + 2 >= items.size()) return fail("needs the file to write and a MIME type");
            const std::string& file = items[i + 1];
            const std::string& mime = items[i + 2];
            if (file.empty() || file.starts_with("--")) return fail("needs the file to write");
            // Requiring a slash catches a file name or other word given in the MIME type's place.
            if (mime.empty() || mime.starts_with("--") || mime.find('/') == std::string::npos)
                return fail("needs a MIME type such as image/png");
            i += 2;
            step.text += " " + file + " " + mime;
            step.kind = Step::Kind::Save;
            step.file = file;
            step.mimeType = compat::text::FromUtf8(mime);
            steps.push_back(std::move(step));
            continue;
        }
        if (item == "--mouse") {
            if (i + 3 >= items.size()) return fail("needs the event and the point");
            const std::string event = items[i + 1];
            int x = 0, y = 0;
            // Negative coordinates are allowed here, unlike for --click and --drop, so an event
            // can lie left of or above the control's corner.
            if (!ReadInt(items[i + 2], -30000, 30000, x) || !ReadInt(items[i + 3], -30000, 30000, y))
                return fail("the point is two whole numbers of pixels");
            step.text += " " + event + " " + items[i + 2] + " " + items[i + 3];
            i += 3;
            static const struct {
                const char* name;
                unsigned message;
            } events[] = {{"ldown", 0x0201}, {"lup", 0x0202},   {"ldouble", 0x0203}, {"rdown", 0x0204},
                          {"rup", 0x0205},   {"mdown", 0x0207}, {"mup", 0x0208},     {"move", 0x0200}};
            // No listed event has message 0, so a message still at its initial 0 after the wheel
            // test means the name is unknown.
            for (const auto& e : events)
                if (event == e.name) step.message = e.message;
            // The delta is part of the event's own item: wheel:-120 gives -120. The range is that
            // of a signed 16-bit number.
            if (event.starts_with("wheel:")) {
                if (!ReadInt(event.substr(6), -32768, 32767, step.wheelDelta))
                    return fail("the wheel's delta is a whole number from -32768 to 32767");
                step.message = 0x020A;
            }
            if (step.message == 0) return fail("unknown mouse event \"" + event.substr(0, 40) + "\"");
            step.kind = Step::Kind::Mouse;
            step.x = x;
            step.y = y;
            steps.push_back(std::move(step));
            continue;
        }
        if (item == "--print") {
            if (i + 4 >= items.size())
                return fail("needs the file, the page's width and height, and its dots per inch");
            step.file = items[i + 1];
            if (step.file.empty() || step.file.starts_with("--")) return fail("needs the file to write");
            if (!ReadInt(items[i + 2], 1, 20000, step.pageWidth) ||
                !ReadInt(items[i + 3], 1, 20000, step.pageHeight) ||
                !ReadInt(items[i + 4], 1, 4800, step.dpi))
                return fail("the page is up to 20000 x 20000 pixels at 1 to 4800 dots per inch");
            // The limits on each side alone would let 20000 x 20000, or 400 million pixels,
            // through. A page of 10000 x 10000 is exactly at the limit and passes.
            if (std::int64_t{step.pageWidth} * step.pageHeight > 100000000)
                return fail("the page has more than 100 million pixels");
            // The text has to be collected before `i` moves, because the operands are addressed
            // relative to it.
            for (int k = 1; k <= 4; ++k)
                step.text += " " + items[i + k];
            i += 4;
            step.kind = Step::Kind::Print;
            steps.push_back(std::move(step));
            continue;
        }
        if (item == "--drop") {
            if (i + 3 >= items.size()) return fail("needs the file and the point");
            step.file = items[i + 1];
            if (step.file.empty() || step.file.starts_with("--")) return fail("needs the file to drop");
            if (!ReadInt(items[i + 2], 0, 32767, step.x) || !ReadInt(items[i + 3], 0, 32767, step.y))
                return fail("the point is two whole numbers of pixels from 0 to 32767");
            for (int k = 1; k <= 3; ++k)
                step.text += " " + items[i + k];
            i += 3;
            step.kind = Step::Kind::Drop;
            steps.push_back(std::move(step));
            continue;
        }
        if (item == "--clipboard") {
            if (i + 2 >= items.size()) return fail("needs the format and the file");
            step.format = items[i + 1];
            step.file = items[i + 2];
            // The format is only required to be present; it is not compared with a list, since it
            // may be the name of a registered format.
            if (step.format.empty() || step.format.starts_with("--")) return fail("needs the format");
            if (step.file.empty() || step.file.starts_with("--"))
                return fail("needs the file to put on the clipboard");
            step.text += " " + step.format + " " + step.file;
            i += 2;
            step.kind = Step::Kind::Clipboard;
            steps.push_back(std::move(step));
            continue;
        }
        if (item == "--key") {
            if (i + 2 >= items.size()) return fail("needs the key and down, up or press");
            const std::string key = items[i + 1], how = items[i + 2];
            step.text += " " + key + " " + how;
            i += 2;
            // A single character means the key that bears it, and the virtual keys of letters and
            // digits equal their upper-case ASCII codes: a gives 65 and 5 gives 53. Virtual key 5
            // itself has to be written 05. The cast is needed because isalnum is undefined for
            // negative char values.
            if (key.size() == 1 && std::isalnum(static_cast<unsigned char>(key[0])))
                step.key = std::toupper(static_cast<unsigned char>(key[0]));
            else if (!ReadInt(key, 1, 254, step.key))
                return fail("the key is a letter, a digit or a virtual-key number from 1 to 254");
            if (how != "down" && how != "up" && how != "press") return fail("the key goes down, up or press");
            // Each flag is cleared only by the opposite word, so "press" leaves both set.
            step.keyDown = how != "up";
            step.keyUp = how != "down";
            step.kind = Step::Kind::Key;
            steps.push_back(std::move(step));
            continue;
        }
        // Comes after all known options, so a misspelled one is reported as such and not as a bad
        // member name.
        if (item.starts_with("--")) return fail("unknown option");
        // A put when the first "=" outside parentheses comes before any blank: "Settings.ColorBy=1", but not
        // "SetControlParameter _PluginParameter PRINT=1 0".
        std::size_t eq = std::string::npos, blank = std::string::npos;
        // Both positions are the first ones outside parentheses, so an "=" or a blank within an
        // index does not decide the kind of step.
        for (std::size_t k = 0, depth = 0; k < item.size(); ++k) {
            if (item[k] == '(') ++depth;
            if (item[k] == ')' && depth > 0) --depth;
            if (depth == 0 && item[k] == '=' && eq == std::string::npos) eq = k;
            if (depth == 0 && (item[k] == ' ' || item[k] == '\t') && blank == std::string::npos) blank = k;
        }
        // In Settings.ColorBy=1 the "=" is at 16 and there is no blank, so it is a put. "Name = 1"
        // has its blank first and is read as a call with the arguments "=" and 1.
        if (eq != std::string::npos && (blank == std::string::npos || eq < blank)) {
            step.kind = Step::Kind::Put;
            if (!ParsePath(Trim(item.substr(0, eq)), step.path, error, readFile)) return fail(error);
            // The value is not trimmed: "Name= 1" puts the text " 1", not a number, and "Name="
            // puts an empty text.
            if (!ParseValue(item.substr(eq + 1), step.value, error, readFile)) return fail(error);
            // The result can be ignored: when the value is no path, valuePath stays empty, and the
            // literal is kept in either case.
            ParseReference(item.substr(eq + 1), step.valuePath, readFile);
            steps.push_back(std::move(step));
            continue;
        }
        std::vector<std::string> words;
        if (!SplitWords(item, words, error)) return fail(error);
        if (words.empty()) return fail("an empty step");
        if (!ParsePath(words[0], step.path, error, readFile)) return fail(error);
        for (std::size_t w = 1; w < words.size(); ++w) {
            VARIANT arg;
            if (!ParseValue(words[w], arg, error, readFile)) return fail(error);
            step.args.push_back(std::move(arg));
            // One entry per argument, even an empty one, keeps argPaths and args matched by index.
            step.argPaths.emplace_back();
            ParseReference(words[w], step.argPaths.back(), readFile);
        }
        // Numbers after a bare method name are its arguments, as a shell splits "PlayDemo 0 0 1".
        while (words.size() == 1 && i + 1 < items.size() && IsNumber(items[i + 1])) {
            VARIANT arg;
            ParseValue(items[++i], arg, error, readFile);
            step.args.push_back(std::move(arg));
            step.argPaths.emplace_back();
            step.text += " " + items[i];
        }
        // Without arguments a method call cannot be told from a property read, so both become a
        // Get. Arguments in the path's own parentheses do not count here: Atoms.Item(0) is a Get.
        step.kind = step.args.empty() ? Step::Kind::Get : Step::Kind::Call;
        steps.push_back(std::move(step));
    }
    return true;
}

} // namespace host
