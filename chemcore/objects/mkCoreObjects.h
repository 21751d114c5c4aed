// The process-wide objects of the core's object layer that have no header of their own, and the start-up
// step that builds all of them in a fixed order.
#pragma once

class hvPseudoElementTable;
class mkDrawingDefaults;
class mkSet;

// An empty set of size 0; only read.
const mkSet& mkEmptySet();
// The process-wide record of drawing defaults beside the one the core globals hold; only read.
const mkDrawingDefaults& mkDefaultDrawingDefaults();

// The process-wide pseudo-element table: symbols and valences of elements and pseudo elements.
const hvPseudoElementTable& mkPseudoElements();

// Builds the core's process-wide objects in their fixed order (runs at load; later calls do nothing).
void mkBuildCoreObjects();
