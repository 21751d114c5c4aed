#include "forcefield/typing/LabelSubstructureFinder.h"

#include <string>

#include "forcefield/library/Substructure.h"
#include "forcefield/library/SubstructureTable.h"
#include "model/building/ModelLabelParser.h"
#include "parameters/ParameterSet.h"

namespace {

// The longest table name that begins the text; a table that cannot be read is reported once and finds
// nothing.
bool FindInTable(std::string_view text, label::SubstructureMatch& match) {
    if (!gSubstructureTable) return false;
    std::string name;
    CqvTblSubstructure::Record* record =
        LookupOrReport([&] { return gSubstructureTable->FindLongestPrefix(std::string(text), name); },
                       static_cast<CqvTblSubstructure::Record*>(nullptr));
    if (!record) return false;
    match.length = name.size();
    match.name = name;
    match.structure = record->GetSubstructure();
    match.colour = record->GetColor();
    return true;
}

} // namespace

void InstallLabelSubstructureFinder() {
    label::SetSubstructureFinder(FindInTable);
}
