// The z-matrix over ring blocks that the converter cuts from molecules read as SMILES (no coordinates):
// the optimiser's copies are ordered and placed ring by ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "forcefield/build/RingBlockOpter.h"
#include "forcefield/build/vrtZMatrix.h"
#include "forcefield/convert/Vrt2DStructureConverter.h"
#include "model/standins/ModelPerception.h"
#include "tests/forcefield/ConverterSamples.h"

namespace {

using converter_samples::ConverterFixture;
using converter_samples::Smiles;

// Turns SMILES strings into built rings and judges their shape from torsions and bond lengths
// alone, so neither position nor orientation matters. BuildRings sets up the converter, runs the
// optimiser on each ring-system block and measures every ring of that block; the test holds the
// resulting shapes against limits for chairs, flat rings and puckered five-rings.
class ZMatrixOnConverter : public ConverterFixture {};

// The factor is 180/pi: DihedralAngle's radians become degrees, the unit of the test's limits.
double Torsion(const vrtAtom* a, const vrtAtom* b, const vrtAtom* c, const vrtAtom* d) {
    return DihedralAngle(a->GetXYZ(), b->GetXYZ(), c->GetXYZ(), d->GetXYZ()) * 57.29577951308232;
}

// Builds every ring-system block of the molecule and hands back its rings' torsions and bond lengths.
struct RingShape {
    // Both lists have one entry per ring atom: torsion i runs over atoms i to i+3, bond i joins
    // atoms i and i+1.
    std::vector<double> torsions;
    std::vector<double> bonds;
};
std::vector<RingShape> BuildRings(const std::string& smiles) {
    auto molecule = Smiles(smiles);
    Vrt2DStructureConverter converter;
    // EXPECT, because the ASSERT macros return without a value and cannot stand in a function that
    // returns one.
    EXPECT_TRUE(converter.Setup(molecule.get(), false)) << converter.GetFailure();
    std::vector<RingShape> out;
    for (int k = 0; k < static_cast<int>(converter.blocks.size()); ++k) {
        if (converter.blocks[static_cast<std::size_t>(k)].kind != Vrt2DStructureConverter::kRingSystemBlock)
            continue;
        RingBlockOpter opter(&converter, k);
        opter.Run();
        for (const auto& ring : converter.rings) {
            // The converter lists the rings of all blocks together. Fused rings share a block, so
            // decalin's single block adds two shapes.
            if (ring.block != k) continue;
            const std::size_t n = ring.atoms.size();
            RingShape shape;
            for (std::size_t i = 0; i < n; ++i) {
                const auto& a = ring.atoms;
                // Indices wrap round the ring: in a six-ring, i = 4 takes atoms 4, 5, 0 and 1. A
                // three-ring would give its first atom again as the fourth, so the torsion needs
                // four or more atoms.
                shape.torsions.push_back(Torsion(a[i], a[(i + 1) % n], a[(i + 2) % n], a[(i + 3) % n]));
                shape.bonds.push_back(a[i]->GetXYZ().DistanceTo(a[(i + 1) % n]->GetXYZ()));
            }
            out.push_back(shape);
        }
    }
    return out;
}

TEST_F(ZMatrixOnConverter, SixRingsOfSp3CarbonsAreChairsAndBenzeneIsFlat) {
    struct Case {
        const char* smiles;
        int rings;
        bool chair;
    };
    const Case cases[] = {
        {"C1CCCCC1", 1, true}, {"OC1CCCCC1C", 1, true}, {"C1CCC2CCCCC2C1", 2, true}, {"c1ccccc1", 1, false}};
    for (const Case& c : cases) {
        const std::vector<RingShape> rings = BuildRings(c.smiles);
        // Without this count an empty result would skip the loops below and pass.
        ASSERT_EQ(static_cast<int>(rings.size()), c.rings) << c.smiles;
        for (const RingShape& ring : rings) {
            const std::size_t n = ring.torsions.size();
            for (std::size_t i = 0; i < n; ++i) {
                const double t = ring.torsions[i];
                if (c.chair) {
                    EXPECT_GE(std::fabs(t), 40.0) << c.smiles << " torsion " << i;
                    EXPECT_LE(std::fabs(t), 75.0) << c.smiles << " torsion " << i;
                    // A negative product means opposite signs, as with 55 and -55; the last
                    // torsion is compared with the first.
                    EXPECT_LT(t * ring.torsions[(i + 1) % n], 0.0)
                        << c.smiles << ": torsions alternate at " << i;
                    // Sp3 ring bonds, the one no z-matrix link holds included, close at the same length.
                    EXPECT_NEAR(ring.bonds[i], ring.bonds[0], 0.01) << c.smiles << " bond " << i;
                } else {
                    EXPECT_LE(std::fabs(t), 5.0) << c.smiles << " torsion " << i;
                }
                EXPECT_GT(ring.bonds[i], 1.2) << c.smiles << " bond " << i;
                EXPECT_LT(ring.bonds[i], 1.6) << c.smiles << " bond " << i;
            }
        }
    }
    // A five-ring is puckered, never flat, before its ring closure.
    const std::vector<RingShape> five = BuildRings("C1CCCC1");
    ASSERT_EQ(five.size(), 1u);
    double largest = 0.0;
    // Signs cannot alternate round five atoms and a puckered five-ring may have a torsion near
    // zero, so only the largest size is tested.
    for (double t : five[0].torsions)
        largest = std::max(largest, std::fabs(t));
    EXPECT_GE(largest, 15.0);
    EXPECT_LE(largest, 45.0);
}

} // namespace
