// The connection table of a core molecule: per atom the bonded atoms and the joining bonds, in ascending
// neighbour order. Building it checks (and on request repairs) the structure. It owns the neighbourhood
// set tables and the ring result built from it.
#pragma once

#include <cstdint>
#include <vector>

#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkObject.h"
#include "chemcore/objects/mkSet.h"

class mkMolecule;
class mkAlf;
class mkRingInfo;

// Build options.
inline constexpr unsigned kmkAdj_Repair = 1;
inline constexpr unsigned kmkAdj_SkipHoles = 2;
inline constexpr unsigned kmkAdj_AllowDuplicateBonds = 32;

class mkAdj : public mkObject {
public:
    // One atom's lists: four entries inline, then one heap block holding both lists.
    class AtomEntry {
    public:
        AtomEntry() = default;
        AtomEntry(const AtomEntry& other);
        AtomEntry& operator=(const AtomEntry& other);
        AtomEntry(AtomEntry&& other) noexcept;
        AtomEntry& operator=(AtomEntry&& other) noexcept;
        ~AtomEntry();

        std::int32_t Count() const { return m_count; }
        std::int32_t Capacity() const { return m_capacity; }
        bool IsOnHeap() const { return m_heap != nullptr; }
        const std::int32_t* Atoms() const { return m_heap ? m_heap : m_inlineAtoms; }
        const std::int32_t* Bonds() const { return m_heap ? m_heap + m_capacity : m_inlineBonds; }
        std::int32_t* Atoms() { return m_heap ? m_heap : m_inlineAtoms; }
        std::int32_t* Bonds() { return m_heap ? m_heap + m_capacity : m_inlineBonds; }

        void Reset();
        void Append(std::int32_t atom, std::int32_t bond);

    private:
        std::int32_t m_count = 0;
        std::int32_t m_capacity = 4;
        std::int32_t m_inlineAtoms[4] = {};
        std::int32_t m_inlineBonds[4] = {};
        std::int32_t* m_heap = nullptr; // 2 x capacity values: neighbours, then bonds
    };

    // Builds the table. A faulty structure is delivered to `errors` (the table is then to be discarded);
    // the first warning of a good build goes to `warnings`. `modified` is set when the molecule changed.
    mkAdj(mkMolecule* molecule, mkErrDest errors, mkErrDest warnings, unsigned flags, std::uint8_t* modified);
    // A copy bound to another molecule; shares nothing with the source and has no ring result.
    mkAdj(const mkAdj& source, mkMolecule* owner);
    mkAdj(const mkAdj&) = delete;
    mkAdj& operator=(const mkAdj&) = delete;
    ~mkAdj() override;

    mkMolecule* GetMolecule() const { return m_mol; }
    int GetNumAtoms() const { return m_nAtoms; }
    int GetNumBonds() const { return m_nBonds; }
    const AtomEntry& GetEntry(int atom) const { return m_entries[static_cast<std::size_t>(atom)]; }
    const mkSet& GetDummyAtoms() const { return m_dummyAtoms; }

    int GetNumNeighbors(int atom) const { return GetEntry(atom).Count(); }
    int GetNeighbor(int atom, int i) const { return GetEntry(atom).Atoms()[i]; }
    int GetNeighborBond(int atom, int i) const { return GetEntry(atom).Bonds()[i]; }
    int FindBond(int atom, int other) const;
    // The atom of the bond that is not the given one (the first atom when the given one is neither).
    int GetOtherAtom(int bond, int atom) const;
    mkSet& GetNeighborAtoms(mkSet& out, int atom) const;
    mkSet& GetAtomBonds(mkSet& out, int atom) const;
    mkSet& GetBondAtoms(mkSet& out, int bond) const;
    mkSet& GetNeighborBonds(mkSet& out, int bond) const;
    mkSet& GetBondsOfAtoms(mkSet& out, const mkSet& atoms) const;
    mkSet& GetSharedAtoms(mkSet& out, const mkSet& bonds) const;

    // Neighbourhood tables, built on first use; an expanded request without dummy atoms gets the plain ones.
    mkAlf* GetAlf(bool expanded);
    bool HasAlf() const { return m_alf != nullptr || m_alfExpanded != nullptr; }
    // The ring result, perceived on first use.
    mkRingInfo* GetRingInfo();
    // Replaces the ring result by a copy of another table's, bound to this table's molecule.
    bool HasRingInfo() const { return m_rings != nullptr; }
    void SetRingInfo(const mkRingInfo& source);
    void SetMolecule(mkMolecule* molecule);

private:
    void Build(mkErrDest errors, mkErrDest warnings, unsigned flags, std::uint8_t* modified);
    void DeleteRings();

    mkMolecule* m_mol;
    std::int32_t m_nAtoms = 0;
    std::int32_t m_nBonds = 0;
    std::vector<AtomEntry> m_entries;
    mkSet m_dummyAtoms;
    mkAlf* m_alf = nullptr;
    mkAlf* m_alfExpanded = nullptr;
    mkRingInfo* m_rings = nullptr;
};
