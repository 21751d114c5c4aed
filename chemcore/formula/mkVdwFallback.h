// The van der Waals radius of an atom that has no force-field atom type, for the distance checks after a
// 2D-to-3D conversion: the first atom-type row of its element symbol, else 1.8 times the element's covalent
// radius, else 1.5. The tables are the force-field parameters', read through the core's seams
// (mkCoreSeams.h); a seam that is not installed is an error.
#pragma once

#include <string>

double GetFallbackVdwRadius(const std::string& elementSymbol);
