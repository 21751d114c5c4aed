// The chemistry core's one installer: the delocalisation perception, the stereo builders, the reaction
// atom mapper, the R-group tables and the geometry-object helpers, each of which fills hook tables of the
// core's base objects. The product's start-up calls it, and so do the analyses that need these parts, so
// that no caller has to know which installer serves which question.
#pragma once

// Installs what is not installed yet; later calls change nothing.
void mkInstallCore();
// Whether every part is installed (false after a test reset one of the hook tables).
bool mkCoreInstalled();
