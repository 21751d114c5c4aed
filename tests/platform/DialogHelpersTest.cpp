/*
 * Runs the dialog helpers against a headless window system, where windows, message boxes and file
 * dialogs are plain state that a test can inspect. The fixture creates one dialog window, and each
 * control is a child window whose user-data slot points to a DialogItemRecord, which is how the
 * helpers get from a window to its kind and framework object. Tests act through the helpers and
 * then compare the window state, the framework object or the recorded dialogs. The backend and the
 * resource overlay are shared by the whole process, so the fixture resets them around each test.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "compat/resources/LastError.h"
#include "compat/resources/Resources.h"
#include "compat/text/Text.h"
#include "compat/ui/HeadlessBackend.h"
#include "platform/CDirPickDlg.h"
#include "platform/Cursors.h"
#include "platform/DialogItems.h"
#include "platform/ShowLastWin32Error.h"
#include "platform/ValueSlider.h"

namespace ui = compat::ui;

namespace {

// A framework text control that keeps what it is given.
class FakeTextControl : public FrameworkControl {
public:
    // Values are collected in a list rather than overwritten, so a test can tell one call from
    // several and notice a call that should not happen.
    void SetValue(int value) override { values.push_back(value); }
    std::u16string GetText() const override { return text; }
    void SetText(const std::u16string& t) override { text = t; }
    std::vector<int> values;
    std::u16string text;
};

// Owns the dialog window and the records behind its controls. TearDown resets the windows before
// the member records are destroyed, so no window is left pointing to a dead record.
class DialogHelpers : public ::testing::Test {
protected:
    void SetUp() override {
        ui::Headless().Reset();
        dialog = windows().Create(ui::kNoWindow, ui::WindowClass::Window, 0, {10, 10, 410, 310});
    }
    void TearDown() override {
        ui::Headless().Reset();
        // The overlay outlives a test unless it is emptied here, and later tests would then find
        // the cursors of CursorsByIdAndDisplayCount.
        compat::res::SetOverlay({});
    }
    static ui::WindowTree& windows() { return ui::Windows(); }

    // A control of `kind` with its record in the user-data slot.
    DialogItemRecord& Add(ui::WindowHandle parent, int id, int kind,
                          ui::WindowClass cls = ui::WindowClass::Button, unsigned style = 0,
                          FrameworkControl* control = nullptr) {
        const ui::WindowHandle w = windows().Create(parent, cls, id, {0, 0, 50, 20}, u"", style);
        // Each record is allocated on its own because the window and the caller both keep its
        // address. Records stored directly in the vector would move when it grows.
        records_.push_back(std::make_unique<DialogItemRecord>(DialogItemRecord{kind, w, control, nullptr}));
        windows().Find(w)->userData = records_.back().get();
        return *records_.back();
    }
    // Needs a record whose window still exists, since the result of Find is dereferenced
    // unchecked.
    ui::WindowState& State(const DialogItemRecord& r) { return *windows().Find(r.window); }

    // A slider over a track from x 100 to 300 at y 50, range 0 to 100, at position 50.
    DialogItemRecord& AddSlider(ValueSlider& s, int kind = dialogitem::kValueSlider) {
        s.labelWindow = windows().Create(dialog, ui::WindowClass::Static, 900, {0, 0, 10, 10});
        s.scrollBar = windows().Create(dialog, ui::WindowClass::ScrollBar, 901, {100, 50, 300, 66});
        s.trackLeft = 100, s.trackTop = 50, s.trackRight = 300, s.trackBottom = 66;
        s.minimum = 0, s.maximum = 100, s.position = 50;
        s.unitsText = u"K";
        return Add(dialog, 20, kind, ui::WindowClass::Window, 0, &s);
    }

    ui::WindowHandle dialog = ui::kNoWindow;

private:
    std::vector<std::unique_ptr<DialogItemRecord>> records_;
};

TEST_F(DialogHelpers, SetValueActsByKind) {
    // Each row gives a kind, a value and the complete state expected afterwards, so a value that
    // reaches the wrong part of a control shows up too. Fields a kind does not use keep their
    // starting values: selection 2, page 0 and the rest zero.
    struct Case {
        const char* what;
        int kind;
        ui::WindowClass cls;
        unsigned style;
        int value;
        int check, highlight, scrollPos, selection, selectedItem, page;
    };
    using C = ui::WindowClass;
    // Entries and pages are counted from 1 in the value and from 0 in the window: 3 selects entry
    // 2 of the extended list box, and 2 opens page 1 of the sheet. For the combo box 0 clears the
    // selection, and so does 9 with only 4 entries. A button takes any non-zero value as on, so 5
    // gives highlight 1.
    const Case cases[] = {
        {"push button", 0, C::Button, 0, 1, 0, 1, 0, 2, -1, 0},
        {"button-like 18", 18, C::Button, 0, 5, 0, 1, 0, 2, -1, 0},
        {"check box", 1, C::Button, 0, 1, 1, 0, 0, 2, -1, 0},
        {"radio button", 2, C::Button, 0, 0, 0, 0, 0, 2, -1, 0},
        {"scroll bar", 4, C::ScrollBar, 0, 37, 0, 0, 37, 2, -1, 0},
        {"combo box 1 selects the first entry", 7, C::ComboBox, 0, 1, 0, 0, 0, 0, -1, 0},
        {"combo box 0 clears the selection", 8, C::ComboBox, 0, 0, 0, 0, 0, -1, -1, 0},
        {"combo box beyond its entries", 7, C::ComboBox, 0, 9, 0, 0, 0, -1, -1, 0},
        {"list box", 11, C::ListBox, 0, 3, 0, 0, 0, 2, -1, 0},
        {"extended-selection list box", 11, C::ListBox, ui::LBS_EXTENDEDSEL, 3, 0, 0, 0, 2, 2, 0},
        {"property sheet", 19, C::PropertySheet, 0, 2, 0, 0, 0, 2, -1, 1},
        {"other kind", 5, C::Button, 0, 1, 0, 0, 0, 2, -1, 0},
    };
    for (const Case& c : cases) {
        DialogItemRecord& r = Add(dialog, 100, c.kind, c.cls, c.style);
        ui::WindowState& s = State(r);
        s.itemCount = 4;
        s.currentSelection = 2;
        s.pages = {windows().Create(r.window, C::Window, 0, {}),
                   windows().Create(r.window, C::Window, 0, {})};
        SetDialogItemRecordValue(r, c.value);
        EXPECT_EQ(s.check, c.check) << c.what;
        EXPECT_EQ(s.highlight, c.highlight) << c.what;
        EXPECT_EQ(s.scrollPos, c.scrollPos) << c.what;
        EXPECT_EQ(s.currentSelection, c.selection) << c.what;
        // An extended-selection list box marks its entries one by one, so every entry is asked;
        // just the expected one may answer 1. With selectedItem -1 none may.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(windows().Send(r.window, ui::LB_GETSEL, static_cast<std::uintptr_t>(i)),
                      i == c.selectedItem)
                << c.what << i;
        EXPECT_EQ(s.activePage, c.page) << c.what;
        windows().Destroy(r.window);
    }

    // The framework's own controls: the text control's setter, and the slider for every slider kind.
    FakeTextControl text;
    SetDialogItemRecordValue(Add(dialog, 101, dialogitem::kTextControl, ui::WindowClass::Edit, 0, &text), 42);
    EXPECT_EQ(text.values, std::vector<int>{42});
    // These four kinds share the slider's behaviour: both the slider's own position and the scroll
    // bar must follow the value.
    for (int kind : {10, 16, 17, 20}) {
        ValueSlider s;
        DialogItemRecord& r = AddSlider(s, kind);
        SetDialogItemRecordValue(r, 70);
        EXPECT_EQ(s.position, 70) << kind;
        EXPECT_EQ(windows().Find(s.scrollBar)->scrollPos, 70) << kind;
    }
    // A slider kind whose object is no slider is left alone.
    SetDialogItemRecordValue(Add(dialog, 102, dialogitem::kValueSlider, ui::WindowClass::Window, 0, &text),
                             7);
    EXPECT_EQ(text.values, std::vector<int>{42});
}

TEST_F(DialogHelpers, FindsItemsDirectlyAndOnPropertySheetPages) {
    DialogItemRecord& direct = Add(dialog, 5, dialogitem::kCheckBox);
    DialogItemRecord& sheet = Add(dialog, 50, dialogitem::kPropertySheet, ui::WindowClass::PropertySheet);
    const ui::WindowHandle page1 = windows().Create(sheet.window, ui::WindowClass::Window, 0, {});
    const ui::WindowHandle page2 = windows().Create(sheet.window, ui::WindowClass::Window, 0, {});
    State(sheet).pages = {page1, page2};
    DialogItemRecord& onPage1 = Add(page1, 7, dialogitem::kCheckBox);
    DialogItemRecord& onPage2 = Add(page2, 8, dialogitem::kComboBox, ui::WindowClass::ComboBox);
    DialogItemRecord& shadowed = Add(page2, 5, dialogitem::kCheckBox);

    // Id 5 exists on the dialog and on the second page; the direct child wins.
    EXPECT_EQ(FindDialogItem(dialog, 5), &direct);
    EXPECT_NE(FindDialogItem(dialog, 5), &shadowed);
    EXPECT_EQ(FindDialogItem(dialog, 7), &onPage1);
    EXPECT_EQ(FindDialogItem(dialog, 8), &onPage2); // on the second page
    EXPECT_EQ(FindDialogItem(dialog, 99), nullptr);
    EXPECT_EQ(FindDialogItem(ui::kNoWindow, 5), nullptr);
    // A child without a record is no item.
    windows().Create(dialog, ui::WindowClass::Button, 60, {});
    EXPECT_EQ(FindDialogItem(dialog, 60), nullptr);

    SetDialogItemValue(dialog, 7, true);
    EXPECT_EQ(State(onPage1).check, 1);
    SetDialogItemValue(dialog, 7, false);
    EXPECT_EQ(State(onPage1).check, 0);
    SetDialogItemValue(dialog, 99, true); // no such control: nothing

    int data = 0;
    EXPECT_EQ(SetDialogItemUserData(dialog, 8, &data), 0);
    EXPECT_EQ(onPage2.userData, &data);
    // The result is 0 whether or not the item exists, so a caller cannot tell from it that nothing
    // was stored.
    EXPECT_EQ(SetDialogItemUserData(dialog, 99, &data), 0);
}

TEST_F(DialogHelpers, TextsAndNumbers) {
    DialogItemRecord& edit = Add(dialog, 3, 6, ui::WindowClass::Edit);
    FakeTextControl own;
    DialogItemRecord& framework = Add(dialog, 4, dialogitem::kTextControl, ui::WindowClass::Edit, 0, &own);

    SetDialogItemText(dialog, 3, u"plain");
    EXPECT_EQ(State(edit).text, u"plain");
    EXPECT_EQ(GetDialogItemText(edit), u"plain");
    SetDialogItemText(dialog, 4, u"own");
    // For a framework text control the text goes to the object and the window's own text stays
    // empty. Reading has to take the same way, or it would return the empty window text.
    EXPECT_EQ(own.text, u"own");
    EXPECT_EQ(State(framework).text, u"");
    EXPECT_EQ(GetDialogItemText(framework), u"own");

    struct Number {
        const char16_t* text;
        double value;
    };
    // Blanks and tabs in front and one sign are accepted, then the longest number counts and the
    // rest is ignored: "1e3 m" gives 1000 and "7.5kg" gives 7.5. Text without a number at its
    // start gives 0, and so does a second sign. The values can be compared exactly because each
    // has an exact binary form.
    const Number numbers[] = {{u"2.5", 2.5},   {u"  -0.125", -0.125}, {u"+3", 3.0}, {u"1e3 m", 1000.0},
                              {u"7.5kg", 7.5}, {u"abc", 0.0},         {u"", 0.0},   {u"--1", 0.0},
                              {u"+-1", 0.0},   {u"\t12", 12.0}};
    for (const Number& n : numbers) {
        SetDialogItemText(dialog, 3, n.text);
        EXPECT_EQ(GetDialogItemDouble(dialog, 3), n.value) << compat::text::ToUtf8(n.text);
    }
    EXPECT_EQ(GetDialogItemDouble(dialog, 99), 0.0);

    // The last argument is the number of decimals: 3.14159 with 2 becomes "3.14", and -2.0 with 0
    // has no decimal point.
    SetDialogItemNumber(dialog, 3, 3.14159, 2);
    EXPECT_EQ(State(edit).text, u"3.14");
    SetDialogItemNumber(dialog, 4, -2.0, 0);
    EXPECT_EQ(own.text, u"-2");
}

TEST_F(DialogHelpers, ChildItemsOfAKindInZOrder) {
    DialogItemRecord& a = Add(dialog, 1, dialogitem::kCheckBox);
    Add(dialog, 2, dialogitem::kComboBox, ui::WindowClass::ComboBox);
    DialogItemRecord& b = Add(dialog, 3, dialogitem::kCheckBox);
    DialogItemRecord& sheet = Add(dialog, 4, dialogitem::kPropertySheet, ui::WindowClass::PropertySheet);
    Add(sheet.window, 5, dialogitem::kCheckBox); // not a direct child
    EXPECT_EQ(CountChildItemsOfKind(dialog, dialogitem::kCheckBox), 2);
    EXPECT_EQ(CountChildItemsOfKind(dialog, dialogitem::kListBox), 0);
    // The index counts from 1 among the direct children of that kind. The combo box between the
    // two check boxes is skipped, so index 2 is the control with id 3; 0 and 3 are outside the
    // range and give null.
    EXPECT_EQ(FindChildItemOfKind(dialog, dialogitem::kCheckBox, 1), &a);
    EXPECT_EQ(FindChildItemOfKind(dialog, dialogitem::kCheckBox, 2), &b);
    EXPECT_EQ(FindChildItemOfKind(dialog, dialogitem::kCheckBox, 3), nullptr);
    EXPECT_EQ(FindChildItemOfKind(dialog, dialogitem::kCheckBox, 0), nullptr);
}

TEST_F(DialogHelpers, SliderClampsAndLeavesTheLabelAloneAtTheSamePosition) {
    ValueSlider s;
    AddSlider(s);
    const ui::WindowState& label = *windows().Find(s.labelWindow);
    const ui::WindowState& bar = *windows().Find(s.scrollBar);
    struct Step {
        int value;
        int position;
        bool redrawn;
    };
    // 150 and -5 are clamped to the ends of the range. The 0 after that equals the current
    // position, so nothing is redrawn. -99 is a request to refresh rather than a position: it is
    // not clamped to 0, and the slider stays at 30.
    const Step steps[] = {{150, 100, true}, {-5, 0, true}, {0, 0, false}, {30, 30, true}, {-99, 30, true}};
    for (const Step& st : steps) {
        // The counters keep growing over the steps, so each step is measured against the counts
        // taken just before it.
        const int erases = label.erases, scrolls = bar.scrollRedraws;
        SetSliderValue(s, static_cast<std::int16_t>(st.value));
        EXPECT_EQ(s.position, st.position) << st.value;
        EXPECT_EQ(bar.scrollPos, st.position) << st.value;
        EXPECT_EQ(label.erases, erases + (st.redrawn ? 1 : 0)) << st.value;
        // -99 refreshes the label without moving the scroll bar.
        EXPECT_EQ(bar.scrollRedraws, scrolls + (st.redrawn && st.value != -99 ? 1 : 0)) << st.value;
    }
    EXPECT_EQ(label.text, u"30 K");
}

TEST_F(DialogHelpers, SliderLabelTextAndPlace) {
    struct Case {
        std::int32_t mode;
        std::int16_t min, max, position;
        const char16_t* text;
        int left; // the label's left edge; the track runs from 100 to 300
    };
    // Label widths: 6 pixels per character of the dialog font, 13 pixels high.
    const Case cases[] = {
        {2, 0, 100, 20, u"100.0 K", 100 + 40 - 21},
        {2, -20, 100, -10, u"0.1000 K", 100}, // 16 - 24 would start left of the track
        {2, 0, 100, 0, u"1.000 K", 100},
        {2, 0, 100, 50, u"1.000e+05 K", 100 + 100 - 33},
        {1, 0, 100, 25, u"2.5 K", 100 + 50 - 15},
        {0, 0, 100, 7, u"7 K", 100 + 14 - 9},
        {5, -100, 100, -100, u"-100 K", 100}, // at the minimum: kept at the track's left edge
        {0, 0, 100, 100, u"100 K", 300 - 30}, // at the maximum: ends at the right edge
    };
    for (const Case& c : cases) {
        ValueSlider s;
        AddSlider(s);
        s.labelMode = c.mode;
        s.minimum = c.min, s.maximum = c.max, s.position = c.position;
        SetSliderValue(s, kSliderRefreshLabel);
        const ui::WindowState& label = *windows().Find(s.labelWindow);
        EXPECT_EQ(label.text, c.text) << c.mode << " " << c.position;
        const int width = static_cast<int>(label.text.size()) * 6;
        // The label's bottom edge is one pixel above the track's top at 50, so it covers y 36 to
        // 49.
        EXPECT_EQ(label.rect, (ui::Rect{c.left, 50 - 1 - 13, c.left + width, 50 - 1}))
            << c.mode << " " << c.position;
        EXPECT_EQ(label.repaints, 1);
    }

    // Minimum equal to maximum: the maximum is raised on the next redraw and the label stands at the left.
    ValueSlider s;
    // With equal ends the range would be zero, and placing the label divides by it. Raising the
    // maximum from 5 to 6 leaves position 5 at the minimum, hence the left edge at 100.
    AddSlider(s);
    s.minimum = s.maximum = s.position = 5;
    SetSliderValue(s, kSliderRefreshLabel);
    EXPECT_EQ(s.maximum, 6);
    EXPECT_EQ(windows().Find(s.labelWindow)->rect.left, 100);
    // Extreme ranges and a wide track stay defined.
    s.minimum = -32768, s.maximum = 32767, s.position = 0;
    s.trackLeft = -2000000000, s.trackRight = 2000000000;
    SetSliderValue(s, 32767);
    EXPECT_EQ(s.position, 32767);
    EXPECT_EQ(windows().Find(s.labelWindow)->rect.right, 2000000000);
}

TEST_F(DialogHelpers, CursorsByIdAndDisplayCount) {
    ui::Display& screen = ui::Screen();
    // The display count adds up over calls, so it can be below, at or above 0 when the helper is
    // called. One of the two loops brings it to the start value, and the helper must end at 0 from
    // either side.
    for (int start : {-3, 0, 2}) {
        screen.Reset();
        while (screen.CursorCount() < start)
            screen.ShowCursor(true);
        while (screen.CursorCount() > start)
            screen.ShowCursor(false);
        ShowCursorNormalized();
        EXPECT_EQ(screen.CursorCount(), 0) << start;
    }

    // 30001 is placed in the module on purpose: the lookup must still treat it as a system id and
    // find nothing, which shows that the id decides the source and there is no fallback to the
    // module.
    static const compat::res::ResourceEntry kCursors[] = {
        {ui::kTypeGroupCursor, 30000, nullptr, nullptr, 0, nullptr},
        {ui::kTypeGroupCursor, 30001, nullptr, nullptr, 0, nullptr},
        {ui::kTypeGroupCursor, 40000, nullptr, nullptr, 0, nullptr},
    };
    compat::res::SetOverlay(kCursors);
    struct Case {
        int id;
        ui::CursorHandle loaded;
    };
    // 40000 is -25536 as a signed 16-bit number, which puts it below the system ids and so with
    // the module's.
    const Case cases[] = {
        {30000, ui::kModuleCursorBit | 30000}, // the module's
        {30001, ui::kNoCursor},                // a system cursor id, and the system has none of that id
        {32512, 32512},                        // the system arrow
        {40000, ui::kModuleCursorBit | 40000}, // negative as a 16-bit number: the module's
        {29999, ui::kNoCursor},                // the module has none
    };
    for (const Case& c : cases) {
        const ui::CursorHandle before = screen.Cursor();
        const ui::CursorHandle previous = SetCursorById(c.id);
        // A cursor that cannot be loaded must leave the current one in place, and the result is
        // then kNoCursor instead of the previous cursor.
        if (c.loaded == ui::kNoCursor) {
            EXPECT_EQ(previous, ui::kNoCursor) << c.id;
            EXPECT_EQ(screen.Cursor(), before) << c.id;
        } else {
            EXPECT_EQ(previous, before) << c.id;
            EXPECT_EQ(screen.Cursor(), c.loaded) << c.id;
        }
    }
    // Three hides take the count from 0 to -3, so a single show would not make the arrow visible
    // again.
    for (int i = 0; i < 3; ++i)
        screen.ShowCursor(false);
    ShowArrowCursor();
    EXPECT_EQ(screen.CursorCount(), 0);
    EXPECT_EQ(screen.Cursor(), static_cast<ui::CursorHandle>(ui::kCursorArrow));
}

TEST_F(DialogHelpers, LastWin32ErrorIsShownWithTheSystemMessage) {
    struct Case {
        int error;
        const char16_t* text;
    };
    // The system's message is added after a colon. 99999 has no message, so the given text stands
    // alone without the colon.
    const Case cases[] = {{2, u"Cannot open: The system cannot find the file specified."},
                          {87, u"Cannot open: The parameter is incorrect."},
                          {99999, u"Cannot open"}};
    for (const Case& c : cases) {
        // Boxes from earlier cases would stay in the list, and both the size check and index 0
        // depend on it holding just this one.
        ui::Headless().messageBoxes.clear();
        compat::SetLastError(c.error);
        ShowLastWin32Error(u"Cannot open");
        ASSERT_EQ(ui::Headless().messageBoxes.size(), 1u);
        const ui::MessageBoxRequest& r = ui::Headless().messageBoxes[0].request;
        EXPECT_EQ(r.text, c.text) << c.error;
        EXPECT_EQ(r.caption, u"Error");
        EXPECT_EQ(r.owner, ui::kNoWindow);
        EXPECT_EQ(r.style & ui::MB_ICONMASK, ui::MB_ICONINFORMATION);
    }
}

// The picker is a file dialog used to choose a folder: the controls for file names and types are
// hidden, and a fixed name fills the hidden edit field so that the dialog can close with OK.
TEST_F(DialogHelpers, FolderPickerHidesTheFileControlsAndClosesOnTheFolder) {
    struct Case {
        const char16_t* title;
        int answer;
        const char16_t* caption;
    };
    const Case cases[] = {{u"", ui::IDOK, u"Select Directory"},
                          {u"Pick a folder", ui::IDCANCEL, u"Pick a folder"}};
    for (const Case& c : cases) {
        ui::Headless().Reset();
        // DoModal takes its answer from this queue, so the answer has to be there before the call.
        ui::Headless().answers.push_back({c.answer});
        CDirPickDlg picker(true, u"", u"", 0, u"All files|*.*||", ui::kNoWindow);
        picker.title = c.title;
        picker.folder = u"C:\\data";
        EXPECT_EQ(picker.DoModal(), c.answer);
        ASSERT_EQ(ui::Headless().fileDialogs.size(), 1u);
        const ui::ShownFileDialog& d = ui::Headless().fileDialogs[0];
        EXPECT_EQ(d.caption, c.caption);
        EXPECT_EQ(d.focusId, ui::kFolderListId);
        // Centred on the desktop of 1024 by 768 pixels.
        EXPECT_EQ(d.rect.left + d.rect.right, 1024);
        EXPECT_EQ(d.rect.top + d.rect.bottom, 768);
        for (const ui::WindowState& control : d.controls) {
            const bool hidden = control.id == ui::kFileTypeLabelId || control.id == ui::kFileNameLabelId ||
                                control.id == ui::kFileNameEditId || control.id == ui::kFileListId ||
                                control.id == ui::kFileTypeComboId;
            EXPECT_EQ(control.visible, !hidden) << control.id;
            if (control.id == ui::kFileNameEditId) {
                EXPECT_EQ(control.text, u"Junk");
            }
            if (control.id == ui::kFolderListId) {
                EXPECT_EQ(control.currentSelection, 0); // the first paint
            }
        }
        // After OK the path still ends with the fixed name "Junk", so a caller who wants the
        // folder has to drop that last part. After Cancel the path is empty, even though a folder
        // was set beforehand.
        EXPECT_EQ(picker.PathName(), c.answer == ui::IDOK ? u"C:\\data\\Junk" : u"");
    }
}

} // namespace
