/*
 * Writes and reads a whole binary file: a 22-byte header, the root document and a closing UINT16
 * 0. Reading checks the magic bytes, sets the source's swap flag from the byte-order mark, and
 * then has a factory build the objects. The flag must be set and the standard objects registered
 * before ReadObject runs.
 */
#include "exchange/base/PLXBinary.h"

#include <cstring>
#include <exception>
#include <stdexcept>

#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/base/PLXObjectFactory.h"
#include "exchange/drawing/PLXDocument.h"

namespace {

constexpr char kMagic[8] = {'V', 'j', 'P', 'L', '0', '1', '0', '0'};

} // namespace

void WritePLXHeader(PLXDataSink& sink) {
    unsigned char header[22] = {};
    std::memcpy(header, kMagic, 8);
    header[8] = 4;
    header[9] = 3;
    header[10] = 2;
    header[11] = 1;
    sink.Write(header, sizeof header);
}

void WritePLXDocument(const PLXDocument* document, PLXDataSink& sink) {
    if (!document) return;
    WritePLXHeader(sink);
    document->Write(sink);
    sink.PutUINT16(0);
}

std::unique_ptr<PLXDocument> ReadPLXDocument(PLXDataSource& source, bool rethrow) {
    try {
        unsigned char header[28];
        source.Read(header, sizeof header);
        if (std::memcmp(header, kMagic, 8) != 0) throw std::runtime_error("Not a PLX file");
        // The writer's mark is 04 03 02 01; the reverse means that integers need swapping. Any
        // other mark leaves the flag as it was.
        if (header[8] == 1 && header[9] == 2 && header[10] == 3 && header[11] == 4) source.swap = true;
        // The root's own tag and ID (bytes 22 to 27) are skipped: the root frame's body follows.
        PLXObjectFactory factory;
        PLXRegisterStandardObjects(factory);
        std::unique_ptr<PLXObject> root = factory.ReadObject(source);
        // Ownership passes on only after the cast succeeds, so a root of another class is still
        // freed by its unique_ptr and the result is null.
        if (auto* document = dynamic_cast<PLXDocument*>(root.get())) {
            root.release();
            return std::unique_ptr<PLXDocument>(document);
        }
        return nullptr;
    } catch (const std::exception&) {
        if (rethrow) throw;
        return nullptr;
    }
}
