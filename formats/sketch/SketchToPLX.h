// A sketch read from a file (binary or text form) as a new exchange document with one page: molecules
// become fragments of nodes and bonds, sub-sketches groups, R-group definitions named alternative groups,
// atom-atom map numbers a reaction step; shapes, texts, R-logic, S-groups, data S-groups and 3D query
// features their exchange objects; atom labels and hydrogen counts are made explicit at the end.
#pragma once

#include <istream>
#include <memory>

class MDLSketchFile;
class PLXDocument;

// The document of a sketch, owned by the caller. Throws ffBinaryError when an edit text's binary payload
// ends early.
std::unique_ptr<PLXDocument> SketchToPLXDocument(const MDLSketchFile& sketch);

// The structure import's readers of the two forms. The text reader converts whatever it reads; the binary
// reader gives no document when the data holds no object record at the top level.
std::unique_ptr<PLXDocument> ImportSketchText(std::istream& stream, char lineEnd);
std::unique_ptr<PLXDocument> ImportSketchBinary(std::istream& stream, char lineEnd);
