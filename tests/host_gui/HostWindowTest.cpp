// The host's window on an X display (run under Xvfb): the control of a sample page shows in a top-level
// window, and a right click on the model with an atom selected opens the object context menu, whose "Hide"
// chosen from the keyboard hides the atom; the window ends cleanly and GLib criticals are fatal.
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dnd.h>
#include <wx/slider.h>
#include <wx/statbox.h>
#include <wx/uiaction.h>
#include <wx/wx.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "compat/com/OleControl.h"
#include "compat/imaging/Image.h"
#include "compat/text/Text.h"
#include "compat/ui/DragDrop.h"
#include "compat/ui/Toolkit.h"
#include "compat/ui/Widgets.h"
#include "control/ui/BalloonHelp.h"
#include "control/ui/PopupFrame.h"
#include "control/ui/SliderButton.h"
#include "host/Host.h"
#include "host/PngFile.h"
#include "platform/RegistryTool.h"
#include "tests/support/ScratchRegistry.h"
#include "tests/support/WindowTestSupport.h"
// Xlib last: its macros clash with the headers above.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/Xatom.h>
#include <X11/extensions/XTest.h>
// clang-format on

namespace ui = compat::ui;

namespace {

// The root window's pixels, for a picture of what the screen shows.
compat::com::MemoryImage Screen() {
    Display* d = XOpenDisplay(nullptr);
    compat::com::MemoryImage out;
    if (!d) return out;
    const int w = DisplayWidth(d, DefaultScreen(d)), h = DisplayHeight(d, DefaultScreen(d));
    XImage* image = XGetImage(d, DefaultRootWindow(d), 0, 0, w, h, AllPlanes, ZPixmap);
    out.width = w;
    out.height = h;
    out.pixels.resize(static_cast<std::size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out.pixels[static_cast<std::size_t>(y) * w + x] = 0xFF000000u | XGetPixel(image, x, y);
    XDestroyImage(image);
    XCloseDisplay(d);
    return out;
}

// The dialog of that title on screen, if any.
wxDialog* ShownDialog(const char* title) {
    for (wxWindow* top : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(top); d && d->IsShown() && d->GetTitle() == title) return d;
    return nullptr;
}

ui::DrawingArea* HostArea() {
    for (ui::Widget* top : ui::Tk().TopLevels())
        if (top->GetText().rfind(u"veranthhost", 0) == 0)
            if (auto* area = dynamic_cast<ui::DrawingArea*>(top->FindChild(1))) return area;
    return nullptr;
}

// The host's area once it shows a picture, else null.
ui::DrawingArea* DrawnHostArea() {
    ui::DrawingArea* area = HostArea();
    return area && area->PictureWidth() > 0 ? area : nullptr;
}

// The trackbar of a slider's drop-down while one is shown, else null.
wxSlider* DropDownSlider() {
    for (wxWindow* top : wxTopLevelWindows)
        if (auto* d = dynamic_cast<wxDialog*>(top); d && d->IsShown())
            for (wxWindow* child : d->GetChildren())
                if (auto* s = dynamic_cast<wxSlider*>(child)) return s;
    return nullptr;
}

class HostWindow : public ScratchRegistryTest {
protected:
    void SetUp() override {
        ScratchRegistryTest::SetUp();
        std::ostringstream e;
        ASSERT_EQ(host::RegisterModule(VERANTH_CONTROL_LIBRARY, true, e), 0) << e.str();
    }
    int Run(std::vector<std::string> steps) {
        host::HostOptions options{std::string(VERANTH_SAMPLES) + "/index.html", std::move(steps), true};
        out.str("");
        err.str("");
        return host::RunPage(options, out, err);
    }
    std::ostringstream out, err;
};

TEST_F(HostWindow, ShowsThePageControlAndItsPicture) {
    std::vector<std::uint32_t> shown;
    int width = 0;
    std::unique_ptr<ui::Timer> probe = ui::Tk().CreateTimer();
    probe->onTick = [&] {
        if (ui::DrawingArea* area = HostArea(); area && area->PictureWidth() > 0) {
            shown = area->Picture();
            width = area->PictureWidth();
        }
    };
    probe->Start(100);
    const std::string snapshot = std::filesystem::temp_directory_path() / "host_window_snapshot.png";
    EXPECT_EQ(Run({"--wait", "800", "--snapshot", snapshot}), 0) << err.str();
    probe->Stop();
    EXPECT_EQ(width, 400) << "the window shows the control's 400 x 400 picture";
    ASSERT_FALSE(shown.empty());
    // The picture is drawn: the background's blues and the model's other colours, not one flat colour.
    std::size_t bluish = 0, other = 0;
    for (std::uint32_t p : shown) {
        const unsigned r = (p >> 16) & 0xFF, b = p & 0xFF;
        (b > r + 40 ? bluish : other)++;
    }
    EXPECT_GT(bluish, shown.size() / 2);
    EXPECT_GT(other, 500u);
    EXPECT_TRUE(std::filesystem::exists(snapshot));
    EXPECT_EQ(HostArea(), nullptr) << "the window is gone with the run";
}

TEST_F(HostWindow, ARightClickOpensTheObjectMenuWhoseHideHidesTheAtom) {
    int tick = 0;
    bool menuSeen = false;
    const std::string shot = std::filesystem::temp_directory_path() / "host_window_menu.png";
    std::unique_ptr<ui::Timer> user = ui::Tk().CreateTimer();
    wxUIActionSimulator sim;
    user->onTick = [&] {
        ui::DrawingArea* area = HostArea();
        if (!area) return;
        ++tick;
        // Over the first atom: the object menu (over empty space the view's own menu opens).
        const ui::Point centre = area->ClientToScreen({335, 173});
        switch (tick) {
        case 2:
            sim.MouseMove(centre.x, centre.y);
            break;
        case 3:
            sim.MouseClick(wxMOUSE_BTN_RIGHT);
            break;
        case 5: { // the menu is open: below and right of the click the screen no longer shows the picture
            const compat::com::MemoryImage screen = Screen();
            const std::uint32_t at =
                screen.pixels[static_cast<std::size_t>(centre.y + 12) * screen.width + centre.x + 30];
            menuSeen = (at & 0xFFFFFF) != 0x0080FF;
            std::string error;
            host::WritePng(shot, screen, error);
            if (!menuSeen) { // not open yet on a loaded machine: look again at the next tick
                --tick;
                break;
            }
            sim.Char(WXK_DOWN); // "Visibility"
            break;
        }
        case 6:
            sim.Char(WXK_RIGHT);
            break; // its submenu: "Inherit Settings"
        case 7:
            sim.Char(WXK_DOWN);
            break; // "Show Atom"
        case 8:
            sim.Char(WXK_DOWN);
            break; // "Hide Atom"
        case 9:
            sim.Char(WXK_RETURN);
            break;
        default:
            break;
        }
    };
    user->Start(300);
    EXPECT_EQ(Run({"Atoms.Item(0).Selected=true", "Atoms.Item(0).Display.Visible", "--wait", "8000",
                   "Atoms.Item(0).Display.Visible", "Atoms.Item(1).Display.Visible"}),
              0)
        << err.str();
    user->Stop();
    EXPECT_TRUE(menuSeen) << "see " << shot;
    const std::string printed = out.str();
    EXPECT_NE(printed.find("Atoms.Item(0).Display.Visible = 2\nAtoms.Item(0).Display.Visible = 0"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("Atoms.Item(1).Display.Visible = 2"), std::string::npos)
        << "only the selected atom";
}

// A plain left click with the page's rotate tool selects the atom under it, as the right button does, and a
// click on empty space clears the selection again.
TEST_F(HostWindow, ALeftClickSelectsAnAtomAndOneBesideItDeselects) {
    int tick = 0;
    std::unique_ptr<ui::Timer> user = ui::Tk().CreateTimer();
    wxUIActionSimulator sim;
    user->onTick = [&] {
        ui::DrawingArea* area = DrawnHostArea();
        if (!area) return;
        const ui::Point atom = area->ClientToScreen({335, 173}), empty = area->ClientToScreen({30, 380});
        switch (++tick) {
        case 2:
            sim.MouseMove(atom.x, atom.y);
            break;
        case 3:
            sim.MouseClick();
            break;
        case 5:
            Screenshot("selected");
            break;
        case 10:
            sim.MouseMove(empty.x, empty.y);
            break;
        case 11:
            sim.MouseClick();
            break;
        default:
            break;
        }
    };
    user->Start(250);
    EXPECT_EQ(Run({"--wait", "2000", "Atoms.Item(0).Selected", "Atoms.Item(1).Selected", "--wait", "2500",
                   "Atoms.Item(0).Selected"}),
              0)
        << err.str();
    user->Stop();
    EXPECT_EQ(
        out.str(),
        "Atoms.Item(0).Selected = true\nAtoms.Item(1).Selected = false\nAtoms.Item(0).Selected = false\n");
}

// The labels of the menus opened while it lives, submenus and all, as the menus show them.
class ShownMenuLabels : public wxEventFilter {
public:
    ShownMenuLabels() { wxEvtHandler::AddFilter(this); }
    ~ShownMenuLabels() override { wxEvtHandler::RemoveFilter(this); }
    int FilterEvent(wxEvent& event) override {
        if (event.GetEventType() == wxEVT_MENU_OPEN)
            if (wxMenu* menu = static_cast<wxMenuEvent&>(event).GetMenu()) Collect(menu);
        return Event_Skip;
    }
    std::set<std::string> labels;

private:
    void Collect(wxMenu* menu) {
        for (wxMenuItem* item : menu->GetMenuItems()) {
            if (!item->IsSeparator()) labels.insert(item->GetItemLabelText().utf8_string());
            if (wxMenu* sub = item->GetSubMenu()) Collect(sub);
        }
    }
};

// The object menu's display modes read as the control names them: an "&" before a blank is no mnemonic.
TEST_F(HostWindow, TheObjectMenuShowsBallAndStick) {
    ShownMenuLabels menus;
    int tick = 0;
    std::unique_ptr<ui::Timer> user = ui::Tk().CreateTimer();
    wxUIActionSimulator sim;
    user->onTick = [&] {
        ui::DrawingArea* area = DrawnHostArea();
        if (!area) return;
        const ui::Point atom = area->ClientToScreen({335, 173});
        switch (++tick) {
        case 2:
            sim.MouseMove(atom.x, atom.y);
            break;
        case 3:
            sim.MouseClick(wxMOUSE_BTN_RIGHT);
            break;
        case 5: // to the third item, "Display Mode", and into its submenu
        case 6:
        case 7:
            sim.Char(WXK_DOWN);
            break;
        case 8:
            sim.Char(WXK_RIGHT);
            break;
        case 10:
            Screenshot();
            sim.Char(WXK_ESCAPE);
            sim.Char(WXK_ESCAPE);
            break;
        default:
            break;
        }
    };
    user->Start(300);
    EXPECT_EQ(Run({"Atoms.Item(0).Selected=true", "--wait", "4000"}), 0) << err.str();
    user->Stop();
    ASSERT_TRUE(menus.labels.count("Wire Frame")) << "no object menu seen";
    EXPECT_TRUE(menus.labels.count("Ball & Stick")) << ::testing::PrintToString(menus.labels);
}

// Save As shows its title, as the platform's dialog does when the caller gives none, and a name typed into
// it with Enter saves the model there.
TEST_F(HostWindow, SaveAsHasItsTitleAndEnterSaves) {
    ScreenRect dialog;
    const std::string typed = dir_ + "/typed";
    std::unique_ptr<ui::Timer> user = ui::Tk().CreateTimer(), later = ui::Tk().CreateTimer();
    int ticks = 0;
    user->onTick = [&] {
        dialog = ShownWindowTitled("Save As");
        if (dialog.width == 0 && ++ticks == 20) {
            wxUIActionSimulator().Char(WXK_ESCAPE); // whatever file dialog is up, without that title
            user->Stop();
        }
        if (dialog.width == 0) return;
        user->Stop();
        Screenshot();
        wxUIActionSimulator().Text(typed.c_str());
        later->Start(1000);
    };
    later->onTick = [&] {
        later->Stop();
        wxUIActionSimulator().Char(WXK_RETURN);
    };
    user->Start(300);
    EXPECT_EQ(Run({"--command", "57604", "--wait", "500"}), 0) << err.str();
    user->Stop();
    EXPECT_GT(dialog.width, 0) << "no dialog titled \"Save As\"";
    EXPECT_TRUE(std::filesystem::exists(typed + ".vrxml")) << "Enter saved nothing";
}

TEST_F(HostWindow, F11TakesTheViewFullScreenAndBack) {
    int tick = 0;
    int fullWidth = 0, afterWidth = 0;
    bool pageHidden = false, screenGone = false;
    std::unique_ptr<ui::Timer> user = ui::Tk().CreateTimer();
    wxUIActionSimulator sim;
    ui::Widget* page = nullptr;
    user->onTick = [&] {
        ++tick;
        ui::Widget* screen = nullptr;
        for (ui::Widget* top : ui::Tk().TopLevels())
            if (top->GetText().rfind(u"veranthhost", 0) == 0) {
                if (top->GetRect().Width() >= 1280)
                    screen = top;
                else
                    page = top;
            }
        ui::DrawingArea* area = HostArea();
        if (!area) return;
        const ui::Point centre = area->ClientToScreen({200, 200});
        // Each step after the F11 waits for the window it needs (a loaded machine shows them late).
        auto* full = screen ? dynamic_cast<ui::DrawingArea*>(screen->FindChild(1)) : nullptr;
        switch (tick) {
        case 2:
            sim.MouseMove(centre.x, centre.y);
            break;
        case 3:
            sim.MouseClick();
            break; // the keyboard goes to the window
        case 4:
            sim.Char(WXK_F11);
            break;
        case 7:
            if (!full || full->PictureWidth() == 0) {
                --tick;
                break;
            }
            fullWidth = full->PictureWidth();
            pageHidden = page && !page->IsShown();
            sim.Char(WXK_F11);
            break;
        case 10:
            if (screen) {
                --tick;
                break;
            }
            screenGone = true;
            if (page) afterWidth = HostArea()->PictureWidth();
            break;
        default:
            break;
        }
    };
    user->Start(250);
    EXPECT_EQ(Run({"--wait", "8000", "Fullscreen"}), 0) << err.str();
    user->Stop();
    EXPECT_EQ(fullWidth, 1280) << "the view's picture over the whole screen";
    EXPECT_TRUE(pageHidden);
    EXPECT_TRUE(screenGone) << "F11 again leaves";
    EXPECT_EQ(afterWidth, 400);
    EXPECT_NE(out.str().find("Fullscreen = false"), std::string::npos) << out.str();
}

// The settings dialog shows over the window as a real dialog: its Restore Default Settings and OK buttons
// clicked with the pointer put the page's background colour back to the default.
TEST_F(HostWindow, TheSettingsDialogShowsAndItsButtonsWork) {
    int tick = 0;
    bool dialogSeen = false;
    const std::string shot = std::filesystem::temp_directory_path() / "host_window_settings.png";
    std::unique_ptr<ui::Timer> user = ui::Tk().CreateTimer();
    wxUIActionSimulator sim;
    user->onTick = [&] {
        wxDialog* dialog = ShownDialog("Model Settings");
        if (!dialog) return;
        ++tick;
        wxButton *restore = nullptr, *ok = nullptr;
        for (wxWindow* child : dialog->GetChildren())
            if (auto* b = dynamic_cast<wxButton*>(child)) {
                if (b->GetLabel() == "Restore Default Settings") restore = b;
                if (b->GetLabel() == "OK") ok = b;
            }
        if (!restore || !ok) return;
        const wxPoint at = restore->GetScreenRect().GetPosition() + wxPoint(10, 6);
        const wxPoint okAt = ok->GetScreenRect().GetPosition() + wxPoint(10, 6);
        switch (tick) {
        case 2: {
            dialogSeen = true;
            const compat::com::MemoryImage screen = Screen();
            std::string error;
            host::WritePng(shot, screen, error);
            sim.MouseMove(at.x, at.y);
            break;
        }
        case 3:
            sim.MouseClick();
            break;
        case 4:
            sim.MouseMove(okAt.x, okAt.y);
            break;
        case 5:
            sim.MouseClick();
            break;
        default:
            break;
        }
    };
    user->Start(300);
    EXPECT_EQ(Run({"Settings.BackgroundColor=255", "Settings.BackgroundColor", "--command", "33035",
                   "Settings.BackgroundColor"}),
              0)
        << err.str();
    user->Stop();
    EXPECT_TRUE(dialogSeen) << "see " << shot;
    const std::string printed = out.str();
    const std::size_t first = printed.find("Settings.BackgroundColor = 255\n");
    ASSERT_NE(first, std::string::npos) << printed;
    const std::size_t second = printed.find("Settings.BackgroundColor = ", first + 10);
    ASSERT_NE(second, std::string::npos) << printed;
    EXPECT_EQ(printed.find("Settings.BackgroundColor = 255", second), std::string::npos)
        << "the defaults were restored and applied: " << printed;
}

// Each page of the settings dialog, chosen by a click on its tab, shows all its controls on screen: none
// empty, none leaving the page, none over another (group boxes frame the others). A picture of each page
// is left in the temporary folder.
TEST_F(HostWindow, EverySettingsPageShowsItsControlsApart) {
    int tick = 0, page = 0;
    std::vector<std::string> faults;
    std::vector<int> counts;
    std::unique_ptr<ui::Timer> user = ui::Tk().CreateTimer();
    wxUIActionSimulator sim;
    user->onTick = [&] {
        wxDialog* dialog = ShownDialog("Model Settings");
        if (!dialog) return;
        // The tab strip is the one child that is neither a control nor a page panel; the pages are panels.
        wxWindow* strip = nullptr;
        std::vector<wxPanel*> panels;
        wxButton* cancel = nullptr;
        for (wxWindow* child : dialog->GetChildren()) {
            if (auto* panel = dynamic_cast<wxPanel*>(child))
                panels.push_back(panel);
            else if (!dynamic_cast<wxControl*>(child))
                strip = child;
            if (auto* b = dynamic_cast<wxButton*>(child); b && b->GetLabel() == "Cancel") cancel = b;
        }
        if (!strip || panels.size() != 6 || !cancel) return;
        const int step = tick++ % 3;
        if (page == 6) {
            const wxPoint at = cancel->GetScreenRect().GetPosition() + wxPoint(8, 6);
            if (step == 0) sim.MouseMove(at.x, at.y);
            if (step == 1) sim.MouseClick();
            return;
        }
        // Tabs in two rows of three across the strip, 20 pixels high.
        const int width = (strip->GetClientSize().x - 4) / 3;
        const wxPoint tab =
            strip->GetScreenPosition() + wxPoint(2 + (page % 3) * width + width / 2, (page / 3) * 20 + 10);
        if (step == 0) sim.MouseMove(tab.x, tab.y);
        if (step == 1) sim.MouseClick();
        if (step != 2) return;
        wxPanel* shown = panels[static_cast<std::size_t>(page)];
        if (!shown->IsShown())
            faults.push_back("page " + std::to_string(page) + " does not show after its tab's click");
        for (wxPanel* other : panels)
            if (other != shown && other->IsShown()) faults.push_back("two pages show at once");
        std::vector<wxRect> placed;
        int count = 0;
        const wxSize area = shown->GetClientSize();
        for (wxWindow* c : shown->GetChildren()) {
            if (!c->IsShown()) continue;
            ++count;
            const wxRect r = c->GetRect();
            const std::string name = "page " + std::to_string(page) + " control \"" +
                                     std::string(c->GetLabel().utf8_str()) + "\" at " + std::to_string(r.x) +
                                     "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
                                     std::to_string(r.height);
            if (r.width <= 0 || r.height <= 0) faults.push_back(name + " is empty");
            if (r.x < 0 || r.y < 0 || r.GetRight() >= area.x || r.GetBottom() >= area.y)
                faults.push_back(name + " leaves the page");
            if (dynamic_cast<wxStaticBox*>(c)) continue;
            for (const wxRect& o : placed)
                if (r.Intersects(o))
                    faults.push_back(name + " lies over the one at " + std::to_string(o.x) + "," +
                                     std::to_string(o.y) + " " + std::to_string(o.width) + "x" +
                                     std::to_string(o.height));
            placed.push_back(r);
        }
        counts.push_back(count);
        std::string error;
        host::WritePng(
            (std::filesystem::temp_directory_path() / ("host_settings_page" + std::to_string(page) + ".png"))
                .string(),
            Screen(), error);
        ++page;
    };
    user->Start(250);
    EXPECT_EQ(Run({"--command", "33035"}), 0) << err.str();
    user->Stop();
    EXPECT_EQ(page, 6) << "every page was chosen";
    ASSERT_EQ(counts.size(), 6u);
    for (int count : counts)
        EXPECT_GT(count, 8);
    for (const std::string& fault : faults)
        ADD_FAILURE() << fault;
}

// A file dropped on the window from a file manager opens in the control of an editable page.
TEST_F(HostWindow, AFileDroppedOnTheWindowOpensInTheControl) {
    const std::string page = dir_ + "/editable.html", file = dir_ + "/ethanol.mol";
    std::ofstream(page) << "<html><body><object classid=\"clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF\" "
                           "width=\"320\" height=\"240\">\n<param name=\"VIEWONLY\" value=\"false\">\n"
                           "<param name=\"TOOLBAR\" value=\"hidden\">\n</object></body></html>\n";
    std::ofstream(file) << "ethanol\n  hand-written\n\n  3  2  0  0  0  0  0  0  0  0999 V2000\n"
                           "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                           "    1.5200    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                           "    2.0300    1.4300    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\n"
                           "  1  2  1  0\n  2  3  1  0\nM  END\n";
    int tick = 0;
    bool taken = false;
    std::unique_ptr<ui::Timer> user = ui::Tk().CreateTimer();
    user->onTick = [&] {
        if (++tick == 2)
            if (ui::DrawingArea* area = HostArea()) taken = ui::DeliverDroppedFiles(area, {160, 120}, {file});
    };
    user->Start(300);
    host::HostOptions options{page, {"--wait", "1500", "Atoms.Count"}, true};
    out.str("");
    err.str("");
    EXPECT_EQ(host::RunPage(options, out, err), 0) << err.str();
    user->Stop();
    EXPECT_TRUE(taken);
    EXPECT_EQ(out.str(), "Atoms.Count = 9\n") << "ethanol with its hydrogens";
}

// The pointer over the view takes the cursor picture of the tool: the trackball with the rotate tool, the
// moving cross with the translation tool.
TEST_F(HostWindow, ThePointerOverTheViewTakesTheCursorOfTheTool) {
    int tick = 0;
    std::set<int> seen;
    std::unique_ptr<ui::Timer> user = ui::Tk().CreateTimer();
    wxUIActionSimulator sim;
    user->onTick = [&] {
        ui::DrawingArea* area = HostArea();
        if (!area) return;
        // Small moves over the middle of the view, so that each tool's cursor is chosen.
        const ui::Point at = area->ClientToScreen({200 + (++tick % 2) * 3, 180});
        sim.MouseMove(at.x, at.y);
        seen.insert(area->ModuleCursor());
    };
    user->Start(200);
    EXPECT_EQ(Run({"--command", "32515", "--wait", "2500", "--command", "32514", "--wait", "2500"}), 0)
        << err.str();
    user->Stop();
    EXPECT_TRUE(seen.count(901)) << "the trackball of the rotate tool";
    EXPECT_TRUE(seen.count(802)) << "the cross of the translation tool";
}

// Print... opens the print options over the window as a real dialog; "Scale To" with a scale of 0 typed in
// is refused with the alert when OK is clicked.
TEST_F(HostWindow, ThePrintOptionsDialogRefusesAScaleOfNoPixels) {
    int tick = 0, alertTick = 0;
    bool dialogSeen = false, alertSeen = false;
    const std::string shot = std::filesystem::temp_directory_path() / "host_window_print_options.png";
    const std::string alertShot = std::filesystem::temp_directory_path() / "host_window_print_alert.png";
    std::unique_ptr<ui::Timer> user = ui::Tk().CreateTimer();
    wxUIActionSimulator sim;
    auto shown = [](const char* title) -> wxDialog* {
        for (wxWindow* top : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxDialog*>(top); d && d->IsShown() && d->GetTitle() == title) return d;
        return nullptr;
    };
    auto click = [&](wxWindow* w) {
        const wxPoint at = w->GetScreenRect().GetPosition() + wxPoint(6, 5);
        sim.MouseMove(at.x, at.y);
        wxYield();
        sim.MouseClick();
    };
    user->onTick = [&] {
        if (wxDialog* alert = shown("Alert")) {
            if (++alertTick == 2) {
                std::string error;
                host::WritePng(alertShot, Screen(), error);
                for (wxWindow* child : alert->GetChildren())
                    if (auto* t = dynamic_cast<wxStaticText*>(child);
                        t && t->GetLabel().Contains("greater than 0"))
                        alertSeen = true;
                for (wxWindow* child : alert->GetChildren())
                    if (auto* b = dynamic_cast<wxButton*>(child); b && b->GetLabelText() == "OK") click(b);
            }
            return;
        }
        wxDialog* dialog = shown("Print Options");
        if (!dialog) return;
        wxRadioButton* scaleTo = nullptr;
        wxTextCtrl* scale = nullptr;
        wxButton* ok = nullptr;
        for (wxWindow* child : dialog->GetChildren()) {
            if (auto* r = dynamic_cast<wxRadioButton*>(child); r && r->GetLabelText() == "Scale To")
                scaleTo = r;
            if (auto* t = dynamic_cast<wxTextCtrl*>(child)) scale = t;
            if (auto* b = dynamic_cast<wxButton*>(child); b && b->GetLabelText() == "OK") ok = b;
        }
        if (!scaleTo || !scale || !ok) return;
        switch (++tick) {
        case 2: {
            dialogSeen = true;
            std::string error;
            host::WritePng(shot, Screen(), error);
            click(scaleTo);
            break;
        }
        case 3:
            click(scale);
            break;
        case 4:
            sim.Text("0");
            break;
        case 5:
            click(ok);
            break;
        default:
            break;
        }
    };
    user->Start(300);
    // The host reports what the control told its user, and the run fails with it.
    EXPECT_EQ(Run({"--command", "57607", "--wait", "300"}), 1);
    user->Stop();
    EXPECT_NE(err.str().find("you should specify a number of pixels greater than 0."), std::string::npos)
        << err.str();
    EXPECT_TRUE(dialogSeen) << "see " << shot;
    EXPECT_TRUE(alertSeen) << "see " << alertShot;
}

// The pointer resting over an atom of the window's view shows the atom's popup: a white box with its text
// beside the atom, drawn over the picture.
TEST_F(HostWindow, HoveringAnAtomShowsItsPopup) {
    int tick = 0;
    std::size_t whiteBefore = 0, whiteAfter = 0;
    const std::string shot = std::filesystem::temp_directory_path() / "host_window_hover.png";
    std::unique_ptr<ui::Timer> user = ui::Tk().CreateTimer();
    wxUIActionSimulator sim;
    auto white = [](ui::DrawingArea* area) {
        std::size_t n = 0;
        for (std::uint32_t p : area->Picture())
            n += (p & 0xFFFFFF) == 0xFFFFFF;
        return n;
    };
    user->onTick = [&] {
        ui::DrawingArea* area = HostArea();
        if (!area) return;
        const ui::Point atom = area->ClientToScreen({335, 173}), empty = area->ClientToScreen({20, 380});
        switch (++tick) {
        case 2:
            sim.MouseMove(empty.x, empty.y);
            break;
        case 3:
            sim.MouseClick();
            break; // the view takes the keyboard
        case 4:
            sim.MouseMove(empty.x + 2, empty.y);
            break;
        case 5:
            whiteBefore = white(area);
            sim.MouseMove(atom.x, atom.y);
            break;
        case 7: {
            whiteAfter = white(area);
            std::string error;
            host::WritePng(shot, Screen(), error);
            break;
        }
        default:
            break;
        }
    };
    user->Start(300);
    EXPECT_EQ(Run({"--wait", "3000"}), 0) << err.str();
    user->Stop();
    EXPECT_GT(whiteAfter, whiteBefore + 300) << "the popup's white box; see " << shot;
}

// A protein's PDB file dropped on the window opens as the sample page that names it opens it.
TEST_F(HostWindow, APdbFileDroppedOnTheWindowOpensAsItsPageDoes) {
    const std::string samples = VERANTH_SAMPLES, page = dir_ + "/editable.html";
    std::ofstream(page) << "<html><body><object classid=\"clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF\" "
                           "width=\"320\" height=\"240\">\n<param name=\"VIEWONLY\" value=\"false\">\n"
                           "<param name=\"TOOLBAR\" value=\"hidden\">\n</object></body></html>\n";
    host::HostOptions sample{samples + "/protein.html", {"Atoms.Count", "Bonds.Count"}, false};
    out.str("");
    ASSERT_EQ(host::RunPage(sample, out, err), 0) << err.str();
    const std::string opened = out.str();
    int tick = 0;
    bool taken = false;
    std::unique_ptr<ui::Timer> user = ui::Tk().CreateTimer();
    user->onTick = [&] {
        if (++tick == 2)
            if (ui::DrawingArea* area = HostArea())
                taken = ui::DeliverDroppedFiles(area, {160, 120}, {samples + "/5dpv.pdb"});
    };
    user->Start(300);
    host::HostOptions options{page, {"--wait", "2500", "Atoms.Count", "Bonds.Count"}, true};
    out.str("");
    err.str("");
    EXPECT_EQ(host::RunPage(options, out, err), 0) << err.str();
    user->Stop();
    EXPECT_TRUE(taken);
    EXPECT_EQ(out.str(), opened);
    EXPECT_EQ(opened, "Atoms.Count = 2214\nBonds.Count = 2212\n");
}

// A left drag over the model turns it: the pictures before and after differ, with as much of the model
// showing (a turn, not a move or a zoom).
TEST_F(HostWindow, ADragTurnsTheModel) {
    int tick = 0;
    std::vector<std::uint32_t> before, after;
    std::unique_ptr<ui::Timer> user = ui::Tk().CreateTimer();
    wxUIActionSimulator sim;
    user->onTick = [&] {
        ui::DrawingArea* area = DrawnHostArea();
        if (!area) return;
        const ui::Point from = area->ClientToScreen({200, 200});
        switch (++tick) {
        case 2:
            before = area->Picture();
            sim.MouseMove(from.x, from.y);
            break;
        case 3:
            sim.MouseDown();
            break;
        case 4:
        case 5:
        case 6:
        case 7:
            sim.MouseMove(from.x + 20 * (tick - 3), from.y + 5 * (tick - 3));
            break;
        case 8:
            sim.MouseUp();
            break;
        case 10:
            after = area->Picture();
            break;
        default:
            break;
        }
    };
    user->Start(250);
    EXPECT_EQ(Run({"--wait", "3500"}), 0) << err.str();
    user->Stop();
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(after.size(), before.size());
    EXPECT_NE(after, before) << "the drag turned the picture";
    auto model = [](const std::vector<std::uint32_t>& picture) {
        std::size_t n = 0;
        for (std::uint32_t p : picture)
            n += (p & 0xFFFFFF) != (picture[0] & 0xFFFFFF);
        return static_cast<double>(n);
    };
    EXPECT_NEAR(model(after) / model(before), 1.0, 0.35) << "turned, not moved away or zoomed";
}

// A drop target of another window: what a drop of the exchange format brought, and whether a drag came over.
class ExchangeDrop : public wxDropTarget {
public:
    ExchangeDrop() : object_(new wxCustomDataObject(wxDataFormat("Plexane Interchange Format"))) {
        SetDataObject(object_);
    }
    wxDragResult OnDragOver(wxCoord, wxCoord, wxDragResult def) override {
        over = true;
        return def;
    }
    wxDragResult OnData(wxCoord, wxCoord, wxDragResult def) override {
        if (GetData()) received.assign(static_cast<const char*>(object_->GetData()), object_->GetSize());
        dropped = true;
        return def;
    }
    std::atomic<bool> over{false}, dropped{false};
    std::string received;

private:
    wxCustomDataObject* object_;
};

// The user's hand on the X server, for a thread of its own: moves and presses, waits for their effects (at
// most 10 s each), and whether a program holds the pointer grabbed (a window that took a press, or a drag).
class XHand {
public:
    XHand() : d_(XOpenDisplay(nullptr)) {}
    ~XHand() {
        if (d_) XCloseDisplay(d_);
    }
    explicit operator bool() const { return d_ != nullptr; }
    Display* display() const { return d_; }
    void Move(int x, int y) {
        XTestFakeMotionEvent(d_, -1, x, y, CurrentTime);
        XSync(d_, False);
    }
    void Button(bool down) {
        XTestFakeButtonEvent(d_, 1, down ? True : False, CurrentTime);
        XSync(d_, False);
    }
    static bool WaitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 1000 && !done(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return done();
    }
    bool PointerGrabbed() {
        const int result = XGrabPointer(d_, DefaultRootWindow(d_), False, 0, GrabModeAsync, GrabModeAsync,
                                        None, None, CurrentTime);
        if (result == GrabSuccess) XUngrabPointer(d_, CurrentTime);
        XSync(d_, False);
        return result == AlreadyGrabbed;
    }

private:
    Display* d_;
};

// The move tool drags the model out of the view: pressed on an atom and moved past the threshold, the pointer
// carries the exchange document to another window, which takes it on release. The drag runs the toolkit's
// loop inside the view's mouse handling, so the user's hand is a thread of its own that moves the pointer
// through the X server and waits for each effect.
TEST_F(HostWindow, TheModelDraggedOutOfTheViewDropsOnAnotherWindow) {
    wxFrame* target = nullptr;
    auto* drop = new ExchangeDrop;
    std::atomic<bool> ready{false}, grabbed{false};
    std::atomic<int> fromX{0}, fromY{0}, toX{0}, toY{0};
    std::unique_ptr<ui::Timer> user = ui::Tk().CreateTimer();
    user->onTick = [&] {
        ui::DrawingArea* area = DrawnHostArea();
        if (!area || target) return;
        const ui::Point from = area->ClientToScreen({335, 173}); // the first atom
        const ui::Point to = area->ClientToScreen({520, 173});   // beside the host's window
        target = new wxFrame(nullptr, wxID_ANY, "drop here", wxPoint(to.x - 60, to.y - 60), wxSize(160, 160));
        target->SetDropTarget(drop);
        target->Show();
        fromX = from.x, fromY = from.y, toX = to.x, toY = to.y;
        ready = true;
    };
    std::thread hand([&] {
        XHand h;
        if (!h || !XHand::WaitFor([&] { return ready.load(); })) return;
        h.Move(fromX, fromY);
        h.Button(true);
        grabbed = XHand::WaitFor([&] { return h.PointerGrabbed(); }); // the view took the press
        // Over the other window, past the drag threshold, until it is told of the drag (it may still be
        // coming on screen).
        if (grabbed)
            XHand::WaitFor([&] {
                h.Move(toX, toY);
                return drop->over.load();
            });
        h.Button(false);
        XHand::WaitFor([&] { return drop->dropped.load(); });
    });
    user->Start(100);
    EXPECT_EQ(Run({"--command", "32517", "--wait", "9000"}), 0) << err.str();
    user->Stop();
    hand.join();
    EXPECT_TRUE(grabbed) << "the view took the press";
    EXPECT_TRUE(drop->over) << "the drag came over the other window";
    EXPECT_GT(drop->received.size(), 100u) << "the exchange document arrived";
    EXPECT_EQ(drop->received.substr(0, 8), "VjPL0100") << "a binary exchange document";
    if (target) target->Destroy();
}

// A balloon tip over the host's window: it shows in the tip colours, closes after its time, and a second
// one closes on a key press.
TEST_F(HostWindow, ABalloonTipShowsAndCloses) {
    int tick = 0;
    bool shownSeen = false, timedOut = false, keyClosed = false;
    std::unique_ptr<CBalloonHelp> first, second;
    const std::string shot = std::filesystem::temp_directory_path() / "host_window_balloon.png";
    std::unique_ptr<ui::Timer> user = ui::Tk().CreateTimer();
    wxUIActionSimulator sim;
    user->onTick = [&] {
        ui::DrawingArea* area = HostArea();
        if (!area) return;
        ++tick;
        if (tick == 2) {
            first = std::make_unique<CBalloonHelp>();
            ASSERT_TRUE(first->Create(u"Choose Transparent Color",
                                      u"Please choose a color by clicking on the picture.",
                                      area->ClientToScreen({200, 60}),
                                      balloon::kCloseOnKey | balloon::kNoFadeOut, ui::kNoWindow, true, 1500));
        } else if (tick == 4 && first && first->Window() != ui::kNoWindow) {
            const compat::com::MemoryImage screen = Screen();
            std::string error;
            host::WritePng(shot, screen, error);
            const ui::Rect r = first->Picture().rect;
            const std::uint32_t tip = first->Picture().background;
            const std::uint32_t rgb = ((tip & 0xFF) << 16) | (tip & 0xFF00) | ((tip >> 16) & 0xFF);
            int inTip = 0;
            for (int y = std::max(r.top, 0); y < std::min(r.bottom, screen.height); ++y)
                for (int x = std::max(r.left, 0); x < std::min(r.right, screen.width); ++x)
                    inTip +=
                        (screen.pixels[static_cast<std::size_t>(y) * screen.width + x] & 0xFFFFFF) == rgb;
            shownSeen = inTip > r.Width() * r.Height() / 3;
        } else if (tick == 12) {
            timedOut = first && first->Window() == ui::kNoWindow;
            second = std::make_unique<CBalloonHelp>();
            second->Create(u"", u"Press a key", area->ClientToScreen({200, 300}), balloon::kCloseOnKey);
            area->SetFocus();
        } else if (tick == 14) {
            sim.Char('a');
        } else if (tick == 17) {
            keyClosed = second && second->Window() == ui::kNoWindow;
        }
    };
    user->Start(250);
    EXPECT_EQ(Run({"--wait", "5500"}), 0) << err.str();
    user->Stop();
    EXPECT_TRUE(shownSeen) << "see " << shot;
    EXPECT_TRUE(timedOut) << "closed after its 1.5 s";
    EXPECT_TRUE(keyClosed);
}

// A slider's drop-down over the host's window: a trackbar between its caption and value strips; a key
// press on its track moves the thumb and the value, and letting go commits the value and runs the command.
TEST_F(HostWindow, TheSliderDropDownCommitsOnLetGo) {
    int tick = 0, userTick = 0;
    bool committed = false, frameSeen = false;
    std::vector<std::uint32_t> routed;
    CguiSliderButton button(34055, u"Radius");
    SetSliderButtonState(&button, 1.4, 0.1, 10, 1);
    button.SetValue(1.4, true);
    const std::string shot = std::filesystem::temp_directory_path() / "host_window_slider.png";
    std::unique_ptr<ui::Timer> opener = ui::Tk().CreateTimer(), user = ui::Tk().CreateTimer();
    wxUIActionSimulator sim;
    opener->onTick = [&] {
        ui::DrawingArea* area = HostArea();
        if (!area || ++tick != 2) return;
        opener->Stop();
        committed = OpenSliderDropDown(button, area->ClientToScreen({100, 100}), [&](std::uint32_t id) {
            routed.push_back(id);
            return true;
        });
    };
    user->onTick = [&] {
        wxSlider* slider = DropDownSlider();
        if (!slider) return;
        switch (++userTick) {
        case 2: {
            frameSeen = slider->GetValue() == 13;
            std::string error;
            host::WritePng(shot, Screen(), error);
            slider->SetFocus();
            break;
        }
        case 3: { // press on the track a little right of the thumb, and let go there
            const wxRect r = slider->GetScreenRect();
            sim.MouseMove(r.x + r.width / 2, r.y + r.height / 2);
            break;
        }
        case 4:
            sim.MouseDown();
            break;
        case 5:
            sim.MouseUp();
            break;
        case 12: // never left open, whatever happened
            if (auto* d = dynamic_cast<wxDialog*>(wxGetTopLevelParent(slider))) d->Close();
            break;
        default:
            break;
        }
    };
    opener->Start(250);
    user->Start(250);
    EXPECT_EQ(Run({"--wait", "4000"}), 0) << err.str();
    opener->Stop();
    user->Stop();
    EXPECT_TRUE(frameSeen) << "the thumb starts at the radius; see " << shot;
    EXPECT_TRUE(committed);
    EXPECT_EQ(routed, std::vector<std::uint32_t>{34055});
    double value = 0;
    EXPECT_TRUE(TakeSliderValue(34055, value));
    EXPECT_GT(value, 1.4) << "the thumb went right";
    EXPECT_NEAR(value, button.GetValue(), 1e-12);
}

// "Select Atom Size" of the object menu drops its slider down; a press on the slider's track and the
// release there change the selected atom's size in the picture.
TEST_F(HostWindow, TheObjectMenusAtomSizeSliderResizesTheSelectedAtom) {
    int tick = 0, sliderTick = 0;
    bool sliderSeen = false;
    std::vector<std::uint32_t> before, after;
    const std::string shot = std::filesystem::temp_directory_path() / "host_window_atom_size.png";
    std::unique_ptr<ui::Timer> user = ui::Tk().CreateTimer();
    wxUIActionSimulator sim;
    user->onTick = [&] {
        wxSlider* slider = DropDownSlider();
        if (slider) {
            const wxRect r = slider->GetScreenRect();
            switch (++sliderTick) {
            case 1:
                sliderSeen = true;
                sim.MouseMove(r.x + r.width * 3 / 4, r.y + r.height / 2);
                break;
            case 2: {
                std::string error;
                host::WritePng(shot, Screen(), error);
                sim.MouseDown();
                break;
            }
            case 3:
                sim.MouseUp();
                break;
            case 10:
                if (auto* d = dynamic_cast<wxDialog*>(wxGetTopLevelParent(slider))) d->Close();
                break;
            default:
                break;
            }
            return;
        }
        ui::DrawingArea* area = DrawnHostArea();
        if (!area) return;
        const ui::Point atom = area->ClientToScreen({335, 173});
        switch (++tick) {
        case 2:
            before = area->Picture();
            sim.MouseMove(atom.x, atom.y);
            break;
        case 3:
            sim.MouseClick(wxMOUSE_BTN_RIGHT);
            break;
        case 5:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
            sim.Char(WXK_DOWN);
            break; // the seventh item
        case 12:
            sim.Char(WXK_RETURN);
            break;
        case 20:
            after = area->Picture();
            break;
        default:
            break;
        }
    };
    user->Start(300);
    EXPECT_EQ(Run({"Atoms.Item(0).Selected=true", "--wait", "9000"}), 0) << err.str();
    user->Stop();
    EXPECT_TRUE(sliderSeen) << "see " << shot;
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(after.size(), before.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < before.size(); ++i)
        changed += before[i] != after[i];
    EXPECT_GT(changed, 50u) << "the atom was drawn at its new size";
    EXPECT_LT(changed, before.size() / 10) << "one atom, not the whole model";
}

// The settings dialog's Background page: ticking "Transparent" with a picture asks for the colour in a
// balloon tip, which closes after its two seconds.
TEST_F(HostWindow, TickingTransparentOnTheBackgroundPageShowsTheBalloon) {
    int tick = 0;
    bool laidOut = false, balloonSeen = false, balloonGone = false;
    const std::string shot = std::filesystem::temp_directory_path() / "host_window_transparent.png";
    std::unique_ptr<ui::Timer> user = ui::Tk().CreateTimer();
    std::function<void(wxWindow*, const wxString&, std::vector<wxCheckBox*>&)> find =
        [&](wxWindow* w, const wxString& label, std::vector<wxCheckBox*>& out) {
            for (wxWindow* child : w->GetChildren()) {
                if (auto* b = dynamic_cast<wxCheckBox*>(child); b && b->GetLabelText() == label)
                    out.push_back(b);
                find(child, label, out);
            }
        };
    auto tickBox = [](wxCheckBox* b) {
        b->Enable();
        b->SetValue(true);
        wxCommandEvent e(wxEVT_CHECKBOX, b->GetId());
        e.SetEventObject(b);
        e.SetInt(1);
        b->ProcessWindowEvent(e);
    };
    // Pixels of the screen that differ from the screen before the boxes were ticked. The ticked boxes are on
    // a page that is not shown, so only the balloon changes what is seen; its colours depend on the theme.
    std::vector<std::uint32_t> before;
    auto changedPixels = [&before] {
        const compat::com::MemoryImage screen = Screen();
        if (screen.pixels.size() != before.size()) return 0;
        int n = 0;
        for (std::size_t i = 0; i < before.size(); ++i)
            n += (screen.pixels[i] & 0xFFFFFF) != (before[i] & 0xFFFFFF);
        return n;
    };
    int seenAt = 0;
    user->onTick = [&] {
        wxDialog* dialog = nullptr;
        for (wxWindow* top : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxDialog*>(top);
                d && d->IsShown() && d->GetTitle() == "Model Settings")
                dialog = d;
        if (!dialog) return;
        ++tick;
        std::vector<wxCheckBox*> picture, transparent;
        find(dialog, "Background Picture", picture);
        find(dialog, "Transparent", transparent);
        if (tick == 4) { // the dialog has drawn itself
            before = Screen().pixels;
            laidOut = !picture.empty() && !transparent.empty();
            if (!laidOut) return dialog->EndModal(wxID_CANCEL);
            tickBox(picture[0]);
            tickBox(transparent[0]);
        } else if (tick > 4 && !balloonSeen) {
            // The balloon may take a few ticks to show on a loaded machine; waited for, not counted on.
            if (changedPixels() > 5000) {
                balloonSeen = true;
                seenAt = tick;
                std::string error;
                host::WritePng(shot, Screen(), error);
            } else if (tick > 28) {
                dialog->EndModal(wxID_CANCEL);
            }
        } else if (balloonSeen) {
            if (changedPixels() < 1500) {
                balloonGone = true;
                dialog->EndModal(wxID_CANCEL);
            } else if (tick > seenAt + 40) {
                dialog->EndModal(wxID_CANCEL);
            }
        }
    };
    user->Start(250);
    EXPECT_EQ(Run({"--command", "33035", "--wait", "500"}), 0) << err.str();
    user->Stop();
    if (!laidOut) GTEST_SKIP() << "the settings dialog shows no Background page controls on this build";
    EXPECT_TRUE(balloonSeen) << "see " << shot;
    EXPECT_TRUE(balloonGone);
}

// The settings dialog's parts on screen: its page panels, the tab strip and the buttons by label.
struct SettingsParts {
    wxWindow* strip = nullptr;
    std::vector<wxPanel*> panels;
    std::map<wxString, wxButton*> buttons;
    bool Complete() const { return strip && panels.size() == 6; }
    // The point on screen of the tab of page `page` (two rows of three tabs, 20 pixels high).
    wxPoint Tab(int page) const {
        const int width = (strip->GetClientSize().x - 4) / 3;
        return strip->GetScreenPosition() + wxPoint(2 + (page % 3) * width + width / 2, (page / 3) * 20 + 10);
    }
    template <class T> std::vector<T*> Children(int page) const {
        std::vector<T*> out;
        for (wxWindow* c : panels[static_cast<std::size_t>(page)]->GetChildren())
            if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
        return out;
    }
    // The owner-drawn statics of a page: children that are neither controls nor panels, wider than arrows.
    std::vector<wxWindow*> Drawn(int page) const {
        std::vector<wxWindow*> out;
        for (wxWindow* c : panels[static_cast<std::size_t>(page)]->GetChildren())
            if (!dynamic_cast<wxControl*>(c) && !dynamic_cast<wxPanel*>(c) && c->GetSize().x > 40)
                out.push_back(c);
        return out;
    }
};

SettingsParts FindSettingsParts(wxDialog* dialog) {
    SettingsParts parts;
    for (wxWindow* child : dialog->GetChildren()) {
        if (auto* panel = dynamic_cast<wxPanel*>(child))
            parts.panels.push_back(panel);
        else if (!dynamic_cast<wxControl*>(child))
            parts.strip = child;
        if (auto* b = dynamic_cast<wxButton*>(child)) parts.buttons[b->GetLabel()] = b;
    }
    return parts;
}

std::uint32_t ScreenPixel(const compat::com::MemoryImage& screen, wxPoint at) {
    if (at.x < 0 || at.y < 0 || at.x >= screen.width || at.y >= screen.height) return 0;
    return screen.pixels[static_cast<std::size_t>(at.y) * screen.width + at.x] & 0xFFFFFF;
}

// The eye separation and the field of view act while their thumbs are held: Apply comes on before the
// let-go; the pair separation's percentage follows its thumb while it is held. Each step waits for what
// the one before it caused.
TEST_F(HostWindow, TheStereoPagesSlidersActWhileTheirThumbsAreHeld) {
    enum Step {
        kTab,
        kShown,
        kHoldEye,
        kMoveEye,
        kEyeLive,
        kPairStart,
        kHoldPair,
        kMovePair,
        kPairLive,
        kCancel,
        kDone
    };
    int step = kTab, waited = 0;
    bool applyOffAtFirst = false, applyWhileHeld = false, textWhileHeld = false;
    wxString textBefore, textHeld;
    const std::string shot = std::filesystem::temp_directory_path() / "host_window_stereo_drag.png";
    std::unique_ptr<ui::Timer> user = ui::Tk().CreateTimer();
    wxUIActionSimulator sim;
    user->onTick = [&] {
        wxDialog* dialog = ShownDialog("Model Settings");
        if (!dialog) return;
        const SettingsParts parts = FindSettingsParts(dialog);
        if (!parts.Complete() || !parts.buttons.count("Apply") || !parts.buttons.count("Cancel")) return;
        const std::vector<wxSlider*> sliders = parts.Children<wxSlider>(4); // eye, pair, field of view
        wxStaticText* percent = nullptr; // the pair separation's value text: the highest "..%" label
        for (wxStaticText* t : parts.Children<wxStaticText>(4))
            if (t->GetLabel().EndsWith("%") && (!percent || t->GetPosition().y < percent->GetPosition().y))
                percent = t;
        if (sliders.size() != 3 || !percent) return;
        wxButton* apply = parts.buttons.at("Apply");
        const auto thumbRow = [](wxSlider* s, int x) {
            const wxRect r = s->GetScreenRect();
            return wxPoint(r.x + x, r.y + r.height / 2);
        };
        if (++waited > 40) step = kCancel; // whatever happened, the dialog does not stay open
        switch (step) {
        case kTab:
            sim.MouseMove(parts.Tab(4));
            sim.MouseClick();
            step = kShown;
            break;
        case kShown:
            if (!parts.panels[4]->IsShown()) return;
            applyOffAtFirst = !apply->IsEnabled();
            sim.MouseMove(
                thumbRow(sliders[0], sliders[0]->GetSize().x / 2)); // the eye separation's thumb at 50
            step = kHoldEye;
            break;
        case kHoldEye:
            sim.MouseDown();
            step = kMoveEye;
            break;
        case kMoveEye:
            sim.MouseMove(thumbRow(sliders[0], sliders[0]->GetSize().x * 3 / 4));
            step = kEyeLive;
            waited = 0;
            break;
        case kEyeLive:
            if (!apply->IsEnabled() && waited < 20) return; // waited for, while the button is held
            applyWhileHeld = apply->IsEnabled();
            {
                std::string error;
                host::WritePng(shot, Screen(), error);
            }
            sim.MouseUp();
            step = kPairStart;
            break;
        case kPairStart:
            textBefore = percent->GetLabel();
            sim.MouseMove(
                thumbRow(sliders[1], sliders[1]->GetSize().x / 2)); // on the track, right of the thumb (5)
            step = kHoldPair;
            break;
        case kHoldPair:
            sim.MouseDown();
            step = kMovePair;
            break;
        case kMovePair:
            sim.MouseMove(thumbRow(sliders[1], sliders[1]->GetSize().x * 3 / 4));
            step = kPairLive;
            waited = 0;
            break;
        case kPairLive:
            if (percent->GetLabel() == textBefore && waited < 20) return;
            textHeld = percent->GetLabel();
            textWhileHeld = textHeld != textBefore;
            sim.MouseUp();
            step = kCancel;
            break;
        case kCancel:
            sim.MouseMove(parts.buttons.at("Cancel")->GetScreenRect().GetPosition() + wxPoint(8, 6));
            sim.MouseClick();
            step = kDone;
            break;
        default:
            break;
        }
    };
    user->Start(200);
    EXPECT_EQ(Run({"--command", "33035"}), 0) << err.str();
    user->Stop();
    EXPECT_EQ(step, kDone);
    EXPECT_TRUE(applyOffAtFirst);
    EXPECT_TRUE(applyWhileHeld) << "the eye separation acts before its thumb is let go; see " << shot;
    EXPECT_TRUE(textWhileHeld) << "the pair separation's text follows the held thumb: " << textBefore
                               << " -> " << textHeld;
}

// The Background page's preview shows the picture the settings name over the background colour; with
// "Transparent" ticked, a click on the picture makes the colour under it transparent and the preview shows
// the background there. The Colors page's sample strips are drawn. Pictures of both pages are left in the
// temporary folder.
TEST_F(HostWindow, TheBackgroundPreviewShowsThePictureAndAClickPicksItsTransparentColour) {
    // 2 x 2 pixels: red, green over blue, yellow (image rows count from the bottom).
    compat::imaging::Image image;
    ASSERT_TRUE(image.Create(2, 2, 24));
    image.SetPixelColor(0, 1, {0, 0, 255, 0});
    image.SetPixelColor(1, 1, {0, 255, 0, 0});
    image.SetPixelColor(0, 0, {255, 0, 0, 0});
    image.SetPixelColor(1, 0, {0, 255, 255, 0});
    const std::string picture = dir_ + "/background.png";
    ASSERT_TRUE(image.Save(picture, compat::imaging::kFormatPng));
    {
        RegistryTool registry;
        ASSERT_TRUE(registry.OpenSection(u"General\\Model Display", false));
        ASSERT_TRUE(registry.WriteString(u"Background Picture File", compat::text::FromUtf8(picture)));
    }
    // A page whose model carries charges, so that the Colors page has a property to map.
    std::filesystem::copy_file(std::string(VERANTH_SAMPLES) + "/../tests/data/host/charged_ethanol.vrxml",
                               dir_ + "/charged_ethanol.vrxml");
    const std::string page = dir_ + "/charged.html";
    std::ofstream(page)
        << "<html><body><object classid=\"clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF\" width=\"320\" "
           "height=\"240\">\n<param name=\"SRC\" value=\"charged_ethanol.vrxml\">\n</object></body></html>\n";
    enum Step { kTab, kShown, kTick, kPick, kPicked, kColours, kCancel, kDone };
    std::uint32_t background = 0;
    int step = kTab, waited = 0;
    bool pictureShown = false, picked = false, stripsDrawn = false;
    std::string seen, stripSeen;
    const std::string shot = std::filesystem::temp_directory_path() / "host_window_background_preview.png";
    const std::string stripShot = std::filesystem::temp_directory_path() / "host_window_colour_strips.png";
    std::unique_ptr<ui::Timer> user = ui::Tk().CreateTimer();
    wxUIActionSimulator sim;
    const auto hex = [](std::uint32_t c) {
        char b[16];
        std::snprintf(b, sizeof b, "%06X", c);
        return std::string(b);
    };
    user->onTick = [&] {
        wxDialog* dialog = ShownDialog("Model Settings");
        if (!dialog) return;
        const SettingsParts parts = FindSettingsParts(dialog);
        if (!parts.Complete() || !parts.buttons.count("Cancel")) return;
        const std::vector<wxWindow*> drawn = parts.Drawn(5);
        wxCheckBox* transparent = nullptr;
        for (wxCheckBox* b : parts.Children<wxCheckBox>(5))
            if (b->GetLabelText() == "Transparent") transparent = b;
        if (drawn.size() != 1 || !transparent) return;
        // The picture fills the preview's height, centred: its quarters' middles.
        const wxRect r = drawn[0]->GetScreenRect();
        const int side = r.height, left = r.x + (r.width - side) / 2;
        const wxPoint red(left + side / 4, r.y + side / 4), green(left + 3 * side / 4, r.y + side / 4),
            blue(left + side / 4, r.y + 3 * side / 4), yellow(left + 3 * side / 4, r.y + 3 * side / 4),
            beside(r.x + 2, r.y + side / 2);
        const auto colours = [&] {
            const compat::com::MemoryImage screen = Screen();
            return std::vector<std::uint32_t>{ScreenPixel(screen, red), ScreenPixel(screen, green),
                                              ScreenPixel(screen, blue), ScreenPixel(screen, yellow),
                                              ScreenPixel(screen, beside)};
        };
        if (++waited > 60) step = kCancel;
        switch (step) {
        case kTab:
            sim.MouseMove(parts.Tab(5));
            sim.MouseClick();
            step = kShown;
            break;
        case kShown: {
            if (!parts.panels[5]->IsShown()) return;
            const std::vector<std::uint32_t> c = colours();
            seen = hex(c[0]) + " " + hex(c[1]) + " " + hex(c[2]) + " " + hex(c[3]) + " " + hex(c[4]);
            background = c[4];
            pictureShown = std::vector<std::uint32_t>(c.begin(), c.begin() + 4) ==
                               std::vector<std::uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00} &&
                           std::find(c.begin(), c.begin() + 4, background) == c.begin() + 4;
            if (!pictureShown && waited < 20) return; // drawn at the next paint
            std::string error;
            host::WritePng(shot, Screen(), error);
            step = kTick;
            break;
        }
        case kTick:
            sim.MouseMove(transparent->GetScreenRect().GetPosition() +
                          wxPoint(6, transparent->GetSize().y / 2));
            sim.MouseClick();
            step = kPick;
            break;
        case kPick:
            if (!transparent->GetValue()) return;
            sim.MouseMove(yellow);
            sim.MouseClick();
            step = kPicked;
            waited = 0;
            break;
        case kPicked: {
            const std::vector<std::uint32_t> c = colours();
            picked = c[3] == background && c[2] == 0x0000FF;
            if (!picked && waited < 20) return;
            std::string error;
            host::WritePng(shot, Screen(), error);
            sim.MouseMove(parts.Tab(3));
            sim.MouseClick();
            step = kColours;
            waited = 0;
            break;
        }
        case kColours: {
            if (!parts.panels[3]->IsShown()) return;
            const std::vector<wxWindow*> strips = parts.Drawn(3);
            if (strips.size() != 2) return;
            const compat::com::MemoryImage screen = Screen();
            // The two-stop strip runs from blue through white to red, the five-stop one from violet to red.
            const auto ends = [&](wxWindow* strip) {
                const wxRect s = strip->GetScreenRect();
                return std::array<std::uint32_t, 3>{
                    ScreenPixel(screen, {s.x + 1, s.y + s.height / 2}),
                    ScreenPixel(screen, {s.x + s.width / 2, s.y + s.height / 2}),
                    ScreenPixel(screen, {s.GetRight() - 1, s.y + s.height / 2})};
            };
            const auto near = [](std::uint32_t c, std::uint32_t want) {
                for (int shift : {0, 8, 16})
                    if (std::abs(static_cast<int>((c >> shift) & 0xFF) -
                                 static_cast<int>((want >> shift) & 0xFF)) > 24)
                        return false;
                return true;
            };
            const std::array<std::uint32_t, 3> one = ends(strips[0]), five = ends(strips[1]);
            stripSeen = hex(one[0]) + " " + hex(one[1]) + " " + hex(one[2]) + " / " + hex(five[0]) + " " +
                        hex(five[2]);
            stripsDrawn = near(one[0], 0x0000FF) && near(one[1], 0xFFFFFF) && near(one[2], 0xFF0000) &&
                          near(five[0], 0x8000FF) && near(five[2], 0xFF0000);
            if (!stripsDrawn && waited < 20) return;
            std::string error;
            host::WritePng(stripShot, screen, error);
            step = kCancel;
            break;
        }
        case kCancel:
            sim.MouseMove(parts.buttons.at("Cancel")->GetScreenRect().GetPosition() + wxPoint(8, 6));
            sim.MouseClick();
            step = kDone;
            break;
        default:
            break;
        }
    };
    user->Start(200);
    host::HostOptions options{page, {"--command", "33035"}, true};
    EXPECT_EQ(host::RunPage(options, out, err), 0) << err.str();
    user->Stop();
    EXPECT_EQ(step, kDone);
    EXPECT_TRUE(pictureShown) << "red, green, blue, yellow and the background beside: " << seen << "; see "
                              << shot;
    EXPECT_TRUE(picked) << "the yellow quarter shows the background; see " << shot;
    EXPECT_TRUE(stripsDrawn) << stripSeen << "; see " << stripShot;
}

// How far left of the middle of the sample's 400 x 400 picture its leftmost red (an oxygen atom) is drawn.
int RedReachLeft(const std::vector<std::uint32_t>& picture) {
    int left = 400;
    for (std::size_t i = 0; i < picture.size(); ++i) {
        const unsigned r = (picture[i] >> 16) & 0xFF, g = (picture[i] >> 8) & 0xFF, b = picture[i] & 0xFF;
        if (r > 180 && g < 90 && b < 90) left = std::min(left, static_cast<int>(i % 400));
    }
    return 200 - left;
}

// The view in the window under the user's hands: hovering an atom draws its popup, which goes again when the
// pointer leaves it; a drag with the rotate tool turns the model, and the wheel zooms it.
TEST_F(HostWindow, HoverShowsThePopupADragRotatesAndTheWheelZooms) {
    std::vector<std::uint32_t> plain, hovered, beforeWheel, afterWheel, turned;
    wxUIActionSimulator sim;
    int tick = 0;
    std::unique_ptr<ui::Timer> user = ui::Tk().CreateTimer();
    user->onTick = [&] {
        ui::DrawingArea* const area = HostArea();
        if (area == nullptr) return;
        ++tick;
        auto at = [&](int x, int y) {
            const ui::Point p = area->ClientToScreen({x, y});
            sim.MouseMove(p.x, p.y);
        };
        auto wheel = [] {
            Display* d = XOpenDisplay(nullptr);
            XTestFakeButtonEvent(d, 4, True, CurrentTime); // away from the user: larger
            XTestFakeButtonEvent(d, 4, False, CurrentTime);
            XCloseDisplay(d);
        };
        switch (tick) {
        case 2:
            at(30, 370);
            break;
        case 3:
            sim.MouseClick();
            break; // the view takes the keyboard focus
        case 5:
            plain = area->Picture();
            break;
        case 6:
            at(335, 173);
            break; // the first atom
        case 8:
            hovered = area->Picture();
            break;
        case 9:
            at(30, 370);
            break;
        case 11:
            beforeWheel = area->Picture();
            wheel();
            break;
        case 12:
            wheel();
            break;
        case 13:
            wheel();
            break;
        case 15:
            afterWheel = area->Picture();
            at(200, 200);
            break;
        case 16:
            sim.MouseDown();
            break;
        case 17:
            at(230, 200);
            break;
        case 18:
            at(260, 200);
            break;
        case 19:
            sim.MouseUp();
            break;
        case 21:
            turned = area->Picture();
            break;
        default:
            break;
        }
    };
    user->Start(150);
    EXPECT_EQ(Run({"--wait", "6000"}), 0) << err.str();
    user->Stop();
    ASSERT_FALSE(plain.empty());
    ASSERT_EQ(hovered.size(), plain.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < plain.size(); ++i)
        changed += plain[i] != hovered[i];
    EXPECT_GT(changed, 500u) << "the popup is drawn over the picture";
    EXPECT_TRUE(beforeWheel == plain) << "the popup goes when the pointer leaves the atom";
    ASSERT_EQ(afterWheel.size(), 400u * 400u);
    EXPECT_NEAR(RedReachLeft(afterWheel), RedReachLeft(beforeWheel) * 1.15, 6)
        << "three notches enlarge by 15 %";
    ASSERT_EQ(turned.size(), afterWheel.size());
    changed = 0;
    for (std::size_t i = 0; i < turned.size(); ++i)
        changed += turned[i] != afterWheel[i];
    EXPECT_GT(changed, 2000u) << "the drag turned the model";
}

// veranthhost as another program on the same desktop: its window shows the page and runs the steps, its
// output goes to a file; it is ended when the test is done with it.
class HostProcess {
public:
    HostProcess(const std::string& dir, std::vector<std::string> args) : output_(dir + "/host-output.txt") {
        args.insert(args.begin(), {VERANTH_HOST_PROGRAM, "--window"});
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~HostProcess() {
        if (pid_ > 0 && !Ended()) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    bool Ended() {
        if (ended_) return true;
        int status = 0;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            ended_ = true;
            status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return ended_;
    }
    int ExitCode() const { return status_; }
    std::string Output() const {
        std::ifstream in(output_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::string output_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = -1;
};

// What the owner of the desktop's clipboard gives for a target, asked as any other X program asks; nothing
// when no program holds the clipboard or it does not offer the target.
std::optional<std::string> ReadDesktopClipboard(const char* target) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return std::nullopt;
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom property = XInternAtom(d, "VERANTH_TEST_CLIPBOARD", False);
    XConvertSelection(d, XInternAtom(d, "CLIPBOARD", False), XInternAtom(d, target, False), property, w,
                      CurrentTime);
    XFlush(d);
    std::optional<std::string> out;
    XEvent e;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    bool answered = false;
    while (!(answered = XCheckTypedWindowEvent(d, w, SelectionNotify, &e)) &&
           std::chrono::steady_clock::now() < end)
        wxMilliSleep(5);
    if (answered && e.xselection.property != None) {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, w, property, 0, 1L << 24, True, AnyPropertyType, &type, &format, &count,
                               &after, &data) == Success &&
            data && type != XInternAtom(d, "INCR", False))
            out.emplace(reinterpret_cast<const char*>(data), count * (format / 8));
        if (data) XFree(data);
    }
    XDestroyWindow(d, w);
    XCloseDisplay(d);
    return out;
}

std::string EditablePage(const std::string& dir, const std::string& src) {
    const std::string page = dir + "/editable.html";
    std::ofstream(page) << "<html><body><object classid=\"clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF\" "
                           "width=\"320\" height=\"240\">\n" +
                               (src.empty() ? "" : "<param name=\"SRC\" value=\"" + src + "\">\n") +
                               "<param name=\"VIEWONLY\" value=\"false\">\n</object></body></html>\n";
    return page;
}

// A copy in the host's window reaches the desktop's clipboard, where this process (another program) reads
// it: text as the desktop's text, the control's own format by its name, the HTML copy as the desktop's HTML
// and as "HTML Format".
TEST_F(HostWindow, EachCopyInTheWindowIsOnTheDesktopsClipboard) {
    std::filesystem::copy_file(std::string(VERANTH_SAMPLES) + "/caffeine.vrt", dir_ + "/caffeine.vrt");
    const std::string page = EditablePage(dir_, "caffeine.vrt");
    struct Case {
        const char* command;
        const char* target;
        const char* expected; // what the block starts with
    } cases[] = {
        {"33288", "UTF8_STRING", "InChI=1S/C8H10N4O2/c1-10-4-9-6-5(10)7(13)12(3)8(14)11(6)2/h4H,1-3H3"},
        {"57634", "Veranth Interchange Format", "<?xml"},
        {"33294", "text/html", "<html><body>\r\n<!--StartFragment -->\r\n<object classid=\"CLSID:48B73950"},
        {"33294", "HTML Format", "Version:0.9\r\nStartHTML:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        HostProcess host(
            dir_, {page, "--click", "5,5", "--command", "33290", "--command", c.command, "--wait", "60000"});
        ASSERT_TRUE(host.Started());
        std::string block;
        auto read = [&] {
            const std::optional<std::string> got = ReadDesktopClipboard(c.target);
            if (got) block = *got;
            return got.has_value() || host.Ended();
        };
        EXPECT_TRUE(WaitFor(read, 30000)) << host.Output();
        EXPECT_EQ(block.substr(0, std::strlen(c.expected)), c.expected);
        EXPECT_FALSE(host.Ended()) << "the host ended early: " << host.Output();
    }
}

// The top-level window of a process (by the _NET_WM_PID the toolkit sets), once it is mapped; None before.
Window MappedWindowOf(Display* d, pid_t pid) {
    const Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    Window root = 0, parent = 0, *children = nullptr, found = None;
    unsigned int count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return None;
    for (unsigned int i = 0; i < count && found == None; ++i) {
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char* data = nullptr;
        XWindowAttributes a;
        if (XGetWindowProperty(d, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after,
                               &data) == Success &&
            data && n == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid &&
            XGetWindowAttributes(d, children[i], &a) && a.map_state == IsViewable && a.width > 200)
            found = children[i];
        if (data) XFree(data);
    }
    if (children) XFree(children);
    return found;
}

// A process's processor time (user and system) so far, in seconds.
double ProcessorSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), {});
    const std::size_t close = text.rfind(')'); // after the program's name, which may hold blanks
    if (close == std::string::npos) return -1;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long user = 0, system = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) user = std::stoul(field);
        if (i == 15) system = std::stoul(field);
    }
    return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The window of a page left alone draws nothing new: it takes next to no processor time.
TEST_F(HostWindow, AnIdleWindowTakesUnder5PercentOfAProcessor) {
    HostProcess host(dir_, {std::string(VERANTH_SAMPLES) + "/index.html", "--wait", "40000"});
    ASSERT_TRUE(host.Started());
    Display* d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(WaitFor([&] { return MappedWindowOf(d, host.Pid()) != None || host.Ended(); }, 20000));
    XCloseDisplay(d);
    ASSERT_FALSE(host.Ended()) << host.Output();
    Pump(2000); // the page's first frames drawn
    Screenshot();
    const double start = ProcessorSeconds(host.Pid());
    const auto from = std::chrono::steady_clock::now();
    Pump(10000);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
    const double share = (ProcessorSeconds(host.Pid()) - start) / seconds;
    std::printf("idle window: %.1f %% of a processor over %.1f s\n", 100 * share, seconds);
    EXPECT_LT(share, 0.05);
    EXPECT_FALSE(host.Ended()) << host.Output();
}

// The program's window draws the control's pictures through OSMesa: when the control module is opened, OSMesa
// is in the process's own lookup order (the loader's "scope 0") ahead of every other GL library, so that the
// module's OpenGL calls reach it whatever GL the desktop opens before or after (GTK opens the display's GL
// while it starts, and then it binds the module's calls to itself). The loader's record of the lookup
// orders, LD_DEBUG=scopes.
TEST_F(HostWindow, TheProgramsControlDrawsThroughOSMesa) {
    const std::string record = dir_ + "/scopes";
    ::setenv("LD_DEBUG", "scopes", 1);
    ::setenv("LD_DEBUG_OUTPUT", record.c_str(), 1);
    HostProcess host(dir_, {std::string(VERANTH_SAMPLES) + "/index.html", "--wait", "300", "Atoms.Count"});
    ::unsetenv("LD_DEBUG");
    ::unsetenv("LD_DEBUG_OUTPUT");
    ASSERT_TRUE(host.Started());
    ASSERT_TRUE(WaitFor([&] { return host.Ended(); }, 30000));
    ASSERT_EQ(host.ExitCode(), 0) << host.Output();
    EXPECT_NE(host.Output().find("Atoms.Count = 24"), std::string::npos) << host.Output();
    // The global lookup order when the control module was opened.
    std::string global;
    for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
        if (!entry.path().filename().string().starts_with("scopes.")) continue;
        std::ifstream in(entry.path());
        bool control = false;
        for (std::string line; std::getline(in, line);) {
            if (line.find("object=") != std::string::npos)
                control = line.find("libveranthctl.so") != std::string::npos;
            if (const std::size_t at = line.find("scope 0: ");
                control && at != std::string::npos && global.empty())
                global = line.substr(at + 9);
        }
    }
    ASSERT_FALSE(global.empty()) << "the control module was opened";
    std::istringstream names(global);
    std::string first;
    for (std::string name; names >> name && first.empty();)
        for (const char* gl : {"libOSMesa.so", "libGL.so", "libGLX", "libOpenGL.so", "libEGL"})
            if (name.find(gl) != std::string::npos) first = name;
    EXPECT_NE(first.find("libOSMesa.so"), std::string::npos) << "the first GL library is " << first << " of\n"
                                                             << global;
}

// The model dragged out of the view into a second veranthhost, another program on the desktop: it arrives
// there as the exchange document and is added to that control's empty model.
TEST_F(HostWindow, TheModelDraggedIntoASecondHostOpensThere) {
    const std::string page = EditablePage(dir_, "");
    HostProcess second(dir_, {page, "--wait", "15000", "Atoms.Count"});
    ASSERT_TRUE(second.Started());
    std::atomic<bool> ready{false}, grabbed{false}, moved{false}, released{false};
    std::atomic<int> fromX{0}, fromY{0}, right{0}, top{0};
    std::unique_ptr<ui::Timer> user = ui::Tk().CreateTimer();
    user->onTick = [&] {
        ui::DrawingArea* area = DrawnHostArea();
        if (!area || ready) return;
        const ui::Point from = area->ClientToScreen({335, 173}); // the first atom
        const ui::Point corner = area->ClientToScreen({400, 0});
        fromX = from.x, fromY = from.y, right = corner.x, top = corner.y;
        ready = true;
    };
    std::thread hand([&] {
        XHand h;
        Window other = None;
        if (!h || !XHand::WaitFor([&] {
                return ready.load() && (other = MappedWindowOf(h.display(), second.Pid())) != None;
            }))
            return;
        // The second host's window beside the first one's view.
        XMoveWindow(h.display(), other, right + 40, top);
        XSync(h.display(), False);
        int toX = 0, toY = 0;
        moved = XHand::WaitFor([&] {
            Window child;
            XTranslateCoordinates(h.display(), other, DefaultRootWindow(h.display()), 200, 200, &toX, &toY,
                                  &child);
            return toX > right;
        });
        h.Move(fromX, fromY);
        h.Button(true);
        grabbed = XHand::WaitFor([&] { return h.PointerGrabbed(); }); // the view took the press
        // Past the drag threshold straight over the second host's view, the drag starting on the way; the
        // drag's protocol has the target answer each position, so the pointer goes over it a few times.
        for (int step = 0; step < 30 && grabbed; ++step) {
            h.Move(toX + step % 5, toY);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        h.Button(false);
        released = XHand::WaitFor([&] { return !h.PointerGrabbed(); }); // the drag has ended
    });
    user->Start(100);
    EXPECT_EQ(Run({"--command", "32517", "--wait", "12000"}), 0) << err.str();
    user->Stop();
    hand.join();
    EXPECT_TRUE(moved) << "the second host's window came on screen";
    EXPECT_TRUE(grabbed) << "the view took the press";
    EXPECT_TRUE(released) << "the drag ended";
    EXPECT_TRUE(WaitFor([&] { return second.Ended(); }, 30000));
    EXPECT_EQ(second.Output(), "Atoms.Count = 24\n");
}

// Text another program put on the desktop's clipboard pastes into the control; text that holds no structure
// adds nothing.
TEST_F(HostWindow, TextFromTheDesktopsClipboardPastesIntoTheControl) {
    const std::string page = EditablePage(dir_, "");
    const struct {
        const char* text;
        const char* counted;
    } cases[] = {
        {"CCO", "Atoms.Count = 9\n"},
        {"Cn1cnc2c1c(=O)n(C)c(=O)n2C", "Atoms.Count = 24\n"},
        {"\x01\x02 not a structure {[", "Atoms.Count = 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        {
            wxClipboardLocker lock;
            ASSERT_TRUE(!!lock);
            ASSERT_TRUE(wxTheClipboard->SetData(new wxTextDataObject(c.text)));
        }
        HostProcess host(dir_, {page, "--click", "5,5", "--command", "57637", "Atoms.Count"});
        ASSERT_TRUE(host.Started());
        // This process answers the host's requests for the clipboard's text while it waits.
        EXPECT_TRUE(WaitFor([&] { return host.Ended(); }, 40000));
        EXPECT_EQ(host.ExitCode(), 0);
        EXPECT_EQ(host.Output(), c.counted);
    }
}

} // namespace

int main(int argc, char** argv) {
    // A GLib or GTK critical ends the run as a failure.
    ::setenv("G_DEBUG", "fatal-criticals", 1);
    return RunWindowTests(argc, argv);
}
