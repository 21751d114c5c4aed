// The enumeration types of the exchange format. Their values are the codes of the value tables and display
// maps (PLXMLValueTable.h, PLXDisplayNames.h); objects keep them as plain integers.
#pragma once

#include <cstdint>

enum PLXNodeType : std::int32_t {};
enum PLXBondDisplay : std::int32_t {};
enum PLXBondTopology : std::int32_t {};
enum PLXTextJustification : std::int32_t {};
enum PLXPositioningType : std::int32_t {};
enum PLXPageDefinition : std::int32_t {};
enum PLXBracketUsage : std::int32_t {};
enum PLXPolymerRepeatPattern : std::int32_t {};
enum PLXPolymerFlipType : std::int32_t {};
enum PLXReactionStereo : std::int32_t {};
enum PLXTranslation : std::int32_t {};
enum PLXAtomGeometry : std::int32_t {};
enum PLXBondReactionParticipation : std::int32_t {};
enum PLXAtomCIPType : std::int32_t {};
enum PLXBondCIPType : std::int32_t {};
enum PLXLabelDisplay : std::int32_t {};
enum PLXUnsaturation : std::int32_t {};
enum PLXBondDoublePosition : std::int32_t {};
enum PLXRadical : std::int32_t {};
enum PLXAbundance : std::int32_t {};
// Object tags (bit 0x8000 set) and attribute tags.
enum PLXDatumID : std::uint16_t {};
