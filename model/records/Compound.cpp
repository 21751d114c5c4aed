/*
 * Turns a molecule record from a byte stream into a map of tagged byte chunks, and from there into
 * atoms and bonds of a model. Read picks the current or the legacy decoder by the stream's
 * version, and both leave the same chunk layouts behind. The typed Put and Read methods encode and
 * decode those chunks, nearly all in the byte order of byteOrderTag, so that tag must be set
 * before a chunk is written and must not change afterwards. Atoms are created before bonds,
 * because bonds name their atoms by index.
 */
#include "model/records/Compound.h"

#include <algorithm>
#include <cstring>

#include "model/containers/ConnectionTable.h"
#include "model/containers/ModelObjectSet.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "platform/FileIO.h"
#include "platform/FourCC.h"

namespace {

// The array of five takes four letters and the terminator, so a tag of another length does not
// compile.
constexpr std::uint32_t T(const char (&s)[5]) {
    return MakeFourCC(s);
}

// Stays null until SetCompoundViewSettingsReader is called; until then ReadViewSettings answers 0
// without doing anything.
CompoundViewSettingsReader gViewReader = nullptr;

constexpr std::int16_t kFirstLegacyVersion = 20563;

// A record of `size` bytes at `at` must lie wholly inside the chunk.
bool Fits(const std::string& bytes, std::uint64_t at, std::uint64_t size) {
    // The sum is taken in 64 bits, so an offset worked out from a large atom index cannot wrap
    // round and seem to fit.
    return at + size <= bytes.size();
}

} // namespace

// Each row ties two bit chunks, one that sets and one that clears, to the display field they
// change. The table is built on the first call and shared from then on.
const std::vector<AtomFlagChunks>& GetAtomFlagChunks() {
    static const std::vector<AtomFlagChunks> pairs = {
        {T("pSSN"), T("pHSN"), &ModelDisplayProperties::serialLabel},
        {T("pSES"), T("pHES"), &ModelDisplayProperties::symbolLabel},
        {T("pSVD"), T("pHDS"), &ModelDisplayProperties::atomDots},
        {T("pSAt"), T("pHAt"), &ModelDisplayProperties::atomSpheres}};
    return pairs;
}

ModelGroup* ICompound::GroupForAtom(ConnectionTable&, ModelGroup* group, Atom*) const {
    return group;
}

void SetCompoundViewSettingsReader(CompoundViewSettingsReader reader) {
    gViewReader = reader;
}

// The code from Parse is not passed on: with fewer than 16 bytes the caller gets a default
// Compound. Call Parse directly where the difference matters.
Compound Compound::CompoundFromData(std::string_view bytes) {
    Compound c;
    c.Parse(bytes);
    return c;
}

void Compound::Reset() {
    version = kCurrentVersion;
    byteOrderTag = kByteOrderLittleEndian;
    atomCount = bondCount = reserved = 0;
    chunks.clear();
}

// Appends the low `size` bytes of the value, at most 4, in the record's byte order. The value
// 0x1234 in two bytes becomes 12 34 in a big-endian record and 34 12 in a little-endian one.
// Negative numbers come in as two's complement, so -1 in two bytes is FF FF.
void Compound::PutInt(std::string& out, std::uint32_t value, int size) const {
    const bool big = IsBigEndian();
    for (int k = 0; k < size; ++k) {
        const int shift = big ? 8 * (size - 1 - k) : 8 * k;
        out += static_cast<char>((value >> shift) & 0xFF);
    }
}

// The inverse of PutInt; it takes the most significant byte first whichever end that is at. The
// caller must have checked that at + size lies inside the data. The result is not sign-extended:
// FF FF gives 65535, and callers cast to a 16-bit type to get -1.
std::uint32_t Compound::GetInt(std::string_view b, std::size_t at, int size) const {
    const bool big = IsBigEndian();
    std::uint32_t v = 0;
    for (int k = 0; k < size; ++k) {
        auto byte = static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(big ? k : size - 1 - k)]);
        v = (v << 8) | byte;
    }
    return v;
}

// One bit per atom, the highest bit of each byte first: atom 10 is in byte 1, shifted down by 7 -
// 2 = 5.
bool Compound::AtomBit(std::string_view bits, std::int64_t atom) {
    const std::uint64_t byte = static_cast<std::uint64_t>(atom) / 8;
    if (atom < 0 || byte >= bits.size()) return false; // missing bits count as clear
    return (static_cast<std::uint8_t>(bits[byte]) >> (7 - atom % 8)) & 1;
}

// --- chunks ---

ErrCode Compound::GetChunkSize(std::uint32_t tag, std::int64_t& size) const {
    auto it = chunks.find(tag);
    if (it == chunks.end()) return ErrNotFound();
    size = static_cast<std::int64_t>(it->second.size());
    return 0;
}

ErrCode Compound::GetChunkIO(std::uint32_t tag, HVWMemIO& io) const {
    auto it = chunks.find(tag);
    if (it == chunks.end()) return ErrNotFound();
    io.BeginRead(it->second);
    // The stream takes over the record's byte order, so that ReadShort and ReadLong on it decode
    // the chunk the way it was written.
    io.GetStorage()->byteOrderTag = byteOrderTag;
    return 0;
}

ErrCode Compound::GetChunkWords(std::uint32_t tag, std::string& bytes) const {
    auto it = chunks.find(tag);
    if (it == chunks.end()) return ErrNotFound();
    bytes = it->second;
    // Works on the copy and turns each whole 4-byte word round, so the caller gets little-endian
    // words from either kind of record. Up to three bytes left at the end stay as they are.
    if (IsBigEndian())
        for (std::size_t k = 0; k + 4 <= bytes.size(); k += 4)
            std::reverse(bytes.begin() + k, bytes.begin() + k + 4);
    return 0;
}

// Replaces any chunk of the same tag, then empties the stream so that the next chunk can be built
// in it.
void Compound::PutChunkIO(HVWMemIO& io, std::uint32_t tag) {
    chunks[tag] = io.buffer;
    io.buffer.clear();
    io.unread = 0;
}

// On a tag both records have, this record's chunk wins, since emplace does not overwrite. The
// bytes are copied without conversion, so both records need the same byte order. The two counts
// are taken over together, and only by a record that has no atoms of its own.
void Compound::Merge(const Compound& other) {
    for (const auto& [tag, data] : other.chunks)
        chunks.emplace(tag, data);
    if (atomCount == 0 && other.atomCount != 0) {
        atomCount = other.atomCount;
        bondCount = other.bondCount;
    }
}

// --- serial form ---

ErrCode Compound::Parse(std::string_view bytes) {
    if (bytes.size() < 16) return ErrEndOfData();
    // Assigns just the CompoundImage base. Data under 16 bytes has been turned away before this,
    // with the record unchanged.
    static_cast<CompoundImage&>(*this) = CompoundImage::FromData(bytes);
    return 0;
}

ErrCode Compound::Write(HVWStorageRecord& record, bool withLength) const {
    // The record is serialized before anything is written because its length goes ahead of its
    // bytes.
    const std::string bytes = Serialize();
    if (withLength)
        if (ErrCode err = WriteLong(static_cast<std::int32_t>(bytes.size()), record)) return err;
    return WriteStringBytes(record, bytes);
}

ErrCode Compound::ReadFromStream(HVWStorageRecord& record, std::uint32_t length) {
    std::int64_t left = 0;
    if (ErrCode err = record.GetRemaining(left)) return err;
    std::string bytes;
    // Takes what is there when the stream is shorter than promised. With a length of 100 and 60
    // bytes left, the 60 bytes are read and parsed, and the caller still gets the end-of-data
    // error along with the partial record.
    ErrCode err = ReadBytes(record, bytes, static_cast<std::uint32_t>(std::min<std::int64_t>(length, left)));
    if (!err && left < length) err = ErrEndOfData();
    if (bytes.size() >= 16) Parse(bytes);
    return err;
}

ErrCode Compound::Read(HVWStorageRecord& record, std::int64_t length) {
    byteOrderTag = record.byteOrderTag;
    // The version is exact for the current form, a range from kFirstLegacyVersion up to just below
    // it for the legacy form, and an error otherwise.
    const std::int16_t streamVersion = record.version;
    ErrCode err = 0;
    if (streamVersion == kCurrentVersion)
        err = ReadCurrent(record, length);
    else if (streamVersion >= kFirstLegacyVersion && streamVersion < kCurrentVersion)
        err = ReadLegacy(record, length);
    else
        err = ErrBadVersion();
    if (!err && streamVersion >= 20563 && streamVersion <= 20565) {
        std::vector<CompoundCharge> charges;
        if (ReadCharges(T("achg"), charges) == 0) {
            if (charges.empty())
                RemoveChunk(T("achg"));
            else if (static_cast<std::int64_t>(charges.size()) < atomCount)
                PutCharges(charges);
        }
    }
    // A failed read leaves no half-filled chunks for the atom and bond builders to use. The counts
    // may still hold what the header gave.
    if (err) chunks.clear();
    return err;
}

// Expects a signature, then a storage header, then the compound. The signature has a fixed byte
// order and is read with its own big-endian call; Read then relies on the version and byte order
// held by the stream record. A wrong signature and a bad version show the same message but carry
// different error codes.
ErrCode Compound::ReadEmbedded(std::string_view bytes) {
    HVWMemIO io;
    io.BeginRead(bytes);
    HVWStorageRecord& r = *io.GetStorage();
    std::int32_t signature = 0;
    if (ErrCode err = ReadBigEndianLong(r, signature)) return err;
    if (static_cast<std::uint32_t>(signature) != T("VRNT"))
        return SetErrorTextFromList(ErrCustomMessage(), 8001, 0);
    if (ErrCode err = ReadStorageHeader(r, kFirstLegacyVersion, kCurrentVersion, kCurrentVersion)) {
        if (IsErrBadVersion(err)) return SetErrorTextFromList(err, 8001, 0);
        return err;
    }
    return Read(r, static_cast<std::int64_t>(bytes.size()) - 4);
}

// The stream is first brought into the serial form, so that Parse is the one decoder for streams
// and for data in memory.
ErrCode Compound::ReadCurrent(HVWStorageRecord& record, std::int64_t length) {
    std::string serial;
    if (ErrCode err = ReadCurrentCompoundStream(record, length, serial)) return err;
    return Parse(serial);
}

namespace {

// Big-endian reads of the legacy stream with the bytes left checked first.
struct LegacyReader {
    HVWStorageRecord& record;

    ErrCode Left(std::int64_t& left) { return record.GetRemaining(left); }
    ErrCode Need(std::uint64_t count) {
        std::int64_t left = 0;
        if (ErrCode err = record.GetRemaining(left)) return err;
        // A negative remainder is raised to 0 before the unsigned comparison, where it would
        // otherwise look like a huge amount of data.
        return static_cast<std::uint64_t>(std::max<std::int64_t>(left, 0)) < count ? ErrEndOfData() : 0;
    }
    ErrCode Short(std::int16_t& v) { return ReadShort(v, record); }
    ErrCode Long(std::int32_t& v) { return ReadLong(v, record); }
    ErrCode Bytes(std::string& out, std::uint64_t count) {
        if (ErrCode err = Need(count)) return err;
        // The buffer is cleared even for a count of 0, since ReadLegacy uses one buffer for
        // section after section and must not see the previous one's bytes.
        out.clear();
        if (count == 0) return 0;
        return ReadBytes(record, out, static_cast<std::uint32_t>(count));
    }
    ErrCode Skip(std::uint64_t count) {
        if (ErrCode err = Need(count)) return err;
        return count ? SkipBytes(record, static_cast<std::uint32_t>(count)) : 0;
    }
};

// Reads big-endian whatever byteOrderTag says, and sign-extends two-byte values: FF FE becomes
// 65534 and then -2, and an absent atom's FF FF becomes -1.
std::int32_t BE(std::string_view b, std::size_t at, int size) {
    std::uint32_t v = 0;
    for (int k = 0; k < size; ++k)
        v = (v << 8) | static_cast<std::uint8_t>(b[at + static_cast<std::size_t>(k)]);
    if (size == 2) return static_cast<std::int16_t>(v);
    return static_cast<std::int32_t>(v);
}

// The bond type from the stored order, for bonds of the oldest forms.
std::int8_t RecomputeBondType(std::int8_t order, std::int8_t type) {
    // The stored type matters for orders 1 and 2 just in whether it is one of these four, which
    // all become 15. Order 2 with type 5 gives 15, while order 2 with type 0 gives 13. Order 3
    // gives 14 whatever the type was, and orders outside 0 to 3 keep their type.
    const bool delocal = type == 4 || type == 5 || type == 6 || type == 15;
    switch (order) {
    case 0:
        return (type == 0 || type == 16) ? 16 : 17;
    case 1:
        return delocal ? 15 : 0;
    case 2:
        return delocal ? 15 : 13;
    case 3:
        return 14;
    default:
        return type;
    }
}

// Six bytes a bond: two 16-bit atom indices, the order and the type. As in the other decoders
// here, an incomplete record at the end is dropped.
void DecodeBonds(std::string_view b, std::vector<CompoundBond>& bonds) {
    for (std::size_t at = 0; at + 6 <= b.size(); at += 6)
        bonds.push_back({BE(b, at, 2), BE(b, at + 2, 2), static_cast<std::int8_t>(b[at + 4]),
                         static_cast<std::int8_t>(b[at + 5])});
}

// Four bytes an entry, of which the last is not used.
void DecodeAttachments(std::string_view b, std::vector<AttachmentEntry>& out) {
    for (std::size_t at = 0; at + 4 <= b.size(); at += 4)
        out.push_back({BE(b, at, 2), static_cast<std::uint8_t>(b[at + 2]), 0});
}

// `size` is the distance between records and must be at least 14. The fields fill the first 14
// bytes, so in the 16-byte form the last two are passed over.
void DecodeGeometry(std::string_view b, std::size_t size, std::vector<AttachmentGeometry>& out) {
    for (std::size_t at = 0; at + size <= b.size(); at += size) {
        AttachmentGeometry g;
        for (int k = 0; k < 4; ++k)
            g.atoms[k] = BE(b, at + 2 * static_cast<std::size_t>(k), 2);
        g.value = FromFixed65535(BE(b, at + 8, 4));
        g.kind = static_cast<std::uint8_t>(b[at + 12]);
        g.extra = static_cast<std::uint8_t>(b[at + 13]);
        out.push_back(g);
    }
}

void DecodeCharges(std::string_view b, std::vector<CompoundCharge>& out) {
    for (std::size_t at = 0; at + 6 <= b.size(); at += 6)
        out.push_back({BE(b, at, 2), FromFixed65535(BE(b, at + 2, 4))});
}

} // namespace

// Reads the header counts first and then the sections they describe. Nothing in the stream marks
// where a field begins, so each read or skip must stay in this order and under its version test;
// one field too many or too few shifts everything after it. Sections are stored as chunks in the
// current layout, which lets the typed readers handle old records too.
ErrCode Compound::ReadLegacy(HVWStorageRecord& record, std::int64_t) {
    const std::int16_t v = record.version;
    byteOrderTag = kByteOrderBigEndian; // tagless streams are big-endian throughout
    LegacyReader in{record};
    std::int32_t totalCharge = 0;
    std::int16_t attachCount = 0, geometryCount = 0, chargeCount = 0, idLength = 0, formLength = 0,
                 commLength = 0, dropped = 0;
    std::int32_t chunkArea = 0, drawingLength = 0;

    if (v <= 20565)
        if (ErrCode err = in.Skip(32)) return err;
    if (v <= 20568) {
        if (ErrCode err = in.Long(totalCharge)) return err;
        if (ErrCode err = in.Short(attachCount)) return err;
    }
    std::int16_t atoms = 0, bonds = 0;
    if (ErrCode err = in.Short(atoms)) return err;
    if (ErrCode err = in.Short(bonds)) return err;
    atomCount = atoms;
    bondCount = bonds;
    if (v <= 20568) {
        if (ErrCode err = in.Short(geometryCount)) return err;
        // Read just to move past it.
        if (v <= 20565)
            if (ErrCode err = in.Short(dropped)) return err;
    }
    // Versions 20566 to 20568 state how many charges follow; older ones hold one for each atom.
    // Later versions keep charges in the chunk area, so the count stays 0.
    if (v >= 20566 && v <= 20568) {
        if (ErrCode err = in.Short(chargeCount)) return err;
    } else if (v <= 20565) {
        chargeCount = atoms;
    }
    // The same place in the header holds the size of the chunk area from 20568 on, and the length
    // of the drawing before that.
    if (v >= 20568) {
        if (ErrCode err = in.Long(chunkArea)) return err;
    } else {
        if (ErrCode err = in.Long(drawingLength)) return err;
    }
    if (v <= 20568) {
        if (ErrCode err = in.Short(idLength)) return err;
        if (ErrCode err = in.Short(formLength)) return err;
        if (ErrCode err = in.Short(commLength)) return err;
    }
    if (v >= 20566) {
        std::string len;
        if (ErrCode err = in.Bytes(len, 1)) return err;
        const std::uint64_t n = static_cast<std::uint8_t>(len[0]);
        // The length byte and the text together fill an even number of bytes. A length of 3 makes
        // 4 with its length byte and needs no filler; a length of 4 makes 5, so 5 more bytes are
        // skipped, filler included.
        if (ErrCode err = in.Skip(n + ((n % 2 == 0) ? 1 : 0))) return err;
    }

    chunks.clear();
    // A negative count becomes 0 here, because converting it straight to unsigned would ask for an
    // enormous section.
    const std::uint64_t nAtoms = atoms > 0 ? static_cast<std::uint64_t>(atoms) : 0;
    const std::uint64_t nBonds = bonds > 0 ? static_cast<std::uint64_t>(bonds) : 0;
    std::string data;
    if (v <= 20568) {
        if (ErrCode err = in.Bytes(data, 6 * nBonds)) return err;
        std::vector<CompoundBond> list;
        DecodeBonds(data, list);
        // The types of versions up to 20564 are worked out anew from the order before the bonds
        // are stored.
        if (v <= 20564)
            for (CompoundBond& b : list)
                b.type = RecomputeBondType(b.order, b.type);
        PutBonds(list);
        if (attachCount > 0) {
            if (ErrCode err = in.Bytes(data, 4 * static_cast<std::uint64_t>(attachCount))) return err;
            std::vector<AttachmentEntry> entries;
            DecodeAttachments(data, entries);
            PutAttachments(entries);
        }
        if (geometryCount > 0) {
            // Records grew from 14 to 16 bytes after version 20564. PutAttachmentGeometry writes
            // 14 in either case.
            const std::size_t size = v <= 20564 ? 14 : 16;
            if (ErrCode err = in.Bytes(data, size * static_cast<std::uint64_t>(geometryCount))) return err;
            std::vector<AttachmentGeometry> records;
            DecodeGeometry(data, size, records);
            PutAttachmentGeometry(records);
        }
        if (atoms > 0) {
            if (ErrCode err = in.Bytes(data, 4 * nAtoms)) return err;
            // Kept as read: four bytes an atom is already the form that GetSymbols expects.
            chunks[T("symb")] = data;
            std::vector<CompoundCharge> charges;
            // From 20566 on the charges are a list of index and value. Before that there is a
            // value for each atom, and zeros are left out when the list is made: three atoms with
            // 0, q and 0 give a single entry for atom 1.
            if (v >= 20566) {
                const std::uint64_t n = chargeCount > 0 ? static_cast<std::uint64_t>(chargeCount) : 0;
                if (ErrCode err = in.Bytes(data, 6 * n)) return err;
                DecodeCharges(data, charges);
            } else {
                if (ErrCode err = in.Bytes(data, 4 * nAtoms)) return err;
                for (std::size_t i = 0; i < nAtoms; ++i)
                    if (std::int32_t q = BE(data, 4 * i, 4))
                        charges.push_back({static_cast<std::int32_t>(i), FromFixed65535(q)});
            }
            PutCharges(charges);
        }
    }
    if (v <= 20567 && drawingLength != 0) {
        if (drawingLength < 0) return ErrEndOfData();
        const std::uint64_t n = static_cast<std::uint64_t>(drawingLength);
        if (ErrCode err = in.Bytes(data, n)) return err;
        chunks[T("KRVD")] = data;
        // From version 20564 a drawing of odd length is followed by a filler byte. It is skipped
        // and does not become part of the chunk.
        if (v >= 20564 && (n & 1))
            if (ErrCode err = in.Skip(1)) return err;
    }
    if (v <= 20568) {
        const std::pair<std::int16_t, std::uint32_t> texts[] = {
            {idLength, T("id  ")}, {formLength, T("form")}, {commLength, T("comm")}};
        for (const auto& [n, tag] : texts) {
            if (n == 0) continue;
            if (n < 0) return ErrEndOfData();
            // Rounds an odd length up to even. The filler stays in the chunk here, so a text of 5
            // bytes is stored as 6.
            const std::uint64_t size = static_cast<std::uint64_t>(n) + (n & 1);
            if (ErrCode err = in.Bytes(data, size)) return err;
            chunks[tag] = data;
        }
        if (atoms > 0) {
            if (ErrCode err = in.Bytes(data, 12 * nAtoms)) return err;
            chunks[T("cart")] = data;
        }
    }
    if (v >= 20568 && chunkArea > 0) {
        // Counts the bytes by the declared lengths: 8 for tag and length, plus the body rounded up
        // to even. A chunk of 5 bytes thus moves the count by 14.
        std::int64_t consumed = 0;
        while (consumed < chunkArea) {
            std::int32_t tag32 = 0, len32 = 0;
            if (ErrCode err = in.Long(tag32)) return err;
            if (ErrCode err = in.Long(len32)) return err;
            // Checked while the length is still signed; after the cast below a negative one would
            // be a very large size.
            if (len32 < 0) return ErrEndOfData();
            const auto tag = static_cast<std::uint32_t>(tag32);
            const std::uint64_t len = static_cast<std::uint32_t>(len32);
            // A 'pTYP' chunk that declares 42 bytes takes 43 from the stream, but still counts as
            // 42 towards chunkArea. Without this case the next tag would be read one byte too
            // early.
            const std::uint64_t padded = (tag == T("pTYP") && len == 42) ? 43 : len + (len & 1);
            if (ErrCode err = in.Bytes(data, padded)) return err;
            consumed += 8 + static_cast<std::int64_t>(len + (len & 1));
            // The decoders get the body without its filler byte, while chunks stored as they are
            // keep it.
            const std::string_view body(data.data(), std::min<std::size_t>(data.size(), len));
            // A 'chrg' chunk of more than 4 bytes is a list of atom charges and is stored as
            // 'achg'; a shorter one keeps its tag. Lists are decoded and written again rather than
            // copied, because the legacy fixed-point values are read with FromFixed65535 and the
            // current ones with FromFixed16.
            if ((tag == T("chrg") && len > 4) || tag == T("achg")) {
                std::vector<CompoundCharge> charges;
                DecodeCharges(body, charges);
                PutCharges(charges);
            } else if (tag == T("attc")) {
                std::vector<AttachmentGeometry> records;
                // Version 20568 still has the 16-byte records in its chunk area; later ones have
                // 14.
                DecodeGeometry(body, v == 20568 ? 16 : 14, records);
                PutAttachmentGeometry(records);
            } else if (tag == T("attm")) {
                std::vector<AttachmentEntry> entries;
                DecodeAttachments(body, entries);
                PutAttachments(entries);
            } else if (tag == T("bond")) {
                std::vector<CompoundBond> list;
                DecodeBonds(body, list);
                PutBonds(list);
            } else if (tag == T("PICT")) {
                // The tag depends on the stream's own byte order. The member byteOrderTag would
                // not do, as it was set to big-endian at the start.
                chunks[record.byteOrderTag == kByteOrderLittleEndian ? T("pMFP") : T("pQDP")] = data;
            } else {
                chunks[tag] = data;
            }
        }
    }
    // Comes after the chunk area, so a non-zero total from the header replaces a 'chrg' chunk read
    // there.
    if (totalCharge != 0) {
        std::string q;
        PutInt(q, static_cast<std::uint32_t>(totalCharge), 4);
        chunks[T("chrg")] = q;
    }
    // Checks the geometry whichever section it came from; a record without any passes. The first
    // atom must exist, and the other three may be -1 or must be existing atoms named once. With
    // five atoms, {2, -1, 3, 2} is refused because atom 2 comes twice.
    std::vector<AttachmentGeometry> geometry;
    if (ReadAttachmentGeometry(T("attc"), geometry) == 0) {
        for (const AttachmentGeometry& g : geometry) {
            auto inRange = [&](std::int32_t i) { return i >= 0 && i < atomCount; };
            if (!inRange(g.atoms[0])) return ErrEndOfData();
            std::vector<std::int32_t> seen{g.atoms[0]};
            for (int k : {3, 1, 2}) {
                const std::int32_t i = g.atoms[k];
                if (i == -1) continue;
                if (!inRange(i) || std::find(seen.begin(), seen.end(), i) != seen.end())
                    return ErrEndOfData();
                seen.push_back(i);
            }
        }
    }
    // Set last, once all chunks have the current layout. The byte order stays big-endian.
    version = kCurrentVersion;
    return 0;
}

// --- typed chunks ---

ErrCode Compound::ReadCharges(std::uint32_t tag, std::vector<CompoundCharge>& out) const {
    auto it = chunks.find(tag);
    if (it == chunks.end()) return ErrNotFound();
    const std::string& b = it->second;
    // The output is cleared after the lookup, so a missing chunk leaves the caller's list
    // untouched.
    out.clear();
    // The index is cast to 16 bits to get its sign back, since GetInt returns it unsigned.
    for (std::size_t at = 0; at + 6 <= b.size(); at += 6)
        out.push_back({static_cast<std::int16_t>(GetInt(b, at, 2)),
                       FromFixed16(static_cast<std::int32_t>(GetInt(b, at + 2, 4)))});
    return 0;
}

ErrCode Compound::ReadBonds(std::uint32_t tag, std::vector<CompoundBond>& out) const {
    auto it = chunks.find(tag);
    if (it == chunks.end()) return ErrNotFound();
    const std::string& b = it->second;
    out.clear();
    for (std::size_t at = 0; at + 6 <= b.size(); at += 6)
        out.push_back({static_cast<std::int16_t>(GetInt(b, at, 2)),
                       static_cast<std::int16_t>(GetInt(b, at + 2, 2)), static_cast<std::int8_t>(b[at + 4]),
                       static_cast<std::int8_t>(b[at + 5])});
    return 0;
}

ErrCode Compound::ReadAttachmentGeometry(std::uint32_t tag, std::vector<AttachmentGeometry>& out) const {
    auto it = chunks.find(tag);
    if (it == chunks.end()) return ErrNotFound();
    const std::string& b = it->second;
    out.clear();
    // The step is 14 even for records from old streams, because those were rewritten by
    // PutAttachmentGeometry.
    for (std::size_t at = 0; at + 14 <= b.size(); at += 14) {
        AttachmentGeometry g;
        for (int k = 0; k < 4; ++k)
            g.atoms[k] = static_cast<std::int16_t>(GetInt(b, at + 2 * static_cast<std::size_t>(k), 2));
        g.value = FromFixed16(static_cast<std::int32_t>(GetInt(b, at + 8, 4)));
        g.kind = static_cast<std::uint8_t>(b[at + 12]);
        g.extra = static_cast<std::uint8_t>(b[at + 13]);
        out.push_back(g);
    }
    return 0;
}

namespace {

// Walks a group list ('flcl', 'pVDW'): a 16-bit group count, then per group a value read by `value`, a
// 16-bit atom count and that many 16-bit atom indices.
template <class ReadValue, class Assign>
ErrCode ReadGroups(const Compound& c, std::uint32_t tag, ReadValue readValue, Assign assign) {
    HVWMemIO io;
    if (ErrCode err = c.GetChunkIO(tag, io)) return err;
    HVWStorageRecord& r = *io.GetStorage();
    std::int16_t groups = 0;
    if (ErrCode err = ReadShort(groups, r)) return err;
    // A negative group or atom count runs the loop no times. Atoms are assigned as they are read,
    // so an error halfway leaves the earlier assignments made, and each caller decides what to do
    // with them.
    for (std::int32_t g = 0; g < groups; ++g) {
        if (ErrCode err = readValue(r)) return err;
        std::int16_t n = 0;
        if (ErrCode err = ReadShort(n, r)) return err;
        for (std::int32_t k = 0; k < n; ++k) {
            std::int16_t atom = 0;
            if (ErrCode err = ReadShort(atom, r)) return err;
            assign(atom);
        }
    }
    return 0;
}

} // namespace

ErrCode Compound::ReadColourGroups(std::uint32_t tag, std::map<std::int32_t, CompoundColour>& map) const {
    CompoundColour colour;
    const ErrCode err = ReadGroups(
        *this, tag,
        [&](HVWStorageRecord& r) -> ErrCode {
            std::int16_t c[3];
            for (std::int16_t& x : c)
                if (ErrCode e = ReadShort(x, r)) return e;
            // Keeps the high byte of each 16-bit component, so 0x8000 becomes 128. The colour
            // applies to all atoms of the group that follows, and an atom listed in two groups
            // gets the later one.
            colour = {static_cast<std::uint8_t>(static_cast<std::uint16_t>(c[0]) >> 8),
                      static_cast<std::uint8_t>(static_cast<std::uint16_t>(c[1]) >> 8),
                      static_cast<std::uint8_t>(static_cast<std::uint16_t>(c[2]) >> 8)};
            return 0;
        },
        [&](std::int32_t atom) { map[atom] = colour; });
    // A damaged list gives no colours at all, rather than colours for some of the atoms. This also
    // removes entries the map held before the call.
    if (err) map.clear();
    return err;
}

// Unlike the colours, radii read before an error stay in the map; CreateAtoms returns the error
// without using them.
ErrCode Compound::ReadRadiusGroups(std::uint32_t tag, std::map<std::int32_t, double>& map) const {
    double radius = 0.0;
    return ReadGroups(
        *this, tag,
        [&](HVWStorageRecord& r) -> ErrCode {
            std::int32_t value = 0;
            if (ErrCode e = ReadLong(value, r)) return e;
            radius = FromFixed65535(value);
            return 0;
        },
        [&](std::int32_t atom) { map[atom] = radius; });
}

ErrCode Compound::ReadTypeRecord(std::uint32_t tag, std::string& out) const {
    HVWMemIO io;
    if (ErrCode err = GetChunkIO(tag, io)) return err;
    HVWStorageRecord& r = *io.GetStorage();
    // Takes 43 bytes from the chunk and packs them into 39: each colour shrinks from six bytes to
    // three, and the bytes at 15 and 19 stay zero as gaps. The numbers are stored in the host's
    // byte order. They are copied with memcpy because places such as 31 and 33 are not aligned.
    std::string rec(39, '\0');
    auto put16 = [&](std::size_t at) -> ErrCode {
        std::int16_t v = 0;
        if (ErrCode e = ReadShort(v, r)) return e;
        std::memcpy(&rec[at], &v, 2);
        return 0;
    };
    auto put32 = [&](std::size_t at) -> ErrCode {
        std::int32_t v = 0;
        if (ErrCode e = ReadLong(v, r)) return e;
        std::memcpy(&rec[at], &v, 4);
        return 0;
    };
    auto raw = [&](std::size_t at, std::uint32_t n) -> ErrCode { return ReadRaw(r, &rec[at], n); };
    auto colour = [&](std::size_t at) -> ErrCode {
        for (int k = 0; k < 3; ++k) {
            std::int16_t v = 0;
            if (ErrCode e = ReadShort(v, r)) return e;
            rec[at + static_cast<std::size_t>(k)] = static_cast<char>(static_cast<std::uint16_t>(v) >> 8);
        }
        return 0;
    };
    ErrCode err = put16(0);
    if (!err) err = put32(2);
    if (!err) err = put32(6);
    if (!err) err = raw(10, 2);
    if (!err) err = colour(12);
    if (!err) err = colour(16);
    for (std::size_t at : {20u, 22u, 24u, 26u})
        if (!err) err = put16(at);
    if (!err) err = raw(28, 3);
    for (std::size_t at : {31u, 33u, 35u, 37u})
        if (!err) err = put16(at);
    if (err) return err;
    // Handed over after every field was read, so an error leaves the caller's string alone.
    out = std::move(rec);
    return 0;
}

// Four bytes an atom: a length and up to three characters filled up with zeros, so "Cl" becomes 2,
// 'C', 'l', 0. Longer symbols are cut to three characters. An empty list still writes a chunk,
// unlike the other Put methods here.
void Compound::PutSymbols(const std::vector<std::string>& symbols) {
    std::string b;
    for (const std::string& s : symbols) {
        const std::size_t n = std::min<std::size_t>(s.size(), 3);
        b += static_cast<char>(n);
        b += s.substr(0, n);
        b.append(3 - n, '\0');
    }
    chunks[T("symb")] = std::move(b);
}

namespace {
// FNV-1a of the bytes: the digest 'pMas' keeps of the 'symb' it was written beside.
std::uint32_t SymbolDigest(std::string_view bytes) {
    std::uint32_t hash = 2166136261u;
    // The cast to unsigned keeps bytes above 127 from being sign-extended, so the digest does not
    // depend on whether char is signed. The multiplication is meant to wrap at 32 bits.
    for (char c : bytes)
        hash = (hash ^ static_cast<std::uint8_t>(c)) * 16777619u;
    return hash;
}
} // namespace

// The head of a chunk written beside 'symb': the atom count and the digest of the symbols.
std::string Compound::SymbolBoundHead() const {
    // Takes six bytes, two for the count and four for the digest. atomCount and 'symb' must have
    // their final values before this runs, or the entries will be ignored when read back.
    const auto symbols = chunks.find(T("symb"));
    std::string b;
    PutInt(b, static_cast<std::uint32_t>(atomCount), 2);
    PutInt(b, SymbolDigest(symbols == chunks.end() ? std::string_view() : symbols->second), 4);
    return b;
}

// The chunk's entries after its head, or nothing where the atoms are no longer those it was written beside.
std::string_view Compound::SymbolBoundEntries(const std::string& b) const {
    const auto symbols = chunks.find(T("symb"));
    if (b.size() < 6 || static_cast<std::int16_t>(GetInt(b, 0, 2)) != atomCount ||
        GetInt(b, 2, 4) != SymbolDigest(symbols == chunks.end() ? std::string_view() : symbols->second))
        return {};
    // The result points into the chunk's own string and must not be used after that chunk is
    // replaced or removed.
    return std::string_view(b).substr(6);
}

void Compound::PutMassNumbers(const std::vector<CompoundMassNumber>& masses) {
    // An empty list returns early and leaves an existing chunk in place. The other Put methods
    // with this test do the same; RemoveChunk is the way to drop a chunk.
    if (masses.empty()) return;
    std::string b = SymbolBoundHead();
    for (const CompoundMassNumber& m : masses) {
        PutInt(b, static_cast<std::uint32_t>(m.atom), 2);
        PutInt(b, static_cast<std::uint32_t>(m.mass), 2);
    }
    chunks[T("pMas")] = std::move(b);
}

// A missing chunk is reported as not found, but one whose head no longer fits the atoms gives
// success and an empty list. The mass is read unsigned, the atom index signed.
ErrCode Compound::ReadMassNumbers(std::vector<CompoundMassNumber>& out) const {
    out.clear();
    auto it = chunks.find(T("pMas"));
    if (it == chunks.end()) return ErrNotFound();
    const std::string_view b = SymbolBoundEntries(it->second);
    for (std::size_t at = 0; at + 4 <= b.size(); at += 4)
        out.push_back(
            {static_cast<std::int16_t>(GetInt(b, at, 2)), static_cast<std::int32_t>(GetInt(b, at + 2, 2))});
    return 0;
}

// Four bytes an entry: the index, the radical and a flag in the lowest bit of the last byte.
void Compound::PutAtomStates(const std::vector<CompoundAtomState>& states) {
    if (states.empty()) return;
    std::string b = SymbolBoundHead();
    for (const CompoundAtomState& s : states) {
        PutInt(b, static_cast<std::uint32_t>(s.atom), 2);
        b += static_cast<char>(s.radical);
        b += static_cast<char>(s.hydrogensComplete ? 1 : 0);
    }
    chunks[T("pRad")] = std::move(b);
}

ErrCode Compound::ReadAtomStates(std::vector<CompoundAtomState>& out) const {
    out.clear();
    auto it = chunks.find(T("pRad"));
    if (it == chunks.end()) return ErrNotFound();
    const std::string_view b = SymbolBoundEntries(it->second);
    // A radical is 0 to 3 (none, doublet, singlet, triplet); another value is read as none.
    for (std::size_t at = 0; at + 4 <= b.size(); at += 4) {
        const auto radical = static_cast<std::uint8_t>(b[at + 2]);
        out.push_back({static_cast<std::int16_t>(GetInt(b, at, 2)), radical <= 3 ? radical : std::uint8_t{0},
                       (static_cast<std::uint8_t>(b[at + 3]) & 1) != 0});
    }
    return 0;
}

void Compound::PutCharges(const std::vector<CompoundCharge>& charges) {
    if (charges.empty()) return;
    std::string b;
    for (const CompoundCharge& c : charges) {
        // Indices take two bytes and are read back signed, so an atom beyond 32767 cannot be named
        // in this chunk; the bond and attachment chunks have the same limit.
        PutInt(b, static_cast<std::uint32_t>(c.atom), 2);
        PutInt(b, static_cast<std::uint32_t>(ToFixed16(c.charge)), 4);
    }
    chunks[T("achg")] = std::move(b);
}

void Compound::PutBonds(const std::vector<CompoundBond>& bonds) {
    if (bonds.empty()) return;
    std::string b;
    for (const CompoundBond& bond : bonds) {
        PutInt(b, static_cast<std::uint32_t>(bond.atom1), 2);
        PutInt(b, static_cast<std::uint32_t>(bond.atom2), 2);
        b += static_cast<char>(bond.order);
        b += static_cast<char>(bond.type);
    }
    chunks[T("bond")] = std::move(b);
}

void Compound::PutAttachments(const std::vector<AttachmentEntry>& entries) {
    if (entries.empty()) return;
    std::string b;
    for (const AttachmentEntry& e : entries) {
        PutInt(b, static_cast<std::uint32_t>(e.atom), 2);
        b += static_cast<char>(e.count);
        b += '\0';
    }
    chunks[T("attm")] = std::move(b);
}

// Writes the 14 bytes that ReadAttachmentGeometry expects; an absent atom goes in as -1, which is
// FF FF.
void Compound::PutAttachmentGeometry(const std::vector<AttachmentGeometry>& records) {
    if (records.empty()) return;
    std::string b;
    for (const AttachmentGeometry& g : records) {
        for (std::int32_t a : g.atoms)
            PutInt(b, static_cast<std::uint32_t>(a), 2);
        PutInt(b, static_cast<std::uint32_t>(ToFixed16(g.value)), 4);
        b += static_cast<char>(g.kind);
        b += static_cast<char>(g.extra);
    }
    chunks[T("attc")] = std::move(b);
}

// --- accessors ---

bool Compound::HasCartesianCoordinates() const {
    return HasChunk(T("Cart")) || HasChunk(T("cart"));
}

// Prefers the doubles in 'Cart' to the fixed-point words in 'cart'. Points are added to the list
// without clearing it, and a record with neither chunk gives success and no points.
ErrCode Compound::GetCartesianCoordinates(std::vector<Point3D>& points) const {
    auto it = chunks.find(T("Cart"));
    if (it != chunks.end()) {
        const std::string& b = it->second;
        for (std::size_t at = 0; at + 24 <= b.size(); at += 24) {
            double xyz[3];
            for (int k = 0; k < 3; ++k) {
                std::uint64_t bits = 0;
                // Puts each double together from its last byte to its first, so 'Cart' is
                // little-endian even in a big-endian record.
                for (int j = 7; j >= 0; --j)
                    bits = (bits << 8) |
                           static_cast<std::uint8_t>(
                               b[at + 8 * static_cast<std::size_t>(k) + static_cast<std::size_t>(j)]);
                std::memcpy(&xyz[k], &bits, 8);
            }
            points.emplace_back(xyz[0], xyz[1], xyz[2]);
        }
        return 0;
    }
    std::string words;
    if (GetChunkWords(T("cart"), words) != 0) return 0;
    for (std::size_t at = 0; at + 12 <= words.size(); at += 12) {
        std::int32_t v[3];
        // GetChunkWords has already made the words little-endian, so they can be copied straight
        // into integers on a little-endian host.
        std::memcpy(v, &words[at], 12);
        points.emplace_back(FromFixed16(v[0]), FromFixed16(v[1]), FromFixed16(v[2]));
    }
    return 0;
}

bool Compound::HasInternalCoordinates() const {
    return HasChunk(T("pINT"));
}

ErrCode Compound::GetInternalCoordinates(std::vector<InternalCoordinateRecord>& records) const {
    records.clear();
    auto it = chunks.find(T("pINT"));
    if (it == chunks.end()) return ErrNotFound();
    const std::string& b = it->second;
    for (std::int64_t i = 0; i < atomCount; ++i) {
        // A record has five 16-bit fields and three 4-byte values, 22 bytes in all, so atom 3
        // starts at byte 66. A short chunk gives fewer records, not an error.
        const std::uint64_t at = 22 * static_cast<std::uint64_t>(i);
        if (!Fits(b, at, 22)) break; // only whole records
        const auto a = static_cast<std::size_t>(at);
        InternalCoordinateRecord r;
        r.atom = static_cast<std::int16_t>(GetInt(b, a, 2));
        r.distanceAtom = static_cast<std::int16_t>(GetInt(b, a + 2, 2));
        r.angleAtom = static_cast<std::int16_t>(GetInt(b, a + 4, 2));
        r.dihedralAtom = static_cast<std::int16_t>(GetInt(b, a + 6, 2));
        r.kind = static_cast<std::int16_t>(GetInt(b, a + 8, 2));
        r.distance = FromFixed16(static_cast<std::int32_t>(GetInt(b, a + 10, 4)));
        r.angle = FromFixed16(static_cast<std::int32_t>(GetInt(b, a + 14, 4)));
        r.dihedral = FromFixed16(static_cast<std::int32_t>(GetInt(b, a + 18, 4)));
        records.push_back(r);
    }
    return 0;
}

bool Compound::HasAttachments() const {
    return HasChunk(T("attm"));
}

ErrCode Compound::GetAttachments(std::vector<AttachmentEntry>& entries) const {
    entries.clear();
    auto it = chunks.find(T("attm"));
    if (it == chunks.end()) return 0;
    const std::string& b = it->second;
    for (std::size_t at = 0; at + 4 <= b.size(); at += 4)
        entries.push_back(
            {static_cast<std::int16_t>(GetInt(b, at, 2)), static_cast<std::uint8_t>(b[at + 2]), 0});
    return 0;
}

bool Compound::HasSymbols() const {
    return HasChunk(T("symb"));
}

ErrCode Compound::GetSymbols(std::vector<std::string>& symbols) const {
    auto it = chunks.find(T("symb"));
    if (it == chunks.end()) return 0;
    const std::string& b = it->second;
    for (std::size_t at = 0; at + 4 <= b.size(); at += 4) {
        // A length above 3 is cut down, so that a damaged byte cannot take characters of the next
        // atom's symbol.
        const std::size_t n = std::min<std::size_t>(static_cast<std::uint8_t>(b[at]), 3);
        symbols.push_back(b.substr(at + 1, n));
    }
    return 0;
}

bool Compound::HasSerialNumbers() const {
    return HasChunk(T("pSr#"));
}

ErrCode Compound::GetSerialNumbers(std::vector<std::int32_t>& numbers) const {
    numbers.clear();
    HVWMemIO io;
    if (GetChunkIO(T("pSr#"), io) != 0) return 0;
    // Expects a number for each atom. A shorter chunk gives the read error, with the numbers read
    // so far left in the list.
    for (std::int32_t i = 0; i < atomCount; ++i) {
        std::int16_t n = 0;
        if (ErrCode err = ReadShort(n, *io.GetStorage())) return err;
        numbers.push_back(n);
    }
    return 0;
}

bool Compound::HasAtomTypeNames() const {
    return HasChunk(T("pATN"));
}

ErrCode Compound::GetAtomTypeNames(std::vector<std::string>& names) const {
    // Sized for all atoms beforehand, so an atom that no entry names has an empty string and the
    // list can be indexed by atom.
    names.assign(static_cast<std::size_t>(std::max<std::int32_t>(atomCount, 0)), std::string());
    HVWMemIO io;
    if (GetChunkIO(T("pATN"), io) != 0) return 0;
    HVWStorageRecord& r = *io.GetStorage();
    std::int32_t count = 0;
    if (ErrCode err = ReadLong(count, r)) return err;
    for (std::int32_t e = 0; e < count; ++e) {
        std::string name;
        if (ErrCode err = ReadLengthPrefixedString(r, name)) return err;
        std::int32_t m = 0;
        if (ErrCode err = ReadLong(m, r)) return err;
        for (std::int32_t k = 0; k < m; ++k) {
            std::int16_t atom = 0;
            if (ErrCode err = ReadShort(atom, r)) return err;
            // Indices out of range are dropped, but they have been read, which keeps the stream in
            // step for the next entry.
            if (atom >= 0 && static_cast<std::size_t>(atom) < names.size())
                names[static_cast<std::size_t>(atom)] = name;
        }
    }
    return 0;
}

ErrCode Compound::ReadViewSettings(ViewableModel& model, bool pasting) const {
    return gViewReader ? gViewReader(*this, model, pasting) : 0;
}

// --- building atoms and bonds ---

ErrCode Compound::CreateAtoms(ModelObjectSet& set, const Point3D& offset) const {
    // Both chunks are needed to make atoms; without either one, none are made and the answer is
    // still 0.
    if (!HasChunk(T("symb")) || !HasChunk(T("cart"))) return 0;
    std::vector<std::string> symbols;
    GetSymbols(symbols);
    std::vector<Point3D> points;
    GetCartesianCoordinates(points);
    const std::int32_t n = std::max<std::int32_t>(atomCount, 0);
    // Short per-atom chunks are damage, not a smaller model.
    if (symbols.size() < static_cast<std::size_t>(n) || points.size() < static_cast<std::size_t>(n))
        return ErrEndOfData();
    // The set may already hold atoms. Atom i of the record becomes atom base + i of the set, and
    // everything applied below uses that sum.
    const auto base = static_cast<std::int32_t>(set.GetAtoms().size());
    for (std::int32_t i = 0; i < n; ++i) {
        Atom* atom = set.CreateAtom();
        if (!atom) return 1;
        atom->SetSerialNumber(-1);
        atom->GetDisplayProperties().visibility = ModelDisplayProperties::kAsParent;
        atom->SetRingState(0);
        atom->workMark = 0;
        atom->selectedMark = 0;
        atom->SetSymbol(symbols[static_cast<std::size_t>(i)]);
        const Point3D& p = points[static_cast<std::size_t>(i)];
        // Tests the stored position before the offset is added. Written as a negated range so that
        // NaN, which fails every comparison, is refused too. Atoms created before the error stay
        // in the set.
        for (double c : {p.x, p.y, p.z})
            if (!(c >= -2000.0 && c <= 2000.0)) return SetErrorTextFromList(ErrInvalidData(), 7310, 0);
        atom->SetXYZ(p + offset);
        atom->extraIntegers[0] = atom->extraIntegers[1] = 0;
    }
    // Runs once all atoms exist, since it reaches them through base and their index.
    ApplyPerAtomChunks(set, base);
    std::vector<CompoundMassNumber> masses;
    // Masses and states are optional, so a missing chunk is no error. Charges and radii below are
    // optional as well, but a failure to read them is returned.
    if (ReadMassNumbers(masses) == 0)
        for (const CompoundMassNumber& m : masses)
            if (m.atom >= 0 && m.atom < n) set.GetAtom(base + m.atom)->SetMassNumber(m.mass);
    std::vector<CompoundAtomState> states;
    if (ReadAtomStates(states) == 0)
        for (const CompoundAtomState& st : states)
            if (st.atom >= 0 && st.atom < n) {
                Atom* atom = set.GetAtom(base + st.atom);
                atom->radical = st.radical;
                atom->hydrogensComplete = st.hydrogensComplete ? 1 : 0;
            }
    std::vector<CompoundCharge> charges;
    if (HasChunk(T("achg"))) {
        if (ErrCode err = ReadCharges(T("achg"), charges)) return err;
        for (const CompoundCharge& c : charges)
            if (c.atom >= 0 && c.atom < n) set.GetAtom(base + c.atom)->SetPartialCharge(c.charge);
    }
    if (HasChunk(T("pVDW"))) {
        std::map<std::int32_t, double> radii;
        if (ErrCode err = ReadRadiusGroups(T("pVDW"), radii)) return err;
        for (const auto& [index, radius] : radii)
            if (index >= 0 && index < n) SetCachedAtomRadius(*set.GetAtom(base + index), radius);
    }
    return 0;
}

void Compound::ApplyPerAtomChunks(ModelObjectSet& set, std::int32_t base) const {
    const std::int32_t n = std::max<std::int32_t>(atomCount, 0);
    auto atomAt = [&](std::int32_t i) { return set.GetAtom(base + i); };
    // Without this chunk the atoms keep the setting from CreateAtoms. With it, a clear bit hides
    // the atom, and so does a chunk too short to reach it.
    if (auto it = chunks.find(T("pvis")); it != chunks.end()) {
        for (std::int32_t i = 0; i < n; ++i) {
            ModelDisplayProperties& d = atomAt(i)->GetDisplayProperties();
            d.visibility =
                AtomBit(it->second, i) ? ModelDisplayProperties::kAsParent : ModelDisplayProperties::kHidden;
            d.NotifyOwner();
        }
    }

    for (const AtomFlagChunks& p : GetAtomFlagChunks()) {
        // A set bit writes 1 or 0 and a clear bit leaves the field alone. The clearing chunk comes
        // second, so an atom marked in both ends up with 0.
        for (auto [tag, value] : {std::pair{p.on, 1}, std::pair{p.off, 0}}) {
            auto it = chunks.find(tag);
            if (it == chunks.end()) continue;
            for (std::int32_t i = 0; i < n; ++i) {
                if (!AtomBit(it->second, i)) continue;
                ModelDisplayProperties& d = atomAt(i)->GetDisplayProperties();
                d.*(p.field) = static_cast<std::uint8_t>(value);
                d.NotifyOwner();
            }
        }
    }
    std::map<std::int32_t, CompoundColour> colours;
    // Colours that cannot be read are left out and the atoms are still built.
    if (HasChunk(T("flcl")) && ReadColourGroups(T("flcl"), colours) == 0) {
        for (const auto& [index, c] : colours) {
            if (index < 0 || index >= n) continue;
            ModelDisplayProperties& d = atomAt(index)->GetDisplayProperties();
            d.color = RGBBytes{c.red, c.green, c.blue};
            d.colorApplied = true;
            d.NotifyOwner();
        }
    }
}

ErrCode Compound::CreateBonds(ModelObjectSet& set, std::int32_t firstAtom) const {
    std::vector<CompoundBond> bonds;
    if (ReadBonds(T("bond"), bonds) != 0) return 0;
    const auto atoms = static_cast<std::int64_t>(set.GetAtoms().size());
    // Uses the smaller of the header's count and the whole records in the chunk; a negative count
    // gives no bonds.
    const std::size_t count =
        std::min<std::size_t>(bonds.size(), static_cast<std::size_t>(std::max<std::int32_t>(bondCount, 0)));
    for (std::size_t k = 0; k < count; ++k) {
        const CompoundBond& r = bonds[k];
        // `firstAtom` is where this record's atoms begin in the set: with 10, a bond between 0 and
        // 1 joins atoms 10 and 11. The sums are 64-bit so that they cannot overflow before the
        // range test. A bond with an index out of range or with one atom at both ends is skipped,
        // and the rest are still made.
        const std::int64_t i1 = std::int64_t{firstAtom} + r.atom1, i2 = std::int64_t{firstAtom} + r.atom2;
        if (r.atom1 < 0 || r.atom2 < 0 || i1 >= atoms || i2 >= atoms || i1 == i2) continue;
        Atom* a1 = set.GetAtom(static_cast<std::int32_t>(i1));
        Atom* a2 = set.GetAtom(static_cast<std::int32_t>(i2));
        Bond* bond = set.CreateBond(a1, a2);
        if (!bond) return 1;
        bond->SetStoredOrder(r.order);
        bond->SetBondType(r.type);
        // A bond to an atom that is not real may not keep an order, so both values just set are
        // replaced.
        if (bond->GetStoredOrder() != 0 && (!a1->IsRealAtom() || !a2->IsRealAtom())) {
            bond->SetStoredOrder(0);
            bond->SetBondType(kBondNotReal);
        }
        // CreateAtoms clears the marks, so this applies to atoms selected after that. The set's
        // counter must change together with the bond's mark.
        if (a1->selectedMark && a2->selectedMark) {
            bond->selectedMark = 1;
            ++set.m_numBondsSelected;
        }
    }
    return 0;
}

// Legacy streams come out in the current serial form, and an error leaves serialForm unchanged.
ErrCode ReadCompoundStreamAnyVersion(HVWStorageRecord& record, std::int64_t length, std::string& serialForm) {
    Compound c;
    if (ErrCode err = c.Read(record, length)) return err;
    serialForm = c.Serialize();
    return 0;
}
