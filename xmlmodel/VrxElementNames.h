// The element kinds of the XML model document: their 16-bit tags (high bit set; 0x8015 is not assigned) and
// the element-name table the parser looks names up in.
#pragma once

#include <cstdint>

#include "exchange/xml/PLXMLElementTags.h"

namespace VrxTag {
inline constexpr std::uint16_t VrxML = 0x8000;
inline constexpr std::uint16_t model = 0x8001;
inline constexpr std::uint16_t view = 0x8002;
inline constexpr std::uint16_t fragment = 0x8003;
inline constexpr std::uint16_t group = 0x8004;
inline constexpr std::uint16_t atom = 0x8005;
inline constexpr std::uint16_t bond = 0x8006;
inline constexpr std::uint16_t dataitem = 0x8007;
inline constexpr std::uint16_t atomprop = 0x8008;
inline constexpr std::uint16_t prop = 0x8009;
inline constexpr std::uint16_t attachmentPoint = 0x800A;
inline constexpr std::uint16_t attachmentCoordinates = 0x800B;
inline constexpr std::uint16_t surfaceData = 0x800C;
inline constexpr std::uint16_t gridData = 0x800D;
inline constexpr std::uint16_t molecularSurface = 0x800E;
inline constexpr std::uint16_t electronicStructureCalculation = 0x800F;
inline constexpr std::uint16_t waveFunction = 0x8010;
inline constexpr std::uint16_t molecularOrbital = 0x8011;
inline constexpr std::uint16_t chargeDensity = 0x8012;
inline constexpr std::uint16_t spinDensity = 0x8013;
inline constexpr std::uint16_t electrostaticPotential = 0x8014;
inline constexpr std::uint16_t measurementsTable = 0x8016;
inline constexpr std::uint16_t spectrum = 0x8017;
} // namespace VrxTag

// Fills an empty table with the 23 element names and their tags.
void InitVrxElementNames(PLXMLElementTagMap& table);
// The process-wide element-name table, built on the first call.
const PLXMLElementTagMap& VrxElementNames();
// The element name of a tag; empty for a tag that is not an element kind.
const char* VrxElementName(std::uint16_t tag);
