// The reading of MIME-typed structure data into core molecules: which reader each accepted type reaches,
// when SMILES is tried, how failures are reported, and the clean-up of what the exchange conversion gives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>

#include <memory>
#include <sstream>
#include <string>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "conversions/KrvDocumentBuilder.h"
#include "conversions/PLXToMolecule.h"
#include "conversions/StructureImport.h"
#include "exchange/base/PLXBinary.h"
#include "exchange/base/PLXDataSink.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/structure/PLXFragment.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/xml/PLXMLWriter.h"
#include "fileio/coreio/CoreStructureImport.h"
#include "fileio/coreio/vrtMkmolRead.h"
#include "fileio/coreio/vrtMkmolWrite.h"
#include "formats/FormatCoreHooks.h"
#include "formats/linear/SMILESToMolecule.h"
#include "formats/sketch/MDLSketchObj.h"
#include "formats/sketch/SketchToPLX.h"
#include "tests/support/PeerShell.h"

namespace {

// Takes ownership of the parsed molecule. Errors are asked for as exceptions, so a mistyped sample
// stops the test where it is built.
std::unique_ptr<mkMolecule> Smiles(const std::string& text) {
    return std::unique_ptr<mkMolecule>(SMILESToMolecule(text, 0, nullptr, nullptr, kmkErrDest_Throw));
}

// A stand-in for the exchange conversions: one core atom (element from the node's element number, else
// carbon) per node of the page's fragments, the text annotation element for a node labelled "note".
std::unique_ptr<mkMolecule> NodesAsAtoms(const PLXDocument& document) {
    auto molecule = std::make_unique<mkMolecule>();
    PLXTagIterator pages(&document, PLXPage::kTag);
    PLXObject* page = pages.Next();
    if (!page) return molecule;
    for (auto [f, fend] = page->GetChildrenByTag(kPLXFragmentTag); f != fend; ++f)
        for (auto [n, nend] = f->second->GetChildrenByTag(kPLXNodeTag); n != nend; ++n) {
            const auto& node = *static_cast<const PLXNode*>(n->second);
            // A node whose element is 0 becomes carbon, number 6.
            molecule->AppendAtom(mkNewAtom(node.element > 0 ? node.element : 6, 0, 0, 0));
        }
    return molecule;
}

// The reader hooks are process-wide and have two lifetimes. The two sketch readers are set once
// for the suite, while the exchange and legacy drawing readers are set again before each test,
// because some test bodies replace or remove the exchange reader. The static helpers turn SMILES
// into the other formats, so most samples come from the project's own writers.
class CoreRead : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        InstallFormatCoreHooks();
        SetSketchTextImportReader(&ImportSketchText);
        SetSketchBinaryImportReader(&ImportSketchBinary);
    }
    static void TearDownTestSuite() {
        SetSketchTextImportReader(nullptr);
        SetSketchBinaryImportReader(nullptr);
    }
    void SetUp() override {
        SetPLXMoleculeReader(&NodesAsAtoms);
        SetLegacyDrawingImportReader(&ImportLegacyDrawing);
    }
    void TearDown() override {
        SetPLXMoleculeReader(nullptr);
        SetLegacyDrawingImportReader(nullptr);
    }
    // A drawing of the older program (two carbons and a labelled node).
    static std::string LegacyDrawing() {
        // Binary mode keeps the drawing's bytes unchanged. If the file cannot be opened the string
        // is empty, and the test fails later on its atom count.
        std::ifstream in(std::string(VERANTH_TEST_DATA) + "/conversions/krv/v_recent.krv", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    // Version 1 writes the V2000 form and version 2 the V3000 form.
    static std::string Molfile(const std::string& smiles, int version) {
        auto molecule = Smiles(smiles);
        return vrtMkmolWrite(molecule.get(), true).ToMolfile(version);
    }
    static std::string PLXBytes(const std::string& smiles) {
        PLXStringDataSink sink;
        // The document is a temporary that lives until the end of this statement, long enough for
        // the writer to walk it. The sink keeps its own bytes.
        WritePLXDocument(MoleculeToPLXDocument(*Smiles(smiles)).get(), sink);
        return sink.data;
    }
    static std::string PLXMLText(const std::string& smiles) {
        std::ostringstream out;
        WritePLXMLDocument(out, MoleculeToPLXDocument(*Smiles(smiles)).get());
        return out.str();
    }
};

// The atom count read, or the error's text.
std::string Outcome(std::unique_ptr<vrtMkmolRead> (*make)(const std::string&, const std::string&),
                    const std::string& data, const std::string& mime) {
    // Construction does the reading, so it has to stand inside the try block. TakeMolecule hands
    // over ownership, and a null molecule without an exception is reported as "nothing".
    // Exceptions of other types pass through and fail the test.
    try {
        std::unique_ptr<vrtMkmolRead> reader = make(data, mime);
        std::unique_ptr<mkMolecule> molecule(reader->TakeMolecule());
        return molecule ? std::to_string(molecule->GetNA()) + " atoms" : std::string("nothing");
    } catch (const vrtMkmolReadError& e) {
        return e.what();
    }
}

// The last argument asks for errors as exceptions; with false a failed read just leaves no
// molecule.
std::unique_ptr<vrtMkmolRead> AsType(const std::string& data, const std::string& mime) {
    return std::make_unique<vrtMkmolRead>(data, mime, true);
}
// Without a type the reader tries the accepted ones in turn. The second parameter is ignored and
// exists so that both makers fit Outcome's function pointer.
std::unique_ptr<vrtMkmolRead> AnyType(const std::string& data, const std::string&) {
    return std::make_unique<vrtMkmolRead>(data, true);
}

TEST_F(CoreRead, EachAcceptedTypeReachesItsReader) {
    const std::string ethanolV2000 = Molfile("CCO", 1), ethanolV3000 = Molfile("CCO", 2);
    const std::string cml = vrtMkmolWrite(Smiles("CCO").get(), true).ToCML();
    // One reactant and one product, acetaldehyde and ethanol, with three heavy atoms each.
    // Hydrogens are not written as atoms, so the reaction reads as 6 atoms.
    const std::string rxn =
        "$RXN\n\n  test\n\n  1  1\n$MOL\n" + Molfile("CC=O", 1) + "$MOL\n" + Molfile("CCO", 1);
    const std::string chemnote =
        "! Polygen 133\n* Atom# Lbl\n1 C 1 150 -74 1.5 -0.75 0.2 0 0.0 0 0 0\n"
        "2 C 1 150 -75 1.5 -0.75 0.2 0 0.0 0 0 0\n* Bond List\n* Bond# header\n1 2 1 2\n* End\n";
    const std::string smd =
        ">STRT x\n>CT               4\n1 0 (A2,5I2) (2I4,4I2)\nC  3 0 0 1 1\n>CO   Points         2\n"
        "4 (2I8)\n   12345  -20000       0\n";
    const std::string ct =
        "title\n2 1\n    1.0000    2.0000    0.0000 C\n    2.5000    2.0000    0.0000 O\n1 2 1 0\n";
    // One row per accepted type. An empty "read" means that the reader must complain about the
    // data; an empty "recognised" skips the check by content and does not claim that the content
    // goes unrecognised.
    struct Case {
        const char* mime;
        const char* reader;
        std::string data;
        std::string read; // as that type, and with every type tried (empty: only as the type)
        std::string recognised;
    };
    // Expected as part of the error text for types that are accepted but have no reader here.
    const std::string notBuilt = "reader is not part of this build";
    // A sketch of two atoms in the text form, and the same sketch in the binary form.
    const std::string tgf = "\r\n$Version: 4\r\n$Obj: mol\r\n$BegSketch: \r\n$Obj: atom\r\n$Obj: atom\r\n"
                            "$Atom_type: 8\r\n$Obj: bond\r\n$Bond_atoms: 0 1\r\n$EndSketch: ";
    // Deriving the binary sketch from the text one keeps both at the same two atoms, so the ISIS
    // type can be tested with either form.
    const std::string skc = MDLSketchFile(tgf).ToText(kSketchLittleEndian);
    // Rows must stand in the order of AcceptedMimeTypes, since the loop below indexes both with
    // the same k. A newly accepted type needs its row at the matching position.
    const Case cases[] = {
        {"chemical/x-plexane", "legacy drawing", LegacyDrawing(), "3 atoms", "3 atoms"},
        {"chemical/x-plx", "exchange document", PLXBytes("CCCl"), "3 atoms", "3 atoms"},
        {"chemical/plx", "exchange document", PLXBytes("C"), "1 atoms", "1 atoms"},
        {"text/xml", "exchange XML", PLXMLText("CCCO"), "4 atoms", "4 atoms"},
        {"chemical/x-mdl-molfile", "molfile", ethanolV2000, "3 atoms", "3 atoms"},
        {"chemical/mdl-molfile", "molfile", ethanolV3000, "3 atoms", "3 atoms"},
        {"chemical/x-mdl-molfile-v3000", "molfile", ethanolV3000, "3 atoms", "3 atoms"},
        {"chemical/mdl-molfile-v3000", "molfile", rxn, "6 atoms", "6 atoms"}, // the rxnfile hand-over
        {"chemical/x-cml", "CML", cml, "3 atoms", "3 atoms"},
        {"chemical/cml", "CML",
         "<cml><molecule><atomArray><atom id=\"a1\" elementType=\"N\"/></atomArray></molecule></cml>",
         "1 atoms", "1 atoms"},
        {"chemical/x-mdl-tgf", "transportable graphics", tgf, "2 atoms", "2 atoms"},
        {"chemical/mdl-tgf", "transportable graphics", "any bytes", "", ""},
        {"chemical/x-mdl-rxn", "rxnfile", rxn, "6 atoms", "6 atoms"},
        {"chemical/mdl-rxn", "rxnfile", rxn, "6 atoms", ""},
        {"chemical/x-mdl-rxn-v3000", "rxnfile", rxn, "6 atoms", ""},
        {"chemical/mdl-rxn-v3000", "rxnfile", "$RXN\n\n", "", ""},
        {"chemical/x-daylight-smiles", "SMILES", "CCO", "3 atoms", "3 atoms"},
        {"chemical/daylight-smiles", "SMILES", "c1ccccc1 benzene\n", "6 atoms", "6 atoms"},
        {"chemical/x-smiles", "SMILES", "C(", "", ""},
        {"chemical/smiles", "SMILES", "[NH4+]", "1 atoms", "1 atoms"},
        {"chemical/x-mdl-isis", "ISIS sketch", skc, "2 atoms", "2 atoms"},
        {"chemical/mdl-isis", "ISIS sketch", tgf, "2 atoms", ""}, // either form through the ISIS type
        {"chemical/x-questel-f1", "Questel F1", "any bytes", notBuilt, ""},
        {"chemical/x-questel-f1-query", "Questel F1", "any bytes", notBuilt, ""},
        {"chemical/x-msi-molfile", "ChemNote", chemnote, "2 atoms", "2 atoms"},
        {"chemical/msi-molfile", "ChemNote", chemnote, "2 atoms", ""},
        {"chemical/x-smd", "SMD", smd, "1 atoms", "1 atoms"},
        {"chemical/smd", "SMD", smd, "1 atoms", ""},
        {"chemical/x-ct", "connection table", ct, "2 atoms", "2 atoms"},
        {"chemical/ct", "connection table", ct, "2 atoms", ""},
        {"chemical/x-inchi", "InChI", "InChI=1S/C2H6O/c1-2-3/h3H,2H2,1H3\n", "3 atoms", "3 atoms"},
        {"chemical/inchi", "InChI", "InChI=1S/C2H6O/c1-2", "", ""},
    };
    // Fatal, because the loop indexes the accepted types by the table's size.
    ASSERT_EQ(vrtMkmolRead::AcceptedMimeTypes().size(), std::size(cases));
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        EXPECT_EQ(vrtMkmolRead::AcceptedMimeTypes()[k], c.mime) << "the order of the types tried";
        EXPECT_EQ(CoreReaderName(c.mime), c.reader) << c.mime;
        const std::string asType = Outcome(&AsType, c.data, c.mime);
        // With no expected count the outcome must be an error message: neither an atom count nor
        // the silent "nothing" will do.
        if (c.read.empty()) // a reader's own complaint about its data
            EXPECT_TRUE(asType.find("atoms") == std::string::npos && asType != "nothing")
                << c.mime << ": " << asType;
        else
            EXPECT_NE(asType.find(c.read), std::string::npos) << c.mime << ": " << asType;
        if (!c.recognised.empty())
            EXPECT_EQ(Outcome(&AnyType, c.data, ""), c.recognised) << c.mime << " recognised by content";
        // The type read is kept; the molfile, reaction and SMILES types say that their data list every bond.
        if (!c.read.empty() && c.read != notBuilt) {
            // This reader is built outside Outcome, where an exception would end the test, so the
            // condition above lets in only rows that read successfully.
            const vrtMkmolRead reader(c.data, c.mime, true);
            EXPECT_EQ(reader.GetMimeRead().empty(), reader.GetMolecule() == nullptr) << c.mime;
            const std::string kind = c.reader;
            // Beyond the kinds named above, the InChI types are expected to answer true as well.
            EXPECT_EQ(vrtMkmolRead::ListsEveryBond(c.mime),
                      kind == "molfile" || kind == "rxnfile" || kind == "SMILES" || kind == "InChI")
                << c.mime;
        }
    }
    // Several types share one reader. Detection reports the first of them in list order, which is
    // why a V2000 molfile gives this name and not "chemical/mdl-molfile".
    EXPECT_EQ(vrtMkmolRead(ethanolV2000, true).GetMimeRead(), "chemical/x-mdl-molfile")
        << "recognised by content";
    EXPECT_EQ(vrtMkmolRead("CCO", true).GetMimeRead(), "chemical/x-daylight-smiles");
    EXPECT_EQ(vrtMkmolRead(cml, true).GetMimeRead(), "chemical/x-cml");
}

// A small molfile whose title is a SMILES keeps its atoms; a one-line SMILES is read as SMILES first.
TEST_F(CoreRead, SMILESIsTriedFirstOnlyOnOneLineText) {
    std::string benzene = Molfile("c1ccccc1", 1);
    // Overwrites the title up to its carriage return, so the first line alone would parse as
    // ethanol. The check two lines down confirms that the line ending survived.
    benzene.replace(0, benzene.find('\r'), "CCO");
    ASSERT_LT(benzene.size(), 1024u);
    ASSERT_EQ(benzene.substr(0, 5), "CCO\r\n");
    // The two numbers show which text was read. The molfile gives 6 atoms where its title would
    // give 3. In the two-line list both lines have 3 atoms, but ethanol starts with oxygen, 8, and
    // propane with carbon, 6.
    struct Case {
        std::string text;
        int atoms;
        int firstElement;
    };
    const Case cases[] = {
        {benzene, 6, 6},
        {"CCO", 3, 6},
        {"CCO\r\n", 3, 6},
        {"OCC ethanol\n\n", 3, 8},
        {"OCC ethanol\nCCC propane\n", 3, 8}, // a list of SMILES: its first line
    };
    for (const Case& c : cases) {
        vrtMkmolRead reader(c.text, true);
        std::unique_ptr<mkMolecule> molecule(reader.TakeMolecule());
        ASSERT_TRUE(molecule) << c.text;
        EXPECT_EQ(molecule->GetNA(), c.atoms) << c.text;
        EXPECT_EQ(molecule->GetAtom(0)->m_type, c.firstElement) << c.text;
    }
    EXPECT_EQ(Outcome(&AsType, benzene, "chemical/x-daylight-smiles"),
              "SMILES is one line of text; this text has several lines")
        << "a molfile read as SMILES alone is not read";
}

TEST_F(CoreRead, FailuresNameTheirLineAndLeaveNoMolecule) {
    const std::string good = Molfile("CCO", 1);
    // Ends the text ten characters before the closing line, so the molfile stops before its end
    // mark.
    const std::string truncated = good.substr(0, good.find("M  END") - 10);
    std::string damaged = good;
    // The inner search finds the end of the counts line and the outer one the end of the first
    // atom row, so the change falls on the second atom row. The replacement is ten characters
    // long, exactly the width of the x field, so the later columns stay in place and only the
    // number is bad.
    damaged.replace(damaged.find("\n", damaged.find("\n", damaged.find("V2000")) + 1) + 1, 10, "    x.y   ");
    // Gives the damaged text a const view, so both pointers in the list below have the same type.
    const std::string& damagedText = damaged;
    for (const std::string* text : {&truncated, &damagedText}) {
        for (bool anyType : {true, false}) {
            try {
                if (anyType)
                    vrtMkmolRead reader(*text, true);
                else
                    vrtMkmolRead reader(*text, "chemical/x-mdl-molfile", true);
                ADD_FAILURE() << "no error for\n" << *text;
            } catch (const vrtMkmolReadError& e) {
                EXPECT_GE(e.GetLineNumber(), 5) << e.what();
                EXPECT_FALSE(std::string(e.what()).empty());
            }
        }
        // The same texts with exceptions off must fail quietly, leaving null and no partly read
        // molecule.
        vrtMkmolRead quiet(*text, false);
        EXPECT_EQ(quiet.TakeMolecule(), nullptr);
    }
    // A one-line SMILES of any length is read as SMILES, through either road.
    const std::string chain(100000, 'C');
    EXPECT_EQ(Outcome(&AnyType, chain + "\n", ""), "100000 atoms");
    EXPECT_EQ(Outcome(&AsType, chain, "chemical/smiles"), "100000 atoms");
    EXPECT_EQ(Outcome(&AnyType, "?? no structure here\nat all\n", ""), "nothing")
        << "unknown data ends silently";
    // The ring opened by the digit 1 is never closed, and the parser's own wording about it must
    // reach the caller.
    EXPECT_NE(Outcome(&AsType, "C1CC", "chemical/x-smiles").find("ring"), std::string::npos)
        << "the parser's message: " << Outcome(&AsType, "C1CC", "chemical/x-smiles");
}

TEST_F(CoreRead, ExchangeDocumentsAreGatheredAndCleaned) {
    // Nodes drawn straight on the page become a fragment; a text annotation is no atom of the result.
    auto document = std::make_unique<PLXDocument>();
    auto* page = new PLXPage(1);
    document->AddChild(page);
    // The page has id 1, so the nodes get 2, 3 and 4 and no id repeats within the document.
    std::uint32_t id = 2;
    for (int element : {6, 8, 232}) {
        auto* node = new PLXNode(id++);
        node->element = static_cast<std::uint16_t>(element);
        page->AddChild(node);
    }
    PLXStringDataSink sink;
    WritePLXDocument(document.get(), sink);
    vrtMkmolRead reader(sink.data, "chemical/x-plx", true);
    std::unique_ptr<mkMolecule> molecule(reader.TakeMolecule());
    ASSERT_TRUE(molecule);
    ASSERT_EQ(molecule->GetNA(), 2);
    EXPECT_EQ(molecule->GetAtom(1)->m_type, 8);

    PLXStringDataSink empty;
    WritePLXDocument(std::make_unique<PLXDocument>().get(), empty);
    EXPECT_EQ(Outcome(&AsType, empty.data, "chemical/x-plx"), "nothing") << "a document without a page";

    // The same bytes were read successfully above, so the missing conversion is the only thing
    // that can make this read fail.
    SetPLXMoleculeReader(nullptr);
    EXPECT_NE(
        Outcome(&AsType, sink.data, "chemical/x-plx").find("exchange conversions, which are not installed"),
        std::string::npos);
}

// A CML zigzag chain drawn in 2D reads with every atom where Open Babel reads it. Past about 1,660 A from
// the origin the exchange coordinates of the standard drawing scale held every atom at their edge, so a
// chain of some 1,250 carbons or more came in with its far end piled up, which the 3D build then refused as
// atoms on atoms.
TEST_F(CoreRead, WideCMLDrawingsReadAtOpenBabelsPlaces) {
    if (!peershell::HaveTool("obabel")) GTEST_SKIP() << "no Open Babel";
    SetPLXMoleculeReader(&CoreMoleculeFromPLX);
    // At 1.3337 per carbon the chains reach about 399, 2666 and 13336, so the first stays inside
    // the limit named above and the other two go well beyond it.
    for (const int carbons : {300, 2000, 10000}) {
        SCOPED_TRACE(carbons);
        std::string cml = "<?xml version=\"1.0\"?>\n<molecule id=\"chain\" "
                          "xmlns=\"http://www.xml-cml.org/schema\">\n <atomArray>\n";
        char row[160];
        for (int i = 0; i < carbons; ++i) {
            // Ids count from 1 while i counts from 0. Atoms with an odd i are raised by 0.77,
            // which makes the zigzag.
            std::snprintf(row, sizeof row, "  <atom id=\"a%d\" elementType=\"C\" x2=\"%.4f\" y2=\"%.4f\"/>\n",
                          i + 1, 1.3337 * i, i % 2 ? 0.77 : 0.0);
            cml += row;
        }
        cml += " </atomArray>\n <bondArray>\n";
        for (int i = 1; i < carbons; ++i) {
            std::snprintf(row, sizeof row, "  <bond atomRefs2=\"a%d a%d\" order=\"1\"/>\n", i, i + 1);
            cml += row;
        }
        cml += " </bondArray>\n</molecule>\n";
        // A name of this process's own: the sanitizer pass and other checkouts' runs share the folder.
        const std::string path = ::testing::TempDir() + "/wide_chain." + std::to_string(::getpid()) + ".cml";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // Open Babel opens it.
        std::ofstream(path) << cml;
        peershell::Shell("obabel -icml " + peershell::Quoted(path) + " -O " +
                         peershell::Quoted(path + ".xyz"));
        std::ifstream peer(path + ".xyz");
        int count = 0;
        std::string line;
        // An XYZ file starts with the atom count and a title line. The first getline takes the
        // rest of the count line and the second the title, which leaves the stream at the first
        // atom row. If the tool wrote no file, count stays 0 and the assertion below stops the
        // test.
        peer >> count;
        std::getline(peer, line);
        std::getline(peer, line);
        ASSERT_EQ(count, carbons);
        vrtMkmolRead reader(cml, "chemical/x-cml", true);
        std::unique_ptr<mkMolecule> molecule(reader.TakeMolecule());
        ASSERT_TRUE(molecule);
        ASSERT_EQ(molecule->GetNA(), carbons);
        // Counts each misplaced atom, but only the first three are printed, so a badly read chain
        // of 10000 does not flood the log.
        int off = 0;
        for (int i = 0; i < carbons; ++i) {
            std::string symbol;
            double x = 0, y = 0, z = 0;
            ASSERT_TRUE(peer >> symbol >> x >> y >> z) << i;
            const Point3D& ours = molecule->GetAtom(i)->GetXYZ();
            if (std::fabs(ours.x - x) > 1e-3 || std::fabs(ours.y - y) > 1e-3 || std::fabs(ours.z - z) > 1e-3)
                if (++off <= 3)
                    ADD_FAILURE() << "atom " << i + 1 << ": ours " << ours.x << " " << ours.y << " " << ours.z
                                  << ", Open Babel's " << x << " " << y << " " << z;
        }
        EXPECT_EQ(off, 0);
        // A fatal failure above returns before this point and leaves both files in the temporary
        // folder.
        std::remove(path.c_str());
        std::remove((path + ".xyz").c_str());
    }
}

TEST(IOStateBackup, PutsTheStreamBackWhereItWas) {
    std::istringstream in("0123456789");
    in.seekg(3);
    {
        // Reading the rest of the digits sets the end-of-file flag. Leaving the block must undo
        // both the flag and the position, which is why good() and offset 3 are checked after the
        // brace.
        IOStateBackup keep(in);
        std::string rest;
        in >> rest;
        EXPECT_TRUE(in.eof());
    }
    EXPECT_TRUE(in.good());
    EXPECT_EQ(in.tellg(), std::streampos(3));
    std::string atEnd;
    in >> atEnd;
    {
        // The stream has already reached its end here, so there is no usable position to record.
        // The destructor must then leave the later move to offset 1 alone.
        IOStateBackup keep(in); // made at the end: changes nothing
        in.clear();
        in.seekg(1);
    }
    EXPECT_EQ(in.tellg(), std::streampos(1));
}

} // namespace
