/*
 * Exercises the XML document model by parsing text or files, walking, changing, copying and moving
 * nodes, and comparing the result with expected UTF-16 text or saved bytes. Most tests use a
 * fixture that owns a temporary directory and also undoes injected write failures. Bad input to a
 * load gives false and a parse error, while a forbidden edit or a failed save throws. Tests about
 * cost or limits run their body through RunWithin and expect the answer "ok", so a body reports by
 * its return value.
 */
#include "compat/xmldom/XmlDom.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "../support/FileBytes.h"
#include "compat/fs/Fs.h"
#include "compat/text/Text.h"
#include "tests/support/Budget.h"

namespace dom = compat::xmldom;
using compat::text::FromUtf8;
using compat::text::ToUtf8;

namespace {

class XmlDom : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/veranth-dom-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        // Turns the injected write failure off even when a test stopped early at an assertion;
        // otherwise later tests could not write their files.
        compat::fs::FailWritesAfter(-1);
        std::error_code ec;
        // Entries cannot be removed from a directory without write permission, so the owner's
        // rights come back first. The error code overloads keep cleanup from throwing.
        std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(dir_, ec);
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = dir_ + "/" + name;
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the path is handed out. Binary mode keeps the bytes as given.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    static dom::Document Parse(const std::u16string& text) {
        dom::Document d = dom::Document::Create();
        // EXPECT is used because ASSERT can return only from void functions. After a failed parse
        // the test therefore goes on with an empty document.
        EXPECT_TRUE(d.loadXML(text)) << ToUtf8(d.parseError().reason);
        return d;
    }
    std::string dir_;
};

TEST_F(XmlDom, DeclarationIsTheFirstChildAndNamesTheSavedEncoding) {
    dom::Document d = Parse(u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>"
                            u"<!DOCTYPE a [<!ENTITY e \"x\">]><a>&e;\u00e9<![CDATA[c]]><!--k--><?p d?></a>");
    dom::NodeList top = d.childNodes();
    ASSERT_EQ(top.length(), 3);
    EXPECT_EQ(top.item(0).nodeType(), dom::NODE_PROCESSING_INSTRUCTION);
    EXPECT_EQ(top.item(0).nodeName(), u"xml");
    EXPECT_EQ(top.item(0).nodeValue(), u"version=\"1.0\" encoding=\"ISO-8859-1\"");
    EXPECT_EQ(top.item(1).nodeType(), dom::NODE_DOCUMENT_TYPE);
    EXPECT_EQ(top.item(2), d.documentElement());

    struct Expect {
        int type;
        std::u16string name;
        // No value and an empty value are different answers: entity references and elements have
        // none at all.
        std::optional<std::u16string> value;
    };
    const Expect kChildren[] = {{dom::NODE_ENTITY_REFERENCE, u"e", std::nullopt},
                                {dom::NODE_TEXT, u"#text", u"\u00e9"},
                                {dom::NODE_CDATA_SECTION, u"#cdata-section", u"c"},
                                {dom::NODE_COMMENT, u"#comment", u"k"},
                                {dom::NODE_PROCESSING_INSTRUCTION, u"p", u"d"}};
    dom::NodeList kids = d.documentElement().childNodes();
    // Stops the test on another count, since the loop below uses the child's index to read the
    // five expected rows.
    ASSERT_EQ(kids.length(), 5);
    for (long i = 0; i < kids.length(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kids.item(i).nodeType(), kChildren[i].type);
        EXPECT_EQ(kids.item(i).nodeName(), kChildren[i].name);
        EXPECT_EQ(kids.item(i).nodeValue(), kChildren[i].value);
        EXPECT_EQ(kids.item(i).parentNode(), d.documentElement());
    }
    EXPECT_EQ(d.documentElement().nodeValue(), std::nullopt);

    // The text form is Unicode; the saved form is in the declared encoding, entity references kept.
    EXPECT_NE(d.xml().find(u"<a>&e;\u00e9<![CDATA[c]]><!--k--><?p d?></a>"), std::u16string::npos);
    const std::string bytes = d.SaveToBytes();
    // rfind with position 0 can match only at the start, so this is a prefix test. It also fixes
    // the line break written after the declaration.
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!DOCTYPE a [", 0), 0u);
    EXPECT_NE(bytes.find("<a>&e;\xE9<![CDATA[c]]>"), std::string::npos);

    // Without a declaration the bytes are UTF-8 and begin with the document element.
    dom::Document plain = Parse(u"<r>\u00e9</r>");
    // Saving ends the document with a line feed that the source text did not have.
    EXPECT_EQ(plain.SaveToBytes(), "<r>\xC3\xA9</r>\n");
}

// The sibling walks see what the child lists show, in their order; a walk of some types passes over the
// others, also where they stand first or last, and a document type shows only its entities.
TEST_F(XmlDom, ChildWalksFollowTheChildListsAndPassOverUnwantedTypes) {
    // The document has five children (declaration, doctype, comment, r, comment), so elements are
    // neither first nor last there. In r the children are t, a, &e;, k, b, p and v, at indexes 0
    // to 6.
    dom::Document d =
        Parse(u"<?xml version=\"1.0\"?><!DOCTYPE r [<!ELEMENT r ANY><!ENTITY e \"x\">"
              u"<!ENTITY f \"y\">]><!--c--><r>t<a/>&e;<!--k--><b>u<c/></b><?p d?>v</r><!--z-->");
    // A type mask has one bit per node type, at the position given by the type's number, so masks
    // combine with a bitwise or.
    const std::uint32_t kElements = 1u << dom::NODE_ELEMENT;
    const std::uint32_t kElementsAndEntities = kElements | 1u << dom::NODE_ENTITY;
    const std::uint32_t kAll = ~0u;
    // Each node's children as the walk of `types` meets them, as "name name ...".
    const auto walk = [](const dom::Node& parent, std::uint32_t types) {
        std::u16string seen;
        for (dom::Node c = parent.firstChildOfTypes(types); c; c = c.nextSiblingOfTypes(types))
            seen += (seen.empty() ? u"" : u" ") + c.nodeName();
        return seen;
    };
    // Gives the same text as the walk, but built from the indexed child list. An onlyType of 0
    // means no filter, as no node type has the number 0.
    const auto listed = [](const dom::Node& parent, int onlyType) {
        std::u16string seen;
        dom::NodeList kids = parent.childNodes();
        for (long i = 0; i < kids.length(); ++i)
            if (!onlyType || kids.typeOf(i) == onlyType)
                seen += (seen.empty() ? u"" : u" ") + kids.item(i).nodeName();
        return seen;
    };
    const dom::Node r = d.documentElement();
    const dom::Node doctype = d.childNodes().item(1);
    ASSERT_EQ(doctype.nodeType(), dom::NODE_DOCUMENT_TYPE);
    const dom::Node b = r.childNodes().item(4);
    ASSERT_EQ(b.nodeName(), u"b");
    // The document is turned into a plain Node so that the braces hold a single type.
    for (const dom::Node& n : {dom::Node(d), r, b, doctype}) {
        SCOPED_TRACE(ToUtf8(n.nodeName()));
        EXPECT_EQ(walk(n, kAll), listed(n, 0));
        EXPECT_EQ(walk(n, kElements), listed(n, dom::NODE_ELEMENT));
        std::u16string plain;
        // The unfiltered sibling calls are a third way through the same children and must agree
        // with the other two.
        for (dom::Node c = n.firstChild(); c; c = c.nextSibling())
            plain += (plain.empty() ? u"" : u" ") + c.nodeName();
        EXPECT_EQ(plain, listed(n, 0));
        dom::NodeList kids = n.childNodes();
        EXPECT_EQ(n.lastChild(), kids.item(kids.length() - 1));
    }
    EXPECT_EQ(walk(d, kElements), u"r");
    EXPECT_EQ(walk(r, kElements), u"a b");
    EXPECT_EQ(walk(doctype, kElementsAndEntities), u"e f");
    // The ELEMENT declaration in the doctype is not an element node, so the element mask finds
    // nothing.
    EXPECT_EQ(walk(doctype, kElements), u"");
    // Nodes that show no children: a text, an entity reference, an entity.
    for (const dom::Node& n : {r.firstChild(), r.childNodes().item(2), doctype.firstChild()}) {
        SCOPED_TRACE(ToUtf8(n.nodeName()));
        EXPECT_FALSE(n.firstChild());
        EXPECT_FALSE(n.lastChild());
        EXPECT_FALSE(n.firstChildOfTypes(kAll));
    }
    // Confirms that the loop above really met an entity reference: index 2 follows the text t and
    // the element a.
    EXPECT_EQ(r.childNodes().item(2).nodeType(), dom::NODE_ENTITY_REFERENCE);
}

TEST_F(XmlDom, ParseErrorsNameLineColumnOffsetAndSource) {
    // Line and linepos count from 1, filepos counts from 0 over the whole text, and srcText is the
    // complete line of the error.
    struct Case {
        std::u16string text;
        long line, linepos, filepos;
        std::u16string srcText;
    };
    // In the first case two lines of four characters precede the third, so the end of its </a> is
    // offset 8 + 4 = 12 and column 5. In the second, offset 14 is just behind the repeated
    // attribute. In the third, offset 4 is where the second top-level element begins.
    const Case kCases[] = {
        {u"<a>\n<b>\n</a>", 3, 5, 12, u"</a>"},
        {u"<a x='1' x='2'/>", 1, 15, 14, u"<a x='1' x='2'/>"},
        {u"<a/><b/>", 1, 5, 4, u"<a/><b/>"},
        {u"", 1, 1, 0, u""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(ToUtf8(c.text));
        dom::Document d = dom::Document::Create();
        EXPECT_FALSE(d.loadXML(c.text));
        const dom::ParseError e = d.parseError();
        // Only the upper 16 bits are compared; the lower ones may differ from error to error.
        EXPECT_EQ(e.errorCode & 0xFFFF0000u, dom::kParseErrorBase);
        EXPECT_EQ(e.line, c.line);
        EXPECT_EQ(e.linepos, c.linepos);
        EXPECT_EQ(e.filepos, c.filepos);
        EXPECT_EQ(e.srcText, c.srcText);
        EXPECT_FALSE(e.reason.empty());
        EXPECT_FALSE(d.documentElement()); // a failed load leaves the document empty
    }
    dom::Document d = Parse(u"<ok/>");
    EXPECT_EQ(d.parseError().errorCode, 0u);
}

TEST_F(XmlDom, ValidatesOnlyWhenAskedAndOnlyAgainstADeclaredDtd) {
    const std::u16string broken = u"<!DOCTYPE a [<!ELEMENT a (b)><!ELEMENT b EMPTY>]>\n<a>\n<c/>\n</a>";
    dom::Document d = dom::Document::Create();
    // Without validation the text only has to be well formed, so the same input loads here and
    // fails after the switch.
    EXPECT_TRUE(d.loadXML(broken));
    d.setValidateOnParse(true);
    EXPECT_FALSE(d.loadXML(broken));
    EXPECT_EQ(d.parseError().line, 3);
    EXPECT_EQ(d.parseError().srcText, u"<c/>");
    EXPECT_TRUE(d.loadXML(u"<a/>")); // nothing to validate against
    EXPECT_TRUE(d.loadXML(u"<!DOCTYPE a [<!ELEMENT a EMPTY>]><a/>"));
}

TEST_F(XmlDom, ExternalsAreReadOnlyWhenAskedAndTheNetworkNever) {
    Write("secret.txt", "SECRET");
    // The entity names its file relatively, so it can be found only by starting from the directory
    // of the loaded document.
    const std::string path = Write("x.xml", "<!DOCTYPE a [<!ENTITY x SYSTEM \"secret.txt\">]><a>&x;</a>");
    dom::Document d = dom::Document::Create();
    ASSERT_TRUE(d.load(FromUtf8(path)));
    // With externals off the load still succeeds; the unread entity simply adds no text.
    EXPECT_EQ(d.documentElement().text(), u"");
    d.setResolveExternals(true);
    ASSERT_TRUE(d.load(FromUtf8(path)));
    EXPECT_EQ(d.documentElement().text(), u"SECRET");
    EXPECT_NE(d.SaveToBytes().find("<a>&x;</a>"), std::string::npos); // the reference stays a reference

    // The host lies in a range reserved for documentation, so nothing useful can answer there. The
    // time limit and the word "network" in the reason together show a refusal rather than a
    // connection that timed out.
    const auto start = std::chrono::steady_clock::now();
    d.setValidateOnParse(true);
    EXPECT_FALSE(d.loadXML(u"<!DOCTYPE a SYSTEM \"http://192.0.2.1/a.dtd\"><a/>"));
    EXPECT_NE(ToUtf8(d.parseError().reason).find("network"), std::string::npos);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(XmlDom, AppendMovesNodesAndTheDocumentKeepsOneElement) {
    dom::Document d = Parse(u"<r><a><x/></a><b/></r>");
    dom::Node r = d.documentElement();
    dom::Node a = r.firstChild(), b = r.lastChild();
    dom::Node x = a.firstChild();
    // x already has a parent, so appending it moves it: a loses the child in the same step.
    b.appendChild(x);
    EXPECT_FALSE(a.hasChildNodes());
    EXPECT_EQ(x.parentNode(), b);
    EXPECT_EQ(r.xml(), u"<r><a/><b><x/></b></r>");

    // The document already has its element r, and a second one would make the text unreadable as
    // XML. Character data is refused at this level too, while a comment is accepted below.
    EXPECT_THROW(d.appendChild(d.createElement(u"second")), dom::Error);
    EXPECT_THROW(d.appendChild(d.createTextNode(u"t")), dom::Error);
    EXPECT_THROW(x.appendChild(r), dom::Error); // into its own subtree
    // Attributes belong to an element's attribute map and cannot become children.
    EXPECT_THROW(r.appendChild(d.createAttribute(u"at")), dom::Error);
    EXPECT_NO_THROW(d.appendChild(d.createComment(u"c")));

    // Replacing the document element with another element is allowed.
    d.replaceChild(d.createElement(u"other"), r);
    EXPECT_EQ(d.documentElement().nodeName(), u"other");
    EXPECT_EQ(r.xml(), u"<r><a/><b><x/></b></r>"); // the removed node still lives

    // A fragment gives its children.
    dom::Node f = d.createDocumentFragment();
    f.appendChild(d.createElement(u"p"));
    f.appendChild(d.createElement(u"q"));
    // The fragment itself never enters the tree. Its children move over in order, which leaves it
    // empty.
    d.documentElement().appendChild(f);
    EXPECT_FALSE(f.hasChildNodes());
    EXPECT_EQ(d.documentElement().xml(), u"<other><p/><q/></other>");
}

TEST_F(XmlDom, NodesMoveBetweenDocumentsAndOutliveTheirSource) {
    dom::Document target = Parse(u"<t/>");
    // Declared outside the block so that it outlives the source document's handle.
    dom::Node held;
    {
        dom::Document source = Parse(u"<s xmlns:p='urn:p'><p:e a='1'>text</p:e></s>");
        held = source.documentElement().firstChild();
        // The clone goes into the target while held stays in the source, so the original can still
        // be moved after the block.
        target.documentElement().appendChild(held.cloneNode(true));
    }
    // The prefix p was declared on <s>, which is not copied, so the declaration has to travel with
    // the element.
    EXPECT_EQ(target.documentElement().xml(), u"<t><p:e xmlns:p=\"urn:p\" a=\"1\">text</p:e></t>");
    // The handle keeps its node alive after its document's last handle went.
    EXPECT_EQ(held.nodeName(), u"p:e");
    // Moves the original now, which makes the target its owner. With the earlier clone that gives
    // two children.
    target.documentElement().appendChild(held);
    EXPECT_EQ(held.ownerDocument(), target);
    EXPECT_EQ(target.documentElement().childNodes().length(), 2);
}

TEST_F(XmlDom, NodesMoveFromADocumentOfAnotherThreadAndOutliveIt) {
    // Each thread's documents share their names; a node parsed on another thread keeps its own copies when
    // it moves here, whether or not that thread and its document are gone.
    dom::Document source;
    // The join comes before the first use of source on this thread, so the two threads never touch
    // the document at the same time.
    std::thread([&] { source = Parse(u"<s><p:e xmlns:p='urn:p' a='1'>  <k/>text</p:e><f/></s>"); }).join();
    dom::Document target = Parse(u"<t><f/></t>");
    dom::Node moved = source.documentElement().firstChild();
    target.documentElement().appendChild(moved);
    // The first child has moved away, but <f/> is still the last one. It is cloned, so the test
    // covers both a move and a copy across threads.
    target.documentElement().appendChild(source.documentElement().lastChild().cloneNode(true));
    // Drops this handle to the source document before the target is written, so the output cannot
    // lean on it.
    source = dom::Document();
    EXPECT_EQ(ToUtf8(target.documentElement().xml()),
              "<t><f/><p:e xmlns:p=\"urn:p\" a=\"1\">  <k/>text</p:e><f/></t>");
    EXPECT_EQ(moved.ownerDocument(), target);
}

TEST_F(XmlDom, CopiesAndMovesIntoAnotherDocumentKeepEveryName) {
    // The element <r> of each source, copied or moved into <t/>, written after its source went: names bound
    // above it are declared on it, the xml namespace needs none, entity references stay references.
    struct Case {
        const char16_t* source;
        const char16_t* expected;
    };
    // In the second case q binds p anew. The copy must declare urn:1 on r for p:a and p:c, keep
    // urn:2 on q for p:b, and not mix the two. The third also checks that xml:id needs no
    // declaration.
    const Case cases[] = {
        {u"<s xmlns='urn:d' xmlns:p='urn:p'><r p:a='1' xml:lang='fr'><p:c/><c/></r></s>",
         u"<t><r xmlns=\"urn:d\" xmlns:p=\"urn:p\" p:a=\"1\" xml:lang=\"fr\"><p:c/><c/></r></t>"},
        {u"<s xmlns:p='urn:1'><r><p:a/><q xmlns:p='urn:2'><p:b p:x='2'/></q><p:c/></r></s>",
         u"<t><r xmlns:p=\"urn:1\"><p:a/><q xmlns:p=\"urn:2\"><p:b p:x=\"2\"/></q><p:c/></r></t>"},
        {u"<!DOCTYPE s [<!ENTITY e 'v'>]><s><r xml:id='k'>&e;<x/></r></s>",
         u"<t><r xml:id=\"k\">&e;<x/></r></t>"},
    };
    for (const Case& c : cases)
        for (const bool move : {false, true}) {
            // A new target for each round, so that nothing declared by an earlier copy can help a
            // later one.
            dom::Document target = Parse(u"<t/>");
            {
                dom::Document source = Parse(c.source);
                dom::Node r = source.documentElement().firstChild();
                // A clone leaves r in its source, while a move takes it out. Both must give the
                // same text once the inner block has ended and the source handle is gone.
                target.documentElement().appendChild(move ? r : r.cloneNode(true));
            }
            EXPECT_EQ(ToUtf8(target.documentElement().xml()), ToUtf8(c.expected))
                << ToUtf8(c.source) << (move ? " moved" : " copied");
        }
    // An element moved under a declaration of its own prefix for another name keeps its name when copied out.
    dom::Document source = Parse(u"<s xmlns:p='urn:1'><p:a/><r xmlns:p='urn:2'/></s>");
    dom::Node r = source.documentElement().lastChild();
    // The element belongs to urn:1, but its new parent binds the same prefix to urn:2. Writing it
    // as a plain p:a would silently change its namespace.
    r.appendChild(source.documentElement().firstChild());
    dom::Document target = Parse(u"<t/>");
    target.documentElement().appendChild(r.cloneNode(true));
    // Parsing the written text again shows that it is well formed and puts the declarations where
    // a reader would see them.
    dom::Document reread = Parse(target.documentElement().xml());
    const std::u16string inner = reread.documentElement().firstChild().firstChild().xml();
    // The new prefix is free to be anything, so it is read from the output. With "<ns1:a" the
    // colon is at 4 and substr(1, 3) gives "ns1", which must then be bound to urn:1.
    const std::size_t colon = inner.find(u':');
    ASSERT_NE(colon, std::u16string::npos) << ToUtf8(inner);
    const std::u16string prefix = inner.substr(1, colon - 1);
    EXPECT_EQ(inner, u"<" + prefix + u":a xmlns:" + prefix + u"=\"urn:1\"/>");
}

TEST_F(XmlDom, AttributesIncludeNamespaceDeclarationsAndKeepPrefixes) {
    dom::Document d = Parse(u"<a xmlns='urn:d' xmlns:p='urn:p' b='1' p:c='2' xml:lang='fr'><k/></a>");
    dom::Node a = d.documentElement();
    dom::NamedNodeMap map = a.attributes();
    std::vector<std::u16string> names;
    for (long i = 0; i < map.length(); ++i)
        names.push_back(map.item(i).nodeName());
    // Namespace declarations appear in the map like ordinary attributes and under their full
    // names, so code that copies attributes by name carries the namespaces along.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"xmlns", u"xmlns:p", u"b", u"p:c", u"xml:lang"}));
    EXPECT_EQ(a.getAttribute(u"xmlns"), u"urn:d");
    EXPECT_EQ(a.getAttribute(u"xml:lang"), u"fr");
    EXPECT_EQ(a.getAttribute(u"missing"), std::nullopt);
    EXPECT_EQ(map.getNamedItem(u"p:c").nodeValue(), u"2");

    // Copying every attribute to a new element and putting it in the old one's place keeps the meaning.
    dom::Node z = d.createNode(dom::NODE_ELEMENT, u"z", u"");
    // Appending takes the first child away from a, so the loop ends when a is empty. Stepping to
    // the next sibling instead would follow the moved node into z.
    while (a.hasChildNodes())
        z.appendChild(a.firstChild());
    // a still has its attributes, as only its children moved. Each map item is an attribute and
    // has a value, so the optional can be dereferenced.
    for (long i = 0; i < map.length(); ++i)
        z.setAttribute(map.item(i).nodeName(), *map.item(i).nodeValue());
    d.replaceChild(z, a);
    EXPECT_EQ(z.xml(), u"<z xmlns=\"urn:d\" xmlns:p=\"urn:p\" b=\"1\" p:c=\"2\" xml:lang=\"fr\"><k/></z>");

    // Attribute nodes: clone, set (replacing one of the same name), remove.
    dom::Node c = map.getNamedItem(u"p:c").cloneNode(false);
    dom::Node other = d.createElement(u"o");
    z.appendChild(other);
    // The clone is used because the original attribute still belongs to a.
    other.setAttributeNode(c);
    // No declaration is repeated on <o>, since z above it already declares p.
    EXPECT_EQ(other.xml(), u"<o p:c=\"2\"/>");
    dom::Node b2 = d.createAttribute(u"b");
    b2.setNodeValue(u"9");
    // Setting an attribute of an existing name hands back the displaced node, which keeps its old
    // value.
    dom::Node old = z.setAttributeNode(b2);
    EXPECT_EQ(old.nodeValue(), u"1");
    EXPECT_EQ(z.getAttribute(u"b"), u"9");
    z.removeAttributeNode(b2);
    EXPECT_EQ(z.getAttribute(u"b"), std::nullopt);
    // The first removal detached b2, so z no longer has it and a second removal is an error rather
    // than a silent success.
    EXPECT_THROW(z.removeAttributeNode(b2), dom::Error);
    // Asking a node that cannot have attributes throws, unlike a missing attribute on an element,
    // which gives no value.
    EXPECT_THROW(d.createComment(u"x").getAttribute(u"a"), dom::Error);
}

TEST_F(XmlDom, CloneTextAndValues) {
    dom::Document d = Parse(u"<a x='1'>one<b>two</b></a>");
    dom::Node a = d.documentElement();
    // A shallow clone keeps the attributes and leaves out the children.
    EXPECT_EQ(a.cloneNode(false).xml(), u"<a x=\"1\"/>");
    EXPECT_EQ(a.cloneNode(true).xml(), u"<a x=\"1\">one<b>two</b></a>");
    EXPECT_EQ(a.text(), u"onetwo");
    // Sets the text inside <b>; the element itself and its place after "one" stay.
    a.lastChild().setText(u"2");
    EXPECT_EQ(a.xml(), u"<a x=\"1\">one<b>2</b></a>");
    a.firstChild().setNodeValue(u"1");
    EXPECT_EQ(a.text(), u"12");
    // An element has no value of its own, so setting one is refused. Its text is changed with
    // setText.
    EXPECT_THROW(a.setNodeValue(u"v"), dom::Error);
    // Empty text removes the children and adds no empty text node. Attributes are untouched, as
    // the last check shows.
    a.setText(u"");
    EXPECT_FALSE(a.hasChildNodes());
    EXPECT_EQ(a.attributes().item(0).xml(), u"x=\"1\"");
}

TEST_F(XmlDom, NamesTextsAndValuesKeepEveryCharacter) {
    // ASCII first, then two-, three- and four-byte characters, and ASCII again.
    dom::Document d = Parse(u"<ab\u00e9c v='q\u4e2dr'>xy\U0001F600z<d>\u00e9</d>plain</ab\u00e9c>");
    dom::Node e = d.documentElement();
    EXPECT_EQ(e.nodeName(), u"ab\u00e9c");
    EXPECT_EQ(e.getAttribute(u"v"), u"q\u4e2dr");
    EXPECT_EQ(e.firstChild().nodeValue(), u"xy\U0001F600z");
    EXPECT_EQ(e.text(), u"xy\U0001F600z\u00e9plain");
}

TEST_F(XmlDom, RefusesWhatCannotBeWritten) {
    dom::Document d = dom::Document::Create();
    EXPECT_THROW(d.createElement(u"a b"), dom::Error);
    EXPECT_THROW(d.createElement(u""), dom::Error);
    // Each of these strings would end or break its own markup when written: "--" in a comment,
    // "]]>" in a CDATA section, "?>" in an instruction. They are refused on creation, not at save
    // time.
    EXPECT_THROW(d.createComment(u"a--b"), dom::Error);
    EXPECT_THROW(d.createCDATASection(u"a]]>b"), dom::Error);
    EXPECT_THROW(d.createProcessingInstruction(u"1x", u""), dom::Error);
    EXPECT_THROW(d.createProcessingInstruction(u"p", u"a?>b"), dom::Error);
    // Node types that exist only as part of parsing or as the document itself cannot be made
    // through createNode.
    EXPECT_THROW(d.createNode(dom::NODE_DOCUMENT, u"d", u""), dom::Error);
    EXPECT_THROW(d.createNode(dom::NODE_ENTITY, u"e", u""), dom::Error);
    // A namespace given at creation is written as a declaration on the element, though no
    // attribute was set.
    dom::Node e = d.createNode(dom::NODE_ELEMENT, u"p:e", u"urn:x");
    EXPECT_EQ(e.xml(), u"<p:e xmlns:p=\"urn:x\"/>");
}

TEST_F(XmlDom, SaveWritesBesideTheTargetAndFailsWithoutHarm) {
    dom::Document d = Parse(u"<?xml version=\"1.0\"?><a>new</a>");
    const std::string path = Write("out.xml", "old bytes");
    d.save(FromUtf8(path));
    EXPECT_EQ(ReadFileBytes(path), "<?xml version=\"1.0\"?>\n<a>new</a>\n");

    // Puts the old content back, so that a failed save that had touched the target would be
    // noticed.
    Write("out.xml", "old bytes");
    // The limit stays in force until it is set to -1, so it is lifted before the file is read and
    // the next save is tried.
    compat::fs::FailWritesAfter(5);
    EXPECT_THROW(d.save(FromUtf8(path)), dom::Error);
    compat::fs::FailWritesAfter(-1);
    EXPECT_EQ(ReadFileBytes(path), "old bytes");

    // Permission bits do not hold root back, so the read-only directory proves something only for
    // other users.
    if (::geteuid() != 0) {
        ::chmod(dir_.c_str(), 0555);
        // The target file itself may still be writable. The save fails because its temporary file
        // needs a new entry in the directory.
        EXPECT_THROW(d.save(FromUtf8(path)), dom::Error);
        ::chmod(dir_.c_str(), 0755);
        EXPECT_EQ(ReadFileBytes(path), "old bytes");
    }
    // Counts the directory entries: out.xml should be the one left after both failed saves.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), {}), 1); // no temporary left

    // The unknown encoding does no harm while parsing, because the text is already Unicode. It
    // matters once bytes are to be written.
    dom::Document odd = Parse(u"<?xml version=\"1.0\" encoding=\"no-such-encoding\"?><a/>");
    EXPECT_THROW(odd.save(FromUtf8(path)), dom::Error);
}

TEST_F(XmlDom, LoadsLargeFilesInBlocksWithProgress) {
    std::string big = "<r>";
    // Grows the text to at least 3 MiB, enough to be read in several blocks.
    while (big.size() < 3u << 20)
        big += "<item n=\"12345\">some text</item>\n";
    big += "</r>";
    const std::string path = Write("big.xml", big);
    std::vector<std::uint64_t> seen;
    dom::Document d = dom::Document::Create();
    ASSERT_TRUE(d.load(FromUtf8(path), [&](std::uint64_t done, std::uint64_t total) {
        EXPECT_EQ(total, big.size());
        seen.push_back(done);
    }));
    // At least three calls show that progress is reported during the load and not just at its end.
    // The values must not go backwards and must finish at the full size.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), big.size());

    // A missing file is reported through the return value and the parse error, whereas save throws
    // when it fails.
    EXPECT_FALSE(d.load(FromUtf8(dir_ + "/missing.xml")));
    EXPECT_EQ(d.parseError().errorCode, 0x80070002u);
}

TEST_F(XmlDom, HugeNodesLoadWholeAndSaveWhole) {
    // A text node and an attribute value past the parser's ordinary 10,000,000-byte limit.
    const std::string kCases[] = {
        "<doc><p>" + std::string(12000000, 'x') + "</p><q>after</q></doc>",
        "<doc><p a=\"" + std::string(12000000, 'y') + "\"/><q>after</q></doc>",
    };
    for (const std::string& xml : kCases) {
        // Twelve characters are enough to tell the two cases apart without printing the whole
        // text.
        SCOPED_TRACE(xml.substr(0, 12));
        const std::string path = Write("huge.xml", xml);
        dom::Document d = dom::Document::Create();
        ASSERT_TRUE(d.load(FromUtf8(path))) << ToUtf8(d.parseError().reason);
        // Compared whole but never printed: a failure would show twelve megabytes.
        dom::Node last = d.documentElement().lastChild();
        ASSERT_TRUE(last);
        EXPECT_TRUE(last.xml() == u"<q>after</q>");
        // Writes over the very file the document was loaded from.
        d.save(FromUtf8(path));
        const std::string saved = ReadFileBytes(path);
        // The size is compared on its own first, because its failure message is short and
        // readable. The extra byte is the final line feed.
        EXPECT_EQ(saved.size(), xml.size() + 1);
        EXPECT_TRUE(saved == xml + "\n");
        EXPECT_TRUE(dom::Document::Create().loadXML(FromUtf8(xml)));
    }
}

TEST_F(XmlDom, WhatTheHugeOptionLiftsIsBoundedWithAReason) {
    // Builds depth elements inside one another, so nested(2) gives "<a><a></a></a>".
    auto nested = [](int depth) {
        std::string xml;
        for (int i = 0; i < depth; ++i)
            xml += "<a>";
        for (int i = 0; i < depth; ++i)
            xml += "</a>";
        return xml;
    };
    // Ten entities, each ten references to the one before: 10^9 bytes from a few hundred.
    std::string laughs = "<!DOCTYPE r [<!ENTITY e0 \"aaaaaaaaaa\">";
    for (int i = 1; i < 10; ++i) {
        // Entity e0 stands for 10 characters, and each further one for ten times as many as the
        // one before, so e3 is 10^4 and e4 is 10^5 characters long.
        laughs += "<!ENTITY e" + std::to_string(i) + " \"";
        for (int k = 0; k < 10; ++k)
            laughs += "&e" + std::to_string(i - 1) + ";";
        laughs += "\">";
    }
    laughs += "]>";
    const std::string kExpansion = "The entity references of the document expand to more than ";
    struct Case {
        // A reason that is not empty is compared as a prefix, so the text may go on, for example
        // with the limit itself.
        std::string what, xml, reason; // reason empty: the document loads
    };
    // The depth cases stand on both sides of the limit of 257. The default value case cuts off the
    // closing "]>" to add an ATTLIST inside the doctype, then closes it again. The last case
    // expands to about 2 x 10^4 + 10^5 characters and must still load, so entities as such are not
    // refused.
    const Case kCases[] = {
        {"257 deep", nested(257), ""},
        {"258 deep", nested(258), "The elements are nested more than 257 deep."},
        {"a million deep", nested(1000000), "The elements are nested more than 257 deep."},
        {"expanded in an attribute", laughs + "<r x=\"&e9;\"/>", kExpansion},
        {"expanded in content", laughs + "<r>&e9;</r>", kExpansion},
        {"expanded in a default value",
         laughs.substr(0, laughs.size() - 2) + "<!ATTLIST r x CDATA \"&e9;\">]><r/>", kExpansion},
        {"a few expansions", laughs + "<r x=\"&e3;&e3;\">&e4;&amp;</r>", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::string outcome = testsupport::RunWithin({std::uint64_t{1} << 30, 10}, [&] {
            dom::Document d = dom::Document::Create();
            const bool loaded = d.load(FromUtf8(Write("limit.xml", c.xml)));
            // Fails when a load succeeds that should be refused, and also when one is refused that
            // should succeed. After this line a failed load is an expected one, and its reason is
            // left to check.
            if (loaded != c.reason.empty()) return false;
            return loaded || ToUtf8(d.parseError().reason).rfind(c.reason, 0) == 0;
        });
        EXPECT_EQ(outcome, "ok");
    }
    // A file past the bound is refused before it is read (a sparse file: nothing is written).
    const std::string path = dir_ + "/large.xml";
    // 256 x 2^20 is 268435456, so one byte more is the smallest size that is refused, and the
    // message below names both numbers.
    std::filesystem::resize_file(Write("large.xml", "<r>"), (std::uint64_t{256} << 20) + 1);
    dom::Document d = dom::Document::Create();
    EXPECT_FALSE(d.load(FromUtf8(path)));
    EXPECT_EQ(ToUtf8(d.parseError().reason),
              "The document is 268435457 bytes long; at most 268435456 bytes are loaded.");
    EXPECT_EQ(d.parseError().errorCode & 0xFFFF0000u, dom::kParseErrorBase);
}

TEST_F(XmlDom, DocumentTextIsEncodedAsItsDeclarationSays) {
    struct Case {
        std::u16string text;
        std::string bytes;
    };
    const Case kCases[] = {
        {u"<a>\u00e9</a>", "<a>\xC3\xA9</a>"},
        {u"<?xml version='1.0' encoding='ISO-8859-1'?><a>\u00e9</a>",
         "<?xml version='1.0' encoding='ISO-8859-1'?><a>\xE9</a>"},
        {u"<?xml version='1.0' encoding='ISO-8859-1'?><a>\u4e2d</a>",
         "<?xml version='1.0' encoding='ISO-8859-1'?><a>&#20013;</a>"},
    };
    for (const Case& c : kCases) {
        std::string bytes;
        std::u16string error;
        ASSERT_TRUE(dom::EncodeDocumentText(c.text, bytes, error)) << ToUtf8(error);
        EXPECT_EQ(bytes, c.bytes);
    }
    std::string bytes;
    std::u16string error;
    // An unknown encoding gives false and a message instead of an exception.
    EXPECT_FALSE(dom::EncodeDocumentText(u"<?xml version='1.0' encoding='bogus'?><a/>", bytes, error));
    EXPECT_FALSE(error.empty());
}

TEST_F(XmlDom, PseudoAttributesOfInstructionData) {
    struct Case {
        std::u16string data, name;
        std::optional<std::u16string> value;
    };
    // Both quote styles and blanks around the equals sign are accepted. In the third case
    // xencoding merely ends in the wanted name and must be passed over. A value without its
    // closing quote counts as absent, not as the rest of the data.
    const Case kCases[] = {
        {u"version=\"1.0\" encoding=\"UTF-8\"", u"encoding", u"UTF-8"},
        {u"version='1.0'  encoding = 'latin1' standalone='no'", u"encoding", u"latin1"},
        {u"version='1.0' xencoding='x' encoding='y'", u"encoding", u"y"},
        {u"version='1.0'", u"encoding", std::nullopt},
        {u"encoding='unterminated", u"encoding", std::nullopt},
    };
    for (const Case& c : kCases)
        EXPECT_EQ(dom::PseudoAttribute(c.data, c.name), c.value) << ToUtf8(c.data);
}

} // namespace

namespace {

// An element <r> with `count` attributes made from `pattern` (the index twice), around a child <c/>.
std::string Crowded(const char* pattern, int count, const std::string& before = "") {
    std::string xml = before + "<r";
    char buf[64];
    for (int i = 0; i < count; ++i) {
        // The pattern must take at most two integers, and one result must fit in 63 characters, or
        // it would be cut short. The attribute names stay distinct because the index is part of
        // them.
        std::snprintf(buf, sizeof buf, pattern, i, i);
        xml += buf;
    }
    return xml + "><c/></r>";
}

TEST(XmlDomGrowth, ManyDeclarationsAndAttributesCostLittle) {
    namespace dom = compat::xmldom;
    // 4 x 10^4 namespace declarations, and 10^4 plain attributes, on one element: loaded, listed and written
    // back unchanged.
    struct Case {
        const char* what;
        const char* pattern;
        int count;
    };
    // The declarations go well past the 10000 that limits ordinary attributes, and the second case
    // sits exactly on that limit, so both must load.
    const Case cases[] = {{"declarations", " xmlns:p%d=\"urn:x:%d\"", 40000},
                          {"attributes", " a%d=\"%d\"", 10000}};
    for (const Case& c : cases) {
        const std::string xml = Crowded(c.pattern, c.count);
        const std::string outcome = testsupport::RunWithin({0, 20}, [&] {
            dom::Document doc = dom::Document::Create();
            if (!doc.loadXML(compat::text::FromUtf8(xml))) return false;
            dom::Node root = doc.documentElement();
            dom::NamedNodeMap attributes = root.attributes();
            if (attributes.length() != c.count) return false;
            char last[64];
            std::snprintf(last, sizeof last, c.pattern, c.count - 1, c.count - 1);
            // Skips the blank that begins the pattern, since an attribute's own text does not
            // include it.
            if (compat::text::FromUtf8(std::string(last + 1)) != attributes.item(c.count - 1).xml())
                return false;
            // The element's text equals the input exactly, while the document's text ends with an
            // added line feed.
            return compat::text::ToUtf8(root.xml()) == xml && compat::text::ToUtf8(doc.xml()) == xml + "\n";
        });
        EXPECT_EQ(outcome, "ok") << c.what;
    }
    // 10^5 plain attributes are refused at once, naming the element and its line; declarations do not count.
    const std::string hostile =
        Crowded(" a%d='%d'", 100000, "<!-- <x" + Crowded(" b%d=\"%d\"", 10001) + " -->\n");
    const std::string outcome = testsupport::RunWithin({0, 10}, [&] {
        dom::Document doc = dom::Document::Create();
        if (doc.loadXML(compat::text::FromUtf8(hostile))) return false;
        const dom::ParseError e = doc.parseError();
        return e.line == 2 && e.linepos == 1 &&
               compat::text::ToUtf8(e.reason) == "The element 'r' has more than 10000 attributes.";
    });
    EXPECT_EQ(outcome, "ok");
    // The instruction in front holds an unclosed "<y", which must not be taken for an element. The
    // 10001 declarations exceed the attribute limit by one and still load.
    dom::Document doc = dom::Document::Create();
    EXPECT_TRUE(
        doc.loadXML(compat::text::FromUtf8(Crowded(" xmlns:p%d='urn:%d'", 10001, "<?pi <y a='1' ?>"))));
}

TEST(XmlDomGrowth, CopiesIntoAnotherDocumentCostLittleWhateverTheirDeclarations) {
    namespace dom = compat::xmldom;
    // An element <r> whose 2 x 10^4 children (or whose child's 10^4 attributes) name a namespace of their
    // own, declared on <r> or on its parent, copied and moved into another document and written there.
    struct Shape {
        const char* what;
        bool declaredAbove;
        bool attributes;
    };
    const Shape shapes[] = {
        {"children", false, false}, {"attributes", false, true}, {"declared above", true, false}};
    for (const Shape& shape : shapes) {
        // The count for attributes stays at 10000, the most that one element may have.
        const int count = shape.attributes ? 10000 : 20000;
        std::string declarations, names;
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            // Each child or attribute uses a prefix of its own, so a copy that searched all
            // declarations again for each name would do work growing with the square of the count.
            declarations += " xmlns:p" + n + "=\"urn:" + n + "\"";
            names += shape.attributes ? " p" + n + ":a=\"" + n + "\"" : "<p" + n + ":c/>";
        }
        if (shape.attributes) names = "<e" + names + "/>";
        // This is also the expected result for all shapes: where the declarations stand on <s>,
        // the copy must bring each of them down to <r> in the same order.
        const std::string r = "<r" + declarations + ">" + names + "</r>";
        const std::string source =
            shape.declaredAbove ? "<s" + declarations + "><r>" + names + "</r></s>" : "<s>" + r + "</s>";
        // The parser's own cost grows with the declarations in scope: the load stays outside the budget, and
        // each copy or move runs in a child process of its own.
        dom::Document from = dom::Document::Create(), to = dom::Document::Create();
        ASSERT_TRUE(from.loadXML(FromUtf8(source)) && to.loadXML(u"<t/>"));
        for (const bool move : {false, true}) {
            // Changes made in the child process do not reach this one, so from and to are
            // unchanged for the next round. That is why the expected text holds a single <r> both
            // times, and why the element moved can be the one copied before.
            const std::string outcome = testsupport::RunWithin({0, 2}, [&] {
                dom::Node element = from.documentElement().firstChild();
                to.documentElement().appendChild(move ? element : element.cloneNode(true));
                return ToUtf8(to.documentElement().xml()) == "<t>" + r + "</t>";
            });
            EXPECT_EQ(outcome, "ok") << shape.what << (move ? ", moved" : ", copied");
        }
    }
}

} // namespace
