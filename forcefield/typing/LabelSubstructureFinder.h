// The label parser's lookup of substructure names in the substructure table.
#pragma once

void InstallLabelSubstructureFinder();
