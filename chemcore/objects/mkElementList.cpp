/*
 * Decides whether an element list is better written by what it leaves out, works out that
 * complement, and formats either form as symbols. The text function takes its members from the
 * list itself or from the excluded set and then runs one loop for both.
 */
#include "chemcore/objects/mkElementList.h"

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkCoreObjects.h"
#include "chemcore/objects/mkGlobals.h"
#include "chemcore/objects/mkSet.h"
#include "hvutil/PeriodicTable.h"
#include "hvutil/PseudoElementTable.h"

namespace {

constexpr int kLargeListThreshold = 108;
constexpr int kAnyHalogen = 222;
constexpr int kAnyHeteroatom = 223;
constexpr int kAnyMetal = 224;

} // namespace

bool mkIsLargeElementList(mkSet& list) {
    return list.Count() > kLargeListThreshold;
}

mkSet mkGetExcludedElements(const mkSet& list) {
    const bool halogens = list.IsMember(kAnyHalogen);
    const bool metals = list.IsMember(kAnyMetal);
    const bool any = list.IsMember(kAnyHeteroatom);
    mkSet allowed(list);
    // Resizing comes before the complement so that elements beyond a shorter list's end also count
    // as excluded. The class flags above are read from the original list, not from this resized
    // copy.
    allowed.Resize(kmkElementListSize);
    mkSet out = allowed.Complement();
    out.SetMember(0, false);
    out.RemoveFrom(kmkElementListSize);
    const mkGlobals& globals = mkGetGlobals();
    if (halogens) out.RemoveAll(globals.m_halogens);
    if (metals) out.RemoveAll(globals.m_metals);
    if (any) out.Clear();
    return out;
}

std::string mkElementListText(mkSet& list, bool allowNot, bool brackets) {
    const hvPseudoElementTable& pseudo = mkPseudoElements();
    hv::gPeriodicTable->EnsureLoaded();
    std::string text;
    mkSet members(list);
    // A list of 108 members is still written out; 109 members give the "NOT " form.
    if (allowNot && mkIsLargeElementList(list)) {
        text = "NOT ";
        members = mkGetExcludedElements(list);
    }
    if (brackets) text += '[';
    bool first = true;
    for (int z = members.Next(-1); z >= 0; z = members.Next(z)) {
        if (!first) text += ',';
        text += pseudo.GetSymbol(static_cast<std::uint32_t>(z));
        first = false;
    }
    if (brackets) text += ']';
    return text;
}
