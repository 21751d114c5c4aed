// The control's document: the framework's document under the control (its mixin with the view-only flag
// and creation stamp), which owns the model through its view and reads files into it with the filter
// choice, clears it, finishes a load, and runs the document's file commands.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compat/com/OleControl.h"
#include "compat/ui/Window.h"
#include "model/containers/HVWDocument.h"
#include "model/display/PortRect.h"
#include "platform/ErrorCodes.h"

class HVWFilter;
class HVWView;
class HVWViewData;
class PartModel;

// The module's filter list, built once at start-up (empty before).
const std::vector<HVWFilter*>& DocumentFilters();

// The framework's document mixin.
class BaseDocument {
public:
    // Stamps the document with the tick count plus 1, after waiting until the tick count has moved past the
    // value read, so that documents made one after another get different stamps.
    BaseDocument();
    virtual ~BaseDocument() = default;
    virtual bool IsViewOnly() const { return false; }
    virtual void SetViewOnly(bool) {}
    std::uint32_t GetCreationStamp() const { return creationStamp_; }

private:
    std::uint32_t creationStamp_ = 0;
};

class ControlDocument : public HVWDocument, public BaseDocument {
public:
    // Joins the application's list of open documents.
    ControlDocument();
    // Leaves the list; closes the model and destroys the view.
    ~ControlDocument() override;

    // Makes the view of the class chosen at start-up as a visible child of `parent` and attaches it.
    virtual bool CreateView(compat::ui::WindowHandle parent, int x, int y, int width, int height);
    HVWView* GetView() const { return view_.get(); }
    PartModel* GetModel() const;

    // Reads a file into the model: the filter of the MIME type when one knows it, else every filter that
    // claims the extension of the URL (or, without one, of the path) in the list's order until one reads it.
    // A failed read answers false, with the reader's error in `error` when given, and leaves an empty model.
    bool ReadFile(std::u16string_view path, std::u16string_view mimeType, std::u16string_view url,
                  bool refresh, ErrCode* error = nullptr);
    // ReadFile with fresh pending view data and a refresh.
    bool OpenFileWithType(std::u16string_view path, std::u16string_view mimeType, std::u16string_view url);
    // The message of the last OpenFileWithType that failed (the filter's, with the reader's reason); empty
    // after one that read.
    const std::u16string& GetReadFailure() const { return readFailure_; }
    // A file the control made for a load (inline data, a download); it is deleted when the document closes.
    void AdoptCacheFile(std::u16string path) { cacheFiles_.push_back(std::move(path)); }
    // Empties the model (measurements, derived data, atoms, bonds, selection, display defaults, undo
    // history); false without a model.
    bool ClearModel();
    // Finishes a load: the view's GL window, the view data the model brought from its file and the pending
    // view data (with its 'FMtW' item: fit the model to the window), the modified flag cleared, the view
    // shown.
    bool OnModelLoaded();
    // The view data a read may fill in for the load's end; null outside OpenFileWithType.
    HVWViewData* GetPendingViewData() const { return pendingViewData_.get(); }
    // Gives the view a new empty model in place of the one it has; 0 or an error code.
    ErrCode CreateEmptyModel();
    // After a filter read: a reader that made the document a new model has the view show that one.
    void BindViewToModel();
    // Counts the times the model was cleared or replaced: what an automation object was made for is gone
    // once the count has moved on.
    std::uint64_t ModelEpoch() const { return modelEpoch_; }

    bool IsViewOnly() const override { return viewOnly_; }
    void SetViewOnly(bool viewOnly) override { viewOnly_ = viewOnly; }
    // The control's EncodeData: binary formats travel as base64 text.
    bool encodeData = true;

    void SetTitle(std::u16string title) { title_ = std::move(title); }
    const std::u16string& GetTitle() const { return title_; }
    void SetNumber(std::int32_t number) { number_ = number; }

    // Save As once the user has chosen a file and a filter: asks the filter first whether it can write,
    // then writes a temporary file beside the target and puts it in the target's place only when complete,
    // so a failure leaves the old file as it was. 0 or an error code.
    ErrCode SaveAs(std::u16string_view path, HVWFilter& filter);
    // Revert to Saved: possible when the document is modified and its file exists; asks alert 538 and,
    // unless cancelled, clears the model and reads the file again.
    bool CanRevert() const;
    void OnFileRevert();

    // The file dialogs of the Open and Save As commands: the control's user interface installs one that
    // lists the filters; without one the commands do nothing.
    struct FileChoice {
        std::u16string path;
        HVWFilter* filter = nullptr;
    };
    using FileChooser = std::function<bool(bool open, FileChoice& choice)>;
    static void SetFileChooser(FileChooser chooser);
    void OnFileOpen();
    void OnFileSaveAs();

    // Draws the view's model into the image over the rectangle given in twips (1440 per inch of the
    // image's resolution, 96 dots per inch). Until the picture renderer comes, the drawing is the frame
    // the view presented last. 0, or an error code when there is none to draw.
    ErrCode PrintToDC(compat::com::MemoryImage& image, const PortRect& twips, std::int32_t dotsPerInchX = 96,
                      std::int32_t dotsPerInchY = 96);

    // Runs a file command by its id (57601 Open, 57604 Save As, 33031 Revert to Saved); false for others.
    bool OnCommand(std::uint32_t id);

private:
    std::unique_ptr<HVWView> view_;
    std::unique_ptr<HVWViewData> pendingViewData_;
    std::u16string title_;
    std::u16string pathName_;
    std::u16string readFailure_;
    std::vector<std::u16string> cacheFiles_;
    std::int32_t number_ = 0;
    bool viewOnly_ = false;
    std::uint64_t modelEpoch_ = 0;
};

// The class of view documents make: start-up sets the rendering view; until then the headless base.
using ViewFactory = std::unique_ptr<HVWView> (*)();
void SetViewClass(ViewFactory factory);
ViewFactory GetViewClass();
