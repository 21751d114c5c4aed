// The exchange document of the model's file record: atoms as element nodes with 2D and 3D positions and
// integer charges, bonds with order and display, atoms grouped into fragments. Nothing else of the model
// (display, colours, residues, names) is carried.
#pragma once

#include <memory>

class PLXDocument;
struct ModelFileRecord;

// Fills the given document (normally new, ID 0); objects take IDs in creation order from the document's ID
// plus 1. `bondLength` is the drawing's bond length in points (30 when 0 or negative).
void FillPLXDocumentFromModel(const ModelFileRecord& record, PLXDocument& document, double bondLength = 30.0);

// A new document filled from the record (the exchange filters' builder).
std::unique_ptr<PLXDocument> PLXDocumentFromModel(const ModelFileRecord& record);
