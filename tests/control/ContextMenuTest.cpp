// The object context menu on a loaded control: the menu built from the selection (items, captions, check
// marks), every command as one undo step that undo takes back to the stored bytes, the slider sizes, the
// colour choice, and the context's end when the popup closes, when nothing is selected and when the model
// goes.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "ControlViewFixture.h"
#include "compat/ui/DropDown.h"
#include "compat/ui/HeadlessToolkit.h"
#include "control/ui/ContextMenu.h"
#include "control/ui/SliderButton.h"
#include "control/view/PartModelView.h"
#include "fileio/ModelCompound.h"
#include "model/display/ModelDisplaySettings.h"
#include "model/objects/ModelFragment.h"
#include "model/records/Compound.h"

namespace {

using namespace controltest;
using namespace contextcmd;
using compat::ui::MenuItem;
using compat::ui::MenuKind;

// The ids of a built menu, depth first, with each command's caption.
void Flatten(const MenuItem& menu, std::map<int, std::u16string>& out,
             std::vector<std::u16string>& submenus) {
    // An id that turned up twice would keep the caption met last, since the map is written by
    // assignment.
    for (const MenuItem& item : menu.items) {
        // A popup entry gives only its title to the list; its own id is not recorded, and its
        // children go into the same two containers as the top level.
        if (item.kind == MenuKind::Popup) {
            submenus.push_back(item.text);
            Flatten(item, out, submenus);
        } else if (item.id) {
            // Entries with id 0 never get here, so the map holds only entries that carry a command
            // id.
            out[item.id] = item.text;
        }
    }
}

// Copies each UTF-16 unit into one char, which is exact only for ASCII. The expected captions are
// plain ASCII, so comparing the narrowed text loses nothing.
std::string Narrow(const std::u16string& s) {
    return std::string(s.begin(), s.end());
}

// The recorded popups, the queued answers and the table of slider values live outside the fixture,
// so they are emptied both before and after each test; otherwise an answer left by one test could
// drive the popup of the next.
class ContextMenuTest : public ControlViewFixture {
protected:
    void SetUp() override {
        ControlViewFixture::SetUp();
        EmbedWithView();
        // The tests index atoms up to number 5 and the first bond without checking. A fatal
        // failure here makes the framework skip the test body, so those accesses are never reached
        // on a model that is too small.
        ASSERT_GE(model->GetAtoms().size(), 14u);
        ASSERT_FALSE(model->GetBonds().empty());
        compat::ui::HeadlessWidgets().Reset();
        ClearSliderValues();
    }
    void TearDown() override {
        compat::ui::HeadlessWidgets().Reset();
        ClearSliderValues();
        ControlViewFixture::TearDown();
    }
    // The model as the native format stores it, display records included.
    std::string NativeBytes() {
        // Builds one string that stands for the model's state, so that two calls can be compared
        // for equality before a command, after it and after undo. The failed expectations do not
        // stop the function; it still returns whatever was written.
        Compound compound;
        EXPECT_EQ(WriteToCompound(*model, compound, 2, true, true, 0), 0);
        // The compound is written to storage in memory: writing is begun first, and the buffer is
        // copied only after Write has returned.
        HVWMemIO io;
        io.BeginWrite();
        EXPECT_EQ(compound.Write(*io.GetStorage(), false), 0);
        std::string bytes = io.buffer;
        // The per-object display records, which the stored form may keep only in part.
        auto add = [&bytes](const ModelDisplayProperties& r) {
            // Fields are appended as decimal text and each record closes with a semicolon, so a
            // change in one object's record shows up in the string even where the compound's bytes
            // stay the same.
            bytes += std::to_string(r.color.red) + "," + std::to_string(r.color.green) + "," +
                     std::to_string(r.color.blue) + "," + std::to_string(r.colorApplied) + "," +
                     std::to_string(r.atomSize) + std::to_string(r.atomSizeApplied) + "," +
                     std::to_string(r.bondSize) + std::to_string(r.bondSizeApplied) + "," +
                     std::to_string(r.displayMode) + "," + std::to_string(r.visibility) +
                     std::to_string(r.symbolLabel) + std::to_string(r.serialLabel) +
                     std::to_string(r.atomDots) + std::to_string(r.groupLabels) + ";";
        };
        // Atoms, bonds and fragments are added in the model's own order. Two snapshots therefore
        // match only when the same object holds the same values, not merely when the same values
        // occur somewhere.
        for (Atom* a : model->GetAtoms())
            add(a->GetDisplayProperties());
        for (Bond* b : model->GetBonds())
            add(b->GetDisplayProperties());
        for (ModelFragment* f : Fragments())
            add(f->GetDisplayProperties());
        return bytes;
    }
    // A model without a group hierarchy gives an empty vector. The fragments are updated before
    // they are read, so the list belongs to the structure as it is now.
    std::vector<ModelFragment*> Fragments() {
        std::vector<ModelFragment*> out;
        if (ModelGroupHierarchy* h = model->GetGroupHierarchy()) {
            h->UpdateFragments();
            h->GetFragments(out);
        }
        return out;
    }
    // Replaces the selection instead of adding to it, so objects left selected by an earlier step
    // cannot take part in the next command.
    void Select(std::initializer_list<ModelObject*> objects) {
        model->ClearSelection();
        for (ModelObject* o : objects)
            model->SelectObject(o, true);
    }
    // Right-click: the popup is shown and answers `choice` (0: dismissed).
    const compat::ui::ShownPopup* RightClick(int choice = 0) {
        auto& kit = compat::ui::HeadlessWidgets();
        // The number of recorded popups before the call is what tells a shown popup from none at
        // all: the answer is null when the count has not grown. The pointer returned refers to an
        // element of that record, so use it before the next right-click or reset.
        const std::size_t before = kit.popups.size();
        if (choice) kit.popupAnswers.push_back(choice);
        view->ShowObjectContextMenu({100, 100});
        // When no popup appears, the queued choice is still waiting. Dropping it keeps it from
        // answering a later popup by mistake.
        kit.popupAnswers.clear();
        return kit.popups.size() > before ? &kit.popups.back() : nullptr;
    }
    // Turns the recorded pairs into a map for lookup by id. The tests read it with at(), so a
    // command without a recorded state throws instead of passing as a default.
    std::map<int, compat::ui::CommandState> States(const compat::ui::ShownPopup& shown) {
        std::map<int, compat::ui::CommandState> out;
        for (const auto& [id, state] : shown.states)
            out[id] = state;
        return out;
    }
};

// Checks how a selection is summed up in one word: objects of one type give that type's word,
// while a mixture and an empty list both give "Object". Plural follows the count, except that a
// single group is plural too.
TEST_F(ContextMenuTest, TheSummaryAndItsKindWord) {
    Atom* a = model->GetAtoms()[0];
    Atom* b = model->GetAtoms()[1];
    Bond* bond = model->GetBonds()[0];
    ModelGroup group(model->GetGroupHierarchy(), nullptr, "G", "M1");
    struct Case {
        std::vector<ModelObject*> objects;
        const char* kind;
        bool plural;
    } cases[] = {
        {{a}, "Atom", false},        {{a, b}, "Atom", true},
        {{bond}, "Bond", false},     {{&group}, "Group", true}, // a group counts as plural
        {{a, bond}, "Object", true}, {{}, "Object", false},
    };
    std::vector<ModelFragment*> fragments = Fragments();
    ASSERT_FALSE(fragments.empty());
    // One summary and one string serve all the calls, so Analyze has to overwrite what the
    // previous call left. After the two atoms, for instance, the single bond must bring the count
    // from 2 back to 1 and clear the plural flag.
    SelectionSummary s;
    std::string kind;
    s.Analyze(model, {fragments[0]}, kind);
    EXPECT_EQ(kind, "Fragment");
    EXPECT_TRUE(s.hasFragments);
    EXPECT_FALSE(s.hasGroups) << "a fragment is not also a group";
    for (const Case& c : cases) {
        s.Analyze(model, c.objects, kind);
        EXPECT_EQ(kind, c.kind) << c.objects.size();
        EXPECT_EQ(s.plural, c.plural) << c.kind;
        EXPECT_EQ(s.objectCount, static_cast<int>(c.objects.size()));
    }
}

// Opens and dismisses a popup for each kind of selection and reads the recorded menu. The captions
// carry the kind word and its plural: one atom gives "Show Atom", two give "Show Atoms", an atom
// with a bond "Show Objects".
TEST_F(ContextMenuTest, TheMenuFollowsTheSelection) {
    Atom* a = model->GetAtoms()[0];
    Atom* b = model->GetAtoms()[1];
    Bond* bond = model->GetBonds()[0];
    ModelFragment* fragment = Fragments().at(0);
    // The lists of present and absent ids are samples, not the whole menu; an id in neither list
    // is not judged. The captions are compared in full.
    struct Case {
        const char* name;
        std::vector<ModelObject*> objects;
        std::vector<int> present;
        std::vector<int> absent;
        std::map<int, std::string> captions;
    } cases[] = {
        {"one atom",
         {a},
         {kShow, kHide, kShowSerial, kShowSymbol, kShowDots, kAtomSizeSlider, kApplyAtomSize, kWireFrame},
         {kBondSizeSlider, kApplyBondSize, kShowGroupLabels, kRibbons, kResetToDefault,
          kResetChildrenToDefault},
         {{kShow, "Show Atom"},
          {kHide, "Hide Atom"},
          {kAtomSizeSlider, "Select Atom Size"},
          {kShowSerial, "Show Atom Serial Number"},
          {kApplyAtomSize, "Apply Atom Size"}}},
        {"two atoms",
         {a, b},
         {kShowSerial},
         {kBondSizeSlider},
         {{kShow, "Show Atoms"},
          {kShowSerial, "Show Atom Serial Numbers"},
          {kShowSymbol, "Show Atom Symbols"},
          {kShowDots, "Show Atom Dots"}}},
        {"one bond",
         {bond},
         {kBondSizeSlider, kApplyBondSize},
         {kAtomSizeSlider, kShowSerial, kShowGroupLabels},
         {{kBondSizeSlider, "Select Bond Size"}, {kHide, "Hide Bond"}}},
        {"atom and bond",
         {a, bond},
         {kAtomSizeSlider, kBondSizeSlider},
         {kShowGroupLabels},
         {{kAtomSizeSlider, "Select Object Atom Size"}, {kShow, "Show Objects"}}},
        {"a fragment",
         {fragment},
         // Caffeine (24 atoms with nitrogen) is no small molecule: ribbons and cartoons are offered.
         {kAtomSizeSlider, kBondSizeSlider, kShowGroupLabels, kShowGroupLabelOnly, kRibbons, kCartoons},
         {kShowSerial, kResetChildrenToDefault},
         {{kAtomSizeSlider, "Select Fragment Atom Size"},
          {kApplyBondSize, "Apply Fragment Bond Size"},
          {kInheritAtomSize, "Inherit Fragment Atom Size"}}},
    };
    for (const Case& c : cases) {
        model->ClearSelection();
        for (ModelObject* o : c.objects)
            model->SelectObject(o, true);
        const compat::ui::ShownPopup* shown = RightClick();
        ASSERT_NE(shown, nullptr) << c.name;
        std::map<int, std::u16string> items;
        std::vector<std::u16string> submenus;
        Flatten(shown->popup, items, submenus);
        for (int id : c.present)
            EXPECT_TRUE(items.count(id)) << c.name << ": " << id;
        for (int id : c.absent)
            EXPECT_FALSE(items.count(id)) << c.name << ": " << id;
        // The lookup with brackets adds an empty caption for an id the menu lacks, so a missing
        // command fails here as a text mismatch.
        for (const auto& [id, caption] : c.captions)
            EXPECT_EQ(Narrow(items[id]), caption) << c.name;
        // Every item of the menu is enabled; only the states shared by all objects are checked (all
        // records are at their defaults: inherit everything).
        const auto states = States(*shown);
        for (const auto& [id, caption] : items) {
            ASSERT_TRUE(states.count(id)) << c.name << ": " << id;
            EXPECT_TRUE(states.at(id).enabled) << c.name << ": " << id;
        }
        EXPECT_TRUE(states.at(kInheritVisibility).checked) << c.name;
        EXPECT_FALSE(states.at(kShow).checked) << c.name;
        EXPECT_TRUE(states.at(kInheritColor).checked) << c.name;
        EXPECT_TRUE(states.at(kInheritMode).checked) << c.name;
        EXPECT_FALSE(view->GetContextMenu().IsActive()) << c.name << ": the context ends with the popup";
    }
    // Nothing selected shows no popup.
    model->ClearSelection();
    EXPECT_EQ(RightClick(), nullptr);
    EXPECT_FALSE(view->GetContextMenu().IsActive()) << "an empty selection leaves no context behind";
}

// Runs each command through a real popup and measures it in three ways: the number of undo steps,
// the records of the selected objects and the snapshot from NativeBytes.
TEST_F(ContextMenuTest, EveryCommandIsOneUndoStepThatUndoTakesBack) {
    Atom* a = model->GetAtoms()[0];
    Atom* b = model->GetAtoms()[1];
    Bond* bond = model->GetBonds()[0];
    ModelFragment* fragment = Fragments().at(0);
    using R = const ModelDisplayProperties&;
    // The predicates spell out the stored numbers: visibility 0 is hidden and 1 shown; display
    // mode 0 is wire frame, 3 space filling and 4 sticks; group labels 0 are hidden and 3 means
    // the label only. Commands for visibility, colour and applied sizes drop the selection, while
    // those for labels and display modes keep it.
    struct Case {
        int id;
        std::vector<ModelObject*> objects;
        std::function<bool(R)> done; // holds for every accepted object afterwards
        bool clearsSelection;
    } cases[] = {
        {kHide, {a, b, bond}, [](R r) { return r.visibility == 0; }, true},
        {kShow, {a, b}, [](R r) { return r.visibility == 1; }, true},
        {kApplyColor, {a, bond}, [](R r) { return r.colorApplied; }, true},
        {kShowSerial, {a, b}, [](R r) { return r.serialLabel == 1; }, false},
        {kHideSymbol, {a}, [](R r) { return r.symbolLabel == 0; }, false},
        {kShowDots, {a, b}, [](R r) { return r.atomDots == 1; }, false},
        {kSpaceFilling, {a, bond}, [](R r) { return r.displayMode == 3; }, false},
        {kSticks, {fragment}, [](R r) { return r.displayMode == 4; }, false},
        {kWireFrame, {a}, [](R r) { return r.displayMode == 0; }, false},
        {kApplyAtomSize, {a, fragment}, [](R r) { return r.atomSizeApplied; }, true},
        {kApplyBondSize, {bond, fragment}, [](R r) { return r.bondSizeApplied; }, true},
        {kShowGroupLabelOnly, {fragment}, [](R r) { return r.groupLabels == 3; }, false},
        {kHideGroupLabels, {fragment}, [](R r) { return r.groupLabels == 0; }, false},
    };
    UndoRedoSys3D& undo = model->GetUndoSystem();
    for (const Case& c : cases) {
        // Select takes an initializer list, which cannot be made from the case's vector. It is
        // called with an empty one to clear the selection, and the loop then adds the objects.
        Select(std::initializer_list<ModelObject*>{});
        for (ModelObject* o : c.objects)
            model->SelectObject(o, true);
        // The snapshot and the step count are taken once the selection stands, so the differences
        // measured below come from the command alone.
        const std::string before = NativeBytes();
        const std::size_t commands = undo.GetUndoCount();
        ASSERT_NE(RightClick(c.id), nullptr) << c.id;
        // One step even for several objects: hiding two atoms and a bond must raise the count by
        // 1, not by 3.
        EXPECT_EQ(undo.GetUndoCount(), commands + 1) << c.id;
        EXPECT_EQ(undo.GetUndoName(), "Change Object Display Properties") << c.id;
        for (ModelObject* o : c.objects)
            EXPECT_TRUE(c.done(o->GetDisplayProperties())) << c.id;
        EXPECT_EQ(model->GetNumObjectsSelected() == 0, c.clearsSelection) << c.id;
        // Without this check the comparison after undo would also pass for a command that had
        // changed nothing.
        EXPECT_NE(NativeBytes(), before) << c.id;
        undo.Undo(1);
        EXPECT_EQ(NativeBytes(), before) << c.id << ": undo restores every object at once";
        undo.Redo(1);
        EXPECT_NE(NativeBytes(), before) << c.id;
        // The second undo returns the model to its starting state for the next case; kShow, for
        // example, must not start from atoms that kHide left hidden.
        undo.Undo(1);
    }
    // After a command the menu of the next popup shows the state the objects share.
    Select({a, b});
    // This command is not undone, so both atoms stay hidden for the checks that follow. Hiding
    // also empties the selection, which is why the atoms are selected again before the next popup.
    RightClick(kHide);
    Select({a, b});
    const auto states = States(*RightClick());
    EXPECT_TRUE(states.at(kHide).checked);
    EXPECT_FALSE(states.at(kInheritVisibility).checked);
    // Atom 0 is hidden and atom 2 was never touched, so the two no longer agree on a visibility.
    Select({a, model->GetAtoms()[2]});
    EXPECT_FALSE(States(*RightClick()).at(kHide).checked) << "checked only when all objects share the state";
}

// Plays three uses of the size slider in turn: dismissed, released where it started, and moved.
// Only the last may add an undo step, so the count taken at the start serves for all three.
TEST_F(ContextMenuTest, SizesTakeTheSliderValueAndOnlyTheirObjects) {
    Atom* a = model->GetAtoms()[0];
    Bond* bond = model->GetBonds()[0];
    UndoRedoSys3D& undo = model->GetUndoSystem();
    const std::int32_t modelDefault = model->GetDisplaySettings().atomScale;
    auto& drops = compat::ui::HeadlessDropDownHost();
    // Empties the record of drop-downs, so that shown[0] below is the one this test opened first.
    drops.Reset();
    Select({a, bond});
    // The slider dropped down and dismissed: nothing changes, no command.
    std::size_t commands = undo.GetUndoCount();
    RightClick(kAtomSizeSlider);
    EXPECT_EQ(undo.GetUndoCount(), commands);
    ASSERT_EQ(drops.shown.size(), 1u);
    EXPECT_EQ(drops.shown[0].opened.captionText, u"Select Object Atom Size");
    EXPECT_EQ(drops.shown[0].opened.position, modelDefault) << "the thumb starts at the current size";
    // Let go where it started, the size already shown: nothing.
    Select({a, bond});
    // A queued script plays the user on the next drop-down. This one presses and releases without
    // moving the thumb.
    drops.scripts.push_back([](compat::ui::TrackDropDown& d) {
        d.Hold();
        d.LetGo();
    });
    RightClick(kAtomSizeSlider);
    EXPECT_EQ(undo.GetUndoCount(), commands) << "the same size changes nothing";
    Select({a, bond});
    drops.scripts.push_back([](compat::ui::TrackDropDown& d) {
        d.Hold();
        d.MoveThumb(42);
        d.LetGo();
    });
    RightClick(kAtomSizeSlider);
    // Still measured from the first count: the two earlier tries added 0 steps and this one adds
    // 1.
    EXPECT_EQ(undo.GetUndoCount(), commands + 1) << "one step";
    EXPECT_EQ(a->GetDisplayProperties().atomSize, 42);
    EXPECT_TRUE(a->GetDisplayProperties().atomSizeApplied);
    EXPECT_FALSE(bond->GetDisplayProperties().atomSizeApplied) << "the atom size leaves bonds alone";
    double left = 0;
    // A value still in the table would be found by the next command that asks for this id.
    EXPECT_FALSE(TakeSliderValue(kAtomSizeSlider, left)) << "the command took the value";
    // The current size now comes from the atom; the update puts it on a slider button.
    Select({a, bond});
    CguiSliderButton slider(kAtomSizeSlider, u"Select Object Atom Size");
    slider.SetRange(0, 100);
    compat::ui::HeadlessWidgets().popupAnswers.clear();
    ContextMenuImpl& menu = view->GetContextMenu();
    // Begins a context without a popup, so the current sizes can be read directly. The atom has an
    // applied size, 42; no selected object has an applied bond size, so that one falls back to the
    // model's widthMultiple. End must follow, since no popup closes this context.
    ASSERT_TRUE(menu.Begin(control->GetWindow(), model));
    EXPECT_EQ(menu.GetCurrentAtomSize(), 42);
    EXPECT_EQ(menu.GetCurrentBondSize(), model->GetDisplaySettings().widthMultiple);
    menu.End();
    Select({bond});
    drops.scripts.push_back([](compat::ui::TrackDropDown& d) {
        d.Hold();
        d.MoveThumb(7);
        d.LetGo();
    });
    RightClick(kBondSizeSlider);
    EXPECT_EQ(bond->GetDisplayProperties().bondSize, 7);
    // The atom was not selected this time, so its bond size must still be the default.
    EXPECT_EQ(a->GetDisplayProperties().bondSize, a->GetDisplayProperties().defaultBondSize);
}

// The colour chosen is compared with that of the first selected object only. Cancelling, or
// choosing that same colour, is no change; any other choice goes to the whole selection in one
// step.
TEST_F(ContextMenuTest, TheColourDialog) {
    // The first object is the first of the selection, which keeps its objects in address order.
    Atom* a = std::min(model->GetAtoms()[0], model->GetAtoms()[5], std::less<>());
    // std::less orders any two pointers consistently, which the plain operator does not promise
    // for separate objects. So a has the lower address and b the higher one, whichever was
    // allocated first.
    Atom* b = std::max(model->GetAtoms()[0], model->GetAtoms()[5], std::less<>());
    auto& kit = compat::ui::HeadlessWidgets();
    UndoRedoSys3D& undo = model->GetUndoSystem();
    const RGBBytes first = a->GetDisplayProperties().color;
    const std::size_t commands = undo.GetUndoCount();
    // Cancelled, and the first object's own colour: nothing, even when the second differs.
    b->GetDisplayProperties().color = RGBBytes{1, 2, 3};
    kit.colourAnswers = {std::nullopt};
    Select({a, b});
    RightClick(kSelectColor);
    kit.colourAnswers = {MakeColorRef(first.red, first.green, first.blue)};
    Select({a, b});
    RightClick(kSelectColor);
    // One check covers both popups, the cancelled one and the one that chose the first object's
    // colour. The second object keeping 1, 2, 3 shows that its different colour did not count as a
    // reason to apply.
    EXPECT_EQ(undo.GetUndoCount(), commands);
    EXPECT_EQ(b->GetDisplayProperties().color, (RGBBytes{1, 2, 3}));
    kit.colourAnswers = {MakeColorRef(10, 20, 30)};
    Select({a, b});
    RightClick(kSelectColor);
    EXPECT_EQ(undo.GetUndoCount(), commands + 1);
    for (Atom* atom : {a, b}) {
        EXPECT_EQ(atom->GetDisplayProperties().color, (RGBBytes{10, 20, 30}));
        EXPECT_TRUE(atom->GetDisplayProperties().colorApplied);
    }
}

TEST_F(ContextMenuTest, ResetToDefaultTouchesOnlyTheChangedRecords) {
    Atom* a = model->GetAtoms()[0];
    Atom* b = model->GetAtoms()[1];
    // The two direct writes leave no undo step, so the reset command below is the only one to take
    // back. The second atom stays at its defaults for comparison.
    a->GetDisplayProperties().visibility = 0;
    a->GetDisplayProperties().displayMode = 3;
    Select({a, b});
    const compat::ui::ShownPopup* shown = RightClick();
    std::map<int, std::u16string> items;
    std::vector<std::u16string> submenus;
    Flatten(shown->popup, items, submenus);
    // The entry is offered because one selected record differs from its defaults; for untouched
    // atoms the menu leaves it out.
    ASSERT_TRUE(items.count(kResetToDefault));
    EXPECT_FALSE(items.count(kResetChildrenToDefault)) << "the switch is off";
    UndoRedoSys3D& undo = model->GetUndoSystem();
    Select({a, b});
    RightClick(kResetToDefault);
    EXPECT_TRUE(a->GetDisplayProperties().IsDefault());
    // An action still open here would mean that the command had not closed its step before the
    // undo below.
    EXPECT_EQ(undo.GetOpenActionCount(), 0u);
    // Undo must bring back the values written by hand, 0 and 3, and not the defaults.
    undo.Undo(1);
    EXPECT_EQ(a->GetDisplayProperties().visibility, 0);
    EXPECT_EQ(a->GetDisplayProperties().displayMode, 3);
    EXPECT_TRUE(b->GetDisplayProperties().IsDefault());
    // With the switch on, a fragment is reset with everything below it.
    ModelFragment* fragment = Fragments().at(0);
    view->GetContextMenu().childrenResetSwitch = 1;
    // Only the fragment is selected. The atom, changed again by the undo above, has to be reached
    // through it.
    Select({fragment});
    RightClick(kResetChildrenToDefault);
    EXPECT_TRUE(a->GetDisplayProperties().IsDefault());
    view->GetContextMenu().childrenResetSwitch = 0;
}

// A popup closed without a choice, an empty selection and a model that went all end the context, so that no
// later clipboard command is swallowed and no pointer into old data is used.
TEST_F(ContextMenuTest, TheContextEndsWithItsPopupAndItsModel) {
    Atom* a = model->GetAtoms()[0];
    ContextMenuImpl& menu = view->GetContextMenu();
    Select({a});
    RightClick(0);
    EXPECT_FALSE(menu.IsActive());
    constexpr std::uint32_t kCopy = 57634, kHideId = kHide;
    // OnCommand answers whether the context took the command. Once the popup is closed it refuses
    // even an id that its menu contained.
    EXPECT_FALSE(menu.OnCommand(kCopy, model)) << "Copy is not taken by a closed popup's context";
    EXPECT_FALSE(menu.OnCommand(kHideId, model));
    // The value 2 is that of an untouched record, against 0 for hidden and 1 for shown, so the
    // refused command really had no effect.
    EXPECT_EQ(a->GetDisplayProperties().visibility, 2);
    // A context begun by hand claims only the ids of the menu it built, and ends when the model changes.
    ASSERT_TRUE(menu.Begin(control->GetWindow(), model));
    EXPECT_FALSE(menu.OnCommand(kCopy, model));
    EXPECT_FALSE(menu.OnCommand(kHideId, model)) << "no menu was built for this context";
    // Taking the model away from the view must end the open context and empty its object list, as
    // those pointers lead into the model.
    view->SetModel(nullptr);
    EXPECT_FALSE(menu.IsActive());
    EXPECT_EQ(menu.GetObjects().size(), 0u);
    // The control's ShowContextMenu switch off: no popup.
    view->SetModel(model);
    view->contextMenuEnabled = false;
    Select({a});
    // The selection is not empty here, so the missing popup is due to the switch alone.
    EXPECT_EQ(RightClick(), nullptr);
    view->contextMenuEnabled = true;
}

// Needs no control or window: the button is tested as a plain value with a range, a number of
// decimals and its texts.
TEST(SliderButtonTest, ValuesTextsAndTheTable) {
    CguiSliderButton whole(1, u"Resolution");
    whole.SetRange(-10, 100);
    // With no decimals a value is rounded to a whole number, halves away from zero: 2.5 becomes 3
    // and -2.5 becomes -3.
    whole.SetValue(2.5, false);
    EXPECT_EQ(whole.GetValue(), 3);
    whole.SetValue(-2.5, false);
    EXPECT_EQ(whole.GetValue(), -3);
    whole.SetValue(1000, false);
    // The value is not clamped either, or it would now be 100.
    EXPECT_EQ(whole.GetValue(), -3) << "outside the range: ignored";
    whole.SetRange(10, 100);
    whole.SetValue(30, false);
    SliderTexts t = whole.UpdateTexts();
    EXPECT_EQ(t.value, "[30]");
    EXPECT_EQ(t.minimum, "10");
    EXPECT_EQ(t.maximum, "100");
    whole.SetDragging(true);
    whole.SetValue(50, true);
    EXPECT_EQ(whole.GetValue(), 30) << "updates wait while the thumb is held";

    CguiSliderButton radius(2, u"Radius");
    // The arguments are value, minimum, maximum and decimals. With one decimal the limits are
    // bracketed as well as the value, unlike the whole-number button above.
    SetSliderButtonState(&radius, 0, 0.1, 10, 1);
    radius.SetValue(2.5, false);
    t = radius.UpdateTexts();
    EXPECT_EQ(t.value, "[2.5]");
    EXPECT_EQ(t.minimum, "[0.1]");
    EXPECT_EQ(t.maximum, "[10.0]");
    radius.SetFraction(0.5);
    // Halfway between 0.1 and 10 is 0.1 + 4.95 = 5.05. A fraction sets exactly that, although the
    // button shows one decimal.
    EXPECT_DOUBLE_EQ(radius.GetValue(), 0.1 + 9.9 * 0.5) << "unrounded";
    // A minimum above the maximum leaves the range as it is and negative decimals leave the
    // decimals, so only the value 4 is taken.
    SetSliderButtonState(&radius, 4, 1, 0, -1); // a value only
    EXPECT_EQ(radius.GetValue(), 4);
    EXPECT_EQ(radius.GetMaximum(), 10);

    CguiSliderButton empty(3, u"");
    empty.SetValue(5, false);
    EXPECT_EQ(empty.GetValue(), 0) << "an empty range takes no value";
    EXPECT_EQ(empty.MarkX(10, 30), 9) << "one pixel left of the scale";

    CguiSliderButton copy(9, u"");
    ASSERT_TRUE(copy.Deserialize(radius.Serialize()));
    // Comparing the two serialized forms checks the stored fields in one go, after the state was
    // read into a button made with other arguments.
    EXPECT_EQ(copy.Serialize(), radius.Serialize());
    EXPECT_EQ(copy.GetDecimals(), 1);
    EXPECT_FALSE(copy.Deserialize("short"));

    ClearSliderValues();
    // The table holds one value per id: adding keeps an existing value, committing replaces it and
    // taking removes it. Here 1.5 goes in, 2.5 is refused, 3.5 replaces 1.5 and is taken, and the
    // second take finds nothing.
    double v = 0;
    EXPECT_FALSE(TakeSliderValue(7, v));
    EXPECT_TRUE(AddSliderValue(7, 1.5));
    EXPECT_FALSE(AddSliderValue(7, 2.5)) << "adds only when absent";
    CommitSliderValue(7, 3.5);
    EXPECT_TRUE(TakeSliderValue(7, v));
    EXPECT_EQ(v, 3.5);
    EXPECT_FALSE(TakeSliderValue(7, v)) << "taken once";
}

} // namespace
