#include "fileio/filters/VrxMLFilter.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <sstream>

#include "fileio/FilterReadWrite.h"
#include "fileio/ModelBuildGuard.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/ViewableModel.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "platform/FileIO.h"
#include "platform/FourCC.h"
#include "platform/StorageRecord.h"
#include "xmlmodel/VrxDocument.h"
#include "xmlmodel/VrxMLParser.h"
#include "xmlmodel/VrxMLWriter.h"
#include "xmlmodel/VrxModelConversion.h"

VrxMLFilter::VrxMLFilter() {
    SetNameId(2);
    AddMacType(MakeFourCC("ST3D"));
    AddExtensionId(2);
    AddMimeTypeId(2);
}

ErrCode VrxMLFilter::ReadModel(ViewableModel& model, HVWStorageRecord& stream, const BuildingOptions*) {
    lastDropped_.clear();
    std::int64_t size = 0;
    if (ErrCode err = stream.GetRemaining(size)) return err;
    if (size > 0x7FFFFFFF) return SetErrorText(kErrCodeCustomMessage, "the XML model document is larger than 2 GB");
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
    if (!dynamic_cast<VrxDocument*>(root.get()))
        return SetErrorText(kErrCodeCustomMessage, "the document's root element is \"" + root->XMLElementName() +
                                                       "\", not the XML model format's \"VrxML\"");
    ModelBuildGuard guard(model);
    VrxConversionReport report;
    try {
        ConvertVrxToModel(*root, model, &report);
    } catch (const std::exception& e) {
        // The guard takes the atoms and bonds made out again; the groups they left empty go with them.
        if (ModelGroupHierarchy* hierarchy = model.GetGroupHierarchy()) hierarchy->PruneMainGroup();
        return SetErrorText(kErrCodeCustomMessage, std::string("the XML model document cannot be read: ") + e.what());
    }
    guard.Commit();
    lastDropped_ = std::move(report.dropped);
    return 0;
}

ErrCode VrxMLFilter::WriteModel(ViewableModel& model, HVWStorageRecord& stream, std::u16string_view,
                                std::u16string_view) {
    const std::unique_ptr<VrxDocument> document = ConvertModelToVrx(model);
    const std::string text = VrxMLDocumentText(*document);
    if (ErrCode err = WriteStringBytes(stream, text)) return err;
    return stream.Flush();
}

ErrCode VrxMLFilter::SaveDocumentToFile(HVWDocument& document, HVWFileInfo& file, HVWFileInfo&, std::u16string_view) {
    ViewableModel* model = document.GetModelHolder().model;
    if (!model) return ErrInvalidData();
    return SaveBytesToFile(file, VrxMLDocumentText(*ConvertModelToVrx(*model)));
}
