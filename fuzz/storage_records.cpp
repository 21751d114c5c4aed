// Storage records: a header, then a sequence of reads chosen by the input's own bytes, over a record that
// knows its size and over one that does not.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/AtomTypeNameList.h"
#include "platform/FileIO.h"
#include "platform/RealMatrix.h"
#include "platform/StorageRecord.h"
#include "tests/support/StreamRecord.h"

namespace {

// Takes a 16-bit selector from the same record the reads consume, so the input's bytes decide both
// which read comes next and what it finds. A header that fails ends the run at once; after that
// the first error ends it, and 64 steps are the most it makes.
void ReadAll(HVWStorageRecord& record) {
    if (ReadStorageHeader(record, 0, 100, 3) != 0) return;
    for (int step = 0; step < 64; ++step) {
        std::int16_t op = 0;
        if (ReadShort(op, record) != 0) break;
        ErrCode err = 0;
        std::string text;
        // The cast to unsigned keeps the remainder in 0 to 11. A selector of -1 becomes 65535,
        // whose remainder is 3, so it reads a point; as a signed value it would leave -1 and fall
        // to the default.
        switch (static_cast<std::uint16_t>(op) % 12) {
        case 0: {
            std::int32_t v;
            err = ReadLong(v, record);
            break;
        }
        case 1: {
            double v;
            err = ReadDouble(v, record);
            break;
        }
        case 2: {
            HVWRect r;
            err = ReadRect(r, record);
            break;
        }
        case 3: {
            HVWPoint p;
            err = ReadPoint16(p, record);
            break;
        }
        case 4:
            err = ReadLengthPrefixedString(record, text);
            break;
        case 5:
            err = ReadLengthPrefixedStringCopy(record, text);
            break;
        case 6: {
            HVWPointList points;
            err = ReadPointArray(points, record);
            break;
        }
        case 7: {
            double xyz[3];
            err = ReadPoint3f(xyz, record);
            break;
        }
        case 8: {
            // Arrays whose count the caller knows, as a reader of a fixed table does: here at most 255.
            std::int16_t n = 0;
            // This break leaves only the switch. The error is kept in err, and the test after the
            // switch ends the loop.
            if ((err = ReadShort(n, record)) != 0) break;
            // Only the low byte of n is the count, so a negative n cannot ask for a huge vector:
            // -1 gives 255 elements and 256 gives none.
            std::vector<std::int32_t> values(static_cast<std::uint8_t>(n));
            err = ReadLongArray(values.data(), static_cast<std::uint32_t>(values.size()), record);
            break;
        }
        case 9: {
            std::int16_t n = 0;
            if ((err = ReadShort(n, record)) != 0) break;
            std::vector<double> values(static_cast<std::uint8_t>(n));
            err = ReadDoubleArray(values.data(), static_cast<std::uint32_t>(values.size()), record);
            break;
        }
        case 10: {
            RealMatrix matrix;
            // A read that succeeds must leave exactly rows times columns values; rows is widened
            // first so that the product is taken in size_t.
            err = matrix.Read(record);
            if (!err && matrix.values.size() != static_cast<std::size_t>(matrix.rows) * matrix.columns)
                __builtin_trap();
            break;
        }
        // Remainder 11 is the one value that arrives here.
        default: {
            AtomTypeNameList list;
            err = list.Read(record);
            break;
        }
        }
        if (err != 0) break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    HVWMemIO io;
    io.BeginRead(bytes);
    ReadAll(*io.GetStorage());
    // The second pass begins again at the first byte, on its own copy of the input, so both kinds
    // of record face the same bytes.
    StreamRecord stream{std::string(bytes)};
    ReadAll(stream);
    return 0;
}
