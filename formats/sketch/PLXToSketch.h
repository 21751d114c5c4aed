// The sketch form of an exchange document, as the sketch filters write it: the document becomes a sketch
// record tree (MDLSketchFile from a document), serialised in the binary (kind 1) or text (kind 2) form.
#pragma once

#include <string>

class PLXDocument;

// The bytes of the document's sketch in one form. Throws what the conversion throws.
std::string WriteSketchOfDocument(const PLXDocument& document, int kind);
