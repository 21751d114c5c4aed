// The sketch fixtures laid out by hand from the format's tables (tests/data/sketch/make_sketch_fixtures.py):
// what each reads as, and how the readers bear damaged and large input: every truncation and a thousand
// random byte changes of each fixture end in a reading error or a document, never a crash or a hang, and a
// structure a hundred times the usual size reads within a processor budget.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/structure/PLXText.h"
#include "formats/sketch/MDLSketchObj.h"
#include "formats/sketch/PLXToSketch.h"
#include "formats/sketch/SketchToPLX.h"
#include "hvutil/PeriodicTable.h"
#include "tests/support/Budget.h"

namespace {

// Opened in binary mode so that line ends and bytes arrive unaltered. A file that cannot be opened
// yields an empty string, which the check reports by name.
std::string FxFixture(const std::string& name) {
    std::ifstream in(std::string(VERANTH_TEST_DATA) + "/sketch/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << name;
    return text.str();
}

// The damage test draws from one random sequence in this order, so adding or moving an entry
// changes the damage done to those after it.
const char* const FxkFixtures[] = {"version_le.skc", "version_be.skc", "ethanol_le.skc", "ethanol_be.skc",
                                   "texts_le.skc", "texts_be.skc", "polygon_le.skc", "polygon_be.skc",
                                   "grouping_le.skc", "ethanol.tgf", "query.tgf",
                                   // found by the fuzz target: an arrow's head moved past the 32-bit range
                                   "crash_arrow_overflow.tgf"};

// Needs a document with at least one page, because the start of the range is dereferenced. The
// page tag is what justifies the cast.
const PLXPage& FxPageOf(const PLXDocument& document) {
    return *static_cast<const PLXPage*>(document.GetChildrenByTag(kPLXPageTag).first->second);
}

// Loads the periodic table itself, so the tests need no set-up for it. The parsed sketch is
// destroyed on return, while the document passes to the caller.
std::unique_ptr<PLXDocument> FxRead(const std::string& bytes) {
    hv::gPeriodicTable->EnsureLoaded();
    const MDLSketchFile sketch(bytes);
    return SketchToPLXDocument(sketch);
}

// Gives a short signature for comparing documents: element numbers first, then bond orders marked
// b, so ethanol gives "6 6 8 b1 b1 ". Coordinates do not enter it.
std::string FxElements(const PLXDocument& document) {
    std::string elements;
    PLXTagIterator nodes(&document, kPLXNodeTag);
    while (PLXObject* node = nodes.Next())
        elements += std::to_string(static_cast<PLXNode*>(node)->element) + " ";
    PLXTagIterator bonds(&document, kPLXBondTag);
    while (PLXObject* bond = bonds.Next())
        elements += "b" + std::to_string(static_cast<PLXBond*>(bond)->order) + " ";
    return elements;
}

// Reads, converts and writes back; false when something other than a reading error escaped.
bool FxSurvives(const std::string& bytes) {
    try {
        const std::unique_ptr<PLXDocument> document = FxRead(bytes);
        // Whatever the first reading accepted also goes through both writers and is read again.
        // The second document is not compared with the first; what counts is which exceptions
        // arise.
        for (int kind : {kSketchLittleEndian, kSketchText}) {
            const std::string written = WriteSketchOfDocument(*document, kind);
            FxRead(written);
        }
    } catch (const ffBinaryError&) {
    } catch (const std::runtime_error&) {
        // a font the written document lacks, or a record too long for its length word
    } catch (...) {
        return false;
    }
    return true;
}

TEST(SketchFixtures, BothByteOrdersAndTheTextFormReadAlike) {
    const std::string le = FxElements(*FxRead(FxFixture("ethanol_le.skc")));
    EXPECT_EQ(le, "6 6 8 b1 b1 ");
    EXPECT_EQ(FxElements(*FxRead(FxFixture("ethanol_be.skc"))), le);
    EXPECT_EQ(FxElements(*FxRead(FxFixture("ethanol.tgf"))), le);
    // These are the types of the top level alone. Reading goes on after the first 20, which
    // follows two objects, and records owned by the 19 would not show here.
    const MDLSketchFile grouping(FxFixture("grouping_le.skc"));
    std::vector<std::int32_t> types;
    for (const auto& child : grouping.children)
        types.push_back(child->type);
    EXPECT_EQ(types, (std::vector<std::int32_t>{1, 3, 3, 20, 19, 5, 300, 20}));
    const MDLSketchFile polygon(FxFixture("polygon_be.skc"));
    ASSERT_GE(polygon.children.size(), 2u);
    const auto* points = dynamic_cast<const MDLSketchCountedPoints*>(polygon.children[1]->children[0].get());
    ASSERT_NE(points, nullptr);
    // A square of side 100 as x, y pairs. The big-endian layout stores each point as y, x, so this
    // also checks that the reader swaps them back.
    EXPECT_EQ(points->coords, (std::vector<std::int32_t>{0, 0, 100, 0, 100, 100, 0, 100}));
    EXPECT_EQ(MDLSketchFile(FxFixture("polygon_le.skc")).ToText(kSketchText),
              MDLSketchFile(FxFixture("polygon_be.skc")).ToText(kSketchText));
}

TEST(SketchFixtures, EditTextsOfBothByteOrders) {
    // An empty range gives "(none)", so a document without a text fails the comparison instead of
    // dereferencing the end. The string is returned by value because the documents passed in are
    // temporaries.
    auto text = [](const PLXDocument& document) {
        const auto [first, last] = FxPageOf(document).GetChildrenByTag(kPLXTextTag);
        return first == last ? std::string("(none)") : static_cast<const PLXText*>(first->second)->text.text;
    };
    EXPECT_EQ(text(*FxRead(FxFixture("texts_le.skc"))), "CH3\r\rOH");
    EXPECT_EQ(text(*FxRead(FxFixture("texts_be.skc"))), "a\rb");
}

TEST(SketchFixtures, DamagedFixturesEndInErrorsOrDocuments) {
    testsupport::Budget budget;
    budget.cpuSeconds = 40;
    EXPECT_EQ(testsupport::RunWithin(budget,
                                     [] {
                                         // The fixed seed and the sequence that the standard
                                         // prescribes for mt19937 repeat the same damage in each
                                         // run, so a failure can be reproduced.
                                         std::mt19937 random(20260101);
                                         for (const char* name : FxkFixtures) {
                                             const std::string bytes = FxFixture(name);
                                             for (std::size_t cut = 0; cut < bytes.size(); ++cut)
                                                 if (!FxSurvives(bytes.substr(0, cut))) return false;
                                             for (int change = 0; change < 1000; ++change) {
                                                 // Each round starts from the intact bytes, so damage
                                                 // does not pile up. One to four bytes are
                                                 // overwritten; positions may repeat, and a byte may
                                                 // get its old value back.
                                                 std::string damaged = bytes;
                                                 const int count = 1 + static_cast<int>(random() % 4);
                                                 for (int k = 0; k < count; ++k)
                                                     damaged[random() % damaged.size()] =
                                                         static_cast<char>(random() % 256);
                                                 if (!FxSurvives(damaged)) return false;
                                             }
                                         }
                                         return true;
                                     }),
              "ok");
}

TEST(SketchFixtures, AStructureAHundredTimesTheUsualSizeReadsWithinBudget) {
    // A chain of 5,000 atoms in the text form; each reading step and the conversion are linear in it.
    std::string text = "\r\n$Version: 4\r\n$Obj: mol\r\n$BegSketch: \r\n";
    const int atoms = 5000;
    // x grows by 15 and wraps after 30000 / 15 = 2000 atoms, while y grows by 20 per row: atom
    // 1999 lies at 29985 0 and atom 2000 at 0 20. The coordinates thus stay within a signed 16-bit
    // word.
    for (int i = 0; i < atoms; ++i)
        text += "$Obj: atom\r\n$Atom_coords: " + std::to_string(i * 15 % 30000) + " " +
                std::to_string(i / 2000 * 20) + "\r\n";
    for (int i = 1; i < atoms; ++i)
        text += "$Obj: bond\r\n$Bond_atoms: " + std::to_string(i - 1) + " " + std::to_string(i) + "\r\n";
    text += "$EndSketch: \r\n";
    testsupport::Budget budget;
    budget.cpuSeconds = 20;
    EXPECT_EQ(testsupport::RunWithin(budget,
                                     [&] {
                                         const std::unique_ptr<PLXDocument> document = FxRead(text);
                                         const std::string written =
                                             WriteSketchOfDocument(*document, kSketchLittleEndian);
                                         // An atom gives at least two characters and a bond at
                                         // least three, so a whole chain gives at least 5000 * 2 +
                                         // 4999 * 3 = 24,997, well over the 5,000 asked for.
                                         return FxElements(*FxRead(written)).size() >
                                                static_cast<std::size_t>(atoms);
                                     }),
              "ok");
}

} // namespace
