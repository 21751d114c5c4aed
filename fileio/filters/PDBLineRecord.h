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

// The atoms of the residue being read that the bond templates join to, and the backbone atoms of all
// residues of one atom loop.
struct ResidueBondTemplateState {
    enum Slot { N, C, O, CA, CB, CG, CG2, CD, CD2, CE, CE2, CE3, CZ, CZ2, CZ3, CH, CH2, kSlotCount };

    ResidueBondTemplateState() { Reset(); }
    // Empties the slots and the chain; the backbone list stays.
    void Reset() {
        slots.fill(-1);
        chain = ' ';
    }

    std::array<std::int32_t, kSlotCount> slots{};
    char chain = ' ';
    std::vector<std::int32_t> backbone;
};

// The state of one reading: the bond templates and the bonds already made (so that a repeated CONECT
// partner adds nothing).
struct PDBLineReadState {
    ResidueBondTemplateState templates;
    // Set where a new model of the file begins: the next atom starts a residue of its own, even one equal
    // in name, number and chain to the last residue of the model before.
    bool newResidue = false;
    std::unordered_set<std::uint64_t> bondKeys;
};

// One ATOM/HETATM line; 0, or the stored read error of the field that failed (the atom is then not added),
// named at `place` (the file's line that the line was made of) when given, else quoting the line.
// A line whose alternate location is neither blank nor 'A' adds nothing.
ErrCode ReadPDBAtomLine(const std::string& line, ModelFileRecord& record, PDBLineReadState& state,
                        const ReadPlace& place = {});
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
