// The working pieces a label expansion or compound insertion shares: taking over the atoms that go with
// the replaced ones, and the order key of the label builders that makes new atoms follow the atoms they
// stand for.
#pragma once

#include <cstdint>
#include <vector>

#include "model/building/CalcSortBuilder.h"

class ConnectionTable;

// The label builders' order key for an atom at list position `index`: (65535 - index) x 8192, held at 0
// for positions from 65535 on (and at the top for a negative position) so that it never wraps.
std::uint32_t LabelOrderKey(std::int32_t index);

class LabelExpansionContext {
public:
    explicit LabelExpansionContext(ConnectionTable& model) : m_model(model) {}

    // Passes over the leading entries of `attachTo` whose atoms still have bonds; from the first entry
    // whose atom has none, every remaining entry is appended to `replaced` and its atom marked for
    // deletion, and `attachTo` is cut back to the entries passed over. Atoms that hung only on the replaced
    // atoms (a hydrogen on a replaced carbon) so go with them. Every call starts at the list's head.
    // Indices outside the model are dropped.
    void MarkReplacedAtoms(std::vector<std::int32_t>& replaced, std::vector<std::int32_t>& attachTo);

private:
    ConnectionTable& m_model;
};

// The ordering of atoms made by a label expansion: atoms that stay come before atoms being replaced,
// new atoms follow the order of the atoms they stand for (or, with labelOrder, their own list order),
// and an atom of the same label unit as the atom proposing it is preferred, more so when that atom
// already has placed neighbours of the unit.
class CalcSortExpandLabelBuilder : public CalcSortBuilder {
public:
    using CalcSortBuilder::CalcSortBuilder;
    std::uint32_t GetPriority(Atom* atom, Atom* from) override;
};
