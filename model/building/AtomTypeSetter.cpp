#include "model/building/AtomTypeSetter.h"

#include "model/containers/ConnectionTable.h"
#include "model/objects/Atom.h"

AtomTypeSetter::AtomTypeSetter(ConnectionTable& model) : m_model(model) {}

AtomTypeSetter::~AtomTypeSetter() = default;

bool AtomTypeSetter::MatchesAtom(const Atom*, const AtomTypingInfo&, const AtomTypeEntry*, bool) { return false; }

bool AtomTypeSetter::IsBetterType(const Atom*, const AtomTypeEntry*, const AtomTypeEntry*, const AtomTypeEntry*,
                                  const AtomTypeEntry*, const AtomTypeEntry*, std::int16_t, std::int16_t,
                                  std::uint8_t& tie) {
    tie = 0;
    return false;
}

ErrCode AtomTypeSetter::RectifyAtomTypes(std::int32_t, bool, bool, bool, bool, std::uint8_t& changed) {
    changed = 0;
    return 0;
}
