// The delocalisation perception of a core molecule: classification sets of its atoms and bonds (ready-made
// predicates by order, element class, charge, radical, isotope and degree), the delocalised systems it
// marks with dummy atoms or delocalised-order bonds, the aromatic and antiaromatic rings found by counting
// pi electrons ring block by ring block, and on request the Kekulé ring systems, the bonds on closed
// alternating paths and the topological symmetry objects. The valence cache owns it; every edit drops it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkObject.h"
#include "chemcore/objects/mkSet.h"
#include "chemcore/objects/mkSetArray.h"
#include "chemcore/objects/mkVal.h"

class mkAdj;
class mkAlf;
class mkDelocAtom;
class mkMolecule;
class mkRingInfo;
class mkSymmetry;

// Element classes of the perception, beside those it shares with the valence rules (mkVal.h).
bool IsQueryCharge(int charge);
bool IsPnictogen(int element);

// The pi electrons an atom gives to a ring from its effective element, total degree and bond counts
// relative to the ring: -1 when it cannot be part of an aromatic ring.
int AtomPiElectrons(int z, int t, int s, int dd, int tr, int r, int x, int h);

class mkPercep : public mkObject {
public:
    explicit mkPercep(mkAdj& table);
    mkPercep(const mkPercep&) = delete;
    mkPercep& operator=(const mkPercep&) = delete;
    ~mkPercep() override;

    // The bonds on closed alternating single/double paths through the rings, cached per variant.
    const mkSet& GetDelocalizedBondSet(bool excludeOtherOrders, bool contractLargeSystems);
    // The cached symmetry object of (options, level), created and perceived on first request.
    mkSymmetry* GetSymmetry(std::int32_t options, std::uint16_t level);
    // The rings of the kind all of whose bonds are aromatic.
    mkSet GetAromaticRings(int kind);
    mkSet GetSecondPeriodAtoms();
    bool IsAntiaromaticAtom(int atom) const;
    mkSet GetAtomsOfElements(const mkSet& elements, bool searchSuperatoms);
    const mkSet& GetHeteroOrAnionAtoms();
    const mkSetArray& GetKekuleRingSystems();

    // The molecule after two molecules exchanged their contents.
    void SetMolecule(mkMolecule* molecule);
    mkMolecule* GetMolecule() const { return m_mol; }
    // The first problem found in the dummy-atom systems (null when none).
    const mkErr* GetFirstError() const { return m_errFirst; }

    // Pi electrons of a ring or perimeter (atoms, bonds) with the bonds already taken as aromatic: the
    // count, -1 (cannot be aromatic) or -2 (undecided). `exits` receives the atoms whose double bond
    // leaves into another ring (atom -> bond); `special` is set by query and pseudo atoms and by bonds of
    // order 0 and flex bonds.
    int CountRingElectrons(const mkSet& atoms, const mkSet& bonds, const mkSet& taken,
                           std::map<int, int>& exits, bool& special);

    std::int32_t m_nAtoms;
    std::int32_t m_nBonds;

    mkSet m_asSingleBonded;
    mkSet m_asDoubleBonded;
    mkSet m_asTripleBonded;
    mkSet m_asNonSingleBonded;
    mkSet m_asMultiplyBonded;
    mkSet m_asDelocalized;
    mkSet m_asUnresolvedDeloc;
    mkSet m_asAromatic;
    mkSet m_asDegreeAtLeast1;
    mkSet m_asDegreeAtLeast2;
    mkSet m_asDegreeAtLeast3;
    mkSet m_asDegreeAtLeast4;
    mkSet m_asPositive;
    mkSet m_asNeutral;
    mkSet m_asNegative;
    mkSet m_asSinglet;
    mkSet m_asDoubletOrTriplet;
    mkSet m_asIsotope;
    mkSet m_asIsolated;
    mkSet m_asCumulated;
    mkSet m_asHydrogen;
    mkSet m_asBoron;
    mkSet m_asCarbon;
    mkSet m_asNitrogen;
    mkSet m_asOxygen;
    mkSet m_asChalcogen;
    mkSet m_asMetal;
    mkSet m_asHetero;

    mkSet m_bsSingle;
    mkSet m_bsDouble;
    mkSet m_bsTriple;
    mkSet m_bsNonSingle;
    mkSet m_bsMultiple;
    mkSet m_bsOtherOrder;
    mkSet m_bsDelocalized;
    mkSet m_bsUnresolvedDeloc;
    mkSet m_bsAromatic;
    mkSet m_bsAntiaromatic;
    mkSet m_bsDative;
    mkSet m_bsDelocOrder;

    mkSet m_rsConjugated;
    mkErr* m_errFirst = nullptr;
    std::vector<mkDelocAtom*> m_delocAtoms;
    mkSet m_asSecondPeriod;
    std::map<std::pair<std::int32_t, std::uint16_t>, mkSymmetry*> m_symmetryCache;
    mkSet m_rsAromatic;
    mkSet m_asHeteroOrAnion;
    mkSetArray m_delocBondSets;
    mkSet m_bsKekuleRing;
    mkSet m_rsKekule;
    mkSetArray m_kekuleSystems;

    mkMolecule* m_mol;
    mkAdj* m_adj;
    mkVal* m_val;
    mkAlf* m_alf;
    mkRingInfo* m_rings;

private:
    void ResetFlags();
    void ClassifyBonds();
    void ClassifyAtoms();
    void CollectDelocSystems();
    void PerceiveRingBlock(int block);
    bool HasBrokenAlternation(int ring, const mkSet& taken, const std::map<int, int>& exits) const;
    void ComputeDelocalizedBondSets(bool contractLargeSystems);
    bool m_kekuleComputed = false;
    // Whether the pair of delocalised bond sets with and without contraction has been computed.
    bool m_delocPairComputed[2] = {false, false};
    int m_aromaticRingsTested = 0;
};

// Deleting and rebinding the cached symmetry objects (defined with the symmetry perception).
void mkDestroySymmetry(mkSymmetry* symmetry);
void mkRebindSymmetry(mkSymmetry* symmetry, mkMolecule* molecule);

// The process-wide step counter of the alternating-path search (reset by each computation).
std::int32_t& mkDelocalizedBondSetSteps();
