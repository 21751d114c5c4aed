// Exchange documents through both sketch forms and back: the structures of the exchange corpus and of a
// public set of PubChem molecules keep their atoms, bonds, texts and (by the InChIKey) their chemistry;
// enhanced-stereo groups of V3000 molfiles come back as RDKit reads them; the text form is stable.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "MDLTestSupport.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXFragment.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/structure/PLXText.h"
#include "exchange/xml/PLXMLParser.h"
#include "formats/mdl/NodeHelpers.h"
#include "formats/sketch/MDLSketchObj.h"
#include "formats/sketch/PLXToSketch.h"
#include "formats/sketch/SketchToPLX.h"
#include "formats/text/InChI.h"
#include "hvutil/PeriodicTable.h"

namespace {

// A path that can't be opened gives an empty string, not an error, so the tests check the document
// made from it. Binary mode keeps the line ends as they stand in the file.
std::string RtLoad(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Returns null when the parser refuses the text. Otherwise the caller owns the document, which
// outlives the local parser.
std::unique_ptr<PLXDocument> RtReadXml(const std::string& text) {
    PLXMLParser parser;
    if (!parser.ParseBuffer(text.data(), text.size(), true)) return nullptr;
    return parser.TakeDocument();
}

// Writes the document in the sketch form `kind`, reads those bytes again and converts what was
// read, so a property the sketch can't hold is gone from the result. `bytes` is declared before
// `sketch` and therefore outlives it.
std::unique_ptr<PLXDocument> RtThroughSketch(const PLXDocument& document, int kind) {
    const std::string bytes = WriteSketchOfDocument(document, kind);
    const MDLSketchFile sketch(bytes);
    return SketchToPLXDocument(sketch);
}

// The order and display a bond comes back with. The sketch holds the MDL bond types only (other orders
// become single bonds), reads aromatic bonds back dashed, writes stereo marks on single bonds (and wavy
// marks on double bonds) only, and has no hash, hollow or wavy wedges of its own.
std::pair<int, int> RtThroughBondTypes(int order, int display) {
    // Indexed by MDL bond type, 0 to 8. The orders are bits, 4 for triple and 128 for aromatic, so
    // the either-or types are sums: type 5 (single or double) is 1 + 2 = 3, type 6 is 1 + 128 =
    // 129 and type 7 is 2 + 128 = 130. Type 8, any bond, is -1.
    static const int kOrderOfType[] = {1, 1, 2, 4, 128, 3, 129, 130, -1};
    const int type = MDLBondTypeFromPLXOrder(order);
    // The stereo mark as molfiles number it: 1 up, 6 down, 4 either, and 3 for a double bond of
    // unknown geometry. Zero means no mark.
    int code = 0;
    if (display == 1 || display == 2 || display == 13 || display == 14 || display == 3 || display == 4)
        code = 6;
    else if (display == 5 || display == 6 || display == 7 || display == 9 || display == 10)
        code = 1;
    else if (display == 8 || display == 11 || display == 12)
        code = type == 2 ? 3 : 4;
    // A mark comes back on a single bond, or as the wavy mark 3 on a double one. Display 10 on a
    // single bond gives code 1 and returns as 6; display 5 on a double bond also gives code 1 but
    // returns as 0.
    int back = 0;
    if (code != 0 && (type == 1 || code == 3)) back = code == 1 ? 6 : code == 6 ? 3 : 8;
    // Displays 1 and 5 are told apart from the wedges that share their codes: 5 goes to code 1,
    // then 6, and is put back to 5 here.
    if (display == 5 || display == 1) back = back == 3 ? 1 : back == 6 ? 5 : back;
    // This comes last because an aromatic bond is expected as display 1 whatever mark it had
    // before.
    if (type == 4) back = 1;
    return {kOrderOfType[type], back};
}

// What must survive: per element node its element, integer charge, isotope and radical, per other node its
// type and label; per bond its ends (by node position), order and display. With `expected`, the bonds as the
// sketch forms bring them back.
std::vector<std::string> RtSummary(const PLXDocument& document, bool expected = false) {
    std::vector<std::string> lines;
    std::map<const PLXNode*, int> position;
    PLXTagIterator nodes(&document, kPLXNodeTag);
    while (PLXObject* object = nodes.Next()) {
        const auto* node = static_cast<const PLXNode*>(object);
        if (node->nodeType == 12) continue; // attachment points are rebuilt from their bonds
        // The right side is evaluated first, so the first node gets 0. Skipped nodes take no
        // number, which keeps the positions equal on both sides even if attachment points are made
        // in other places.
        position[node] = static_cast<int>(position.size());
        std::string label = GetNodeLabelText(*node);
        // The caret marks a place in an alias and isn't part of its visible text, so it is left
        // out of the comparison on both sides.
        label.erase(std::remove(label.begin(), label.end(), '^'), label.end());
        // The charge is fixed-point with 24 fraction bits; the shift leaves the whole number, so 1
        // << 24 prints as 1.
        std::string line = "node q" + std::to_string(node->charge >> 24) + " i" +
                           std::to_string(node->isotope) + " r" + std::to_string(node->radical);
        if (node->nodeType == 1)
            line += " e" + std::to_string(node->element);
        else if (node->nodeType == 2)
            line += " list" + ::testing::PrintToString(node->elementList);
        else
            line += " '" + label + "'";
        lines.push_back(line);
    }
    PLXTagIterator bonds(&document, kPLXBondTag);
    while (PLXObject* object = bonds.Next()) {
        const auto* bond = static_cast<const PLXBond*>(object);
        // Bonds to the nodes passed over above are left out as well. Testing with count() first
        // matters, as operator[] would add a missing node at position 0.
        if (!position.count(bond->beginNode) || !position.count(bond->endNode)) continue;
        int a = position[bond->beginNode], b = position[bond->endNode];
        int order = bond->order, display = bond->display;
        // The swap has to come before the conversion, which folds the end-side displays into the
        // begin-side ones. A bond 2-5 with display 7 is expected as 5-2 with display 6.
        if (expected) {
            // A wedge drawn from its end is written from its begin.
            if (display == 4 || display == 7 || display == 10 || display == 12) std::swap(a, b);
            std::tie(order, display) = RtThroughBondTypes(order, display);
        }
        lines.push_back("bond " + std::to_string(a) + "-" + std::to_string(b) + " o" + std::to_string(order) +
                        " d" + std::to_string(display));
    }
    // Sorting frees the comparison from the order in which bonds come back. Equal lines are kept,
    // so a lost duplicate still shows; node order still counts, through the positions in the bond
    // lines.
    std::sort(lines.begin(), lines.end());
    return lines;
}

TEST(SketchRoundTrip, ExchangeCorpusKeepsItsStructures) {
    hv::gPeriodicTable->EnsureLoaded();
    const std::unique_ptr<PLXDocument> document =
        RtReadXml(RtLoad(std::string(VERANTH_TEST_DATA) + "/exchange/corpus_structures.xml"));
    ASSERT_TRUE(document);
    // Only the original is summed up as `expected`; the document that comes back is read as it
    // stands.
    const std::vector<std::string> before = RtSummary(*document, true);
    // Without this an empty corpus would match an empty result.
    ASSERT_FALSE(before.empty());
    for (int kind : {kSketchLittleEndian, kSketchText, kSketchBigEndian}) {
        SCOPED_TRACE(kind);
        const std::unique_ptr<PLXDocument> after = RtThroughSketch(*document, kind);
        ASSERT_TRUE(after);
        EXPECT_EQ(RtSummary(*after), before);
    }
}

TEST(SketchRoundTrip, PubChemMoleculesKeepTheirInChIKeys) {
    hv::gPeriodicTable->EnsureLoaded();
    const std::string path = "/usr/share/RDKit/Projects/DbCLI/testData/pubchem.200.sdf";
    std::ifstream in(path, std::ios::binary);
    if (!in) GTEST_SKIP() << "rdkit-data is not installed";
    SDFileScanner scanner(in, false);
    int compared = 0;
    for (int kind = scanner.Next(); kind != SDFileScanner::kEnd; kind = scanner.Next()) {
        if (kind != SDFileScanner::kMolfile) continue;
        const std::unique_ptr<MDLMolFile> file = scanner.TakeMolFile();
        const std::unique_ptr<PLXDocument> document(file->ToPLXDocument());
        const std::string key = InChIKeyFromInChI(PLXDocumentToInChI(*document));
        // A record without a key has nothing to compare and isn't counted; the lower bound at the
        // end keeps such skips from emptying the test.
        if (key.empty()) continue;
        for (int form : {kSketchLittleEndian, kSketchText}) {
            const std::unique_ptr<PLXDocument> after = RtThroughSketch(*document, form);
            EXPECT_EQ(InChIKeyFromInChI(PLXDocumentToInChI(*after)), key)
                << "record " << compared + 1 << " form " << form;
        }
        ++compared;
    }
    EXPECT_GE(compared, 190);
}

TEST(SketchRoundTrip, EnhancedStereoGroupsOfAV3000FileComeBack) {
    hv::gPeriodicTable->EnsureLoaded();
    const std::string path = MDLTestData("rdkit_v3000.sdf");
    const std::vector<PeerRecord> expected = ReadPeerExpectations(path + ".expect.tsv");
    std::ifstream in(path, std::ios::binary);
    SDFileScanner scanner(in, false);
    std::size_t record = 0;
    int groups = 0;
    for (int kind = scanner.Next(); kind != SDFileScanner::kEnd; kind = scanner.Next()) {
        if (kind != SDFileScanner::kMolfile) continue;
        ASSERT_LT(record, expected.size());
        const std::unique_ptr<MDLMolFile> file = scanner.TakeMolFile();
        const std::unique_ptr<PLXDocument> document(file->ToPLXDocument());
        // Groups are compared by type and atoms without their numbers, so a group may come back
        // renumbered.
        std::set<std::pair<int, std::vector<int>>> want;
        for (const PeerGroup& group : expected[record].groups)
            want.insert({group.type, group.atoms});
        groups += static_cast<int>(want.size());
        for (int form : {kSketchLittleEndian, kSketchText}) {
            const std::unique_ptr<PLXDocument> after = RtThroughSketch(*document, form);
            // The group number is needed here to keep two groups of one type apart. Atoms are
            // pushed in node order, so each list is ascending.
            std::map<std::pair<int, int>, std::vector<int>> found;
            PLXTagIterator nodes(after.get(), kPLXNodeTag);
            int position = 0;
            while (PLXObject* object = nodes.Next()) {
                // Counted up before use, so the first atom is 1, as in a molfile.
                ++position;
                const auto* node = static_cast<const PLXNode*>(object);
                if (node->enhancedStereoType != 0)
                    found[{node->enhancedStereoType, node->enhancedStereoGroupNum}].push_back(position);
            }
            std::set<std::pair<int, std::vector<int>>> got;
            for (const auto& [key, atoms] : found)
                got.insert({key.first, atoms});
            EXPECT_EQ(got, want) << "record " << record + 1 << " form " << form;
        }
        ++record;
    }
    // Shows that the file held groups at all; otherwise empty sets would match throughout.
    EXPECT_GT(groups, 0);
}

TEST(SketchRoundTrip, TheTextFormIsStable) {
    hv::gPeriodicTable->EnsureLoaded();
    const std::unique_ptr<PLXDocument> document =
        RtReadXml(RtLoad(std::string(VERANTH_TEST_DATA) + "/exchange/corpus_structures.xml"));
    ASSERT_TRUE(document);
    const std::string first = WriteSketchOfDocument(*document, kSketchText);
    const MDLSketchFile read(first);
    // Reading and writing the sketch alone, with no document between, must give back the same
    // bytes.
    EXPECT_EQ(read.ToText(kSketchText), first);
    const std::string binary = WriteSketchOfDocument(*document, kSketchLittleEndian);
    EXPECT_EQ(MDLSketchFile(binary).ToText(kSketchLittleEndian), binary);
}

} // namespace
