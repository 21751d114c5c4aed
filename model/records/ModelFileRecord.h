// The format-neutral picture of one structure file. A record-based reader fills a fresh record and the read
// path builds the model from it; for writing the record is filled from the model and a writer prints it.
// Per-atom and per-bond data are parallel lists indexed by the record's own 0-based atom and bond indices: a
// list is empty (the file does not give it) or exactly `atomCount` or `bondCount` long.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "hvutil/Point3D.h"
#include "model/geometry/UnitCell.h"
#include "model/records/Compound.h"

// One residue entry of a file: the entry named exactly "Backbone" lists the backbone atoms of all residues.
struct ModelFileResidue {
    std::string residueName;
    std::vector<std::int32_t> atoms; // record atom indices (model atom indices once handed to the model)
    std::string residueNumber;       // insertion code included
    std::string chainId;             // empty when the file gives none
};

// Where an atom was read, as far as the residue lists above cannot say it: the residue of an alternate
// location (whose group the model keeps apart), a residue really numbered -1 (where -1 stands for "in no
// residue"), the insertion code, the chain kept by a group outside the chains (a water of chain A) and the
// location letter, and the model of a file of several. Filled for writers that ask for it; the residue lists
// stay as they are.
struct ModelFileAtomSite {
    std::int32_t model = 0; // the number of the model the atom was read in; 0 for a file of one model
    std::int32_t residueNumber = -1;
    bool numbered = false; // residueNumber is the residue's own number
    char insertionCode = ' ';
    char altLoc = ' '; // ' ' for an atom of no alternate location
    std::string chain; // empty when the atom was read in no chain
};

struct ZMatrixEntry {
    std::int32_t distanceAtom = -2; // -2 none; -1: the atom's position is given instead
    std::int32_t angleAtom = -2;
    std::int32_t thirdAtom = -2;
    std::int32_t kind = 0; // 0 dihedral; 1 or -1 a second bond angle, the sign choosing the side
    double distance = 0;
    double angle = 0;
    double third = 0;
};

struct ModelFileRecord {
    ModelFileRecord() = default;

    // --- operations readers call after parsing ---
    // Fills empty `symbols` of atoms start to end - 1 (end -1: all) from the leading letters of `typeTexts`.
    void SymbolsFromTypeTexts(std::int32_t start, std::int32_t end);
    // Replaces `charges` by the formal charges the bond orders imply.
    void FormalChargesFromBonds();
    // Turns every aromatic system of codes 4 and 5 into alternating codes 1 and 2 where possible. The search
    // stops after `limitMs` milliseconds of processor time (0: no limit), leaving the systems not yet done
    // aromatic; false then, with the reason in `error` when given.
    bool KekulizeBonds(std::uint32_t limitMs = 5000, std::string* error = nullptr);
    // The first step of KekulizeBonds: each aromatic system whose atoms with a free valence pair off along
    // its bonds gets that pairing as its double bonds. `atomBonds` lists each atom's bonds.
    void SolveAromaticSystemsByValence(const std::vector<std::vector<std::size_t>>& atomBonds,
                                       std::size_t nBonds);
    // Sets every bond order from the atoms' double, triple and delocalised counts.
    void BondOrdersFromAtomTypes();
    // After the orders the atoms' types gave (a type number that other programs write for more than one
    // kind of atom, such as one number for a pyridine's and an amide's nitrogen): carbon, nitrogen, oxygen
    // and sulfur atoms left with a free valence get double bonds where the valences leave a neutral form,
    // their conjugated neighbours' double bonds placed again with them; two bonded atoms both still free
    // take a double or triple bond (O=C=O, C#C, C#N); then a free terminal oxygen or
    // sulfur takes a double bond to its three-bonded nitrogen (nitro, N-oxide) or to a phosphorus or sulfur
    // that can take one, and a carbon left with a free valence one to a three-bonded nitrogen (guanidinium,
    // amidinium). What no such bond settles is left, for the formal charges.
    void DoubleBondsForOpenValences();

    std::string fileName;
    // What the reader left out or changed of what the file says, each with its line (ReadNote); the
    // filter shows them once the model is built.
    std::vector<std::string> notes;
    std::int32_t frameCount = 1;
    UnitCell cell;
    std::uint8_t bondByProximity = 0;
    std::uint8_t computeAtomTypes = 0;
    std::uint8_t rectify = 1;
    std::uint8_t perceiveTypes = 0;
    std::uint8_t chargesAreFormal = 0;
    // The structure's total charge where the file states one (a calculation input's charge line or keyword):
    // the formal charges found from coordinates are made to add up to it.
    std::optional<std::int32_t> totalCharge;
    std::vector<ModelFileResidue> residues;
    std::uint8_t writeBondFlags = 0;
    std::int32_t residueCount = 0;
    std::vector<std::string> atomResidueNames;
    std::vector<std::int32_t> atomResidueNumbers;
    std::vector<std::string> atomChainNames;
    std::vector<bool> atomBackboneFlags;
    std::vector<ModelFileAtomSite> atomSites;
    std::uint8_t fillValences = 0;
    // Set by a reader whose file writes every hydrogen as an atom (a calculation input or checkpoint, a
    // crystal's sites): the atoms read hold all their hydrogens, an open valence being a radical centre.
    std::uint8_t hydrogensComplete = 0;
    std::uint8_t finishFlag = 0;
    std::uint8_t groupIndexMode = 0;
    std::int32_t atomCount = 0;
    std::vector<Point3D> positions;
    std::vector<ZMatrixEntry> zMatrix;
    std::vector<std::int32_t> serialNumbers;
    std::vector<std::string> typeTexts;
    std::vector<std::string> symbols;
    std::vector<std::string> atomNames;
    std::vector<double> charges;
    // The atoms' isotope mass numbers (0 for the natural element), for the writers of formats that hold one.
    std::vector<std::int32_t> massNumbers;
    std::vector<std::int32_t> geometries;
    std::vector<std::uint8_t> doubleCounts;
    std::vector<std::uint8_t> tripleCounts;
    std::vector<std::uint8_t> delocalizedCounts;
    std::vector<double> covalentRadii;
    std::vector<std::int32_t> groupIndices;
    std::map<std::int32_t, std::int32_t> serialToIndex;
    std::vector<bool> atomDummyLinkFlags;
    std::int32_t bondCount = 0;
    std::vector<std::int32_t> bondAtoms1;
    std::vector<std::int32_t> bondAtoms2;
    std::vector<std::uint8_t> bondOrders;
    std::vector<bool> bondFlags;
    std::vector<std::uint8_t> bondKinds;
    std::vector<bool> bondMarks;
    std::vector<std::string> residueNameList;
    std::vector<std::int32_t> substructureIds;
    std::vector<std::string> substructureTexts;
    std::int32_t coordinateOption = 0;
    std::int32_t internalCoordinateOption = 0;
    std::uint8_t visibleOnly = 0;
    std::uint8_t bondOrderByType = 0;
    std::uint8_t keepLonePairs = 1;
    std::uint8_t bondFillOption = 1;
    std::uint8_t zMatrixFillOption = 0;
    Compound compound;

    // One name per molecule of a multi-molecule file; empty, or one empty name, when the file has none.
    std::vector<std::string> moleculeNames;
    // The 0-based molecule index of each atom read, in reading order.
    std::vector<std::int32_t> atomMolecules;
    // Set when the molecules are the models of one structure (an mmCIF file of several models): each model
    // then gets a group of its own even when it is one fragment. A molecule's group keeps, either way, the
    // chains its atoms were read in.
    std::uint8_t moleculesAreModels = 0;
};

// The position an entry describes, from the positions of its reference atoms in the record (placed before).
Point3D PositionFromZMatrixEntry(const ModelFileRecord& record, const ZMatrixEntry& entry);
// A point at `distance` from A with the angle (point, A, B) `angle` (degrees) and the third value (a
// dihedral about A-B from C for kind 0, a second angle at A towards C for kind 1 or -1) in degrees.
Point3D PlaceByInternalCoordinates(double distance, double angle, const Point3D& c, double third,
                                   std::int32_t kind, const Point3D& a, const Point3D& b);
