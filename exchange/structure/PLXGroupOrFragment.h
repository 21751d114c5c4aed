// The common base of groups and fragments: a positioned object with a connection order, a sequence type and
// an integral flag. It has no tag of its own; the derived class gives it.
#pragma once

#include <cstdint>
#include <string>

#include "exchange/base/PLXGraphicObject.h"
#include "exchange/base/PLXValueLists.h"

class PLXGroupOrFragment : public PLXGraphicObject {
public:
    PLXGroupOrFragment(std::uint16_t tag, std::uint32_t id) : PLXGraphicObject(tag, id) {}
    PLXGroupOrFragment(const PLXGroupOrFragment& other) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    void XMLWriteAttributes(std::ostream& out) const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    PLXIDList connectionOrder;      // 0x0505 ConnectionOrder, written when non-empty
    std::uint32_t sequenceType = 0; // 0x0506 SequenceType (sequence-type table), written when non-zero
    bool integral = false;          // 0x1100 Integral, written when true
};
