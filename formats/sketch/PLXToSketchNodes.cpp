// One exchange node as a sketch atom: an element or special atom with its query and reaction features, a
// contracted label with or without its expansion, an element list (long ones as an R-group block), a
// reference to an R-group, an anonymous alternative group, or an attachment point.
#include <algorithm>
#include <cmath>

#include "exchange/drawing/PLXDocument.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXFragment.h"
#include "exchange/structure/PLXGroupOrFragment.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/structure/PLXText.h"
#include "formats/mdl/MDLAtomNumbers.h"
#include "formats/mdl/NodeHelpers.h"
#include "formats/sketch/PLXToSketchConverter.h"
#include "formats/sketch/ffTextError.h"
#include "hvutil/PeriodicTable.h"
#include "hvutil/TextUtil.h"

namespace {

// The match is exact and case-sensitive, and 0 means the label has no code. ConvertNode takes that
// 0 as the sign to try the node's element and then an R number.
std::int32_t AtomLabelCode(const std::string& label) {
    static const std::pair<const char*, std::int32_t> kCodes[] = {
        {"D", 104},   {"T", 105},   {"R", 106},   {"X", 107},   {"Gly", 108}, {"Ala", 109}, {"Val", 110},
        {"Leu", 111}, {"Ile", 112}, {"Ser", 113}, {"Thr", 114}, {"Asp", 115}, {"Asn", 116}, {"Glu", 117},
        {"Gln", 118}, {"Lys", 119}, {"Hyl", 120}, {"His", 121}, {"Arg", 122}, {"Phe", 123}, {"Tyr", 124},
        {"Trp", 125}, {"Thy", 126}, {"Cys", 127}, {"Cst", 128}, {"Met", 129}, {"Pro", 130}, {"Pol", 157},
        {"Q", 257},   {"A", 258},   {"*", 259},
    };
    for (const auto& [text, code] : kCodes)
        if (label == text) return code;
    return 0;
}

// The MDL code of a generic-list text: the special symbols only.
std::int32_t MDLAtomCode(const std::string& text) {
    // Numbers up to 103 count as no code, so a generic text that resolves to one of them gives 0
    // and the element list leaves it out.
    const std::int32_t code = AtomNumberFromSymbol(text);
    return code > 103 ? code : 0;
}

// The digit test comes first because a sign or a blank must not pass: "12" gives 12, while "-1",
// "1a" and the empty string are refused. `value` is left alone when the digit test fails.
bool IsStrictInteger(const std::string& text, int* value) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
           hv::TryParseInt(text, value);
}

// Null has three causes: no text child, more than one, or a single child that is not a PLXText.
// Callers that must tell these apart count the children themselves.
const PLXText* OnlyText(const PLXNode& node) {
    const auto [first, last] = node.GetChildrenByTag(kPLXTextTag);
    if (first == last || std::next(first) != last) return nullptr;
    return dynamic_cast<const PLXText*>(first->second);
}

// Types 6 to 9 index the table from 0, so 6 gives AA and 9 gives LGRP. Other types give null,
// which the caller must test before appending.
std::unique_ptr<MDLSketchObj> ContextRecord(std::int32_t externalConnectionType) {
    static constexpr const char* kContexts[] = {"AA", "DNA", "RNA", "LGRP"};
    if (externalConnectionType < 6 || externalConnectionType > 9) return nullptr;
    return NewSketchString(202, kContexts[externalConnectionType - 6]);
}

} // namespace

// Fills `atom` in a fixed order: number, font, the records of its type, then position and common
// values. False means the node is not to become an atom, though number and font records may
// already have been appended by then. Beyond `atom` it can add whole R-group blocks to the sketch,
// raise the object count and extend the two output lists. It throws ffTextError for a contracted
// label bonded to an attachment point.
bool PLXToSketchConverter::ConvertNode(
    const PLXNode& node, MDLSketchObj& atom, const PLXObject& container,
    std::vector<std::pair<const PLXFragment*, MDLSketchObj*>>& nicknameFragments,
    std::vector<const PLXNode*>& connectionPoints) {
    const PLXDocument& document = *m_document;
    // The table is global and loaded on demand, so this must come before the element lookups
    // below.
    hv::gPeriodicTable->EnsureLoaded();
    const hv::hvPeriodicTable& table = *hv::gPeriodicTable;
    auto units = [](std::int64_t v) { return SketchUnitsFromFixed(v); };
    // 1. Atom number.
    if (!node.atomNumber.empty()) {
        // The node's own setting wins over the document's, and a document without one shows the
        // number.
        const bool shown = node.Has(PLXGraphicObject::kHasShowAtomNumber)
                               ? node.showAtomNumber
                               : document.showAtomNumber.value_or(true);
        if (shown) atom.Append(NewSketchString(36, node.atomNumber));
    }
    // 2. Font.
    {
        std::string name;
        // Three separate markers record what the node's style supplies: this flag, a size of 0 and
        // a face of -1. They let the step below fill just the missing parts.
        bool named = false;
        std::int32_t size = 0;
        std::int32_t face = -1;
        const PLXText* only = OnlyText(node);
        const auto [textFirst, textLast] = node.GetChildrenByTag(kPLXTextTag);
        const bool exactlyOne = textFirst != textLast && std::next(textFirst) == textLast;
        PLXFontStyle style;
        bool hasStyle = false;
        // With exactly one text child the style comes from its first run, and a text without runs
        // gives no style even when the node has a label style. The node's label style counts only
        // when there are no texts or several.
        if (exactlyOne && only && !only->text.runs.empty()) {
            const PLXStyleRun& run = only->text.runs.front();
            style = PLXFontStyle{run.font, run.face, run.size, 0};
            hasStyle = true;
        } else if (!exactlyOne && node.Has(PLXGraphicObject::kHasLabelStyle)) {
            style = node.labelStyle;
            hasStyle = true;
        }
        if (hasStyle) {
            // Font 0xFFFF, size 0 and face 0 count as not given. Sizes are halved in whole
            // numbers, so 24 gives 12 and 25 also gives 12. Only the low three face bits are kept.
            if (style.font != 0xFFFF) name = FontName(style.font), named = true;
            if (style.size != 0) size = style.size / 2;
            if (style.face != 0) face = style.face & 7;
        }
        // One given part is enough for a font record, with the rest taken from the document's
        // label style. A run that names a font but has size 0 and face 0 gets that font with the
        // document's size and face. With nothing given, no record is written.
        if (named || size != 0 || face != -1) {
            if (!named) name = FontName(document.labelStyle.font);
            if (size == 0) size = document.labelStyle.size / 2;
            if (face == -1) face = document.labelStyle.face & 7;
            atom.Append(std::make_unique<MDLSketchFont>(11, name, size, face));
        }
    }
    // 3. Element label.
    std::string label = GetNodeLabelText(node);
    // A working copy: the rules below may change it to choose another case of the switch, while
    // node.nodeType keeps the stored type.
    std::int32_t type = node.nodeType;
    const bool hasElement = table.HasElementData(node.element);
    // The element's symbol replaces the label, except that D and T stay as written. A type 7 node
    // with an empty label takes its generic nickname instead. If neither applies the label is left
    // as it is.
    auto elementRule = [&] {
        if ((!label.empty() || type != 7) && hasElement && label != "D" && label != "T")
            label = table.GetElementByIndex(node.element).symbol;
        else if (type == 7 && label.empty())
            label = node.genericNickname;
    };
    // Such a node is written as a "Pol" atom through case 1 and so never reaches the attachment
    // point case. The neighbour loop near the end skips the same nodes for that reason.
    if (type == 12 && node.externalConnectionType == 3) {
        label = "Pol";
        type = 1;
    } else if (type == 13 && IsGenericAtomLabel(node.genericNickname)) {
        // These two types are tested before the generic label rule, so a generic label does not
        // turn them into type 1.
        label = node.genericNickname;
    } else if (type == 4 || type == 9) {
        elementRule();
    } else if (IsGenericAtomLabel(label)) {
        type = 1;
    } else {
        elementRule();
    }
    const std::int32_t charge = SketchIntegerCharge(node.charge);
    // Strips a charge from a generic label so that the code lookup can find it; the charge itself
    // is written from node.charge. If "A" is generic, "A+" and "A2-" both become "A", while "Ala"
    // stays because "la" is not a number. The characters \x96 and \x97 are the dashes of
    // Windows-1252. The length test keeps `rest` from being empty when its ends are read.
    if (type == 7 && node.charge != 0 && label.size() > 1 && IsGenericAtomLabel(label.substr(0, 1))) {
        std::string rest = label.substr(1);
        auto isSign = [](char c) { return c == '+' || c == '-' || c == '\x96' || c == '\x97'; };
        if (isSign(rest.front()))
            rest.erase(0, 1);
        else if (isSign(rest.back()))
            rest.pop_back();
        int ignored = 0;
        if (rest.empty() || hv::TryParseInt(rest, &ignored)) label = label.substr(0, 1);
    }
    // Looked up only now, since every rule above may still change the label.
    const std::int32_t code = AtomLabelCode(label);
    // 4. By type.
    switch (type) {
    case 0:
    case 4:
    case 5:
    case 6:
    case 10: {
        for (const PLXNode* neighbour : node.neighbours)
            if (neighbour && neighbour->nodeType == 12)
                throw ffTextError(
                    "Attachment points cannot be connected to contracted labels in MDL SKC and TGF files.",
                    -1, std::string());
        std::string alias = GetNodeLabelText(node);
        bool reversible = false;
        const PLXText* only = OnlyText(node);
        // Here the alias stays without a caret and record 235 is written ahead of it. In the other
        // cases CaretLabel works the attachment side into the alias.
        if (only && only->justification == -1 && node.labelDisplay == 0) {
            atom.Append(NewSketchPlain(235));
            reversible = true;
        } else {
            alias = CaretLabel(node, alias);
        }
        std::vector<const PLXFragment*> fragments;
        const auto [first, last] = node.GetChildrenByTag(kPLXFragmentTag);
        for (auto it = first; it != last; ++it)
            if (const auto* fragment = dynamic_cast<const PLXFragment*>(it->second))
                fragments.push_back(fragment);
        // Without a fragment there is no structure to nest, so the alias stands alone and no type
        // word 23 is written. `reversible` keeps record 235 from being added a second time here.
        if (fragments.empty()) {
            atom.Append(NewSketchString(25, alias));
            if (node.labelDisplay == 0 && !reversible) atom.Append(NewSketchPlain(235));
            break;
        }
        atom.Append(NewSketchWord(23, 272));
        atom.Append(NewSketchString(25, alias));
        if (node.labelDisplay == 0) atom.Append(NewSketchPlain(235));
        SketchLevel inner;
        std::unique_ptr<MDLSketchObj> begin = NewLevel(inner);
        for (const PLXFragment* fragment : fragments) {
            // The fragments share one record and one count, so their objects end up in the same
            // level. Each has its own empty ID maps, so a lookup in one fragment cannot find an
            // object of another.
            SketchLevel fragmentLevel{inner.target, inner.counter, {}, {}};
            ConvertContainer(*fragment, fragmentLevel, true, nullptr);
            // Pairs the fragment with the atom that stands for it, for the caller. The pointer is
            // only valid while the atom lives.
            nicknameFragments.emplace_back(fragment, &atom);
        }
        // Record 20 is the last child of every level built in this function, so it must follow all
        // the objects.
        begin->Append(NewSketchPlain(20));
        // A bonded label carries its expansion directly. Only a label without neighbours goes on
        // to the wrapper below.
        if (!node.neighbours.empty()) {
            atom.Append(std::move(begin));
            break;
        }
        // A free-standing nickname: its structure as a molecule beside a superatom S-group.
        auto molecule = NewSketchObject(12);
        molecule->Append(NewSketchByte(59, 3));
        molecule->Append(std::move(begin));
        AddDefaultRxnAtch(*molecule);
        SketchLevel outer;
        std::unique_ptr<MDLSketchObj> wrapper = NewLevel(outer);
        wrapper->Append(std::move(molecule));
        // The molecule and the S-group are appended without Register, so the count is kept by
        // hand: 1 for the molecule, then 2 with the S-group.
        outer.counter->value = 1;
        auto sgroup = NewSketchObject(34);
        sgroup->Append(NewSketchString(52, CaretLabel(node, GetNodeLabelText(node))));
        sgroup->Append(NewSketchByte(54, 2));
        sgroup->Append(NewSketchPlain(61));
        auto attachments = std::make_unique<MDLSketchSGroupNewAtch>();
        attachments->count1 = 1;
        attachments->count2 = 0;
        attachments->entries.emplace_back(-1, 0, 0, 0, 1);
        sgroup->Append(std::move(attachments));
        if (auto context = ContextRecord(node.externalConnectionType)) sgroup->Append(std::move(context));
        ++outer.counter->value;
        wrapper->Append(std::move(sgroup));
        wrapper->Append(NewSketchPlain(20));
        atom.Append(std::move(wrapper));
        break;
    }
    case 1:
    case 7:
    case 13: {
        // The label as the node's text gives it. `label` may by now hold the element's symbol
        // instead, so the tests for a labelled carbon and for an H need this one.
        const std::string nodeLabel = GetNodeLabelText(node);
        int rgroup = 0;
        // The first match decides: a special code, then an element other than carbon, then an R
        // with digits. A plain carbon gets no type word at all. "R12" gives 12 * 1000 + 275 =
        // 12275. The limit keeps the product within 32 bits, as 2147482 gives 2147482275.
        if (code != 0) {
            atom.Append(NewSketchWord(23, code));
            atom.Append(NewSketchString(232, label));
        } else if (node.element != 6 && hasElement) {
            atom.Append(NewSketchWord(23, node.element));
            atom.Append(NewSketchString(232, table.GetElementByIndex(node.element).symbol));
        } else if (label.size() >= 2 && label[0] == 'R' && IsStrictInteger(label.substr(1), &rgroup) &&
                   rgroup <= 2147482) {
            atom.Append(NewSketchWord(23, rgroup * 1000 + 275));
        }
        const bool carbonLabel = type != 7 && node.element == 6 && !nodeLabel.empty();
        if (!node.atomNumber.empty() && node.Has(PLXGraphicObject::kHasShowAtomNumber) &&
            !node.showAtomNumber)
            atom.Append(NewSketchWord(37, carbonLabel ? 28 : 8));
        else
            atom.Append(NewSketchWord(37, carbonLabel ? 24 : 4));
        // Text such as "OH" sets the value, while a lone "H" is the atom itself and does not.
        if (nodeLabel != "H" && nodeLabel.find('H') != std::string::npos) atom.Append(NewSketchByte(98, 3));
        // The offset of 16 keeps negative charges storable: -1 gives 15 and +1 gives 17.
        if (node.charge != 0) atom.Append(NewSketchByte(27, charge + 16));
        if (node.radical != 0) atom.Append(NewSketchByte(28, RadicalCode(node.radical)));
        // The value is the distance from the main isotope's mass plus 19.5, so isotope 13 over a
        // main mass of 12 hands 20.5 to SketchI32. D and T are left out because they have codes of
        // their own. The lookup must match the whole label, so a label that only starts with a
        // symbol gets no isotope record.
        if (node.isotope != 0 && label != "D" && label != "T") {
            std::size_t matched = 0;
            const std::int32_t element = table.LookupSymbol(label, &matched, true);
            if (element != 0 && matched == label.size() && table.HasElementData(element)) {
                const double main = hv::hvElement::GetMainIsotopeMass(
                    &table.GetElementByIndex(static_cast<std::uint32_t>(element)));
                atom.Append(NewSketchByte(29, SketchI32(node.isotope - main + 19.5)));
            }
        }
        if (node.abnormalValence) {
            // A valence outside 1 to 15 is stored as 15, and that includes zero.
            std::int32_t valence = GetNodeValence(node, true);
            if (valence <= 0 || valence > 15) valence = 15;
            atom.Append(NewSketchByte(30, valence));
        }
        if (node.unsaturatedBonds == 2) atom.Append(NewSketchPlain(35));
        if (node.implicitHydrogens) atom.Append(NewSketchPlain(34));
        if (node.hydrogenDotOrDash == 0x042E || node.hydrogenDotOrDash == 0x042F) {
            atom.Append(NewSketchByte(38, node.hydrogenDotOrDash == 0x042E ? 5 : 6));
            if (document.lineWidth) atom.Append(NewSketchWord(225, units(*document.lineWidth) * 5));
        }
        // Counts 0 and 1 are stored as 255 and 254, and 2 to 4 as themselves. Any other count
        // writes no record.
        if (node.ringBondCount == 0)
            atom.Append(NewSketchByte(31, 255));
        else if (node.ringBondCount == 1)
            atom.Append(NewSketchByte(31, 254));
        else if (node.ringBondCount >= 2 && node.ringBondCount <= 4)
            atom.Append(NewSketchByte(31, node.ringBondCount));
        const std::int32_t n = node.substituentValue;
        // Zero has its own value under each restriction, 1 here and 2 below. Here a positive count
        // is reduced by the bonds already drawn: 4 with two neighbours gives 4 - 2 + 3 = 5. Below,
        // 1 to 6 become 4 to 9 and larger counts stay at 9. Negative counts write nothing.
        if (node.substituentRestriction == 0x0423) {
            if (n == 0)
                atom.Append(NewSketchByte(32, 1));
            else if (n > 0)
                atom.Append(NewSketchByte(32, n - static_cast<std::int32_t>(node.neighbours.size()) + 3));
        } else if (node.substituentRestriction == 0x0435 || node.substituentRestriction == 0x0436) {
            if (n == 0)
                atom.Append(NewSketchByte(32, 2));
            else if (n >= 1 && n <= 6)
                atom.Append(NewSketchByte(32, n + 3));
            else if (n > 6)
                atom.Append(NewSketchByte(32, 9));
        }
        if (const auto mapped = atomMapNumbers.find(node.GetID()); mapped != atomMapNumbers.end())
            atom.Append(NewSketchWord(96, mapped->second));
        if (node.rxnStereo == 1 || node.rxnStereo == 2) atom.Append(NewSketchByte(80, node.rxnStereo));
        if (node.rxnChange) atom.Append(NewSketchPlain(79));
        break;
    }
    case 2: {
        // An empty list adds no type record, but the atom still gets its position and common
        // values.
        if (node.elementList.empty()) break;
        std::vector<std::int32_t> codes(node.elementList.begin(), node.elementList.end());
        for (const std::string& generic : node.genericList)
            if (const std::int32_t c = MDLAtomCode(generic)) codes.push_back(c);
        // Up to five codes fit in the atom itself, as a counted list with a readable text. Codes 7
        // and 8 read "[N, O]", or "NOT [N, O]" when negated.
        if (codes.size() <= 5) {
            atom.Append(NewSketchWord(23, node.listNegated ? 271 : 270));
            auto list = std::make_unique<MDLSketchCountedWords>(24);
            list->values = codes;
            atom.Append(std::move(list));
            std::string symbol = node.listNegated ? "NOT [" : "[";
            for (std::size_t i = 0; i < codes.size(); ++i)
                symbol += (i ? ", " : "") + AtomSymbolFromNumber(codes[i]);
            atom.Append(NewSketchString(232, symbol + "]"));
            break;
        }
        // Six or more: an R-group whose members are one atom each.
        auto group = NewSketchObject(12);
        group->Append(NewSketchByte(59, 2));
        SketchLevel block;
        std::unique_ptr<MDLSketchObj> begin = NewLevel(block);
        // The children are appended without Register, so the count is set in advance: one object
        // per code plus the ID object, which makes 7 for six codes.
        block.counter->value = static_cast<std::int32_t>(codes.size()) + 1;
        const std::int32_t number = RegisterRGroup(node.GetID(), begin.get());
        atom.Append(NewSketchWord(23, number * 1000 + 275));
        auto id = NewSketchObject(17);
        // The label's box; a list without a label text takes the node's own box.
        const PLXText* first = nullptr;
        if (const auto [textFirst, textLast] = node.GetChildrenByTag(kPLXTextTag); textFirst != textLast)
            first = dynamic_cast<const PLXText*>(textFirst->second);
        const PLXGraphicObject& boxOwner = first ? static_cast<const PLXGraphicObject&>(*first) : node;
        const PLXRect& box = boxOwner.boundingBox;
        id->Append(MDLSketchRect::FromFixed(13, box.top, box.left, box.bottom, box.right));
        id->Append(NewSketchByte(49, number));
        begin->Append(std::move(id));
        for (std::int32_t c : codes) {
            auto member = NewSketchObject(12);
            SketchLevel memberLevel;
            std::unique_ptr<MDLSketchObj> memberBegin = NewLevel(memberLevel);
            // Each member is a level of its own holding a single atom. All of them take the
            // position of the list node, so they start out on top of each other.
            memberLevel.counter->value = 1;
            auto memberAtom = NewSketchObject(33);
            memberAtom->Append(NewSketchWord(23, c));
            memberAtom->Append(NewSketchString(232, AtomSymbolFromNumber(c)));
            memberAtom->Append(NewSketchWord(37, 4));
            if (node.Has(PLXGraphicObject::kHasPosition)) {
                memberAtom->Append(
                    std::make_unique<MDLSketchFloatPair>(22, units(node.position.x), units(node.position.y)));
                if (node.Has(PLXGraphicObject::kHasPosition3D))
                    memberAtom->Append(std::make_unique<MDLSketchFloat>(78, units(node.position3D.z)));
            }
            if (document.marginWidth) memberAtom->Append(NewSketchWord(208, units(*document.marginWidth)));
            memberAtom->Append(NewSketchByte(53, 1));
            if (document.bondLength) memberAtom->Append(NewSketchWord(224, units(*document.bondLength)));
            memberBegin->Append(std::move(memberAtom));
            memberBegin->Append(NewSketchPlain(20));
            member->Append(std::move(memberBegin));
            begin->Append(std::move(member));
        }
        // The raw pointer is taken before the move below empties `begin`. It stays usable because
        // moving a unique_ptr does not move the record, which the sketch then owns.
        rgroupBlocks.push_back(begin.get());
        begin->Append(NewSketchPlain(20));
        group->Append(std::move(begin));
        sketch.Append(std::move(group));
        // The block goes to the top of the sketch, not into the atom, so the overall count is
        // raised by hand. objectCount must therefore be set before any node is converted.
        ++objectCount->value;
        break;
    }
    case 8: {
        auto group = NewSketchObject(12);
        group->Append(NewSketchByte(59, 2));
        SketchLevel block;
        std::unique_ptr<MDLSketchObj> begin = NewLevel(block);
        // The node itself is the container here, so its alternatives become the objects of the
        // R-group block. The atom keeps only a reference to that group.
        ConvertContainer(node, block, true, nullptr);
        ++objectCount->value;
        begin->Append(NewSketchPlain(20));
        rgroupBlocks.push_back(begin.get());
        group->Append(std::move(begin));
        // The registration needs group.get(), so it must come before `group` is moved into the
        // sketch.
        atom.Append(NewSketchWord(23, RegisterRGroup(node.GetID(), group.get()) * 1000 + 275));
        sketch.Append(std::move(group));
        break;
    }
    case 9:
        if (node.altGroupID < 1) {
            atom.Append(NewSketchString(25, CaretLabel(node, label)));
            if (node.labelDisplay == 0) atom.Append(NewSketchPlain(235));
        } else {
            // Only the number is needed here, so no target is passed. A number is fixed at the
            // first registration of an ID, so every reference to the group agrees.
            atom.Append(NewSketchWord(23, RegisterRGroup(node.altGroupID, nullptr) * 1000 + 275));
        }
        break;
    case 12: {
        // An attachment point becomes an object only inside a node that is not of type 8.
        // Elsewhere it is dropped, and the atom bonded to it carries the flags of byte 53 instead,
        // under the opposite test further down.
        const auto* owner = dynamic_cast<const PLXNode*>(container.GetParent());
        if (!owner || owner->nodeType == 8) return false;
        connectionPoints.push_back(&node);
        break;
    }
    default:
        return false;
    }
    // 5. Position and common values.
    const PLXNode* placed = &node;
    // A node without a position borrows one from the container if that is a node, else from the
    // container's parent. An atom inside a label's fragment thus falls back to the place of the
    // label. If neither has one, no coordinates are written.
    if (!node.Has(PLXGraphicObject::kHasPosition)) {
        placed = dynamic_cast<const PLXNode*>(&container);
        if (!placed) placed = dynamic_cast<const PLXNode*>(container.GetParent());
    }
    if (placed && placed->Has(PLXGraphicObject::kHasPosition)) {
        atom.Append(
            std::make_unique<MDLSketchFloatPair>(22, units(placed->position.x), units(placed->position.y)));
        if (placed->Has(PLXGraphicObject::kHasPosition3D))
            atom.Append(std::make_unique<MDLSketchFloat>(78, units(placed->position3D.z)));
    }
    if (node.Has(PLXGraphicObject::kHasColor)) atom.Append(ColorRecord(88, node.color));
    if (document.marginWidth) atom.Append(NewSketchWord(208, units(*document.marginWidth)));
    const auto* group = dynamic_cast<const PLXGroupOrFragment*>(&container);
    const auto* groupOwner = group ? dynamic_cast<const PLXNode*>(group->GetParent()) : nullptr;
    // Bit 1 marks the first attachment point and bit 2 the second. With a connection order, the
    // neighbour's place in it decides, and neighbours from the third place on set nothing. Without
    // an order the sequence of the neighbours decides: one point gives 1, two or more give 3.
    if (group && (!groupOwner || groupOwner->nodeType == 8)) {
        std::int32_t f = 0;
        bool firstSeen = false;
        for (const PLXNode* neighbour : node.neighbours) {
            if (!neighbour || neighbour->nodeType != 12 || neighbour->externalConnectionType == 3) continue;
            const PLXIDList& order = group->connectionOrder;
            if (!order.empty()) {
                if (neighbour->GetID() == order[0]) f |= 1;
                if (order.size() > 1 && order[1] == neighbour->GetID()) f |= 2;
            } else {
                f = firstSeen ? (f | 2) : 1;
                firstSeen = true;
            }
        }
        if (f != 0) {
            atom.Append(NewSketchByte(53, f));
            if (document.bondLength) atom.Append(NewSketchWord(224, units(*document.bondLength)));
        }
    }
    return true;
}
