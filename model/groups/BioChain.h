// One biopolymer chain: an ordered list of owned residues, linked to their neighbours as they are
// appended, with the "Chain" group it belongs to and the group it is registered under. A chain perceived
// from bonds alone also lists the atoms drawn as the chain and its colour: no group of the model holds
// them, so that a display mode leaves the model's groups as they are.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/display/ModelDisplayProperties.h"
#include "model/groups/BioUnit.h"

class Atom;
class ModelGroup;

class BioChain {
public:
    BioChain() = default;
    BioChain(const BioChain&) = delete;
    BioChain& operator=(const BioChain&) = delete;
    // Deletes the residues.
    virtual ~BioChain();

    std::int32_t GetCount() const { return static_cast<std::int32_t>(m_residues.size()); }
    BioUnit* GetFirst() const { return m_residues.empty() ? nullptr : m_residues.front().get(); }
    BioUnit* GetLast() const { return m_residues.empty() ? nullptr : m_residues.back().get(); }
    // The residue at the position; null outside the chain.
    BioUnit* GetResidue(std::int32_t index) const;
    // Links the unit after the last residue and appends it; the chain owns it from then on.
    void AddResidue(std::unique_ptr<BioUnit> unit);
    // The first residue is a nucleotide.
    bool IsNucleicAcid() const;
    void DeleteResidues() { m_residues.clear(); }

    // The chain's "Chain" group (or null) and the group it is registered under (or null).
    ModelGroup* chainGroup = nullptr;
    ModelGroup* ownerGroup = nullptr;
    // Perceived from bonds: the backbone atoms, the amide hydrogens and everything hanging off CA, which the
    // chain modes draw as the chain; empty for chains of residue groups.
    std::vector<Atom*> atoms;
    // Perceived from bonds: the colour of the chain when coloured by chain and no "Chain" group holds it.
    RGBBytes color;

private:
    std::vector<std::unique_ptr<BioUnit>> m_residues;
};
