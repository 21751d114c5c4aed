// The angles the 2D-to-3D converter builds at the centres of chains: two-bonded oxygens and sulphurs, amine
// nitrogens and linear centres, against RDKit's MMFF94 minimum of the same structures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "forcefield/convert/Vrt2DStructureConverter.h"
#include "tests/forcefield/ConverterSamples.h"

namespace {

using converter_samples::Smiles;
using CentreGeometryTest = converter_samples::ConverterFixture;

double AngleAt(const vrtAtom* a, const vrtAtom* centre, const vrtAtom* b) {
    const Point3D u = a->GetXYZ() - centre->GetXYZ(), v = b->GetXYZ() - centre->GetXYZ();
    const double c = (u.x * v.x + u.y * v.y + u.z * v.z) / (u.Length() * v.Length());
    return std::acos(std::max(-1.0, std::min(1.0, c))) * 180.0 / M_PI;
}

// The angle at a centre of two neighbours; the sum of the three angles at one of three.
double CentreAngle(const vrtAtom* centre) {
    std::vector<const vrtAtom*> around;
    for (const vrtBond* bond : centre->bonds)
        around.push_back(bond->Other(centre));
    if (around.size() == 2) return AngleAt(around[0], centre, around[1]);
    double sum = 0.0;
    for (std::size_t i = 0; i < around.size(); ++i)
        sum += AngleAt(around[i], centre, around[(i + 1) % around.size()]);
    return sum;
}

// Ether, ester, thioether and disulphide angles within 3 degrees of MMFF94's (RDKit's MMFF94 minimum of our
// output); at 120 degrees each was 6 to 21 off. Saturated amines pyramidal, the sum of their angles below 340
// (MMFF94: 329-332), where the old placement left them planar at 360. Cumulated and linear centres straight.
TEST_F(CentreGeometryTest, ChainCentresStandAtTheirForceFieldAngles) {
    const struct {
        const char* smiles;
        int centre; // 0-based atom of the SMILES
        double low; // the accepted range of the angle (or sum of angles), degrees
        double high;
    } cases[] = {
        {"CCOCC", 2, 111.7 - 3, 111.7 + 3},    // diethyl ether, MMFF94 111.7
        {"CC(=O)OC", 3, 113.9 - 3, 113.9 + 3}, // methyl acetate, 113.9
        {"CSSC", 1, 101.9 - 3, 101.9 + 3},     // dimethyl disulphide, 101.9
        {"CSC", 1, 98.6 - 3, 98.6 + 3},        // dimethyl sulphide, 98.6
        {"CCN(CC)CC", 2, 300.0, 340.0},        // triethylamine, 331.9
        {"CNC", 1, 300.0, 340.0},              // dimethylamine, 329.4
        {"O=C=O", 1, 178.0, 180.0},            // carbon dioxide
        {"CN=C=O", 2, 178.0, 180.0},           // methyl isocyanate
        {"CN=C=S", 2, 178.0, 180.0},           // methyl isothiocyanate
        {"CN=C=NC", 2, 178.0, 180.0},          // dimethylcarbodiimide
        {"CN=[N+]=[N-]", 2, 178.0, 180.0},     // methyl azide
        {"C=C=C", 1, 178.0, 180.0},            // allene
        {"CC#N", 1, 178.0, 180.0},             // acetonitrile
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.smiles);
        auto molecule = Smiles(c.smiles);
        ASSERT_TRUE(molecule);
        ConvertOptions options;
        options.timeLimitSeconds = 0.0;
        Vrt2DStructureConverter converter(nullptr, options);
        ASSERT_TRUE(converter.Setup(molecule.get(), false) && converter.Convert(true, false))
            << converter.GetFailure();
        ASSERT_GT(converter.atoms.size(), static_cast<std::size_t>(c.centre));
        const double angle = CentreAngle(converter.atoms[static_cast<std::size_t>(c.centre)]);
        EXPECT_GE(angle, c.low);
        EXPECT_LE(angle, c.high);
    }
}

} // namespace
