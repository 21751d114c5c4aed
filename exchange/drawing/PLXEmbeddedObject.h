// A picture or embedded document (tag 0x8009, element "embeddedobject") kept as opaque bytes in one or more
// data formats; the bytes are never interpreted.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "exchange/base/PLXGraphicObject.h"

class PLXEmbeddedObject : public PLXGraphicObject {
public:
    static constexpr std::uint16_t kTag = 0x8009;

    explicit PLXEmbeddedObject(std::uint32_t id) : PLXGraphicObject(kTag, id) {}
    PLXEmbeddedObject(const PLXEmbeddedObject& other) = default;

    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override;
    void WriteAttributes(PLXDataSink& sink) const override;
    std::string XMLElementName() const override;
    void XMLWriteAttributes(std::ostream& out) const override;
    std::unique_ptr<PLXObject> Clone() const override;
    void XMLReadAttribute(std::uint16_t tag, const std::string& value) override;

    std::string macPICT;          // 0x0A62
    std::string windowsMetafile;  // 0x0A63
    std::string enhancedMetafile; // 0x0A65
    std::string oleObject;        // 0x0A64
    // Compressed data, kept compressed, each with its size before compression.
    std::string compressedMacPICT;                     // 0x0A66
    std::int32_t uncompressedMacPICTSize = 0;          // 0x0A6A
    std::string compressedWindowsMetafile;             // 0x0A67
    std::int32_t uncompressedWindowsMetafileSize = 0;  // 0x0A6B
    std::string compressedEnhancedMetafile;            // 0x0A69
    std::int32_t uncompressedEnhancedMetafileSize = 0; // 0x0A6D
    std::string compressedOLEObject;                   // 0x0A68
    std::int32_t uncompressedOLEObjectSize = 0;        // 0x0A6C
    std::string gif;                                   // 0x0A6E
    std::string tiff;                                  // 0x0A6F
    std::string png;                                   // 0x0A70
    std::string jpeg;                                  // 0x0A71
    std::string bmp;                                   // 0x0A72
    std::uint32_t rotationAngle = 0;                   // 0x0205, written when non-zero
};
