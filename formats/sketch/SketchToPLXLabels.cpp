// The label pass of the sketch-to-document conversion: what a sketch leaves implicit about an atom's
// appearance (a carbon's symbol, a metal's or a labelled isotope's hydrogens, charge and radical marks)
// becomes explicit hydrogen counts, display flags and a styled label text on the node.
#include <algorithm>
#include <cstdlib>

#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXGroupOrFragment.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/structure/PLXText.h"
#include "formats/mdl/NodeHelpers.h"
#include "formats/sketch/SketchToPLXConverter.h"
#include "hvutil/PeriodicTable.h"

namespace {

// Works out the final look of every atom record in m_atoms in a single pass. FinishAtoms settles a
// node's hydrogen count, then its display flags, then builds a label string, cuts it into styled
// runs and hangs it on the node as a text child; bond and connection order come last. The steps
// lean on each other: a count fixed by step 1 is kept by step 4, and the flag bit raised in step 2
// is read in step 3. S-groups must be converted before this pass, because link nodes are skipped
// here and attachment nodes have to be gone from m_atoms.
bool IsIn(std::int32_t element, std::initializer_list<std::int32_t> set) {
    return std::find(set.begin(), set.end(), element) != set.end();
}
bool IsAlkali(std::int32_t e) {
    return IsIn(e, {3, 11, 19, 37, 55, 87});
}
bool IsAlkalineEarth(std::int32_t e) {
    return IsIn(e, {4, 12, 20, 38, 56, 88});
}
bool IsTransition(std::int32_t e) {
    return (e >= 21 && e <= 30) || (e >= 39 && e <= 48) || (e >= 57 && e <= 80) || (e >= 89 && e <= 112);
}
bool IsLabelMetal(std::int32_t e) {
    return IsAlkali(e) || IsAlkalineEarth(e) || IsIn(e, {31, 49, 50, 82});
}

// The sum of the bond orders, whatever hydrogen count the node holds.
std::int32_t BondOrderSum(PLXNode& node) {
    const std::uint16_t kept = node.numHydrogens;
    // 0xFFFF marks an unset hydrogen count, the same marker step 4 of FinishAtoms tests for. The
    // node's own count is put back before returning, so the caller sees no change.
    node.numHydrogens = 0xFFFF;
    const std::int32_t sum = GetNodeValence(node, false);
    node.numHydrogens = kept;
    return sum;
}

} // namespace

void SketchToPLXConverter::FinishAtoms() {
    hv::gPeriodicTable->EnsureLoaded();
    const hv::hvPeriodicTable& table = *hv::gPeriodicTable;
    for (SketchAtomRecord& record : m_atoms) {
        PLXNode& node = *record.node;
        // Type 13 is the link node made by ConvertSGroup. It gets no label, hydrogens or bond
        // ordering from this pass.
        if (node.nodeType == 13) continue;
        std::string label = record.label;
        // Decides later whether isotope digits, charge and radical marks are added to the label. A
        // label that stays unshown keeps the sketch's own text.
        bool shown = node.nodeType == 7;
        // The charge sits above the low 24 bits, so 0x02000000 gives 2.
        const int charge = node.charge >> 24;
        // 1. Valence: a code below the bond-order sum would give a negative count; it is held at 0.
        if (record.valenceCode != -1) {
            const std::int64_t count = std::int64_t(record.valenceCode) - BondOrderSum(node);
            // Code 15 means no hydrogens whatever the bonds are; code 4 on an atom with a
            // bond-order sum of 1 gives 3. The upper bound 0xFFFE keeps a real count from being
            // mistaken for the unset marker 0xFFFF.
            node.numHydrogens = record.valenceCode == 15
                                    ? 0
                                    : static_cast<std::uint16_t>(std::clamp<std::int64_t>(count, 0, 0xFFFE));
            node.abnormalValence = true;
        }
        // 2. Carbon display.
        if (node.nodeType == 1 && node.element == 6) {
            // Negative flags stay negative under this OR (-1 | 0x20 is still -1), so step 3 passes
            // over such a record even when the bit is raised here.
            if (node.radical != 0 || node.charge != 0 || node.isotope != 0 || node.bonds.empty())
                record.displayFlags |= 0x20;
            // Charge is not tested, so a lone charged carbon is included. Step 4 leaves plain
            // carbons out when it writes this field, which is why they are dealt with here.
            if (record.hShow == 0 && node.radical == 0 && node.isotope == 0 && node.bonds.empty()) {
                node.hideImplicitHydrogens = true;
                node.Set(PLXGraphicObject::kHasHideImplicitHydrogens);
            }
        }
        // 3. Display flags.
        if (record.displayFlags >= 0) {
            if ((record.displayFlags & 0x20) && label.empty() && node.element == 6) {
                label = "C";
                shown = true;
            }
            if (!node.atomNumber.empty()) {
                node.showAtomNumber = (record.displayFlags & 0x80) == 0;
                node.Set(PLXGraphicObject::kHasShowAtomNumber);
            }
        }
        // 4. Hydrogens.
        if (node.nodeType == 1 && !(record.hShow < 0 && node.isotope < 1)) {
            const std::int32_t element = node.element;
            const bool carbon = element == 6;
            const bool fewBonds = node.bonds.size() < 2;
            bool always = IsLabelMetal(element);
            if (element != 0) {
                // Setting 2 reaches only carbons with at most one bond, setting 3 every carbon.
                if (record.hShow == 2 && carbon && fewBonds) always = true;
                if (record.hShow == 3 && carbon) always = true;
                const bool plainCarbon = carbon && node.isotope == 0 && node.charge == 0 && node.radical == 0;
                if (record.valenceCode != 15 && !plainCarbon && !IsAlkali(element) &&
                    !IsAlkalineEarth(element) && !IsTransition(element) && !IsIn(element, {31, 49, 50, 82})) {
                    node.hideImplicitHydrogens = record.hShow == 0;
                    node.Set(PLXGraphicObject::kHasHideImplicitHydrogens);
                }
            }
            if (always || node.isotope > 0) {
                // Guards the table lookups below: element 0 or one without data gets no symbol,
                // and its computed count stays 0.
                const bool hasData = element >= 1 && table.HasElementData(element);
                if (label.empty() && hasData)
                    label = table.GetElementByIndex(static_cast<std::uint32_t>(element)).symbol;
                // A count derived from a valence code in step 1 takes precedence and is not
                // recomputed.
                if (node.numHydrogens == 0xFFFF) {
                    node.numHydrogens = 0;
                    const std::int32_t v = GetNodeValence(node, false);
                    std::int32_t count = 0;
                    if (hasData) {
                        // Taking off the charge moves the atom to the element with as many
                        // electrons: calcium (20) with charge 1 becomes 19, is treated as an
                        // alkali metal and, without bonds, gets 1 - 0 = 1 hydrogen.
                        const std::int32_t e = element - charge;
                        if (IsAlkali(e))
                            count = 1 - v;
                        else if (IsAlkalineEarth(e) || e == 50 || e == 82)
                            count = 2 - v;
                        else if (e == 31 || e == 49)
                            count = 3 - v;
                        else
                            count = ElementValenceForSum(static_cast<std::uint16_t>(element), charge, v) - v;
                        count = std::max(count, 0);
                    }
                    // Unpaired or paired radical electrons use up places for hydrogens: a count of
                    // 3 drops to 2 for radical 2, and to 1 for radical 1 or 3.
                    if (node.radical == 2)
                        count = std::max(count - 1, 0);
                    else if (node.radical == 1 || node.radical == 3)
                        count = std::max(count - 2, 0);
                    node.numHydrogens = static_cast<std::uint16_t>(count);
                }
                // With hShow 0 the count stays on the node but is left out of the text.
                if (record.hShow != 0) {
                    std::string hydrogens;
                    if (node.numHydrogens >= 1) hydrogens = "H";
                    if (node.numHydrogens >= 2) hydrogens += std::to_string(node.numHydrogens);
                    // Display 4 stacks the hydrogens on a line above the symbol and 5 on a line
                    // below; otherwise they follow it, as in CH3.
                    if (node.labelDisplay == 4)
                        label = hydrogens + '\r' + label;
                    else if (node.labelDisplay == 5)
                        label = label + '\r' + hydrogens;
                    else
                        label += hydrogens;
                }
                shown = true;
            }
        }
        // 5. Polymer bead.
        if (label == "Pol") {
            node.nodeType = 12;
            node.externalConnectionType = 3;
        } else if (!label.empty()) {
            // 6. Label text.
            std::string isotopeDigits, tail;
            if (shown) {
                std::string head;
                // D and T already name the mass, so they take no isotope digits.
                if (label == "D" && node.element == 1 && node.isotope == 2)
                    head = "D";
                else if (label == "T" && node.element == 1 && node.isotope == 3)
                    head = "T";
                else {
                    if (node.isotope > 0) isotopeDigits = std::to_string(node.isotope);
                    head = isotopeDigits + label;
                }
                // A single charge shows only its sign, a double one reads 2+ or 2-.
                if (std::abs(charge) > 1) tail = std::to_string(std::abs(charge));
                if (charge > 0)
                    tail += '+';
                else if (charge < 0)
                    tail += '-';
                // 0x95 is the bullet in Windows-1252, so the label text is in that encoding and
                // not UTF-8.
                if (node.radical == 2)
                    tail += '\x95';
                else if (node.radical == 1 || node.radical == 3)
                    tail += ':';
                label = head + tail;
            }
            // Must come before any run is made, since runs store character positions in the final
            // text.
            label.erase(std::remove(label.begin(), label.end(), '^'), label.end());
            std::uint16_t font = m_document->labelStyle.font, face = m_document->labelStyle.face,
                          size = m_document->labelStyle.size;
            if (record.font) {
                font = static_cast<std::uint16_t>(FontIndex(record.font));
                face = static_cast<std::uint16_t>(record.font->style | 0x60);
                size = SketchU16(record.font->size * 2);
            }
            const auto color = static_cast<std::uint16_t>(record.color == -1 ? 0 : record.color);
            std::vector<PLXStyleRun> runs;
            auto run = [&](std::size_t start, std::uint16_t runFace) {
                runs.push_back(PLXStyleRun{static_cast<std::uint16_t>(start), font, runFace, size, color});
            };
            // For 13CH3+ the runs start at 0 (raised digits), 2 (normal face) and, from the tail
            // step below, 5 (raised sign).
            if (!isotopeDigits.empty()) run(0, 0x40);
            if (record.font || !isotopeDigits.empty()) run(isotopeDigits.size(), face);
            bool subscript = false, superscript = false;
            for (;;) {
                const std::size_t s = label.find("\\s"), S = label.find("\\S"), n = label.find("\\n");
                // npos is the largest size_t, so a missing escape never wins the minimum and the
                // leftmost one present is handled first.
                const std::size_t at = std::min({s, S, n});
                if (at == std::string::npos) break;
                // Text ahead of the first escape needs a run of its own, or it would have no
                // style.
                if (runs.empty() && at > 0) run(0, face);
                if (at == n) {
                    run(at, static_cast<std::uint16_t>(face ^ 0x60));
                    subscript = superscript = false;
                } else if (at == s) {
                    // The same escape switches the style on and off again. In CO\s2 the run starts
                    // at 2, and erasing the two escape characters below moves the digit to exactly
                    // that position.
                    run(at, subscript ? face : 0x20);
                    subscript = !subscript;
                } else {
                    run(at, superscript ? face : 0x40);
                    superscript = !superscript;
                }
                label.erase(at, 2);
            }
            // Measured from the end because the escapes are gone by now and the tail is still the
            // last part of the label. A lone colon stays in the normal face.
            if (!tail.empty() && tail != ":" && label.size() >= tail.size())
                run(label.size() - tail.size(), 0x40);
            auto text = std::make_unique<PLXText>(NextID());
            text->text.text = label;
            text->text.runs = std::move(runs);
            text->color = color;
            text->Set(PLXGraphicObject::kHasColor);
            node.AddChild(std::move(text));
        }
        // 7. Bond ordering.
        for (const MDLSketchObj* attachment : record.attachmentOrder)
            if (PLXObject* object = FirstObjectFor(attachment)) node.bondOrdering.push_back(object->GetID());
        // 8. Two-bond swap.
        if (record.swapTwoBonds && node.bonds.size() == 2)
            if (auto* parent = dynamic_cast<PLXGroupOrFragment*>(node.GetParent());
                parent && parent->connectionOrder.size() >= 2) {
                parent->connectionOrder[0] = node.bonds[0]->GetID();
                parent->connectionOrder[1] = node.bonds[1]->GetID();
                // Puts the larger ID first: bonds 7 and 9 are stored as 9, 7.
                if (parent->connectionOrder[0] < parent->connectionOrder[1])
                    std::swap(parent->connectionOrder[0], parent->connectionOrder[1]);
            }
    }
}
