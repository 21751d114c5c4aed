// The template lookup over converter blocks takes a template only where its bonds fit the block's: a ring
// system whose code matches a template's but whose ring atoms carry other bonds (an exocyclic C=O making a
// lactam of a saturated ring, a ketone's trigonal carbon in a six-ring) is built by the converter itself.
#include <gtest/gtest.h>

#include <memory>

#include "forcefield/build/RingTemplate.h"
#include "forcefield/convert/ConverterAtom.h"
#include "forcefield/convert/Vrt2DStructureConverter.h"
#include "forcefield/library/SubstructureTable.h"
#include "tests/forcefield/ConverterSamples.h"
#include "tests/support/BuildFolders.h"

namespace {

using converter_samples::Smiles;

class RingTemplateFitTest : public converter_samples::ConverterFixture {};

struct FitCase {
    const char* smiles;
    int ringAtom; // a core atom of the ring system
    int lactamC;  // the lactam's carbonyl carbon and ring nitrogen, -1 for none
    int lactamN;
    bool taken;
};

const FitCase kFitCases[] = {
    {"O=C1Cc2ccccc2N1", 1, 1, 9, false},   // oxindole: indoline's code, an amide C-N
    {"O=C1CCCCCN1", 1, 1, 7, false},       // caprolactam: azepane's code
    {"C1Cc2ccccc2N1", 0, -1, -1, true},    // indoline
    {"C1CCCNCC1", 0, -1, -1, true},        // azepane
    {"C1CCCCC1", 0, -1, -1, true},         // cyclohexane
    {"O=C1CCCCC1", 1, -1, -1, false},      // cyclohexanone: cyclohexane's code, 111.6 degrees at the C=O
    {"O=C1CCCC1", 1, -1, -1, true},        // cyclopentanone: a five-ring closes its angles whatever the types
    {"O=C1C=CCCC1", 1, -1, -1, true},      // cyclohexenone: an unsaturated ring's template is its own
    {"c1ccccc1N1CCCCC1", 6, -1, -1, true}, // N-phenylpiperidine: the planar nitrogen keeps piperidine's
};

TEST_F(RingTemplateFitTest, TemplatesAreTakenOnlyWhereTheirBondsFit) {
    CqvParamters::Initialize(testsupport::DataFolder(), true, CreateVrtParameters);
    ASSERT_NE(gRingTemplates, nullptr);
    ASSERT_FALSE(gRingTemplates->GetPrimaryKeys().empty());
    // Shapes, not speed: no time limit.
    ConvertOptions noTimeLimit;
    noTimeLimit.timeLimitSeconds = 0.0;
    for (const FitCase& c : kFitCases) {
        SCOPED_TRACE(c.smiles);
        auto molecule = Smiles(c.smiles);
        Vrt2DStructureConverter converter(nullptr, noTimeLimit);
        ASSERT_TRUE(converter.Setup(molecule.get(), false)) << converter.GetFailure();
        const int block = converter.atoms[static_cast<std::size_t>(c.ringAtom)]->block;
        EXPECT_EQ(gRingTemplates->ApplyTemplate(&converter, block), c.taken);
        if (!c.taken) {
            // The index holds the ring system's code, so the refusal is the fit; the block keeps its
            // coordinates.
            const vrtRingTemplate& store = *gRingTemplates;
            EXPECT_EQ(store.GetPrimaryKeys().count(
                          RingCodeHash(store.GetPrimaryHashKind(), store.GetWorkingCode())),
                      1u);
            for (const vrtAtom* a : converter.atoms)
                EXPECT_EQ(a->GetXYZ().DistanceTo({0.0, 0.0, 0.0}), 0.0);
        }
        if (c.lactamC < 0) continue;
        // Converted whole, the lactam bond has its amide length, not the saturated ring's.
        auto whole = Smiles(c.smiles);
        Vrt2DStructureConverter full(nullptr, noTimeLimit);
        ASSERT_TRUE(full.Setup(whole.get(), false) && full.Convert(true, false)) << full.GetFailure();
        const vrtAtom* carbon = full.atoms[static_cast<std::size_t>(c.lactamC)];
        const vrtAtom* nitrogen = full.atoms[static_cast<std::size_t>(c.lactamN)];
        ASSERT_NE(carbon->FindBondTo(nitrogen), nullptr);
        EXPECT_NEAR(carbon->GetXYZ().DistanceTo(nitrogen->GetXYZ()), full.IdealBondLength(carbon, nitrogen),
                    0.05);
        EXPECT_LT(carbon->GetXYZ().DistanceTo(nitrogen->GetXYZ()), 1.40);
    }
}

// A ketone of a saturated six-ring is built by the converter: the ring angle at the carbonyl carbon is
// what the angles to the oxygen leave of 360 degrees (the force field relaxes cyclohexanone's to 116.5;
// cyclohexane's template gave 111.6), the carbon stays planar and the ring a chair.
TEST_F(RingTemplateFitTest, RingKetonesOpenTheirCarbonylAngle) {
    CqvParamters::Initialize(testsupport::DataFolder(), true, CreateVrtParameters);
    ConvertOptions noTimeLimit;
    noTimeLimit.timeLimitSeconds = 0.0;
    for (const char* smiles : {"O=C1CCCCC1", "CC1(C)CCCCC1=O", "O=C1CCC2CCCCC2C1"}) {
        SCOPED_TRACE(smiles);
        auto molecule = Smiles(smiles);
        Vrt2DStructureConverter converter(nullptr, noTimeLimit);
        ASSERT_TRUE(converter.Setup(molecule.get(), false) && converter.Convert(true, false))
            << converter.GetFailure();
        int ketones = 0;
        for (const vrtAtom* carbon : converter.atoms) {
            if (carbon->symbol != "C" || carbon->ringSize != 6 || !carbon->HasPlanarGeometry()) continue;
            std::vector<vrtAtom*> ring, oxygen;
            for (const vrtBond* bond : carbon->bonds)
                (bond->CoreOrder() == 2 ? oxygen : ring).push_back(bond->Other(carbon));
            if (oxygen.size() != 1 || ring.size() != 2) continue;
            ++ketones;
            const Point3D c = carbon->GetXYZ();
            const double inRing =
                AngleBetweenVectors(ring[0]->GetXYZ() - c, ring[1]->GetXYZ() - c) * 57.29577951308232;
            EXPECT_GT(inRing, 113.0);
            EXPECT_LT(inRing, 119.0);
            double sum = inRing;
            for (const vrtAtom* r : ring)
                sum += AngleBetweenVectors(r->GetXYZ() - c, oxygen[0]->GetXYZ() - c) * 57.29577951308232;
            EXPECT_NEAR(sum, 360.0, 1.0);
        }
        EXPECT_EQ(ketones, 1);
    }
}

} // namespace
