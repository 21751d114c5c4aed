// Writer of a macromolecule exchange tree as Protein Data Bank text: a REMARK line, SEQRES per chain, HELIX
// and SHEET from the residues' secondary-structure codes, ATOM and HETATM records (inside MODEL and ENDMDL
// when the tree holds models), TER after each chain, CONECT for the bonds of hetero atoms, and END. Serial
// numbers are assigned anew in writing order (the atoms keep them).
#pragma once

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "fileio/macromol/ExMacroMol.h"

class PDBWriter {
public:
    explicit PDBWriter(std::ostream& output) : stream(output) {}

    // Writes the whole file; false, with the reason in GetErrorText, when a coordinate or a number does not
    // fit its columns or the stream failed on the way (what was written is then not a sound file).
    bool Write(ExMacroMol& molecule);
    const std::string& GetErrorText() const { return errorText; }

private:
    struct Segment {
        ExGroup* start;
        ExGroup* end;
        char chain;
    };

    void Line(const std::string& text);
    // A number in its field of `width` columns; a number no field of that width holds sets the error text.
    std::string NumberText(long long value, int width, const char* what);
    // Columns 23-26 of an atom record (blank for a group without number).
    std::string ResidueNumberText(const ExGroup& group);
    void WriteSeqres(ExGroup& group);
    void WriteSecondaryStructure(ExGroup& model);
    void WriteSegment(const Segment& segment);
    void WriteModel(ExGroup& model);
    void WriteModelAtoms(ExGroup& model);
    void WriteChainAtoms(ExGroup& group);
    void WriteOtherAtoms(ExGroup& group, char chain);
    void WriteResidueAtoms(ExGroup& group, char chain, char altLoc, bool withAlternates, char insertion);
    void CollectConect(ExGroup& group);
    void WriteConect();

    std::ostream& stream;
    int helixCounter = 0;
    int strandCounter = 0;
    std::set<const ExAtom*> heteroAtoms;
    std::map<int, std::vector<int>> conect;
    int serialCounter = 0;
    std::string errorText;
};
