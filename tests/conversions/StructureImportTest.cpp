// The structure import: which content reaches which reader, the wrappings it takes off, and what a failure
// leaves behind.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkReaction.h"
#include "conversions/PLXToMolecule.h"
#include "conversions/StructureImport.h"
#include "exchange/base/PLXBinary.h"
#include "exchange/base/PLXDataSink.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/drawing/PLXReactionStep.h"
#include "exchange/structure/PLXFragment.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/structure/PLXText.h"
#include "exchange/xml/PLXMLWriter.h"
#include "formats/FormatCoreHooks.h"
#include "platform/Encodings.h"

namespace {

// Collects what a writer emits. The append takes an explicit length, so the zero bytes of the
// binary form are kept instead of ending the text.
class StringSink : public PLXDataSink {
public:
    void Write(const void* bytes, std::size_t n) override { text.append(static_cast<const char*>(bytes), n); }
    std::string text;
};

// A document of one page with one fragment of two nodes.
std::unique_ptr<PLXDocument> SmallDocument() {
    // The objects carry the IDs 0 to 4, and the nodes are 3 and 4 with no bond between them.
    // Positions are in 65536ths: 0x1E0000 is 30, so the nodes' first coordinates are 3 * 30 = 90
    // and 4 * 30 = 120, and both have 30 as the second.
    auto document = std::make_unique<PLXDocument>(0);
    auto* page = new PLXPage(1);
    auto* fragment = new PLXFragment(2);
    for (std::uint32_t id : {3u, 4u}) {
        auto* node = new PLXNode(id);
        node->SetPosition(int(id) * 0x1E0000, 0x1E0000);
        fragment->AddChild(node);
    }
    page->AddChild(fragment);
    document->AddChild(page);
    return document;
}

std::string PLXBytes() {
    StringSink sink;
    // The temporary document lives until the end of the full expression, so the raw pointer stays
    // valid for the whole write.
    WritePLXDocument(SmallDocument().get(), sink);
    return sink.text;
}

std::string PLXMLText() {
    std::ostringstream out;
    WritePLXMLDocument(out, SmallDocument().get());
    return out.str();
}

// High byte first: 0x1234 gives the bytes 12 34. The casts keep eight bits each, so a value above
// 0xFFFF loses its upper part.
std::string BE16(unsigned v) {
    return {char(v >> 8), char(v & 0xFF)};
}
// Two halves, the upper one first: 0x00020000 gives 00 02 00 00.
std::string BE32(std::uint32_t v) {
    return BE16(v >> 16) + BE16(v & 0xFFFF);
}

// The text Python's base64.encodebytes writes: lines of 76 characters, each ended by a line feed.
std::string PythonBase64(const std::string& bytes) {
    std::string line, text;
    Base64Encode(bytes, line, false, 0);
    // A full line of 76 characters stands for 57 bytes. substr stops at the end of the text, so
    // the last line may be shorter but still gets its line feed.
    for (std::size_t at = 0; at < line.size(); at += 76)
        text += line.substr(at, 76) + "\n";
    return text;
}

// An AppleSingle file (RFC 1740): magic, version 2, 16 filler bytes, the entry count, then entries of
// identifier, offset and length; the real name (3) first, then the data fork (1) at `forkOffset`.
std::string AppleSingle(const std::string& fork, std::uint32_t forkOffset) {
    // The magic needs its length of 4 given, because it begins with a zero byte and would
    // otherwise become an empty string. These fields take 4 + 4 + 16 + 2 = 26 bytes.
    std::string file =
        std::string("\x00\x05\x16\x00", 4) + BE32(0x00020000) + std::string(16, '\0') + BE16(2);
    const std::string name = "ethanol.plx";
    // The name follows the 26 bytes and two entries of 12 bytes each, so it starts at 50 and its
    // 11 characters end at 61.
    const std::uint32_t nameOffset = 26 + 2 * 12;
    file += BE32(3) + BE32(nameOffset) + BE32(std::uint32_t(name.size()));
    file += BE32(1) + BE32(forkOffset) + BE32(std::uint32_t(fork.size()));
    file += name;
    // The gap up to the fork is filled with zeros: 39 bytes for an offset of 100. With an offset
    // below 61 nothing is filled and the fork still lands at 61, so the entry points into the
    // header itself: 0 is the magic, 30 lies within the first entry.
    if (forkOffset >= file.size()) file += std::string(forkOffset - file.size(), '\0');
    return file + fork;
}

// A 128-byte MacBinary II header: version 0, name length and name, file type and creator, fork lengths,
// the MacBinary II version bytes 129 and 129 at 122 and 123.
std::string MacBinaryII(const std::string& fork) {
    // Fields not set below stay zero, among them the version at 0 and the resource fork's length
    // at 87. Each replace puts in as many bytes as it takes out, which keeps the header at 128
    // bytes and the later offsets right.
    std::string header(128, '\0');
    const std::string name = "ethanol";
    header[1] = char(name.size());
    header.replace(2, name.size(), name);
    header.replace(65, 8, "KRVSKRVA");
    // The data fork's length is big-endian at 83 to 86 and has to match the bytes appended after
    // the header.
    header.replace(83, 4, BE32(std::uint32_t(fork.size())));
    header[122] = char(129);
    header[123] = char(129);
    return header + fork;
}

// A QuickDraw picture, version 2, whose long comment of kind 100 holds "PLIF", a byte and the document.
std::string PictWithLongComment(const std::string& document, unsigned sizeField) {
    std::string pict(512, '\0');                                                // the file's header
    pict += BE16(0) + std::string("\x00\x00\x00\x00\x00\x40\x00\x40", 8);       // size, frame
    pict += std::string("\x00\x11\x02\xFF\x0C\x00", 6) + std::string(24, '\0'); // version 2, header opcode
    const std::string payload = std::string("PLIF\0", 5) + document;
    // The size field comes from the caller and not from the payload, so a test can make it
    // disagree with the bytes that follow. The true value is the document's size plus 5 for the
    // prefix.
    pict += std::string("\x00\xA1\x00\x64", 4) + BE16(sizeField) + payload;
    return pict + std::string("\x00\xFF", 2);
}

// The PLXML text padded with a comment before its last line to exactly `size` bytes.
std::string PLXMLOfSize(std::size_t size) {
    std::string text = PLXMLText();
    // The 7 are the characters of the comment's own delimiters, four to open and three to close.
    // The size asked for must be at least the text's plus 7, or the unsigned subtraction wraps to
    // a huge count.
    const std::size_t filler = size - text.size() - 7;
    text.insert(text.rfind("</PLXML>"), "<!--" + std::string(filler, 'x') + "-->");
    return text;
}

// The text in UTF-16 (little-endian) with its byte-order mark, its declaration naming that encoding.
std::string Utf16LE(std::string ascii) {
    const std::size_t at = ascii.find("encoding=\"");
    // The name starts 10 characters after the match, the length of the searched text with its
    // opening quote, and runs to the closing quote. Without a declared encoding the text is left
    // alone.
    if (at != std::string::npos) ascii.replace(at + 10, ascii.find('"', at + 10) - at - 10, "UTF-16");
    std::string out = "\xFF\xFE";
    // A zero high byte after each character is right for ASCII only; a multi-byte UTF-8 character
    // would be split into wrong units.
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// One reactant and one product, each a molfile of a single atom: carbon on the left, oxygen on the
// right.
const char* const kRxn =
    "$RXN\n\n  test\n\n  1  1\n$MOL\n\n  test\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n"
    "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\nM  END\n$MOL\n\n"
    "  test\n\n  1  0  0  0  0  0  0  0  0  0999 V2000\n"
    "    0.0000    0.0000    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0\nM  END\n";

class StructureImportTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the tests here can rely on the hooks being
    // installed. A test that needs them has to use this fixture.
    static void SetUpTestSuite() { InstallFormatCoreHooks(); }
};

// One row of the table. The expected value is the type that the import returns, which may differ
// from the one given, and an empty string means that nothing was read.
struct Case {
    const char* name;
    // The bytes are built only when the row runs. The lambdas capture locals of the test by
    // reference, so those locals must be declared before the table and outlive it.
    std::function<std::string()> bytes;
    const char* mime;
    std::vector<std::string> candidates;
    const char* expected;
    std::size_t skip = 0; // bytes before the data: the stream starts there
};

TEST_F(StructureImportTest, EachContentAndWrappingReachesItsReader) {
    const std::string plx = PLXBytes();
    // 1 + 298 + 1 = 300 characters, one token without a space or line end.
    const std::string smiles300 = "C" + std::string(298, 'C') + "O";
    // Several rows come in pairs that differ in one thing. The picture and the long SMILES are
    // read under the given type but refused when their type is only a candidate, whereas the short
    // SMILES passes as a candidate too. A comment size of 0xFFFF is accepted although it runs past
    // the data, while 3 is refused because the prefix alone takes 5. The two PLXML sizes lie on
    // either side of 256 KiB and must both be read.
    const Case cases[] = {
        {"Python base64 of a binary document",
         [&] { return PythonBase64(plx); },
         "chemical/x-plx",
         {},
         "chemical/x-plx"},
        {"the same with the legacy drawing as a candidate",
         [&] { return PythonBase64(plx); },
         "chemical/x-plx",
         {"chemical/x-plexane"},
         "chemical/x-plx"},
        {"AppleSingle data fork",
         [&] { return AppleSingle(plx, 100); },
         "chemical/x-plx",
         {},
         "chemical/x-plx"},
        {"AppleSingle whose fork names its own header",
         [&] { return AppleSingle(plx, 0); },
         "chemical/x-plx",
         {},
         ""},
        {"AppleSingle whose fork lies inside its header",
         [&] { return AppleSingle(plx, 30); },
         "chemical/x-plx",
         {},
         ""},
        {"MacBinary II header", [&] { return MacBinaryII(plx); }, "chemical/x-plx", {}, "chemical/x-plx"},
        {"MacBinary II not at the stream's start",
         [&] { return "12345" + MacBinaryII(plx); },
         "chemical/x-plx",
         {},
         "",
         5},
        {"PLIF prefix",
         [&] { return std::string("PLIF\x01", 5) + plx; },
         "chemical/x-plx",
         {},
         "chemical/x-plx"},
        {"picture long comment",
         [&] { return PictWithLongComment(plx, unsigned(plx.size() + 5)); },
         "chemical/x-plx",
         {},
         "chemical/x-plx"},
        {"picture long comment, type only a candidate",
         [&] { return PictWithLongComment(plx, unsigned(plx.size() + 5)); },
         "chemical/x-cml",
         {"chemical/x-plx"},
         ""},
        {"long comment larger than the data",
         [&] { return PictWithLongComment(plx, 0xFFFF); },
         "chemical/x-plx",
         {},
         "chemical/x-plx"},
        {"long comment smaller than its prefix",
         [&] { return PictWithLongComment(plx, 3); },
         "chemical/x-plx",
         {},
         ""},
        {"PLXML of 262,144 bytes", [] { return PLXMLOfSize(262144); }, "text/xml", {}, "text/xml"},
        {"PLXML of 262,145 bytes", [] { return PLXMLOfSize(262145); }, "text/xml", {}, "text/xml"},
        {"PLXML in UTF-16 with a byte-order mark",
         [] { return Utf16LE(PLXMLText()); },
         "text/xml",
         {},
         "text/xml"},
        {"rxnfile given as molfile",
         [] { return std::string("\n\n") + kRxn; },
         "chemical/x-mdl-molfile",
         {},
         "chemical/x-mdl-rxn"},
        {"SMILES token and line feed",
         [] { return std::string("CCO\n"); },
         "chemical/x-smiles",
         {},
         "chemical/x-daylight-smiles"},
        {"SMILES with a name", [] { return std::string("CCO ethanol\n"); }, "chemical/x-smiles", {}, ""},
        {"long SMILES as the given type",
         [&] { return smiles300; },
         "chemical/x-smiles",
         {},
         "chemical/x-daylight-smiles"},
        {"long SMILES only as a candidate",
         [&] { return smiles300; },
         "chemical/x-cml",
         {"chemical/x-smiles"},
         ""},
        {"InChI", [] { return std::string("InChI=1S/CH4/h1H4\n"); }, "chemical/x-inchi", {}, "chemical/x-ct"},
        {"a candidate after a failed type",
         [] { return std::string("CCO\n"); },
         "chemical/x-cml",
         {"chemical/x-smiles"},
         "chemical/x-daylight-smiles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::istringstream in(c.bytes());
        // Only the row with the prefix "12345" skips anything. Its header then begins at stream
        // position 5, and the import refuses there what it accepts at position 0.
        in.seekg(std::streamoff(c.skip));
        PLXDocumentHolder holder;
        std::string error;
        const std::string read = ImportStructure(in, c.mime, c.candidates, holder, kImportNoFitting, &error);
        EXPECT_EQ(read, c.expected) << error;
        // The returned type and the holder have to agree: a document is held exactly when a type
        // is returned.
        EXPECT_EQ(holder.Get() != nullptr, !read.empty());
    }
}

TEST_F(StructureImportTest, AFailedImportKeepsTheDocumentHeld) {
    PLXDocumentHolder holder;
    std::istringstream first("CCO\n");
    // An assertion that ends the test, since the rest is meaningless unless a document is held.
    ASSERT_EQ(ImportStructure(first, "chemical/x-smiles", {}, holder, 0, nullptr),
              "chemical/x-daylight-smiles");
    PLXDocument* held = holder.Get();
    // Three ways to fail: text of no known format, the AppleSingle magic followed by rubbish, and
    // an rxnfile that breaks off after its first line. The explicit length keeps the zero bytes in
    // the second.
    for (const std::string& bytes :
         {std::string("not any structure at all"), std::string("\x00\x05\x16\x00 broken", 11),
          std::string("$RXN\nbroken")}) {
        std::istringstream in(bytes);
        EXPECT_EQ(
            ImportStructure(in, "chemical/x-mdl-molfile", {"chemical/x-plx", "text/xml"}, holder, 0, nullptr),
            "");
        // Comparing addresses shows that the failed import neither emptied the holder nor put
        // another document in it.
        EXPECT_EQ(holder.Get(), held);
    }
}

TEST_F(StructureImportTest, ReadersErrorsNameTheFormatAndTheLine) {
    struct ErrorCase {
        const char* mime;
        std::string bytes;
        const char* begins;
    };
    // An empty beginning matches any message, so the truncated binary document only has to give
    // some error. The strings with zero bytes carry their length, as they would otherwise end at
    // the first zero.
    const ErrorCase cases[] = {
        {"chemical/x-mdl-molfile", "ethanol\n  x\n\n  2  1  0  0  0  0  0  0  0  0999 V2000\n    0.0x00",
         "Problem reading file"},
        {"chemical/x-smiles", "C1CC(\n", "Sorry, an error occurred while parsing SMILES string: "},
        {"text/xml", "<?xml version=\"1.0\"?>\n<PLXML>\n<page\n", "Error reading PLXML document: "},
        {"chemical/x-plx", std::string("VjPL0100\x00\x01 cut", 14), ""},
        {"chemical/x-mdl-isis", std::string("\x00\x01\x02", 3),
         "reading ISIS sketches is not part of this build"},
        {"chemical/x-plexane", std::string("KRVD\x00\x00STR1", 10),
         "reading legacy binary drawings is not part of this build"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.mime);
        std::istringstream in(c.bytes);
        PLXDocumentHolder holder;
        std::string error;
        EXPECT_EQ(ImportStructure(in, c.mime, {}, holder, 0, &error), "");
        // Checked separately because the prefix test below would accept an empty message in the
        // row whose beginning is empty.
        EXPECT_FALSE(error.empty());
        // With a start position of 0, rfind can match only at the very beginning, so this is a
        // prefix test: 0 if the message begins so, npos otherwise.
        EXPECT_EQ(error.rfind(c.begins, 0), 0u) << error;
    }
}

// A drawing whose geometry objects rest on each other is refused, naming the exchange format and the cause.
TEST_F(StructureImportTest, CircularGeometryIsRejected) {
    std::ifstream file(std::string(VERANTH_TEST_DATA) + "/fuzz/import_structure/plxml_cyclic_geometry",
                       std::ios::binary);
    ASSERT_TRUE(file);
    // Leaves the stream at position 1, and the import reads from there.
    file.get(); // the fuzz seed's type byte
    PLXDocumentHolder holder;
    // The import itself accepts the drawing; the circle is refused only when the document is
    // converted to a core molecule below.
    ASSERT_EQ(ImportStructure(file, "text/xml", {}, holder, 0, nullptr), "text/xml");
    try {
        CoreMoleculeFromPLX(*holder.Get());
        ADD_FAILURE() << "accepted";
    } catch (const mkErr2& e) {
        // Errors form a chain: the outer one names the format, the next one the cause. Each link
        // is asserted before it is followed, so a missing one fails the test instead of crashing
        // it.
        ASSERT_TRUE(e.GetError());
        EXPECT_EQ(e.GetError()->m_message, "Incomprehensible PLX");
        ASSERT_TRUE(e.GetError()->m_next);
        EXPECT_EQ(e.GetError()->m_next->m_message, "Illegal atom number in 3D geometry object");
    }
}

// A SMILES reaction reaches the core as a reaction of its two sides, with the atom map.
TEST_F(StructureImportTest, AMappedReactionBecomesACoreReaction) {
    std::istringstream in("[CH3:1][OH:2]>>[CH2:1]=[O:2]\n");
    PLXDocumentHolder holder;
    ASSERT_EQ(ImportStructure(in, "chemical/x-smiles", {}, holder, 0, nullptr), "chemical/x-daylight-smiles");
    std::unique_ptr<mkMolecule> molecule = CoreMoleculeFromPLX(*holder.Get());
    // A plain pointer into the object that the unique_ptr owns. It is valid only until molecule is
    // assigned again.
    const auto* reaction = dynamic_cast<const mkReaction*>(molecule.get());
    ASSERT_TRUE(reaction);
    ASSERT_EQ(reaction->GetNA(), 4);
    EXPECT_EQ(reaction->GetComponentAtoms(0).Count(), 2);
    EXPECT_EQ(reaction->GetComponentAtoms(1).Count(), 2);
    // Summed over all four atoms: each has one partner on the other side, so 4 * 1 = 4, and each
    // pair is counted from both ends.
    int mapped = 0;
    for (int a = 0; a < 4; ++a)
        mapped += reaction->GetMappedAtoms(a).Count();
    EXPECT_EQ(mapped, 4) << "each atom mapped to its partner";

    // A reagent written as a text above the arrow joins the reaction as a text atom of its own component.
    PLXDocument& document = *holder.Get();
    PLXTagIterator steps(&document, 0x800E);
    auto* step = dynamic_cast<PLXReactionStep*>(steps.Next());
    ASSERT_TRUE(step);
    // Takes the first page without checking that there is one, which relies on the import having
    // made a page for the reaction.
    PLXObject* page = document.GetChildrenByTag(kPLXPageTag).first->second;
    auto* reagent = new PLXText(5000, "H2O");
    reagent->SetPosition(0, 0);
    page->AddChild(reagent);
    // The step refers to the text by its ID, so this number must equal the one given to the text
    // above.
    step->objectsAboveArrow.push_back(5000);
    molecule = CoreMoleculeFromPLX(document);
    // The assignment above destroyed the earlier reaction, so the pointer has to be taken anew
    // before it is used.
    reaction = dynamic_cast<const mkReaction*>(molecule.get());
    ASSERT_TRUE(reaction);
    // The four mapped atoms keep their places and the text comes last, at index 4.
    ASSERT_EQ(reaction->GetNA(), 5);
    EXPECT_EQ(reaction->GetAtom(4)->m_type, 232);
    EXPECT_EQ(reaction->GetAtom(4)->m_label, "H2O");
}

// Every truncation and a thousand byte changes of each wrapped form: an answer, never a hang or a crash.
TEST_F(StructureImportTest, DamagedWrappingsFailCleanly) {
    const std::string plx = PLXBytes();
    const std::string samples[] = {PythonBase64(plx), AppleSingle(plx, 100),
                                   MacBinaryII(plx),  PictWithLongComment(plx, unsigned(plx.size() + 5)),
                                   PLXMLText(),       std::string(kRxn)};
    std::uint32_t seed = 12345;
    // A linear congruential generator whose unsigned arithmetic wraps at 32 bits. The fixed seed
    // makes each run try the same inputs, so a failure can be repeated.
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    int reads = 0;
    for (const std::string& sample : samples) {
        std::vector<std::string> inputs;
        // The step limits a sample to at most 400 prefixes: 1000 bytes give a step of 3 and 334
        // prefixes, while below 400 bytes each length is tried. The first prefix is empty, and the
        // whole sample is not among them.
        for (std::size_t n = 0; n < sample.size(); n += 1 + sample.size() / 400)
            inputs.push_back(sample.substr(0, n));
        for (int k = 0; k < 1000; ++k) {
            std::string changed = sample;
            // The new value comes from the generator's top eight bits, as its low bits repeat
            // after short periods. It can equal the old byte, in which case the sample stays
            // intact.
            changed[next() % changed.size()] = char(next() >> 24);
            inputs.push_back(changed);
        }
        for (const std::string& bytes : inputs) {
            std::istringstream in(bytes);
            PLXDocumentHolder holder;
            std::string error;
            try {
                if (!ImportStructure(in, "chemical/x-plx", {"text/xml", "chemical/x-mdl-molfile"}, holder, 0,
                                     &error)
                         .empty())
                    ++reads;
            } catch (const std::exception& e) {
                // Recorded without ending the test, so the remaining inputs are still tried.
                ADD_FAILURE() << "an exception left the import: " << e.what();
            }
        }
    }
    // Guards against a hollow pass: if the import refused all inputs, the loop above would still
    // find no exception.
    EXPECT_GT(reads, 0);
}

} // namespace
