/*
 * Tests the XML tree from both ends: text loaded through a stream into CXmlDoc, and trees built by
 * hand and written out. The round-trip tests join the two paths by writing a tree, loading the
 * output and comparing both trees node by node. The writer's line end is process-wide state, so
 * the fixture puts it back after a test that may have changed it. Other tests probe the limits on
 * nesting and entity expansion, and inputs large or deep enough to show costly algorithms.
 */
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "hvutil/XmlDoc.h"
#include "hvutil/XmlEscape.h"
#include "hvutil/XmlLineEnd.h"
#include "hvutil/XmlParser.h"
#include "tests/support/Budget.h"

namespace {

// Wraps the text in a new stream. Even an empty text is parsed this way, because a string stream
// does not report its end until something has been read from it.
bool LoadText(CXmlDoc& doc, const std::string& xml) {
    std::istringstream in(xml);
    return doc.Load(in);
}

// Drops the result of Write, so a refused write shows up just as an empty or short string; tests
// that care about the result call Write themselves.
std::string Written(const CXmlNode& node) {
    std::ostringstream out;
    node.Write(out);
    return out.str();
}

std::string Written(const CXmlDoc& doc) {
    std::ostringstream out;
    doc.Write(out);
    return out.str();
}

// The early return is needed for a text of nothing but blanks: first would be npos, and substr
// would throw for a start beyond the end.
std::string Trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Compares two trees; the text of a node with children is compared without the line breaks around it.
void ExpectSameTree(const CXmlNode& a, const CXmlNode& b) {
    // The traces of the recursive calls add up, so a failure deep in the tree lists the element
    // names from the root down to it.
    SCOPED_TRACE(a.GetName());
    EXPECT_EQ(a.GetPrefix(), b.GetPrefix());
    EXPECT_EQ(a.GetName(), b.GetName());
    if (a.GetChildCount() == 0)
        EXPECT_EQ(a.GetText(), b.GetText());
    else
        EXPECT_EQ(Trimmed(a.GetText()), Trimmed(b.GetText()));
    // The counts are asserted before the loops because the loops index both nodes with the count
    // of the first one. A failed assertion leaves just this call; the callers go on with the next
    // sibling.
    ASSERT_EQ(a.GetAttributeCount(), b.GetAttributeCount());
    for (int i = 0; i < a.GetAttributeCount(); ++i) {
        std::string an, av, bn, bv;
        a.GetAttributeAt(i, an, av);
        b.GetAttributeAt(i, bn, bv);
        EXPECT_EQ(an, bn);
        EXPECT_EQ(av, bv);
    }
    ASSERT_EQ(a.GetChildCount(), b.GetChildCount());
    // Uses one stack frame per tree level, so it is for shallow trees, not for the very deep one
    // built further down.
    for (int i = 0; i < a.GetChildCount(); ++i)
        ExpectSameTree(*a.GetChildAt(i), *b.GetChildAt(i));
}

// Restores the process-wide line end after each test.
class XmlDocTest : public ::testing::Test {
protected:
    // CR LF is the value the line-end test expects to find when it starts, so a test that left
    // another one behind would break it and the literal outputs in this fixture.
    void TearDown() override { SetXmlLineEnd("\r\n"); }
};

TEST_F(XmlDocTest, LoadBuildsTree) {
    CXmlDoc doc;
    ASSERT_TRUE(LoadText(doc, "<a x=\"1\"><b>t</b><b/></a>")) << doc.GetErrorText();
    CXmlNode* root = doc.GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetName(), "a");
    EXPECT_EQ(root->GetAttribute("x"), "1");
    ASSERT_EQ(root->GetChildCount(), 2);
    EXPECT_EQ(root->GetChildAt(0)->GetText(), "t");
    EXPECT_EQ(root->GetChildAt(1)->GetText(), "");
    std::vector<CXmlNode*> found;
    EXPECT_EQ(root->FindChildren("b", found), 2);
}

TEST_F(XmlDocTest, LoadConvertsTextAndKeepsNamesPrefixesAndInstructions) {
    CXmlDoc doc;
    // The input is UTF-8 while the tree holds code page 1252, so the two bytes C3 A9 arrive as the
    // single byte E9. Entity and character references are resolved on the way in: &#x41; becomes
    // A.
    ASSERT_TRUE(LoadText(doc, "<?xml version=\"1.0\"?>\n<?xml-stylesheet href=\"s.xsl\"?>\n"
                              "<cml:molecule xmlns:cml=\"urn:c\" title=\"caf\xC3\xA9 &amp; &quot;x&quot;\">\n"
                              "  <cml:atom>\xC3\xA9 &lt; 2 &#x41;</cml:atom>\n"
                              "</cml:molecule>\n"))
        << doc.GetErrorText();
    CXmlNode* root = doc.GetRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetPrefix(), "cml");
    EXPECT_EQ(root->GetName(), "molecule");
    EXPECT_EQ(root->GetAttribute("xmlns:cml"), "urn:c");
    EXPECT_EQ(root->GetAttribute("title"), "caf\xE9 & \"x\""); // code page 1252
    // Text on both sides of the child is joined into one string: a line break and two blanks
    // before it, one line break after it.
    EXPECT_EQ(root->GetText(), "\n  \n");                      // blanks between children are kept
    ASSERT_EQ(root->GetChildCount(), 1);
    EXPECT_EQ(root->GetChildAt(0)->GetText(), "\xE9 < 2 A");
    std::string target, data;
    // The XML declaration is not counted as a processing instruction, so the stylesheet line is
    // the one entry.
    ASSERT_EQ(doc.GetProcessingInstructionCount(), 1);
    ASSERT_TRUE(doc.GetProcessingInstructionAt(0, target, data));
    EXPECT_EQ(target, "xml-stylesheet");
    EXPECT_EQ(data, "href=\"s.xsl\"");
}

TEST_F(XmlDocTest, NodeWritesWithEscapingAndLineEnds) {
    struct Case {
        const char* name;
        std::function<void(CXmlNode&)> build; // on a node named "b"
        std::string expected;
    };
    // Text escapes &, < and >, while attribute values also escape both quotes and the line-break
    // characters. Written raw, a line break in an attribute would come back as a blank, since XML
    // parsers normalise attribute values. The line end after the closing tag belongs to the
    // expected output.
    const std::vector<Case> cases = {
        {"empty", [](CXmlNode&) {}, "<b/>\r\n"},
        {"text", [](CXmlNode& n) { n.SetText("1 < 2"); }, "<b>1 &lt; 2</b>\r\n"},
        {"text keeps quotes", [](CXmlNode& n) { n.SetText("a&b>c\"'"); }, "<b>a&amp;b&gt;c\"'</b>\r\n"},
        {"attribute escapes all seven", [](CXmlNode& n) { n.SetAttribute("v", "say \"hi\" & <'go'>\n\r"); },
         "<b v=\"say &quot;hi&quot; &amp; &lt;&apos;go&apos;&gt;&#010;&#013;\"/>\r\n"},
        {"attributes in name order",
         [](CXmlNode& n) {
             n.SetAttribute("z", "1");
             n.SetAttribute("a", "2");
         },
         "<b a=\"2\" z=\"1\"/>\r\n"},
        {"8-bit text becomes UTF-8",
         [](CXmlNode& n) {
             // Byte E9 becomes C3 A9. Byte 80 is the euro sign in code page 1252, U+20AC, and so
             // takes three bytes in UTF-8.
             n.SetText("\xE9");
             n.SetAttribute("k", "\x80");
         },
         "<b k=\"\xE2\x82\xAC\">\xC3\xA9</b>\r\n"},
        {"comments, text and children",
         [](CXmlNode& n) {
             // Once a node has children or comments, its parts go on lines of their own, in the
             // order comments, text, children, whatever the order of the calls. The line breaks
             // this puts around the text are why ExpectSameTree trims it.
             n.AddComment("c");
             n.SetText("t");
             n.AddChild("q");
             n.AddChildWithText("p:r", "x");
         },
         "<b>\r\n<!-- c -->\r\nt\r\n<q/>\r\n<p:r>x</p:r>\r\n</b>\r\n"},
        {"child without name is left out",
         [](CXmlNode& n) {
             // Leaving out a nameless node takes its whole subtree along, so the child "lost" must
             // not appear either.
             n.AddChild("")->AddChild("lost");
             n.AddChild("kept");
         },
         "<b>\r\n<kept/>\r\n</b>\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CXmlNode node("b");
        c.build(node);
        EXPECT_EQ(Written(node), c.expected);
    }

    CXmlNode prefixed("cml:molecule");
    prefixed.AddChild("cml:atom");
    EXPECT_EQ(Written(prefixed), "<cml:molecule>\r\n<cml:atom/>\r\n</cml:molecule>\r\n");

    CXmlNode unnamed("");
    std::ostringstream out;
    // For a nameless node at the top there is no parent to skip it, so Write reports false and
    // must leave the stream untouched.
    EXPECT_FALSE(unnamed.Write(out));
    EXPECT_EQ(out.str(), "");
}

TEST_F(XmlDocTest, WriterUsesProcessWideLineEnd) {
    EXPECT_EQ(GetXmlLineEnd(), "\r\n");
    SetXmlLineEnd("\n");
    CXmlNode node("a");
    node.AddChild("b");
    EXPECT_EQ(Written(node), "<a>\n<b/>\n</a>\n");
}

TEST_F(XmlDocTest, DocumentWritesInstructionsHeadersCommentsThenRoot) {
    CXmlDoc doc;
    std::ostringstream none;
    // Without a root there is nothing to write, and Write says so by returning false.
    EXPECT_FALSE(doc.Write(none));
    // Instructions come out in order of their targets, not of insertion, and the first data given
    // for a target wins: a keeps 1 and "ignored" is dropped.
    doc.AddProcessingInstruction("z", "2");
    doc.AddProcessingInstruction("a", "1");
    doc.AddProcessingInstruction("a", "ignored");
    doc.AddHeaderLine("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    doc.AddComment("made here");
    doc.CreateRoot("old")->AddChild("gone");
    // A second CreateRoot replaces the first tree together with its child, so neither "old" nor
    // "gone" may show in the output.
    doc.CreateRoot("r");
    EXPECT_EQ(
        Written(doc),
        "<?a 1?>\r\n<?z 2?>\r\n<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!-- made here -->\r\n<r/>\r\n");

    doc.Clear();
    EXPECT_EQ(doc.GetRoot(), nullptr);
    EXPECT_EQ(doc.GetProcessingInstructionCount(), 0);
    EXPECT_EQ(doc.GetCommentCount(), 0);
    EXPECT_EQ(doc.GetHeaderLineCount(), 1); // header lines survive Clear
}

TEST_F(XmlDocTest, WrittenTreeReparsesToSameTree) {
    CXmlDoc doc;
    // The prefixes in this tree have no namespace declaration, so the reload depends on a parser
    // that does not insist on one.
    CXmlNode* root = doc.CreateRoot("cml:cml");
    root->SetAttribute("quote", "he said \"no\" & 'yes'");
    root->SetAttribute("markup", "<a href=\"x\">&amp;</a>");
    // These line breaks survive because the writer turns them into character references; raw ones
    // would be normalised to blanks on reading.
    root->SetAttribute("lines", "one\ntwo\r\nthree\r");
    root->SetAttribute("empty", "");
    CXmlNode* mol = root->AddChild("molecule");
    mol->SetAttribute("title", "caf\xE9 \x80 \xFC");
    // The sequence ]]> is not allowed in XML text as it stands, so this value reloads only if the
    // writer escapes the > sign.
    mol->AddChildWithText("name", "1 < 2 && 3 > 2 ]]> \"q\" 'a'");
    mol->AddChildWithText("multi", "line one\nline two");
    mol->AddChildWithText("latin", "\xE9\xE8\xFC\xDF");
    mol->AddChild("empty");
    root->AddChild("x:y")->AddChild("z")->SetAttribute("k", "&&&");

    std::ostringstream out;
    ASSERT_TRUE(doc.Write(out));
    CXmlDoc back;
    ASSERT_TRUE(LoadText(back, out.str())) << back.GetErrorText() << "\n" << out.str();
    ASSERT_NE(back.GetRoot(), nullptr);
    ExpectSameTree(*doc.GetRoot(), *back.GetRoot());
}

// A name the parser takes whole though it ends in a colon ("a:") is written back as read.
TEST_F(XmlDocTest, NamesEndingInAColonAreWrittenAsRead) {
    for (const char* text : {"<ZZ1:/>", "<a:><b:/></a:>"}) {
        CXmlDoc doc;
        ASSERT_TRUE(LoadText(doc, text)) << text;
        std::ostringstream out;
        ASSERT_TRUE(doc.Write(out)) << text;
        CXmlDoc back;
        ASSERT_TRUE(LoadText(back, out.str())) << text << "\n" << out.str();
        ExpectSameTree(*doc.GetRoot(), *back.GetRoot());
    }
}

TEST_F(XmlDocTest, FindPathAndFindChild) {
    CXmlNode root("r");
    CXmlNode* a = root.AddChild("a");
    CXmlNode* b1 = a->AddChild("b");
    b1->SetAttribute("id", "1");
    CXmlNode* b2 = a->AddChild("p:b");
    b2->SetAttribute("id", "2");
    root.AddChild("c");

    struct PathCase {
        const char* path;
        const CXmlNode* expected;
    };
    // Where two children match a step, the first one added is returned, so a/b gives b1 and not
    // b2. Either slash separates steps and one at the end is ignored, but a leading or doubled one
    // makes an empty step that matches nothing.
    const std::vector<PathCase> paths = {
        {"a/b", b1},   {"a\\b", b1},    {"a/b/", b1},     {"a", a},         {"a//b", nullptr},
        {"", nullptr}, {"/a", nullptr}, {"//a", nullptr}, {"x/b", nullptr}, {"a/b/zz", nullptr},
    };
    for (const PathCase& c : paths) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(root.FindPath(c.path), c.expected);
    }

    struct AllCase {
        const char* path;
        int count;
    };
    const std::vector<AllCase> alls = {{"a/b", 2}, {"a/b/", 2}, {"a", 1}, {"b", 0},
                                       {"x/b", 0}, {"a//b", 0}, {"", 0}};
    for (const AllCase& c : alls) {
        SCOPED_TRACE(c.path);
        // Starts with an entry in it to prove that the search empties the vector first, even when
        // it finds nothing; otherwise the size would be one more than the count.
        std::vector<CXmlNode*> found = {&root};
        EXPECT_EQ(root.FindPathAll(c.path, found), c.count);
        EXPECT_EQ(found.size(), static_cast<std::size_t>(c.count));
    }

    EXPECT_EQ(a->FindChild("b", "id", "2"), b2); // prefix is not compared
    EXPECT_EQ(a->FindChild("b", "id", "3"), nullptr);
    EXPECT_EQ(a->FindChild("b", "missing", ""), b1); // a missing attribute reads as empty
}

TEST_F(XmlDocTest, AccessorsKeepFirstValueAndBoundIndices) {
    CXmlNode node("n");
    node.SetAttribute("k", "first");
    // Setting a name that exists already does not overwrite it, so callers cannot use SetAttribute
    // to change a value.
    node.SetAttribute("k", "second");
    node.SetAttribute("a", "x");
    EXPECT_EQ(node.GetAttribute("k"), "first");
    EXPECT_EQ(node.GetAttribute("none"), "");
    std::string name = "unchanged", value;
    // Positions follow name order: "a" was set last but is at 0 and "k" is at 1, which makes 2 the
    // first position out of range.
    EXPECT_TRUE(node.GetAttributeAt(0, name, value));
    EXPECT_EQ(name, "a");
    EXPECT_FALSE(node.GetAttributeAt(-1, name, value));
    EXPECT_FALSE(node.GetAttributeAt(2, name, value));
    node.AddComment("c0");
    EXPECT_EQ(node.GetCommentAt(0), "c0");
    EXPECT_EQ(node.GetCommentAt(1), "");
    EXPECT_EQ(node.GetCommentAt(-1), "");
    EXPECT_EQ(node.GetChildAt(0), nullptr);
}

TEST_F(XmlDocTest, FailedLoadClearsDocumentAndTellsWhere) {
    struct Case {
        std::string xml;
        std::string error;
    };
    const std::vector<Case> cases = {
        {"", "Error: [line:1] no element found"},
        {"<a><b></b>", "Error: [line:1] no element found"},
        {"<a>\n<b>\n</a>", "Error: [line:3] mismatched tag"},
        {"<a>\n\n<b x='1' x='2'/></a>", "Error: [line:3] duplicate attribute"},
        {"<a/>\n<a/>", "Error: [line:2] junk after document element"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        CXmlDoc doc;
        // Loads a good document with an instruction and a tree first, so the checks after the
        // failed load show that the old content was removed and not just that nothing was added.
        ASSERT_TRUE(LoadText(doc, "<?p d?><old><kept/></old>"));
        EXPECT_FALSE(LoadText(doc, c.xml));
        EXPECT_EQ(doc.GetRoot(), nullptr);
        EXPECT_EQ(doc.GetProcessingInstructionCount(), 0);
        EXPECT_EQ(doc.GetErrorText(), c.error);
    }

    // A stream already at its end is not parsed: false, error text unchanged.
    CXmlDoc doc;
    // Fails on purpose, for the missing end tag, to leave an error text that the refused load
    // below must not touch.
    LoadText(doc, "<a>");
    const std::string previous = doc.GetErrorText();
    std::istringstream drained("");
    // Reading from the empty stream sets its end-of-file state. Without this call Load would parse
    // the empty text and report "no element found", as in the first table row.
    drained.get();
    EXPECT_FALSE(doc.Load(drained));
    EXPECT_EQ(doc.GetErrorText(), previous);
}

TEST_F(XmlDocTest, LoadRefusesEntityBomb) {
    std::string xml = "<!DOCTYPE r [<!ENTITY e0 \"0123456789\">";
    // Each entity refers ten times to the one before it. Starting from 10 characters, e8 would
    // expand to 10 * 10^8, or a billion characters, from a document of about 500 bytes.
    for (int i = 1; i <= 8; ++i) {
        xml += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            xml += "&e" + std::to_string(i - 1) + ";";
        xml += "\">";
    }
    // The entity is used in an attribute value and in text, the two places where a parser expands
    // it.
    xml += "]><r a=\"&e8;\">&e8;</r>";
    CXmlDoc doc;
    EXPECT_FALSE(LoadText(doc, xml));
    EXPECT_EQ(doc.GetRoot(), nullptr);
    EXPECT_NE(doc.GetErrorText().find("amplification"), std::string::npos) << doc.GetErrorText();
}

TEST_F(XmlDocTest, LargeDocumentLoadsAcrossBlocks) {
    std::string xml = "<list>";
    const std::string longText(20000, 'w');
    for (int i = 0; i < 1000; ++i)
        xml += "<item n=\"" + std::to_string(i) + "\">&amp;" + std::to_string(i) + "</item>";
    xml += "<long>" + longText + "</long></list>";
    CXmlDoc doc;
    ASSERT_TRUE(LoadText(doc, xml)) << doc.GetErrorText();
    std::vector<CXmlNode*> items;
    ASSERT_EQ(doc.GetRoot()->FindChildren("item", items), 1000);
    EXPECT_EQ(items[999]->GetAttribute("n"), "999");
    // The reference splits this text into "&" and "567", and a block boundary may fall anywhere,
    // so the pieces have to be joined in order.
    EXPECT_EQ(items[567]->GetText(), "&567");
    EXPECT_EQ(doc.GetRoot()->FindChild("long")->GetText(), longText);
}

TEST_F(XmlDocTest, LongTokensLoadInLinearTime) {
    // An 8 MB attribute value and an 8 MB run of text with a character reference in its middle: each token
    // spans many blocks of the stream, and both arrive whole.
    const std::string big(8u << 20, 'v');
    // Rescanning an unfinished token for every new block would make the work grow with the square
    // of its length, which these sizes turn into a very long run.
    const std::string xml = "<r a=\"" + big + "\"><t>" + big + "&amp;" + big + "</t></r>";
    const std::string outcome = testsupport::RunWithin({1u << 30, 10}, [&] {
        CXmlDoc doc;
        if (!LoadText(doc, xml)) return false;
        const CXmlNode* root = doc.GetRoot();
        return root->GetAttribute("a") == big && root->FindChild("t")->GetText() == big + "&" + big;
    });
    EXPECT_EQ(outcome, "ok");
}

TEST_F(XmlDocTest, DeepTreeIsWrittenAndFreedWithoutRecursion) {
    const int depth = 100000;
    CXmlDoc doc;
    // Built by hand because Load refuses trees this deep. The destructor of doc is part of the
    // test too: freeing 100,000 levels by recursion could exhaust the stack.
    CXmlNode* node = doc.CreateRoot("d");
    for (int i = 1; i < depth; ++i)
        node = node->AddChild("d");
    const std::string out = Written(doc);
    // The outer nodes take 5 bytes for the opening line and 6 for the closing line, CR LF
    // included, and the innermost <d/> line takes 6: 99,999 * 11 + 6 = 1,099,995.
    EXPECT_EQ(out.size(), static_cast<std::size_t>(depth - 1) * (5 + 6) + 6);
}

TEST_F(XmlDocTest, LoadCapsTheNesting) {
    auto nested = [](int depth) {
        std::string xml;
        // A line break after each start tag puts level n on line n, so the line in the error
        // message tells at which level the parser stopped: 1001, the first one past the cap.
        for (int i = 0; i < depth; ++i)
            xml += "<d>\n";
        for (int i = 0; i < depth; ++i)
            xml += "</d>";
        return xml;
    };
    CXmlDoc doc;
    EXPECT_TRUE(LoadText(doc, nested(CXmlParser::kMaxDepth))) << doc.GetErrorText();
    EXPECT_FALSE(LoadText(doc, nested(CXmlParser::kMaxDepth + 1)));
    EXPECT_EQ(doc.GetRoot(), nullptr);
    EXPECT_EQ(doc.GetErrorText(), "Error: [line:1001] elements nested deeper than 1000 levels");
    // 100,000 levels are refused as soon as the cap is passed.
    EXPECT_FALSE(LoadText(doc, nested(100000)));
}

TEST(XmlEscapeTest, EscapesChosenCharacters) {
    struct Case {
        std::string text;
        std::string set;
        std::string expected;
    };
    // An empty set selects all seven special characters; a set that is not empty limits escaping
    // to the characters in it, so "&" leaves < and the quotes alone.
    const std::vector<Case> cases = {
        {"a&b<c>d'e\"f\ng\rh", "", "a&amp;b&lt;c&gt;d&apos;e&quot;f&#010;g&#013;h"},
        {"a&b<c>d'e\"f", "&", "a&amp;b<c>d'e\"f"},
        {"x\"y", "\"", "x&quot;y"},
        {"plain", "", "plain"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        hv::XmlEscapeToStream(out, c.text, c.set);
        EXPECT_EQ(out.str(), c.expected);
    }
    // With true both kinds of quote stay as they are, which suits element text; with false they
    // are escaped, as an attribute value needs.
    EXPECT_EQ(hv::XmlEscape("<'\">&", true), "&lt;'\"&gt;&amp;");
    EXPECT_EQ(hv::XmlEscape("<'\">&", false), "&lt;&apos;&quot;&gt;&amp;");
}

} // namespace
