/*
 * Converts colours and single bytes between memory and record form for the surfaces' Save and Load
 * methods; each reader returns the first error and sets its output only after a successful read.
 */
#include "surfaces/SurfaceRecords.h"

#include <string>

#include "grids/SurfaceMesh.h"
#include "platform/StorageRecord.h"

std::uint32_t FloatColorToColorRef(double r, double g, double b) {
    auto byte = [](double v) {
        // Out-of-range or non-numeric components from a file are held to the byte range.
        if (!(v > 0)) return 0u;
        if (v >= 1) return 255u;
        // The product is cut, not rounded: 0.5 gives 127.5 and so 127.
        return static_cast<std::uint32_t>(v * 255);
    };
    return RGBColorRef(byte(r), byte(g), byte(b));
}

ErrCode WriteColourWords(HVWStorageRecord& record, std::uint32_t c) {
    ColorRGBAf f = ColorRGBAf::FromColorRef(c);
    return WriteColorRGBAf(record, f);
}

ErrCode ReadColourWords(HVWStorageRecord& record, std::uint32_t& c) {
    ColorRGBAf f;
    if (ErrCode err = ReadColorRGBAf(record, f)) return err;
    c = FloatColorToColorRef(f.r, f.g, f.b);
    return 0;
}

ErrCode ReadByteFlag(HVWStorageRecord& record, std::uint8_t& value) {
    std::string b;
    if (ErrCode err = ReadBytes(record, b, 1)) return err;
    // The read asked for exactly one byte, so b[0] is the whole value.
    value = static_cast<std::uint8_t>(b[0]);
    return 0;
}

ErrCode WriteByte(HVWStorageRecord& record, std::uint8_t value) {
    return WriteBytes(record, &value, 1);
}
