/*
 * Feeds small documents to the expat wrapper and the XML document classes and compares what comes
 * back. Recorder turns handler calls into a list of short texts, so a whole parse can be checked
 * against one expected list. One table of documents is parsed both as whole strings and cut into
 * pieces, which must give equal lists. Later tests cover failures, reuse of one object, files,
 * exceptions from handlers, entity expansion and external files; the last two also search allText,
 * which keeps handler text that makes no event.
 */
#include <gtest/gtest.h>

#include <expat.h> // error-code constants only

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

#include "hvutil/XmlDoc.h"
#include "hvutil/XmlParser.h"
#include "hvutil/expatpp.h"

namespace {

std::string Or(const char* s) {
    return s ? s : "-";
}

// Records the events it receives as short texts; adjacent character data is merged, since expat splits it
// at buffer and line boundaries.
class Recorder : public expatpp {
public:
    // The argument is what NotStandalone returns: 0 makes expat give up on a document that has an
    // external subset and is not declared standalone, 1 lets it go on.
    explicit Recorder(int notStandaloneAnswer = 0) : m_notStandalone(notStandaloneAnswer) {}

    std::vector<std::string> events;
    std::string allText; // every text expat handed over, for leak checks
    bool recordDefault = false;

    void StartElement(const char* name, const char** atts) override {
        std::string e = std::string("start ") + name;
        // expat passes names and values alternately in one array that ends with a null name, hence
        // the step of two.
        for (const char** a = atts; a[0]; a += 2)
            e += std::string(" ") + a[0] + "=" + a[1];
        Add(e);
    }
    void EndElement(const char* name) override { Add(std::string("end ") + name); }
    void CharacterData(const char* s, int len) override {
        const std::string text(s, static_cast<std::size_t>(len));
        allText += text;
        // Only the start of the last event is tested: t&amp;u arrives in several pieces and ends
        // up as the single event "text t&u". A recorded event in between, such as cdata-end, makes
        // the next text a new event.
        if (!events.empty() && events.back().rfind("text ", 0) == 0)
            events.back() += text;
        else
            events.push_back("text " + text);
    }
    void ProcessingInstruction(const char* target, const char* data) override {
        Add("pi " + Or(target) + " " + Or(data));
    }
    void Default(const char* s, int len) override {
        allText.append(s, static_cast<std::size_t>(len));
        if (recordDefault) Add("default " + std::string(s, static_cast<std::size_t>(len)));
    }
    int NotStandalone() override { return m_notStandalone; }
    void AttlistDecl(const char* el, const char* att, const char* type, const char* dflt, int req) override {
        Add("attlist " + Or(el) + " " + Or(att) + " " + Or(type) + " " + Or(dflt) + " " +
            std::to_string(req));
    }
    void StartCdata() override { Add("cdata-start"); }
    void EndCdata() override { Add("cdata-end"); }
    void Comment(const char* data) override { Add("comment " + Or(data)); }
    void ElementDecl(const char* name, XML_Content*) override { Add("elementdecl " + Or(name)); }
    // The value is null for an external entity and otherwise has no terminating zero, so its
    // length is needed.
    void EntityDecl(const char* name, int isPe, const char* value, int valueLength, const char*,
                    const char* systemId, const char*, const char*) override {
        Add("entity " + Or(name) + " " + std::to_string(isPe) + " " +
            (value ? std::string(value, static_cast<std::size_t>(valueLength)) : "-") + " " + Or(systemId));
    }
    void SkippedEntity(const char* name, int isPe) override {
        Add("skipped " + Or(name) + " " + std::to_string(isPe));
    }
    void StartDoctype(const char* name, const char* sys, const char* pub, int internal) override {
        Add("doctype-start " + Or(name) + " " + Or(sys) + " " + Or(pub) + " " + std::to_string(internal));
    }
    void EndDoctype() override { Add("doctype-end"); }
    // standalone is -1 when the declaration does not mention it, as in the expected lists below.
    void XmlDecl(const char* version, const char* encoding, int standalone) override {
        Add("xmldecl " + Or(version) + " " + Or(encoding) + " " + std::to_string(standalone));
    }
    void ParseFinished(int status) override { Add("finished " + std::to_string(status)); }

private:
    void Add(const std::string& e) {
        allText += e;
        events.push_back(e);
    }
    int m_notStandalone;
};

using Events = std::vector<std::string>;

struct EventCase {
    const char* name;
    std::string xml;
    Events expected;
};

// The lists fix several rules: references in attribute values arrive resolved, the ATTLIST default
// k=v is reported on a tag without attributes, and &e; in content comes as a skipped entity, not
// as its value. The Latin-1 byte E9 arrives as the UTF-8 bytes C3 A9.
const std::vector<EventCase>& EventCases() {
    static const std::vector<EventCase> cases = {
        {"elements and attributes",
         "<a x=\"1\" y=\"&lt;2&gt;\"><b>t&amp;u</b><c/>tail\nmore</a>",
         {"start a x=1 y=<2>", "start b", "text t&u", "end b", "start c", "end c", "text tail\nmore", "end a",
          "finished 1"}},
        {"declaration, instruction, comment, cdata",
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<?pi some data?><!--note--><r><![CDATA[<x>]]></r>",
         {"xmldecl 1.0 UTF-8 -1", "pi pi some data", "comment note", "start r", "cdata-start", "text <x>",
          "cdata-end", "end r", "finished 1"}},
        {"internal subset",
         "<!DOCTYPE r [<!ELEMENT r (#PCDATA|s)*><!ATTLIST r k CDATA \"v\"><!ENTITY e \"val\">]><r>&e;</r>",
         {"doctype-start r - - 1", "elementdecl r", "attlist r k CDATA v 0", "entity e 0 val -",
          "doctype-end", "start r k=v", "skipped e 0", "end r", "finished 1"}},
        {"UTF-8 text",
         "<a n=\"\xC3\xA9\">\xC3\xA9\xE2\x82\xAC</a>",
         {"start a n=\xC3\xA9", "text \xC3\xA9\xE2\x82\xAC", "end a", "finished 1"}},
        {"Latin-1 document reaches handlers as UTF-8",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xE9</a>",
         {"xmldecl 1.0 ISO-8859-1 -1", "start a", "text \xC3\xA9", "end a", "finished 1"}},
    };
    return cases;
}

TEST(ExpatWrapperTest, EventsArriveInOrder) {
    for (const EventCase& c : EventCases()) {
        SCOPED_TRACE(c.name);
        Recorder r;
        EXPECT_EQ(r.ParseString(c.xml.c_str()), 1) << expatpp::ErrorString(r.GetErrorCode());
        EXPECT_EQ(r.events, c.expected);
    }
}

TEST(ExpatWrapperTest, DocumentSplitAcrossBuffersGivesSameEvents) {
    for (const EventCase& c : EventCases()) {
        // Step 1 cuts inside tags, references and multi-byte characters, so unfinished tokens must
        // be carried from one buffer to the next.
        for (std::size_t step : {1u, 2u, 3u, 7u, 64u}) {
            SCOPED_TRACE(std::string(c.name) + ", step " + std::to_string(step));
            Recorder r;
            int status = 1;
            for (std::size_t pos = 0; status && pos < c.xml.size(); pos += step) {
                // Only the last piece carries the final flag, which tells expat that the document
                // is complete: 10 bytes with step 3 give pieces at 0, 3, 6 and 9, the last with n
                // = 1 and 9 + 1 == 10.
                const std::size_t n = std::min(step, c.xml.size() - pos);
                status = r.ParseBuffer(c.xml.data() + pos, n, pos + n == c.xml.size());
            }
            EXPECT_EQ(status, 1);
            EXPECT_EQ(r.events, c.expected);
        }
    }
}

TEST(ExpatWrapperTest, MalformedInputGivesErrorCodeAndLine) {
    struct Case {
        const char* xml;
        int code;
        std::uint64_t line;
    };
    const std::vector<Case> cases = {
        {"", XML_ERROR_NO_ELEMENTS, 1},
        {"<a>\n<b>\n</a>", XML_ERROR_TAG_MISMATCH, 3},
        {"<a x='1' x='2'/>", XML_ERROR_DUPLICATE_ATTRIBUTE, 1},
        {"<a>\n\n&undefined;</a>", XML_ERROR_UNDEFINED_ENTITY, 3},
        {"<a/>\n<b/>", XML_ERROR_JUNK_AFTER_DOC_ELEMENT, 2},
        {"<a>\n<b", XML_ERROR_UNCLOSED_TOKEN, 2},
        {"<a>\n\n\n", XML_ERROR_NO_ELEMENTS, 4},
        {"<a>\n\xFF</a>", XML_ERROR_INVALID_TOKEN, 2},
        {"<a>\x01</a>", XML_ERROR_INVALID_TOKEN, 1},
        {"<a x=1/>", XML_ERROR_INVALID_TOKEN, 1},
        {"<a>\n<![CDATA[x</a>", XML_ERROR_UNCLOSED_CDATA_SECTION, 2},
        {"<?xml version=\"1.0\"?>\n<?xml version=\"1.0\"?><a/>", XML_ERROR_MISPLACED_XML_PI, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        Recorder r;
        EXPECT_EQ(r.ParseString(c.xml), 0);
        EXPECT_EQ(r.GetErrorCode(), c.code) << expatpp::ErrorString(r.GetErrorCode());
        EXPECT_EQ(r.GetCurrentLineNumber(), c.line);
        // For the empty document this is the only event, so back() has something to return only
        // because ParseFinished is called after a failure too.
        EXPECT_EQ(r.events.back(), "finished 0");
    }
}

// expat asks NotStandalone about the external subset, and a plain Recorder answers 0, which stops
// the parse. With standalone="yes" the question is not asked. CXmlParser must accept the
// undeclared document as well.
TEST(ExpatWrapperTest, ExternalSubsetNeedsStandaloneAnswer) {
    const char* xml = "<!DOCTYPE a SYSTEM \"a.dtd\"><a/>";
    Recorder plain;
    EXPECT_EQ(plain.ParseString(xml), 0);
    EXPECT_EQ(plain.GetErrorCode(), XML_ERROR_NOT_STANDALONE);

    Recorder declared;
    EXPECT_EQ(declared.ParseString("<?xml version=\"1.0\" standalone=\"yes\"?>"
                                   "<!DOCTYPE a SYSTEM \"a.dtd\"><a/>"),
              1);

    CXmlDoc doc;
    CXmlParser parser(doc);
    EXPECT_EQ(parser.ParseString(xml), 1) << expatpp::ErrorString(parser.GetErrorCode());
}

TEST(ExpatWrapperTest, OneObjectParsesSeveralDocuments) {
    Recorder r;
    EXPECT_EQ(r.ParseString("<a>\n\n<b/>"), 0); // fails on line 3
    EXPECT_EQ(r.ParseString("<x>1</x>"), 1);
    EXPECT_EQ(r.ParseString("<y/>"), 1);
    EXPECT_EQ(r.GetCurrentLineNumber(), 1u);
    const Events expected = {"start a", "text \n\n", "start b",    "end b",   "finished 0", "start x",
                             "text 1",  "end x",     "finished 1", "start y", "end y",      "finished 1"};
    EXPECT_EQ(r.events, expected);
}

TEST(ExpatWrapperTest, ParseFileReadsWholeBlocksAndFinalBlock) {
    // The sizes lie below, on and above multiples of 512, so a reader using blocks of that size
    // meets partial last blocks as well as exactly full ones.
    for (std::size_t size : {8u, 511u, 512u, 513u, 1024u, 1500u}) {
        SCOPED_TRACE(size);
        const std::string xml = "<a>" + std::string(size - 7, 'z') + "</a>";
        ASSERT_EQ(xml.size(), size);
        std::FILE* f = std::tmpfile();
        ASSERT_NE(f, nullptr);
        std::fwrite(xml.data(), 1, xml.size(), f); // left at the end: ParseFile seeks to the start
        Recorder r;
        EXPECT_EQ(r.ParseFile(f), 1);
        const Events expected = {"start a", "text " + std::string(size - 7, 'z'), "end a", "finished 1"};
        EXPECT_EQ(r.events, expected);
        std::fclose(f);
    }
}

TEST(ExpatWrapperTest, NullFileFailsAndParserStaysUsable) {
    Recorder r;
    EXPECT_EQ(r.ParseString("<a/>"), 1);
    EXPECT_EQ(r.ParseFile(nullptr), 0);
    r.events.clear();
    EXPECT_EQ(r.ParseString("<b/>"), 1);
    EXPECT_EQ(r.events, (Events{"start b", "end b", "finished 1"}));
}

TEST(ExpatWrapperTest, WithoutParserNothingParses) {
    Recorder r;
    r.ReleaseParser();
    EXPECT_EQ(r.GetParser(), nullptr);
    EXPECT_EQ(r.ParseString("<a/>"), 0);
    expatpp none(false);
    EXPECT_EQ(none.ParseString("<a/>"), 0);
    EXPECT_EQ(none.ParseFile(nullptr), 0);
}

// Throws before the event is recorded, so the failing element leaves no trace in events.
class Thrower : public Recorder {
public:
    void StartElement(const char* name, const char** atts) override {
        if (std::string(name) == "bad") throw std::runtime_error("handler failed");
        Recorder::StartElement(name, atts);
    }
};

// The exception starts in a callback run by expat and must reach the caller of ParseString with
// its type kept. Not even a finished event may follow it, and the object must be able to parse
// again.
TEST(ExpatWrapperTest, HandlerExceptionStopsParseAndLeavesIt) {
    Thrower t;
    EXPECT_THROW(t.ParseString("<a><bad/><c/></a>"), std::runtime_error);
    EXPECT_EQ(t.events, (Events{"start a"})); // nothing after the failing event
    t.events.clear();
    EXPECT_EQ(t.ParseString("<c/>"), 1);
    EXPECT_EQ(t.events, (Events{"start c", "end c", "finished 1"}));
}

// Each entity after lol0 refers ten times to the one before: lol1 stands for 10 copies of "lol",
// lol2 for 100 and lol9 for 10^9, about 3 GB of text from less than 1 KB of declarations.
std::string LaughsDtd() {
    std::string dtd = "<!DOCTYPE lolz [<!ENTITY lol0 \"lol\">";
    for (int i = 1; i <= 9; ++i) {
        dtd += "<!ENTITY lol" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            dtd += "&lol" + std::to_string(i - 1) + ";";
        dtd += "\">";
    }
    return dtd + "]>";
}

TEST(ExpatWrapperTest, EntityExpansionBombIsRefused) {
    {
        // Attribute values expand entities: the amplification limit stops the parse.
        Recorder r;
        const std::string xml = LaughsDtd() + "<lolz a=\"&lol9;\"/>";
        EXPECT_EQ(r.ParseString(xml.c_str()), 0);
        EXPECT_EQ(r.GetErrorCode(), XML_ERROR_AMPLIFICATION_LIMIT_BREACH);
        // allText also holds the recorded entity declarations, so it is not empty even here; the
        // bound still lies far below a full expansion.
        EXPECT_LT(r.allText.size(), 100000u);
    }
    {
        // In content internal entities are not expanded; the reference is reported as skipped.
        Recorder r;
        const std::string xml = LaughsDtd() + "<lolz>&lol9;</lolz>";
        EXPECT_EQ(r.ParseString(xml.c_str()), 1);
        EXPECT_LT(r.allText.size(), 100000u);
        EXPECT_NE(std::find(r.events.begin(), r.events.end(), "skipped lol9 0"), r.events.end());
    }
}

// A temporary file holding a marker text; no parse may ever show the marker.
class ExternalFile {
public:
    explicit ExternalFile(const std::string& contents) {
        // mkstemp writes the generated name over the six X, so this must be a writable array, and
        // path can be filled only after the call.
        char name[] = "/tmp/xmlext_XXXXXX";
        const int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        if (fd >= 0) {
            EXPECT_EQ(write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
            close(fd);
        }
        path = name;
    }
    ~ExternalFile() { std::remove(path.c_str()); }
    std::string path;
};

constexpr const char* kMarker = "EXTERNAL_ENTITY_MARKER_7q";

// Reaches for the files by a plain path, a file URL, a public id, an external subset and a
// parameter entity. The DTD file declares m with the marker as its value, so &m; can show the
// marker only if that DTD was read.
std::vector<std::string> ExternalEntityDocuments(const std::string& textFile, const std::string& dtdFile) {
    return {
        "<!DOCTYPE a [<!ENTITY ext SYSTEM \"" + textFile + "\">]><a>&ext;</a>",
        "<!DOCTYPE a [<!ENTITY ext SYSTEM \"file://" + textFile + "\">]><a>&ext;</a>",
        "<!DOCTYPE a [<!ENTITY ext PUBLIC \"-//x//y\" \"" + textFile + "\">]><a><b>&ext;</b></a>",
        "<!DOCTYPE a SYSTEM \"" + dtdFile + "\"><a v=\"&m;\">&m;</a>",
        "<!DOCTYPE a [<!ENTITY % p SYSTEM \"" + dtdFile + "\"> %p;]><a>&m;</a>",
    };
}

TEST(ExpatWrapperTest, ExternalEntitiesAreNeverLoaded) {
    // Both objects must outlive the loop, since their destructors delete the files and a deleted
    // file could not reveal a marker.
    const ExternalFile text(kMarker);
    const ExternalFile dtd(std::string("<!ENTITY m \"") + kMarker + "\">");
    for (const std::string& xml : ExternalEntityDocuments(text.path, dtd.path)) {
        SCOPED_TRACE(xml);
        // Answer 1 keeps the external-subset document from stopping with the not-standalone error
        // before its DTD could be asked for.
        Recorder r(1);
        r.recordDefault = true;
        r.ParseString(xml.c_str());
        EXPECT_EQ(r.allText.find(kMarker), std::string::npos);
        // With recordDefault on, each piece of default text is followed in allText by its event
        // text, so a marker delivered in pieces might not be found whole; its first word is easier
        // to find.
        EXPECT_EQ(r.allText.find("EXTERNAL"), std::string::npos);

        CXmlDoc doc;
        std::istringstream in(xml);
        if (doc.Load(in)) {
            std::ostringstream out;
            doc.Write(out);
            EXPECT_EQ(out.str().find(kMarker), std::string::npos);
        }
    }
}

} // namespace
