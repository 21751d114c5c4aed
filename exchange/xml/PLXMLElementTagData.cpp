// The element names of the exchange dialect and their object tags. Data only; the map is built from it in
// PLXMLElementTags.cpp.
#include "exchange/xml/PLXMLElementTags.h"

namespace {

// Names must be unique, because the map is filled with emplace and a second row with the same name
// would be ignored without notice. The tags are not contiguous (0x8012 has no row), so a tag
// cannot be used as an index here. The row for "t" has to agree with kPLXTextTag and
// PLXText::XMLElementName, or written texts would not be read back as texts.
constexpr PLXMLElementTagRow kRows[] = {
    {"PLXML", 0x8000},
    {"page", 0x8001},
    {"group", 0x8002},
    {"fragment", 0x8003},
    {"n", 0x8004},
    {"b", 0x8005},
    {"t", 0x8006},
    {"graphic", 0x8007},
    {"curve", 0x8008},
    {"embeddedobject", 0x8009},
    {"altgroup", 0x800A},
    {"templategrid", 0x800B},
    {"regnum", 0x800C},
    {"scheme", 0x800D},
    {"step", 0x800E},
    {"objectdefinition", 0x800F},
    {"spectrum", 0x8010},
    {"objecttag", 0x8011},
    {"sequence", 0x8013},
    {"crossreference", 0x8014},
    {"splitter", 0x8015},
    {"table", 0x8016},
    {"bracketedgroup", 0x8017},
    {"bracketattachment", 0x8018},
    {"crossingbond", 0x8019},
    {"border", 0x801A},
    {"geometry", 0x801B},
    {"constraint", 0x801C},
    {"tlcplate", 0x801D},
    {"tlclane", 0x801E},
    {"tlcspot", 0x801F},
    {"chemicalproperty", 0x8020},
    {"arrow", 0x8021},
    {"stoichiometrygrid", 0x8022},
    {"sgcomponent", 0x8023},
    {"sgdatum", 0x8024},
    {"bioshape", 0x8025},
    {"plasmidmap", 0x8026},
    {"plasmidmarker", 0x8027},
    {"plasmidregion", 0x8028},
    {"rlogic", 0x8029},
    {"rlogicitem", 0x802A},
    {"annotation", 0x802B},
};

} // namespace

// The span refers to static storage and takes its length from the array.
std::span<const PLXMLElementTagRow> PLXMLElementTagRows() {
    return kRows;
}
