// The host's window on an X display (run under Xvfb): the control of a sample page shows in a top-level
// window, and a right click on the model with an atom selected opens the object context menu, whose "Hide"
// chosen from the keyboard hides the atom; the window ends cleanly and GLib criticals are fatal.
#include <gtest/gtest.h>
#include <wx/wx.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "compat/com/OleControl.h"
#include "compat/ui/DragDrop.h"
#include "compat/ui/Toolkit.h"
#include "compat/ui/Widgets.h"
#include "host/Host.h"
#include "host/PngFile.h"
#include "tests/support/ScratchRegistry.h"
#include "tests/support/WindowTestSupport.h"
// Xlib last: its macros clash with the headers above.
// clang-format off
#include <X11/Xlib.h>
#include <X11/Xutil.h>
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
        for (int x = 0; x < w; ++x) out.pixels[static_cast<std::size_t>(y) * w + x] = 0xFF000000u | XGetPixel(image, x, y);
    XDestroyImage(image);
    XCloseDisplay(d);
    return out;
}

ui::DrawingArea* HostArea() {
    for (ui::Widget* top : ui::Tk().TopLevels())
        if (top->GetText().rfind(u"veranthhost", 0) == 0)
            if (auto* area = dynamic_cast<ui::DrawingArea*>(top->FindChild(1))) return area;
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
            const std::uint32_t at = screen.pixels[static_cast<std::size_t>(centre.y + 12) * screen.width + centre.x + 30];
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
        case 6: sim.Char(WXK_RIGHT); break; // its submenu: "Inherit Settings"
        case 7: sim.Char(WXK_DOWN); break;  // "Show Atom"
        case 8: sim.Char(WXK_DOWN); break;  // "Hide Atom"
        case 9: sim.Char(WXK_RETURN); break;
        default: break;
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
    EXPECT_NE(printed.find("Atoms.Item(0).Display.Visible = 2\nAtoms.Item(0).Display.Visible = 0"), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("Atoms.Item(1).Display.Visible = 2"), std::string::npos) << "only the selected atom";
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
        case 2: sim.MouseMove(centre.x, centre.y); break;
        case 3: sim.MouseClick(); break; // the keyboard goes to the window
        case 4: sim.Char(WXK_F11); break;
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
        default: break;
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
        wxDialog* dialog = nullptr;
        for (wxWindow* top : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxDialog*>(top); d && d->IsShown() && d->GetTitle() == "Model Settings") dialog = d;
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
        case 3: sim.MouseClick(); break;
        case 4: sim.MouseMove(okAt.x, okAt.y); break;
        case 5: sim.MouseClick(); break;
        default: break;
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
            if (ui::DrawingArea* area = HostArea()) taken = ui::DeliverDroppedFiles(area, {160, 120}, {samples + "/5dpv.pdb"});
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
        case 2: at(30, 370); break;
        case 3: sim.MouseClick(); break; // the view takes the keyboard focus
        case 5: plain = area->Picture(); break;
        case 6: at(335, 173); break; // the first atom
        case 8: hovered = area->Picture(); break;
        case 9: at(30, 370); break;
        case 11: beforeWheel = area->Picture(); wheel(); break;
        case 12: wheel(); break;
        case 13: wheel(); break;
        case 15: afterWheel = area->Picture(); at(200, 200); break;
        case 16: sim.MouseDown(); break;
        case 17: at(230, 200); break;
        case 18: at(260, 200); break;
        case 19: sim.MouseUp(); break;
        case 21: turned = area->Picture(); break;
        default: break;
        }
    };
    user->Start(150);
    EXPECT_EQ(Run({"--wait", "6000"}), 0) << err.str();
    user->Stop();
    ASSERT_FALSE(plain.empty());
    ASSERT_EQ(hovered.size(), plain.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) changed += plain[i] != hovered[i];
    EXPECT_GT(changed, 500u) << "the popup is drawn over the picture";
    EXPECT_TRUE(beforeWheel == plain) << "the popup goes when the pointer leaves the atom";
    ASSERT_EQ(afterWheel.size(), 400u * 400u);
    EXPECT_NEAR(RedReachLeft(afterWheel), RedReachLeft(beforeWheel) * 1.15, 6) << "three notches enlarge by 15 %";
    ASSERT_EQ(turned.size(), afterWheel.size());
    changed = 0;
    for (std::size_t i = 0; i < turned.size(); ++i) changed += turned[i] != afterWheel[i];
    EXPECT_GT(changed, 2000u) << "the drag turned the model";
}

} // namespace

int main(int argc, char** argv) {
    // A GLib or GTK critical ends the run as a failure.
    ::setenv("G_DEBUG", "fatal-criticals", 1);
    return RunWindowTests(argc, argv);
}

