// The feedback command: the query with every value percent-encoded, the https address on the host of the
// setting, a host setting that is no host name refused, and the command through the control, which shows
// the address first and opens it only on OK.
#include <gtest/gtest.h>

#include <tuple>

#include "ControlTestSupport.h"
#include "control/ui/AboutBox.h"
#include "control/ui/Feedback.h"
#include "platform/RegistryTool.h"

namespace {

using namespace controltest;

// The values contain characters that mean something in a query: "%" in the platform, commas in
// office, "&" and "=" in msie. Two fields of the query, dotnet and netscape, get no value here and
// come out empty.
HostFacts Facts() {
    HostFacts f;
    f.platform = "Linux 6.1 100%";
    f.processorArchitecture = 9;
    f.processorType = 8664;
    f.physicalMemory = 0x1000;
    f.virtualMemory = 0x2000;
    f.width = 1024;
    f.height = 768;
    f.colorBits = 24;
    f.office = ", , , , ";
    f.msie = "6.0&x=1";
    return f;
}

TEST(FeedbackQuery, EveryValueIsPercentEncoded) {
    // Letters, digits and "~", "_", "-", "." pass unchanged; the other characters become "%" and
    // two upper-case hex digits.
    EXPECT_EQ(PercentEncode("a b%c&d=e,(f)~_-."), "a%20b%25c%26d%3De%2C%28f%29~_-.");
    // Encoding goes byte by byte, so one accented letter of two UTF-8 bytes gives two escapes.
    EXPECT_EQ(PercentEncode("\xC3\xA9"), "%C3%A9");
    // Lists are joined first and encoded afterwards: 9 and 8664 become "9,8664" and then
    // "9%2C8664". Memory is written in hex without a prefix, 0x1000 as "1000". An unencoded msie
    // value would add a parameter "x" of its own.
    const std::string q = BuildFeedbackQuery("Veranth ActiveX Control", "11.0", Facts());
    EXPECT_EQ(q, "product=Veranth%20ActiveX%20Control&version=11.0&platform=Linux%206.1%20100%25"
                 "&processor=9%2C8664&memory=1000%2C2000&display=1024X768%2C24Color&monitors=1&mousebuttons=3"
                 "&keyboard=4%2C0%2C12&dotnet=&msoffice=%2C%20%2C%20%2C%20%2C%20&msie=6.0%26x%3D1&netscape=");
}

// The About window's links open only https pages and plain e-mail addresses.
TEST(AboutLinks, OnlyPlainAddressesOpen) {
    // An empty target means that the link does not open. Besides plain http, a query, a host
    // starting with a hyphen, a second "@" and mail parameters after "?" are refused.
    for (const auto& [text, email, target] : std::vector<std::tuple<std::u16string, bool, std::string>>{
             {u"https://example.org/a/b-c.html", false, "https://example.org/a/b-c.html"},
             {u"http://example.org", false, ""},
             {u"https://example.org/?q=1", false, ""},
             {u"https://-x.org", false, ""},
             {u"first.last+tag@example.org", true, "mailto:first.last+tag@example.org"},
             {u"a@b@c", true, ""},
             {u"a@b.org?subject=x", true, ""}})
        EXPECT_EQ(AboutLinkTarget(text, email), target) << compat::text::ToUtf8(text);
}

class FeedbackCommand : public EmbeddedDocumentFixture {
protected:
    // The opener set by the test refers to a vector local to the test body, so it is taken out
    // here, where it also happens after a failed assertion.
    void TearDown() override {
        SetUrlOpener(nullptr);
        EmbeddedDocumentFixture::TearDown();
    }
};

TEST_F(FeedbackCommand, TheUserSeesTheAddressBeforeItOpens) {
    std::vector<std::string> opened;
    // Records the address and reports success, so no browser is started.
    SetUrlOpener([&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    auto& headless = compat::ui::Headless();
    headless.answers = {{compat::ui::IDCANCEL}};
    // Cancelling still returns true: the command was handled, though nothing was opened.
    EXPECT_TRUE(control->OnCmdMsg(35082));
    EXPECT_TRUE(opened.empty()) << "cancelled: nothing goes";
    ASSERT_FALSE(headless.messageBoxes.empty());
    // Text of the cancelled run, kept to be compared with the address that the confirmed run
    // opens.
    const std::string shown = compat::text::ToUtf8(headless.messageBoxes.back().request.text);
    EXPECT_NE(
        shown.find("https://www.halvorne.com/services/mail/feedback.cfm?product=Veranth%20ActiveX%20Control"),
        std::string::npos)
        << shown;
    headless.answers = {{compat::ui::IDOK}};
    EXPECT_TRUE(control->OnCmdMsg(35082));
    ASSERT_EQ(opened.size(), 1u);
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(opened[0].rfind("https://www.halvorne.com/services/mail/feedback.cfm?product=", 0), 0u);
    EXPECT_NE(shown.find(opened[0]), std::string::npos) << "what goes is what was shown";
    // A host setting that would change the address beyond its host is refused.
    for (const char16_t* host : {u"evil.example/x?y=", u"a b", u"host:8080", u"example.org"}) {
        // Each round overwrites the same setting. A path with a query, a space and a port each
        // give an empty address; the plain host replaces the default one and keeps the path.
        RegistryTool registry;
        ASSERT_TRUE(registry.OpenSection(u"Preference", false));
        registry.WriteString(u"Feedback Host", host);
        const std::string address = FeedbackAddress(Facts());
        if (std::u16string(host) == u"example.org")
            EXPECT_EQ(address.rfind("https://example.org/services/mail/feedback.cfm?", 0), 0u);
        else
            EXPECT_TRUE(address.empty()) << compat::text::ToUtf8(host);
    }
    opened.clear();
    RegistryTool registry;
    ASSERT_TRUE(registry.OpenSection(u"Preference", false));
    registry.WriteString(u"Feedback Host", u"bad/host");
    // OK is the answer on purpose: with Cancel, the empty list would not show that the bad host
    // was what stopped the command.
    headless.answers = {{compat::ui::IDOK}};
    control->OnCmdMsg(35082);
    EXPECT_TRUE(opened.empty());
}

} // namespace
