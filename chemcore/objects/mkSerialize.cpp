// The byte form of the core's atoms, bonds, constraints, superatoms, molecules and reactions, and the
// shared field routines. One routine per record serves both directions: it writes the members when the
// archive stores and reads them back when it loads.
#include "chemcore/objects/mkSerialize.h"

#include <cstring>
#include <memory>
#include <stdexcept>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkConstraint.h"
#include "chemcore/objects/mkDelocAtom.h"
#include "chemcore/objects/mkGeom3d.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkReaction.h"
#include "chemcore/objects/mkSet.h"
#include "chemcore/objects/mkSetArray.h"
#include "chemcore/objects/mkSuperatom.h"
#include "chemcore/objects/mkVarAttachAtom.h"
#include "chemcore/rgroup/mkRGroup.h"
#include "hvutil/TextUtil.h"
#include "hvutil/hvArchive.h"

namespace {

// Charges that are query markers, not charges, and the byte values reserved for them.
constexpr std::int32_t kChargeList = 4094;
constexpr std::int32_t kChargeAny = 4095;
// These two values are taken from the bottom of the signed byte, which leaves -126 to 127 for real
// charges.
constexpr std::int32_t kChargeListByte = -128;
constexpr std::int32_t kChargeAnyByte = -127;
// Atom indexes are stored as signed 16-bit fields, so this limit keeps every index within their
// range.
constexpr std::int32_t kMaxStoredAtoms = 32767;
// Superatoms nest their inner molecules; a loaded stream may not nest deeper than this.
constexpr int kMaxNesting = 32;
// The fewest bytes an atom record and a bond record take (type byte, body, empty label).
constexpr std::uint64_t kMinAtomRecord = 39;
// One type byte, two 2-byte atom indexes, three single bytes and 4 bytes of flags make 12. The
// atom minimum adds up likewise: 1 for the type, 5 single bytes, 4 for the mass, 4 for the flags,
// 24 for the coordinates and 1 for the empty label make 39.
constexpr std::uint64_t kMinBondRecord = 12;

// Counted per thread, so molecules handled on different threads do not add to each other's depth.
thread_local int g_nesting = 0;

// Holds one level of nesting for as long as it lives, so the count is restored on a normal return
// and on an exception alike.
class NestingGuard {
public:
    NestingGuard() {
        if (++g_nesting > kMaxNesting) {
            // A destructor does not run for an object whose constructor throws, so the count is
            // taken back here. Level 32 is still accepted and level 33 throws.
            --g_nesting;
            throw std::runtime_error("Bad mol format (superatoms nested too deep)");
        }
    }
    ~NestingGuard() { --g_nesting; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
};

// The field routines call this only when storing; on a load the member still holds an old value
// that is about to be replaced.
void Check(bool fits) {
    if (!fits) mkSerializationOverflow();
}

void SerializeBytes(hvArchive& archive, std::uint8_t* bytes, std::size_t count) {
    if (archive.IsReading())
        archive.Read(bytes, count);
    else
        archive.Write(bytes, count);
}

// Little-endian unsigned value of `count` bytes.
std::uint64_t Field(hvArchive& archive, std::uint64_t value, std::size_t count) {
    // Storing spreads the value over the buffer, lowest byte first, so 0x1234 in two bytes becomes
    // 34 12. Loading overwrites the same buffer. Both directions then reassemble it, so a store
    // returns the value it was given, cut to count bytes, and callers can assign the result either
    // way.
    std::uint8_t raw[8] = {};
    for (std::size_t k = 0; k < count; ++k)
        raw[k] = static_cast<std::uint8_t>(value >> (8 * k));
    SerializeBytes(archive, raw, count);
    std::uint64_t out = 0;
    for (std::size_t k = 0; k < count; ++k)
        out |= static_cast<std::uint64_t>(raw[k]) << (8 * k);
    return out;
}

void CheckRemaining(hvArchive& archive, std::uint64_t needed, const char* what) {
    // An archive that cannot tell how much is left passes this test, and a shortage then has to
    // show up in the reads themselves.
    if (const auto remaining = archive.RemainingBytes(); remaining && needed > *remaining)
        throw std::runtime_error(std::string("Bad mol format (") + what + " beyond the data)");
}

// Must accept only types derived from mkAtom, because the molecule's load casts to mkAtom on the
// strength of this answer.
bool IsAtomKind(int type) {
    return type == kmkTypeAtom || type == kmkTypeQueryAtom || type == kmkTypeSuperatom ||
           type == kmkTypeDelocAtom || type == kmkTypeVarAttachAtom || type == kmkTypeGeom3d;
}

// Plays the same part for the cast to mkBond.
bool IsBondKind(int type) {
    return type == kmkTypeBond || type == kmkTypeQueryBond;
}

} // namespace

void mkSerializationOverflow() {
    throw std::runtime_error("Serialization overflow");
}

void mkSerializeU8(hvArchive& archive, std::int32_t& value) {
    if (archive.IsWriting()) Check(value >= 0 && value <= 0xFF);
    value = static_cast<std::int32_t>(Field(archive, static_cast<std::uint64_t>(value), 1));
}

void mkSerializeS8(hvArchive& archive, std::int32_t& value) {
    if (archive.IsWriting()) Check(value >= -128 && value <= 127);
    // The cast to a signed byte brings the sign back: -127 is stored as 0x81, and 0x81 is read as
    // -127 rather than 129. The signed 16-bit routine works the same way.
    value = static_cast<std::int8_t>(Field(archive, static_cast<std::uint8_t>(value), 1));
}

void mkSerializeS16(hvArchive& archive, std::int32_t& value) {
    if (archive.IsWriting()) Check(value >= -32768 && value <= 32767);
    value = static_cast<std::int16_t>(Field(archive, static_cast<std::uint16_t>(value), 2));
}

void mkSerializeU16(hvArchive& archive, std::int32_t& value) {
    if (archive.IsWriting()) Check(value >= 0 && value <= 0xFFFF);
    value = static_cast<std::int32_t>(Field(archive, static_cast<std::uint64_t>(value), 2));
}

// Every value fits the four bytes, so no range check is needed, nor in the signed version below.
void mkSerializeU32(hvArchive& archive, std::uint32_t& value) {
    value = static_cast<std::uint32_t>(Field(archive, value, 4));
}

void mkSerializeS32(hvArchive& archive, std::int32_t& value) {
    value = static_cast<std::int32_t>(
        static_cast<std::uint32_t>(Field(archive, static_cast<std::uint32_t>(value), 4)));
}

void mkSerializeReal(hvArchive& archive, double& value) {
    std::uint64_t bits = 0;
    // The bits are copied rather than converted, so the number returns exactly as it was,
    // including negative zero.
    std::memcpy(&bits, &value, 8);
    bits = Field(archive, bits, 8);
    std::memcpy(&value, &bits, 8);
}

hvArchive& mkSerializeByte(hvArchive& archive, std::uint8_t& value) {
    SerializeBytes(archive, &value, 1);
    return archive;
}

hvArchive& mkSerializeString(hvArchive& archive, std::string& text) {
    if (archive.IsReading())
        archive.ReadString(text);
    else
        archive.WriteString(text);
    return archive;
}

hvArchive& mkSerializeSetArray(hvArchive& archive, mkSetArray& sets) {
    sets.Serialize(archive);
    return archive;
}

hvArchive& mkSerializeByteVector(hvArchive& archive, std::vector<std::uint8_t>& bytes) {
    if (archive.IsWriting()) {
        // The count takes one byte, so 255 entries are the most that can be stored.
        Check(bytes.size() <= 0xFF);
        std::uint8_t count = static_cast<std::uint8_t>(bytes.size());
        archive.Write(&count, 1);
        for (std::uint8_t& b : bytes)
            archive.Write(&b, 1);
        return archive;
    }
    std::uint8_t count = 0;
    archive.Read(&count, 1);
    // The vector takes the stored size, so earlier contents beyond it are dropped.
    bytes.resize(count);
    for (std::uint8_t& b : bytes)
        archive.Read(&b, 1);
    return archive;
}

void mkWriteObject(mkObject& object, hvArchive& archive) {
    // The type byte comes first because the reader must know which object to make before it can
    // load the body.
    std::uint8_t type = static_cast<std::uint8_t>(object.GetObjectType() & 0xFF);
    archive.Write(&type, 1);
    object.Serialize(archive);
}

mkObject* mkReadObject(hvArchive& archive) {
    std::uint8_t type = 0;
    archive.Read(&type, 1);
    // Owned here until the body is complete, so an exception during the load frees the half-read
    // object.
    std::unique_ptr<mkObject> object(mkNewObjectOfType(type));
    object->Serialize(archive);
    return object.release();
}

mkQueryBond* mkNewQueryBond() {
    return new mkQueryBond();
}

// The constructor arguments are only starting values; mkReadObject loads the stored body over
// them. A new type needs a case here, and an atom or bond type also needs adding to the kind tests
// above.
mkObject* mkNewObjectOfType(unsigned type) {
    switch (type) {
    case kmkTypeAtom:
        return mkNewAtom(6, 0.0, 0.0, 0.0);
    case kmkTypeQueryAtom:
        return new mkQueryAtom(6);
    case kmkTypeSuperatom:
        return new mkSuperatom();
    case kmkTypeDelocAtom:
        return new mkDelocAtom();
    case kmkTypeBond:
        return mkNewBond(-1, -1, 1);
    case kmkTypeQueryBond:
        return mkNewQueryBond();
    case kmkTypeMolecule:
        return new mkMolecule();
    case kmkTypeReaction:
        return new mkReaction();
    case kmkTypeVarAttachAtom:
        return new mkVarAttachAtom();
    case kmkTypeGeom3d:
        return new mkGeom3d(kmkGeomPoint1);
    default:
        throw std::runtime_error("Bad mol format (unknown type)");
    }
}

// ---------------------------------------------------------------------------------------------------------
// Atoms

void mkAtom::Serialize(hvArchive& archive) {
    // The order of these calls is the record format. Derived atoms run this first and append their
    // own fields, so adding or moving a field here shifts everything behind it.
    mkSerializeU8(archive, m_type);
    mkSerializeU8(archive, m_radical);
    mkSerializeU8(archive, m_valenceOverride);
    mkSerializeS8(archive, m_labelHCount);
    // Two byte values stand for the query markers; every other charge must fit the rest of the byte.
    std::int32_t charge = m_charge;
    // The translation works on a local copy, so storing leaves m_charge as it was. A list marker
    // of 4094 goes out as -128 and is turned back after loading, while a real charge of -127 is
    // refused because that byte means 4095.
    if (archive.IsWriting()) {
        if (charge == kChargeList)
            charge = kChargeListByte;
        else if (charge == kChargeAny)
            charge = kChargeAnyByte;
        else
            Check(charge > kChargeAnyByte && charge <= 127);
    }
    mkSerializeS8(archive, charge);
    if (archive.IsReading())
        m_charge = charge == kChargeListByte ? kChargeList : charge == kChargeAnyByte ? kChargeAny : charge;
    mkSerializeS32(archive, m_mass);
    mkSerializeU32(archive, AtomFlags);
    mkSerializeReal(archive, m_xyz.x);
    mkSerializeReal(archive, m_xyz.y);
    mkSerializeReal(archive, m_xyz.z);
    mkSerializeString(archive, m_label);
}

void mkQueryAtom::Serialize(hvArchive& archive) {
    mkAtom::Serialize(archive);
    mkSerializeSet(archive, m_qTypes);
    mkSerializeSet(archive, m_qCharges);
    mkSerializeS16(archive, m_qHCountRange.low);
    mkSerializeS16(archive, m_qHCountRange.high);
    mkSerializeS16(archive, m_qSubCountRange.low);
    mkSerializeS16(archive, m_qSubCountRange.high);
    mkSerializeU8(archive, m_subCountKind);
    mkSerializeU8(archive, m_qUnsaturation);
}

void mkDelocAtom::Serialize(hvArchive& archive) {
    mkAtom::Serialize(archive);
    mkSerializeSet(archive, m_bsBonds);
}

void mkVarAttachAtom::Serialize(hvArchive& archive) {
    mkAtom::Serialize(archive);
    mkSerializeSet(archive, m_asAtoms);
}

void mkGeom3d::Serialize(hvArchive& archive) {
    mkAtom::Serialize(archive);
    mkSerializeS8(archive, m_type);
    // Tested as soon as the kind is read, before the fields behind it are loaded.
    if (archive.IsReading() && (m_type < kmkGeomPointOnPlane || m_type > kmkGeomPoint1))
        throw std::runtime_error("Bad mol format (geometry kind " + hv::IntToString(m_type) + ")");
    mkSerializeS16(archive, m_a_0);
    mkSerializeS16(archive, m_a_1);
    mkSerializeReal(archive, m_val);
    mkSerializeSet(archive, m_asMisc);
    mkSerializeSet(archive, m_varAttach.m_asAtoms);
}

void mkSuperatom::Serialize(hvArchive& archive) {
    mkAtom::Serialize(archive);
    std::int32_t count = static_cast<std::int32_t>(m_links.size());
    if (archive.IsWriting()) Check(m_links.size() <= 0xFF);
    mkSerializeU8(archive, count);
    mkSerializeS16(archive, m_aExternalAnchorAtom);
    // The links are created only after the count is known; the loop below then fills them on a
    // load or writes the existing ones on a store.
    if (archive.IsReading()) m_links.assign(static_cast<std::size_t>(count), mkSuperatomLink());
    for (mkSuperatomLink& link : m_links) {
        mkSerializeS16(archive, link.aInternalAnchorAtom);
        mkSerializeS16(archive, link.aExternalConnectingAtom);
        mkSerializeS16(archive, link.aInternalConnectingAtom);
    }
    // An inner molecule may itself contain superatoms, which come back to this method. The guard
    // is taken before descending, so storing and loading both stop at the nesting limit instead of
    // running the stack out.
    NestingGuard nesting;
    m_innerMol.Serialize(archive);
}

// ---------------------------------------------------------------------------------------------------------
// Bonds and constraints

void mkBond::Serialize(hvArchive& archive) {
    // The ends are indexes into the molecule's atom list, stored as signed 16-bit values.
    mkSerializeS16(archive, m_iatm1);
    mkSerializeS16(archive, m_iatm2);
    mkSerializeU8(archive, m_order);
    mkSerializeU8(archive, m_gstereo);
    mkSerializeU8(archive, rxnCtrStatus);
    mkSerializeU32(archive, BondFlags);
}

void mkQueryBond::Serialize(hvArchive& archive) {
    mkBond::Serialize(archive);
    mkSerializeU8(archive, m_qBondTopology);
    // The set is present only for a list order. The test relies on m_order having just been loaded
    // by the base call, so that call must stay first.
    if (m_order == kmkOrderList) mkSerializeSet(archive, m_qOrders);
}

void mkConstraint::Serialize(hvArchive& archive) {
    // The exemption is not part of the stored form, and it is dropped from the live constraint on
    // a store as well as on a load.
    m_rangeCheckExempt = false;
    mkSerializeS8(archive, m_kind);
    for (std::int32_t& atom : m_basis)
        mkSerializeS16(archive, atom);
    mkSerializeReal(archive, m_rangeLow);
    mkSerializeReal(archive, m_rangeHigh);
    // The kind, loaded first, decides what follows the ranges: -16 has an option byte and an atom
    // set, -17 and -18 have the set alone, and other kinds have neither.
    if (m_kind == -16) {
        std::int32_t flag = m_kind16Option ? 1 : 0;
        mkSerializeU8(archive, flag);
        m_kind16Option = flag != 0;
    }
    if (m_kind >= -18 && m_kind <= -16) mkSerializeSet(archive, m_atoms);
}

// ---------------------------------------------------------------------------------------------------------
// Molecules and reactions

void mkMolecule::Serialize(hvArchive& archive) {
    if (archive.IsWriting()) {
        // Counts and empty slots are checked before the first byte goes out. The later loops
        // dereference every slot, so a null one must be caught here.
        Check(GetNA() <= kMaxStoredAtoms && GetNB() <= 0xFFFF && m_constraints.size() <= 0xFF);
        for (const mkAtom* atom : m_atoms)
            Check(atom != nullptr);
        for (const mkBond* bond : m_bonds)
            Check(bond != nullptr);
        archive.SetClassVersion("mkMolecule", 1);
        std::int32_t na = GetNA(), nb = GetNB();
        mkSerializeU16(archive, na);
        mkSerializeU16(archive, nb);
        mkSerializeU32(archive, MolFlags);
        mkSerializeString(archive, m_name);
        for (mkAtom* atom : m_atoms)
            mkWriteObject(*atom, archive);
        for (mkBond* bond : m_bonds)
            mkWriteObject(*bond, archive);
        std::int32_t constraints = static_cast<std::int32_t>(m_constraints.size());
        mkSerializeU8(archive, constraints);
        for (mkConstraint& c : m_constraints)
            c.Serialize(archive);
        std::int32_t hasTable = m_rgroups ? 1 : 0;
        mkSerializeU8(archive, hasTable);
        if (m_rgroups) m_rgroups->Serialize(archive);
        return;
    }

    // Names the part being read and is updated as the load proceeds, so that the handler below can
    // say where it failed.
    std::string where = "header";
    try {
        archive.SetClassVersion("mkMolecule", 1);
        // The qualified call clears only the molecule's part, even when the object is a reaction,
        // whose own load has already cleared the rest.
        mkMolecule::Clear();
        std::int32_t na = 0, nb = 0;
        std::uint32_t flags = 0;
        mkSerializeU16(archive, na);
        mkSerializeU16(archive, nb);
        // The 16-bit count field could hold up to 65535, so the lower limit needs its own test.
        if (na > kMaxStoredAtoms)
            throw std::runtime_error("Bad mol format (" + hv::IntToString(na) + " atoms)");
        mkSerializeU32(archive, flags);
        std::string name;
        mkSerializeString(archive, name);
        // Tested before any slots are made, so a short stream cannot demand large lists. For 100
        // atoms and 100 bonds at least 3900 + 1200 = 5100 bytes must remain.
        CheckRemaining(archive,
                       kMinAtomRecord * static_cast<std::uint64_t>(na) +
                           kMinBondRecord * static_cast<std::uint64_t>(nb),
                       "records");
        SetNumAtoms(na);
        SetNumBonds(nb);
        m_name = name;
        for (int i = 0; i < na; ++i) {
            where = "atom record " + hv::IntToString(i);
            std::unique_ptr<mkObject> object(mkReadObject(archive));
            // The type byte may name any object the factory knows, a molecule for instance, so the
            // kind is tested before the cast. On a mismatch the object is still owned here and is
            // freed.
            if (!IsAtomKind(object->GetObjectType()))
                throw std::runtime_error("Bad mol format (not an atom)");
            PutAtom(i, static_cast<mkAtom*>(object.release()));
        }
        for (int i = 0; i < nb; ++i) {
            where = "bond record " + hv::IntToString(i);
            std::unique_ptr<mkObject> object(mkReadObject(archive));
            if (!IsBondKind(object->GetObjectType())) throw std::runtime_error("Bad mol format (not a bond)");
            // Ownership passes to the molecule only once the kind is confirmed.
            PutBond(i, static_cast<mkBond*>(object.release()));
        }
        where = "constraints";
        std::int32_t constraints = 0;
        mkSerializeU8(archive, constraints);
        for (int k = 0; k < constraints; ++k) {
            where = "constraint record " + hv::IntToString(k);
            mkConstraint c(0);
            c.Serialize(archive);
            m_constraints.push_back(c);
        }
        where = "R-group table";
        std::int32_t hasTable = 0;
        mkSerializeU8(archive, hasTable);
        if (hasTable) GetRGroupTable()->Serialize(archive);
        // Assigned last, so the stored flags stand whatever the calls that built the molecule did
        // to MolFlags.
        MolFlags = flags;
    } catch (const std::exception& e) {
        // A failed load leaves an empty molecule, not a partial one. Inside superatoms each level
        // adds its own place, giving for example "... in atom record 0 in atom record 5",
        // innermost first.
        mkMolecule::Clear();
        throw std::runtime_error(std::string(e.what()) + " in " + where);
    }
}

// Stores the molecule, the component sets and the roles. Names, ranges, the atom map and the
// reaction centre are not stored, so a loaded reaction starts with these reset.
void mkReaction::Serialize(hvArchive& archive) {
    if (archive.IsWriting()) {
        // A reading refuses more components than a reaction may hold, so none is stored either.
        if (m_involvedAs.size() > static_cast<std::size_t>(kmkMaxRxnComponents))
            throw std::runtime_error("Bad mol format (too many components)");
        mkMolecule::Serialize(archive);
        mkSerializeSetArray(archive, m_frags);
        mkSerializeByteVector(archive, m_involvedAs);
        return;
    }
    Clear();
    try {
        mkMolecule::Serialize(archive);
        mkSerializeSetArray(archive, m_frags);
        mkSerializeByteVector(archive, m_involvedAs);
        // Each component has one set and one role byte, so the two lists must be equally long.
        if (m_frags.Count() != m_involvedAs.size())
            throw std::runtime_error("Bad mol format (components and roles differ)");
        if (m_frags.Count() > static_cast<std::uint32_t>(kmkMaxRxnComponents))
            throw std::runtime_error("Bad mol format (too many components)");
        // A reaction without components is let through, as it has no set whose width could matter.
        if (m_frags.Count() > 0 && m_frags.SetSize() != static_cast<std::uint32_t>(GetNA()))
            throw std::runtime_error("Bad mol format (component sets do not fit the atoms)");
        mkSet covered(GetNA());
        for (std::uint32_t k = 0; k < m_frags.Count(); ++k) {
            // An atom may belong to one component only: {0,1} followed by {1,2} is refused at the
            // second set. Atoms in no component are not refused here.
            if (m_frags[k].Intersects(covered))
                throw std::runtime_error("Bad mol format (components overlap)");
            covered.UniteWith(m_frags[k]);
        }
    } catch (const std::exception& e) {
        // The molecule may already have loaded in full when a component test fails, so the whole
        // reaction is cleared before the error goes on.
        Clear();
        throw std::runtime_error(std::string(e.what()) + " in the reaction");
    }
    // Empty names are supplied, one per component, because validation demands equal list lengths.
    m_compNames.assign(m_involvedAs.size(), std::string());
    m_compRanges.clear();
    // The index is derived from the component sets, so it can be rebuilt only after they have been
    // loaded and accepted.
    RebuildComponentIndex();
    ResetMapAndCenter();
}
