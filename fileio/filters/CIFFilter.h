// CIF text: macromolecular mmCIF ("_atom_site." and "_struct_conn." loops) and small-molecule CIF
// (fractional "_atom_site_" rows, "_geom_bond_" rows and the "_cell_" values) read into a file record, and
// mmCIF written from one (a sequence loop and an atom loop). Each atom row becomes a PDB-layout atom line and
// each bond row a CONECT line, read by the PDB line reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "fileio/filters/CIFOrPDBFilter.h"

class CIFFilter : public CIFOrPDBFilter {
public:
    CIFFilter();

    // 0 when atoms were read; a read error (stored, naming the row's line) for a row that cannot be read, a
    // row cut short by the end of the data, an unclosed text field, or a file without atoms.
    // The models of a file that numbers them (pdbx_PDB_model_num) are read apart, as molecules named "Model
    // <number>"; with "Only First Model" only the first model's rows are read.
    ErrCode ReadRecord(ModelFileRecord& record, HVWStorageRecord& stream) override;
    // The record's road into the model; every model after the first starts hidden, as sub-models of other
    // files do. The atoms of the first alternate location (label_alt_id) met in a residue stay in it, those
    // of each later one go into a group of the residue with its letter and chain, as the PDB reader makes
    // them.
    ErrCode ReadModel(ViewableModel& model, HVWStorageRecord& stream,
                      const BuildingOptions* options) override;
    // The record of the model, with every atom's site (the residue, insertion code, chain and location
    // letter it was read with, as the PDB road keeps them) and a sequence without the alternate locations.
    ErrCode FillRecord(ViewableModel& model, ModelFileRecord& record, std::u16string_view tableFile) override;
    // 0, or the first write error. Atoms with a site are written as their site gives them.
    ErrCode WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) override;
    // Written into memory, then saved through a new file beside the target that takes its place when
    // complete: 0, 1 when the file cannot be created, or the write's or close's error.
    ErrCode SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo& nameFile,
                                      std::u16string_view tableFile) override;
    const char* GetClassName() const override { return "CIFFilter"; }

private:
    // Puts the atoms of each residue's later alternate locations into groups of the residue, as the PDB road
    // holds them.
    void GroupAlternateLocations(ViewableModel& model, std::int32_t firstAtom) const;

    // The models of the last record read and each of its atoms' model index.
    std::vector<std::string> lastModels_;
    std::vector<std::int32_t> lastAtomModels_;
    // The alternate-location letter of each atom of the last record read (' ' for none).
    std::vector<char> lastAltLocs_;
};

// Splits CIF text into its tokens by the CIF token rules: blanks and tabs separate; a token that begins
// with ' or " ends at the same quote followed by white space or the line's end (the quotes are dropped); an
// unquoted "#" starts a comment; a line beginning with ";" opens a text field that the next such line
// closes, one token. False when a text field is not closed.
bool CifTokenize(const std::string& text, std::vector<std::string>& tokens);
