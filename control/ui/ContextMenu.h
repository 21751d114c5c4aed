// The context menu of model objects: it sums up the objects selected when the user right-clicks, builds a
// popup of display choices whose check marks show the state all of them share, shows it, and runs the
// chosen display-property command on those objects as one undoable change.
//
// The context (owner window, model and the selected objects, which are plain pointers into the model) lives
// only while its popup is open and until its command has run: it ends when the popup closes without a choice,
// when no object is selected, and when the view's model changes, so that no pointer outlives the data it
// points into.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "compat/ui/Frames.h"
#include "compat/ui/Window.h"

class CguiSliderButton;
class ModelDisplayProperties;
class ModelObject;
class PartModel;

// Command ids of the context menu.
namespace contextcmd {
constexpr std::uint32_t kInheritVisibility = 32769, kShow = 32770, kHide = 32771;
constexpr std::uint32_t kSelectColor = 32772, kInheritColor = 32773, kApplyColor = 32774;
constexpr std::uint32_t kInheritSerial = 32775, kShowSerial = 32904, kHideSerial = 32777;
constexpr std::uint32_t kInheritSymbol = 32778, kShowSymbol = 32903, kHideSymbol = 32780;
constexpr std::uint32_t kInheritDots = 32781, kShowDots = 32782, kHideDots = 32783;
constexpr std::uint32_t kInheritMode = 32787, kWireFrame = 32895, kSticks = 32896, kBallAndStick = 32897,
                        kCylindrical = 32898, kSpaceFilling = 32899, kRibbons = 32900, kCartoons = 32901;
constexpr std::uint32_t kAtomSizeSlider = 32889, kInheritAtomSize = 32890, kApplyAtomSize = 32891;
constexpr std::uint32_t kBondSizeSlider = 32892, kInheritBondSize = 32893, kApplyBondSize = 32894;
constexpr std::uint32_t kInheritGroupLabels = 32866, kShowGroupLabels = 32867, kShowGroupLabelOnly = 32869,
                        kHideGroupLabels = 32868;
constexpr std::uint32_t kResetToDefault = 32801, kResetChildrenToDefault = 32802;
} // namespace contextcmd

struct SelectionSummary {
    std::int32_t objectCount = 0;
    bool hasAtoms = false;
    bool hasBonds = false;
    bool hasFragments = false;
    bool hasGroups = false;
    bool hasNonDefaultDisplay = false;
    bool hasAtomsOrBonds = false;
    bool hasGroupsOrFragments = false;
    bool plural = false;

    // Classifies each object as atom, else bond, else fragment, else group; the kind word is "Atom",
    // "Bond", "Fragment" or "Group" for a selection of one kind only, else "Object".
    void Analyze(PartModel* model, const std::vector<ModelObject*>& objects, std::string& kindWord);
};

class ContextMenuImpl {
public:
    // Where a chosen command goes: the owner's command routing, which reaches OnCommand. Answers whether
    // some handler took it.
    using CommandRoute = std::function<bool(std::uint32_t id)>;

    ContextMenuImpl() = default;
    virtual ~ContextMenuImpl() = default;
    ContextMenuImpl(const ContextMenuImpl&) = delete;
    ContextMenuImpl& operator=(const ContextMenuImpl&) = delete;

    // Begins a context, builds the menu and shows it at the screen point; the chosen command goes through
    // `route` (OnCommand when none). Nothing is shown for an empty selection. The context ends when the
    // popup closes, whether or not a command was chosen.
    void Show(compat::ui::WindowHandle owner, PartModel* model, compat::ui::Point screen,
              const CommandRoute& route = {});
    // Stores owner and model and takes the selected top-level objects; true when there is at least one.
    bool Begin(compat::ui::WindowHandle owner, PartModel* model);
    // Forgets owner, model and objects.
    void End();
    bool IsActive() const { return owner_ != compat::ui::kNoWindow && model_ != nullptr; }
    // The model the context works on; the view ends a context whose model is no longer its own.
    PartModel* GetModel() const { return model_; }

    // Runs a command of the menu just built; true when it counts as handled. Ids of no menu of this
    // context, and every id while no context is active, are not handled.
    bool OnCommand(std::uint32_t id, PartModel* model);
    // The enable and check state of an item of the menu just built; nothing for other ids. A slider button
    // of the item gets the current size.
    std::optional<compat::ui::CommandState> OnUpdateCommand(std::uint32_t id,
                                                            CguiSliderButton* slider = nullptr);
    // Marks the model's dynamic views for rebuilding and the view for redrawing; renders a frame when asked.
    virtual void Refresh(bool render);

    // The popup last built (for the view's tests and the slider popup).
    const compat::ui::MenuItem& GetMenu() const { return menu_; }
    const std::string& GetKindWord() const { return kindWord_; }
    const std::vector<ModelObject*>& GetObjects() const { return objects_; }
    bool IsMenuId(std::uint32_t id) const { return menuIds_.count(id) != 0; }
    bool IsChecked(std::uint32_t id) const { return checkedIds_.count(id) != 0; }

    // --- the display-property commands ---
    void SetVisibility(std::uint8_t code);
    void SetSerialNumberMode(std::uint8_t code);
    void SetSymbolMode(std::uint8_t code);
    void SetAtomDotsMode(std::uint8_t code);
    void SetGroupLabelMode(std::uint8_t code);
    void SetDisplayMode(std::int8_t code);
    // The colour dialog starts at the first object's colour; a cancel or that same colour changes nothing.
    void ChooseColor();
    void InheritColor();
    void ApplyColor();
    // The value waiting for the slider command, truncated; false (nothing done) without one or when it
    // equals the current size.
    bool SetAtomSizeFromSlider();
    void InheritAtomSize();
    void ApplyAtomSize();
    bool SetBondSizeFromSlider();
    void InheritBondSize();
    void ApplyBondSize();
    void ResetToDefault();
    void ResetChildrenToDefault();
    void ResetTreeToDefault(ModelObject* object);
    // The size of the first group or atom (bond) that sets one, else of the first object's nearest
    // ancestor that does, else the model's default.
    std::int32_t GetCurrentAtomSize() const;
    std::int32_t GetCurrentBondSize() const;

    // When set, "Reset Children to Default" is offered for groups and fragments; nothing sets it.
    std::int32_t childrenResetSwitch = 0;

private:
    enum class Accepts { All, GroupsAndAtoms, GroupsAndBonds, NotDefault };
    // The undoable change: one command "Change Object Display Properties", one snapshot per object changed.
    void Change(Accepts accepts, bool clearSelection,
                const std::function<void(ModelDisplayProperties&)>& edit);
    void Build(const SelectionSummary& summary);
    void CollectMenuIds(const compat::ui::MenuItem& menu);
    bool AllHold(const std::function<bool(const ModelDisplayProperties&)>& test) const;

    compat::ui::WindowHandle owner_ = compat::ui::kNoWindow;
    PartModel* model_ = nullptr;
    std::vector<ModelObject*> objects_;
    std::string kindWord_;
    std::set<std::uint32_t> menuIds_, checkedIds_, grayedIds_;
    compat::ui::MenuItem menu_;
    std::u16string atomSliderCaption_, bondSliderCaption_;
};
