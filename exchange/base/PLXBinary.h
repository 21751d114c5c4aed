// The binary exchange file: header, root document, final end mark.
#pragma once

#include <memory>

class PLXDataSink;
class PLXDataSource;
class PLXDocument;

// The 22 header bytes: "VjPL0100", the byte-order mark 04 03 02 01, ten zero bytes.
void WritePLXHeader(PLXDataSink& sink);
// Header, document, final UINT16 0; nothing for a null document. Write failures throw (PLXWriteError).
void WritePLXDocument(const PLXDocument* document, PLXDataSink& sink);
// The document, or null when the data is not a document or (with `rethrow` false) when reading fails.
std::unique_ptr<PLXDocument> ReadPLXDocument(PLXDataSource& source, bool rethrow);
