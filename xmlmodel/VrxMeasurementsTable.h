// The "measurementsTable" element: the model's measurements, one row each, as four parallel lists. It has no
// binary form.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xmlmodel/VrxElementNames.h"
#include "xmlmodel/VrxObject.h"

class VrxMeasurementsTable : public VrxObject {
public:
    static constexpr std::uint16_t kTag = VrxTag::measurementsTable;

    explicit VrxMeasurementsTable(std::uint32_t id) : VrxObject(kTag, id) {}
    VrxMeasurementsTable(const VrxMeasurementsTable&) = default;

    void ReadAttribute(PLXDataSource&, std::uint16_t, std::uint32_t) override {}
    void WriteAttributes(PLXDataSink&) const override {}
    std::string XMLElementName() const override { return "measurementsTable"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;
    bool HandlesXMLAttribute(std::uint16_t id) const override;
    std::unique_ptr<PLXObject> Clone() const override {
        return std::make_unique<VrxMeasurementsTable>(*this);
    }
    void Accept(VrxObjectVisitor& visitor) override;

    std::vector<std::uint32_t> measureTableAtoms;  // four atom-element IDs per row, 0 filling shorter rows
    std::vector<double> measureTableActual;        // the measured value of each row
    std::vector<double> measureTableOptimal;       // the optimal value of each row
    std::vector<std::int32_t> measureTableVisible; // per row, non-zero when shown; may be empty
};
