// A group of drawn objects (tag 0x8002, element "group"): its children are the grouped objects.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "exchange/structure/PLXGroupOrFragment.h"

class PLXGroup : public PLXGroupOrFragment {
public:
    static constexpr std::uint16_t kTag = 0x8002;

    explicit PLXGroup(std::uint32_t id) : PLXGroupOrFragment(kTag, id) {}
    PLXGroup(const PLXGroup& other) = default;

    std::string XMLElementName() const override;
    std::unique_ptr<PLXObject> Clone() const override;
};
