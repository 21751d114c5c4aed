// Attribute tags shared by the exchange objects that carry drawing styles (documents, graphic objects and
// the object classes built on them).
#pragma once

#include <cstdint>

namespace plxtag {

enum : std::uint16_t {
    kBoundingBox = 0x0204,
    kLabelStyle = 0x080A,
    kCaptionStyle = 0x080B,
    kLabelFont = 0x081A,
    kCaptionFont = 0x081B,
    kLabelSize = 0x081C,
    kCaptionSize = 0x081D,
    kLabelFace = 0x081E,
    kCaptionFace = 0x081F,
    kLabelColor = 0x0820,
    kCaptionColor = 0x0821,
    kHashSpacing = 0x0809,
    kMarginWidth = 0x0808,
    kLineWidth = 0x0807,
    kBoldWidth = 0x0806,
    kBondLength = 0x0805,
    kBondSpacing = 0x0804,
    kBondSpacingAbs = 0x0822,
    kChainAngle = 0x0803,
    kLabelJustification = 0x0823,
    kCaptionJustification = 0x080C,
    kLabelLineHeight = 0x0706,
    kCaptionLineHeight = 0x0707,
};

// Line heights: 0 "variable", 1 "auto".
constexpr std::int32_t kLineHeightVariable = 0;
constexpr std::int32_t kLineHeightAuto = 1;

} // namespace plxtag
