// The parser of SMILES, of the SMARTS query forms it knows and of reaction texts with two separators: one
// text becomes a LinearGraph with its stereo ligand lists. It builds the graph only: no hydrogens are
// computed, no aromaticity perceived, no valences checked.
#pragma once

#include <cstdint>
#include <istream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "formats/linear/LinearGraph.h"

class mkMolecule;

// The exception of the parser. The message is one of the parser's texts; the offset (from the start of
// the text) is where the scan stopped, -1 when the error belongs to no place of the text.
class ffSMILESError : public std::runtime_error {
public:
    explicit ffSMILESError(const std::string& message, std::int64_t offset = -1)
        : std::runtime_error(message), m_offset(offset) {}
    std::int64_t GetOffset() const { return m_offset; }

private:
    std::int64_t m_offset;
};

class SMILESParser : public LinearGraph {
public:
    // Reads the first line of the stream (up to the line-end character) and parses it.
    SMILESParser(std::istream& stream, char lineEnd);
    explicit SMILESParser(std::string_view text);

    // Parses the text into this graph; throws ffSMILESError.
    void Parse(std::string_view text);

    // The graph as a new core molecule (owned by the caller); reaction texts go through the core's
    // reaction builder when one is installed. The position arrays are optional: atom-to-position gets one
    // entry per core atom, position-to-atom is indexed by text offset.
    mkMolecule* ToMolecule(std::vector<int>* atomToPosition, std::vector<int>* positionToAtom,
                           bool radicals) const;
    // Converts the half-open atom and bond ranges into the molecule.
    void FillMolecule(mkMolecule& molecule, std::vector<int>* atomToPosition,
                      std::vector<int>* positionToAtom, bool radicals, int firstAtom, int endAtom,
                      int firstBond, int endBond) const;
};

// True for every element outside the organic subset (B, C, N, O, F, P, S, Cl, Br, I) and no element.
bool SMILESNeedsBracket(int element);
