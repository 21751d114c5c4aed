#include "control/docview/ControlDocument.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "compat/clock/Clock.h"
#include "compat/fs/Fs.h"
#include "control/docview/HVWView.h"
#include "control/module/OrpluginApp.h"
#include "control/view/ViewPrinting.h"
#include "fileio/HVWFilter.h"
#include "fileio/ModelCompound.h"
#include "model/containers/PartModel.h"
#include "model/containers/ProcessSwitches.h"
#include "model/display/ModelDisplayProperties.h"
#include "platform/Alerts.h"
#include "platform/FileIO.h"
#include "surfaces/PointerUtilities.h"

namespace {

ControlDocument::FileChooser gChooser;

std::unique_ptr<HVWView> MakeBaseView() {
    return std::make_unique<HVWView>();
}
ViewFactory gViewFactory = &MakeBaseView;

// The extension of a path or URL: the part after the last "." of its file name, without a query or
// fragment; empty when there is none.
std::u16string ExtensionOf(std::u16string_view location, bool isUrl) {
    if (isUrl) location = location.substr(0, location.find_first_of(u"?#"));
    const std::size_t slash = location.find_last_of(u"/\\");
    const std::u16string_view name =
        slash == std::u16string_view::npos ? location : location.substr(slash + 1);
    const std::size_t dot = name.rfind(u'.');
    return dot == std::u16string_view::npos ? std::u16string() : std::u16string(name.substr(dot + 1));
}

// The file's name without its folder.
std::u16string_view NameOf(std::u16string_view path) {
    const std::size_t slash = path.find_last_of(u"/\\");
    return slash == std::u16string_view::npos ? path : path.substr(slash + 1);
}

// The first 64 KB of the file, which the content test looks at; empty when it cannot be read.
std::string FileHead(std::u16string_view path) {
    std::string head;
    if (std::FILE* f = OpenCFile(path, u"rb")) {
        head.resize(65536);
        head.resize(std::fread(head.data(), 1, head.size(), f));
        std::fclose(f);
    }
    return head;
}

constexpr int kRevertAlert = 538;

// The one-byte view-data item that asks a load to fit the model to the window.
constexpr std::uint32_t kFitModelToWindow = 0x464D7457; // 'FMtW'

} // namespace

const std::vector<HVWFilter*>& DocumentFilters() {
    static const std::vector<HVWFilter*> none;
    const HVWFilterList* list = GetFilterList();
    return list ? *list : none;
}

BaseDocument::BaseDocument() {
    const std::uint32_t start = TickCount();
    creationStamp_ = start + 1;
    while (TickCount() == start)
        compat::clock::SleepMs(1);
}

void SetViewClass(ViewFactory factory) {
    gViewFactory = factory ? factory : &MakeBaseView;
}
ViewFactory GetViewClass() {
    return gViewFactory;
}

ControlDocument::ControlDocument() {
    OrpluginApp::Get().AddDocument(this);
}

ControlDocument::~ControlDocument() {
    OrpluginApp::Get().RemoveDocument(this);
    if (view_) view_->SetModel(nullptr);
    if (ViewableModel* model = GetModelHolder().model) model->SetAttachedView(nullptr);
    Close(); // the close hook deletes the model
    view_.reset();
    for (const std::u16string& path : cacheFiles_)
        compat::fs::DeleteFile(path);
}

PartModel* ControlDocument::GetModel() const {
    return view_ ? dynamic_cast<PartModel*>(const_cast<ControlDocument*>(this)->GetModelHolder().model)
                 : nullptr;
}

bool ControlDocument::CreateView(compat::ui::WindowHandle parent, int, int, int width, int height) {
    view_ = gViewFactory();
    if (!view_ || !view_->CreateViewWindow(parent, width, height)) {
        view_.reset();
        return false;
    }
    return view_->AttachDocument(*this);
}

ErrCode ControlDocument::CreateEmptyModel() {
    if (!view_) return ErrCannotComplete();
    ++modelEpoch_;
    view_->SetModel(nullptr);
    if (GetModelHolder().model) {
        GetModelHolder().model->SetAttachedView(nullptr);
        Close();
    }
    if (const ErrCode err = NewPartModelForView(this)) return err;
    view_->SetModel(GetModel());
    return 0;
}

void ControlDocument::BindViewToModel() {
    PartModel* model = GetModel();
    // A new model may have the address of the one it replaced: its attached view tells them apart.
    if (!view_ || (view_->GetModel() == model && (!model || model->GetAttachedView() == view_.get()))) return;
    ++modelEpoch_;
    view_->SetModel(nullptr);
    view_->SetModel(model);
}

bool ControlDocument::ReadFile(std::u16string_view path, std::u16string_view mimeType,
                               std::u16string_view url, bool refresh, ErrCode* error) {
    ErrCode failure = 0;
    auto fail = [&](ErrCode code) {
        // A reader that stopped part-way leaves no half-read model behind.
        ClearModel();
        if (error) *error = code ? code : ErrCannotComplete();
        return false;
    };
    if (!view_) return fail(ErrCannotComplete());
    if (!GetModel())
        if (const ErrCode err = CreateEmptyModel()) return fail(err);

    auto open = [&](HVWFileInfo& file) -> ErrCode {
        if (const ErrCode err = file.SetPath(kFileTypeText, path)) return err;
        return file.Open(false);
    };
    const HVWFilterList& filters = DocumentFilters();
    if (HVWFilter* filter = mimeType.empty() ? nullptr : FindFilterByMimeType(filters, mimeType)) {
        HVWFileInfo file;
        if (const ErrCode err = open(file)) return fail(err);
        failure = filter->OpenFile(*this, file);
        BindViewToModel();
        if (failure) return fail(failure);
    } else {
        std::u16string extension = url.empty() ? std::u16string() : ExtensionOf(url, true);
        if (extension.empty()) extension = ExtensionOf(path, false);
        {
            HVWFileInfo file;
            if (const ErrCode err = open(file)) return fail(err);
        }
        bool read = false;
        std::vector<HVWFilter*> tried;
        auto tryFilter = [&](HVWFilter* filter) -> ErrCode {
            tried.push_back(filter);
            HVWFileInfo file;
            if (const ErrCode err = open(file)) return err;
            const ErrCode result = filter->OpenFile(*this, file);
            BindViewToModel();
            if (result == 0)
                read = true;
            else
                ClearModel();
            return result;
        };
        for (HVWFilter* filter = extension.empty() ? nullptr
                                                   : FindFilterByExtension(filters, extension, nullptr);
             filter && !read; filter = FindFilterByExtension(filters, extension, filter))
            failure = tryFilter(filter);
        if (!read) {
            // The filters of the extension refused the file (or none has it): the filters that recognise
            // its content try, and a read by one of them says which. Failing, the extension's reason stands.
            const StoredError refusal = GetStoredError();
            // A file whose content is the format of its extension is damaged, not misnamed: no other filter
            // tries it.
            std::vector<HVWFilter*> byContent = FindFiltersByContent(filters, FileHead(path));
            if (std::any_of(byContent.begin(), byContent.end(), [&](const HVWFilter* f) {
                    return std::find(tried.begin(), tried.end(), f) != tried.end();
                }))
                byContent.clear();
            for (HVWFilter* filter : byContent) {
                if (read) break;
                if (tryFilter(filter) == 0)
                    ShowErrorMessage(u"The file \"" + std::u16string(NameOf(path)) + u"\" was read as " +
                                         filter->GetName() + u", which its content shows" +
                                         (extension.empty() ? std::u16string()
                                                            : u": its extension ." + extension +
                                                                  u" names a format it is not in"),
                                     compat::ui::MB_ICONEXCLAMATION);
            }
            if (!read) {
                if (refusal.code) SetErrorText(refusal.code, refusal.text);
                return fail(failure);
            }
        }
    }
    if (!OnModelLoaded()) return fail(ErrCannotComplete());
    pathName_ = std::u16string(path);
    PartModel* model = GetModel();
    // Unless the model brought a stored view of its own (an XML model document's, which the view took over
    // when its window was made), the view is centred on the visible focus and fitted to the window; what a
    // native file stored of its view went to the view as the load ended.
    if (model && model->GetAttachedView() && !dynamic_cast<const StoredView*>(model->GetViewDataRecord())) {
        view_->CenterOnVisibleFocus();
        view_->FitToWindow();
    }
    if (refresh && model) model->Redraw(true, true, true);
    return true;
}

bool ControlDocument::OpenFileWithType(std::u16string_view path, std::u16string_view mimeType,
                                       std::u16string_view url) {
    pendingViewData_ = std::make_unique<HVWViewData>();
    ErrCode error = 0;
    const bool read = ReadFile(path, mimeType, url, true, &error);
    pendingViewData_.reset(); // a failed read leaves none behind for the next load
    // Why it failed, in the filter's words, taken before anything else can replace a stored message.
    readFailure_ = read ? std::u16string() : GetErrorMessage(error);
    return read;
}

bool ControlDocument::OnModelLoaded() {
    if (!view_) return false;
    // A model's display settings were loaded: the print options are read again with them.
    LoadPrintOptions(GetPrintOptions());
    if (const ErrCode err = view_->CreateGLWindow()) {
        ReportErrorCode(err);
        return false;
    }
    // The view data the model brought along from its file. It stays with the model, so that saving the
    // model again keeps it. A stored view of the model's own was taken over as the window was made.
    PartModel* model = GetModel();
    const bool storedView = model && dynamic_cast<const StoredView*>(model->GetViewDataRecord());
    if (model)
        if (const HVWViewData* views = GetModelViewData(*model)) view_->ReadViewData(*views);
    bool fit = false;
    std::unique_ptr<HVWViewData> pending = std::move(pendingViewData_);
    if (pending && !storedView) {
        view_->ReadViewData(*pending);
        HVWMemIO item;
        if (pending->Find(kFitModelToWindow, item) == 0) fit = item.buffer.empty() || item.buffer[0] != 0;
    }
    SetModifiedFlag(false);
    if (fit) view_->ResetView();
    view_->ActivationNotice(3);
    return true;
}

bool ControlDocument::ClearModel() {
    PartModel* model = GetModel();
    if (!model) return false;
    ++modelEpoch_;
    view_->StopDemo();
    model->GetMeasurements().records.clear();
    model->GetSpectra().Clear();
    model->ClearDerivedData();
    ModelDisplayProperties* display = model->GetDisplayProperties();
    const std::int8_t mode = display ? display->displayMode : ModelDisplayProperties::kModeAsParent;
    // Stored undo steps point at the atoms and bonds about to go: they go first.
    model->GetUndoSystem().DiscardHistory();
    model->ClearSelection();
    model->ResetGroupHierarchy();
    model->DeleteAllAtoms();
    model->GetSelectionState() = ModelSelectionState();
    display = model->GetDisplayProperties();
    if (display) display->SetDefaults(true);
    const ProcessSwitches& switches = GetProcessSwitches();
    // A real mode is one of 0 to 6; the byte's 254 and 255 (and the inheriting -2) set none.
    if (display && switches.suppressResetDisplayModeOnPutData && mode >= 0) {
        display->displayMode = mode;
        display->NotifyOwner();
    }
    if (!switches.suppressResetOrientationOnPutData) view_->ResetViewTransform();
    SetModifiedFlag(true);
    return true;
}

ErrCode ControlDocument::SaveAs(std::u16string_view path, HVWFilter& filter) {
    // The filter is asked before anything on disk changes.
    if (!filter.CanWrite()) return ErrCannotComplete();
    // The filter writes a new file beside the target, which takes the target's place only when complete.
    compat::fs::File temp;
    std::u16string tempPath, target;
    if (const int err = compat::fs::CreateReplacementFile(path, temp, tempPath, target)) return err;
    temp.Close();
    HVWFileInfo file, name;
    ErrCode err = file.SetPath(kFileTypeText, tempPath);
    if (!err) err = name.SetPath(kFileTypeText, target);
    if (!err) err = file.Open(true);
    if (!err) err = filter.SaveDocumentToFileDefault(*this, file, name, {});
    const ErrCode closed = file.IsOpen() ? file.Close(err == 0) : 0;
    if (!err) err = closed;
    if (!err) return compat::fs::CommitReplacementFile(tempPath, target);
    compat::fs::DeleteFile(tempPath);
    return err;
}

ErrCode ControlDocument::PrintToDC(compat::com::MemoryImage& image, const PortRect& twips, std::int32_t dpiX,
                                   std::int32_t dpiY) {
    if (!view_ || dpiX <= 0 || dpiY <= 0) return ErrCannotComplete();
    auto pixels = [](std::int32_t value, std::int32_t dpi) {
        return static_cast<int>(static_cast<std::int64_t>(value) * dpi / 1440);
    };
    const compat::ui::Rect target{pixels(twips.left, dpiX), pixels(twips.top, dpiY),
                                  pixels(twips.right, dpiX), pixels(twips.bottom, dpiY)};
    return view_->DrawPicture(image, target) ? 0 : ErrCannotComplete();
}

bool ControlDocument::CanRevert() const {
    return IsModified() && !pathName_.empty() && FileExists(pathName_);
}

void ControlDocument::OnFileRevert() {
    if (!CanRevert()) return;
    SetAlertParamTexts(title_);
    std::int16_t item = 1;
    ShowCautionAlert(kRevertAlert, true, &item);
    if (item == 2) return;
    const std::u16string path = pathName_;
    // Reverting replaces the model: without clearing, the file's atoms would join the changed ones.
    ClearModel();
    OpenFileWithType(path, u"", u"");
}

void ControlDocument::SetFileChooser(FileChooser chooser) {
    gChooser = std::move(chooser);
}

void ControlDocument::OnFileOpen() {
    FileChoice choice;
    if (!gChooser || !gChooser(true, choice)) return;
    ClearModel();
    ReadFile(choice.path, choice.filter ? choice.filter->GetMimeType(0) : std::u16string(), u"", true);
}

void ControlDocument::OnFileSaveAs() {
    FileChoice choice;
    if (!gChooser || !gChooser(false, choice) || !choice.filter) return;
    if (const ErrCode err = SaveAs(choice.path, *choice.filter)) ReportErrorCode(err);
}

bool ControlDocument::OnCommand(std::uint32_t id) {
    switch (id) {
    case 57601:
        OnFileOpen();
        return true;
    case 57604:
        OnFileSaveAs();
        return true;
    case 33031:
        OnFileRevert();
        return true;
    default:
        return false;
    }
}
