/*
 * Installs the core molecule builder first, then the perception bridge, in one call.
 */
#include "forcefield/perception/PerceptionInstall.h"

#include "forcefield/perception/ModelCoreMolecule.h"
#include "forcefield/perception/ModelPerceptionService.h"

void InstallModelPerception() {
    InstallModelCoreMoleculeBuilder();
    InstallCorePerceptionBridge();
}
