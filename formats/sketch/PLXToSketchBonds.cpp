// Exchange bonds, texts and R-logic tables as sketch objects: bond orders, stereo, double-bond sides,
// spacings, query and reaction features (and the charges or valences a dative bond implies); texts as edit
// texts whose runs carry fonts, sizes, colours and the digit subscripts of formulas; R-logic entries with
// their R-group numbers.
#include <cctype>

#include "exchange/annotation/PLXRLogic.h"
#include "exchange/annotation/PLXRLogicItem.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXText.h"
#include "formats/sketch/PLXToSketchConverter.h"
#include "formats/text/InChI.h"
#include "hvutil/Elements.h"

namespace {

// The value record of an atom object, or null.
MDLSketchByte* ByteChild(MDLSketchObj& atom, std::int32_t code) {
    return dynamic_cast<MDLSketchByte*>(atom.FindChildByType(code));
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

// Both end atoms must already have numbers in this level. If either has none, false is returned
// before anything is appended, and the caller drops the object without using up a number. The
// dative case also changes records of the two atoms.
bool PLXToSketchConverter::ConvertBond(const PLXBond& bond, MDLSketchObj& object, SketchLevel& level) {
    std::int32_t first = level.Number(bond.beginNodeID), second = level.Number(bond.endNodeID);
    if (first < 0 || second < 0) return false;
    const std::int32_t display = bond.display;
    // Displays 4, 7, 10 and 12 share the stereo value of 3, 6, 9 and 11 below, so the direction
    // survives only in the order of the ends. Without the swap the mark would start at the wrong
    // atom.
    if (display == 4 || display == 7 || display == 10 || display == 12) std::swap(first, second);
    object.Append(std::make_unique<MDLSketchWordPair>(39, first, second));
    const PLXDocument& document = *m_document;
    if (document.lineWidth) object.Append(NewSketchByte(5, SketchUnitsFromFixed(*document.lineWidth)));
    if (bond.Has(PLXGraphicObject::kHasColor)) object.Append(ColorRecord(88, bond.color));
    std::int32_t t = MDLBondTypeFromPLXOrder(bond.order);
    // A dative bond has three outcomes: a first atom of sulfur, selenium, tellurium or polonium
    // makes it double; a metal bound to carbon changes only the carbon's records; any other pair
    // has its charges shifted, up on the first atom and down on the second.
    if (bond.order == 4096) {
        MDLSketchObj* a1 = level.numToObj.count(first) ? level.numToObj[first] : nullptr;
        MDLSketchObj* a2 = level.numToObj.count(second) ? level.numToObj[second] : nullptr;
        // An atom without a type record, or missing from the level, counts as carbon, so the metal
        // branch still has to test a2 for null.
        auto element = [](MDLSketchObj* atom) {
            const auto* type = atom ? dynamic_cast<const MDLSketchWord*>(atom->FindChildByType(23)) : nullptr;
            return type ? type->value : 6;
        };
        const std::int32_t e1 = element(a1), e2 = element(a2);
        if (e1 == 16 || e1 == 34 || e1 == 52 || e1 == 84) {
            t = 2;
        } else if (e2 == 6 && IsMetalElement(e1)) {
            if (a2) {
                if (MDLSketchByte* valence = ByteChild(*a2, 30))
                    valence->value = 3;
                else
                    a2->Append(NewSketchByte(30, 3));
                if (MDLSketchByte* charge = ByteChild(*a2, 27); charge && charge->value > 0) --charge->value;
            }
        } else {
            if (a1) {
                // A missing charge record counts as 16: one step up is written as 17, one step
                // down as 15. A first atom that already holds 17 goes to 18.
                if (MDLSketchByte* charge = ByteChild(*a1, 27))
                    ++charge->value;
                else
                    a1->Append(NewSketchByte(27, 17));
            }
            if (a2) {
                if (MDLSketchByte* charge = ByteChild(*a2, 27))
                    --charge->value;
                else
                    a2->Append(NewSketchByte(27, 15));
            }
        }
    }
    if (t != 1) object.Append(NewSketchByte(40, t));
    std::int32_t d = 0;
    bool wedge = false;
    switch (display) {
    case 1:
    case 2:
    case 13:
    case 14:
        d = 6;
        break;
    case 3:
    case 4:
        d = 6;
        wedge = true;
        break;
    case 5:
        d = 1;
        break;
    case 6:
    case 7:
    case 9:
    case 10:
        d = 1;
        wedge = true;
        break;
    case 8:
        d = t == 2 ? 3 : 4;
        break;
    case 11:
    case 12:
        d = t == 2 ? 3 : 4;
        wedge = true;
        break;
    default:
        break;
    }
    // Only type 1 bonds take every stereo value; other types take just 3, which displays 8, 11 and
    // 12 give on a double bond. Display 8 on a type 3 bond sets d to 4, and no record is written.
    if (d != 0 && (t == 1 || d == 3)) object.Append(NewSketchByte(41, d));
    if (display == 5 || display == 1) object.Append(NewSketchByte(82, 1));
    if (t == 2) {
        const std::int32_t position = bond.doublePosition;
        // Bit 256 makes no difference next to 1 or 2, but alone it gives 3. A position of 0 writes
        // no record.
        if (position == 256)
            object.Append(NewSketchByte(46, 3));
        else if (position == 1 || position == 257)
            object.Append(NewSketchByte(46, 1));
        else if (position == 2 || position == 258)
            object.Append(NewSketchByte(46, 2));
    }
    // Only the low 16 bits are used, divided by ten: 180 is written as 18.
    if (t >= 2 && document.bondSpacing)
        object.Append(NewSketchWord(207, (*document.bondSpacing & 0xFFFF) / 10));
    if (wedge && document.bondSpacing)
        object.Append(NewSketchWord(207, 3 * SketchUnitsFromFixed(document.boldWidth.value_or(0)) / 2));
    if (d == 6 && document.hashSpacing)
        object.Append(NewSketchWord(206, SketchUnitsFromFixed(*document.hashSpacing)));
    if (bond.topology == 1 || bond.topology == 2) object.Append(NewSketchByte(43, bond.topology));
    // Indexed by the participation value: 2 gives 4 and 6 gives 2. The range check below keeps
    // other values from reading outside the table.
    static constexpr std::int32_t kRxnCenter[] = {0, 1, 4, 8, 12, 15, 2};
    if (bond.rxnParticipation >= 1 && bond.rxnParticipation <= 6)
        object.Append(NewSketchByte(44, kRxnCenter[bond.rxnParticipation]));
    return true;
}

// Fills free texts as well as the data objects of stereo marks and chemical properties, so a
// change here shows in all three.
void PLXToSketchConverter::ConvertText(MDLSketchObj& object, const PLXText& text) {
    const PLXDocument& document = *m_document;
    object.Append(NewSketchPlain(8));
    const PLXRect& box = text.boundingBox;
    object.Append(MDLSketchRect::FromFixed(13, box.top, box.left, box.bottom, box.right));
    if (!text.text.runs.empty()) object.Append(ColorRecord(88, text.text.runs.front().color));
    auto edit = std::make_unique<MDLSketchEditText>(21);
    edit->text = text.text.text;
    edit->wordWrap = text.wordWrapWidth != 0 ? 1 : 0;
    edit->justification = text.justification;
    auto colorOf = [&](std::uint16_t index, MDLSketchEditRun& run) {
        if (index < document.colorTable.colors.size()) {
            const PLXColor& color = document.colorTable.colors[index];
            run.red = color.red, run.green = color.green, run.blue = color.blue;
        }
    };
    // Copied because a default run may have to be inserted, and the source text is const.
    std::vector<PLXStyleRun> runs = text.text.runs;
    bool defaultRun = false;
    if (!text.text.text.empty() && (runs.empty() || runs.front().start > 0)) {
        // Characters before the first run would not be written: they take a run in the caption style, or
        // the label style (Arial at 10 points without either).
        const PLXFontStyle& style = document.hasCaptionStyle ? document.captionStyle : document.labelStyle;
        const bool styled = document.hasCaptionStyle || document.hasLabelStyle;
        runs.insert(runs.begin(), PLXStyleRun{0, styled ? style.font : std::uint16_t(0xFFFF),
                                              styled ? style.face : std::uint16_t(0),
                                              styled ? style.size : std::uint16_t(200), 0});
        defaultRun = true;
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const PLXStyleRun& run = runs[i];
        MDLSketchEditRun sketchRun;
        sketchRun.start = run.start;
        // Only the inserted run falls back to Arial here; the text's own runs go through FontName.
        if (i == 0 && defaultRun && !document.fontTable.LookupFont(run.font))
            sketchRun.font = "Arial";
        else
            sketchRun.font = FontName(run.font);
        // Sizes are halved: the default 200 is written as 100.
        sketchRun.size = run.size / 2;
        colorOf(run.color, sketchRun);
        // The two bits together mean a formula, so the pair is tested before either bit alone.
        // Both give 0x20, 0x40 alone gives 8, and 0x20 alone gives 0x10.
        const bool formula = (run.face & 0x20) && (run.face & 0x40);
        sketchRun.face = run.face & 7;
        if (formula)
            sketchRun.face |= 0x20;
        else if (run.face & 0x40)
            sketchRun.face |= 8;
        else if (run.face & 0x20)
            sketchRun.face |= 0x10;
        edit->runs.push_back(sketchRun);
        if (!formula) continue;
        const std::size_t end = i + 1 < runs.size() ? runs[i + 1].start : text.text.text.size();
        const std::string& characters = text.text.text;
        // Starts a new run wherever digits and other characters meet, so that digits get the
        // subscript bit 0x10. In C6H12O6 runs are added at 1, 2, 3, 5 and 6, and 12 stays in one
        // piece. The first character keeps the run's own face, so the leading 2 of 2H2O is not
        // lowered. The second bound covers a next run that starts beyond the text.
        for (std::size_t p = std::size_t(run.start) + 1; p < end && p < characters.size(); ++p) {
            if (IsDigit(characters[p]) == IsDigit(characters[p - 1])) continue;
            MDLSketchEditRun split = sketchRun;
            split.start = static_cast<std::int32_t>(p);
            split.face = IsDigit(characters[p]) ? (sketchRun.face | 0x10) : (sketchRun.face & ~0x10);
            edit->runs.push_back(split);
        }
    }
    object.Append(std::move(edit));
}

void PLXToSketchConverter::ConvertRLogic(MDLSketchObj& object, const PLXRLogic& logic) {
    auto list = std::make_unique<MDLSketchRLogic>(50);
    // Names numbered by the container walk keep their numbers, and new ones go on from the table's
    // size: with two labels known, the next new name gets 3.
    auto next = static_cast<std::int32_t>(rgroupLabels.size()) + 1;
    std::vector<const PLXRLogicItem*> items;
    const auto [first, last] = logic.GetChildrenByTag(PLXRLogicItem::kTag);
    for (auto it = first; it != last; ++it)
        if (const auto* item = dynamic_cast<const PLXRLogicItem*>(it->second)) items.push_back(item);
    for (const PLXRLogicItem* item : items)
        for (const std::string* text : {&item->group, &item->ifThenGroup})
            if (!rgroupLabels.count(*text)) rgroupLabels[*text] = next++;
    for (const PLXRLogicItem* item : items)
        list->entries.emplace_back(item->group.empty() ? 0 : rgroupLabels[item->group], item->occurrence,
                                   item->restIsHydrogen ? 1 : 0,
                                   item->ifThenGroup.empty() ? 0 : rgroupLabels[item->ifThenGroup]);
    object.Append(std::move(list));
    const PLXRect& box = logic.boundingBox;
    object.Append(MDLSketchRect::FromFixed(13, box.top, box.left, box.bottom, box.right));
}
