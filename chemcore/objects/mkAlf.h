// Neighbourhood set tables of a molecule: per atom and per bond its neighbour atoms and bonds as bit sets,
// the fragments (connected pieces) and their coordinate flags. Built by the connection table, plain or with
// dummy atoms (delocalised systems, variable attachments, geometry objects) expanded. Every table set and
// every set the tables hand back is windowed (mkSet::Windowed): it stores only the words from its lowest to
// its highest member, so the tables grow with the atoms and bonds, not with their square.
#pragma once

#include <cstdint>
#include <vector>

#include "chemcore/objects/mkObject.h"
#include "chemcore/objects/mkSet.h"

class mkAdj;
class mkMolecule;

// Fragment flag bits.
inline constexpr std::uint32_t kmkFragCollapsed = 1;
inline constexpr std::uint32_t kmkFrag3D = 2;
inline constexpr std::uint32_t kmkFragSingleAtom = 4;
inline constexpr std::uint32_t kmkFragCollapsedMany = 8;

// The step count that grows a sphere over the whole connected part it starts in.
inline constexpr int kmkGrowWhole = 100000;

class mkAlf : public mkObject {
public:
    mkAlf(mkAdj* table, bool expandDummies);
    mkAlf(const mkAlf& source);
    mkAlf& operator=(const mkAlf&) = delete;
    ~mkAlf() override;

    void SetMolecule(mkMolecule* molecule) { m_mol = molecule; }
    void SetTable(mkAdj* table) { m_adj = table; }
    bool IsExpanded() const { return m_expandDummies; }

    const mkSet& GetNeighborAtomSet(int atom) const {
        return m_atomNeighbors[static_cast<std::uint32_t>(atom)];
    }
    const mkSet& GetAtomBondSet(int atom) const { return m_atomBonds[static_cast<std::uint32_t>(atom)]; }
    const mkSet& GetBondAtomSet(int bond) const { return m_bondAtoms[static_cast<std::uint32_t>(bond)]; }
    const mkSet& GetBondNeighborSet(int bond) const {
        EnsureBondNeighbors();
        return m_bondNeighbors[static_cast<std::uint32_t>(bond)];
    }

    mkSet GetNeighborAtoms(const mkSet& atoms) const;
    mkSet GetAtomBonds(const mkSet& atoms) const;
    mkSet GetBondAtoms(const mkSet& bonds) const;
    mkSet GetNeighborBonds(const mkSet& bonds) const;
    mkSet GetBondNeighborAtoms(int bond) const;
    mkSet GetBondSetNeighborAtoms(const mkSet& bonds) const;
    mkSet GetBondsOfAtoms(const mkSet& atoms) const;
    mkSet GetAtomSphere(int atom, int steps) const;
    mkSet GrowAtomSphere(int atom, const mkSet& excluded, int steps) const;
    mkSet GrowBondSphere(int bond, const mkSet& excluded, int steps) const;
    mkSet GrowBondSphereThroughAtoms(int bond, const mkSet& excludedAtoms, const mkSet& excludedBonds,
                                     int steps) const;
    mkSet GetComponent(int atom, const mkSet* excluded) const;

    bool IsBondSetConnected(const mkSet& bonds) const;
    void FindShortestPath(int from, int to, std::vector<int>& path, const mkSet* excluded) const;

    int GetNumFragments() const { return static_cast<int>(m_fragmentAtoms.size()); }
    int FindFragment(int atom) const;
    // The atom set of the fragment holding the atom (which must belong to one).
    const mkSet& GetFragmentOfAtom(int atom) const { return GetFragmentAtoms(FindFragment(atom)); }
    const mkSet& GetFragmentAtoms(int fragment) const {
        return m_fragmentAtoms[static_cast<std::uint32_t>(fragment)];
    }
    const mkSet& GetFragmentBonds(int fragment) const {
        return m_fragmentBonds[static_cast<std::uint32_t>(fragment)];
    }
    // Word 0 for the whole molecule, word k + 1 for fragment k; computed on first use.
    std::uint32_t GetMoleculeFlags();
    std::uint32_t GetFragmentFlags(int fragment);
    bool IsFragmentCollapsed(int fragment) {
        return (GetFragmentFlags(fragment) & kmkFragCollapsedMany) != 0;
    }
    bool IsFragment3D(int fragment) { return (GetFragmentFlags(fragment) & kmkFrag3D) != 0; }

private:
    void ComputeFragmentFlags();
    // The per-bond neighbour-bond sets are built on first use (ring perception never asks for them).
    void EnsureBondNeighbors() const;
    mkSet Grow(int start, const std::vector<mkSet>& neighbors, int size, const mkSet* excluded,
               int steps) const;

    mkAdj* m_adj;
    mkMolecule* m_mol;
    std::int32_t m_nAtoms;
    std::int32_t m_nBonds;
    bool m_expandDummies;
    std::vector<mkSet> m_atomNeighbors;
    std::vector<mkSet> m_atomBonds;
    std::vector<mkSet> m_bondAtoms;
    mutable std::vector<mkSet> m_bondNeighbors;
    mutable bool m_bondNeighborsBuilt = false;
    std::vector<mkSet> m_fragmentAtoms;
    std::vector<mkSet> m_fragmentBonds;
    // The fragment of each atom.
    std::vector<std::int32_t> m_atomFragment;
    std::vector<std::uint32_t> m_fragmentFlags;
};
