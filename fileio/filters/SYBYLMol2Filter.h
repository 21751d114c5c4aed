// SYBYL Mol2 text: "@<TRIPOS>" sections holding one or more molecules with their atoms, bonds and
// substructures (residues). Read into the file record with molecule groups and residues; written molecule
// by molecule with SYBYL atom types given by rule.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fileio/HVWFilter.h"

class RecordTextLines;

class SYBYLMol2Filter : public HVWFilter {
public:
    SYBYLMol2Filter();

    bool CanRead() const override { return true; }
    // 0, the end-of-data error (no header, a file cut inside a MOLECULE or SUBSTRUCTURE section), a stream
    // error, or 1000 with a read error naming the atom or bond, the field and the line.
    ErrCode ReadRecord(ModelFileRecord& record, HVWStorageRecord& stream) override;
    bool CanWrite() const override { return true; }
    ErrCode WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) override;
    ErrCode WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) override;
    ErrCode SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo& nameFile,
                                      std::u16string_view tableFile) override;
    // Atoms grouped by fragment; lone pairs left out; bond orders with their delocalised flags, integer
    // charges, names and residues.
    ErrCode BeginWrite(ModelFileRecord& record) override;
    // The base fill, then the SYBYL atom types and the molecules of the model's molecule groups.
    ErrCode FillRecord(ViewableModel& model, ModelFileRecord& record, std::u16string_view tableFile) override;
    const char* GetClassName() const override { return "SYBYLMol2Filter"; }

    // Replaces every format type text of the record by the SYBYL type of its atom.
    virtual void AssignSybylTypes(ViewableModel& model, ModelFileRecord& record);

    // The molecules read without hydrogens that look like a protein: the last read's answer.
    bool ReadHydrogenlessProtein() const { return hydrogenlessProtein_; }

private:
    ErrCode ReadMolecule(ModelFileRecord& record, RecordTextLines& lines, bool& atHeader);
    ErrCode ReadAtoms(ModelFileRecord& record, RecordTextLines& lines, class FilterAtomTypeTable& table,
                      bool& atHeader);
    ErrCode ReadBonds(ModelFileRecord& record, RecordTextLines& lines, bool& atHeader);
    ErrCode ReadSubstructures(ModelFileRecord& record, RecordTextLines& lines, bool& atHeader);
    void FinishRecord(ModelFileRecord& record);

    // State of the read under way, set afresh by each read.
    std::int32_t moleculeIndex_ = 0;
    std::int32_t atomCount_ = 0, bondCount_ = 0, substructureCount_ = 0;
    std::int32_t firstResidue_ = 0;
    std::int32_t bondsRead_ = 0;
    std::map<std::int32_t, std::int32_t> serialMap_;
    bool hydrogenlessProtein_ = false;
};
