// The attribute-name and element-name tables, the value-name tables, the factory and the class pools.
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "VrxTestSupport.h"
#include "exchange/base/PLXObjectFactory.h"
#include "xmlmodel/VrxAttributeNames.h"
#include "xmlmodel/VrxElementNames.h"

using namespace vrxtest;

// Looks names up in both directions for sample ids, then tests the edges. An id outside the table
// still gets a name, but an unknown name yields id 0, so 0 is the "not found" answer and cannot
// stand for a real attribute.
TEST(VrxAttributeNames, IdsAndNamesMapBothWays) {
    // The total is pinned, so adding or removing an attribute in the table means changing this
    // number too.
    EXPECT_EQ(VrxAttributeCount(), 171u);
    struct Case {
        std::uint16_t id;
        const char* name;
    } cases[] = {{0x0100, "version"},
                 {0x0287, "formalCharge"},
                 {0x012A, "objectBondSizeIsApplied"},
                 {0x012F, "objectAtomDefaultSize"},
                 {0x018A, "backgroundPic"},
                 {0x01A8, "displayDelocalizedSystems"},
                 {0x020B, "viewOffset"},
                 {0x0232, "spectrumActive"},
                 {0x0260, "isSolvent"},
                 {0x0303, "bondOrder"},
                 {0x0387, "attAngleType"},
                 {0x040D, "gridDatData"},
                 {0x0503, "surfColorMapMode"},
                 {0x052E, "electPotNegativeColor"},
                 {0x0803, "measureTableVisible"},
                 {0x801D, "atom"}};
    for (const Case& c : cases) {
        EXPECT_EQ(GetVrxAttributeName(c.id), c.name) << std::hex << c.id;
        EXPECT_EQ(GetVrxAttributeID(c.name), c.id) << c.name;
    }
    // The fallback name is "attrib" plus the id as four lower-case hex digits, padded with zeros:
    // 0x01AB gives "attrib01ab" and 0 gives "attrib0000".
    EXPECT_EQ(GetVrxAttributeName(0x01AB), "attrib01ab");
    EXPECT_EQ(GetVrxAttributeName(0), "attrib0000");
    EXPECT_EQ(GetVrxAttributeName(0xBEEF), "attribbeef");
    // Lookup by name is exact and case-sensitive. The fallback form is one-way: "attrib0287" gives
    // 0 although 0x0287 is a known id.
    for (const char* unknown : {"FormalCharge", "formalcharge", "attrib0287", "attrib0000", "", "id"})
        EXPECT_EQ(GetVrxAttributeID(unknown), 0) << unknown;
}

TEST(VrxElementNames, TheTwentyThreeKindsHaveOneNameAndOneClassEach) {
    const PLXMLElementTagMap& names = VrxElementNames();
    EXPECT_EQ(names.size(), 23u);
    // The map already makes names unique. Collecting the tags in a set proves the other direction,
    // because two names sharing a tag would leave fewer than 23 entries.
    std::set<std::uint16_t> tags;
    for (const auto& [name, tag] : names) {
        tags.insert(tag);
        // Ties three sources together: the map's tag, the class the factory picks for it, and the
        // name that class reports must all agree, or elements would be written under one name and
        // read as another.
        std::unique_ptr<PLXObject> element = VrxCreateStandardObject(tag, 42);
        ASSERT_NE(element, nullptr) << name;
        EXPECT_EQ(element->GetTag(), tag) << name;
        EXPECT_EQ(element->GetID(), 42u) << name;
        EXPECT_EQ(element->XMLElementName(), name);
        EXPECT_EQ(VrxElementName(tag), name);
        EXPECT_NE(dynamic_cast<VrxObject*>(element.get()), nullptr) << name;
    }
    EXPECT_EQ(tags.size(), 23u);
    EXPECT_EQ(tags.count(0x8015), 0u);
    EXPECT_EQ(names.count("Atom"), 0u); // names are case-sensitive
    // 0x8015 is a gap inside the tag range, the same one EveryElementDocument steps over. The
    // factory function must refuse it just like the other values here.
    for (std::uint16_t bad : {0x8015, 0x7FFF, 0x8018, 0x0000}) {
        // The explicit try block lets the message be compared as well as the type. ADD_FAILURE
        // runs only when nothing was thrown.
        try {
            VrxCreateStandardObject(bad, 1);
            ADD_FAILURE() << std::hex << bad;
        } catch (const std::logic_error& e) {
            EXPECT_STREQ(e.what(), "Unrecognized tag in VrxCreateStandardObject");
        }
    }
    // The factory of the parser creates every kind and leaves other tags to the unknown object.
    PLXObjectFactory factory;
    VrxRegisterStandardObjects(factory);
    // The temporary pointer returned by CreateObject lives until the end of the full expression,
    // so the object still exists while the cast result is compared.
    EXPECT_NE(dynamic_cast<VrxAtom*>(factory.CreateObject(VrxTag::atom, 1).get()), nullptr);
    EXPECT_NE(dynamic_cast<PLXUnknownObject*>(factory.CreateObject(0x8015, 1).get()), nullptr);
}

TEST(VrxValueNameTables, NamesDefaultsAndValueTypes) {
    struct Case {
        const VrxValueNameTable& table;
        std::int32_t value;
        const char* name;
        std::int32_t defaultValue;
    } cases[] = {
        {VrxShowMode, 3, "ShowButDontInherit", 2},
        {VrxDisplayMode, 7, "Cylinder", -2},
        {VrxColorByMode, 6, "ColorByAtomProp", 1},
        {VrxSizeByMode, 1, "SizeByCharge", 0},
        {VrxHydrogenDisplayMode, 1, "ShowPolarHydrogens", 2},
        {VrxHydrogenBondDisplayMode, 1, "ShowIntermolecularHydrogenBonds", 0},
        {VrxLonePairDisplayMode, 0, "HideAllLonePairs", 1},
        {VrxStereoMode, 2, "PairsReversed", 0},
        {VrxSurfaceDisplayMode, 4, "Dots", 0},
        {VrxSurfaceColorMapMode, 9, "OrbitalColors", 0},
        {VrxSurfaceColorMapMode, 8, "SpinDensityColors", 0},
        {VrxMolecularSurfaceType, 1, "ConnollyMolecularSurface", 0},
        {VrxOrbitalType, 2, "LUMOrbital", 0},
        {VrxEnergyUnits, 1, "Hartrees", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.table.NameOf(c.value), c.name);
        // The name must lead back to the same code, so a table with two codes under one name would
        // fail here for the sampled value.
        EXPECT_EQ(c.table.CodeOf(c.name), c.value) << c.name;
        // An unknown name is not an error: CodeOf answers with the table's default, for example 2
        // for VrxShowMode.
        EXPECT_EQ(c.table.CodeOf("nonsense"), c.defaultValue) << c.name;
    }
    EXPECT_EQ(VrxDisplayMode.NameOf(42),
              "Hide"); // a value not in the table is written under the default's name
    // 5 is not in the table, so NameOf falls back to the default -1. That has no name either, and
    // only then does it throw.
    try {
        VrxEnergyUnits.NameOf(5); // a table without a name for its default
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Unknown value for attribute");
    }
    EXPECT_STREQ(VrxValueTypeName(1), "Bool");
    EXPECT_STREQ(VrxValueTypeName(12), "String");
    // 0 and 13 lie just outside the named codes 1 and 12. In the other direction 0 is the answer
    // for any unmatched name, including "Unknown" itself.
    EXPECT_STREQ(VrxValueTypeName(0), "Unknown");
    EXPECT_STREQ(VrxValueTypeName(13), "Unknown");
    EXPECT_EQ(VrxValueTypeFromName("Double"), 11);
    EXPECT_EQ(VrxValueTypeFromName("double"), 0);
    EXPECT_EQ(VrxValueTypeFromName("Unknown"), 0);
}

TEST(VrxClassPools, AtomsBondsGroupsAndFragmentsComeFromTheirPools) {
    if (kClassPoolsUseHeap) GTEST_SKIP() << "class pools hand objects to the heap in this build";
    // Takes a function that makes one object, and the pool by reference, so the counts read are
    // those of the live pool and not of a copy.
    auto check = [](auto make, auto& pool, const char* what) {
        // The object is dropped at once, which returns its place. Without this warm-up the first
        // real allocation could add a block and upset both counts.
        make(); // the pool has at least one block now
        const std::size_t blocks = pool.GetBlockCount();
        const std::size_t before = pool.GetFreeCount();
        {
            auto a = make();
            auto b = make();
            // Adding 2 on the left avoids subtracting from an unsigned count, which would wrap if
            // fewer than two places were free.
            EXPECT_EQ(pool.GetFreeCount() + 2, before) << what;
        }
        EXPECT_EQ(pool.GetFreeCount(), before) << what;
        EXPECT_EQ(pool.GetBlockCount(), blocks) << what;
        EXPECT_EQ(pool.GetBaseCount(), 512) << what;
    };
    check([] { return std::make_unique<VrxAtom>(1); }, ClassPool<VrxAtom>(), "atom");
    check([] { return std::make_unique<VrxBond>(1); }, ClassPool<VrxBond>(), "bond");
    check([] { return std::make_unique<VrxGroup>(1); }, ClassPool<VrxGroup>(), "group");
    check([] { return std::make_unique<VrxFragment>(1); }, ClassPool<VrxFragment>(), "fragment");
    // A fragment deleted through its group base goes back to the fragment pool.
    const std::size_t fragments = ClassPool<VrxFragment>().GetFreeCount();
    // Deleting through VrxGroup must run the fragment's destructor and its matching operator
    // delete. That depends on the base destructor being virtual.
    std::unique_ptr<VrxGroup> asGroup = std::make_unique<VrxFragment>(2);
    asGroup.reset();
    EXPECT_EQ(ClassPool<VrxFragment>().GetFreeCount(), fragments);
    // Clones come from the pool too.
    VrxAtom original(3);
    // `original` is a local variable and takes nothing from the pool, so the single place missing
    // afterwards belongs to the clone.
    const std::size_t atoms = ClassPool<VrxAtom>().GetFreeCount();
    std::unique_ptr<PLXObject> clone = original.Clone();
    EXPECT_EQ(ClassPool<VrxAtom>().GetFreeCount() + 1, atoms);
}
