// InChI of large aromatic frameworks read from CML with aromatic bonds: the writer hands them to the
// library as the core solver's Kekulé structure within its time limit (fullerenes past C60 and large sheets
// once ran out of it and were refused), within a generous processor budget, and the string reads back as
// the same framework.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>

#include "exchange/drawing/PLXDocument.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXNode.h"
#include "formats/text/CMLDocument.h"
#include "formats/text/InChI.h"
#include "tests/support/Budget.h"
#include "tests/support/KekuleSamples.h"

namespace {

std::string AromaticCML(const kekulesample::Framework& f) {
    std::string text = "<molecule><atomArray>";
    for (std::size_t a = 0; a < f.xyz.size(); ++a)
        text += "<atom id=\"a" + std::to_string(a + 1) + "\" elementType=\"C\"/>";
    text += "</atomArray><bondArray>";
    for (auto [a, b] : f.bonds)
        text +=
            "<bond atomRefs2=\"a" + std::to_string(a + 1) + " a" + std::to_string(b + 1) + "\" order=\"A\"/>";
    return text + "</bondArray></molecule>";
}

std::size_t Count(const PLXObject& root, std::uint16_t tag) {
    std::size_t n = 0;
    PLXTagIterator it(&root, tag);
    while (it.Next())
        ++n;
    return n;
}

TEST(InChIAromaticBounds, FullerenesAndSheetsAreWrittenAndReadBack) {
    testsupport::Budget budget;
    budget.cpuSeconds = testsupport::UnderAddressSanitizer() ? 160 : 40;
    struct Case {
        const char* name;
        kekulesample::Framework framework;
        const char* formula;
    };
    const Case cases[] = {
        {"C180", kekulesample::Fullerene(2), "InChI=1S/C180/c"},
        {"C540", kekulesample::Fullerene(3), "InChI=1S/C540/c"},
        {"sheet 20x20", kekulesample::BenzenoidSheet(20, 20), "InChI=1S/C880H82/c"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(testsupport::RunWithin(
                      budget,
                      [&] {
                          std::istringstream in(AromaticCML(c.framework));
                          std::unique_ptr<PLXDocument> document(CMLDocument::Load(in)->ToPLXDocument());
                          const std::string inchi = PLXDocumentToInChI(*document);
                          if (inchi.rfind(c.formula, 0) != 0) {
                              std::fprintf(stderr, "%s: \"%s\"\n", c.name, inchi.substr(0, 80).c_str());
                              return false;
                          }
                          std::string reason;
                          std::unique_ptr<PLXDocument> back(InChIToPLXDocument(inchi, &reason));
                          return back && Count(*back, kPLXNodeTag) == c.framework.xyz.size() &&
                                 Count(*back, kPLXBondTag) == c.framework.bonds.size();
                      }),
                  "ok")
            << c.name;
    }
}

} // namespace
