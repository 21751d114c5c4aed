// Peptide chains of residue pseudo-atoms (element numbers 128 to 218): which residues are joined, which
// atoms cap the chain ends, which end is the amino end, side-chain links and bridges, and the change of the
// H, C, N and O counts that the joinings and caps cost against free amino acids. Decided from the
// connection table and, where it must choose, from the drawing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "chemcore/objects/mkObject.h"
#include "chemcore/objects/mkSet.h"

class mkMolecule;

// Neighbour codes of the analysis.
inline constexpr std::int32_t kmkPepResidue = 0x1;
inline constexpr std::int32_t kmkPepBridged = 0x10;
inline constexpr std::int32_t kmkPepNoBridge = 0x20;
inline constexpr std::int32_t kmkPepCanBridge = 0x40;
inline constexpr std::int32_t kmkPepEndN = 0x100;
inline constexpr std::int32_t kmkPepEndH = 0x200;
inline constexpr std::int32_t kmkPepEndO = 0x400;
inline constexpr std::int32_t kmkPepEndCarbonyl = 0x800;
inline constexpr std::int32_t kmkPepOther = 0x1000;

// Warning codes.
inline constexpr std::uint32_t kmkPepNoTerminus = 1;
inline constexpr std::uint32_t kmkPepBranch = 2;
inline constexpr std::uint32_t kmkPepUnknownNeighbor = 4;
inline constexpr std::uint32_t kmkPepBothCarboxyl = 8;
inline constexpr std::uint32_t kmkPepBothAmino = 16;
inline constexpr std::uint32_t kmkPepBadBridgeAngle = 32;

struct mkPeptideChain {
    std::vector<std::int32_t> sequence; // from the N-terminal residue
    mkSet residues;
    mkSet links; // bonds between residues that the chain follows
    mkSet ends;
    mkSet sideLinks;
    std::int32_t nCap = -1;
    std::int32_t cCap = -1;
    mkSet capAtoms;
    mkSet capBonds;
    bool cyclic = false;
    std::array<std::int32_t, 4> correction{}; // H, C, N, O
    std::int32_t nKind = 0;
    std::int32_t cKind = 0;
};

class mkProteinAnalyzer_Imp;

class mkProteinAnalyzer : public mkObject {
public:
    // Analyses at once; without a set every residue atom of the molecule.
    mkProteinAnalyzer(mkMolecule& molecule, const mkSet* residues);
    mkProteinAnalyzer(const mkProteinAnalyzer& other);
    mkProteinAnalyzer& operator=(const mkProteinAnalyzer&) = delete;
    ~mkProteinAnalyzer() override;

    // The change of the H, C, N and O counts, summed over the chains.
    const std::array<std::int32_t, 4>& GetFormulaCorrection() const;
    const std::vector<mkPeptideChain>& GetChains() const;
    std::uint32_t GetWarningFlags() const;
    const std::vector<std::pair<std::int32_t, std::int32_t>>& GetBridges() const;

private:
    std::unique_ptr<mkProteinAnalyzer_Imp> m_imp;
};
