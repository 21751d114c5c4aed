#include "control/module/ModuleServices.h"

#include "chemcore/mkCoreInstall.h"
#include "chemcore/objects/mkPerceptionHooks.h"
#include "fileio/coreio/CoreStructureImport.h"
#include "fileio/coreio/PlainPLXMolecule.h"
#include "forcefield/convert/StructureConversionInstall.h"
#include "forcefield/perception/PerceptionInstall.h"
#include "formats/FormatCoreHooks.h"

void InstallModuleServices() {
    // Each step installs only what is missing, so a second start-up changes nothing.
    mkInstallCore();
    InstallFormatCoreHooks();
    InstallModelPerception();
    InstallStructureConversion();
    // Exchange documents (CML, the connection-table texts) become core molecules by their plain structure.
    SetPLXMoleculeReader(&PlainPLXToMolecule);
    mkSetHooksRequired(true);
}
