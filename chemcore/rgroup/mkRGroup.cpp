// One R-group: its values with their tags and hydrogen codes, and their checks.
#include <stdexcept>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkValidation.h"
#include "chemcore/rgroup/mkRGroup.h"

namespace {

// A value made of a clip atom and a plain hydrogen stands for an explicit hydrogen.
bool IsClipAndHydrogen(const mkSuperatom& value) {
    // The clip atom may come first or second, so both orders are tried; a value with more than one
    // link or with any further atom does not qualify.
    const mkMolecule& inner = value.GetMolecule();
    if (value.NumLinks() != 1 || inner.GetNA() != 2) return false;
    const mkAtom* a0 = inner.GetAtom(0);
    const mkAtom* a1 = inner.GetAtom(1);
    if (!a0 || !a1) return false;
    if (a0->m_type == kmkElemConnectionPoint) return a1->IsPlainHydrogen();
    if (a1->m_type == kmkElemConnectionPoint) return a0->IsPlainHydrogen();
    return false;
}

} // namespace

mkRGroup::mkRGroup(std::int32_t attachCount) : m_attachCount(attachCount) {}

mkRGroup::mkRGroup(const mkRGroup& other) = default;

mkRGroup& mkRGroup::operator=(const mkRGroup& other) = default;

mkRGroup::~mkRGroup() = default;

// Runs without a molecule, so the values are checked on their own.
bool mkRGroup::IsValid() const {
    return mkObject::IsValid() && Validate(nullptr, kmkErrDest_Report);
}

std::int32_t mkRGroup::GetHCode(int i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= m_hCodes.size()) return kmkRValueHNotGiven;
    return m_hCodes[static_cast<std::size_t>(i)];
}

// The attachment check comes before any change, so a throw leaves the group as it was. A group
// with count 0 and no values takes the count of its first value.
int mkRGroup::AddValue(mkSuperatom& value, std::uint32_t tag, std::int32_t hCode, bool take) {
    const int links = value.NumLinks();
    if (links != m_attachCount) {
        if (m_attachCount != 0 || !m_values.empty())
            throw std::runtime_error("R-value has unexpected number of attachment points");
        m_attachCount = links;
    }
    const int index = GetNumValues();
    // The first value decides whether tags are mapped: tags 0, 7 leave the map empty, while 5, 7
    // give 5 to 0 and 7 to 1. For a repeated tag emplace keeps the earlier index.
    if (!m_tagToValue.empty() || (m_values.empty() && tag != 0)) m_tagToValue.emplace(tag, index);
    m_tags.push_back(tag);
    // Must run before the swap below, which empties the caller's value.
    if (hCode == kmkRValueHNotGiven && IsClipAndHydrogen(value)) hCode = kmkRValueExplicitH;
    m_hCodes.push_back(hCode);
    if (take) {
        m_values.emplace_back();
        m_values.back().Swap(value);
    } else {
        m_values.push_back(value);
    }
    return index;
}

void mkRGroup::ClearValues() {
    m_values.clear();
    m_tags.clear();
    m_tagToValue.clear();
}

// The group comes by value, so the old contents go away with the temporary on return.
void mkRGroup::TakeContents(mkRGroup other) {
    std::swap(m_attachCount, other.m_attachCount);
    m_values.swap(other.m_values);
    m_tags.swap(other.m_tags);
    m_tagToValue.swap(other.m_tagToValue);
}

// Copies in either case, as the flag is not used. An empty source returns early and leaves the tag
// map intact; otherwise the map is emptied and later AddValue calls do not refill it, because the
// group already has values.
void mkRGroup::AppendValues(const mkRGroup& other, bool) {
    if (other.m_values.empty()) return;
    m_values.insert(m_values.end(), other.m_values.begin(), other.m_values.end());
    m_tags.insert(m_tags.end(), other.m_tags.begin(), other.m_tags.end());
    m_tagToValue.clear();
}

// Stops at the first value with an error, so later values go unchecked; the result is then what
// mkDeliverError returns. A group without values passes.
bool mkRGroup::Validate(const mkMolecule* molecule, mkErrDest errors) const {
    for (const mkSuperatom& value : m_values) {
        // The check may repair nothing, so it runs on the value as it stands.
        mkValidationContext context(0, const_cast<mkMolecule*>(molecule), false, nullptr);
        const_cast<mkSuperatom&>(value).Validate(context, -1);
        if (context.HasErrors()) {
            // The error is detached from the context first, so the context no longer refers to it
            // once it is delivered.
            mkErr* error = context.errors;
            context.errors = nullptr;
            return mkDeliverError(errors, error);
        }
    }
    return true;
}
