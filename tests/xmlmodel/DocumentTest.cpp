// Whole documents: the write, read and rewrite round trip, the text layout, the outside readers' view of the
// text, bad input, pieces and truncations, the binary form, and saving to a file.
#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "VrxTestSupport.h"
#include "compat/fs/Fs.h"
#include "compat/text/Text.h"
#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/base/PLXObjectFactory.h"
#include "platform/ErrorCodes.h"
#include "platform/FileIO.h"
#include "xmlmodel/VrxAttributeNames.h"

using namespace vrxtest;

namespace {

// The stored text has bare line feeds: the first test compares it directly with text written
// inside a line feed scope.
const std::string kGoldenPath = std::string(VERANTH_TEST_DATA) + "/xmlmodel/every_element.vrxml";

// Puts a CR before each LF without looking at the character in front, so "a\nb" becomes "a\r\nb".
// The input must hold bare line feeds; text that already has CR LF would come out with a doubled
// CR.
std::string WithCRLF(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

} // namespace

TEST(VrxDocumentText, EveryElementWritesReadsAndRewritesByteIdentically) {
    const std::string golden = ReadFile(kGoldenPath);
    // Stops here when nothing was read, with the path in the message, so that a wrong data folder
    // does not show up as a long text difference.
    ASSERT_FALSE(golden.empty()) << kGoldenPath;
    {
        // The scope lasts only to the end of this block; the text written after it must have the
        // default line end again.
        VrxMLLineEndScope lf("\n");
        // Three different checks: the tree built in code gives the stored text, reading and
        // writing that text changes nothing, and a second pass over the result is stable too.
        EXPECT_EQ(EveryElementText(), golden);
        EXPECT_EQ(Rewrite(golden), golden);
        EXPECT_EQ(Rewrite(Rewrite(golden)), golden);
    }
    // The default line end is CR LF, in every place the LF stands in the file above.
    const std::string crlf = EveryElementText();
    // Compares the whole text, so a single place that wrote a bare LF or ignored the line end
    // setting would show.
    EXPECT_EQ(crlf, WithCRLF(golden));
    EXPECT_EQ(Rewrite(crlf), crlf);
}

TEST(VrxDocumentText, LayoutPutsEveryNameAndAttributeOnItsOwnLine) {
    const std::string text = EveryElementText();
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test without a scan of the whole text.
    ASSERT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<VrxML\r\n version=\"11.0\"\r\n", 0),
              0u);
    std::size_t lines = 0;
    // Splits at LF only, so a CR stays as the last character of each line and can be checked. The
    // last line has no LF; its end is set to the text size, and the next position then ends the
    // loop.
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        if (end < text.size()) {
            // The document does not finish with a line end, so the last line is exempt from the CR
            // check. This is an assertion because the tests below read line[0] and need a line
            // that is not empty.
            ASSERT_TRUE(!line.empty() && line.back() == '\r') << "bare line feed: " << line;
        }
        pos = end + 1;
        ++lines;
        // The XML declaration has both '<' and blanks, so it fits none of the three forms below.
        // The prefix check above has already covered it.
        if (lines == 1) continue;
        // An attribute line, or end marks followed by one start-tag name; the spectrum's attributes share
        // one.
        const bool attribute = line[0] == ' ';
        // A line such as "/><atom" passes, since end marks may stand before the name. A blank
        // would mean that an attribute shares the line with the name.
        const bool name = line.find('<') != std::string::npos && line.find(' ') == std::string::npos;
        // Only the very last line may consist of end marks without a new name after them.
        const bool closing = end == text.size() && line.back() == '>';
        EXPECT_TRUE(attribute || name || closing) << line;
    }
    // A lower bound on the line count keeps the loop from passing on a document that lost most of
    // its elements.
    EXPECT_GT(lines, 300u);
}

TEST(VrxDocumentText, LineEndScopeWritesLineFeedsAndRestoresTheLineEnd) {
    {
        VrxMLLineEndScope lf("\n");
        EXPECT_EQ(EveryElementText().find('\r'), std::string::npos);
    }
    // The declaration is 39 characters long and its CR LF takes two more, so the root starts at
    // 41. With a bare LF it would start at 40, so the number also proves that the default came
    // back.
    EXPECT_EQ(EveryElementText().find("<VrxML\r\n"), 41u);
    // Leaving the scope through an exception must restore the line end as well, or each later text
    // in the same process would be written with bare line feeds.
    try {
        VrxMLLineEndScope lf("\n");
        throw std::runtime_error("writer failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_NE(EveryElementText().find("<VrxML\r\n"), std::string::npos);
}

TEST(VrxDocumentText, XmllintAcceptsEveryWrittenDocument) {
    // The tool is an outside program, so a machine without it skips the test instead of failing
    // it.
    if (!HaveCommand("xmllint")) GTEST_SKIP() << "xmllint not found";
    EXPECT_EQ(XmllintErrors(EveryElementText()), "");
    // From here to the end of the test the line end is LF, so the same document is checked in both
    // layouts.
    VrxMLLineEndScope lf("\n");
    EXPECT_EQ(XmllintErrors(EveryElementText()), "");
}

TEST(VrxDocumentText, PythonReadsTheEscapedAndMultiLineTexts) {
    if (!std::filesystem::exists("/usr/bin/python3")) GTEST_SKIP() << "/usr/bin/python3 not found";
    // The helper gives one line per attribute: the element's ID, a blank, the attribute name, "="
    // and the value in hexadecimal. A value with quotes or line breaks therefore still fits on one
    // line.
    const std::string seen = PythonAttributes(EveryElementText());
    ASSERT_FALSE(seen.empty()) << "python could not parse the document";
    auto expect = [&seen](const std::string& id, const std::string& name, const std::string& utf8) {
        EXPECT_NE(seen.find(id + " " + name + "=" + Hex(utf8) + "\n"), std::string::npos)
            << id << " " << name;
    };
    // The root element has no ID and is listed under "-".
    expect("-", "creator", "Tom & \"Jerry\" <lab>");
    expect("5", "groupName", "ALA \"A\" <1> & co");
    expect("1", "labelFontName", "Caf\xc3\xa9 Sans"); // the 1252 text as UTF-8
    // An XML parser turns a literal line break inside an attribute value into a blank. Seeing CR
    // LF here means the breaks were written as character references.
    expect("10", "spectrumData", "##TITLE=IR\r\n##XYDATA=(X++(Y..Y))\r\n400 0.5 0.6");
    // Numbers in the text carry six significant digits, so this is the rounded form and not the
    // exact stored value.
    expect("7", "cartCoords", "1.23457 -0.000123456 1.23457e+08");
    expect("1", "objectColor", "0xff0000ff");
    // The multi-line texts come through the "&#013;" form, which the text decoding turns back into line
    // breaks.
    const std::string comments = "Tom &amp; Jerry's <model>&#013;&#010;second line&#010;third";
    // These texts are escaped twice. After the XML parser has removed one layer, the value still
    // holds "&amp;" and "&#013;", and UnescapeVrxText below has to remove the second.
    expect("1", "comments", comments);
    std::string decoded;
    UnescapeVrxText(comments, decoded);
    EXPECT_EQ(decoded, "Tom & Jerry's <model>\r\nsecond line\nthird");
}

TEST(VrxDocumentRead, UnknownElementsAreDroppedAndUnknownAttributesKeptByName) {
    // The input mixes a foreign namespace, a comment, an unknown element with a known one inside,
    // and an atom with known, unknown and misplaced attributes.
    const std::string input =
        "<?xml version=\"1.0\"?>\n"
        "<!-- written by hand -->\n"
        "<VrxML version=\"10.5\" xmlns:lab=\"urn:lab\" lab:owner=\"a&amp;b\">\n"
        "  <model id=\"1\" colorByMode=\"ColorByGroup\">\n"
        "    <notes><atom id=\"99\" symbol=\"X\"/>free text</notes>\n"
        "    <atom id=\"2\" tint=\"red\" symbol=\"N\" attrib0000=\"|x|00\" weight=\"14\" bondAtom1=\"7\"/>\n"
        "  </model>\n"
        "</VrxML>\n";
    std::unique_ptr<VrxObject> root = Read(input);
    ASSERT_NE(root, nullptr);
    auto* document = dynamic_cast<VrxDocument*>(root.get());
    ASSERT_NE(document, nullptr);
    // The version read from the file replaces the default "11.0" and is not checked against it.
    EXPECT_EQ(document->version, "10.5");
    VrxModel* model = FindFirstVrxModel(root.get());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->colorByMode, 2);
    ASSERT_EQ(model->children.size(), 1u); // the atom inside the unknown element is gone with it
    auto* atom = dynamic_cast<VrxAtom*>(model->FindChildByID(2));
    ASSERT_NE(atom, nullptr);
    EXPECT_EQ(atom->symbol, "N");
    // Kept in the order of the text, with the handled names left out. "attrib0000" looks like a
    // raw attribute but is no name of the format, so its value stays as the text "|x|00" and is
    // not decoded.
    const std::vector<PLXXMLAttribute> kept = {{"tint", "red"}, {"attrib0000", "|x|00"}, {"weight", "14"}};
    EXPECT_EQ(atom->xmlAttributes.list, kept);
    ASSERT_NE(atom->attributes.Find(VrxAttr::bondAtom1),
              nullptr); // a name of the format the atom does not use
    // A value without the "|x|" mark is stored as its plain characters, here the single byte '7'.
    EXPECT_EQ(atom->attributes.Find(VrxAttr::bondAtom1)->bytes, "7");

    // Raw attributes are written in hexadecimal: the byte '7' is 0x37, so bondAtom1 returns as
    // "|x|37". Attributes kept by name return as ordinary escaped text, the namespace declaration
    // included.
    const std::string text = VrxMLDocumentText(*root);
    for (const char* expected :
         {" xmlns:lab=\"urn:lab\"\r\n", " lab:owner=\"a&amp;b\"\r\n", " tint=\"red\"\r\n",
          " attrib0000=\"|x|00\"\r\n", " weight=\"14\"\r\n", " bondAtom1=\"|x|37\"\r\n"})
        EXPECT_NE(text.find(expected), std::string::npos) << expected;
    EXPECT_EQ(text.find("notes"), std::string::npos);
    // The first writing changes the form of bondAtom1, so stability is checked on the written text
    // and not on the input.
    EXPECT_EQ(Rewrite(text), text);
    // Reading "|x|37" must give the byte '7' again; if the mark were taken as plain text, each
    // round trip would make the value longer.
    EXPECT_EQ(
        Read(text)->children.begin()->second->FindChildByID(2)->attributes.Find(VrxAttr::bondAtom1)->bytes,
        "7");
}

TEST(VrxDocumentRead, BadInputGivesNoTreeAndTheMessageWithItsLine) {
    const std::string bomb = "<?xml version=\"1.0\"?>\n<!DOCTYPE VrxML [\n <!ENTITY a "
                             "\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\">\n"
                             " <!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n"
                             " <!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">\n"
                             " <!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">\n"
                             " <!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">\n"
                             " <!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">\n"
                             " <!ENTITY g \"&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;\">\n"
                             "]>\n<VrxML><model id=\"1\" comments=\"&g;\"/></VrxML>\n";
    std::string nested = "<VrxML>\n";
    for (int k = 0; k < 1200; ++k)
        nested += "<group>";
    struct Case {
        const char* what;
        std::string text;
        std::uint64_t line;
        // A part of the message, looked up anywhere between the common prefix and the line number.
        const char* reason;
    } cases[] = {
        {"empty stream", "", 1, "no element found"},
        {"declaration only", "<?xml version=\"1.0\"?>\n", 2, "no element found"},
        {"stray end tag", "<VrxML>\n</model>\n</VrxML>", 2, "mismatched tag"},
        {"unclosed element", "<VrxML>\n<model id=\"1\">\n", 3, "no element found"},
        {"odd hexadecimal value",
         "<VrxML>\n<model\n id=\"1\"\n/><model id=\"2\"\n backgroundPic=\"ABC\"/></VrxML>", 4,
         "hex strings must have an even number of characters"},
        {"odd raw hexadecimal value", "<VrxML>\n\n<atom\n bondAtom1=\"|x|123\"/></VrxML>", 3,
         "hex strings must have an even number of characters"},
        {"invalid UTF-8", "<VrxML>\n<atom symbol=\"\xff\"/>\n</VrxML>", 2, "not well-formed (invalid token)"},
        {"impossible list count", "<VrxML>\n<gridData gridDatData=\"1000000000 1\"/></VrxML>", 2,
         "Attribute \"gridDatData\" declares an impossible count: 1000000000"},
        {"negative matrix size", "<VrxML><waveFunction\n wfOverlapMatrix=\"-2 -3 1\"/></VrxML>", 1,
         "Attribute \"wfOverlapMatrix\" declares an impossible count: -2"},
        {"entity bomb", bomb, 11, "limit on input amplification factor (from DTD and entities) breached"},
        {"nesting too deep", nested, 2, "nested too deeply"},
        {"two roots", "<VrxML/>\n<VrxML/>", 2, "junk after document element"},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so a message from the case before cannot satisfy the checks.
        VrxMLReadFailure failure;
        EXPECT_EQ(Read(c.text, &failure), nullptr) << c.what;
        EXPECT_EQ(failure.line, c.line) << c.what;
        // The message has three parts: this fixed prefix, the reason, and the place in brackets at
        // the end. Each part is checked on its own, so the reason need not be spelled out in full.
        EXPECT_EQ(failure.message.rfind("Error reading VrxML document: ", 0), 0u)
            << c.what << ": " << failure.message;
        EXPECT_NE(failure.message.find(c.reason), std::string::npos) << c.what << ": " << failure.message;
        // The line appears twice, as a number in the failure and as text in the message, and both
        // must agree.
        const std::string place = " (Line Number " + std::to_string(c.line) + ")";
        EXPECT_EQ(failure.message.substr(failure.message.size() - place.size()), place) << c.what;
    }
}

TEST(VrxDocumentRead, OnlyUnknownElementsGiveNoTreeWithoutAMessage) {
    VrxMLReadFailure failure;
    EXPECT_EQ(Read("<other><atom id=\"1\"/></other>", &failure), nullptr);
    EXPECT_EQ(failure.line, 0u);
    EXPECT_EQ(failure.message, "");
    // Any known element can be the root; the caller decides what to do with it.
    std::unique_ptr<VrxObject> model = Read("<model id=\"4\"/>");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetTag(), VrxTag::model);
    EXPECT_EQ(model->GetID(), 4u);
}

TEST(VrxDocumentRead, IDsReadLikeLeadingIntegers) {
    // Digits count up to the first other character, so "12abc" gives 12 and "abc" gives 0. " -1"
    // wraps to 0xFFFFFFFF. 99999999999 is too large and stops at 0xFFFFFFFF; cutting it to 32 bits
    // would have given 1215752191.
    std::unique_ptr<VrxObject> root = Read("<VrxML><atom id=\"12abc\"/><bond id=\"abc\"/><group id=\" "
                                           "-1\"/><fragment id=\"99999999999\"/></VrxML>");
    ASSERT_NE(root, nullptr);
    std::vector<std::uint32_t> ids;
    // The children are sorted by tag and not by their order in the text, which is why the
    // fragment, last in the input, comes first in the expected list.
    for (const auto& [tag, child] : root->children)
        ids.push_back(child->GetID());
    EXPECT_EQ(ids,
              (std::vector<std::uint32_t>{0xFFFFFFFFu, 0xFFFFFFFFu, 12, 0})); // fragment, group, atom, bond
}

TEST(VrxDocumentRead, EveryPieceSizeGivesTheSameTree) {
    // Documents of exactly one read piece, one byte less and one more, padded with blanks in the root.
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<VrxML>";
    std::string tail;
    {
        VrxMLLineEndScope lf("\n");
        const std::string body = EveryElementText();
        // Everything from the first model on, including the root's end tag. The head above brings
        // its own root start tag without attributes, and the padding goes between the two.
        tail = body.substr(body.find("<model"));
    }
    for (std::size_t size :
         {kVrxMLReadPiece - 1, kVrxMLReadPiece, kVrxMLReadPiece + 1, 2 * kVrxMLReadPiece}) {
        // The blanks are character data in the root, which the reader drops, so the size changes
        // but the tree does not. The sizes must be larger than head and tail together, because the
        // subtraction is unsigned.
        const std::string text = head + std::string(size - head.size() - tail.size(), ' ') + tail;
        ASSERT_EQ(text.size(), size);
        // The expected text comes from the normal reading path; the loop below drives the parser
        // directly and must reach the same result.
        const std::string expected = Rewrite(text);
        ASSERT_FALSE(expected.empty()) << size;
        // The same bytes fed to the parser in pieces of other sizes.
        for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, size}) {
            VrxMLParser parser;
            bool ok = true;
            // Stops at the first piece the parser refuses. The length is cut for the last piece,
            // which is usually shorter: with size 10 and pieces of 7, the calls pass 7 and 3
            // bytes.
            for (std::size_t pos = 0; ok && pos < size; pos += piece)
                ok = parser.ParseBuffer(text.data() + pos, std::min(piece, size - pos), false) != 0;
            // The pieces are all passed as not final, so only this empty closing call tells the
            // parser that the input has ended and lets it notice an element left open.
            ok = ok && parser.ParseBuffer(nullptr, 0, true) != 0;
            ASSERT_TRUE(ok) << size << " in pieces of " << piece;
            std::unique_ptr<VrxObject> root = parser.TakeVrxRoot();
            ASSERT_NE(root, nullptr);
            EXPECT_EQ(VrxMLDocumentText(*root), expected) << size << " in pieces of " << piece;
        }
    }
}

TEST(VrxDocumentRead, TruncationAtEveryOffsetFailsCleanly) {
    const std::string text = EveryElementText();
    // The text ends with the '>' of the root's end and has no line end after it. Every shorter
    // prefix is therefore incomplete, down to the empty one at n = 0, and must give an error with
    // a message.
    for (std::size_t n = 0; n < text.size(); ++n) {
        VrxMLReadFailure failure;
        ASSERT_EQ(Read(text.substr(0, n), &failure), nullptr) << n;
        ASSERT_FALSE(failure.message.empty()) << n;
    }
    // The complete text does read, so the failures above come from the missing end and not from
    // the document.
    EXPECT_NE(Read(text), nullptr);
}

TEST(VrxDocumentRead, AStreamThatFailsIsAReadError) {
    std::istringstream in("<VrxML/>");
    // The content is a valid document, so the error can only come from the stream's state. It must
    // not be taken for an empty input, which would report a missing element instead.
    in.setstate(std::ios::failbit);
    VrxMLReadFailure failure;
    EXPECT_EQ(ReadVrxMLDocument(in, &failure), nullptr);
    EXPECT_NE(failure.message.find("the input could not be read"), std::string::npos);
}

TEST(VrxBinaryForm, EveryElementRoundTripsThroughTheBinaryForm) {
    std::unique_ptr<VrxDocument> document = EveryElementDocument();
    PLXStringDataSink first;
    document->Write(first);

    PLXObjectFactory factory;
    // The factory builds objects from the tags in the data, so the kinds have to be registered
    // before anything is read.
    VrxRegisterStandardObjects(factory);
    PLXMemoryDataSource source(first.data);
    std::unique_ptr<PLXObject> copy = factory.ReadObject(source);
    ASSERT_NE(copy, nullptr);
    // Reading must stop exactly at the end of the root object. Bytes left over would mean that the
    // writer and the reader disagree about some length.
    EXPECT_EQ(source.Remaining(), 0u);
    PLXStringDataSink second;
    copy->Write(second);
    // Equal bytes after a second writing cover every value in the binary form; the checks below
    // also catch a value lost in the same way on both passes.
    EXPECT_EQ(second.data, first.data);

    // Values of each binary form came back.
    auto* model = dynamic_cast<VrxModel*>(copy->FindChildByID(1));
    ASSERT_NE(model, nullptr);
    // The length is given because the value contains a zero byte, at which a string made from the
    // literal alone would end.
    EXPECT_EQ(model->backgroundPic, std::string("\x89PNG\r\n\x1a\n\0\xff", 10));
    EXPECT_EQ(model->backgroundPicOffsetX, 12);
    EXPECT_EQ(model->backgroundPicOffsetY, -5);
    // Compared exactly: the binary form keeps all seven digits, where the text form would round to
    // six.
    EXPECT_EQ(model->colorByAtomPropRangeUp, 1.234567);
    // In memory the name is 1252 text, with é as the single byte E9. Only the XML text turns it
    // into the two UTF-8 bytes that Python sees above.
    EXPECT_EQ(model->labelFontName, "Caf\xe9 Sans");
    EXPECT_EQ(model->objectDisplayMode, 1);
    EXPECT_EQ(model->defaultColor, Color(0xff00ff00));
    auto* view = dynamic_cast<VrxView*>(model->FindChildByID(2));
    ASSERT_NE(view, nullptr);
    // The last of the sixteen matrix values, so a matrix cut short would be noticed.
    EXPECT_EQ(view->viewTransform.m[15], 2.75);
    EXPECT_EQ(view->stereoMode, 3);
    auto* group = dynamic_cast<VrxGroup*>(model->FindChildByID(3)->FindChildByID(5));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->ssFlag, 'H');
    EXPECT_EQ(group->groupName, "ALA \"A\" <1> & co");
    auto* bond = dynamic_cast<VrxBond*>(group->FindChildByID(8));
    ASSERT_NE(bond, nullptr);
    // A negative order must keep its sign through the stored integer.
    EXPECT_EQ(bond->bondOrder, -1);
    EXPECT_EQ(bond->objectBondDefaultSize, 6);
    auto* data = dynamic_cast<VrxSurfaceData*>(model->FindChildByID(11)->FindChildByID(12));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->surfDatVertexColorList, (std::vector<std::uint32_t>{0xff0000ff, 0, 0x7f00ff00}));
    EXPECT_EQ(data->surfDatVertexExclusionList, (std::vector<std::int32_t>{1}));
    // The XML-only attributes of the model are not part of the binary form.
    EXPECT_EQ(model->comments, "");
    // A tree that came from the binary form can go on to the XML form and be read again.
    EXPECT_NE(Read(VrxMLDocumentText(*copy)), nullptr);
}

TEST(VrxBinaryForm, ARawAttributeUnderAnIdTheElementWritesIsNotWrittenTwice) {
    // A version in the binary form is kept raw; the XML form writes the document's own version only.
    VrxDocument document;
    // Inserted directly under their IDs, past the document's own version field, which keeps its
    // default "11.0".
    document.attributes.Insert({VrxAttr::version, "10.0"});
    document.attributes.Insert({VrxAttr::symbol, "C"});
    PLXStringDataSink sink;
    document.Write(sink);
    PLXObjectFactory factory;
    VrxRegisterStandardObjects(factory);
    PLXMemoryDataSource source(sink.data);
    std::unique_ptr<PLXObject> copy = factory.ReadObject(source);
    ASSERT_NE(copy, nullptr);
    // The raw version survived the binary form, so the check below really has two versions to
    // choose from.
    ASSERT_NE(copy->attributes.Find(VrxAttr::version), nullptr);
    VrxMLLineEndScope lf("\n");
    // The document's own version appears once and the raw "10.0" is left out. The symbol, which a
    // document does not handle, is written raw: 'C' is 0x43.
    EXPECT_EQ(AttributesOf(*copy), " version=\"11.0\"\n symbol=\"|x|43\"\n");
}

TEST(VrxBinaryForm, TruncatedBinaryFailsWithoutATree) {
    PLXStringDataSink sink;
    EveryElementDocument()->Write(sink);
    PLXObjectFactory factory;
    VrxRegisterStandardObjects(factory);
    // Takes each seventh length from the empty input on. All are shorter than the full data, so
    // each one must throw instead of returning a partial tree.
    for (std::size_t n = 0; n < sink.data.size(); n += 7) {
        // A view into the sink's string, cut to n bytes; the sink outlives each source.
        PLXMemoryDataSource source(std::string_view(sink.data).substr(0, n));
        EXPECT_THROW(factory.ReadObject(source), std::exception) << n;
    }
}

TEST(VrxBinaryForm, ASignedValueOfAnotherSizeIsRefused) {
    // A bond whose stored order is three bytes long.
    PLXStringDataSink sink;
    // Built by hand in the order the reader expects: the tag, the ID, an attribute header with its
    // ID and length, the value bytes, and a zero that ends the element.
    sink.PutUINT16(VrxTag::bond);
    sink.PutUINT32(5);
    sink.PutAttributeHeader(VrxAttr::bondOrder, 3);
    sink.PutBytes("abc");
    sink.PutUINT16(0);
    PLXObjectFactory factory;
    VrxRegisterStandardObjects(factory);
    PLXMemoryDataSource source(sink.data);
    try {
        factory.ReadObject(source);
        // Reached only if nothing was thrown. An exception of a type other than the one below is
        // not caught here and fails the test as well.
        ADD_FAILURE() << "no error";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Invalid integer size");
    }
}

// Gives each test an empty folder of its own and clears the process-wide state that saving uses,
// namely the stored error and the simulated write failure.
class VrxSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char folder[] = "/tmp/vrxsave-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        folder_ = folder;
        // Clears an error left by an earlier test, which could otherwise satisfy a check on the
        // message.
        ResetStoredError();
    }
    void TearDown() override {
        // Turns the simulated write failure off even when a test stopped early, because the
        // setting would carry over to whatever runs next.
        compat::fs::FailWritesAfter(-1);
        std::filesystem::remove_all(folder_);
    }
    // Saving takes a UTF-16 path, while the folder name and the tests use UTF-8.
    std::u16string Path(const std::string& name) const {
        return compat::text::FromUtf8(folder_ + "/" + name);
    }
    // Counts files and folders directly in the test folder, without going deeper. An extra entry
    // after a save would be a temporary file left behind.
    std::size_t Entries() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder_), {}));
    }

    std::string folder_;
};

TEST_F(VrxSaveTest, SavingWritesExactlyTheDocumentText) {
    std::unique_ptr<VrxDocument> document = EveryElementDocument();
    ASSERT_EQ(SaveVrxMLDocument(Path("model.vrxml"), *document), 0);
    // The file is compared with the text in memory byte for byte, so any line end conversion while
    // saving would show.
    EXPECT_EQ(ReadFile(folder_ + "/model.vrxml"), VrxMLDocumentText(*document));
    // Saving again replaces the file.
    document->version = "12.0";
    ASSERT_EQ(SaveVrxMLDocument(Path("model.vrxml"), *document), 0);
    EXPECT_NE(ReadFile(folder_ + "/model.vrxml").find("version=\"12.0\""), std::string::npos);
    // The second save replaced the first file and left nothing beside it.
    EXPECT_EQ(Entries(), 1u);
}

TEST_F(VrxSaveTest, AFolderThatIsMissingIsReportedWithThePath) {
    // The missing folder is not created: the result says that the details are in the stored error,
    // and the test folder stays empty.
    EXPECT_EQ(SaveVrxMLDocument(Path("missing/model.vrxml"), VrxDocument()), kErrStored);
    EXPECT_NE(GetStoredError().text.find("missing"), std::string::npos) << GetStoredError().text;
    EXPECT_EQ(Entries(), 0u);
}

TEST_F(VrxSaveTest, AFullDiskLeavesTheOldFileUnchanged) {
    // The temporary stream is closed at the end of this statement, so the old contents are in the
    // file before the first save.
    std::ofstream(folder_ + "/model.vrxml", std::ios::binary) << "old contents";
    // Lets the writing fail at once and at two later points, so that both an unstarted and a
    // partly written file are covered.
    for (std::int64_t failAfter : {0, 100, 5000}) {
        // Cleared on each pass, so the message checked below belongs to this save and not to the
        // one before.
        ResetStoredError();
        compat::fs::FailWritesAfter(failAfter);
        EXPECT_EQ(SaveVrxMLDocument(Path("model.vrxml"), *EveryElementDocument()), kErrStored) << failAfter;
        // Switched off as soon as the save returns, before the checks look at the folder.
        compat::fs::FailWritesAfter(-1);
        EXPECT_NE(GetStoredError().text.find("model.vrxml"), std::string::npos) << GetStoredError().text;
        // The old file is intact even after a partial write, so the new text must not go straight
        // into the target: it may take its place only when complete.
        EXPECT_EQ(ReadFile(folder_ + "/model.vrxml"), "old contents") << failAfter;
        EXPECT_EQ(Entries(), 1u) << failAfter; // no temporary file is left
    }
}

TEST(VrxDocumentWrite, AFailingStreamIsAnError) {
    std::ostringstream out;
    // A stream with this bit set discards all output, so the writer has to look at the stream's
    // state to notice the failure.
    out.setstate(std::ios::badbit);
    ResetStoredError();
    EXPECT_EQ(WriteVrxMLDocument(out, VrxDocument()), kErrStored);
    EXPECT_FALSE(GetStoredError().text.empty());
    std::ostringstream good;
    EXPECT_EQ(WriteVrxMLDocument(good, VrxDocument()), 0);
    // The smallest document: only the version is written at its defaults, a root without children
    // closes with "/>" on its own line, and no line end follows.
    EXPECT_EQ(good.str(), "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<VrxML\r\n version=\"11.0\"\r\n/>");
}
