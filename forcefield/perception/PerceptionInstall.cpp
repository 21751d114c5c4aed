#include "forcefield/perception/PerceptionInstall.h"

#include "forcefield/perception/ModelCoreMolecule.h"

void InstallModelPerception() { InstallModelCoreMoleculeBuilder(); }
