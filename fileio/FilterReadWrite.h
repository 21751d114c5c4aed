// The read and write paths of the filters: file -> stream -> record -> model, and model -> record ->
// stream; the building of a model from a file record, proximity bonding, crystal cells, and the paths of the
// filters that hand their text to the chemistry core.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "hvutil/Point3D.h"
#include "platform/ErrorCodes.h"

class Atom;
class ConnectionTable;
class HVWDocument;
class HVWFileInfo;
class HVWFilter;
class HVWStorageRecord;
class ViewableModel;
struct BuildingOptions;
struct ModelFileRecord;
struct UnitCell;

// Builds the record's atoms, bonds, residues, charges and cell into the model. Record bond atoms and
// z-matrix references are checked first (negative: none; at or past the atom count: a read error). On any
// failure the atoms and bonds made are removed again, so the model is left as it was.
ErrCode BuildModelFromRecord(ViewableModel& model, const BuildingOptions& options, ModelFileRecord& record);
ErrCode BondByProximity(ConnectionTable& model, std::int32_t tolerancePercent);
ErrCode TypeByPerception(ViewableModel& model, ModelFileRecord& record, std::int32_t first);
ErrCode TypeModelByPerception(ViewableModel& model, bool perceive, bool assignTypes);

// The crystal cell: validates the angles and computes the derived terms (messages 7492 to 7494).
ErrCode InitUnitCell(UnitCell& cell);
void FractionalToCartesian(const Point3D& fractional, Point3D& out, const UnitCell& cell);
// Converts a fractional position of a present cell and range-checks the atom's position (below
// 100000 Å on each axis).
ErrCode CheckAtomPosition(const UnitCell& cell, Atom& atom);
// Places the model's atoms [first, first + count), read as a z-matrix, in order from their references and
// values, and range-checks each position as a listed one: 0, or the read error of the first atom beyond the
// range, whose index `beyond` gets. The writers of z-matrices place what they write the same way.
ErrCode PlaceZMatrixAtoms(ConnectionTable& model, std::int32_t first, std::int32_t count,
                          std::int32_t* beyond = nullptr);

// The filters that hand the whole text to the chemistry core (vrtMkmolRead): every accepted MIME type, or
// only the one given. 0 when atoms were added to the model; 1 when nothing was read; a reader's error is the
// stored error (its message, line number and line) and 1000 is returned. Without the model's core-molecule
// import bridge the read fails with a stored message that names it (never an empty model).
ErrCode ReadModelThroughCore(ConnectionTable& model, HVWStorageRecord& stream);
ErrCode ReadModelThroughCoreAs(ConnectionTable& model, HVWStorageRecord& stream, std::u16string_view mime);
// A filter's read: with format detection on (the filter's `detectFormat` option), whatever the data holds;
// with it off, only the filter's own MIME type.
ErrCode ReadModelThroughCore(ConnectionTable& model, HVWStorageRecord& stream, bool detectFormat,
                             std::u16string_view mime);

// Saves the bytes as the file. A file the caller opened for writing is written through and the caller's
// close commits it; otherwise the file is opened by its path as a new file beside the target, which takes
// the target's place when it is closed complete, so that a failed write or close leaves the target as it
// was. 0, or the write's or close's error (1 when the file cannot be opened).
ErrCode SaveBytesToFile(HVWFileInfo& file, const std::string& bytes);

// Writes the document through the filter into memory.
ErrCode WriteDocumentToString(HVWDocument& document, HVWFilter& filter, std::string& bytes);

// The model the read path reads into: the document's, made when it has none.
ErrCode EnsureDocumentModel(HVWDocument& document, ViewableModel*& model);
