// The import of atom-type definitions from a drawing: a table of four columns (row number, pattern,
// functional type, name) whose patterns are drawn fragments converted through the chemistry core.
#include <fstream>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "compat/fs/Fs.h"
#include "compat/text/Text.h"
#include "exchange/annotation/PLXTable.h"
#include "exchange/base/PLXObject.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/structure/PLXText.h"
#include "forcefield/typing/VrtFFAtomTypeSetter.h"
#include "hvutil/PeriodicTable.h"
#include "hvutil/PseudoElementTable.h"
#include "hvutil/TextUtil.h"
#include "model/standins/ModelPerception.h"

namespace {

LCEDrawingConversions& Conversions() {
    static LCEDrawingConversions conversions;
    return conversions;
}

PLXObject* FirstChild(const PLXObject& parent, std::uint16_t tag) {
    auto range = parent.GetChildrenByTag(tag);
    return range.first == range.second ? nullptr : range.first->second;
}

int TopEdge(const PLXObject& cell) {
    const auto* page = dynamic_cast<const PLXPage*>(&cell);
    return page && page->Has(PLXPage::kHasBoundingBox) ? page->boundingBox.top : 0;
}

// The text of the first text object of a cell; empty when it has none.
std::string CellText(const PLXObject& cell) {
    const auto* text = dynamic_cast<const PLXText*>(FirstChild(cell, kPLXTextTag));
    return text ? text->text.text : std::string();
}

// The first fragment of the cell, else of its first group, and so on downwards; the container holding it
// goes to `container`.
PLXObject* FindPattern(PLXObject& cell, PLXObject*& container) {
    for (PLXObject* at = &cell; at; at = FirstChild(*at, kPLXGroupTag)) {
        if (PLXObject* fragment = FirstChild(*at, kPLXFragmentTag)) {
            container = at;
            return fragment;
        }
    }
    return nullptr;
}

// The environment of a converted pattern; null when it is larger than a pattern may be or a bond does not
// join two different atoms of it.
std::unique_ptr<VrtFFAtomTypeLCE> MakeEnvironment(const mkMolecule& mol,
                                                  const hvPseudoElementTable& symbols) {
    auto lce = std::make_unique<VrtFFAtomTypeLCE>();
    std::vector<int> patternAtom(static_cast<std::size_t>(mol.GetNA()), -1);
    bool query = false;
    for (int j = 0; j < mol.GetNA(); ++j) {
        const mkAtom* core = mol.GetAtom(j);
        if (!core) continue;
        if (lce->GetNumAtoms() >= VrtFFAtomTypeSetter::kMaxPatternAtoms) return nullptr;
        VrtLCEAtom* atom = lce->AddAtom();
        patternAtom[static_cast<std::size_t>(j)] = atom->GetIndex();
        atom->SetSymbol(symbols.GetSymbol(static_cast<std::uint32_t>(core->m_type)));
        atom->SetFormalCharge(core->m_charge);
        // The row a pattern atom types is drawn as its atom number.
        atom->SetSerialNumber(hv::ParseInt(core->m_label2.c_str()));
        if (const auto* q = dynamic_cast<const mkQueryAtom*>(core)) {
            query = true;
            for (int e = q->m_qTypes.Next(); e >= 0; e = q->m_qTypes.Next(e)) {
                const std::string& symbol = symbols.GetSymbol(static_cast<std::uint32_t>(e));
                if (!symbol.empty() && symbol != "?") atom->AddListElement(symbol);
            }
        }
    }
    std::vector<int> codes;
    for (int j = 0; j < mol.GetNB(); ++j) {
        const mkBond* core = mol.GetBond(j);
        if (!core) continue;
        auto end = [&](int a) {
            return a >= 0 && a < mol.GetNA() ? patternAtom[static_cast<std::size_t>(a)] : -1;
        };
        const int a1 = end(core->m_iatm1), a2 = end(core->m_iatm2);
        if (a1 < 0 || a2 < 0 || a1 == a2 || lce->GetNumBonds() >= 4 * VrtFFAtomTypeSetter::kMaxPatternAtoms)
            return nullptr;
        VrtLCEBond* bond = lce->AddBond(lce->GetLCEAtom(a1), lce->GetLCEAtom(a2));
        if (const auto* q = dynamic_cast<const mkQueryBond*>(core)) {
            query = true;
            bond->SetAllowedOrders(q->m_qOrders);
        }
        bond->SetOrder(core->m_order);
        bond->SetDelocalized(core->m_order == kmkOrderDeloc);
        codes.push_back(core->m_order);
    }
    // Ring marks always; orders and delocalisation only where the drawing does not leave them open.
    GetModelPerceptionBridge().PerceiveTable(*lce, !query);
    for (int j = 0; j < lce->GetNumBonds(); ++j) {
        VrtLCEBond* bond = lce->GetLCEBond(j);
        switch (codes[static_cast<std::size_t>(j)]) {
        case kmkOrderAny:
            bond->SetOrder(0);
            bond->SetDelocalized(false);
            bond->AllowOrder(VrtLCEBond::kAnyBond);
            break;
        case kmkOrderDeloc:
            bond->SetOrder(0);
            bond->SetDelocalized(true);
            bond->AllowOrder(VrtLCEBond::kDelocalizedCode);
            break;
        case kmkOrderList:
            bond->SetOrder(0);
            bond->SetDelocalized(false);
            break;
        default:
            break;
        }
    }
    return lce;
}

} // namespace

void SetLCEDrawingConversions(LCEDrawingConversions conversions) {
    Conversions() = std::move(conversions);
}

int CountTableRows(const std::vector<int>& topEdges) {
    if (topEdges.empty()) return 0;
    int rows = 1;
    for (std::size_t i = 1; i < topEdges.size(); ++i)
        if (topEdges[i] != topEdges[i - 1]) ++rows;
    return rows;
}

bool VrtFFAtomTypeSetter::ImportDefinitions(const std::string& path) {
    const LCEDrawingConversions conversions = Conversions();
    if (!conversions.importStructure || !conversions.readMolecule) {
        lastError_ =
            "Reading atom-type definitions from a drawing is not available: the drawing import is not built";
        return false;
    }
    std::ifstream in(compat::fs::ToNativePath(compat::text::Widen(path)), std::ios::binary);
    std::unique_ptr<PLXDocument> doc = in ? conversions.importStructure(in) : nullptr;
    if (!doc) {
        lastError_ = "Cannot read atom-type definitions " + path + ": the file holds no drawing";
        return false;
    }
    lastError_.clear();
    PLXObject* page = FirstChild(*doc, kPLXPageTag);
    PLXObject* table = page ? FirstChild(*page, PLXTable::kTag) : nullptr;
    if (!table) return true;

    // The table is taken off the page while its patterns are converted, so that they alone are.
    page->RemoveChild(table, false);
    std::unique_ptr<PLXObject> detached(table);
    std::vector<PLXObject*> cells;
    std::vector<int> edges;
    for (auto range = table->GetChildrenByTag(kPLXPageTag); range.first != range.second; ++range.first) {
        cells.push_back(range.first->second);
        edges.push_back(TopEdge(*range.first->second));
    }
    // Only whole rows of four cells are read.
    const int rows = std::min(CountTableRows(edges), static_cast<int>(cells.size() / 4));
    for (int r = 0; r < rows; ++r)
        ImportRow(*doc, *page, cells, r, conversions.readMolecule);
    page->AddChild(detached.release());
    return true;
}

void VrtFFAtomTypeSetter::ImportRow(
    PLXDocument& doc, PLXObject& page, const std::vector<PLXObject*>& cells, int r,
    const std::function<std::unique_ptr<mkMolecule>(PLXDocument&)>& readMolecule) {
    const std::size_t first = static_cast<std::size_t>(r) * 4;
    const int row = hv::ParseInt(CellText(*cells[first]).c_str());
    // Row 0 is the list's empty first entry; rows beyond the limit would only allocate.
    if (row <= 0 || row > kMaxRow) return;
    if (!GetAtomType(row)) {
        std::string name = CellText(*cells[first + 3]);
        const std::size_t cr = name.find('\r');
        if (cr != std::string::npos) name[cr] = ' ';
        const int functionalType = hv::ParseInt(CellText(*cells[first + 2]).c_str());
        if (types_.size() < static_cast<std::size_t>(row) + 1)
            types_.resize(static_cast<std::size_t>(row) + 1, nullptr);
        types_[static_cast<std::size_t>(row)] = new VrtFFAtomType(name, row, functionalType);
        typesByName_.emplace(name, types_[static_cast<std::size_t>(row)]);
    }

    PLXObject* container = nullptr;
    PLXObject* fragment = FindPattern(*cells[first + 1], container);
    if (!fragment) return;
    container->TransferChild(fragment, &page);
    std::unique_ptr<mkMolecule> mol = readMolecule(doc);
    page.TransferChild(fragment, container);
    if (!mol) return;
    hv::gPeriodicTable->EnsureLoaded();
    static const hvPseudoElementTable symbols;
    if (auto lce = MakeEnvironment(*mol, symbols)) lces_.push_back(lce.release());
}
