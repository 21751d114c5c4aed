/*
 * Turns an element tree into XML text and sends it to a stream or a file. Both writers build the
 * whole text in memory first, so a conversion error throws before any output. The line end is
 * process-wide state that VrxMLLineEndScope swaps and restores, so a scope has to be alive while
 * the text is built, and nested scopes must end in reverse order.
 */
#include "xmlmodel/VrxMLWriter.h"

#include <algorithm>
#include <ostream>
#include <sstream>

#include "exchange/base/PLXObject.h"
#include "hvutil/XmlLineEnd.h"
#include "platform/FileIO.h"

namespace {

constexpr const char* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>";
// The largest write handed to the file storage at once.
constexpr std::size_t kWriteBlock = 1 << 20;

} // namespace

VrxMLLineEndScope::VrxMLLineEndScope(std::string_view lineEnd) : previous_(GetXmlLineEnd()) {
    SetXmlLineEnd(lineEnd);
}

VrxMLLineEndScope::~VrxMLLineEndScope() {
    SetXmlLineEnd(previous_);
}

std::string VrxMLDocumentText(const PLXObject& root) {
    std::ostringstream out;
    out << kDeclaration << GetXmlLineEnd();
    root.XMLWrite(out);
    return std::move(out).str();
}

ErrCode WriteVrxMLDocument(std::ostream& out, const PLXObject& root) {
    const std::string text = VrxMLDocumentText(root);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.flush();
    if (!out) return SetErrorText(ErrCannotComplete(), "The VrxML document could not be written.");
    return 0;
}

ErrCode SaveVrxMLDocument(std::u16string_view path, const PLXObject& root) {
    const std::string text = VrxMLDocumentText(root);
    HVWFileInfo file;
    if (ErrCode err = file.OpenPath(path, true)) return err;
    ErrCode err = file.BeginWrite();
    HVWStorageRecord* storage = file.GetStorage();
    if (!err && !storage) err = ErrCannotComplete();
    // Stops at the first error. A text of 2621440 bytes goes out as 1048576, 1048576 and 524288
    // bytes, so the 32-bit count cannot overflow.
    for (std::size_t pos = 0; !err && pos < text.size(); pos += kWriteBlock) {
        const std::size_t n = std::min(kWriteBlock, text.size() - pos);
        err = storage->Write(text.data() + pos, static_cast<std::uint32_t>(n));
    }
    if (err) {
        file.Close(false); // leaves the old file as it was
    } else {
        // Closing can fail too, so its result decides the outcome.
        err = file.Close(true);
    }
    if (err && err != kErrStored) err = file.ReportFileError(err);
    return err;
}
