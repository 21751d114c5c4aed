/*
 * Two walkers hand the comment records of a picture to Dispatch, which sorts or drops a payload by
 * its code and signature. Enhanced-metafile comments go there directly as code 100, while
 * Windows-metafile comments pass through OnMetafileComment, which finds the code and joins split
 * comments first. Marker comments change how later ones are taken, so the open flags and the
 * unfinished comment live in gWalk, which is reset before and after a walk. The collector itself
 * is not emptied at the start, so the results of several walks add up, and a failed walk empties
 * its buffers.
 */
#include "fileio/MetafileEmbeddedData.h"

#include "compat/metafile/Metafile.h"
#include "platform/FourCC.h"
#include "platform/StorageRecord.h"

namespace {

constexpr std::uint32_t T(const char (&s)[5]) {
    return MakeFourCC(s);
}

// The walk's state. Walks do not overlap (user-interface thread only); each walk starts from scratch.
struct WalkState {
    MetafileEmbeddedData* current = nullptr;
    bool vrntOpen = false;
    bool legacyOpen = false;
    std::string pending; // a comment split over several Windows-metafile records
    bool hasPending = false;
};
WalkState gWalk;

std::uint32_t BigEndian32(std::string_view b, std::size_t at) {
    return (std::uint32_t{static_cast<std::uint8_t>(b[at])} << 24) |
           (std::uint32_t{static_cast<std::uint8_t>(b[at + 1])} << 16) |
           (std::uint32_t{static_cast<std::uint8_t>(b[at + 2])} << 8) | static_cast<std::uint8_t>(b[at + 3]);
}
std::uint32_t Little32(std::string_view b, std::size_t at) {
    return static_cast<std::uint8_t>(b[at]) | (std::uint32_t{static_cast<std::uint8_t>(b[at + 1])} << 8) |
           (std::uint32_t{static_cast<std::uint8_t>(b[at + 2])} << 16) |
           (std::uint32_t{static_cast<std::uint8_t>(b[at + 3])} << 24);
}
std::uint16_t Little16(std::string_view b, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(b[at]) |
                                      (static_cast<std::uint8_t>(b[at + 1]) << 8));
}

bool IsLegacySignature(std::uint32_t s) {
    return s == T("KRVD") || s == T("DVRK") || s == T("PLIF") || s == T("FILP");
}
// Swaps the byte order, so 0x11223344 becomes 0x44332211, to recognise signatures stored the other
// way round.
std::uint32_t Reversed(std::uint32_t s) {
    return (s >> 24) | ((s >> 8) & 0xFF00) | ((s << 8) & 0xFF0000) | (s << 24);
}

void StartWalk(MetafileEmbeddedData* collector) {
    gWalk = WalkState();
    gWalk.current = collector;
}

} // namespace

ErrCode ReadBigEndianTag(HVWStorageRecord& storage, std::uint32_t& value) {
    std::int32_t v = 0;
    if (ErrCode err = ReadBigEndianLong(storage, v)) return err;
    value = static_cast<std::uint32_t>(v);
    return 0;
}

bool ClassifyLegacyDrawingData(std::string_view data, std::uint8_t& multiPart, std::uint8_t& continuation) {
    if (data.size() < 6) return false;
    const std::uint32_t signature = BigEndian32(data, 0);
    // The signature is read high byte first but the part value low byte first: bytes 02 00 give 2.
    // That value starts data in several parts, 3 continues it, and 0 is data in one piece.
    const std::uint16_t value = Little16(data, 4);
    if (signature == T("KRVD") || signature == T("DVRK")) {
        switch (value) {
        case 0:
            multiPart = 0;
            continuation = 0;
            return true;
        case 2:
            multiPart = 1;
            continuation = 0;
            return true;
        case 3:
            multiPart = 1;
            continuation = 1;
            return true;
        default:
            return false;
        }
    }
    if (signature == T("PLIF") || signature == T("FILP")) {
        multiPart = 0;
        continuation = 0;
    }
    return true;
}

void MetafileEmbeddedData::Clear() {
    legacyData.clear();
    sketchData.clear();
    pieces.clear();
    drawing3DData.clear();
}

void MetafileEmbeddedData::Dispatch(std::int32_t code, std::string_view payload) {
    switch (code) {
    case 100: {
        if (payload.size() < 4) return;
        const std::uint32_t signature = BigEndian32(payload, 0);
        if (signature == T("VRNT")) {
            // A bare signature is a marker that lets later 15677 comments through until a 101
            // comment; anything longer is a whole block, kept with its signature.
            if (payload.size() == 4)
                gWalk.vrntOpen = true;
            else
                pieces.emplace_back(payload);
            return;
        }
        if (signature == T("PLXD")) {
            // The first block wins; later ones are dropped.
            if (drawing3DData.empty()) drawing3DData = payload;
            return;
        }
        if (!IsLegacySignature(signature) && !IsLegacySignature(Reversed(signature))) return;
        if (payload.size() == 4) {
            gWalk.legacyOpen = true;
            return;
        }
        std::uint8_t multi = 0, continuation = 0;
        if (!ClassifyLegacyDrawingData(payload, multi, continuation)) return;
        const bool interchange = signature == T("PLIF") || signature == T("FILP") ||
                                 Reversed(signature) == T("PLIF") || Reversed(signature) == T("FILP");
        if (interchange) {
            // Interchange parts are joined without their first five bytes and leave the multi-part
            // state alone.
            if (payload.size() > 5) legacyData.append(payload.substr(5));
            return;
        }
        if (continuation) {
            // A continuation loses its six-byte header and counts only while the previous block
            // was multi-part and no second start has been seen. A start that arrives when data is
            // already held sets legacyClosed, so its own continuations cannot be glued to the
            // first drawing.
            if (legacyMultiPart && !legacyClosed && payload.size() > 6) legacyData.append(payload.substr(6));
        } else if (legacyData.empty()) {
            legacyData = payload;
        } else {
            legacyClosed = 1;
        }
        legacyMultiPart = multi;
        return;
    }
    case 101:
        if (gWalk.vrntOpen)
            gWalk.vrntOpen = false;
        else if (gWalk.legacyOpen)
            gWalk.legacyOpen = false;
        return;
    case 4096:
        if (gWalk.legacyOpen && legacyData.empty()) legacyData = payload;
        return;
    case 9999:
        sketchData.append(payload);
        return;
    case 15677:
        if (gWalk.vrntOpen) pieces.emplace_back(payload);
        return;
    default:
        return;
    }
}

void MetafileEmbeddedData::CollectFromEnhMetafile(std::string_view m) {
    StartWalk(this);
    const bool ok = compat::metafile::WalkEnhMetafile(m, [this](const compat::metafile::MetaRecord& r) {
        // The record has 12 bytes of type, size and data length before its data, so 13 means at
        // least one data byte.
        if (r.type == compat::metafile::EMR_GDICOMMENT && r.bytes.size() >= 13)
            Dispatch(100, r.bytes.substr(12));
    });
    if (!ok) Clear();
    gWalk = WalkState();
}

void MetafileEmbeddedData::CollectFromMetafile(std::string_view m) {
    StartWalk(this);
    const bool ok = compat::metafile::WalkMetafile(m, [this](const compat::metafile::MetaRecord& r) {
        std::string_view data;
        // A comment must hold at least its code.
        if (compat::metafile::MetafileComment(r, data) && data.size() >= 2) OnMetafileComment(data);
    });
    if (!ok) Clear();
    gWalk = WalkState();
}

void MetafileEmbeddedData::OnMetafileComment(std::string_view data) {
    const std::size_t n = data.size();
    const bool split = n >= 8 && Little32(data, 0) == T("OrVd") && Little32(data, 4) == 1;
    if (!gWalk.hasPending) {
        if (split) {
            // What follows the eight-byte prefix is the code and the first data. Without two bytes
            // for the code nothing is held.
            gWalk.pending = std::string(data.substr(8));
            gWalk.hasPending = gWalk.pending.size() >= 2;
        } else if (n >= 4 && IsLegacySignature(BigEndian32(data, 0))) {
            // This comment has no code of its own, so it is dispatched whole, signature included.
            Dispatch(100, data);
        } else if (n >= 6 && data.substr(0, 6) == std::string_view("MDLSK\0", 6)) {
            if (n > 7) Dispatch(9999, data.substr(7));
        } else {
            Dispatch(Little16(data, 0), data.substr(2));
        }
        return;
    }
    // While a comment is held, parts with another code are ignored. Split parts of code 100
    // holding "ab" and "cd", then a plain comment 100 with "ef", end in one Dispatch(100,
    // "abcdef").
    const std::uint16_t part = Little16(gWalk.pending, 0);
    if (split) {
        if (n >= 10 && Little16(data, 8) == part) gWalk.pending.append(data.substr(10));
    } else if (Little16(data, 0) == part) {
        gWalk.pending.append(data.substr(2));
        const std::string whole = gWalk.pending.substr(2);
        gWalk.pending.clear();
        gWalk.hasPending = false;
        Dispatch(part, whole);
    }
}
