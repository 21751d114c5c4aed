// Gaussian input files: the atoms section after the Link 0, route, title and charge lines, in
// Cartesian coordinates, as a z-matrix or as a mix of both, with symbolic variables defined after the atoms.
// Written as a Cartesian single-point input.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "fileio/HVWFilter.h"

class RecordTextLines;

class GaussianFilter : public HVWFilter {
public:
    GaussianFilter();

    bool CanRead() const override { return true; }
    // 0, the end-of-data error, a stream error, 1000 with a read error naming the atom, field and line, or
    // 1000 with the 'XFnd' error of a variable that no definition gives a value.
    ErrCode ReadRecord(ModelFileRecord& record, HVWStorageRecord& stream) override;
    bool CanWrite() const override { return true; }
    ErrCode WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) override;
    ErrCode SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo& nameFile,
                                      std::u16string_view tableFile) override;
    // Atoms in output order; coordinates, charges and symbols.
    ErrCode BeginWrite(ModelFileRecord& record) override;
    const char* GetClassName() const override { return "GaussianFilter"; }
};

// The uses of symbolic variables waiting for their definitions: each a name as written (folded to lower
// case, with its minus sign), an atom index and the field it sets. Definitions find their uses by name in
// a logarithm of the uses waiting, so a large z-matrix costs what its lines cost.
class VariableUseList {
public:
    struct Use {
        std::string name;
        std::int32_t atom;
        std::int32_t field; // 9 distance, 11 angle, 13 dihedral or second angle, 18 x, 19 y, 20 z
    };
    void Add(std::string name, std::int32_t atom, std::int32_t field);
    // Gives the value to every waiting use of the name (negated for a use written with "-") and removes
    // them; a name no use waits for changes nothing.
    void Assign(const std::string& name, double value, ModelFileRecord& record);
    bool IsEmpty() const { return waiting_.empty(); }
    // The earliest use still waiting (IsEmpty must be false).
    const Use& First() const { return uses_[*waiting_.begin()]; }

private:
    std::vector<Use> uses_;
    std::set<std::size_t> waiting_;                                    // indexes into uses_
    std::unordered_map<std::string, std::vector<std::size_t>> byName_; // without the sign
};
