// Installs the perception of this folder in the core's interfaces: the builders of the delocalisation
// perception and of its symmetry objects, the tautomer analysis, the molecule dump and the questions that
// the reaction code and the stereo analyses ask of them. Start-up calls it once; calling it again changes
// nothing.
#pragma once

void mkInstallPerception();
