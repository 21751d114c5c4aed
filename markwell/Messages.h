// The editor's message boxes in their fixed wording: resource strings with an extra text, COM errors of the
// document object model with their context, and the parse-error box with the DOM's error fields.
#pragma once

#include <string>

#include "compat/ui/MessageBox.h"
#include "compat/xmldom/XmlDom.h"

namespace markwell {

using HResult = compat::xmldom::HResult;

// Shows `text` in a message box of the program; answers the button pressed.
int ShowMessage(const std::u16string& text, unsigned style);
// The string `id`, a blank and `extra`.
int ShowStringMessage(int id, const std::u16string& extra, unsigned style);
// The error text of a code: the system's message for it (a trailing line break removed); "IDispatch error
// #%d" for the codes 0x80040201 to 0x8004FFFF; else "Unknown error 0x%0lX".
std::u16string ErrorText(HResult code);
// The text of a COM error: its code's text, and the object's own description after a line break.
std::u16string ErrorText(const compat::xmldom::Error& error);
// "context", a blank line and the error's text (information icon).
void ShowComError(const compat::xmldom::Error& error, const std::u16string& context);
// The parse-error box: string 61454, then the context, the error's text and the DOM's error fields.
void ShowParseError(HResult code, const std::u16string& errorText, const compat::xmldom::ParseError& parse,
                    const std::u16string& context);
std::u16string ParseErrorFields(const compat::xmldom::ParseError& parse);

// The error code of a system error number: 0x80070000 with the number.
HResult SystemErrorCode(int err);

// A new empty file with a unique name beginning "WDS" in the temporary folder: 0 and its path, or the
// failure as an error code (0x80070000 with the system error number).
HResult MakeTempFileName(std::u16string& path);

// printf-like filling of "%s", "%d", "%u" and "%%" in the editor's message formats.
std::u16string Format(const std::u16string& format, std::initializer_list<std::u16string> args);
std::u16string Num(long long value);

} // namespace markwell
