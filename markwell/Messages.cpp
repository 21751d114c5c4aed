/*
 * Builds the texts of error and information messages, shows them in message boxes, and makes
 * temporary files. An error code becomes words in ErrorText, which the DOM error and parse error
 * messages draw on, and their boxes all end in ShowMessage. SystemErrorCode packs a system error
 * number into the form that ErrorText later unpacks.
 */
#include "markwell/Messages.h"

#include <cstdio>

#include "compat/fs/Fs.h"
#include "compat/resources/LastError.h"
#include "compat/text/Text.h"
#include "markwell/Resources.h"

namespace markwell {
namespace ui = compat::ui;
namespace dom = compat::xmldom;

std::u16string Num(long long value) {
    return compat::text::FromUtf8(std::to_string(value));
}

// The arguments are already text, so %s, %d and %u all just insert the next one. Missing arguments
// insert nothing and extra ones are ignored: "%d of %s" with only "3" gives "3 of ". Inserted text
// is not scanned again, so a percent sign in an argument stays as it is.
std::u16string Format(const std::u16string& format, std::initializer_list<std::u16string> args) {
    std::u16string out;
    auto arg = args.begin();
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] == u'%' && i + 1 < format.size()) {
            const char16_t f = format[i + 1];
            if (f == u'%') {
                out += u'%';
                ++i;
                continue;
            }
            if (f == u's' || f == u'd' || f == u'u') {
                if (arg != args.end()) out += *arg++;
                ++i;
                continue;
            }
        }
        // Ordinary characters land here, and so does a percent sign at the end or before any other
        // letter, which is kept.
        out += format[i];
    }
    return out;
}

int ShowMessage(const std::u16string& text, unsigned style) {
    ui::MessageBoxRequest request;
    request.text = text;
    request.caption = LoadString(57344);
    request.style = style;
    return ui::RunMessageBox(request).button;
}

int ShowStringMessage(int id, const std::u16string& extra, unsigned style) {
    return ShowMessage(LoadString(id) + u" " + extra, style);
}

std::u16string ErrorText(HResult code) {
    const auto u = static_cast<std::uint32_t>(code);
    switch (u) {
    case 0:
        return u"The operation completed successfully.";
    case 0x80004005u:
        return u"Unspecified error";
    case 0x80070057u:
        return u"The parameter is incorrect.";
    case 0x80004003u:
        return u"Invalid pointer";
    case 0x80004001u:
        return u"Not implemented";
    case 0x8007000Eu:
        return u"Not enough storage is available to complete this operation.";
    default:
        break;
    }
    // The low 16 bits hold the system error number: 0x80070002 looks up message 2. When no message
    // is found, the code falls through to the hexadecimal text.
    if ((u & 0xFFFF0000u) == 0x80070000u)
        if (auto m = compat::SystemErrorMessage(static_cast<int>(u & 0xFFFF))) {
            std::u16string text = *m;
            // Trailing line breaks are dropped because callers add their own text and breaks
            // around the message.
            while (!text.empty() && (text.back() == u'\n' || text.back() == u'\r'))
                text.pop_back();
            return text;
        }
    // 0x80040205 gives "IDispatch error #5"; 0x80040200 itself is below the range and is shown in
    // hexadecimal.
    if (u >= 0x80040201u && u <= 0x8004FFFFu) return u"IDispatch error #" + Num(u - 0x80040200u);
    char hex[16];
    std::snprintf(hex, sizeof hex, "%lX", static_cast<unsigned long>(u));
    return u"Unknown error 0x" + compat::text::FromUtf8(hex);
}

std::u16string ErrorText(const dom::Error& error) {
    std::u16string text = ErrorText(error.Code());
    // The description is added only when it says something the code's own text does not.
    if (!error.Description().empty() && error.Description() != text) text += u"\n" + error.Description();
    return text;
}

void ShowComError(const dom::Error& error, const std::u16string& context) {
    ShowMessage(Format(u"%s\n\n%s", {context, ErrorText(error)}), ui::MB_ICONINFORMATION | ui::MB_OK);
}

std::u16string ParseErrorFields(const dom::ParseError& p) {
    return Format(u"DOM Error:\t %u\nDOM Line:\t %d\nDOM linepos:\t %d\nDOM filepos:\t %d\nDOM reason:\t "
                  u"%s\nDOM srctext:\t %s",
                  {Num(p.errorCode), Num(p.line), Num(p.linepos), Num(p.filepos), p.reason, p.srcText});
}

void ShowParseError(HResult code, const std::u16string& errorText, const dom::ParseError& parse,
                    const std::u16string& context) {
    // A text supplied by the caller wins over the one derived from the code.
    const std::u16string text = errorText.empty() ? ErrorText(code) : errorText;
    ShowStringMessage(61454, Format(u"%s \n\n%s \n\n", {context, text}) + ParseErrorFields(parse),
                      ui::MB_ICONINFORMATION | ui::MB_OK);
}

HResult SystemErrorCode(int err) {
    // 13 becomes 0x8007000D. Zero would become 0x80070000, not success, so callers test for an
    // error first.
    return static_cast<HResult>(0x80070000u | static_cast<std::uint32_t>(err & 0xFFFF));
}

// On success the file stays on disk under the returned name, and removing it is left to the
// caller. On failure `path` is untouched.
HResult MakeTempFileName(std::u16string& path) {
    compat::fs::File file;
    std::u16string made;
    const int err = compat::fs::CreateUniqueFile(compat::fs::TempFolder(), u"WDS", file, made);
    if (err) return SystemErrorCode(err);
    const int closeErr = file.Close();
    if (closeErr) {
        // A failed close is reported as an error, so the file is deleted here; the caller never
        // learns its name.
        compat::fs::DeleteFile(made);
        return SystemErrorCode(closeErr);
    }
    // The editor names files by their native paths.
    path = compat::text::FromUtf8(compat::fs::ToNativePath(made));
    return 0;
}

} // namespace markwell
