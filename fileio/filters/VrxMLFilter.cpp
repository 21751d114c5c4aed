/*
 * Carries a model between the program and the control's XML format through an element tree held
 * wholly in memory. Reading takes the stream's remaining bytes, parses them, checks the root and
 * then converts under a build guard, so the first three stages can fail before the model is
 * touched. Writing to a stream and saving to a file share the same conversion and text step and
 * differ only in where the bytes go. The one state kept between calls is the list of items the
 * last read left out.
 */
#include "fileio/filters/VrxMLFilter.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <sstream>

#include "compat/text/Text.h"
#include "compat/ui/MessageBox.h"
#include "fileio/FilterReadWrite.h"
#include "fileio/FilterRows.h"
#include "fileio/ModelBuildGuard.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/ViewableModel.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "platform/Alerts.h"
#include "platform/FileIO.h"
#include "platform/StorageRecord.h"
#include "xmlmodel/VrxDocument.h"
#include "xmlmodel/VrxMLParser.h"
#include "xmlmodel/VrxMLWriter.h"
#include "xmlmodel/VrxModelConversion.h"

namespace {

// Limits how many items the message names: with 12 left out it names ten and ends in "; and 2
// more".
constexpr std::size_t kDroppedNamed = 10;

// "3 items of the XML model file "x" were left out: ..." with the first few named.
std::string DroppedMessage(const std::string& fileName, const std::vector<std::string>& dropped) {
    std::string text = dropped.size() == 1 ? "1 item of the XML model file"
                                           : std::to_string(dropped.size()) + " items of the XML model file";
    if (!fileName.empty()) text += " \"" + fileName + "\"";
    text += dropped.size() == 1 ? " was left out: " : " were left out: ";
    for (std::size_t k = 0; k < dropped.size() && k < kDroppedNamed; ++k)
        text += (k ? "; " : "") + dropped[k];
    if (dropped.size() > kDroppedNamed)
        text += "; and " + std::to_string(dropped.size() - kDroppedNamed) + " more";
    return text;
}

} // namespace

VrxMLFilter::VrxMLFilter() {
    Register(FilterRowOf<VrxMLFilter>());
}

ErrCode VrxMLFilter::ReadModel(ViewableModel& model, HVWStorageRecord& stream, const BuildingOptions*) {
    // Cleared before anything can fail, so that after a failed read the list does not still show
    // the items of an earlier one.
    lastDropped_.clear();
    std::int64_t size = 0;
    if (ErrCode err = stream.GetRemaining(size)) return err;
    // Must come before the size is narrowed to 32 bits for ReadBytes; 2,147,483,647 bytes is the
    // largest size that passes.
    if (size > 0x7FFFFFFF)
        return SetErrorText(kErrCodeCustomMessage, "the XML model document is larger than 2 GB");
    std::string text;
    if (size > 0)
        if (ErrCode err = ReadBytes(stream, text, static_cast<std::uint32_t>(size))) return err;
    std::istringstream in(text);
    VrxMLReadFailure failure;
    std::unique_ptr<VrxObject> root = ReadVrxMLDocument(in, &failure);
    if (!root)
        return SetErrorText(kErrCodeCustomMessage,
                            failure.message.empty() ? "the document holds no element of the XML model format"
                                                    : failure.message);
    // The parser hands back a plain VrxObject, so a well-formed text with some other element at
    // its root gets this far and is turned away here.
    if (!dynamic_cast<VrxDocument*>(root.get()))
        return SetErrorText(kErrCodeCustomMessage, "the document's root element is \"" +
                                                       root->XMLElementName() +
                                                       "\", not the XML model format's \"VrxML\"");
    // Created only after the parse and the root check, so the returns above have nothing to undo;
    // every exit before Commit lets the guard take back what the conversion built.
    ModelBuildGuard guard(model);
    VrxConversionReport report;
    try {
        ConvertVrxToModel(*root, model, &report);
    } catch (const std::exception& e) {
        // The guard takes the atoms and bonds made out again; the groups they left empty go with them.
        if (ModelGroupHierarchy* hierarchy = model.GetGroupHierarchy()) hierarchy->PruneMainGroup();
        return SetErrorText(kErrCodeCustomMessage,
                            std::string("the XML model document cannot be read: ") + e.what());
    }
    guard.Commit();
    lastDropped_ = std::move(report.dropped);
    // Leaving items out does not fail the read: the model is already committed, the user is
    // warned, and the result stays 0.
    if (!lastDropped_.empty())
        ShowErrorMessage(compat::text::Widen(DroppedMessage(stream.name, lastDropped_)),
                         compat::ui::MB_ICONEXCLAMATION);
    return 0;
}

ErrCode VrxMLFilter::WriteModel(ViewableModel& model, HVWStorageRecord& stream, std::u16string_view,
                                std::u16string_view) {
    const std::unique_ptr<VrxDocument> document = ConvertModelToVrx(model);
    // The whole text is made before the first byte goes out, so a conversion that throws leaves
    // the stream unwritten.
    const std::string text = VrxMLDocumentText(*document);
    if (ErrCode err = WriteStringBytes(stream, text)) return err;
    return stream.Flush();
}

ErrCode VrxMLFilter::SaveDocumentToFile(HVWDocument& document, HVWFileInfo& file, HVWFileInfo&,
                                        std::u16string_view) {
    ViewableModel* model = document.GetModelHolder().model;
    // A document without a model stops here, before the target file is involved.
    if (!model) return ErrInvalidData();
    return SaveBytesToFile(file, VrxMLDocumentText(*ConvertModelToVrx(*model)));
}
