// Text, byte and archive forms of a bit set.
#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkOutput.h"
#include "chemcore/objects/mkSet.h"
#include "hvutil/TextUtil.h"
#include "hvutil/hvArchive.h"

namespace {

// The 16-bit length field bounds the byte form.
constexpr std::size_t kMaxByteFormLength = 0xFFFF;
// Byte forms up to this length are read through a buffer on the stack.
constexpr std::size_t kStackBuffer = 5000;

[[noreturn]] void ThrowSizeError() {
    mkThrowErrorCode(kmkErrProgramError, "(Illegal set size)");
}

// Length of the byte form without its trailing zero bytes.
std::size_t TrimmedLength(const std::uint8_t* bytes, std::size_t length) {
    // An all-zero form comes down to length 0, which the callers treat as a set without members.
    while (length > 0 && bytes[length - 1] == 0)
        --length;
    return length;
}

// Index of the highest member a trimmed, non-empty byte form holds.
std::uint64_t HighestIndex(const std::uint8_t* bytes, std::size_t trimmed) {
    // The last byte must not be 0, or the search would run on below bit 0. For the bytes 00 05 the
    // trimmed length is 2 and the top bit is 2, giving index 1 * 8 + 2 = 10.
    unsigned top = 7;
    while (!(bytes[trimmed - 1] & (1u << top)))
        --top;
    return static_cast<std::uint64_t>(trimmed - 1) * 8 + top;
}

// Lowest byte first, the same order as the two-byte length field in Serialize.
void WriteU32(hvArchive& archive, std::uint32_t value) {
    std::uint8_t raw[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                           static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    archive.Write(raw, 4);
}

std::uint32_t ReadU32(hvArchive& archive) {
    std::uint8_t raw[4];
    archive.Read(raw, 4);
    return static_cast<std::uint32_t>(raw[0]) | static_cast<std::uint32_t>(raw[1]) << 8 |
           static_cast<std::uint32_t>(raw[2]) << 16 | static_cast<std::uint32_t>(raw[3]) << 24;
}

} // namespace

// ---- text form
// ---------------------------------------------------------------------------------------------

std::string mkSet::Format(const mkSetFormat& options) const {
    if (IsEmpty()) return "empty";
    std::string text;
    if (options.showCount) text = "[#=" + hv::IntToString(Count()) + "] ";
    const char* numberFormat = options.numberFormat.c_str();
    // A negative limit counts as 0, which leaves a non-empty set with just the count prefix, if
    // asked for, and "...".
    const std::size_t maxLength = options.maxLength < 0 ? 0 : static_cast<std::size_t>(options.maxLength);
    // Starts at -2 because with -1 the member 0 would pass for the continuation of a run.
    int previous = -2;
    int runStart = 0;
    bool runOpen = false;
    bool first = true;
    // Writes the end of an open run, whose start is already in the text. Three or more members get
    // a dash and two get a comma: 1, 2, 3, 7, 8 with ranges becomes "1-3,7,8".
    auto closeRun = [&] {
        if (!runOpen) return;
        text += runStart < previous - 1 ? "-" : ",";
        text += hv::IntToString(previous, numberFormat);
        runOpen = false;
    };
    for (int m = Next(-1); m != -1; m = Next(m)) {
        // Tested before each member, so the text can pass the limit by the last piece added, and
        // "..." appears only when members remain. An open run is never cut here: the text does not
        // grow while it is open, so the test that let it start still holds.
        if (text.size() >= maxLength) {
            text += "...";
            return text;
        }
        if (options.ranges && m == previous + 1) {
            // The member before this one is already written, so the run starts there and only its
            // end is still owed to the text.
            if (!runOpen) {
                runOpen = true;
                runStart = previous;
            }
            previous = m;
            continue;
        }
        closeRun();
        if (!first) text += ",";
        text += hv::IntToString(m, numberFormat);
        first = false;
        previous = m;
    }
    closeRun();
    return text;
}

std::string mkSet::Format() const {
    return Format(mkSetFormat());
}

void mkSet::Print() const {
    mkOutput& written = mkCoreOutput().PutText(Format().c_str());
    if (!written.IsSuppressed()) written.NewLine();
}

void mkSet::PrintLabelled(const char* label, int width) const {
    if (label) {
        mkOutput& out = mkCoreOutput();
        out.PutText(label);
        out.PutText(": ");
        // The padding follows the colon and counts the label alone: "ring" with width 6 is written
        // as "ring: " and two more spaces, so the members line up for labels no longer than the
        // width.
        const std::size_t length = std::strlen(label);
        if (width > 0 && length < static_cast<std::size_t>(width))
            out.PutText(std::string(static_cast<std::size_t>(width) - length, ' ').c_str());
    }
    Print();
}

mkOutput& operator<<(mkOutput& output, const mkSet& set) {
    return output.PutText(set.Format().c_str());
}

// ---- byte form
// ---------------------------------------------------------------------------------------------

void mkSet::ToBytes(std::vector<std::uint8_t>& bytes) const {
    bytes.clear();
    if (m_highWord < 0) return;
    bytes.reserve(static_cast<std::size_t>(m_highWord + 1) * 4);
    for (std::int32_t w = 0; w <= m_highWord; ++w) {
        std::uint32_t word = Word(static_cast<std::uint32_t>(w));
        // Byte b of the form holds the indices 8 * b to 8 * b + 7. A set with the single member 9
        // has the word 0x200, split into 00 02 00 00 and trimmed below to 00 02.
        for (int k = 0; k < 4; ++k)
            bytes.push_back(static_cast<std::uint8_t>(word >> (8 * k)));
    }
    // Trimming makes the form depend on the members alone and not on how many words the set spans.
    bytes.resize(TrimmedLength(bytes.data(), bytes.size()));
}

void mkSet::FromBytes(const std::uint8_t* bytes, std::size_t length) {
    const std::size_t trimmed = bytes ? TrimmedLength(bytes, length) : 0;
    // Refuse a member at or above the size before touching the set: the storage covers the size only.
    if (trimmed > 0 && HighestIndex(bytes, trimmed) >= m_size) ThrowSizeError();
    Clear();
    std::size_t first = 0;
    while (first < trimmed && bytes[first] == 0)
        ++first;
    // Leading zero bytes are left out so that only words from the first to the last member are
    // covered. With five zero bytes and then 01, first is 5 and trimmed is 6: word 1 alone is
    // covered, and the byte lands at its bit 8, which is index 40.
    if (first < trimmed)
        Cover(static_cast<std::uint32_t>(first / 4), static_cast<std::uint32_t>((trimmed - 1) / 4));
    for (std::size_t k = first; k < trimmed; ++k)
        *Slot(static_cast<std::uint32_t>(k / 4)) |= static_cast<std::uint32_t>(bytes[k]) << (8 * (k % 4));
    // Rounds the bytes up to whole words: 6 bytes give word 1 as the highest, and 0 bytes give -1,
    // the value ToBytes takes as empty.
    m_highWord = static_cast<std::int32_t>((trimmed + 3) / 4) - 1;
    // The added members are not counted here, so the count is set to -1 instead of keeping an old
    // number.
    m_count = -1;
}

// ---- archive form
// ------------------------------------------------------------------------------------------

void mkSet::Serialize(hvArchive& archive) {
    Serialize(archive, true);
}

void mkSet::Serialize(hvArchive& archive, bool withSize) {
    if (archive.IsWriting()) {
        std::vector<std::uint8_t> bytes;
        ToBytes(bytes);
        // A longer form would not fit the length field and would read back as other members.
        if (bytes.size() > kMaxByteFormLength) ThrowSizeError();
        // Written only after the length check, so a refused set puts none of its own bytes into
        // the archive.
        if (withSize) WriteU32(archive, m_size);
        std::uint8_t length[2] = {static_cast<std::uint8_t>(bytes.size()),
                                  static_cast<std::uint8_t>(bytes.size() >> 8)};
        archive.Write(length, 2);
        if (!bytes.empty()) archive.Write(bytes.data(), bytes.size());
        return;
    }

    // Without a stored size the present size is the limit, so the caller must size the set before
    // reading, as mkSetArray::Serialize does.
    std::uint32_t size = m_size;
    if (withSize) {
        size = ReadU32(archive);
        if (size > s_maxSize || size > 0x7FFFFFFFu) ThrowSizeError();
    }
    std::uint8_t lengthField[2];
    archive.Read(lengthField, 2);
    const std::size_t length =
        static_cast<std::size_t>(lengthField[0]) | static_cast<std::size_t>(lengthField[1]) << 8;
    // Done before the buffer is chosen, so a length beyond the data allocates nothing. An archive
    // that cannot tell what remains skips this test.
    if (auto remaining = archive.RemainingBytes(); remaining && length > *remaining)
        throw std::runtime_error("Stream read error (set of " + std::to_string(length) + " bytes)");

    std::uint8_t stackBuffer[kStackBuffer];
    std::vector<std::uint8_t> heapBuffer;
    std::uint8_t* buffer = stackBuffer;
    if (length > kStackBuffer) {
        heapBuffer.resize(length);
        buffer = heapBuffer.data();
    }
    if (length > 0) archive.Read(buffer, length);

    // Check the members against the size they will live in before the set changes.
    const std::size_t trimmed = TrimmedLength(buffer, length);
    if (trimmed > 0 && HighestIndex(buffer, trimmed) >= size) ThrowSizeError();
    // Must come before FromBytes, which checks the members against m_size. Old members need no
    // clearing here, since FromBytes empties the set itself.
    if (withSize) Resize(static_cast<int>(size), false);
    FromBytes(buffer, length);
}

hvArchive& mkSerializeSet(hvArchive& archive, mkSet& set) {
    set.Serialize(archive, true);
    return archive;
}
