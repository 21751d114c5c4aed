// The model settings dialog: six pages over the model's display settings, its own display properties, its
// building options and its movie settings. The pages edit "the target": the model's records while Preview
// is on, the dialog's working copies otherwise; Apply makes one undoable "Change setting" command, Cancel
// puts the model back, Restore Default Settings takes the built-in defaults, Set as Default also saves
// them to the registry.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compat/ui/Dialog.h"
#include "compat/ui/Widgets.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/display/ModelDisplaySettings.h"

class CguiSetting;
class PartModel;
class PartModelView;

// A page: its controls (ids and values as its template lays them out) and the two operations every page
// has: fill the controls from the target records, and store every control back into them.
class CguiTab {
public:
    CguiTab(CguiSetting& dialog, int templateId, std::u16string tabText);
    virtual ~CguiTab() = default;
    virtual void LoadSettings() = 0;
    virtual void StoreSettings() = 0;
    // A control changed by the user (a click, a list's new row, a released slider): the page's reaction.
    virtual void OnControl(int id) = 0;
    // A slider moved while its thumb is held: the page's texts follow it, and the sliders that act live
    // change their setting at once. The default does nothing.
    virtual void OnTrack(int) {}

    compat::ui::Control* Find(int id) { return page.FindControl(id); }
    int TemplateId() const { return page.TemplateId(); }
    const std::u16string& TabText() const { return tabText_; }
    compat::ui::Dialog page;

protected:
    compat::ui::Control& Add(compat::res::ControlKind kind, int id, std::vector<std::u16string> items = {});
    void SetCheck(int id, bool on);
    bool Checked(int id);
    void SetRow(int id, int row);
    int Row(int id);
    // A slider's position is held inside its range, as a slider on the screen holds it.
    void SetPosition(int id, int position);
    int Position(int id);
    void Enable(int id, bool on);
    void SetText(int id, const std::u16string& text);
    // Store, enable Apply and refresh the preview.
    void StoreApplyRefresh();

    CguiSetting& dialog_;
    std::u16string tabText_;
};

class CguiSetting {
public:
    static constexpr int kTemplate = 730;
    static constexpr int kTabs = 1001, kOK = 1002, kCancel = 1003, kApply = 1004, kPreview = 1045,
                         kSetAsDefault = 1100, kRestoreDefaults = 1101;

    CguiSetting(PartModel* model, PartModelView* view, int initialTab);
    ~CguiSetting();

    // Runs the dialog modally through the backend; the button that ended it.
    int DoModal();
    // The dialog's initialisation: preview from the process-wide state, the pages loaded, Apply disabled.
    void OnInitDialog();

    ModelDisplaySettings& GetTargetSettings();
    ModelDisplayProperties& GetTargetDisplayProperties();
    BuildingOptions& GetTargetBuildingOptions();
    MovieSettings& GetTargetMovieSettings();

    void CopyFromModel();
    void WriteBackToModel();
    void SwapWithModel();
    // Gives the view the font of `b` when it differs from `a` in font or size.
    bool ApplyLabelFont(const ModelDisplaySettings& a, const ModelDisplaySettings& b);
    void RefreshPreview();
    void EnableApply(bool enable) { applyEnabled_ = enable; }
    bool IsApplyEnabled() const { return applyEnabled_; }

    void OnApply();
    void OnOK();
    void OnCancel();
    void OnPreview(bool on);
    void OnRestoreDefaults();
    void OnSetAsDefault();
    bool IsPreviewOn() const { return preview_; }
    bool Ended() const { return ended_; }

    CguiTab& Page(int index) { return *pages_.at(static_cast<std::size_t>(index)); }
    std::size_t PageCount() const { return pages_.size(); }
    int CurrentPage() const { return currentPage_; }
    void ShowPage(int index);
    PartModel* GetModel() const { return model_; }

    // The Preview state the next dialog of the process opens with (written by OK only).
    static bool& RememberedPreview();
    static constexpr const char16_t* kPerspectiveNote =
        u"Note: building tools are disabled for perspective viewing.";

private:
    void SyncViewFont();

    ModelDisplayProperties workingProperties_;
    ModelDisplaySettings workingSettings_;
    BuildingOptions workingBuilding_;
    MovieSettings workingMovie_;
    PartModel* model_;
    PartModelView* view_;
    bool preview_ = false;
    bool applyEnabled_ = false;
    bool ended_ = false;
    int initialTab_;
    int currentPage_ = -1;
    std::vector<std::unique_ptr<CguiTab>> pages_;
};

// The background page's picture: the rectangle the picture of w x h pixels takes in the preview's client
// rectangle (aspect kept, centred), and the picture pixel drawn under a click inside it (rows counted from
// the bottom), held inside the picture: a click on the top row gives row h - 1.
compat::ui::Rect PictureRectangle(const compat::ui::Rect& client, int w, int h);
compat::ui::Point PicturePixelAt(const compat::ui::Rect& picture, int w, int h, compat::ui::Point click);

// Command 33035 of the view: the dialog on the view's model at its first page.
void ShowModelSettings(PartModelView& view);
