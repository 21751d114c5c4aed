// Model data embedded in pictures: the comment records of an enhanced metafile or a Windows metafile are
// walked and sorted into the control's own compound blocks ('VRNT'), 3D data of the 2D drawing product
// ('PLXD'), that product's legacy and interchange drawing data, and MDL sketch data.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ErrorCodes.h"

class HVWStorageRecord;

class MetafileEmbeddedData {
public:
    MetafileEmbeddedData() = default;
    // Walks the records of an enhanced metafile (its bytes); a malformed file clears what was gathered.
    void CollectFromEnhMetafile(std::string_view metafile);
    // Walks a Windows metafile (with or without the placeable header).
    void CollectFromMetafile(std::string_view metafile);

    std::string legacyData;
    std::string sketchData;
    std::vector<std::string> pieces;
    std::string drawing3DData;
    std::uint8_t legacyMultiPart = 0;
    std::uint8_t legacyClosed = 0;

    // One comment: code 100 (a block with a signature), 101 (end of a marked sequence), 4096 (legacy data),
    // 9999 (sketch data) or 15677 (a compound block after a 'VRNT' marker).
    void Dispatch(std::int32_t code, std::string_view payload);

private:
    void Clear();
    // One comment of a Windows metafile (at least its code), split comments gathered.
    void OnMetafileComment(std::string_view data);
};

ErrCode ReadBigEndianTag(HVWStorageRecord& storage, std::uint32_t& value);
// False for data shorter than 6 bytes or an unknown part value; true (outputs untouched) for other
// signatures.
bool ClassifyLegacyDrawingData(std::string_view data, std::uint8_t& multiPart, std::uint8_t& continuation);
