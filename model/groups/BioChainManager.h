// The model's view of its biopolymers: the chains of residues perceived on demand from the residue groups
// that the macromolecule readers make (residue names and PDB atom names, bonds as fallback) or, without
// residue groups, from the bonds alone (such a chain lists the atoms it stands for, and the model's groups
// stay as they are: a display mode never changes what is saved or undone). Chains point at the model's
// atoms and groups without owning them, so any structural change of the model drops them
// (OnStructureChanged) and the next BuildBiopolymers perceives them again.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

class Atom;
class AminoAcidUnit;
class BioChain;
class ModelGroup;
class NucleicAcidUnit;
class SimpleModel;

// Energy of the hydrogen bond from the donor's N-H to the acceptor's C=O in 0.001 kcal/mol: between -9900
// and -500 for a bond, 0 for none (also when a backbone atom is missing or a distance is not finite).
std::int32_t HydrogenBondEnergy(const AminoAcidUnit* donor, const AminoAcidUnit* acceptor);

class BioChainManager {
public:
    // Same type as a group's chain stash.
    using ChainList = std::vector<BioChain*>;
    // Chain perception from bonds stops after this many chains.
    static constexpr std::int32_t kMaxConnectivityChains = 500;

    explicit BioChainManager(SimpleModel* model);
    BioChainManager(const BioChainManager&) = delete;
    BioChainManager& operator=(const BioChainManager&) = delete;
    // Deletes every chain (and so every residue).
    ~BioChainManager();

    // Perceives the chains and the secondary structure, once until the chains are cleared or the
    // model's structure changes.
    void BuildBiopolymers();
    // Deletes every chain and empties the chain list.
    void ClearChains();
    // The model's atoms, bonds or groups changed: drops every chain and every registration, so that
    // nothing keeps pointing at removed atoms; the next BuildBiopolymers perceives again. The model
    // calls this from each structural change.
    void OnStructureChanged();
    // Adds the group with a copy of the list when it has no entry yet (true); false otherwise.
    bool RegisterGroup(ModelGroup* group, const ChainList& chains);
    // Takes the group's chains out of the manager into `list` (owned by the caller from then on) and
    // reports in `flag` whether the group was a biopolymer group; false when the group had no chains.
    bool DetachGroupChains(ModelGroup* group, ChainList& list, bool& flag);
    // Gives detached chains back (the list and the flag are emptied and cleared); false when the group
    // already has chains here or the chains are out of date, in which case the listed chains are deleted.
    bool ReattachGroupChains(ModelGroup* group, ChainList& list, bool& flag);
    // For every residue of every chain: "H" for helix flags, else "S" for a bridge; the first entry of a
    // group wins.
    void CollectSecondaryStructure(std::map<ModelGroup*, char>& out) const;

    // Perception steps.
    bool BuildChainsFromResidueGroups();
    // Deletes the chains of fewer than two residues with their registrations.
    void DropSingleResidueChains();
    bool AddResidueGroup(ModelGroup* group);
    void AppendAminoAcid(std::unique_ptr<AminoAcidUnit> unit);
    void AppendNucleotide(std::unique_ptr<NucleicAcidUnit> unit);
    BioChain* NewChain(Atom* atom);
    // Backbone atoms from elements and bonds; false when the atoms hold no such pattern.
    static bool PerceiveAminoAcidBackbone(const std::vector<Atom*>& atoms, Atom*& ca, Atom*& c, Atom*& n,
                                          Atom*& o);
    static bool PerceiveNucleotideBackbone(const std::vector<Atom*>& atoms, Atom*& p, Atom*& o5, Atom*& c5,
                                           Atom*& c4);
    void BuildChainsByConnectivity();
    // Scans `atoms` from `position` for residues of the chain; false when the atoms ran out.
    bool ScanAminoAcids(BioChain* chain, std::size_t& position, const std::vector<Atom*>& atoms);
    bool AddConnectedAminoAcid(BioChain* chain, Atom* ca, Atom* o, Atom* c, Atom* n);
    // Gives a chain perceived from bonds the atoms it stands for, its colour (`index` picks the palette
    // entry) and its registration under the fragment of its first residue; false without a fragment.
    bool AdoptConnectedChain(BioChain* chain, std::int32_t index);
    // The secondary-structure passes over the amino acids of the protein chains: hydrogen bonds, then
    // alpha helices, bridges, 3-10 helices and pi helices.
    void AssignSecondaryStructure(const std::vector<AminoAcidUnit*>& residues);
    // Offers the bond from the donor's N-H to the acceptor's C=O to both residues' partner lists.
    void RecordHydrogenBond(AminoAcidUnit* donor, AminoAcidUnit* acceptor);
    // Fills the partner fields of every residue of the list through two residue grids.
    void ComputeHydrogenBonds(const std::vector<AminoAcidUnit*>& residues);
    // Marks helices of two consecutive n-turns with the flag values.
    void MarkHelices(const std::vector<AminoAcidUnit*>& residues, std::int32_t n, std::uint32_t flags);
    // Marks the residues of parallel and antiparallel bridges with the bridge flag.
    void MarkBridges(const std::vector<AminoAcidUnit*>& residues);

    const ChainList& GetChains() const { return m_chains; }
    const std::map<ModelGroup*, ChainList>& GetChainsByGroup() const { return m_chainsByGroup; }
    const std::set<ModelGroup*>& GetBiopolymerGroups() const { return m_biopolymerGroups; }
    // The chain perceived from bonds that the atom is drawn as in the chain modes; null for every other atom.
    const BioChain* FindConnectedChain(const Atom* atom) const;
    std::int32_t GetHelixCount() const { return m_helixCount; }
    void SetHelixCount(std::int32_t count) { m_helixCount = count; }
    SimpleModel* GetModel() const { return m_model; }

private:
    void DeleteChains();
    // Rebuilds the atom index of the chains perceived from bonds from the chain list.
    void IndexChainAtoms();

    std::map<ModelGroup*, ChainList> m_chainsByGroup;
    std::set<ModelGroup*> m_biopolymerGroups;
    std::int32_t m_helixCount = 0;
    SimpleModel* m_model;
    ChainList m_chains; // owned
    std::unordered_map<const Atom*, const BioChain*> m_connectedAtoms;
    std::vector<Atom*>
        m_residueAtoms; // AddResidueGroup's list of a residue's atoms, its room kept for the next
    bool m_chainBreak = false;
    // Set by a structural change: the chains must be perceived again even if some came back through undo.
    bool m_stale = false;
    // Set while perception runs: its own group edits are no structural change.
    bool m_building = false;
};
