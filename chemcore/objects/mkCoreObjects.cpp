// The chemistry core's process-wide objects of this layer, built in one place in a fixed order while the
// module loads and destroyed in the reverse order when it unloads.
#include <iostream>

#include "chemcore/objects/mkCodeNames.h"
#include "chemcore/objects/mkCoreObjects.h"
#include "chemcore/objects/mkErrorSuppressions.h"
#include "chemcore/objects/mkGlobals.h"
#include "chemcore/objects/mkLogger.h"
#include "chemcore/objects/mkOutput.h"
#include "chemcore/perception/mkDrawingDefaults.h"
#include "hvutil/PseudoElementTable.h"

mkGlobals& mkGetGlobals() {
    static mkGlobals globals;
    return globals;
}

const mkSet& mkEmptySet() {
    static const mkSet set(0);
    return set;
}

mkErrorSuppressions& mkGetErrorSuppressions() {
    static mkErrorSuppressions suppressions;
    return suppressions;
}

const mkDrawingDefaults& mkDefaultDrawingDefaults() {
    static const mkDrawingDefaults defaults;
    return defaults;
}

const hvPseudoElementTable& mkPseudoElements() {
    static const hvPseudoElementTable table;
    return table;
}

mkOutput& mkCoreOutput() {
    static mkOutput output(std::cerr.rdbuf());
    return output;
}

mkOutput& mkSilentOutput() {
    static mkOutput output;
    return output;
}

mkLoggerClass& mkCoreLog() {
    static mkLoggerClass log;
    return log;
}

void mkBuildCoreObjects() {
    // Function-local statics are destroyed in the reverse order of their construction, so building them
    // here in this order fixes the order of both.
    mkGetGlobals();
    mkEmptySet();
    mkAAMapDirectivesTable();
    mkDekekBitmaskBitsTable();
    mkDekekModeBitsTable();
    mkGetErrorSuppressions();
    mkErrorTable();
    mkCanonHeaderDirectivesTable();
    mkDefaultDrawingDefaults();
    mkPseudoElements();
    mkCoreOutput();
    mkSilentOutput();
    mkAtomFlagsTable();
    mkBondFlagsTable();
    mkMolFlagsTable();
    mkGStereoSymbols();
    mkGStereoNames();
    mkRxnCenterTypesTable();
    mkCoreLog();
    mkEquivalenceModesTable();
    mkExchangeNamesTable("");
}

namespace {
// Builds the objects at load, before any control exists.
const bool gCoreObjectsBuilt = (mkBuildCoreObjects(), true);
} // namespace
