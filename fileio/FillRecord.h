// Filling a file record from a model for a record-based writer: which atoms and bonds are written, in which
// order, with positions or a z-matrix, symbols, serial numbers, residues and bonds.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/ErrorCodes.h"

class Atom;
class ModelGroup;
class ViewableModel;
struct ModelFileRecord;

// The atoms that pass the record's filters, ordered by the option (4 model order, 5 model order with each
// residue's atoms together, 1 output order, 3 fragment and serial order, other values serial order).
void OrderRecordAtoms(std::vector<Atom*>& recordAtoms, ViewableModel& model, const ModelFileRecord& record,
                      std::int32_t option);
// Always false (nothing cancels).
bool OrderAtomsForZMatrix(std::vector<Atom*>& recordAtoms, ViewableModel& model,
                          const ModelFileRecord& record, std::int32_t option);
// The next atom whose references are all placed; null when none qualifies.
Atom* PickNextZMatrixAtom(ViewableModel& model, const ModelFileRecord& record);
void BuildRecordZMatrix(ViewableModel& model, ModelFileRecord& record, const std::vector<Atom*>& recordAtoms,
                        const std::vector<std::int32_t>& atomToRecord);
// The third reference of a z-matrix entry: of the first `placed` record atoms (those placed, in output order)
// other than a and b, the first off the line a-b, else the first on it; null when there is none.
Atom* FindDihedralReference(const std::vector<Atom*>& recordAtoms, std::size_t placed, Atom* a, Atom* b);
void FillRecordBonds(ModelFileRecord& record, ViewableModel& model, const std::vector<Atom*>& recordAtoms,
                     const std::vector<std::int32_t>& atomToRecord,
                     const std::vector<std::int32_t>& residueIndex);
// The atoms a residue group holds: its own, then those of its "Backbone" group.
std::vector<Atom*> ResidueMemberAtoms(const ModelGroup& group);
bool CompareAtomsByFragment(const Atom* a, const Atom* b);
bool CompareAtomsBySerial(const Atom* a, const Atom* b);
// Marks the structure's columns as wanted (a list given one element is filled for every atom or bond):
// coordinates, element symbols, charges, mass numbers, the two bond atom lists, bond order codes and bond
// types.
void WantStructureColumns(ModelFileRecord& record);

// The format type texts of the record's atoms: the name of the row of the support table `tableName` (in the
// "Vrt Items" folder) that the rule-based typer gives each atom, or the atom's element symbol when no row
// fits, the table is empty or missing, or no table is named. 0, the support folder search's error, or a
// stored error when the typer is not installed.
ErrCode TypeAtomsForFormat(ViewableModel& model, ModelFileRecord& record,
                           const std::vector<Atom*>& recordAtoms, std::u16string_view tableName);
