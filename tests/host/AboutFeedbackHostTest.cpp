// The About window and Send Feedback through the hosted control: the About command and method show the
// version, the three links and OK; a link opens its https address in the desktop's opener, a setting that
// is no such address opens nothing; Send Feedback shows the whole address first and, unanswered, sends
// nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "compat/text/Text.h"
#include "control/ui/AboutBox.h"
#include "platform/RegistryTool.h"
#include "tests/host/HostFixture.h"
#include "tests/support/FileBytes.h"

namespace {

namespace ui = compat::ui;

class AboutFeedbackHost : public HostFixture {
protected:
    AboutFeedbackHost() : HostFixture(VERANTH_CONTROL_LIBRARY) {}
    void SetUp() override {
        HostFixture::SetUp();
        // The desktop's opener is a script that writes the address it was given.
        bin_ = dir_ + "/bin";
        std::filesystem::create_directories(bin_);
        opened_ = dir_ + "/opened.txt";
        std::ofstream(bin_ + "/xdg-open") << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << opened_ << "'\n";
        std::filesystem::permissions(bin_ + "/xdg-open", std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        oldPath_ = path ? path : "";
        ::setenv("PATH", (bin_ + ":" + oldPath_).c_str(), 1);
        page_ = WriteSrcPage(dir_, "caffeine.vrt",
                             ReadFileBytes(std::string(VERANTH_TEST_DATA) + "/host/caffeine.vrt"));
    }
    void TearDown() override {
        ::setenv("PATH", oldPath_.c_str(), 1);
        HostFixture::TearDown();
    }
    // What the opener was given, once it has run (it runs apart from the host).
    std::string Opened(bool expectSomething) {
        for (int i = 0; expectSomething && i < 200 && !std::filesystem::exists(opened_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return std::filesystem::exists(opened_) ? ReadFileBytes(opened_) : std::string();
    }
    static std::string Texts(const ui::ShownDialog& d) {
        std::string all;
        for (const ui::Control& c : d.controls)
            all += compat::text::ToUtf8(c.text) + "|";
        return all;
    }
    std::string bin_, opened_, oldPath_, page_;
};

TEST_F(AboutFeedbackHost, TheAboutWindowShowsTheVersionAndItsLinks) {
    auto& headless = ui::Headless();
    // The command and the control's method both show it; unanswered it ends with OK.
    for (const std::vector<std::string>& steps :
         {std::vector<std::string>{"--command", "57664"}, {"About"}}) {
        const std::size_t before = headless.dialogs.size();
        ASSERT_EQ(RunPath(page_, steps), 0) << err.str();
        ASSERT_EQ(headless.dialogs.size(), before + 1) << steps[0];
        const ui::ShownDialog& about = headless.dialogs.back();
        EXPECT_EQ(about.caption, u"About");
        EXPECT_EQ(about.rect.Width(), kAboutWidth);
        EXPECT_EQ(about.rect.Height(), kAboutHeight);
        EXPECT_EQ(about.endCode, 1);
        ASSERT_FALSE(about.controls.empty());
        EXPECT_EQ(about.controls.front().pictureWidth, kAboutWidth) << "the About picture under everything";
        EXPECT_EQ(about.controls.front().picture.size(),
                  static_cast<std::size_t>(kAboutWidth) * kAboutHeight);
        const std::string texts = Texts(about);
        for (const char* shown : {"Version:|11.0|", "Support && Services:|https://www.halvorne.com/support|",
                                  "Orders && Info:|https://www.halvorne.com|info@halvorne.com|", "OK|"})
            EXPECT_NE(texts.find(shown), std::string::npos) << shown << " in " << texts;
    }
    // The home page link opens its address; Escape then ends the window with 2.
    headless.answers = {{kAboutHomeLink}, {kAboutMailLink}, {ui::IDCANCEL}};
    ASSERT_EQ(RunPath(page_, {"--command", "57664"}), 0) << err.str();
    EXPECT_EQ(headless.dialogs.back().endCode, 2);
    // The two openers run apart from the host and from each other, in either order: wait for both.
    const auto bothOpened = [&] {
        const std::string opened = Opened(true);
        return opened.find("https://www.halvorne.com\n") != std::string::npos &&
               opened.find("mailto:") != std::string::npos;
    };
    for (int i = 0; i < 200 && !bothOpened(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string opened = Opened(true);
    EXPECT_NE(opened.find("https://www.halvorne.com\n"), std::string::npos) << opened;
    EXPECT_NE(opened.find("mailto:info@halvorne.com\n"), std::string::npos) << opened;
    // Settings that are no https page or e-mail address show, and open nothing.
    std::filesystem::remove(opened_);
    RegistryTool registry;
    ASSERT_TRUE(registry.OpenSection(u"Preference", false));
    registry.WriteString(u"Home Page", u"file:///etc/passwd");
    registry.WriteString(u"E-mail", u"a@b.org --option");
    headless.answers = {{kAboutHomeLink}, {kAboutMailLink}, {ui::IDOK}};
    ASSERT_EQ(RunPath(page_, {"--command", "57664"}), 0) << err.str();
    EXPECT_NE(Texts(headless.dialogs.back()).find("file:///etc/passwd"), std::string::npos);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Opened(false), "");
}

TEST_F(AboutFeedbackHost, FeedbackShowsTheAddressAndUnansweredSendsNothing) {
    auto& headless = ui::Headless();
    EXPECT_EQ(RunPath(page_, {"--command", "35082"}), 1) << "the host reports the question it was asked";
    EXPECT_NE(err.str().find(
                  "https://www.halvorne.com/services/mail/feedback.cfm?product=Veranth%20ActiveX%20Control"
                  "&version=11.0&platform="),
              std::string::npos)
        << err.str();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(Opened(false), "") << "Cancel is the default";
    headless.answers = {{ui::IDOK}};
    RunPath(page_, {"--command", "35082"});
    const std::string opened = Opened(true);
    EXPECT_EQ(opened.rfind("https://www.halvorne.com/services/mail/feedback.cfm?product=", 0), 0u) << opened;
    EXPECT_NE(err.str().find(opened.substr(0, opened.size() - 1)), std::string::npos)
        << "what goes is what was shown";
}

} // namespace
