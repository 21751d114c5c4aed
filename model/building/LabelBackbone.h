// Peptide backbones among atoms just added to a model: each N-CA-C(=O) run is found, the atoms reachable
// from the CA are named by their distance from it (" CA", " CB", " CG1" ...), and N, CA and C are put
// into a pass-through "Backbone" group of their parent group.
#pragma once

#include <cstdint>
#include <set>

class Atom;
class ConnectionTable;

// The last `count` atoms of the model are the new ones (at least 4 for a backbone). True when any
// backbone was found.
bool PerceiveLabelBackbone(ConnectionTable& model, std::int32_t count);

// Whether the N at list position `at` starts a backbone: the next two positions hold C and C of `set`,
// the first O after them (before `end`) is in `set` and double-bonded to the second C, N-C is bonded
// and C-C is single. Positions at or past `end` are never read.
bool FindBackboneFrom(const ConnectionTable& model, std::int32_t at, std::int32_t end,
                      const std::set<Atom*>& set, Atom*& ca, Atom*& c, Atom*& o);
