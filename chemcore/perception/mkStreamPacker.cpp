// Bit k of the stream is the bit of weight 2^(7 - k mod 8) of byte k div 8. A filled byte is appended only
// when the next write begins or by Finish, so that a packer ending on a byte boundary can still be read
// as a whole by another packer.
#include "chemcore/perception/mkStreamPacker.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "chemcore/objects/mkSet.h"

namespace {

// With these defaults the widths of a count run 5, 8, 11 and so on. A count of 31 takes a one bit
// and 5 bits, 6 in all; a count of 32 takes a zero, a one and 8 bits, 10 in all.
constexpr std::uint32_t kDefaultInitMax = 31;
constexpr int kDefaultStep = 3;

// The zero is replaced only for byte strings and texts; WriteVarUInt itself takes an initMax of 0
// as a first width of one bit.
std::uint32_t InitMaxOrDefault(std::uint32_t initMax) {
    return initMax == 0 ? kDefaultInitMax : initMax;
}

int StepOrDefault(int step) {
    return step <= 0 ? kDefaultStep : step;
}

} // namespace

void mkStreamPacker::WriteBits(int n, std::uint8_t value) {
    if (n <= 0) return;
    if (n > 8) n = 8;
    unsigned v = value & ((1u << n) - 1u);
    for (;;) {
        // On a byte boundary the filled byte still sits in m_current, so it is moved out before
        // new bits are merged in. At bit 0 FlushByte appends nothing.
        if (m_bitCount % 8 == 0) FlushByte();
        const int free = 8 - m_bitCount % 8;
        const int take = std::min(n, free);
        const int shift = free - n;
        if (shift >= 0) {
            m_current = static_cast<std::uint8_t>(m_current | (v << shift));
            m_bitCount += take;
            return;
        }
        // The field crosses a byte boundary, so its top bits fill this byte and the rest go round
        // again. With 5 bits to write at bit position 6, the upper 2 go here and the lower 3 to
        // the top of the next byte.
        m_current = static_cast<std::uint8_t>(m_current | (v >> -shift));
        m_bitCount += take;
        n -= take;
        v &= (1u << n) - 1u;
    }
}

void mkStreamPacker::WriteBits16(int n, std::uint16_t value) {
    if (n > 8) {
        // The high part goes first to keep the most significant bit in front: 12 bits of 0xABC are
        // written as 0xA in 4 bits, then 0xBC in 8.
        WriteBits(n - 8, static_cast<std::uint8_t>(value >> 8));
        WriteBits(8, static_cast<std::uint8_t>(value & 0xFF));
    } else {
        WriteBits(n, static_cast<std::uint8_t>(value & 0xFF));
    }
}

void mkStreamPacker::WriteBits32(int n, std::uint32_t value) {
    if (n > 16) {
        WriteBits16(n - 16, static_cast<std::uint16_t>(value >> 16));
        WriteBits16(16, static_cast<std::uint16_t>(value & 0xFFFF));
    } else {
        WriteBits16(n, static_cast<std::uint16_t>(value & 0xFFFF));
    }
}

void mkStreamPacker::WriteBitRun(int nbits, const std::uint8_t* bytes) {
    if (nbits <= 0) return;
    const int whole = nbits / 8;
    for (int i = 0; i < whole; ++i)
        WriteBits(8, bytes[i]);
    const int rest = nbits % 8;
    // The leftover bits are the top ones of their byte, while WriteBits takes low bits, hence the
    // shift. The byte is read only when there is a remainder, so a run of whole bytes never reads
    // past its end.
    if (rest) WriteBits(rest, static_cast<std::uint8_t>(bytes[whole] >> (8 - rest)));
}

void mkStreamPacker::WriteRaw32(const void* p) {
    std::uint8_t raw[4];
    std::memcpy(raw, p, 4);
    WriteBitRun(32, raw);
}

void mkStreamPacker::WriteBounded(std::uint32_t value, std::uint32_t max) {
    // The value must fit the width of max, since higher bits are dropped: with max 7, a 9 would be
    // written as 001. A max of 0 still costs one bit.
    WriteBits32(mkBitsNeeded(max), value);
}

int mkStreamPacker::WriteVarUInt(std::uint32_t value, std::uint32_t initMax, int step) {
    // A step of zero or less would keep the width loop below from ever reaching the needed width.
    if (step <= 0) step = kDefaultStep;
    const int w0 = mkBitsNeeded(initMax);
    const int need = mkBitsNeeded(value);
    int k = 0;
    while (w0 + k * step < need)
        ++k;
    // The cap matters when the steps overshoot 32. As an example of the whole form, 100 with
    // initMax 63 and step 2 needs 7 bits, so k is 1 and the width 8: 0, 1, 01100100, which is 10
    // bits.
    const int width = std::min(w0 + k * step, 32);
    for (int i = 0; i < k; ++i)
        WriteBits(1, 0);
    WriteBits(1, 1);
    WriteBits32(width, value);
    return k + 1 + width;
}

void mkStreamPacker::WriteByteString(const std::uint8_t* data, int count, std::uint32_t initMax, int step) {
    if (count < 0) count = 0;
    WriteVarUInt(static_cast<std::uint32_t>(count), InitMaxOrDefault(initMax), StepOrDefault(step));
    for (int i = 0; i < count; ++i)
        WriteBits(8, data[i]);
}

void mkStreamPacker::WriteText6(const char* chars, int count, std::uint32_t initMax, int step) {
    if (count < 0) count = 0;
    WriteVarUInt(static_cast<std::uint32_t>(count), InitMaxOrDefault(initMax), StepOrDefault(step));
    for (int i = 0; i < count; ++i) {
        const unsigned c = static_cast<unsigned char>(chars[i]) & 0x7Fu;
        // The mask folds characters outside the range onto others: 'A' gives 33, but 'a' gives 1,
        // the same as '!'.
        WriteBits(6, static_cast<std::uint8_t>((c - 0x20u) & 0x3Fu));
    }
}

void mkStreamPacker::WriteBitString(const mkBitString& bs, std::uint32_t initMax, int step) {
    WriteByteString(bs.bytes.data(), static_cast<int>(bs.bytes.size()), initMax, step);
    // A full last byte has tail 8 and is written as 0, as is an empty string; the byte count
    // before it tells them apart.
    WriteBits(3, static_cast<std::uint8_t>(bs.tail & 7));
}

void mkStreamPacker::WritePacker(mkStreamPacker& other) {
    // Finishing first moves the other packer's pending byte into its vector. The bit count then
    // limits the copy, so padding in the last byte is not appended.
    other.Finish();
    WriteBitRun(other.m_bitCount, other.m_bytes.data());
}

void mkStreamPacker::AlignToByte() {
    // Only the count moves, for instance from 13 to 16. The skipped bits are already zero in
    // m_current, and the next write or Finish appends that byte.
    m_bitCount = (m_bitCount + 7) / 8 * 8;
}

void mkStreamPacker::FlushByte() {
    if (m_bitCount > 0) m_bytes.push_back(m_current);
    m_current = 0;
}

void mkStreamPacker::Finish() {
    // FlushByte leaves the bit count as it is, so without this flag a second call would append a
    // zero byte.
    if (m_finished) return;
    FlushByte();
    m_finished = true;
}

const std::vector<std::uint8_t>& mkStreamPacker::DataAsVector(bool finish) {
    if (finish) Finish();
    return m_bytes;
}

mkBitString mkStreamPacker::TakeBitString() {
    Finish();
    mkBitString bs;
    bs.bytes = m_bytes;
    // A nonempty stream ending on a boundary gives 8, not 0: 16 bits give 8 and 13 give 5.
    bs.tail = m_bitCount == 0 ? 0 : (m_bitCount % 8 == 0 ? 8 : m_bitCount % 8);
    return bs;
}

int mkBitsNeeded(std::uint32_t x) {
    // The builtin is undefined for 0, which the first branch catches.
    return x <= 1 ? 1 : 32 - __builtin_clz(x);
}

void mkPackSet(mkStreamPacker& p, const mkSet& s, int n, bool sizeFirst) {
    std::vector<std::uint8_t> bytes;
    s.ToBytes(bytes);
    const bool fixed = s.IsFixedSize();
    const bool empty = s.IsEmpty();
    std::uint32_t size = 0;
    if (fixed || n >= 0)
        size = s.Size();
    else
        size = empty ? 0u : static_cast<std::uint32_t>(s.Last() + 1);
    // The sum is formed in 64 bits so that a size near the 32-bit limit cannot wrap. A size of 20
    // gives at most 3 bytes, so the byte count takes 2 bits.
    const std::uint32_t maxCount = static_cast<std::uint32_t>((static_cast<std::uint64_t>(size) + 7) / 8);
    auto members = [&] {
        p.WriteBounded(static_cast<std::uint32_t>(bytes.size()), maxCount);
        for (std::uint8_t b : bytes)
            p.WriteBits(8, b);
    };
    if (sizeFirst) {
        if (!fixed) p.WriteVarUInt(size, 63, 2);
        p.WriteBit(empty);
        if (!empty) members();
        return;
    }
    p.WriteBit(empty);
    // The size is left out when the set is of fixed size, when n is positive, or when an empty set
    // is packed with negative n. The sizeFirst form above leaves it out only for a fixed-size set.
    if (!fixed && n <= 0 && !(empty && n < 0)) p.WriteVarUInt(size, 63, 2);
    if (!empty) members();
}

void mkPackRange(mkStreamPacker& p, const std::int32_t range[2], std::uint32_t loMax, int loStep,
                 std::uint32_t hiMax, int hiStep) {
    // A low value of -487 marks the range as undefined; the high value is not looked at and a
    // single zero bit is written. Other negative values are cast to unsigned and take the full
    // 32-bit width.
    const bool defined = range[0] != -487;
    p.WriteBit(defined);
    if (!defined) return;
    p.WriteVarUInt(static_cast<std::uint32_t>(range[0]), loMax, loStep);
    p.WriteVarUInt(static_cast<std::uint32_t>(range[1]), hiMax, hiStep);
}

int mkPopCount32(std::uint32_t x) {
    static const std::array<std::uint8_t, 256> table = [] {
        std::array<std::uint8_t, 256> t{};
        // Each entry is its low bit plus the entry for half the index, which is already filled: 6
        // takes 0 plus the 2 of entry 3.
        for (int i = 0; i < 256; ++i)
            t[static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>((i & 1) + t[static_cast<std::size_t>(i / 2)]);
        return t;
    }();
    return table[x & 0xFF] + table[(x >> 8) & 0xFF] + table[(x >> 16) & 0xFF] + table[x >> 24];
}
