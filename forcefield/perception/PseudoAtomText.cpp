/*
 * Turns core atoms that are no element into text and back again, so that the text alone can carry
 * list, label, pseudo element and map number. PseudoAtomText picks the text by a fixed precedence,
 * and CoreAtomOfPseudoText takes it apart in reverse, map suffix first, then the list form, then
 * symbols, with the label atom as the last resort. Both load the periodic table before any symbol
 * is looked up.
 */
#include "forcefield/perception/PseudoAtomText.h"

#include <cstdint>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkCoreObjects.h"
#include "chemcore/objects/mkElementList.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkSet.h"
#include "hvutil/PeriodicTable.h"
#include "hvutil/PseudoElementTable.h"

namespace {

constexpr std::int32_t kLastElement = 118;
constexpr std::int32_t kLabelAtom = 229;
constexpr std::int32_t kCutoffAtom = 234;

// A list that mkIsLargeElementList accepts is written by what it leaves out, which keeps the text
// short. Members outside 1 to 118 are skipped, so the set {6, 7, 8} gives "[C,N,O]".
std::string ListText(const mkQueryAtom& query) {
    mkSet allowed(query.m_qTypes);
    const bool excluding = mkIsLargeElementList(allowed);
    const mkSet written = excluding ? mkGetExcludedElements(allowed) : allowed;
    std::string text = excluding ? "[!" : "[";
    bool first = true;
    for (int e = written.Next(); e >= 0; e = written.Next(e)) {
        if (e < 1 || e > kLastElement) continue;
        if (!first) text += ',';
        text += hv::gPeriodicTable->GetSymbol(static_cast<std::uint32_t>(e));
        first = false;
    }
    return text + "]";
}

// The elements a list text names ("[C,N,O]", "[!F,Cl]"); false when it names none or names no element.
bool ParseListText(const std::string& body, mkSet& list) {
    const bool excluding = !body.empty() && body[0] == '!';
    mkSet named(kmkElementListSize);
    std::size_t at = excluding ? 1 : 0;
    // The bound is inclusive so that the piece after a final comma is looked up too and not
    // silently dropped. For "C,N" the pieces start at 0 and 2, then at becomes 4 and the loop
    // ends.
    while (at <= body.size()) {
        const std::size_t comma = std::min(body.find(',', at), body.size());
        const std::int32_t e = hv::gPeriodicTable->GetAtomicNumber(body.substr(at, comma - at));
        if (e < 1 || e > kLastElement) return false;
        named.SetMember(e);
        at = comma + 1;
    }
    list = excluding ? mkGetExcludedElements(named) : named;
    return !list.IsEmpty();
}

} // namespace

std::string PseudoAtomText(const mkAtom& atom) {
    if (atom.m_type >= 1 && atom.m_type <= kLastElement) return {};
    hv::gPeriodicTable->EnsureLoaded();
    std::string text;
    // The list comes before the label, so a query list that also has a label is written by its
    // elements. IsQuery guards the cast below.
    if (atom.m_type == kmkElemList && atom.IsQuery())
        text = ListText(static_cast<const mkQueryAtom&>(atom));
    else if (!atom.m_label.empty())
        text = atom.m_label;
    else if (atom.m_type == kCutoffAtom)
        text = "*";
    else if (hvPseudoElementTable::IsPseudoNumber(static_cast<std::uint32_t>(atom.m_type)))
        text = mkPseudoElements().GetSymbol(static_cast<std::uint32_t>(atom.m_type));
    // An empty result means "element" to the caller, so an atom without label or symbol must still
    // get some text.
    if (text.empty()) text = "*";
    if (atom.m_mapNumber > 0) text += ":" + std::to_string(atom.m_mapNumber);
    return text;
}

mkAtom* CoreAtomOfPseudoText(const std::string& text, double x, double y, double z) {
    if (text.empty()) return nullptr;
    hv::gPeriodicTable->EnsureLoaded();
    std::string base = text;
    std::int32_t map = 0;
    // Only one to five digits after the last colon count as a map number, which keeps std::stoi
    // within range. "R:4" gives base "R" and map 4; any other suffix stays part of the base.
    if (const std::size_t colon = text.rfind(':');
        colon != std::string::npos && colon > 0 && colon + 1 < text.size() && colon + 7 > text.size() &&
        text.find_first_not_of("0123456789", colon + 1) == std::string::npos) {
        base = text.substr(0, colon);
        map = std::stoi(text.substr(colon + 1));
    }
    mkAtom* atom = nullptr;
    mkSet list(kmkElementListSize);
    // A bracketed text whose names don't all resolve to elements falls through and ends as a
    // label, unless it is a pseudo symbol.
    if (base.size() > 2 && base.front() == '[' && base.back() == ']' &&
        ParseListText(base.substr(1, base.size() - 2), list)) {
        auto* query = new mkQueryAtom(kmkElemList);
        query->SetElementList(list);
        query->XYZ() = Point3D(x, y, z);
        atom = query;
    } else if (base == "*") {
        atom = mkNewAtom(kCutoffAtom, x, y, z);
    } else if (const std::int32_t pseudo = mkPseudoElements().GetNumber(base);
               hvPseudoElementTable::IsPseudoNumber(static_cast<std::uint32_t>(pseudo)) &&
               pseudo != kmkElemList && pseudo != kLabelAtom) {
        atom = mkNewAtom(pseudo, x, y, z);
    } else {
        // An R-group atom ("R1"), a plain "R" or any other label: the label atom, named by the text.
        atom = mkNewAtom(kLabelAtom, x, y, z);
        atom->m_label = base;
    }
    atom->m_mapNumber = map;
    return atom;
}
