#include "control/module/CoreStartup.h"

#include "chemcore/objects/mkCoreSeams.h"
#include "forcefield/convert/StructureConversionInstall.h"
#include "forcefield/perception/PerceptionInstall.h"
#include "formats/FormatCoreHooks.h"
#include "parameters/ParameterSet.h"

void InstallCoreServices() {
    // Every seam of the chemistry core, each to the library above it that answers it.
    mkCoreSeams& seams = mkGetCoreSeams();
    // The SMILES line of the structure and R-group dumps: the linear notations' writer.
    seams.moleculeToSmiles = &CoreDumpSMILES;
    // The van der Waals fallback of the checks after a 2D-to-3D conversion: the force-field tables.
    seams.firstAtomTypeVdw = &FirstBuildingAtomTypeVdw;
    seams.elementCovalentRadius = &ElementRecordCovalentRadius;

    InstallFormatCoreHooks();
    InstallModelPerception();
    InstallStructureConversion();
}
