/*
 * Reads a reaction file into two lists of component connection tables and turns those lists into a
 * drawing document. The constructor takes the header and then follows the V2000 or the V3000
 * layout, handing one line reader from component to component, so each must stop exactly where the
 * next begins. The document conversion runs the reactants and then the products through one page,
 * one id counter and one atom map collector, which lets the reaction step refer to fragments and
 * mapped nodes by id.
 */
#include "formats/mdl/MDLRxnFile.h"

#include <memory>
#include <sstream>

#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/drawing/PLXReactionStep.h"
#include "formats/mdl/FixedColumns.h"
#include "formats/mdl/MDLToPLXConverter.h"
#include "formats/mdl/TextLineReader.h"

namespace {
constexpr const char* kNotRxnfile = "This does not appear to be an MDL Rxnfile.";
constexpr const char* kUnexpectedEnd = "Unexpected end of file.";

bool StartsWith(const std::string& text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// The V3000 components of one block ("M  V30 BEGIN REACTANT" ... "M  V30 END REACTANT").
void ReadV3000Block(TextLineReader& reader, const char* endLine, bool labelCarbons,
                    std::vector<MDLMolFile>& out) {
    for (;;) {
        const std::string& line = reader.ReadLine();
        // Tested before the text is looked at, so a cut-off block reports the end of the file
        // rather than a wrong format.
        if (reader.AtEnd()) reader.Fail(kUnexpectedEnd);
        if (StartsWith(line, endLine)) {
            reader.ReadLine();
            return;
        }
        if (!StartsWith(line, "M  V30 BEGIN CTAB")) reader.Fail(kNotRxnfile);
        MDLMolFile component(labelCarbons);
        component.SetOutputVersion(2);
        component.ReadV3000(reader);
        out.push_back(std::move(component));
    }
}
} // namespace

MDLRxnFile::MDLRxnFile(std::istream& stream, bool labelCarbons, char lineEnd) {
    TextLineReader reader(stream, lineEnd, false);
    // Kept as a copy because the version test still needs it after four more lines have been read.
    const std::string first = reader.ReadLine();
    if (first.size() < 4 || !StartsWith(first, "$RXN")) reader.Fail(kNotRxnfile);
    for (int i = 0; i < 3; ++i)
        reader.ReadLine();
    const std::string& counts = reader.ReadLine();
    const bool v3000 = first.size() >= 10 && first.compare(5, 5, "V3000") == 0;

    if (!v3000) {
        // Three columns per count: "  2  1" gives 2 reactants and 1 product.
        m_reactantCount = ParseFixedInt(counts, 0, 3);
        m_productCount = ParseFixedInt(counts, 3, 3);
        if (reader.AtEnd()) reader.Fail(kUnexpectedEnd);
        if (m_reactantCount < 0 || m_productCount < 0) reader.Fail(kNotRxnfile);
        for (std::int32_t side = 0; side < 2; ++side) {
            const std::int32_t count = side == 0 ? m_reactantCount : m_productCount;
            std::vector<MDLMolFile>& list = side == 0 ? m_reactants : m_products;
            for (std::int32_t i = 0; i < count; ++i) {
                reader.ReadLine(); // "$MOL"
                if (reader.AtEnd()) reader.Fail(kUnexpectedEnd);
                MDLMolFile component(labelCarbons);
                component.ReadText(reader);
                list.push_back(std::move(component));
            }
        }
        return;
    }

    // The prefix is 14 characters long, so the numbers start at offset 14. The blocks below are
    // read up to their END lines, not by these counts.
    if (counts.size() < 14 || !StartsWith(counts, "M  V30 COUNTS ")) reader.Fail(kNotRxnfile);
    std::istringstream numbers(counts.substr(14));
    numbers >> m_reactantCount >> m_productCount;
    if (reader.AtEnd()) reader.Fail(kUnexpectedEnd);
    if (m_reactantCount < 0 || m_productCount < 0) reader.Fail(kNotRxnfile);
    reader.ReadLine();
    // Either block may be absent, but reactants must come before products.
    if (StartsWith(reader.line, "M  V30 BEGIN REACTANT"))
        ReadV3000Block(reader, "M  V30 END REACTANT", labelCarbons, m_reactants);
    if (StartsWith(reader.line, "M  V30 BEGIN PRODUCT"))
        ReadV3000Block(reader, "M  V30 END PRODUCT", labelCarbons, m_products);
}

PLXDocument* MDLRxnFile::ToPLXDocument() const {
    PLXPage* pagePointer = nullptr;
    std::unique_ptr<PLXDocument> document = MDLNewDocument(pagePointer);
    PLXPage& page = *pagePointer;
    std::uint32_t counter = 0;
    MDLAtomMapCollector collector;
    auto step = std::make_unique<PLXReactionStep>(++counter);
    for (int side = 0; side < 2; ++side) {
        // The fragment id is noted before the conversion draws it: the step has id 1, so the first
        // component is listed as 2.
        for (const MDLMolFile& component : side == 0 ? m_reactants : m_products) {
            (side == 0 ? step->reactants : step->products).push_back(counter + 1);
            component.ToPLXFragment(page, counter, &collector);
        }
    }
    // A number found on one node or on three gives no pair. Reactants were collected first, so
    // their node leads in a pair that spans both sides.
    for (const auto& [number, nodes] : collector)
        if (nodes.size() == 2)
            step->atomMap.push_back(
                {static_cast<std::int32_t>(nodes[0]), static_cast<std::int32_t>(nodes[1])});
    page.AddChild(std::move(step));
    return document.release();
}
