/*
 * Exercises the readers and writers for CML, InChI, SMILES and connection-table texts by passing
 * short literal texts through them and comparing the resulting objects, strings and error
 * messages. ReadCML and FromSMILES turn a text into a PLXDocument owned by the caller; All and
 * LabelOf then pick nodes, bonds, fragments and labels out of it. The table formats go through
 * CTTextReader instead, whose records are examined directly or turned into a document. Many checks
 * index objects by their order in the document, so a change of order or of ID numbering shows up
 * here. The line end of the writers and the InChI reading deadline are settings that outlive a
 * single call, so tests set them for a limited stretch.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sstream>

#include <sys/wait.h>

#include "exchange/base/TextLineEnd.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXFragment.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/structure/PLXText.h"
#include "formats/linear/SMILESParser.h"
#include "formats/linear/SMILESReader.h"
#include "formats/sketch/ffTextError.h"
#include "formats/text/CMLDocument.h"
#include "formats/text/CTText.h"
#include "formats/text/InChI.h"
#include "hvutil/PeriodicTable.h"

namespace {

// Collects what the tag iterator yields, in its order, which is why tests can speak of nodes[0] or
// bonds[1]. The cast is unchecked: T has to be the class that belongs to the tag. The pointers are
// borrowed from the document under root and must not be used after it is gone.
template <class T> std::vector<T*> All(const PLXObject& root, std::uint16_t tag) {
    std::vector<T*> out;
    PLXTagIterator it(&root, tag);
    while (PLXObject* o = it.Next())
        out.push_back(static_cast<T*>(o));
    return out;
}

// Returns from the first pass of the loop, so only the first text child counts. A node without a
// text child gives an empty string, which a test cannot tell from an empty label.
std::string LabelOf(const PLXNode& node) {
    for (auto [it, end] = node.GetChildrenByTag(kPLXTextTag); it != end; ++it)
        return static_cast<PLXText*>(it->second)->text.text;
    return {};
}

// The CMLDocument is a temporary that ends with the return statement, while the PLXDocument made
// from it passes to the caller. Errors are not caught here, so an ffTextError reaches the test.
std::unique_ptr<PLXDocument> ReadCML(const std::string& text) {
    std::istringstream in(text);
    return std::unique_ptr<PLXDocument>(CMLDocument::Load(in)->ToPLXDocument());
}

// ---------------------------------------------------------------------------------------------------------
// CML

const char* kChildForm = R"(<molecule><atomArray>
<atom id="a1" elementType="C" x2="0" y2="1.523"/><atom id="a2" elementType="N" x2="1.523" y2="0"/>
</atomArray><bondArray><bond id="b1" atomRefs2="a1 a2" order="2"/></bondArray></molecule>)";

// In the array form the attributes are columns: the second words "a2", "N", "1.523" and "0"
// together make the second atom. Both forms run through the same checks, so a difference between
// the two readers fails on one of them.
TEST(CML, ChildAndArrayFormsReadAlike) {
    auto child = ReadCML(kChildForm);
    auto array = ReadCML(R"(<molecule><atomArray atomID="a1 a2" elementType="C N" x2="0 1.523" y2="1.523 0"/>
<bondArray atomRef1="a1" atomRef2="a2" order="2"/></molecule>)");
    for (const auto* d : {child.get(), array.get()}) {
        auto nodes = All<PLXNode>(*d, kPLXNodeTag);
        auto bonds = All<PLXBond>(*d, kPLXBondTag);
        ASSERT_EQ(nodes.size(), 2u);
        ASSERT_EQ(bonds.size(), 1u);
        EXPECT_EQ(nodes[0]->element, 6);
        EXPECT_EQ(nodes[1]->element, 7);
        // Positions count 65536 units to the point, so 30 points are 30 * 65536 = 1966080. The
        // sign is negative because y runs the other way in the document.
        EXPECT_EQ(nodes[0]->position.y, -1966080); // one standard bond of 30 points, y turned
        EXPECT_EQ(bonds[0]->order, 2);
        EXPECT_EQ(bonds[0]->beginNode, nodes[0]);
    }
    // Ids in byte order, the fragment after them.
    auto ids = All<PLXFragment>(*child, kPLXFragmentTag);
    // With a1, a2 and b1 as the ids given, a2 gets 2 and the fragment gets 4, which leaves 3 for
    // b1.
    EXPECT_EQ(ids[0]->GetID(), 4u);
    EXPECT_EQ(All<PLXNode>(*child, kPLXNodeTag)[1]->GetID(), 2u);
}

TEST(CML, NumericIdsKeepTheirNumbersAndOthersComeAfter) {
    auto d = ReadCML(
        R"(<molecule><atomArray><atom id="5" elementType="O"/><atom id="7" elementType="O"/></atomArray>
<bondArray><bond atomRefs2="5 7"/></bondArray></molecule>)");
    auto nodes = All<PLXNode>(*d, kPLXNodeTag);
    EXPECT_EQ(nodes[0]->GetID(), 5u);
    EXPECT_EQ(nodes[1]->GetID(), 7u);
    // Above the largest id, so no object shares an ID with an atom.
    EXPECT_EQ(All<PLXFragment>(*d, kPLXFragmentTag)[0]->GetID(), 8u);
    // The bond has no id in the text. The largest atom id is 7, the fragment takes 8, and the bond
    // gets the next number, 9.
    EXPECT_EQ(All<PLXBond>(*d, kPLXBondTag)[0]->GetID(), 9u);
    // "0" would mean no ID: it is numbered as a text.
    auto zero = ReadCML(R"(<molecule><atomArray><atom id="0" elementType="O"/></atomArray></molecule>)");
    EXPECT_NE(All<PLXNode>(*zero, kPLXNodeTag)[0]->GetID(), 0u);
}

TEST(CML, ValuesConventionsAndLabels) {
    auto d = ReadCML(R"(<cml><molecule convention="MDLMOL">
<atomArray><atom id="a1"><string builtin="elementType">N</string></atom>
<atom id="a2" elementType="C" hydrogenCount="3"/><atom id="a3" elementType="H"/>
<atom id="a4" elementType="R"/><atom id="a5" elementType="Xx"/><atom id="a6" elementType="C"/></atomArray>
<bondArray><bond atomRefs2="a1 a2"><string builtin="order" conventionValue="4"/></bond>
<bond atomRefs2="a2 a3" order="8"/><bond atomRefs2="a1 a4" order="2" stereo="W"/></bondArray></molecule></cml>)");
    auto nodes = All<PLXNode>(*d, kPLXNodeTag);
    auto bonds = All<PLXBond>(*d, kPLXBondTag);
    EXPECT_EQ(nodes[0]->element, 7);
    EXPECT_EQ(nodes[1]->numHydrogens, 2); // one of the three is drawn
    // Three fates of an atom that is not simply an element with bonds: "R" becomes a generic group
    // with its nickname, the unknown "Xx" survives as label text, and the lone carbon a6 is
    // labelled with its four hydrogens.
    EXPECT_EQ(nodes[3]->nodeType, 7);
    EXPECT_EQ(nodes[3]->genericNickname, "R");
    EXPECT_EQ(LabelOf(*nodes[4]), "Xx");
    EXPECT_EQ(LabelOf(*nodes[5]), "CH4");
    // Under the MDLMOL convention the numbers are codes and not plain orders: 4 becomes 128 and 8
    // becomes -1. The plain molecule below has the same order="8" without the convention and falls
    // back to a single bond, so the convention has to be known before bonds are interpreted.
    EXPECT_EQ(bonds[0]->order, 128);
    EXPECT_EQ(bonds[1]->order, -1);
    // This bond is double, and the stereo="W" on it is dropped: a wedge is not taken over onto an
    // order of 2.
    EXPECT_EQ(bonds[2]->display, 0);
    auto plain = ReadCML(
        R"(<molecule><atomArray><atom id="a1" elementType="C"/><atom id="a2" elementType="C"/></atomArray>
<bondArray><bond atomRefs2="a1 a2" order="8"/></bondArray></molecule>)");
    EXPECT_EQ(All<PLXBond>(*plain, kPLXBondTag)[0]->order, 1);
}

TEST(CML, StereoOfCML2Writers) {
    // A centre given by "atomParity" and a wedge given as a "bondStereo" element.
    const char* text = R"(<molecule><atomArray>
<atom id="a1" elementType="C"><atomParity atomRefs4="a2 a3 a4 a1">-1</atomParity></atom>
<atom id="a2" elementType="F"/><atom id="a3" elementType="Cl"/><atom id="a4" elementType="Br"/></atomArray>
<bondArray><bond atomRefs2="a1 a2" order="1"><bondStereo>W</bondStereo></bond><bond atomRefs2="a1 a3" order="1"/>
<bond atomRefs2="a1 a4" order="1"/></bondArray></molecule>)";
    auto d = ReadCML(text);
    auto nodes = All<PLXNode>(*d, kPLXNodeTag);
    auto bonds = All<PLXBond>(*d, kPLXBondTag);
    EXPECT_EQ(nodes[0]->geometry, 7);
    // The centre a1 stands in its own atomRefs4 for the neighbour that is not drawn, and that
    // place is written as 0. The references in order would give bond 0, bond 1, bond 2, 0; the
    // expected list has the last two exchanged, which turns the hand over, as the parity of -1
    // demands.
    EXPECT_EQ(nodes[0]->bondOrdering,
              (PLXIDList{bonds[0]->GetID(), bonds[1]->GetID(), 0, bonds[2]->GetID()}));
    // Here the wedge starts at a1, the first atom of the bond, and gives display 6. The opposite
    // direction is display 7, which WritesAndReadsBack uses.
    EXPECT_EQ(bonds[0]->display, 6);
}

TEST(CML, ErrorsAndEmptyDocuments) {
    for (const char* text : {"<molecule><atomArray>", "", "<molecule></atomArray>", "not xml"}) {
        std::istringstream in(text);
        // Load stands outside the try block, so it has to accept unfinished, empty and mismatched
        // text without throwing. The error is due only when the document is asked for.
        auto cml = CMLDocument::Load(in);
        try {
            std::unique_ptr<PLXDocument> d(cml->ToPLXDocument());
            FAIL() << text;
        } catch (const ffTextError& e) {
            EXPECT_EQ(e.GetLineNumber(), -1);
        }
    }
    std::istringstream bad("<molecule>\n<atom></molecule>");
    try {
        std::unique_ptr<PLXDocument> d(CMLDocument::Load(bad)->ToPLXDocument());
        FAIL();
    } catch (const ffTextError& e) {
        // The place of an XML error is part of the message. The mismatched end tag stands on the
        // second line of the text, hence "line:2"; GetLineNumber stays at -1 for the errors above.
        EXPECT_NE(std::string(e.what()).find("line:2"), std::string::npos) << e.what();
    }
    PLXDocument empty;
    // A document without contents writes nothing, not even an empty root element.
    EXPECT_EQ(CMLDocument(empty).GetText(), "");
}

// The parser's graph lives only inside this function, and the finished document goes to the
// caller. A text the parser rejects throws from here, before any writer under test is reached.
std::unique_ptr<PLXDocument> FromSMILES(const char* text) {
    SMILESParser graph(text);
    return std::unique_ptr<PLXDocument>(SMILESReader::ToPLXDocument(graph));
}

TEST(CML, WritesAndReadsBack) {
    auto d = ReadCML(kChildForm);
    const std::string text = CMLDocument(*d).GetText();
    EXPECT_NE(text.find("<molecule xmlns=\"http://www.xml-cml.org/schema\">"), std::string::npos) << text;
    EXPECT_NE(text.find("y2=\"1.523\""), std::string::npos) << text;
    auto back = ReadCML(text);
    auto nodes = All<PLXNode>(*back, kPLXNodeTag);
    ASSERT_EQ(nodes.size(), 2u);
    // The coordinates come back whole: one constant both ways.
    EXPECT_EQ(nodes[0]->position.y, -1966080);
    EXPECT_EQ(nodes[1]->position.x, 1966080);
    // Written, read and written again, the text must not change. This catches drift that single
    // values would miss, such as renumbered ids or coordinates that lose a digit on each pass.
    EXPECT_EQ(CMLDocument(*ReadCML(CMLDocument(*back).GetText())).GetText(), CMLDocument(*back).GetText());
    // Two molecules give a "cml" root.
    auto two = ReadCML(R"(<cml><molecule><atomArray><atom id="a1" elementType="O"/></atomArray></molecule>
<molecule><atomArray><atom id="a2" elementType="N"/></atomArray></molecule></cml>)");
    const std::string both = CMLDocument(*two).GetText();
    EXPECT_NE(both.find("<cml xmlns"), std::string::npos) << both;
    // The document read here is a temporary that ends with the statement. Taking only the count is
    // fine; keeping one of the node pointers would leave it dangling.
    EXPECT_EQ(All<PLXNode>(*ReadCML(both), kPLXNodeTag).size(), 2u);
    // Charges, isotopes, hydrogens and wedges.
    auto charged = FromSMILES("[13CH3][NH3+]");
    const std::string c = CMLDocument(*charged).GetText();
    EXPECT_NE(c.find("formalCharge=\"1\""), std::string::npos) << c;
    EXPECT_NE(c.find("isotope=\"13\""), std::string::npos) << c;
    EXPECT_NE(c.find("hydrogenCount=\"3\""), std::string::npos) << c;
    auto wedge = ReadCML(kChildForm);
    // The sample's bond is double, so it is made single before it gets a wedge. Display 7 has its
    // narrow end at the second atom, and CML expects that end first, so the writer turns "a1 a2"
    // into "a2 a1" and marks it W.
    All<PLXBond>(*wedge, kPLXBondTag)[0]->order = 1;
    All<PLXBond>(*wedge, kPLXBondTag)[0]->display = 7;
    const std::string w = CMLDocument(*wedge).GetText();
    EXPECT_NE(w.find("atomRefs2=\"a2 a1\" bondStereo=\"W\""), std::string::npos) << w;
}

TEST(CML, ExplicitHydrogenOfAnHDash) {
    auto d = ReadCML(kChildForm);
    auto nodes = All<PLXNode>(*d, kPLXNodeTag);
    // The property describes a hydrogen that has no node of its own. The writer makes it an atom
    // with the new id H1 and a bond from a1 with stereo H, so the text holds one atom more than
    // the document.
    nodes[0]->hydrogenDotOrDash = 0x042F;
    const std::string text = CMLDocument(*d).GetText();
    EXPECT_NE(text.find("id=\"H1\""), std::string::npos) << text;
    EXPECT_NE(text.find("atomRefs2=\"a1 H1\" bondStereo=\"H\""), std::string::npos) << text;
    // Without neighbours there is no gap to put it in.
    auto lone = ReadCML(R"(<molecule><atomArray><atom id="a1" elementType="N"/></atomArray></molecule>)");
    All<PLXNode>(*lone, kPLXNodeTag)[0]->hydrogenDotOrDash = 0x042E;
    EXPECT_EQ(CMLDocument(*lone).GetText().find("H1"), std::string::npos);
}

// ---------------------------------------------------------------------------------------------------------
// InChI

TEST(InChI, ExactStrings) {
    // Each row is written, read and written again. In the isotope layer the number after the atom
    // is the shift from the element's reference mass: 13C gives 13 - 12 = +1 at atom 1, and 81Br
    // gives 81 - 80 = +1 at atom 2. Deuterium is written as D on the atom that bears it.
    const struct {
        const char* smiles;
        const char* inchi;
    } cases[] = {{"CCO", "InChI=1S/C2H6O/c1-2-3/h3H,2H2,1H3"},
                 {"C1=CC=CC=C1", "InChI=1S/C6H6/c1-2-4-6-5-3-1/h1-6H"},
                 {"C[C@@H](C(=O)O)N", "InChI=1S/C3H7NO2/c1-2(4)3(5)6/h2H,4H2,1H3,(H,5,6)/t2-/m0/s1"},
                 {"F/C=C/F", "InChI=1S/C2H2F2/c3-1-2-4/h1-2H/b2-1+"},
                 {"F/C=C\\F", "InChI=1S/C2H2F2/c3-1-2-4/h1-2H/b2-1-"},
                 {"[13CH4]", "InChI=1S/CH4/h1H4/i1+1"},
                 {"[2H]C", "InChI=1S/CH4/h1H4/i1D"},
                 {"C[81Br]", "InChI=1S/CH3Br/c1-2/h1H3/i2+1"},
                 {"C", "InChI=1S/CH4/h1H4"}};
    for (const auto& c : cases) {
        auto d = FromSMILES(c.smiles);
        const std::string inchi = PLXDocumentToInChI(*d);
        EXPECT_EQ(inchi, c.inchi) << c.smiles;
        std::unique_ptr<PLXDocument> back(InChIToPLXDocument(inchi));
        ASSERT_TRUE(back) << c.inchi;
        // The structure read back may list its atoms in another order than the SMILES did.
        // Comparing the strings avoids this, because InChI numbers the atoms canonically.
        EXPECT_EQ(PLXDocumentToInChI(*back), inchi) << c.smiles;
    }
    EXPECT_EQ(InChIKeyFromInChI("InChI=1S/C2H6O/c1-2-3/h3H,2H2,1H3"), "LFQSCWFLJHTTHZ-UHFFFAOYSA-N");
}

TEST(InChI, AromaticInputIsWrittenFromItsKekuleStructure) {
    // Aromatic bonds reach the library as the core's single and double bonds; the strings are Open Babel's
    // of the same texts, mobile-hydrogen groups included.
    const struct {
        const char* smiles;
        const char* inchi;
    } cases[] = {
        {"c1cc[nH]c1", "InChI=1S/C4H5N/c1-2-4-5-3-1/h1-5H"},
        {"c1ccc2[nH]ccc2c1", "InChI=1S/C8H7N/c1-2-4-8-7(3-1)5-6-9-8/h1-6,9H"},
        {"c1cn[nH]c1", "InChI=1S/C3H4N2/c1-2-4-5-3-1/h1-3H,(H,4,5)"},
        {"O=c1cc[nH]cc1", "InChI=1S/C5H5NO/c7-5-1-3-6-4-2-5/h1-4H,(H,6,7)"},
        {"N=c1nn[nH][nH]1", "InChI=1S/CH3N5/c2-1-3-5-6-4-1/h(H3,2,3,4,5,6)"},
        {"O=c1[nH]c2ccccc2c(=O)[nH]1",
         "InChI=1S/C8H6N2O2/c11-7-5-3-1-2-4-6(5)9-8(12)10-7/h1-4H,(H2,9,10,11,12)"},
        {"Cn1cnc2c1c(=O)n(C)c(=O)n2C", "InChI=1S/C8H10N4O2/c1-10-4-9-6-5(10)7(13)12(3)8(14)11(6)2/h4H,1-3H3"},
        {"c1ccc2ccccc2c1", "InChI=1S/C10H8/c1-2-6-10-8-4-3-7-9(10)5-1/h1-8H"},
        {"[O-][n+]1ccccc1", "InChI=1S/C5H5NO/c7-6-4-2-1-3-5-6/h1-5H"},
        // A ring charge stays on its atom: the solver does not move it to the bridgehead N.
        {"O=C(NN=Cc1ccc(cc1)c1cn2ccccc2[n+]1C)C",
         "InChI=1S/C17H16N4O/c1-13(22)19-18-11-14-6-8-15(9-7-14)16-12-21-10-4-3-5-17(21)20(16)2/h3-12H,1-2H3/"
         "p+1"},
        // Direction marks between aromatic atoms configure the exocyclic C=C and leave the ring aromatic.
        {"O=c1/c(=C/c2ccco2)/sc2nc3ccccc3n12",
         "InChI=1S/C14H8N2O2S/c17-13-12(8-9-4-3-7-18-9)19-14-15-10-5-1-2-6-11(10)16(13)14/h1-8H/b12-8-"},
        {"O=c1/c(=C\\c2ccco2)/sc2nc3ccccc3n12",
         "InChI=1S/C14H8N2O2S/c17-13-12(8-9-4-3-7-18-9)19-14-15-10-5-1-2-6-11(10)16(13)14/h1-8H/b12-8+"},
        {"C[n+]1c2ccccc2n2c1s/c(=C/c1ccccc1)c2=O",
         "InChI=1S/C17H13N2OS/c1-18-13-9-5-6-10-14(13)19-16(20)15(21-17(18)19)11-12-7-3-2-4-8-12/h2-11H,1H3/"
         "q+1/b15-11+"}};
    for (const auto& c : cases) {
        // The try block is inside the loop, and ADD_FAILURE does not leave the test. One row that
        // throws is reported with its SMILES and the rows after it still run.
        try {
            EXPECT_EQ(PLXDocumentToInChI(*FromSMILES(c.smiles)), c.inchi) << c.smiles;
        } catch (const ffTextError& e) {
            ADD_FAILURE() << c.smiles << ": " << e.what();
        }
    }
}

TEST(InChI, ReadingFailuresKeepTheirReason) {
    const struct {
        // A std::string and not a literal, because one row is built at run time:
        // "InChI=1S/CH4/h1H4" has 17 bytes, and 70000 more make the 70017 named in the message.
        std::string text;
        const char* reason;
    } cases[] = {
        {"InChI=1S/CH4/h1H4/i1+200", "InChI isotope shift +200 is outside the range read (-128 to +126)"},
        {"InChI=1S/CH4/h1H4/i1+127", "InChI isotope shift +127 is outside the range read (-128 to +126)"},
        {"InChI=1S/CH4/h1H4/i1-129", "InChI isotope shift -129 is outside the range read (-128 to +126)"},
        {"InChI=1S/C2H6/c1-2/h1-2H3/i1+1,2+99999999999",
         "InChI isotope shift +99999999999 is outside the range read (-128 to +126)"},
        {"InChI=1S/CH4/h1H4" + std::string(70000, 'x'),
         "InChI text of 70017 bytes is longer than the 65536 bytes read"},
        {"InChI=1S/garbage", "the InChI library makes no structure of this text"}};
    // The shifts have to be judged as digits and not only as numbers: +99999999999 does not fit 32
    // bits, yet the reason quotes it in full. It also stands second in its layer, after a valid
    // 1+1, so checking the first entry alone would miss it.
    for (const auto& c : cases) {
        std::string reason;
        std::unique_ptr<PLXDocument> document(InChIToPLXDocument(c.text, &reason));
        EXPECT_FALSE(document) << c.text.substr(0, 60);
        // Only as much of the reason is compared as the table gives, so the reader may add details
        // after it.
        EXPECT_EQ(reason.substr(0, std::strlen(c.reason)), c.reason) << c.text.substr(0, 60);
    }
    // The edges of the range read back as the isotopes they name (carbon: 12, lead: 207).
    for (const auto& [text, isotope] : std::vector<std::pair<const char*, int>>{
             {"InChI=1S/CH4/h1H4/i1+126", 138}, {"InChI=1S/Pb/i1-128", 79}, {"InChI=1S/CH4/h1H4/i1+1", 13}}) {
        std::string reason;
        std::unique_ptr<PLXDocument> document(InChIToPLXDocument(text, &reason));
        ASSERT_TRUE(document) << text << ": " << reason;
        // Carbon at +126 is 12 + 126 = 138, and lead at -128 is 207 - 128 = 79. One step further
        // is refused by the rows above, so both ends of the range are pinned.
        EXPECT_EQ(All<PLXNode>(*document, kPLXNodeTag)[0]->isotope, isotope) << text;
    }
    // A child past its deadline is killed and reaped: no child of this process is left.
    const int deadline = InChIReadingDeadlineMs();
    // The function returns a reference to a setting shared by later readings, so the old value is
    // saved first and put back before the results are judged. With 0 ms the reading is stopped
    // however quick the machine is.
    InChIReadingDeadlineMs() = 0;
    std::string stopped;
    EXPECT_FALSE(std::unique_ptr<PLXDocument>(InChIToPLXDocument("InChI=1S/CH4/h1H4", &stopped)));
    InChIReadingDeadlineMs() = deadline;
    EXPECT_EQ(stopped, "InChI reading took longer than 0 ms and was stopped");
    // With WNOHANG, waitpid would return 0 for a child still running and a process id for one that
    // ended but was not collected. Only -1 with ECHILD means that there is none. The call asks
    // about every child of the process, so a test that leaves one behind would make this fail too.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    std::string reason;
    EXPECT_EQ(InChIKeyFromInChI("InChI=1S/CH4/h1H4" + std::string(70000, 'x'), &reason), "");
    EXPECT_EQ(reason, "InChI text of 70017 bytes is longer than the 65536 bytes read");
    EXPECT_EQ(InChIKeyFromInChI("garbage", &reason), "");
    // A search from the back that may only start at position 0 tests whether the text begins with
    // the phrase; the rest of the reason is left open.
    EXPECT_EQ(reason.rfind("the InChI library gives no key for this text", 0), 0u) << reason;
}

TEST(InChI, RefusalsAndEmptyInput) {
    // A document without a page is an empty input and not an error: the result is an empty string,
    // and nothing is thrown.
    PLXDocument noPage;
    EXPECT_EQ(PLXDocumentToInChI(noPage), "");
    const struct {
        const char* smiles;
        const char* message;
    } cases[] = {{"[C,N]", "Element lists are not supported by InChI"},
                 {"[R1]", "Uninterpretable atom labels are not supported by InChI"},
                 {"*C", "Uninterpretable atom labels are not supported by InChI"},
                 {"C~C", "Unrecognized bond type"},
                 // More implicit hydrogens than the library's atom holds (it would read past its buffers).
                 {"[VH44]", "Atom 'V' has more than 20 hydrogens"},
                 {"[CH21]", "Atom 'C' has more than 20 hydrogens"},
                 // Mass shifts the library would wrap into another isotope (carbon's reference is 12).
                 {"[139C]", "Isotope 139C is outside the masses InChI holds"},
                 {"[300C]", "Isotope 300C is outside the masses InChI holds"},
                 {"[78Pb]", "Isotope 78Pb is outside the masses InChI holds"}};
    for (const auto& c : cases) {
        // FromSMILES is called outside the try block. The SMILES itself has to be readable, so the
        // refusal can only come from the InChI writer.
        auto d = FromSMILES(c.smiles);
        try {
            PLXDocumentToInChI(*d);
            FAIL() << c.smiles;
        } catch (const ffTextError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.smiles;
            EXPECT_EQ(e.GetLineNumber(), -1);
        }
    }
    // The last accepted values beside the refused rows: 20 hydrogens against 21, 138 - 12 = +126
    // against 139C with +127, and 79 - 207 = -128 against 78Pb with -129.
    EXPECT_FALSE(PLXDocumentToInChI(*FromSMILES("[FeH20]")).empty());
    EXPECT_EQ(PLXDocumentToInChI(*FromSMILES("[138C]")), "InChI=1S/C/i1+126");
    EXPECT_EQ(PLXDocumentToInChI(*FromSMILES("[79Pb]")), "InChI=1S/Pb/i1-128");
    // Twenty bonds at one atom are accepted, the twenty-first is refused.
    auto d = FromSMILES("C");
    PLXFragment* fragment = All<PLXFragment>(*d, kPLXFragmentTag)[0];
    PLXNode* centre = All<PLXNode>(*d, kPLXNodeTag)[0];
    centre->element = 92;
    for (std::uint32_t i = 0; i < 21; ++i) {
        // Nodes take the IDs 100 to 120 and bonds 200 to 220, so the two series cannot meet. The
        // raw pointers stay in use after AddChild and are not deleted here.
        auto* h = new PLXNode(100 + i);
        h->element = 1;
        fragment->AddChild(h);
        auto* b = new PLXBond(200 + i);
        fragment->AddChild(b);
        b->Connect(centre, h);
        // The index starts at 0, so 19 is the twentieth bond and the last state that must pass.
        // The loop then adds one more, and the check after it sees 21.
        if (i == 19) {
            EXPECT_NO_THROW(PLXDocumentToInChI(*d));
        }
    }
    EXPECT_THROW(PLXDocumentToInChI(*d), ffTextError);
    EXPECT_EQ(InChIToPLXDocument("InChI=1S/garbage"), nullptr);
    // Malformed layers on which the library overruns its heap: read apart, they fail without harm here.
    for (const char* bad : {"InChI=1S/Fe.", "InChI=1S/Fe.C5H5/c;2*1-2-4-5-3-1/h;2*1-5H"}) {
        std::unique_ptr<PLXDocument> broken(InChIToPLXDocument(bad));
        (void)broken;
    }
    std::unique_ptr<PLXDocument> methane(InChIToPLXDocument("InChI=1S/CH4/h1H4"));
    ASSERT_TRUE(methane);
    // The four hydrogens of methane come back as a count on the carbon and not as nodes. A
    // deuterium must become a node, because the count has no place for an isotope.
    EXPECT_EQ(All<PLXNode>(*methane, kPLXNodeTag).size(), 1u);
    // Deuterium on carbon reads as a hydrogen node with isotope 2.
    std::unique_ptr<PLXDocument> deuterated(InChIToPLXDocument("InChI=1S/CH4/h1H4/i1D"));
    ASSERT_TRUE(deuterated);
    int deuterium = 0;
    for (const PLXNode* n : All<PLXNode>(*deuterated, kPLXNodeTag))
        deuterium += n->element == 1 && n->isotope == 2;
    EXPECT_EQ(deuterium, 1);
}

// Four atoms are joined by four double bonds, the last one closing the ring. Following the next
// double bond from atom to atom therefore leads back to the start, and a walk without that stop
// would never finish. Passing means returning without an exception.
TEST(InChI, CumulatedRingOfDoubleBondsEnds) {
    // The walk over cumulated atoms stops where it began.
    auto d = FromSMILES("C1=C=C=C=1");
    PLXBond* bond = All<PLXBond>(*d, kPLXBondTag)[0];
    bond->circularOrdering = {999, 0, 998, 0};
    EXPECT_NO_THROW(PLXDocumentToInChI(*d));
}

// ---------------------------------------------------------------------------------------------------------
// CT, SMD and ChemNote

CTTextReader ReadText(const std::string& text, CTTextReader::Mode mode) {
    std::istringstream in(text);
    // The whole text is read in the constructor. That is why the reader can outlive the local
    // stream, and why format errors are thrown from this call.
    return CTTextReader(in, mode, '\n');
}

// Gives the message of the error, or "read" when the text is accepted, so a missing error shows up
// as a plain mismatch of strings. The line is written only when an error is caught; otherwise the
// caller's value stays.
std::string Failure(const std::string& text, CTTextReader::Mode mode, std::int32_t* line = nullptr) {
    try {
        ReadText(text, mode);
    } catch (const ffTextError& e) {
        if (line) *line = e.GetLineNumber();
        return e.what();
    }
    return "read";
}

TEST(CTText, Reading) {
    hv::gPeriodicTable->EnsureLoaded();
    auto one = ReadText("title\n1 0\n    1.0000    2.0000    0.0000 C\n", CTTextReader::kCT);
    ASSERT_EQ(one.m_atoms.size(), 1u);
    EXPECT_EQ(one.m_atoms[0].m_label, "CH4");
    // The first two atom lines are set in fixed columns and the third is only separated by blanks;
    // both must be read.
    auto atoms = ReadText(
        "t\n3 2\n    1.0000    2.0000    0.0000 Cl\n    1.0000    2.0000    0.0000 NH2+\n1.0 2.0 0.0 O\n"
        "1 2 1 13\n2 3 2 4\n",
        CTTextReader::kCT);
    EXPECT_EQ(atoms.m_atoms[0].m_symbol, "Cl");
    EXPECT_EQ(atoms.m_atoms[0].m_y, -2.0);
    // "NH2+" is not an element symbol, so the atom keeps the symbol C, the text becomes its label,
    // and the sign is cut off into the charge: "NH2" and 1.
    EXPECT_EQ(atoms.m_atoms[1].m_symbol, "C");
    EXPECT_EQ(atoms.m_atoms[1].m_label, "NH2");
    EXPECT_EQ(atoms.m_atoms[1].m_charge, 1);
    EXPECT_EQ(atoms.m_atoms[2].m_symbol, "O");
    EXPECT_EQ(atoms.m_atoms[2].m_x, 1.0);
    // The last number of a bond line can overrule the others. "1 2 1 13" says order 1 from atom 1
    // to atom 2, but code 13 gives order 4096 and exchanges the ends, so the bond starts at atom
    // 2.
    EXPECT_EQ(atoms.m_bonds[0].m_order, 4096);
    EXPECT_EQ(atoms.m_bonds[0].m_atom1, 2);
    EXPECT_EQ(atoms.m_bonds[1].m_display2, 1);

    auto smd = ReadText(">STRT x\n>CT               4\n1 0 (A2,5I2) (2I4,4I2)\nC  3 0 0 1 1\n>CO   Points    "
                        "     2\n4 (2I8)\n"
                        "   12345  -20000       0\n>LB                  2\n1 (I3,X,A)\n  1:OMe\n",
                        CTTextReader::kSMD);
    ASSERT_EQ(smd.m_atoms.size(), 1u);
    EXPECT_EQ(smd.m_atoms[0].m_hCount, 3);
    // The counts after the symbol are codes: 1 in the fourth place reads as radical 2, and 1 in
    // the last place as isotope 13, one above 12.
    EXPECT_EQ(smd.m_atoms[0].m_radical, 2);
    EXPECT_EQ(smd.m_atoms[0].m_isotope, 13);
    // The 4 before the format is the number of decimals: 12345 / 10000 = 1.2345. The y value is
    // turned as well, so -20000 becomes +2.0.
    EXPECT_DOUBLE_EQ(smd.m_atoms[0].m_x, 1.2345);
    EXPECT_DOUBLE_EQ(smd.m_atoms[0].m_y, 2.0);
    EXPECT_EQ(smd.m_atoms[0].m_label, "OMe");

    const std::string chemnote =
        "! Polygen 133\n* Atom# Lbl\n1 C 1 150 -74 1.5 -0.75 0.2 0 0.0 0 0 0\n"
        "2 C 1 150 -75 1.5 -0.75 0.2 0 0.0 0 0 0\n* Bond List\n* Bond# header\n1 2 1 2\n* End\n";
    auto note = ReadText(chemnote, CTTextReader::kChemNote);
    ASSERT_EQ(note.m_atoms.size(), 2u);
    // Apart from their numbers, the two rows differ only in -74 against -75. In the second, 150
    // and -75 are exactly 100 times 1.5 and -0.75, and the row is read in another layout: z is
    // 0.0, where the first row gives 0.2. Changing either number in this sample changes what it
    // tests.
    EXPECT_DOUBLE_EQ(note.m_atoms[0].m_z, 0.2);
    EXPECT_DOUBLE_EQ(note.m_atoms[1].m_y, -0.75);
    EXPECT_DOUBLE_EQ(note.m_atoms[1].m_z, 0.0);
    EXPECT_EQ(note.m_bonds[0].m_order, 2);
    // A carbon between two double bonds shows its symbol.
    auto allene = ReadText("t\n3 2\n0 0 0 C\n1 0 0 C\n2 0 0 C\n1 2 2 0\n2 3 2 0\n", CTTextReader::kCT);
    EXPECT_EQ(allene.m_atoms[1].m_label, "C");
}

TEST(CTText, Errors) {
    const struct {
        const char* text;
        CTTextReader::Mode mode;
        const char* message;
        std::int32_t line;
    } cases[] = {
        {"t\n10000 1\n", CTTextReader::kCT,
         "Number of atoms or bonds must be at least 1 but less than 10000.", 2},
        {"t\n-1 1\n", CTTextReader::kCT, "Number of atoms or bonds must be at least 1 but less than 10000.",
         2},
        {"t\n1 1\n0 0 0 C\n1 1 1 1\n", CTTextReader::kCT, "Atom number in bond record is out of range.", 4},
        {"t\n1 1\n0 0 0 C\n", CTTextReader::kCT, "Unexpected end of file.", 4},
        {"t\n2 0\n0 0 0 C\n", CTTextReader::kCT, "Unexpected end of file.", 4},
        {"! Polygen\nnothing\n", CTTextReader::kChemNote, "Unexpected end of file.", 3},
        {"! Polygen\n* Atom#\n1 C 1 0 0 0 0 0\n* Bond List\n* h\n1 1 1 1\n* End\n", CTTextReader::kChemNote,
         "Atom number in bond record is out of range.", 6}};
    for (const auto& c : cases) {
        // Lines count from 1. When the text ends too soon, the line reported is the one that was
        // wanted: three lines with a bond still due give 4.
        std::int32_t line = 0;
        EXPECT_EQ(Failure(c.text, c.mode, &line), c.message) << c.text;
        EXPECT_EQ(line, c.line) << c.text;
    }
    // Zero counts read as an empty table. WriteCTText writes an empty record in this form.
    EXPECT_EQ(ReadText("t\n0 0\n", CTTextReader::kCT).m_atoms.size(), 0u);
}

TEST(CTText, MultiStructureSMDKeepsItsBonds) {
    const std::string one = ">STRT a\n>CT 5\n2 1\nC\nO\n   1   2 2\n";
    auto both = ReadText(one + one, CTTextReader::kSMD);
    ASSERT_EQ(both.m_atoms.size(), 4u);
    ASSERT_EQ(both.m_bonds.size(), 2u);
    // Each structure numbers its atoms from 1, so the second one is shifted by the atoms already
    // read: its bond 1-2 becomes 3-4. Without the shift both bonds would join the first pair.
    EXPECT_EQ(both.m_bonds[1].m_atom1, 3);
    EXPECT_EQ(both.m_bonds[1].m_atom2, 4);
    std::unique_ptr<PLXDocument> d(both.ToPLXDocument());
    EXPECT_EQ(All<PLXNode>(*d, kPLXNodeTag).size(), 4u);
}

// The record shared by the writer tests. Its three atoms spread the cases: a double negative
// charge with a z value, an isotope, and a label that differs from the symbol. The bonds add a
// wedge whose narrow end is at its second atom and a double bond.
CTTextReader Record() {
    CTTextReader record("benzyl", false, "HV Veranth Pro");
    const struct {
        double x, y, z;
        const char* symbol;
        int charge, isotope;
        const char* label;
    } atoms[] = {{1.5, -2.25, 0.5, "N", -2, 0, ""}, {0, 0, 0, "C", 0, 13, ""}, {1, 1, 0, "O", 1, 0, "OMe"}};
    for (const auto& a : atoms) {
        CTAtomRecord r;
        // The size is taken before the push, so numbers run from 1 and match the atom numbers in
        // the bonds.
        r.m_number = static_cast<std::int32_t>(record.m_atoms.size()) + 1;
        r.m_x = a.x, r.m_y = a.y, r.m_z = a.z;
        r.m_symbol = a.symbol;
        r.m_charge = a.charge;
        r.m_isotope = a.isotope;
        r.m_label = a.label;
        record.m_atoms.push_back(r);
    }
    const struct { int a1, a2, order, display; } bonds[] = {{1, 2, 1, 7}, {2, 3, 2, 0}};
    for (const auto& b : bonds) {
        CTBondRecord r;
        r.m_number = static_cast<std::int32_t>(record.m_bonds.size()) + 1;
        r.m_atom1 = b.a1, r.m_atom2 = b.a2, r.m_order = b.order, r.m_display = b.display;
        record.m_bonds.push_back(r);
    }
    return record;
}

TEST(CTText, WritersAndRoundTrips) {
    // Keeps "\n" as the writers' line end until the test returns. The expected strings contain it
    // and ReadText splits on it.
    const TextLineEnd::Scope lineFeeds("\n");
    const CTTextReader record = Record();
    const std::string ct = WriteCTText(record);
    // The atom at (1.5, -2.25, 0.5) is written with y and z turned, and the charge of -2 becomes
    // two minus signs after the symbol.
    EXPECT_NE(ct.find("    1.5000    2.2500   -0.5000 N--\n"), std::string::npos) << ct;
    EXPECT_NE(ct.find("1 2  1  8\n"), std::string::npos) << ct;
    const std::string smd = WriteSMDText(record);
    EXPECT_NE(smd.find(">DTCR Veranth        0 "), std::string::npos) << smd;
    EXPECT_NE(smd.find("C  0 0 0 0 1\n"), std::string::npos) << smd;
    // The wedge runs from atom 1 to atom 2 with display 7, so its narrow end is atom 2. SMD names
    // that atom first, as the ChemNote line below does, while the CT line above keeps "1 2" and
    // expresses the direction by its code.
    EXPECT_NE(smd.find("   2   1 1 1\n"), std::string::npos) << smd;
    const std::string note = WriteChemNoteText(record);
    EXPECT_NE(note.find("\n1 4 2 1 0 0.000 0 0 0 0 [S]\n"), std::string::npos) << note;
    EXPECT_NE(note.find("OMe"), std::string::npos) << note;
    for (const auto& [text, mode] : {std::pair{ct, CTTextReader::kCT}, std::pair{smd, CTTextReader::kSMD},
                                     std::pair{note, CTTextReader::kChemNote}}) {
        SCOPED_TRACE(text);
        const CTTextReader back = ReadText(text, mode);
        ASSERT_EQ(back.m_atoms.size(), record.m_atoms.size());
        ASSERT_EQ(back.m_bonds.size(), record.m_bonds.size());
        for (std::size_t i = 0; i < back.m_atoms.size(); ++i) {
            const CTAtomRecord& a = back.m_atoms[i];
            const CTAtomRecord& b = record.m_atoms[i];
            EXPECT_EQ(a.m_charge, b.m_charge);
            EXPECT_NEAR(a.m_x, b.m_x, 1e-4);
            EXPECT_NEAR(a.m_y, b.m_y, 1e-4);
            EXPECT_NEAR(a.m_z, b.m_z, 1e-4);
            // A CT atom line holds only coordinates and a label with its charge signs, so the
            // isotope cannot come back from it.
            if (mode != CTTextReader::kCT) {
                EXPECT_EQ(a.m_isotope, b.m_isotope);
            }
            // ChemNote lists keep the symbol; the label goes only into the name column.
            if (mode == CTTextReader::kChemNote) {
                EXPECT_EQ(a.m_symbol, b.m_symbol);
            } else {
                // An atom without a label counts as labelled with its symbol. An empty label with
                // the symbol N thus equals the label "N", whichever way the reader stored it.
                EXPECT_EQ(a.m_label.empty() ? a.m_symbol : a.m_label,
                          b.m_label.empty() ? b.m_symbol : b.m_label);
            }
        }
        for (std::size_t i = 0; i < back.m_bonds.size(); ++i) {
            EXPECT_EQ(back.m_bonds[i].m_order, record.m_bonds[i].m_order);
            // The narrow end of a wedge comes first in SMD and ChemNote; the CT text keeps the order.
            const bool swapped = mode != CTTextReader::kCT && record.m_bonds[i].m_display == 7;
            EXPECT_EQ(back.m_bonds[i].m_atom1,
                      swapped ? record.m_bonds[i].m_atom2 : record.m_bonds[i].m_atom1);
        }
    }
    CTTextReader empty("e", false, "");
    EXPECT_EQ(WriteCTText(empty), "e\n0 0\n");
    const std::string emptySMD = WriteSMDText(empty);
    EXPECT_NE(emptySMD.find(">CT                  1\n"), std::string::npos) << emptySMD;
    EXPECT_EQ(emptySMD.find(">LB"), std::string::npos);
}

TEST(CTText, DoubleBondPositionsOneCoding) {
    const TextLineEnd::Scope lineFeeds("\n");
    // Each position has to survive the single code at the end of a CT bond line. If two of them
    // shared a code, one would come back as the other.
    for (std::int32_t position : {0, 2, 256, 257, 258}) {
        CTTextReader record("p", false, "");
        record.m_atoms.resize(2);
        record.m_atoms[0].m_symbol = record.m_atoms[1].m_symbol = "C";
        record.m_atoms[0].m_number = 1;
        record.m_atoms[1].m_number = 2;
        CTBondRecord bond;
        bond.m_number = 1, bond.m_atom1 = 1, bond.m_atom2 = 2, bond.m_order = 2,
        bond.m_doublePosition = position;
        record.m_bonds.push_back(bond);
        const CTTextReader back = ReadText(WriteCTText(record), CTTextReader::kCT);
        EXPECT_EQ(back.m_bonds[0].m_doublePosition, position);
        std::unique_ptr<PLXDocument> d(back.ToPLXDocument());
        EXPECT_EQ(All<PLXBond>(*d, kPLXBondTag)[0]->doublePosition, position);
    }
}

TEST(CTText, ToDocument) {
    auto record =
        ReadText("t\n2 1\n    0.0000    0.0000    0.0000 C\n    1.5230    0.0000    0.0000 OMe\n1 2 1 1\n",
                 CTTextReader::kCT);
    std::unique_ptr<PLXDocument> d(record.ToPLXDocument());
    auto nodes = All<PLXNode>(*d, kPLXNodeTag);
    ASSERT_EQ(nodes.size(), 2u);
    // A bond of 1.523 in the text becomes 30 points in the document, the same scale as for CML.
    EXPECT_EQ(nodes[1]->position.x - nodes[0]->position.x, 30 * 65536);
    EXPECT_EQ(LabelOf(*nodes[1]), "OMe");
    EXPECT_EQ(nodes[0]->GetID(), 1u);
    EXPECT_EQ(nodes[1]->GetID(), 2u);
    // The atoms have 1 and 2 but the bond has 4: one ID is taken between them.
    EXPECT_EQ(All<PLXBond>(*d, kPLXBondTag)[0]->GetID(), 4u);
}

TEST(TextReaders, TruncatedInputFailsCleanly) {
    const TextLineEnd::Scope lineFeeds("\n");
    const CTTextReader record = Record();
    const struct {
        std::string text;
        CTTextReader::Mode mode;
    } texts[] = {{WriteCTText(record), CTTextReader::kCT},
                 {WriteSMDText(record), CTTextReader::kSMD},
                 {WriteChemNoteText(record), CTTextReader::kChemNote}};
    // Cuts the text after every byte, from nothing up to the whole length. For SMD and ChemNote
    // the outcome is left open, since a shortened text may still be a valid smaller one; there
    // only an exception other than ffTextError breaks the test.
    for (const auto& t : texts)
        for (std::size_t n = 0; n <= t.text.size(); ++n) {
            bool failed = false;
            try {
                const CTTextReader r = ReadText(t.text.substr(0, n), t.mode);
                std::unique_ptr<PLXDocument> d(r.ToPLXDocument());
                // Without its counts line the table reads empty, which no import takes for a structure.
                failed = r.m_atoms.empty();
            } catch (const ffTextError&) {
                failed = true;
            }
            // A connection table declares its counts: every cut before its end is an error.
            if (t.mode == CTTextReader::kCT) {
                // At full length n equals the size and the reading must succeed. Below that it
                // must fail, even when only the last byte is gone.
                EXPECT_EQ(failed, n < t.text.size()) << n;
            }
        }
    const std::string cml = CMLDocument(*ReadCML(kChildForm)).GetText();
    // The bound is the last ">", so in each of these texts the root's end tag is unfinished. Going
    // on to the end would include the complete document with at most its trailing white space cut
    // off, which is no error.
    for (std::size_t n = 0; n < cml.rfind('>'); ++n) {
        std::istringstream in(cml.substr(0, n));
        EXPECT_THROW(std::unique_ptr<PLXDocument>(CMLDocument::Load(in)->ToPLXDocument()), ffTextError) << n;
    }
    const std::string smiles = "CC(=O)N[C@@H](Cc1ccc(O)cc1)C(=O)O";
    // A prefix may be a valid SMILES, such as "CC", or break off inside a branch, bracket or ring.
    // Both outcomes are accepted; what is tested is that nothing but ffSMILESError comes out of
    // the parser. The first pass gives it an empty text.
    for (std::size_t n = 0; n < smiles.size(); ++n) {
        try {
            SMILESParser g(smiles.substr(0, n));
        } catch (const ffSMILESError&) {
        }
    }
}

} // namespace
