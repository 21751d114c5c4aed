#include "forcefield/build/RingTemplate.h"

#include <cstdio>

#include "forcefield/params/IqvReader.h"

vrtRingTemplate* gRingTemplates = nullptr;

namespace {

// An index of this size would hold millions of ring systems; a larger file is not one of ours.
constexpr std::uint64_t kLargestIndexFile = std::uint64_t{256} << 20;

// Header: count, version, primary kind (4 bytes each), the secondary kind when the version is above 1, then
// the 2-byte code version.
constexpr std::size_t kShortHeader = 14;
constexpr std::size_t kLongHeader = 18;

void Say(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::uint32_t Word(std::string_view bytes, std::size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}

} // namespace

vrtRingTemplate::vrtRingTemplate(const std::string& templatesPath, const std::string& indexPath) {
    SetPaths(templatesPath, indexPath);
    LoadIndex();
}

vrtRingTemplate::~vrtRingTemplate() {
    ClearIndex();
    templatesPath_.clear();
    indexPath_.clear();
}

void vrtRingTemplate::SetPaths(const std::string& templatesPath, const std::string& indexPath) {
    templatesPath_ = templatesPath;
    indexPath_ = indexPath;
}

void vrtRingTemplate::ClearIndex() {
    primaryKeys_.clear();
    secondaryKeys_.clear();
}

bool vrtRingTemplate::LoadIndex() {
    if (indexPath_.empty()) return false;
    std::string bytes;
    if (!ReadDataFile(indexPath_, kLargestIndexFile, bytes)) {
        ClearIndex();
        if (!toldMissingIndex_) Say("No ring templates: cannot read " + DataFilePathText(indexPath_));
        toldMissingIndex_ = true;
        return false;
    }
    return LoadIndexBytes(bytes, DataFilePathText(indexPath_));
}

bool vrtRingTemplate::LoadIndexBytes(std::string_view bytes, const std::string& name) {
    ClearIndex();
    auto fail = [&](const char* why) {
        ClearIndex();
        Say("  Error: ring template index " + name + ": " + why);
        return false;
    };
    if (bytes.size() < 12) return fail("the file is shorter than its header");
    const std::uint32_t count = Word(bytes, 0);
    const std::uint32_t version = Word(bytes, 4);
    const bool longForm = version > 1;
    const std::size_t header = longForm ? kLongHeader : kShortHeader;
    if (bytes.size() < header) return fail("the file is shorter than its header");
    const auto primaryKind = static_cast<std::int32_t>(Word(bytes, 8));
    const auto secondaryKind = longForm ? static_cast<std::int32_t>(Word(bytes, 12)) : 0;
    if (primaryKind < 1 || primaryKind > 9) return fail("unknown primary hash kind");
    if (secondaryKind < 0 || secondaryKind > 9) return fail("unknown secondary hash kind");
    const std::size_t recordSize = longForm ? 12 : 8;
    // The count comes from the file: it must fit in the bytes that follow the header.
    if (count > (bytes.size() - header) / recordSize) return fail("the file is shorter than its record count");

    primaryHashKind_ = primaryKind;
    secondaryHashKind_ = secondaryKind;
    ringCodeVersion_ = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[header - 2]) |
                                                  (static_cast<unsigned char>(bytes[header - 1]) << 8));
    for (std::size_t i = 0, at = header; i < count; ++i, at += recordSize) {
        const auto primary = static_cast<std::int32_t>(Word(bytes, at));
        const auto offset = static_cast<std::int32_t>(Word(bytes, at + recordSize - 4));
        primaryKeys_.emplace(primary, offset);
        if (longForm) secondaryKeys_.emplace(static_cast<std::int32_t>(Word(bytes, at + 4)), offset);
    }
    if (primaryKeys_.size() == count) return true;
    // Repeated keys: the first offset of each stays and is used.
    Say("  Error: size mismatch! ");
    Say("  in ring template index " + name);
    return false;
}

std::int32_t RingCodeHash(std::int32_t kind, std::string_view text) {
    std::uint32_t h = 0;
    switch (kind) {
    case 2: h = 1315423911u; break;
    case 7: h = 5381u; break;
    case 8: h = static_cast<std::uint32_t>(text.size()); break;
    default:
        if (kind < 1 || kind > 9) return -1;
    }
    std::uint32_t a = 63689u;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Each byte enters as a signed value, widened.
        const auto c = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(text[i])));
        switch (kind) {
        case 1:
            h = h * a + c;
            a *= 378551u;
            break;
        case 2: h ^= (h << 5) + c + (h >> 2); break;
        case 3: {
            h = (h << 4) + c;
            if (const std::uint32_t t = h & 0xF0000000u) h = (h ^ (t >> 24)) & 0x0FFFFFFFu;
            break;
        }
        case 4: {
            h = (h << 4) + c;
            if (const std::uint32_t x = h & 0xF0000000u) h = (h ^ (x >> 24)) & ~x;
            break;
        }
        case 5: h = h * 131u + c; break;
        case 6: h = h * 65599u + c; break;
        case 7: h = h * 33u + c; break;
        case 8: h = (h << 5) ^ (h >> 27) ^ c; break;
        case 9:
            if (i % 2 == 0) h ^= (h << 7) ^ c ^ (h >> 3);
            else h ^= ~((h << 11) ^ c ^ (h >> 5));
            break;
        }
    }
    return static_cast<std::int32_t>(h & 0x7FFFFFFFu);
}
