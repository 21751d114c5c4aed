// Stereo models: one stereogenic element of a core molecule (a tetrahedral centre, a hindered biaryl axis,
// a cumulated chain, a double bond) with its ligands in a fixed model order and a parity that says how the
// ligands are arranged relative to that order: 0 incapable, 1 and 2 the two arrangements, 3 unspecified.
//
// Tetrahedral centres: with ligand 0 towards the viewer, parity 1 when ligands 1, 2 and 3 run clockwise.
// Axial models: ligands 0 and 1 on the first axis end, 2 and 3 on the second; parity 1 and 2 are the two
// senses of the turn from ligand 0 to ligand 2 seen along the axis. Double bonds: ligands 0 and 1 on end A,
// 2 and 3 on end B; parity 1 when ligands 0 and 2 lie on the same side (cis).
//
// Models never throw: each keeps its latest warning (codes 2052 and 2056) for its owner to log.
#pragma once

#include <cstdint>
#include <memory>

#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkObject.h"
#include "chemcore/objects/mkSet.h"

class mkAdj;
class mkGraphicalStereo;
class mkMolecule;
class mkRingInfo;
class mkVal;

// Kind codes.
inline constexpr int kmkStereoKindSp3 = 1;
inline constexpr int kmkStereoKindSp2 = 2;
inline constexpr int kmkStereoKindBiaryl = 3;
inline constexpr int kmkStereoKindTetCumulene = 4;
inline constexpr int kmkStereoKindPlanarCumulene = 5;

// cis/trans answers of mkStereoModel_Dbd::GetRelation.
inline constexpr int kmkRelationCis = 13;
inline constexpr int kmkRelationTrans = 14;

// The drawn neighbourhood of a tetrahedral or axial model: which ligands carry marks that count, in which
// sense seen from their attachment atom, and where the marks start.
class mkSp3GraphicalStereoEnvironment : public mkObject {
public:
    mkSp3GraphicalStereoEnvironment(mkMolecule* molecule, const std::int32_t attachAtoms[4],
                                    const std::int32_t ligands[4], const std::int32_t ligandBonds[4],
                                    bool acceptsRemoteMarks, mkRingInfo* ringInfo);

    mkSet markedLigands;
    mkSet upLigands;
    mkSet downLigands;
    mkSet centreOriginLigands;
    mkSet remoteOriginLigands;
    mkSet directionalLigands;
    bool eitherMark = false;
    mkMolecule* molecule;
    mkAdj* adjacency;
    mkRingInfo* context;
};

class mkStereo_Base : public mkObject {
public:
    mkStereo_Base(int kind, int centre, int ligand0, int ligand1, int ligand2, int ligand3, int parity);
    mkStereo_Base(const mkStereo_Base& other);
    mkStereo_Base& operator=(const mkStereo_Base&) = delete;
    ~mkStereo_Base() override;

    // Exchange two ligands; the parity follows.
    virtual void SwapLigands(int i, int j) = 0;
    // Moves the ligand that is the atom (-1 included) to the position; nothing when it is none of them.
    virtual void MoveLigandTo(int position, int atom);

    void Init(int kind, int centre, mkMolecule* molecule, mkRingInfo* ringInfo);
    void CopyFrom(const mkStereo_Base& other);
    // The model position of the atom among the ligands, -1 when absent.
    int FindLigand(int atom) const;
    // Takes the error over and keeps it as the latest warning (null clears it).
    void SetWarning(mkErr* error);
    // The latest warning, null when none.
    mkErr* GetWarning() const { return warning ? warning->GetError() : nullptr; }

    std::int32_t ligands[4] = {-1, -1, -1, -1};
    std::int32_t kind = 0;
    std::int32_t centre = -1;
    std::int32_t parity = 0;
    mkMolecule* molecule = nullptr;
    bool incapable = false;
    bool ambiguous = false;
    mkRingInfo* ringInfo = nullptr;
    std::unique_ptr<mkErr2> warning;

protected:
    mkStereo_Base() = default;
    // Parity 1 and 2 exchange; 0 and 3 stay.
    void ToggleParity();
};

class mkStereoModel_Tet : public mkStereo_Base {
public:
    mkStereoModel_Tet(int kind, int centre, int attachAtom1, int ligand0, int ligand1, int ligand2,
                      int ligand3, int bond0, int bond1, int bond2, int bond3, int parity);
    mkStereoModel_Tet(const mkStereoModel_Tet& other);
    ~mkStereoModel_Tet() override;

    void SwapLigands(int i, int j) override;
    // Whether the other model describes the same arrangement; both models keep the reordering.
    virtual bool IsSameConfiguration(mkStereoModel_Tet& other) = 0;
    virtual void NormalizeLigands() = 0;
    virtual void Refresh() {}
    // Reads the parity from the drawn marks into `parityOut`; may set `ambiguousOut`; attaches warning 2056
    // when `report`. An assumed-up ligand (-1: none) counts as marked up, alone when `exclusive`.
    virtual void PerceiveFromDrawing(mkRingInfo* rings, std::int32_t& parityOut, bool& ambiguousOut,
                                     bool report, int assumedUp, bool exclusive) = 0;
    // Derives the parity from 3D coordinates; true when one was derived.
    virtual bool PerceiveFrom3D(int expectedParity) = 0;
    virtual bool AcceptsRemoteMarks() const = 0;

    int FindLigandBond(int bond) const;
    mkSp3GraphicalStereoEnvironment* GetGraphicalEnvironment();
    void CountLigandBonds(mkMolecule* mol);
    // Sets the incapable flag when the centre carries hydrogens that cannot be told apart.
    void CheckEquivalentHydrogens(int atom, mkMolecule* mol, mkVal* val);

    std::int32_t ligandBonds[4] = {-1, -1, -1, -1};
    std::int32_t attachAtoms[4] = {-1, -1, -1, -1};
    std::unique_ptr<mkSp3GraphicalStereoEnvironment> environment;
    bool hasMarkedBond = false;
    std::int32_t doubleBondCount = 0;
    bool perceivedIn3D = false;

protected:
    mkStereoModel_Tet() = default;
};

class mkStereo_sp3 : public mkStereoModel_Tet {
public:
    // Only the ligand order, the bonds and the parity are meaningful (no molecule).
    mkStereo_sp3(int centre, int ligand0, int ligand1, int ligand2, int ligand3, int bond0, int bond1,
                 int bond2, int bond3, int parity);
    // Ligands in connection-table order (absent ones last) with a stored parity.
    mkStereo_sp3(mkMolecule* mol, int centre, int parity);
    // Perception: decides whether the atom is a stereocentre and reads its parity.
    mkStereo_sp3(mkMolecule* mol, int centre, mkRingInfo* rings);
    mkStereo_sp3(const mkStereo_sp3& other) = default;

    bool IsSameConfiguration(mkStereoModel_Tet& other) override;
    void NormalizeLigands() override;
    void PerceiveFromDrawing(mkRingInfo* rings, std::int32_t& parityOut, bool& ambiguousOut, bool report,
                             int assumedUp, bool exclusive) override;
    bool PerceiveFrom3D(int expectedParity) override;
    bool AcceptsRemoteMarks() const override { return false; }

    void FillFromAdjacency(int atom, mkAdj& adj);
};

class mkStereoModel_Axial : public mkStereoModel_Tet {
public:
    bool IsSameConfiguration(mkStereoModel_Tet& other) override;
    void NormalizeLigands() override;
    void PerceiveFromDrawing(mkRingInfo* rings, std::int32_t& parityOut, bool& ambiguousOut, bool report,
                             int assumedUp, bool exclusive) override;
    bool PerceiveFrom3D(int expectedParity) override;

    mkSet GetLigandSet() const;
    mkSet GetLigandBondSet() const;

protected:
    mkStereoModel_Axial() = default;
    mkStereoModel_Axial(const mkStereoModel_Axial& other) = default;
};

class mkStereo_Tet_HinderedBiaryl : public mkStereoModel_Axial {
public:
    // Stored parity (no ring information).
    mkStereo_Tet_HinderedBiaryl(mkMolecule* mol, int atom, int axis, int parity, mkGraphicalStereo* stereo);
    // Perception.
    mkStereo_Tet_HinderedBiaryl(mkMolecule* mol, int atom, int axis, mkGraphicalStereo* stereo,
                                mkRingInfo* rings);

    void BuildFromAxis(mkMolecule* mol, mkGraphicalStereo* stereo);
    bool AcceptsRemoteMarks() const override { return true; }

    std::int32_t axisBond = -1;
};

// The bond set of a cumulated chain and its two ends.
class mkStereo_Cumulenyl_Base {
public:
    mkStereo_Cumulenyl_Base() = default;
    mkStereo_Cumulenyl_Base(const mkStereo_Cumulenyl_Base&) = default;
    virtual ~mkStereo_Cumulenyl_Base();

    // 2 when the chain has exactly two ends (the end fields are filled), else 0.
    int FindChainEnds(mkMolecule* mol);

    mkSet chainBonds;
    std::int32_t terminalBonds[2] = {-1, -1}; // ascending bond numbers
    std::int32_t chainEnds[2] = {-1, -1};     // the atom of each terminal bond not shared with the chain
    std::int32_t innerAtoms[2] = {-1, -1};    // the atom of each terminal bond shared with the chain
};

class mkStereo_Tet_Cumulenyl : public mkStereoModel_Axial, public mkStereo_Cumulenyl_Base {
public:
    // Stored parity: the chain through the centre atom.
    mkStereo_Tet_Cumulenyl(mkMolecule* mol, int centreAtom, int parity, mkRingInfo* rings);
    // Perception of the chain.
    mkStereo_Tet_Cumulenyl(mkMolecule* mol, const mkSet& chain, mkRingInfo* rings);
    ~mkStereo_Tet_Cumulenyl() override;

    void BuildFromChain(mkMolecule* mol, mkRingInfo* rings);
    bool AcceptsRemoteMarks() const override { return false; }
};

// A double bond, or the middle of a chain of an odd number of cumulated double bonds, walked outward to
// its two end atoms with their substituents.
struct mkDoubleBondDescription {
    std::int32_t bond = -1;
    std::int32_t endA = -1;
    std::int32_t endB = -1;
    std::int32_t ligA1 = -1, ligA2 = -1;
    std::int32_t ligB1 = -1, ligB2 = -1;
    std::int32_t bondA1 = -1, bondA2 = -1;
    std::int32_t bondB1 = -1, bondB2 = -1;
    mkMolecule* molecule = nullptr;

    void Build(mkMolecule* mol, int doubleBond);
    void SwapEnds();
    void SwapEndALigands();
    // Moves outward along cumulated double bonds: while the atom is a two-connected cumulated atom, the
    // partner becomes the atom and the atom the far atom of its other double bond.
    void ExtendAlongChain(int& atom, int& partner) const;
    // The end's neighbours other than the partner, in connection-table order, with their bonds.
    void GetSubstituents(int end, mkAdj& adj, int partner, int& lig1, int& lig2, int& bond1,
                         int& bond2) const;
};

class mkStereoModel_Dbd : public mkStereo_Base {
public:
    mkStereoModel_Dbd(const mkStereoModel_Dbd& other);
    ~mkStereoModel_Dbd() override;

    void SwapLigands(int i, int j) override;
    virtual void Refresh() {}

    void NormalizeLigands();
    // Ligands, end atoms and centre from the description of the centre bond.
    void FillFromBond();
    // 13 when p and q (on different ends) lie cis, 14 when trans; the model keeps an end exchange.
    int GetRelation(int p, int q);
    // The parity from the coordinates; sets the drawing flags.
    int PerceiveFromGeometry();

    struct EndAnalysis {
        std::int32_t substituent1 = -1;
        std::int32_t substituent2 = -1;
        bool hasSecond = false;
        bool useSecond = false;
        bool crossed = false;
        bool bent = false;
        bool collinearSingle = false;
        bool geminalCollinear = false;
        double end[3] = {}, position1[3] = {}, position2[3] = {};
        double direction1[3] = {}, direction2[3] = {};
        double normal1[3] = {}, normal2[3] = {};
    };
    bool AnalyseEnd(int bondToFar, int farAtom, int endAtom, EndAnalysis& record);
    bool CheckSubstituentMark(int endAtom, int substituent);

    std::int32_t endAtoms[2] = {-1, -1};
    bool acuteSubstituent = false;
    bool collinearSubstituent = false;
    bool geminalCollinear = false;

protected:
    mkStereoModel_Dbd() = default;
    // Exchanges the ends with their ligands; the parity stays.
    void ExchangeEnds();
};

class mkStereo_sp2 : public mkStereoModel_Dbd {
public:
    // Stored parity.
    mkStereo_sp2(mkMolecule* mol, int bond, int parity);
    // Perception.
    mkStereo_sp2(mkMolecule* mol, int bond, mkRingInfo* rings);
    mkStereo_sp2(const mkStereo_sp2& other) = default;
    ~mkStereo_sp2() override;
};

class mkStereo_Planar_Cumulenyl : public mkStereoModel_Dbd, public mkStereo_Cumulenyl_Base {
public:
    mkStereo_Planar_Cumulenyl(mkMolecule* mol, const mkSet& chain);
    ~mkStereo_Planar_Cumulenyl() override;
};

// The tetrahedral model of an atom with a stored parity: a cumulene or biaryl model for atoms the graphical
// analysis marked as axial centres, else an sp3 model. Owned by the caller.
mkStereoModel_Tet* CreateTetStereoModel(mkMolecule* mol, int atom, int parity);
