// Valence perception of a core molecule: per atom the valence its bonds use, the valence its element
// allows in its charge state, implicit hydrogens, faulty valences and the bonds read as dative bonds. It
// owns the delocalised-system perception, built on request.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "chemcore/objects/mkObject.h"
#include "chemcore/objects/mkSet.h"

class mkAdj;
class mkAtom;
class mkBond;
class mkMolecule;
class mkPercep;

class mkVal : public mkObject {
public:
    // The working record of one valence evaluation.
    struct ValenceState {
        std::int32_t extraBondOrder = 0;
        std::int32_t extraCharge = 0;
        std::int32_t extraDonated = 0;
        std::int32_t extraAccepted = 0;
        std::int32_t labelHydrogens = -2; // -2: the atom's own count; -1: none given
        std::int32_t atom = -1;
        std::int32_t valence = 0;
        std::int32_t hydrogens = 0;
        std::int32_t excess = 0;
        bool redundant = false;
        bool canDonate = false;
        bool problem = false;
        bool acylMetalCarbon = false; // a carbon between a doubly bonded oxygen and a metal
    };
    struct DativePair {
        std::int32_t donor, acceptor, bond;
    };

    explicit mkVal(mkAdj* table);
    mkVal(const mkVal&) = delete;
    mkVal& operator=(const mkVal&) = delete;
    ~mkVal() override;

    void SetMolecule(mkMolecule* molecule);
    mkMolecule* GetMolecule() const { return m_mol; }

    bool UsesLabelHCount(int atom) const;
    int GetImplicitHCount(int atom) const;
    int GetTotalValence(int atom) const;
    int GetComputedTotalValence(int atom) const;
    int GetComputedValence(int atom) const {
        return static_cast<int>((m_valenceCode[static_cast<std::size_t>(atom)] >> 8) & 0xFF);
    }
    int GetTotalDegree(int atom) const;
    // The valence in force of the atom (bits 0 to 7 of its valence entry): its override less one when it
    // has one, else the computed valence. The index must lie below the atom count the cache was built for.
    std::uint8_t GetAtomValence(std::uint32_t atom) const {
        return static_cast<std::uint8_t>(m_valenceCode[atom] & 0xFF);
    }

    // The delocalised-system perception, built on first request. A request made while it is being built
    // (from inside the build) throws error 2020 "perception" at once.
    mkPercep* GetPercep();
    bool HasPercep() const { return m_percep != nullptr; }

    // One valence evaluation of an atom with the state's extra terms (nothing is stored).
    int ComputeValence(int atom, ValenceState& state) const;

    bool m_busy = false;
    mkMolecule* m_mol;
    std::int32_t m_nAtoms;
    std::int32_t m_nBonds;
    mkAdj* m_adj;
    mkSet m_hydrogens;
    mkSet m_hydrogenBonds;
    std::vector<std::int32_t> m_bondOrderSum;
    std::vector<std::uint32_t> m_valenceCode;
    std::vector<std::uint8_t> m_hCounts;
    mkSet m_badValence;
    mkSet m_acceptors;
    mkSet m_donors;
    mkSet m_dativeBonds;
    mkSet m_looseAtoms;
    mkSet m_wildChargeAtoms;
    mkSet m_queryBonds;
    mkSet m_acylMetalCarbons;
    std::vector<std::int32_t> m_valenceExcess;
    std::vector<std::uint32_t> m_dativeCounts;
    std::int32_t m_dativeStyle = 0;
    std::vector<DativePair> m_dativePairs;
    mkSet m_redundantLabelH;
    std::unique_ptr<mkPercep> m_percep;

private:
    void PerceiveAtom(int atom);
    void ComputeBondOrderSum(int atom);
    void StoreValence(int atom);
    void ComputeHydrogenByte(int atom);
    void ResolveDativeBonds();
    void MarkPair(int donor, int acceptor, int bond);
    const mkAtom& AtomAt(int atom) const;
    const mkBond& BondAt(int bond) const;
};

// Element tests of the valence rule; the element classes are shared with the delocalisation perception.
bool IsAlkaliMetal(int element);
bool IsAlkalineEarthMetal(int element);
bool IsTransitionElement(int element);
bool IsChalcogen(int element);
int mkElementPeriod(int z);
// A metal of the elements 1 to 111 (the metal rule is IsMetalElement's).
bool mkIsMetalNumber(int z);
bool mkIsChargeConsistent(int z, int q, int used);
bool mkIsChargedHeavyMetal(int z, int q, int used, bool metal);
bool mkHasNonCarbonDelocBond(const mkMolecule& molecule, const mkAdj& adjacency, int atom, int type);
