// Writing an XML model document: the declaration line and the element tree, with the process-wide XML line
// end after the declaration, after each start-tag name and after each attribute; no indentation.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "platform/ErrorCodes.h"

class PLXObject;

// Sets the process-wide XML line end for its lifetime and puts the previous one back when it ends, also when
// the writing in between throws (the substructure library writes its entries with a single line feed).
class VrxMLLineEndScope {
public:
    explicit VrxMLLineEndScope(std::string_view lineEnd);
    ~VrxMLLineEndScope();
    VrxMLLineEndScope(const VrxMLLineEndScope&) = delete;
    VrxMLLineEndScope& operator=(const VrxMLLineEndScope&) = delete;

private:
    std::string previous_;
};

// The whole document text. A text that cannot be converted to UTF-8 throws std::runtime_error
// "Text cannot be converted to Unicode".
std::string VrxMLDocumentText(const PLXObject& root);

// Writes the document text to the stream: 0, or, when the stream fails, the stored error (1000) with a
// message. Conversion errors throw as above.
ErrCode WriteVrxMLDocument(std::ostream& out, const PLXObject& root);

// Saves the document text as the file at `path`. The text goes to a temporary file beside the target, which
// replaces the target only once every byte is written and the file is closed; otherwise the old file is left
// as it was. Returns 0, or the stored error (1000) naming the file and the cause. Conversion errors throw
// before any file is touched.
ErrCode SaveVrxMLDocument(std::u16string_view path, const PLXObject& root);
