// The hierarchical digraph that ranks the ligands of a stereogenic unit by the sequence rules: a tree grown
// from the unit's atom outward, every path explored once, ring bonds cut by duplicate atoms, multiple bonds
// expanded into duplicates and missing ligands filled with phantom atoms, so that every expanded node has
// four ligands counting the one it was reached from. Nodes are compared sphere by sphere.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

class cipDescriptorAnalysis;
class mkMolecule;

class hierarchicalDigraph {
public:
    using Path = std::vector<hierarchicalDigraph*>;

    // Grows the digraph below a new node for the atom; the path runs from the root to the new node's parent
    // and is restored on return.
    hierarchicalDigraph(cipDescriptorAnalysis* analysis, mkMolecule* molecule, int atom, Path& path,
                        int ruleLevel, bool firstPair, int throughAtom);
    // A node without branches.
    hierarchicalDigraph(cipDescriptorAnalysis* analysis, mkMolecule* molecule, int atom, int ruleLevel,
                        bool firstPair);
    // A copy that shares the branches of the source (it does not own them).
    hierarchicalDigraph(const hierarchicalDigraph& other);
    hierarchicalDigraph& operator=(const hierarchicalDigraph&) = delete;
    virtual ~hierarchicalDigraph();

    virtual int GetDupDistance() const { return m_dupDistance; }
    virtual bool TieDependsOnStereo() const;
    virtual bool TieDependsOnDoubleBond() const;

    double GetRankValue(int atom) const;
    void SetRuleLevel(int level);
    void SortBranches();
    // +1 when this node ranks higher than the other, -1 when lower, 0 for a tie at the effective level.
    int Compare(hierarchicalDigraph* other, int ruleLevel);
    hierarchicalDigraph* FindBranch(int atom) const;
    std::vector<int> GetBranchAtoms() const;
    bool HasDistinctBranches();
    bool TieTouchesTruncation();

    // Stereo-dependent ranking.
    int GetDoubleBondDescriptor(int bond, hierarchicalDigraph* node, bool final);
    hierarchicalDigraph* CloneRerooted(hierarchicalDigraph* child, std::vector<hierarchicalDigraph*>& copies);
    void AssignAuxiliaryDescriptors(int ruleLevel);
    int CollectReferenceDescriptors(hierarchicalDigraph*& reference, std::vector<int>& list,
                                    bool includeLowercase, bool& doubleBondMark, int depth);
    int GetDescriptorDepth(int depth) const;
    void CollectSphereDescriptors(std::vector<std::vector<int>>& lists, hierarchicalDigraph* reference,
                                  int depth, int k) const;
    bool HasStereoCandidate() const;
    bool TieHasUnspecifiedStereo() const;
    // A centre whose configuration is not given (and not yet decided) lies below this node, a branch of
    // `tie`, in a ring with the atom of `tie`, and not on the way from `tie` up to the root.
    bool HasOpenCentreBelow(const hierarchicalDigraph* tie) const;

    // A copy made by CloneRerooted no longer lists its branches, so deleting it leaves them alone.
    void ReleaseBranches() { m_branches.clear(); }
    bool IsLeaf() const { return m_isLeaf; }

    std::int32_t m_atom;
    double m_value = 0.0;
    std::int32_t m_ruleLevel;
    std::int32_t m_dupDistance = 0;
    mkMolecule* m_molecule;
    std::vector<hierarchicalDigraph*> m_branches;
    std::int32_t m_serial;
    cipDescriptorAnalysis* m_analysis;
    // Sphere k lists the nodes at distance k below this node, highest-ranked branch first; sphere 0 is the
    // node itself. Spheres 1 on lie one after another in m_sphereNodes, each ending at its m_sphereEnds.
    std::vector<hierarchicalDigraph*> m_sphereNodes;
    std::vector<std::uint32_t> m_sphereEnds;
    std::size_t SphereCount() const { return m_sphereEnds.size() + 1; }
    std::span<hierarchicalDigraph* const> Sphere(std::size_t k) const {
        if (k == 0) return {&m_self, 1};
        const std::uint32_t start = k == 1 ? 0 : m_sphereEnds[k - 2];
        return {m_sphereNodes.data() + start, m_sphereEnds[k - 1] - start};
    }
    hierarchicalDigraph* m_parent = nullptr;
    bool m_firstPair;
    bool m_truncated = false;
    std::int32_t m_auxDescriptor = 0;

protected:
    hierarchicalDigraph* m_self = this;
    bool m_isLeaf = false;
    bool m_ownsBranches = true;

private:
    void Grow(Path& path, int throughAtom);
    int CompareStages(hierarchicalDigraph* other, int r);
    int CompareStereogenicUnits(hierarchicalDigraph* other);
    int CompareDoubleBonds(hierarchicalDigraph* other, int r, bool& decided);
    int CompareReferenceDescriptors(hierarchicalDigraph* other, int r);

protected:
    // Element minus charge is hydrogen, an alkali metal, a halogen or a noble gas.
    bool IsMonovalent(int atom) const;
};

// A node the growth never expands: a phantom atom, a hydrogen, or a duplicate atom (which may carry three
// phantom branches of its own).
class digraphLeaf : public hierarchicalDigraph {
public:
    digraphLeaf(cipDescriptorAnalysis* analysis, mkMolecule* molecule, int atom, bool withinDepth,
                double value, hierarchicalDigraph* parent, int ruleLevel, int dupDistance, bool firstPair);

    bool TieDependsOnStereo() const override { return false; }
};

bool IsNobleGas(int element);
