// Set array: storage with spare sets, resizing, insertion and the archive and text forms.
#include "chemcore/objects/mkSetArray.h"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>

#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkOutput.h"
#include "hvutil/TextUtil.h"
#include "hvutil/hvArchive.h"

namespace {

[[noreturn]] void ThrowSizeError() {
    mkThrowErrorCode(kmkErrProgramError, "(Illegal set size)");
}

// The lowest byte goes first whatever the machine's own byte order: 258 (0x102) is written as 2,
// 1, 0, 0. ReadU32 joins the bytes in the same order, so the two must change together.
void WriteU32(hvArchive& archive, std::uint32_t value) {
    std::uint8_t raw[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                           static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    archive.Write(raw, 4);
}

std::uint32_t ReadU32(hvArchive& archive) {
    std::uint8_t raw[4];
    archive.Read(raw, 4);
    // Each byte is widened before its shift; left as it is, it would be promoted to int, and a top
    // byte of 128 or more shifted by 24 would reach the sign bit.
    return static_cast<std::uint32_t>(raw[0]) | static_cast<std::uint32_t>(raw[1]) << 8 |
           static_cast<std::uint32_t>(raw[2]) << 16 | static_cast<std::uint32_t>(raw[3]) << 24;
}

} // namespace

mkSetArray::mkSetArray() = default;

// The default size is put in first because Resize reads a setSize of -1 as the current m_setSize,
// which would otherwise still be 0.
mkSetArray::mkSetArray(int count, int setSize) : m_setSize(mkSet::s_defaultSize) {
    Resize(count, setSize, true);
}

mkSetArray::mkSetArray(const mkSetArray& other) : mkObject() {
    Assign(other);
}

mkSetArray::~mkSetArray() = default;

// Sets move inside the storage by move construction and assignment; a fixed-size target would keep its
// own size, so the marks are taken off while the storage is rearranged and put back afterwards.
void mkSetArray::UnmarkAll() {
    for (mkSet& set : m_storage)
        set.SetFixedSize(false);
}

void mkSetArray::MarkInUse() {
    for (std::uint32_t i = 0; i < m_count; ++i)
        m_storage[i].SetFixedSize(true);
}

void mkSetArray::Assign(const mkSetArray& other) {
    if (this == &other) return;
    Resize(static_cast<int>(other.m_count), static_cast<int>(other.m_setSize), true);
    // With the marks off, each stored set can take the size of its source. That matters for the
    // spares, which are copied too and may have kept a size from before the last Resize.
    UnmarkAll();
    m_storage.resize(other.m_storage.size());
    for (std::size_t i = 0; i < other.m_storage.size(); ++i)
        m_storage[i].Copy(other.m_storage[i]);
    MarkInUse();
}

void mkSetArray::Resize(int count, int setSize, bool clear) {
    // Worked out in 64 bits so that a negative size other than -1 stays negative and is refused
    // below, instead of turning into a large unsigned number.
    std::int64_t size = setSize == -1 ? static_cast<std::int64_t>(m_setSize) : setSize;
    if (count >= 0 && static_cast<std::uint32_t>(count) == m_count && size == m_setSize) return;
    if (count < 0 || size < 0 || static_cast<std::uint32_t>(count) > mkSet::s_maxSize ||
        static_cast<std::uint64_t>(size) > mkSet::s_maxSize || size > 0x7FFFFFFF)
        ThrowSizeError();
    const std::uint32_t newCount = static_cast<std::uint32_t>(count);
    const int newSize = static_cast<int>(size);
    // The storage only grows here; a smaller count leaves the surplus sets behind m_count as
    // spares. Going from 5 sets to 2 and then to 4 takes sets 2 and 3 back into use without making
    // new ones.
    if (newCount > m_storage.size()) {
        // Growing may move the existing sets to new memory, so their marks come off first; the
        // loop at the end marks the sets in use again.
        UnmarkAll();
        m_storage.reserve(newCount);
        while (m_storage.size() < newCount)
            m_storage.emplace_back(newSize);
    }
    // m_count is still the old count at this point, so only spare and new sets are emptied, and
    // the sets already in use keep their members.
    if (clear && newCount > m_count)
        for (std::size_t i = m_count; i < m_storage.size(); ++i)
            m_storage[i].Clear();
    m_count = newCount;
    // Runs over all sets in use, not just the added ones: a returning spare may still have an
    // earlier size, and the common size itself may have changed.
    for (std::uint32_t i = 0; i < m_count; ++i) {
        m_storage[i].SetFixedSize(true);
        m_storage[i].Resize(newSize, false);
    }
    m_setSize = static_cast<std::uint32_t>(newSize);
}

void mkSetArray::InsertAt(int index, const mkSet& set) {
    if (index < 0 || static_cast<std::uint32_t>(index) > m_count)
        throw std::out_of_range("mkSetArray::InsertAt: index " + std::to_string(index));
    // The copy is made before the storage changes, because the argument may be a set of this same
    // array and the insertion can move or shift it.
    mkSet copy(set);
    UnmarkAll();
    m_storage.insert(m_storage.begin() + index, std::move(copy));
    ++m_count;
    MarkInUse();
    mkSet& inserted = m_storage[static_cast<std::size_t>(index)];
    // In an array of size 10, inserting a set of size 16 brings every set in use to 16, while a
    // set of size 4 is itself grown to 10. The count passed is the one already raised, so Resize
    // changes sizes only.
    if (inserted.Size() > m_setSize)
        Resize(static_cast<int>(m_count), static_cast<int>(inserted.Size()), true);
    else if (inserted.Size() < m_setSize)
        inserted.Resize(static_cast<int>(m_setSize), false);
}

void mkSetArray::RemoveAt(int index) {
    if (index < 0 || static_cast<std::uint32_t>(index) >= m_count)
        throw std::out_of_range("mkSetArray::RemoveAt: index " + std::to_string(index));
    UnmarkAll();
    // The set leaves the storage altogether and does not become a spare, so StoredCount falls by
    // one as well.
    m_storage.erase(m_storage.begin() + index);
    --m_count;
    MarkInUse();
}

int mkSetArray::FindContaining(int index) const {
    for (std::uint32_t i = 0; i < m_count; ++i)
        if (m_storage[i].IsMember(index)) return static_cast<int>(i);
    return -1;
}

bool mkSetArray::AllEmpty() const {
    for (std::uint32_t i = 0; i < m_count; ++i)
        if (!m_storage[i].IsEmpty()) return false;
    return true;
}

mkSet mkSetArray::UnionOfAll() const {
    mkSet all(static_cast<int>(m_setSize));
    for (std::uint32_t i = 0; i < m_count; ++i)
        all.UniteWith(m_storage[i]);
    return all;
}

void mkSetArray::ClearAll() {
    for (std::uint32_t i = 0; i < m_count; ++i)
        m_storage[i].Clear();
}

void mkSetArray::Swap(mkSetArray& other) {
    // The vectors trade their buffers and the sets stay where they are, so the fixed-size marks
    // need not be taken off.
    m_storage.swap(other.m_storage);
    std::swap(m_count, other.m_count);
    std::swap(m_setSize, other.m_setSize);
}

void mkSetArray::Sort(const std::function<bool(const mkSet&, const mkSet&)>& less) {
    UnmarkAll();
    // The range stops at m_count, which keeps the spares behind the sets in use. The order given
    // must be strict, false for two equal sets, as std::sort requires.
    std::sort(m_storage.begin(), m_storage.begin() + m_count, less);
    MarkInUse();
}

void mkSetArray::Serialize(hvArchive& archive) {
    if (archive.IsWriting()) {
        WriteU32(archive, m_count);
        WriteU32(archive, m_setSize);
        for (std::uint32_t i = 0; i < m_count; ++i)
            m_storage[i].Serialize(archive, false);
        return;
    }
    const std::uint32_t count = ReadU32(archive);
    const std::uint32_t setSize = ReadU32(archive);
    if (count > mkSet::s_maxSize || setSize > mkSet::s_maxSize || count > 0x7FFFFFFFu ||
        setSize > 0x7FFFFFFFu)
        ThrowSizeError();
    // Every set takes at least its 2-byte length: refuse a count the data cannot hold before allocating.
    if (auto remaining = archive.RemainingBytes();
        remaining && static_cast<std::uint64_t>(count) * 2 > *remaining)
        throw std::runtime_error("Stream read error (set array of " + std::to_string(count) + " sets)");
    // The sets are made as they are read, so an archive that cannot tell its size costs no more than the
    // sets really in it; the array changes only once all are read.
    std::vector<mkSet> sets;
    // A large declared count reserves no more than 64 places; beyond that the vector grows with
    // the sets actually read.
    sets.reserve(std::min<std::uint32_t>(count, 64));
    for (std::uint32_t i = 0; i < count; ++i) {
        // Sized before reading, since the sets are stored without their own size and
        // mkSet::Serialize checks the members against the size it finds.
        mkSet set(static_cast<int>(setSize));
        set.Serialize(archive, false);
        sets.push_back(std::move(set));
    }
    UnmarkAll();
    // The spares go with the old storage: after reading, exactly the sets in use are stored.
    m_storage = std::move(sets);
    m_count = count;
    m_setSize = setSize;
    MarkInUse();
}

void mkSetArray::Dump(const char* header, const char* itemFormat) const {
    mkOutput& out = mkCoreOutput();
    if (!header) {
        out.PutText("There are ").PutInt(static_cast<int>(m_count)).PutText(" sets in the set array:");
        out.NewLine();
    } else if (*header) {
        // The header is a format given the count; formatted safely whatever conversions it holds.
        mkOutput& written = out.PutText(hv::UIntToString(m_count, header).c_str());
        if (!written.IsSuppressed()) written.NewLine();
    }
    const char* item = itemFormat && *itemFormat ? itemFormat : " %3d: ";
    for (std::uint32_t i = 0; i < m_count; ++i) {
        // No line break is written here, because Print ends the line after the members.
        out.PutText(hv::IntToString(static_cast<int>(i), item).c_str());
        m_storage[i].Print();
    }
}
