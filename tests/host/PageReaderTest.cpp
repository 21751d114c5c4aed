// The page reader: the control <object>, its classid, size and keys, and the base address.
#include <gtest/gtest.h>

#include "compat/text/Text.h"
#include "host/PageReader.h"

namespace {

using namespace host;

// Page address handed to each ReadPage call here. A test expects it back as baseUrl when the page
// gives no usable <base>.
const std::u16string kPageUrl = u"file:///pages/index.html";

// The markup mixes upper and lower case in tags and attribute names, so the reader has to match
// both without regard to case.
TEST(PageReader, FindsTheControlObjectItsKeysAndSize) {
    const std::string html = R"(<html><head><title>x</title></head><body>
<object data="movie.swf"></object>
<OBJECT ID="v" CLASSID="CLSID:48b73950-a08f-4db5-9c12-e0622186e4df" WIDTH="320" height="50%">
  <PARAM NAME="SRC" VALUE="caffeine.vrt">
  <param name=" DisplayMode " value="BS">
  <param value="no name">
  <param name="Empty">
  <object classid="clsid:b2ced735-4738-4dbf-ae42-afd43d6253b2"><param name="INNER" value="x"></object>
  <div><param name="ROTATION" value="y &amp; 3"></div>
</OBJECT></body></html>)";
    Page page;
    std::string error;
    ASSERT_TRUE(ReadPage(html, kPageUrl, page, error)) << error;
    // The identifier is written in lower case without braces, and GuidToString gives the
    // upper-case braced form, so the comparison is of the parsed value and not of the page's text.
    EXPECT_EQ(compat::com::GuidToString(page.object.clsid), u"{48B73950-A08F-4DB5-9C12-E0622186E4DF}");
    EXPECT_EQ(page.object.line, 3);
    EXPECT_EQ(page.object.width, 320);
    EXPECT_EQ(page.object.height, 300) << "a percentage keeps the default";
    // ASSERT, because the indexing below needs four entries: SRC, DisplayMode, Empty and ROTATION.
    // ROTATION counts although a <div> wraps it; INNER belongs to the nested object.
    ASSERT_EQ(page.object.params.size(), 4u) << "not the nested object's, not one without a name";
    EXPECT_EQ(page.object.params[0].name, u"SRC");
    EXPECT_EQ(page.object.params[0].value, u"caffeine.vrt");
    EXPECT_EQ(page.object.params[0].line, 4);
    // The spaces around the name in the markup are trimmed.
    EXPECT_EQ(page.object.params[1].name, u"DisplayMode");
    EXPECT_EQ(page.object.params[2].name, u"Empty");
    EXPECT_EQ(page.object.params[2].value, u"");
    EXPECT_EQ(page.object.params[3].value, u"y & 3");
    EXPECT_EQ(page.baseUrl, kPageUrl);
}

TEST(PageReader, BaseAddressesMayOnlyPointToTheWeb) {
    const std::string object = R"(<object classid="clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF"></object>)";
    struct Case {
        const char* head;
        std::u16string base;
    };
    // Only the http base replaces the page's address; a file: base, a bare "/" and no base at all
    // leave kPageUrl.
    const Case cases[] = {{R"(<base href="http://example.org/mol/">)", u"http://example.org/mol/"},
                          {R"(<base href="file:///etc/">)", kPageUrl},
                          {R"(<base href="/">)", kPageUrl},
                          {"", kPageUrl}};
    for (const Case& c : cases) {
        Page page;
        std::string error;
        ASSERT_TRUE(
            ReadPage(std::string("<html><head>") + c.head + "</head><body>" + object + "</body></html>",
                     kPageUrl, page, error));
        EXPECT_EQ(page.baseUrl, c.base) << c.head;
    }
}

TEST(PageReader, PagesWithoutAControlSayWhy) {
    struct Case {
        const char* what;
        std::string html;
        const char* error;
    };
    // The errors are fragments to be found in the message, which may say more around them. The
    // garbage is built with an explicit length of 8, since its first byte is NUL and would
    // otherwise end the string at once.
    const Case cases[] = {
        {"no object", "<html><body><p>text</p></body></html>", "no control <object>"},
        {"object without classid", "<html><body>\n<object data=\"x\"></object></body></html>",
         "line 2: <object> has no classid"},
        {"other kind of class", R"(<object classid="java:Viewer.class"></object>)", "not \"clsid:\""},
        {"malformed identifier", R"(<object classid="clsid:48B73950-A08F"></object>)", "not \"clsid:\""},
        {"empty", "  \n ", "empty"},
        {"binary garbage", std::string("\x00\x01\x02<<<\xff\xfe", 8), "no control <object>"},
    };
    for (const Case& c : cases) {
        Page page;
        std::string error;
        EXPECT_FALSE(ReadPage(c.html, kPageUrl, page, error)) << c.what;
        EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
    }
}

// The object's start tag has no ">" of its own, so by HTML's rules it runs on to the one ending
// "<b>" and takes the first <param> in as attributes. Hence only the last parameter is checked,
// not the number of them.
TEST(PageReader, BrokenMarkupStillGivesTheObject) {
    const std::string html =
        "<html><body><div><table><tr><td><object classid=\"clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF\" "
        "width=300 height=200 <param name=SRC value=\"caffeine.tsv\"\n<b><i>unclosed "
        "<param name=DISPLAYMODE value=BS>\n";
    Page page;
    std::string error;
    ASSERT_TRUE(ReadPage(html, kPageUrl, page, error)) << error;
    EXPECT_EQ(page.object.width, 300);
    ASSERT_FALSE(page.object.params.empty());
    EXPECT_EQ(page.object.params.back().name, u"DISPLAYMODE");
}

// An <object> whose start tag holds `count` attributes, then one <param>.
std::string CrowdedPage(int count, const std::string& before = "") {
    // The classid comes on top of `count`: CrowdedPage(254) writes 255 attributes,
    // CrowdedPage(257) writes 258.
    std::string html = before + "<html><body><object classid=\"clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF\"";
    for (int i = 0; i < count; ++i)
        html += " a" + std::to_string(i) + "='" + std::to_string(i) + "'";
    return html + "><param name=\"SRC\" value=\"x.tsv\"></object></body></html>";
}

TEST(PageReader, CrowdedStartTagsAreRefusedBeforeParsing) {
    // 10^5 attributes (1.3 MB): refused at once, naming the line and the element. (In this process: the
    // host tests' threads would not survive a fork.)
    {
        Page page;
        std::string error;
        EXPECT_FALSE(ReadPage(CrowdedPage(100000, "<p>\n</p>\n"), kPageUrl, page, error));
        EXPECT_EQ(error, "line 3: <object> has more than 256 attributes");
    }
    struct Case {
        const char* what;
        std::string html;
    };
    // In the second case substr(6) cuts the leading "<html>", leaving an object of 301 attributes
    // inside the comment; the single parameter expected below comes from the page after it. In the
    // third, the 400 "<" stand in a quoted value and start no tags.
    const Case readable[] = {
        {"as many attributes as a page may give", CrowdedPage(254)},
        {"a crowded tag inside a comment",
         "<!-- <b" + std::string(3000, ' ') + CrowdedPage(300).substr(6) + " -->" + CrowdedPage(3)},
        {"attribute values holding what looks like tags",
         CrowdedPage(2, "<div title='" + std::string(400, '<') + "a b c d'></div>")},
    };
    for (const Case& c : readable) {
        Page page;
        std::string error;
        ASSERT_TRUE(ReadPage(c.html, kPageUrl, page, error)) << c.what << ": " << error;
        ASSERT_EQ(page.object.params.size(), 1u) << c.what;
        EXPECT_EQ(page.object.params[0].value, u"x.tsv") << c.what;
    }
    Page page;
    std::string error;
    EXPECT_FALSE(ReadPage(CrowdedPage(257), kPageUrl, page, error));
    EXPECT_EQ(error, "line 1: <object> has more than 256 attributes");
    // 16u << 20 is 16,777,216 spaces, so the page after them takes the text over the limit.
    // `error` still holds the previous message here, so the exact match below also needs it
    // replaced, not appended to.
    EXPECT_FALSE(ReadPage(std::string(16u << 20, ' ') + CrowdedPage(1), kPageUrl, page, error));
    EXPECT_EQ(error, "the page is larger than 16 MB");
}

TEST(PageReader, FileAddressesOfPaths) {
    // An unescaped "#" would start a fragment and cut the path short; the slashes stay as
    // separators.
    EXPECT_EQ(FileUrlOfPath("/home/ann/My Pages/a#1.html"), u"file:///home/ann/My%20Pages/a%231.html");
    // Each UTF-8 byte is escaped by itself, so the one letter C3 A9 becomes two escapes.
    EXPECT_EQ(FileUrlOfPath("/x/caf\xC3\xA9.html"), u"file:///x/caf%C3%A9.html");
}

} // namespace
