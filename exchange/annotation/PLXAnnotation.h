// A keyword and a content text attached to a drawing (tag 0x802B, element "annotation").
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "exchange/base/PLXObject.h"
#include "exchange/base/PLXTypes.h"

// Holds two texts beside what PLXObject keeps. Clone goes through the defaulted copy constructor,
// so a member added here is copied without more code, but the two readers and two writers each
// need a line for it.
class PLXAnnotation : public PLXObject {
public:
    static constexpr std::uint16_t kTag = 0x802B;

    // In each initialiser the name inside the parentheses is the parameter, not the member it
    // hides.
    explicit PLXAnnotation(std::uint32_t id, std::string keyword = {}, std::string content = {})
        : PLXObject(kTag, id), keyword(std::move(keyword)), content(std::move(content)) {}
    PLXAnnotation(const PLXAnnotation&) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override { return "annotation"; }
    void XMLWriteAttributes(std::ostream& out) const override;
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<PLXAnnotation>(*this); }
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    PLXString keyword; // 0x1500
    PLXString content; // 0x1501
};
