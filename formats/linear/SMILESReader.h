// SMILES graphs to exchange documents: one fragment, or a reaction step with its reactant, agent and
// product fragments and the atom-map pairs. Purely topological: nothing gets a position; stereo travels as
// the ordering attributes.
#pragma once

#include <cstdint>

struct LinearGraph;
class PLXDocument;
class PLXPage;

namespace SMILESReader {
// A new document owned by the caller; throws ffSMILESError for a ring closure that joins two components
// of a reaction text.
PLXDocument* ToPLXDocument(const LinearGraph& graph);
// Adds one fragment of the nodes and bonds of the half-open ranges to the page.
void AddFragment(const LinearGraph& graph, PLXPage& page, std::uint32_t& idCounter, int firstAtom,
                 int endAtom, int firstBond, int endBond);
} // namespace SMILESReader
