// The compound store: the record set in which a model's data travels. A header (format version, byte-order
// tag, atom and bond counts) and chunks, each a byte string named by a four-character tag, kept in ascending
// tag order. ICompound is the interface through which model code reads atoms, bonds and per-atom data
// without knowing where they come from; Compound is the tagged-chunk implementation.
//
// Every 16- and 32-bit integer of a chunk is in the compound's byte order, except the doubles of 'Cart',
// which are little-endian whatever the tag says. Current chunks hold 16.16 fixed-point values (times 2^-16);
// the legacy reader and 'pVDW' divide by 65535.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "hvutil/Point3D.h"
#include "platform/CompoundImage.h"
#include "platform/ErrorCodes.h"
#include "platform/StorageRecord.h"

class Atom;
class ConnectionTable;
class HVWMemIO;
class ModelDisplayProperties;
class ModelGroup;
class ModelObjectSet;
class ViewableModel;

struct CompoundCharge {
    std::int32_t atom = 0;
    double charge = 0.0;
};

// The mass number of an isotope atom, by its saved position.
struct CompoundMassNumber {
    std::int32_t atom = 0;
    std::int32_t mass = 0;
};

// The radical of an atom and whether the model holds all of its hydrogens as atoms, by its saved position.
struct CompoundAtomState {
    std::int32_t atom = 0;
    std::uint8_t radical = 0;
    bool hydrogensComplete = false;
};

struct CompoundBond {
    std::int32_t atom1 = 0;
    std::int32_t atom2 = 0;
    std::int8_t order = 0;
    std::int8_t type = 0;
};

struct AttachmentEntry {
    std::int32_t atom = 0;
    std::uint8_t count = 0;
    std::uint8_t reserved = 0;
};

struct AttachmentGeometry {
    std::int32_t atoms[4] = {-1, -1, -1, -1};
    double value = 0.0;
    std::uint8_t kind = 0;
    std::uint8_t extra = 0;
};

struct InternalCoordinateRecord {
    std::int32_t atom = 0;
    std::int32_t distanceAtom = -2;
    std::int32_t angleAtom = -2;
    std::int32_t dihedralAtom = -2;
    std::int32_t kind = 0;
    double distance = 0.0;
    double angle = 0.0;
    double dihedral = 0.0;
};

// The colour of a 'flcl' group (the high byte of each stored 16-bit component).
struct CompoundColour {
    std::uint8_t red = 0, green = 0, blue = 0;
    bool operator==(const CompoundColour&) const = default;
};

// The per-atom display flags stored as pairs of atom bit lists: atoms whose bit is set in the first chunk
// have the flag at 1, in the second at 0. In writing order.
struct AtomFlagChunks {
    std::uint32_t on, off;
    std::uint8_t ModelDisplayProperties::*field;
};
const std::vector<AtomFlagChunks>& GetAtomFlagChunks();

class ICompound {
public:
    virtual ~ICompound() = default;
    virtual std::int32_t GetAtomCount() const = 0;
    virtual std::int32_t GetBondCount() const = 0;
    virtual bool HasCartesianCoordinates() const = 0;
    virtual ErrCode GetCartesianCoordinates(std::vector<Point3D>& points) const = 0;
    virtual bool HasInternalCoordinates() const = 0;
    virtual ErrCode GetInternalCoordinates(std::vector<InternalCoordinateRecord>& records) const = 0;
    virtual bool HasAttachments() const = 0;
    virtual ErrCode GetAttachments(std::vector<AttachmentEntry>& entries) const = 0;
    virtual bool HasSymbols() const = 0;
    virtual ErrCode GetSymbols(std::vector<std::string>& symbols) const = 0;
    virtual bool HasSerialNumbers() const = 0;
    virtual ErrCode GetSerialNumbers(std::vector<std::int32_t>& numbers) const = 0;
    virtual bool HasAtomTypeNames() const = 0;
    virtual ErrCode GetAtomTypeNames(std::vector<std::string>& names) const = 0;
    // Creates the atoms in the set, shifted by the offset; atoms made before a failure stay in the set.
    virtual ErrCode CreateAtoms(ModelObjectSet& set, const Point3D& offset) const = 0;
    // Creates the bonds between the atoms counted from `firstAtom`.
    virtual ErrCode CreateBonds(ModelObjectSet& set, std::int32_t firstAtom) const = 0;
    // The group a created atom goes into.
    virtual ModelGroup* GroupForAtom(ConnectionTable& model, ModelGroup* group, Atom* atom) const;
    // The view and display chunks into the model.
    virtual ErrCode ReadViewSettings(ViewableModel& model, bool pasting) const = 0;
};

// The reader of the view and display chunks, which lives with the model writer in the file layer; it
// registers itself at start-up. Without one ReadViewSettings reads nothing.
using CompoundViewSettingsReader = ErrCode (*)(const class Compound& compound, ViewableModel& model,
                                               bool pasting);
void SetCompoundViewSettingsReader(CompoundViewSettingsReader reader);

class Compound : public ICompound, public CompoundImage {
public:
    Compound() = default;
    static Compound CompoundFromData(std::string_view bytes);

    // --- ICompound ---
    std::int32_t GetAtomCount() const override { return atomCount; }
    std::int32_t GetBondCount() const override { return bondCount; }
    bool HasCartesianCoordinates() const override;
    ErrCode GetCartesianCoordinates(std::vector<Point3D>& points) const override;
    bool HasInternalCoordinates() const override;
    ErrCode GetInternalCoordinates(std::vector<InternalCoordinateRecord>& records) const override;
    bool HasAttachments() const override;
    ErrCode GetAttachments(std::vector<AttachmentEntry>& entries) const override;
    bool HasSymbols() const override;
    ErrCode GetSymbols(std::vector<std::string>& symbols) const override;
    bool HasSerialNumbers() const override;
    ErrCode GetSerialNumbers(std::vector<std::int32_t>& numbers) const override;
    bool HasAtomTypeNames() const override;
    ErrCode GetAtomTypeNames(std::vector<std::string>& names) const override;
    ErrCode CreateAtoms(ModelObjectSet& set, const Point3D& offset) const override;
    ErrCode CreateBonds(ModelObjectSet& set, std::int32_t firstAtom) const override;
    ErrCode ReadViewSettings(ViewableModel& model, bool pasting) const override;

    // --- header ---
    void Reset();
    void ClearChunks() { chunks.clear(); }
    void Clear() { chunks.clear(); }
    std::size_t CountChunks() const { return chunks.size(); }
    void SetAtomCount(std::int16_t n) { atomCount = n; }
    void SetBondCount(std::int16_t n) { bondCount = n; }
    std::int16_t GetVersion() const { return version; }
    void SetVersion(std::int16_t v) { version = v; }
    void SetByteOrderTag(std::uint32_t tag) { byteOrderTag = tag; }

    // --- chunks ---
    ErrCode GetChunkSize(std::uint32_t tag, std::int64_t& size) const;
    // Loads the chunk as the unread data of `io`, whose storage record takes the compound's byte order.
    ErrCode GetChunkIO(std::uint32_t tag, HVWMemIO& io) const;
    // A copy of the chunk with every whole 32-bit word in host order.
    virtual ErrCode GetChunkWords(std::uint32_t tag, std::string& bytes) const;
    // Stores what was written to `io` as the chunk and empties its buffer.
    void PutChunkIO(HVWMemIO& io, std::uint32_t tag);
    // Adds the other compound's chunks whose tags this one lacks; takes its counts when this one has none.
    void Merge(const Compound& other);

    // --- serial form and streams ---
    // Replaces the header and the chunks from a serial form. Fewer than 16 bytes is ErrEndOfData and
    // leaves the compound as it was.
    ErrCode Parse(std::string_view bytes);
    ErrCode Write(HVWStorageRecord& record, bool withLength) const;
    ErrCode ReadFromStream(HVWStorageRecord& record, std::uint32_t length);
    // Reads a compound after the stream header the caller has read (versions 20563 to 20579); `length`
    // counts from the start of that header. Any failure removes every chunk.
    ErrCode Read(HVWStorageRecord& record, std::int64_t length);
    // A compound from a block that begins with the signature 'VRNT' and a stream header (versions 20563 to
    // 20579); another signature or version stores the clipboard message of string 8001.
    ErrCode ReadEmbedded(std::string_view bytes);

    // --- typed chunks ---
    ErrCode ReadCharges(std::uint32_t tag, std::vector<CompoundCharge>& charges) const;
    ErrCode ReadBonds(std::uint32_t tag, std::vector<CompoundBond>& bonds) const;
    ErrCode ReadAttachmentGeometry(std::uint32_t tag, std::vector<AttachmentGeometry>& records) const;
    ErrCode ReadColourGroups(std::uint32_t tag, std::map<std::int32_t, CompoundColour>& map) const;
    ErrCode ReadRadiusGroups(std::uint32_t tag, std::map<std::int32_t, double>& map) const;
    // The 43-byte 'pTYP' chunk as the 39-byte packed record.
    ErrCode ReadTypeRecord(std::uint32_t tag, std::string& record) const;
    void PutSymbols(const std::vector<std::string>& symbols);
    void PutCharges(const std::vector<CompoundCharge>& charges);
    // 'pMas', written after 'symb': the isotope atoms' mass numbers, with the atom count and a digest of
    // 'symb' they belong to. A program that keeps the chunk without knowing it writes it back beside atoms
    // of its own; ReadMassNumbers then finds the count or the digest changed and gives no entries.
    void PutMassNumbers(const std::vector<CompoundMassNumber>& masses);
    ErrCode ReadMassNumbers(std::vector<CompoundMassNumber>& masses) const;
    // 'pRad', written after 'symb' as 'pMas' is and checked the same way: the atoms with a radical or with
    // all their hydrogens as atoms (whose open valences stay open).
    void PutAtomStates(const std::vector<CompoundAtomState>& states);
    ErrCode ReadAtomStates(std::vector<CompoundAtomState>& states) const;
    void PutBonds(const std::vector<CompoundBond>& bonds);
    void PutAttachments(const std::vector<AttachmentEntry>& entries);
    void PutAttachmentGeometry(const std::vector<AttachmentGeometry>& records);

    // Byte order of the integers of one chunk.
    void PutInt(std::string& out, std::uint32_t value, int size) const;
    std::uint32_t GetInt(std::string_view bytes, std::size_t at, int size) const;

    // Per-atom bit-list chunks that CreateAtoms applies.
    static bool AtomBit(std::string_view bits, std::int64_t atom);

private:
    ErrCode ReadCurrent(HVWStorageRecord& record, std::int64_t length);
    ErrCode ReadLegacy(HVWStorageRecord& record, std::int64_t length);
    std::string SymbolBoundHead() const;
    std::string_view SymbolBoundEntries(const std::string& chunk) const;
    void ApplyPerAtomChunks(ModelObjectSet& set, std::int32_t base) const;
};

// The legacy-aware reader of compound streams that the typed tables' model cells use; registered at
// start-up (SetCompoundStreamReader).
ErrCode ReadCompoundStreamAnyVersion(HVWStorageRecord& record, std::int64_t length, std::string& serialForm);

// Fixed-point helpers shared by the chunk readers and writers.
inline std::int32_t ToFixed16(double value) {
    const double scaled = value * 65536.0;
    if (!(scaled == scaled)) return 0;
    if (scaled >= 2147483647.0) return 2147483647;
    if (scaled <= -2147483648.0) return static_cast<std::int32_t>(-2147483647 - 1);
    return static_cast<std::int32_t>(scaled); // toward zero
}
inline double FromFixed16(std::int32_t value) {
    return value / 65536.0;
}
inline double FromFixed65535(std::int32_t value) {
    return value / 65535.0;
}
