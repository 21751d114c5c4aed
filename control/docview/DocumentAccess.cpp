#include "control/docview/DocumentAccess.h"

#include "control/docview/ControlDocument.h"
#include "control/docview/HVWView.h"
#include "fileio/HVWFilter.h"
#include "model/containers/PartModel.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/display/ModelDisplaySettings.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "platform/FileIO.h"
#include "render/ModelDynView.h"

HVWView* DocumentAccess::GetView() const {
    return document_ ? document_->GetView() : nullptr;
}

PartModel* DocumentAccess::GetModel() const {
    return document_ ? document_->GetModel() : nullptr;
}

void DocumentAccess::FitToWindow() const {
    if (HVWView* view = GetView()) view->FitToWindow();
}

void DocumentAccess::SetDisplayMode(std::int32_t code) const {
    static constexpr std::int8_t kModes[] = {0, 4, 1, 2, 3, 5, 6};
    const std::int8_t mode = code >= 0 && code <= 6 ? kModes[code] : 0;
    PartModel* model = GetModel();
    ModelDisplayProperties* display = model ? model->GetDisplayProperties() : nullptr;
    if (!display || display->displayMode == mode) return;
    display->displayMode = mode;
    display->NotifyOwner();
    model->Redraw(false, false, true);
}

bool DocumentAccess::WriteData(std::u16string_view mimeType, std::string& bytes, bool selectedOnly,
                               ErrCode* error) const {
    if (error) *error = 0;
    HVWFilter* filter = FindFilterByMimeType(DocumentFilters(), mimeType);
    PartModel* model = GetModel();
    if (!model || !filter || !filter->CanWrite()) return false;
    return model->SaveToString(*filter, bytes, selectedOnly, error);
}

bool DocumentAccess::ReadData(std::string_view bytes, std::u16string_view mimeType, bool refresh,
                              ErrCode* error) const {
    auto fail = [&](ErrCode code) {
        if (error) *error = code;
        return false;
    };
    if (!document_) return fail(ErrCannotComplete());
    // Data that does not read leaves the model as it was: its atoms are kept in the native form first.
    HVWFilter* native = FindFilterByMimeType(DocumentFilters(), u"chemical/x-veranth");
    std::string kept;
    const bool keep = !bytes.empty() && native && GetModel() && !GetModel()->GetAtoms().empty() &&
                      GetModel()->SaveToString(*native, kept, false);
    document_->ClearModel();
    if (!bytes.empty()) {
        HVWFilter* filter = FindFilterByMimeType(DocumentFilters(), mimeType);
        PartModel* model = GetModel();
        if (!filter || !filter->CanRead() || !model) return fail(ErrCannotComplete());
        // The read options: rectify valences, clean up atom types, centre the new atoms.
        BuildingOptions& options = model->GetBuildingOptionsRecord();
        options.autoRectify = options.autoCleanup = options.autoCenter = 1;
        const ErrCode err = ReadInto(*filter, bytes, refresh);
        if (err) {
            // Whatever the reader built before it stopped goes again, and the model read before comes back;
            // the reader's error is what the caller is told.
            document_->ClearModel();
            if (keep) {
                const StoredError reason = GetStoredError();
                if (ReadInto(*native, kept, refresh) != 0) document_->ClearModel();
                SetErrorText(reason.code, reason.text);
                document_->SetModifiedFlag(false);
            }
            return fail(err);
        }
    }
    document_->SetModifiedFlag(false);
    return true;
}

ErrCode DocumentAccess::ReadInto(HVWFilter& filter, std::string_view bytes, bool refresh) const {
    HVWMemIO stream;
    stream.BeginRead(bytes);
    const ErrCode err = filter.OpenStream(*document_, *stream.GetStorage());
    document_->BindViewToModel();
    if (err) return err;
    PartModel* model = GetModel();
    if (!model) return ErrCannotComplete();
    HVWView* view = GetView();
    if (view)
        if (ModelDynView* main = view->GetMainDynView()) main->TakeUnownedAtoms();
    if (ModelGroupHierarchy* hierarchy = model->GetGroupHierarchy()) {
        hierarchy->MarkFragmentsDirty();
        hierarchy->UpdateFragments();
        hierarchy->UpdateBondParents();
    }
    if (view) view->CenterOnVisibleFocus();
    model->UpdateAtomTypeColors(true); // colours and radii from the atoms' types and elements
    model->InvalidateSurfaces(false);
    if (view) {
        // The surfaces the data shows (a cube file's grid) are made first, so that the fit takes them in as
        // the file road's does.
        view->MakeShownSurfaces();
        view->FitToWindow();
    }
    if (refresh) model->Redraw(true, true, true);
    return 0;
}
