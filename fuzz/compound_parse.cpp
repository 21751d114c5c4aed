// A compound from its serial form, and from a stream of every stored version: every accessor and the
// creation of atoms and bonds stay inside the chunks.
#include <cstdint>
#include <string>
#include <vector>

#include "model/containers/ViewableModel.h"
#include "model/records/Compound.h"
#include "platform/FileIO.h"

namespace {

void Exercise(const Compound& c) {
    std::vector<Point3D> points;
    c.GetCartesianCoordinates(points);
    std::vector<InternalCoordinateRecord> zm;
    c.GetInternalCoordinates(zm);
    std::vector<std::string> symbols, names;
    c.GetSymbols(symbols);
    c.GetAtomTypeNames(names);
    std::vector<std::int32_t> serials;
    c.GetSerialNumbers(serials);
    std::vector<AttachmentEntry> entries;
    c.GetAttachments(entries);
    std::string record;
    c.ReadTypeRecord(MakeFourCC("pTYP"), record);
    c.GetFormula();
    ViewableModel model;
    if (c.CreateAtoms(model, Point3D(0, 0, 0)) == 0) c.CreateBonds(model, 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    Compound parsed;
    if (parsed.Parse(bytes) == 0) Exercise(parsed);
    if (size >= 2) {
        HVWMemIO io;
        io.BeginRead(bytes);
        HVWStorageRecord& r = *io.GetStorage();
        if (ReadStorageHeader(r, 20563, 20579, 20579) == 0) {
            Compound read;
            if (read.Read(r, static_cast<std::int64_t>(size)) == 0) Exercise(read);
        }
    }
    return 0;
}
