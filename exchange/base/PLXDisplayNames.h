// The display names of the exchange enumerations and tags, one process-wide code-name map each, built when
// the library loads. Their names are for people and differ from the XML names in places. A code a map does
// not hold reads as "<" code ">" (the maps have empty names).
#pragma once

#include <cstdint>

#include "exchange/base/PLXEnumerations.h"
#include "hvutil/CodeNamesMap.h"

namespace PLXDisplayNames {
extern const hv::hvCodeNamesMap<PLXNodeType> NodeTypes;
extern const hv::hvCodeNamesMap<std::uint32_t> TextFaces;
extern const hv::hvCodeNamesMap<PLXDatumID> ObjectTags;
extern const hv::hvCodeNamesMap<PLXDatumID> AttributeTags;
extern const hv::hvCodeNamesMap<PLXBondDisplay> BondDisplay;
extern const hv::hvCodeNamesMap<PLXBondTopology> BondTopology;
extern const hv::hvCodeNamesMap<PLXTextJustification> TextJustification;
extern const hv::hvCodeNamesMap<PLXPositioningType> Positioning;
extern const hv::hvCodeNamesMap<PLXPageDefinition> PageDefinition;
extern const hv::hvCodeNamesMap<PLXBracketUsage> BracketUsage;
extern const hv::hvCodeNamesMap<PLXPolymerRepeatPattern> PolymerRepeatPattern;
extern const hv::hvCodeNamesMap<PLXPolymerFlipType> PolymerFlipType;
extern const hv::hvCodeNamesMap<PLXReactionStereo> ReactionStereo;
extern const hv::hvCodeNamesMap<PLXTranslation> Translation;
extern const hv::hvCodeNamesMap<PLXAtomGeometry> AtomGeometry;
extern const hv::hvCodeNamesMap<PLXBondReactionParticipation> BondReactionParticipation;
extern const hv::hvCodeNamesMap<PLXAtomCIPType> AtomStereo;
extern const hv::hvCodeNamesMap<PLXBondCIPType> BondStereo;
extern const hv::hvCodeNamesMap<PLXLabelDisplay> LabelDisplay;
extern const hv::hvCodeNamesMap<std::int16_t> RingBondCount;
extern const hv::hvCodeNamesMap<PLXUnsaturation> Unsaturation;
extern const hv::hvCodeNamesMap<PLXBondDoublePosition> DoublePosition;
extern const hv::hvCodeNamesMap<PLXRadical> Radical;
extern const hv::hvCodeNamesMap<PLXAbundance> Abundance;
} // namespace PLXDisplayNames
