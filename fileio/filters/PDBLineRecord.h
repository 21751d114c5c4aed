// PDB-layout ATOM/HETATM and CONECT lines into a file record: the mmCIF reader turns each CIF row into one
// such line. Atoms get their name, serial number, coordinates, element and charge, join the record's
// residues, and standard residues get their bonds from the atom names (residue bond templates).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "platform/ErrorCodes.h"
#include "platform/ReadReport.h"

struct ModelFileRecord;

// The atoms of the residue being bonded that the bond templates join to, the C and N of the residue before
// (for the peptide link), and the backbone atoms of all residues of one atom loop.
struct ResidueBondTemplateState {
    enum Slot { N, C, O, CA, CB, CG, CG2, CD, CD2, CE, CE2, CE3, CZ, CZ2, CZ3, CH, CH2, kSlotCount };

    ResidueBondTemplateState() { Reset(); }
    // Empties the slots, the chain and the residue before; the backbone list stays.
    void Reset() {
        slots.fill(-1);
        chain = ' ';
        previousC = previousN = -1;
        previousChain = ' ';
        linked = false;
    }
    // Fills a slot; the one filled last of two is "the later".
    void Set(Slot s, std::int32_t atom) {
        slots[s] = atom;
        stamps[s] = ++clock;
    }

    std::array<std::int32_t, kSlotCount> slots{};
    std::array<std::int32_t, kSlotCount> stamps{};
    std::int32_t clock = 0;
    char chain = ' ';
    std::int32_t previousC = -1, previousN = -1;
    char previousChain = ' ';
    bool linked = false; // the residue is linked to the one before
    std::vector<std::int32_t> backbone;
};

// An atom of a standard residue waiting for the residue's end, when its template bonds are made.
struct PendingTemplateAtom {
    std::int32_t atom;
    std::int32_t residueType;
    char remoteness, branch, chain;
    char location;     // its alternate location letter, ' ' for none
    bool firstOfSites; // of no location or of the first location met
};

// The state of one reading: the bond templates and the bonds already made (so that a repeated CONECT
// partner adds nothing).
struct PDBLineReadState {
    ResidueBondTemplateState templates;
    // Set where a new model of the file begins: the next atom starts a residue of its own, even one equal
    // in name, number and chain to the last residue of the model before.
    bool newResidue = false;
    // Clear for atoms that no residue template bonds (the sites of a crystal).
    bool bondTemplates = true;
    std::unordered_set<std::uint64_t> bondKeys;
    // The standard residue being read (columns 18-27 of its lines) and its atoms: its template bonds are
    // made when it ends, so that its atoms may come in any order.
    std::string pendingResidue;
    std::vector<PendingTemplateAtom> pending;
};

// One ATOM/HETATM line; 0, or the stored read error of the field that failed (the atom is then not added),
// named at `place` (the file's line that the line was made of) when given, else quoting the line.
// A line whose alternate location is neither blank nor 'A' adds nothing. `location` is the alternate
// location the line's atom stands for, `firstOfSites` whether that is no location or the first one of its
// residue. An atom of another residue than the last one's ends that residue (FlushResidueTemplates).
ErrCode ReadPDBAtomLine(const std::string& line, ModelFileRecord& record, PDBLineReadState& state,
                        const ReadPlace& place = {}, char location = ' ', bool firstOfSites = true);
// The template bonds of the standard residue read last, made by the atoms' names whatever their order: the
// atoms of no location and of the first location bond to each other, those of each later location to each
// other and to the atoms of no location. A residue's N links to the C of the residue before in the same
// chain when they lie closer than 2.2 A, else its C to that residue's N (a chain listed from its end). Called
// where a residue ends (a new residue, a chain's end, a new model, the end of the atoms).
void FlushResidueTemplates(ModelFileRecord& record, PDBLineReadState& state);
// The bonds of one CONECT line; 0, or the error of an unreadable first serial number. A bond to a serial
// number that no atom read so far has is left out and noted with `fileLine`, the line of the file that
// named it.
ErrCode ReadPDBConectLine(const std::string& line, ModelFileRecord& record, PDBLineReadState& state,
                          std::int32_t fileLine = 0);
// Appends a bond (the order only when `storeOrder`) and remembers the pair.
void AddRecordBond(ModelFileRecord& record, PDBLineReadState& state, std::int32_t atom1, std::int32_t atom2,
                   std::uint8_t order, bool storeOrder);
// The bonds of the record's nucleotide residues from `firstResidue` on, as the PDB reader gives them: inside
// each residue from its template (sugar, phosphate and base, by atom names of either naming: "C1*" or "C1'",
// "O1P" or "OP1"), from each hydrogen to its heavy atom (by its name, else the nearest), and from each
// residue's P to the O3' of the residue before it in the same chain and model
// when the two lie closer than 2.5 A. Bonds the record has already are not made again.
void BondNucleotideResidues(ModelFileRecord& record, PDBLineReadState& state, std::size_t firstResidue);
// Residue grouping of an atom by the line's residue name, number and chain columns.
void AddAtomToFileResidue(ModelFileRecord& record, const std::string& line, std::int32_t atomIndex,
                          bool newResidue = false);
