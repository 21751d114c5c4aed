/*
 * Pins down the byte form in which atoms, bonds, constraints, molecules and reactions are stored,
 * and checks that it loads back and that bad input is refused. StoreObject turns an object into a
 * byte string, and Load runs Serialize on a reading archive over such a string. The tests go from
 * the exact bytes of single records, through full round trips, to values too large for their
 * fields and to damaged or cut data. StoreError and LoadError turn a thrown exception into its
 * message, so an empty string stands for success.
 */
#include "chemcore/objects/mkSerialize.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "CoreObjectSamples.h"
#include "chemcore/objects/mkCompare.h"
#include "mkReactionTestSupport.h"

namespace {

template <class T> void Load(T& object, const std::string& bytes, bool knowsSize = true) {
    hvMemoryArchive in(hvArchive::kReading, bytes, knowsSize);
    object.Serialize(in);
}

std::string LoadError(mkMolecule& mol, const std::string& bytes, bool knowsSize = true) {
    try {
        Load(mol, bytes, knowsSize);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

std::string StoreError(mkObject& object) {
    try {
        StoreObject(object);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// Equal in every member the byte form holds (stereo descriptors are not part of it).
int CompareStored(mkMolecule& a, mkMolecule& b, std::string* report = nullptr) {
    mkCompareContext context;
    context.m_options =
        kmkCompareCoordinates | kmkCompareLabelHCount | kmkCompareKeepPerceivedFlags | kmkCompareSkipStereo;
    context.m_molFlagMask = 0x30;
    const int result = a.CompareMembers(&b, context);
    if (report) *report = context.m_report;
    return result;
}

void BuildSampleReaction(mkReaction& r) {
    // Atom numbers in a bond list are local to their component, so the third component starts
    // again at 0.
    BuildReaction(r, {{{6, 8}, {{0, 1, 2}}}, {{7}, {}}, {{6, 7, 8}, {{0, 1, 1}, {1, 2, 1}}}}, {1, 5, 2});
    r.m_name = "sample";
}

// Keeps a value apart from the text after it: in a literal, the C of Cx would be taken as one more
// hex digit of an escape such as \x02. It can also yield a zero byte, at which a plain literal
// would end.
std::string Byte(int value) {
    return std::string(1, static_cast<char>(value));
}

TEST(mkSerializeBytes, AtomBodyFieldsAndSignedness) {
    mkAtom atom(6, 1.0, 2.0, 3.0);
    atom.m_charge = -3;
    atom.m_labelHCount = -1;
    atom.m_radical = 200;
    atom.m_valenceOverride = 200;
    atom.m_mass = 0x01020304;
    atom.m_label = "Cx";
    atom.m_label2 = "not stored";
    const std::string bytes = StoreObject(atom);
    // The fixed fields take 37 bytes, then come one length byte and the two characters of m_label.
    // Nothing is added for m_label2.
    ASSERT_EQ(bytes.size(), 37u + 1 + 2);
    // The two bytes of 200 belong to unsigned fields, while 0xFF and 0xFD are -1 and -3 in two's
    // complement. The mass follows with its lowest byte first.
    EXPECT_EQ(bytes.substr(0, 9),
              Byte(6) + Byte(200) + Byte(200) + Byte(0xFF) + Byte(0xFD) + "\x04\x03\x02\x01");
    // The explicit length keeps the zero bytes; without it the expected string would stop after
    // the first byte.
    EXPECT_EQ(bytes.substr(9, 4), std::string("\x10\0\0\0", 4));
    EXPECT_EQ(bytes.substr(37), Byte(2) + "Cx");
    mkAtom back;
    Load(back, bytes);
    EXPECT_EQ(back.m_charge, -3);
    EXPECT_EQ(back.m_labelHCount, -1);
    EXPECT_EQ(back.m_radical, 200);
    EXPECT_EQ(back.m_valenceOverride, 200);
    EXPECT_EQ(back.m_mass, 0x01020304);
    EXPECT_EQ(back.GetXYZ().z, 3.0);
    EXPECT_EQ(back.m_label, "Cx");
    EXPECT_EQ(back.m_label2, "");
}

TEST(mkSerializeBytes, ChargesFitTheByteAndTheMarkersKeepTheirOwnValues) {
    struct Case {
        int charge;
        int storedByte; // -1: refused
    };
    // The charge has one signed byte, and its two lowest patterns are taken: 0x80 stands for 4094
    // and 0x81 for 4095. Real charges of -128 and -127 would load as those markers, so they are
    // refused and -126, stored as 0x82, is the lowest that fits.
    const Case cases[] = {{0, 0},    {127, 127},   {-126, 0x82}, {-127, -1}, {-128, -1},
                          {128, -1}, {4094, 0x80}, {4095, 0x81}, {4093, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.charge);
        mkAtom atom(6);
        atom.m_charge = c.charge;
        if (c.storedByte < 0) {
            EXPECT_EQ(StoreError(atom), "Serialization overflow");
            continue;
        }
        const std::string bytes = StoreObject(atom);
        // The cast matters where char is signed: 0x82 would otherwise compare as -126 and not as
        // 130.
        EXPECT_EQ(static_cast<std::uint8_t>(bytes[4]), c.storedByte);
        mkAtom back;
        Load(back, bytes);
        EXPECT_EQ(back.m_charge, c.charge);
    }
}

TEST(mkSerializeBytes, QueryAtomRangesAndWhatIsNotStored) {
    mkQueryAtom q(6);
    q.m_qNumRingBonds = {1, 2};
    q.m_repeatCount = {2, 4};
    q.m_subCountKind = 0xFF;
    const std::string bytes = StoreObject(q);
    // ... the four 16-bit ranges, the option byte and the unsaturation byte end the record.
    EXPECT_EQ(bytes.substr(bytes.size() - 10), "\x19\xFE\x19\xFE\x19\xFE\x19\xFE\xFF" + Byte(0));
    mkQueryAtom back(8);
    Load(back, bytes);
    EXPECT_EQ(back.m_qHCountRange, mkRange{});
    EXPECT_EQ(back.m_qSubCountRange.high, kmkRangeUndefined);
    EXPECT_EQ(back.m_subCountKind, 0xFF);
    // Both ranges were set before storing but come back as defaults, because the record does not
    // hold them.
    EXPECT_EQ(back.m_qNumRingBonds, mkRange{});
    EXPECT_EQ(back.m_repeatCount, mkRange{});
}

TEST(mkSerializeBytes, QueryBondStoresItsOrderSetOnlyForAnOrderList) {
    mkQueryBond single(0, 1, kmkOrderSingle);
    single.m_qOrders = SampleSet({1, 2}, 8);
    mkQueryBond list(0, 1, kmkOrderList);
    list.m_qOrders = SampleSet({1, 2}, 8);
    // Both bonds carry the same order set, so the difference in size comes from the order kind
    // alone.
    EXPECT_EQ(StoreObject(single).size(), 12u);
    const std::string bytes = StoreObject(list);
    // The set takes seven bytes: its size 8 in four bytes, the number of data bytes in two, and
    // one data byte 0x06 with bits 1 and 2 set for members 1 and 2.
    EXPECT_EQ(bytes.substr(12), std::string("\x08\0\0\0\x01\0\x06", 7));
    mkQueryBond back;
    Load(back, bytes);
    EXPECT_TRUE(back.m_qOrders.IsEqual(list.m_qOrders));
}

TEST(mkSerializeBytes, ConstraintSizesAndTheTransientMarker) {
    struct Case {
        int kind;
        std::size_t size;
    };
    // The 7 is the byte form of a set of size 8 with one data byte. Kinds -15 and -9 leave m_atoms
    // out although it is filled here, and kind -16 has one byte more than kind -17.
    for (const Case& c : {Case{-15, 25}, Case{-9, 25}, Case{-16, 26 + 7}, Case{-17, 25 + 7}}) {
        SCOPED_TRACE(c.kind);
        mkConstraint constraint(c.kind);
        constraint.m_atoms = SampleSet({0, 2}, 8);
        constraint.m_rangeCheckExempt = true;
        EXPECT_EQ(StoreObject(constraint).size(), c.size);
        // Storing changes the object: the marker was set just before and is cleared by the call.
        EXPECT_FALSE(constraint.m_rangeCheckExempt);
    }
}

TEST(mkSerializeBytes, EmptyMoleculeAndNameLengthForms) {
    mkMolecule empty;
    empty.MolFlags = 0x01020304;
    // In order: version 1, two-byte atom and bond counts, four bytes of flags with the lowest
    // first, the name length, and two closing bytes. The name therefore starts at offset 9, which
    // later tests rely on.
    EXPECT_EQ(StoreObject(empty), std::string("\x01\0\0\0\0\x04\x03\x02\x01\0\0\0", 12));
    for (std::size_t length : {254u, 255u}) {
        mkMolecule named;
        named.m_name.assign(length, 'n');
        const std::string bytes = StoreObject(named);
        // One byte holds a length up to 254. From 255 on, 0xFF announces a two-byte length, so 255
        // is written as FF FF 00.
        const std::string prefix = length == 254 ? Byte(254) : std::string("\xFF\xFF\x00", 3);
        EXPECT_EQ(bytes.substr(9, prefix.size()), prefix);
        EXPECT_EQ(bytes.size(), 9 + prefix.size() + length + 2);
    }
}

TEST(mkSerializeBytes, GeometryObjectStoresItsOwnMembersAfterTheAtomBody) {
    mkGeom3d line(kmkGeomLineFromPoints);
    line.m_a_0 = 2;
    line.m_a_1 = -1;
    line.m_val = 0.5;
    line.m_asMisc = SampleSet({0, 1}, 8);
    const std::string bytes = StoreObject(line);
    // Offset 38 is past the 37 fixed bytes and the zero length of the empty label. The type takes
    // one byte, then 2 and -1 take two bytes each.
    EXPECT_EQ(bytes.substr(38, 5), std::string("\xFC\x02\x00\xFF\xFF", 5));
    // The target starts as another geometry type, so the load has to replace the type as well.
    mkGeom3d back(kmkGeomPoint1);
    Load(back, bytes);
    EXPECT_EQ(back.m_type, kmkGeomLineFromPoints);
    EXPECT_EQ(back.m_a_0, 2);
    EXPECT_EQ(back.m_val, 0.5);
    EXPECT_TRUE(back.m_asMisc.IsEqual(line.m_asMisc));
}

TEST(mkSerializeRoundTrip, EveryKindStoresLoadsAndStoresTheSameBytes) {
    mkMolecule mol;
    BuildEveryKind(mol);
    const std::string bytes = StoreObject(mol);
    mkMolecule back;
    hvMemoryArchive in(hvArchive::kReading, bytes, true);
    back.Serialize(in);
    EXPECT_EQ(in.GetClassVersion("mkMolecule"), 1);
    // A version of -1 shows that no reaction class was recorded while this plain molecule was
    // read.
    EXPECT_EQ(in.GetClassVersion("mkReaction"), -1);
    EXPECT_EQ(StoreObject(back), bytes);
    std::string report;
    // Equal bytes alone would not reveal a member that storing leaves out both times, so the
    // members are compared as well.
    EXPECT_EQ(CompareStored(mol, back, &report), 0) << report;
    // This must stop the test on a mismatch, since the loop below indexes the eight expected types
    // by atom number.
    ASSERT_EQ(back.GetNA(), 8);
    const std::vector<int> types = {kmkTypeAtom,      kmkTypeQueryAtom,     kmkTypeSuperatom, kmkTypeAtom,
                                    kmkTypeDelocAtom, kmkTypeVarAttachAtom, kmkTypeGeom3d,    kmkTypeGeom3d};
    for (int i = 0; i < back.GetNA(); ++i)
        EXPECT_EQ(back.GetAtom(i)->GetObjectType(), types[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(back.GetBond(1)->GetObjectType(), kmkTypeQueryBond);
    ASSERT_EQ(back.m_constraints.size(), 2u);
    EXPECT_FALSE(back.m_constraints[1].m_kind16Option);
    EXPECT_TRUE(back.m_constraints[1].m_atoms.IsEqual(mol.m_constraints[1].m_atoms));
    EXPECT_EQ(static_cast<mkSuperatom*>(back.GetAtom(2))->GetLink(0), (mkSuperatomLink{3, 1, 0}));
}

TEST(mkSerializeRoundTrip, ReactionKeepsComponentsAndRoles) {
    mkReaction r;
    BuildSampleReaction(r);
    const std::string bytes = StoreObject(r);
    mkReaction back;
    Load(back, bytes);
    EXPECT_EQ(StoreObject(back), bytes);
    EXPECT_EQ(RoleList(back), RoleList(r));
    EXPECT_TRUE(back.GetComponentAtoms(2).IsEqual(r.GetComponentAtoms(2)));
    ExpectInvariants(back, "loaded");
    mkCompareContext context;
    context.m_options = kmkCompareSkipStereo;
    context.m_molFlagMask = 0x30;
    EXPECT_EQ(back.CompareMembers(&r, context), 0) << context.m_report;
}

TEST(mkSerializeLimits, CountsAndValuesBeyondTheirFieldsAreRefused) {
    struct Case {
        const char* what;
        void (*edit)(mkMolecule&);
    };
    // Each edit spoils one thing in a molecule that can otherwise be stored. The values lie beyond
    // their fields: 256 does not fit a byte, and 40000 and 32768 do not fit a signed 16-bit
    // number.
    const Case cases[] = {
        {"empty atom slot", [](mkMolecule& m) { m.DeleteAtom(3); }},
        {"empty bond slot", [](mkMolecule& m) { m.DeleteBond(0); }},
        {"atom number beyond 16 bits", [](mkMolecule& m) { m.GetBond(0)->m_iatm2 = 40000; }},
        {"charge of 200", [](mkMolecule& m) { m.GetAtom(3)->m_charge = 200; }},
        {"element above a byte", [](mkMolecule& m) { m.GetAtom(3)->m_type = 256; }},
        {"256 constraints", [](mkMolecule& m) { m.m_constraints.resize(256, mkConstraint(-9)); }},
        {"256 links",
         [](mkMolecule& m) {
             auto* sa = static_cast<mkSuperatom*>(m.GetAtom(2));
             sa->Links().resize(256);
         }},
        {"32768 atoms",
         [](mkMolecule& m) {
             while (m.GetNA() < 32768)
                 m.AppendAtom(mkNewAtom(6, 0.0, 0.0, 0.0));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        mkMolecule mol;
        BuildEveryKind(mol);
        c.edit(mol);
        EXPECT_EQ(StoreError(mol), "Serialization overflow");
    }
    // 32767 atoms is the largest count accepted, one below the refused case above.
    mkMolecule atoms;
    for (int i = 0; i < 32767; ++i)
        atoms.AppendAtom(mkNewAtom(6, 0.0, 0.0, 0.0));
    EXPECT_EQ(StoreError(atoms), "");
}

// A reaction stores only what a load accepts: up to 100 components round-trip, one more is refused.
TEST(mkSerializeLimits, ReactionWithMoreThan100ComponentsIsRefused) {
    for (const int n : {100, 101, 256}) {
        SCOPED_TRACE(n);
        std::vector<std::uint8_t> roles(static_cast<std::size_t>(n), kRxnProduct);
        roles[0] = kRxnReactant;
        mkReaction r;
        BuildScheme(r, roles);
        ASSERT_EQ(r.NComponents(), n);
        if (n > kmkMaxRxnComponents) {
            EXPECT_EQ(StoreError(r), "Bad mol format (too many components)");
            continue;
        }
        mkReaction back;
        EXPECT_EQ(LoadError(back, StoreObject(r)), "");
        EXPECT_EQ(back.NComponents(), n);
    }
}

TEST(mkSerializeLoad, BadRecordsFailTheLoadNamingTheRecordAndLeaveTheMoleculeEmpty) {
    mkMolecule mol;
    BuildEveryKind(mol);
    const std::string bytes = StoreObject(mol);
    // The first atom record starts after the version, the counts, the flags and the name.
    const std::size_t first = 9 + 1 + mol.m_name.size();
    // The extra 1 is the type byte that precedes each atom record in a molecule; StoreObject on a
    // single atom writes only the body.
    const std::size_t second = first + 1 + StoreObject(*mol.GetAtom(0)).size();
    struct Case {
        std::size_t offset;
        int type;
        const char* error;
    };
    const Case cases[] = {
        {first, 9, "Bad mol format (unknown type) in atom record 0"},
        {second, 0, "Bad mol format (unknown type) in atom record 1"},
        {first, kmkTypeBond, "Bad mol format (not an atom) in atom record 0"},
        // A molecule body read from an atom's bytes fails inside; the outer record is still named.
        {first, kmkTypeMolecule, ") in header in atom record 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        std::string bad = bytes;
        // Only the type byte changes, so the rest of the record stays as it was stored.
        bad[c.offset] = static_cast<char>(c.type);
        mkMolecule back;
        // The target is filled first; otherwise the checks for emptiness below would pass even if
        // a failed load cleaned nothing up.
        BuildEveryKind(back);
        // Only the end is compared, because an error from a nested read puts its own text before
        // the record name.
        EXPECT_TRUE(LoadError(back, bad).ends_with(c.error)) << LoadError(back, bad);
        EXPECT_EQ(back.GetNA(), 0);
        EXPECT_EQ(back.GetNB(), 0);
        EXPECT_TRUE(back.m_constraints.empty());
    }
}

TEST(mkSerializeLoad, EveryTruncationFailsCleanly) {
    mkMolecule mol;
    BuildEveryKind(mol);
    mkReaction r;
    BuildSampleReaction(r);
    for (mkMolecule* source : {&mol, static_cast<mkMolecule*>(&r)}) {
        const std::string bytes = StoreObject(*source);
        // Without a known size the reader cannot compare a count with the bytes left, so it has to
        // fail when the data runs out.
        for (bool knowsSize : {true, false}) {
            // Every proper prefix is tried, from no bytes at all to all but the last one.
            for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
                SCOPED_TRACE(cut);
                // The target must be of the class that wrote the bytes, since a reaction's form
                // differs from a plain molecule's.
                std::unique_ptr<mkMolecule> back(source->IsReaction() ? new mkReaction : new mkMolecule);
                BuildEveryKind(*back);
                EXPECT_NE(LoadError(*back, bytes.substr(0, cut), knowsSize), "");
                EXPECT_EQ(back->GetNA(), 0);
                EXPECT_TRUE(back->m_name.empty());
            }
        }
    }
}

TEST(mkSerializeLoad, AnAtomCountBeyondTheDataIsRefusedBeforeSlotsAreMade) {
    // 32767 atoms announced, none present.
    const std::string bytes = std::string("\x01\xFF\x7F\0\0\0\0\0\0\0", 10);
    mkMolecule mol;
    // The count bytes FF 7F are 32767, which is within the limit, so it is the missing data that
    // refuses it.
    EXPECT_NE(LoadError(mol, bytes).find("beyond the data"), std::string::npos);
    // The count bytes 00 80 are 32768, one over the limit, and that check comes before the one
    // against the data.
    EXPECT_EQ(LoadError(mol, std::string("\x01\x00\x80\0\0\0\0\0\0\0", 10)),
              "Bad mol format (32768 atoms) in header");
}

TEST(mkSerializeLoad, RGroupTablesNeedTheirOwner) {
    mkMolecule mol;
    std::string bytes = StoreObject(mol);
    // The last byte of an empty molecule tells whether an R-group table follows. Setting it to 1
    // announces a table that a plain molecule cannot take.
    bytes.back() = 1;
    EXPECT_NE(LoadError(mol, bytes).find("R-group"), std::string::npos);
}

} // namespace
