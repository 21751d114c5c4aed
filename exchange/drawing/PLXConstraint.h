// A 3D constraint (tag 0x801C, element "constraint"): a distance, angle or exclusion sphere between basis
// objects, with a minimum and a maximum.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "exchange/base/PLXGraphicObject.h"
#include "exchange/base/PLXValueLists.h"

class PLXConstraint : public PLXGraphicObject {
public:
    static constexpr std::uint16_t kTag = 0x801C;

    explicit PLXConstraint(std::uint32_t id) : PLXGraphicObject(kTag, id) {}
    PLXConstraint(const PLXConstraint& other) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override;
    void XMLWriteAttributes(std::ostream& out) const override;
    std::unique_ptr<PLXObject> Clone() const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    std::uint32_t constraintType = 0;    // 0x0B83 ConstraintType (constraint-type table)
    double constraintMin = 0;            // 0x0B84 ConstraintMin, always written
    double constraintMax = 0;            // 0x0B85 ConstraintMax, always written
    bool ignoreUnconnectedAtoms = false; // 0x0B86 IgnoreUnconnectedAtoms
    bool dihedralIsChiral = false;       // 0x0B87 DihedralIsChiral
    PLXIDList basisObjects;              // 0x0B82 BasisObjects
};
