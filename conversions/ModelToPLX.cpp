/*
 * Builds an exchange document from the model's file record in one pass over the atoms and one over
 * the bonds. The atom pass stores its nodes by atom number in a table, and the bond pass looks up
 * both ends there, so it has to come second. Positions are shifted and scaled so that the upper
 * left corner of the drawing lies one bond length in from the page's origin. IDs come from one
 * running counter, so the order of creation decides them.
 */
#include "conversions/ModelToPLX.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "conversions/LegacyBondStyle.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXFragment.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/structure/PLXText.h"
#include "hvutil/PeriodicTable.h"
#include "model/records/ModelFileRecord.h"

namespace {

constexpr double kRecordAngstromPerBond = 1.523;
constexpr double kFixedOne = 65536.0;
constexpr std::int32_t kMultiAttachmentType = 10;

// A fixed-point value from a double, cut toward zero and held inside 32 bits.
std::int32_t Fixed(double value) {
    const double t = std::trunc(value);
    // NaN differs from itself and becomes 0 here; the clamp would let it through, and converting
    // it to an integer is undefined.
    if (!(t == t)) return 0;
    return static_cast<std::int32_t>(std::clamp(t, double(std::numeric_limits<std::int32_t>::min()),
                                                double(std::numeric_limits<std::int32_t>::max())));
}

// Gives the fallback for an index past the end, so a column of the record may be empty or shorter
// than the atom or bond count.
template <class T> T At(const std::vector<T>& list, std::size_t i, T fallback = T()) {
    return i < list.size() ? list[i] : fallback;
}

// The record's order codes as legacy bond types: its delocalised codes (4 and 5) are the legacy aromatic
// code 6; the others are the same numbers.
std::int16_t LegacyType(std::uint8_t code) {
    // Without this change code 4 would be taken for the legacy quadruple type and get order 8.
    return code == 4 || code == 5 ? 6 : static_cast<std::int16_t>(code);
}

} // namespace

void FillPLXDocumentFromModel(const ModelFileRecord& record, PLXDocument& document, double bondLength) {
    const double B = bondLength > 0 ? bondLength : 30.0;
    // With the usual document ID of 0 the page gets 1 and the first fragment 2.
    std::uint32_t nextID = document.GetID() + 1;
    document.bondLength = Fixed(B * kFixedOne);
    document.creationProgram = PLXString("Veranth 11.0");

    auto* page = new PLXPage(nextID++);
    document.AddChild(page);

    const auto atoms = static_cast<std::size_t>(std::max(record.atomCount, 0));
    const auto bonds = static_cast<std::size_t>(std::max(record.bondCount, 0));
    // The record carries one fragment number per atom only when its molecule column is filled.
    auto fragmentOf = [&](std::size_t i) {
        // The result is used as an index into the fragments, so a negative number is moved to
        // fragment 0.
        return record.atomMolecules.size() == atoms ? std::max(record.atomMolecules[i], 0) : 0;
    };
    std::int32_t lastFragment = 0;
    for (std::size_t i = 0; i < atoms; ++i)
        lastFragment = std::max(lastFragment, fragmentOf(i));
    std::vector<PLXFragment*> fragments;
    // Runs up to and including the highest number: fragment 0 exists even without atoms, and a
    // number no atom uses gets an empty fragment.
    for (std::int32_t f = 0; f <= lastFragment; ++f) {
        fragments.push_back(new PLXFragment(nextID++));
        page->AddChild(fragments.back());
    }

    double x0 = 0, y1 = 0;
    for (std::size_t i = 0; i < atoms; ++i) {
        const Point3D p = At(record.positions, i);
        x0 = i == 0 ? p.x : std::min(x0, p.x);
        y1 = i == 0 ? p.y : std::max(y1, p.y);
    }
    // At the default length one record unit is 30 / 1.523, about 19.7 points. An atom 1.523 to the
    // right of the leftmost one lands at 30 + 30 = 60 points, about 3932160 in fixed point.
    const double s = B / kRecordAngstromPerBond * kFixedOne;
    const double L = B * kFixedOne;

    std::vector<PLXNode*> nodes(atoms, nullptr);
    for (std::size_t i = 0; i < atoms; ++i) {
        const std::uint32_t id = nextID++;
        const std::string symbol = At(record.symbols, i);
        if (symbol == "Lp") continue; // a lone pair: its ID stays used, the document holds nothing of it
        auto* node = new PLXNode(id);
        if (symbol == "Du") {
            if (i < record.atomDummyLinkFlags.size() && record.atomDummyLinkFlags[i]) {
                // The bond pass tests this type to turn the atom's bonds into attachments.
                node->nodeType = kMultiAttachmentType;
            } else {
                node->element = 0;
                node->AddChild(new PLXText(nextID++, "*"));
            }
        } else {
            std::int32_t element = 0;
            if (hv::gPeriodicTable) {
                hv::gPeriodicTable->EnsureLoaded();
                element = hv::gPeriodicTable->GetAtomicNumber(symbol);
            }
            // An unknown symbol, or a missing table, leaves element 0.
            node->element = static_cast<std::uint16_t>(std::max(element, 0));
            if (const std::int32_t mass = At(record.massNumbers, i); mass > 0 && mass <= 0x7FFF)
                node->isotope = static_cast<std::int16_t>(mass);
            // The charge sits in the top byte: +1 is 0x01000000 and -1 is 0xFF000000. The limit
            // keeps it within a signed byte, the comparison with itself drops NaN, and the shift
            // is done unsigned because the number may be negative.
            const double charge = std::trunc(At(record.charges, i));
            if (charge == charge && std::abs(charge) < 128)
                node->charge = static_cast<std::int32_t>(
                    static_cast<std::uint32_t>(static_cast<std::int32_t>(charge)) << 24);
        }
        const Point3D p = At(record.positions, i);
        // y is measured down from the topmost atom, as the document's y grows downwards. z is
        // negated below as well: reversing two axes is a half turn, so the handedness of the 3D
        // structure is kept.
        const std::int32_t x = Fixed((p.x - x0) * s + L), y = Fixed((y1 - p.y) * s + L);
        node->SetPosition(x, y);
        node->SetPosition3D(x, y, Fixed(-p.z * s));
        fragments[static_cast<std::size_t>(fragmentOf(i))]->AddChild(node);
        nodes[i] = node;
    }

    for (std::size_t k = 0; k < bonds; ++k) {
        const std::int32_t a1 = At(record.bondAtoms1, k, -1), a2 = At(record.bondAtoms2, k, -1);
        // A missing atom number reads as -1 and is dropped here, as are numbers past the last
        // atom.
        if (a1 < 0 || a2 < 0 || std::size_t(a1) >= atoms || std::size_t(a2) >= atoms) continue;
        PLXNode* n1 = nodes[std::size_t(a1)];
        PLXNode* n2 = nodes[std::size_t(a2)];
        if (!n1 || !n2) continue; // to a lone pair
        // A bond to a multiple-attachment dummy names the other end as one of its attachments.
        if (n1->nodeType == kMultiAttachmentType) {
            n1->attachments.push_back(n2->GetID());
            continue;
        }
        if (n2->nodeType == kMultiAttachmentType) {
            n2->attachments.push_back(n1->GetID());
            continue;
        }
        auto* bond = new PLXBond(nextID++);
        const std::uint8_t code = At(record.bondOrders, k, std::uint8_t(1));
        const std::int16_t style = 0; // the record carries no drawing style
        const PLXBondStyle mapped = LegacyBondStyleToPLX(LegacyType(code), style);
        bond->order = mapped.order;
        bond->display = mapped.display;
        // The mapping has no case for type 6 and returns order 1. It is replaced here by the
        // delocalised order 128 with both lines dashed, which has to happen after the mapped
        // values are copied.
        if (LegacyType(code) == 6 && style == 0 && mapped.order == 1) {
            bond->order = 128;
            bond->display = 1;
            bond->display2 = 1;
        }
        bond->beginNodeID = n1->GetID();
        bond->endNodeID = n2->GetID();
        bond->Connect(n1, n2);
        // The bond goes by its first atom, even when the second lies in another fragment.
        fragments[static_cast<std::size_t>(fragmentOf(std::size_t(a1)))]->AddChild(bond);
    }
}

std::unique_ptr<PLXDocument> PLXDocumentFromModel(const ModelFileRecord& record) {
    auto document = std::make_unique<PLXDocument>(0);
    FillPLXDocumentFromModel(record, *document);
    return document;
}
