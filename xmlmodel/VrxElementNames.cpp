/*
 * Holds the element names and tags in one constant table and serves lookups both ways: from name
 * to tag through a map filled from the rows, from tag to name by a scan of the rows. A new element
 * kind needs a row here, and a case and a list entry in VrxFactory.cpp before it can be created.
 */
#include "xmlmodel/VrxElementNames.h"

namespace {

// In the order the table is filled and the parser registers its creators.
constexpr PLXMLElementTagRow kRows[] = {
    {"VrxML", VrxTag::VrxML},
    {"model", VrxTag::model},
    {"view", VrxTag::view},
    {"spectrum", VrxTag::spectrum},
    {"dataitem", VrxTag::dataitem},
    {"atomprop", VrxTag::atomprop},
    {"prop", VrxTag::prop},
    {"fragment", VrxTag::fragment},
    {"group", VrxTag::group},
    {"atom", VrxTag::atom},
    {"bond", VrxTag::bond},
    {"attachmentPoint", VrxTag::attachmentPoint},
    {"attachmentCoordinates", VrxTag::attachmentCoordinates},
    {"surfaceData", VrxTag::surfaceData},
    {"gridData", VrxTag::gridData},
    {"molecularSurface", VrxTag::molecularSurface},
    {"electronicStructureCalculation", VrxTag::electronicStructureCalculation},
    {"waveFunction", VrxTag::waveFunction},
    {"molecularOrbital", VrxTag::molecularOrbital},
    {"chargeDensity", VrxTag::chargeDensity},
    {"spinDensity", VrxTag::spinDensity},
    {"electrostaticPotential", VrxTag::electrostaticPotential},
    {"measurementsTable", VrxTag::measurementsTable},
};

} // namespace

void InitVrxElementNames(PLXMLElementTagMap& table) {
    // A table that already has entries is left as it is, even if it lacks some of the names.
    if (!table.empty()) return;
    for (const PLXMLElementTagRow& row : kRows)
        table.emplace(row.name, row.tag);
}

const PLXMLElementTagMap& VrxElementNames() {
    // A local static is initialised once, even when several threads make the first call together.
    static const PLXMLElementTagMap table = [] {
        PLXMLElementTagMap built;
        InitVrxElementNames(built);
        return built;
    }();
    return table;
}

// The result is not null: 0x8005 gives "atom", while the unassigned 0x8015 matches no row and
// gives an empty string.
const char* VrxElementName(std::uint16_t tag) {
    for (const PLXMLElementTagRow& row : kRows)
        if (row.tag == tag) return row.name;
    return "";
}
