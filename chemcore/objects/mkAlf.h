// Neighbourhood tables of a molecule: per atom and per bond its neighbour atoms and bonds, the fragments
// (connected pieces) and their coordinate flags. Built by the connection table, plain or with dummy atoms
// (delocalised systems, variable attachments, geometry objects) expanded. The per-atom and per-bond entries
// are ascending member lists, so they cost their members whatever the numbering (a bit set spans its lowest
// to its highest member: a chain numbered in scattered order made them grow with the square of the atoms);
// every set the tables hand back is windowed (mkSet::Windowed).
#pragma once

#include <algorithm>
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

// One table entry: its members in ascending order and the size of the sets it stands for (the atom or
// bond count). Reads as a set does; turns into a windowed set of that size where one is wanted.
class mkMemberList {
public:
    mkMemberList(const std::int32_t* first, const std::int32_t* last, int size)
        : m_first(first), m_last(last), m_size(size) {}

    const std::int32_t* begin() const { return m_first; }
    const std::int32_t* end() const { return m_last; }
    int Count() const { return static_cast<int>(m_last - m_first); }
    bool IsEmpty() const { return m_first == m_last; }
    std::uint32_t Size() const { return static_cast<std::uint32_t>(m_size); }
    bool IsMember(int i) const { return std::binary_search(m_first, m_last, i); }
    // The smallest member above `after`; -1 when none.
    int Next(int after = -1) const {
        const std::int32_t* p = std::upper_bound(m_first, m_last, after);
        return p == m_last ? -1 : *p;
    }
    int CountCommon(const mkSet& other) const;
    bool Intersects(const mkSet& other) const;
    // Windowed sets of the entry's size.
    mkSet Intersection(const mkSet& other) const;
    mkSet Difference(const mkSet& other) const;
    mkSet Union(const mkMemberList& other) const;
    mkSet ToSet() const;
    operator mkSet() const { return ToSet(); }

private:
    const std::int32_t* m_first;
    const std::int32_t* m_last;
    int m_size;
};

class mkAlf : public mkObject {
public:
    mkAlf(mkAdj* table, bool expandDummies);
    mkAlf(const mkAlf& source);
    mkAlf& operator=(const mkAlf&) = delete;
    ~mkAlf() override;

    void SetMolecule(mkMolecule* molecule) { m_mol = molecule; }
    void SetTable(mkAdj* table) { m_adj = table; }
    bool IsExpanded() const { return m_expandDummies; }

    mkMemberList GetNeighborAtomSet(int atom) const { return m_atomNeighbors.Entry(atom, m_nAtoms); }
    mkMemberList GetAtomBondSet(int atom) const { return m_atomBonds.Entry(atom, m_nBonds); }
    mkMemberList GetBondAtomSet(int bond) const { return m_bondAtoms.Entry(bond, m_nAtoms); }
    mkMemberList GetBondNeighborSet(int bond) const {
        EnsureBondNeighbors();
        return m_bondNeighbors.Entry(bond, m_nBonds);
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

    // Ascending member lists, one per atom or bond, in one array.
    struct Table {
        std::vector<std::int32_t> start; // entry k is members[start[k]..start[k + 1])
        std::vector<std::int32_t> members;
        mkMemberList Entry(int k, int size) const {
            const std::int32_t* base = members.data();
            return mkMemberList(base + start[static_cast<std::size_t>(k)],
                                base + start[static_cast<std::size_t>(k) + 1], size);
        }
        // Each list sorted, without repeats.
        void Assign(std::vector<std::vector<std::int32_t>>& lists);
        // Sorts each entry and drops its repeats.
        void SortEntries();
        std::vector<std::vector<std::int32_t>> ToLists() const;
    };

private:
    void ComputeFragmentFlags();
    // The per-bond neighbour-bond lists are built on first use (ring perception never asks for them).
    void EnsureBondNeighbors() const;
    mkSet Grow(int start, const Table& neighbors, int size, const mkSet* excluded, int steps) const;

    mkAdj* m_adj;
    mkMolecule* m_mol;
    std::int32_t m_nAtoms;
    std::int32_t m_nBonds;
    bool m_expandDummies;
    Table m_atomNeighbors;
    Table m_atomBonds;
    Table m_bondAtoms;
    mutable Table m_bondNeighbors;
    mutable bool m_bondNeighborsBuilt = false;
    std::vector<mkSet> m_fragmentAtoms;
    std::vector<mkSet> m_fragmentBonds;
    // The fragment of each atom.
    std::vector<std::int32_t> m_atomFragment;
    std::vector<std::uint32_t> m_fragmentFlags;
};
