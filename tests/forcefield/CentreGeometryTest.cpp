// The angles the 2D-to-3D converter builds at the centres of chains: two-bonded oxygens and sulphurs, amine
// nitrogens and linear centres, against RDKit's MMFF94 minimum of the same structures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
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

// The converter's structure of a SMILES, built without a time limit; no converter (and a failure noted) when
// the build fails.
struct Built {
    decltype(Smiles("")) molecule;
    std::unique_ptr<Vrt2DStructureConverter> converter;
};
Built Build(const char* smiles) {
    Built built{Smiles(smiles), nullptr};
    if (!built.molecule) {
        ADD_FAILURE() << "unreadable SMILES";
        return built;
    }
    ConvertOptions options;
    options.timeLimitSeconds = 0.0;
    built.converter = std::make_unique<Vrt2DStructureConverter>(nullptr, options);
    if (!built.converter->Setup(built.molecule.get(), false) || !built.converter->Convert(true, false)) {
        ADD_FAILURE() << built.converter->GetFailure();
        built.converter.reset();
    }
    return built;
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
        const Built built = Build(c.smiles);
        ASSERT_TRUE(built.converter);
        const Vrt2DStructureConverter& converter = *built.converter;
        ASSERT_GT(converter.atoms.size(), static_cast<std::size_t>(c.centre));
        const double angle = CentreAngle(converter.atoms[static_cast<std::size_t>(c.centre)]);
        EXPECT_GE(angle, c.low);
        EXPECT_LE(angle, c.high);
    }
}

// An ester's alkoxy group lies in the carbonyl's plane, cis to the C=O (RDKit's MMFF94 minimum: R-O-C=O 0
// degrees, the ester angle below), where the rules built the acyl C-O bond as an open chain's: methyl acetate
// staggered at 60 degrees, phenyl acetate at -90, whose MMFF94 relaxation then found another minimum (C-O-C
// 121 degrees) than the ester's own (115). In the plane the van der Waals energy of the alkyl carbon and the
// carbonyl oxygen, three bonds apart, opened the angle 2.4-2.8 degrees past MMFF94's (methyl acetate 116.7).
// Atoms: alkyl carbon, oxygen, acyl carbon, carbonyl oxygen.
TEST_F(CentreGeometryTest, EstersLieInTheirCarbonylsPlane) {
    const struct {
        const char* smiles;
        int alkyl, oxygen, acyl, carbonyl;
        double mmffAngle, within;
    } cases[] = {
        {"CC(=O)OC", 4, 3, 1, 2, 113.9, 2.0},
        {"CC(=O)Oc1ccccc1", 4, 3, 1, 2, 115.2, 3.0}, // no row for an aryl ester's angle: an ether's stands in
        {"CC(=O)OC(C)(C)C", 4, 3, 1, 2, 120.7, 2.0},
        {"CCOC(=O)c1ccccc1", 1, 2, 3, 4, 115.8, 2.0},
        {"O=CO[C@@H]1CCCCC1", 3, 2, 1, 0, 115.9, 2.0},
        {"CC(=O)OC(C)=O", 1, 3, 4, 6, 117.6, 2.0}, // an anhydride: both sides
        {"CC(=O)OC(C)=O", 4, 3, 1, 2, 117.6, 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.smiles);
        const Built built = Build(c.smiles);
        ASSERT_TRUE(built.converter);
        const Vrt2DStructureConverter& converter = *built.converter;
        const auto at = [&](int i) { return converter.atoms[static_cast<std::size_t>(i)]; };
        const double torsion = DihedralAngle(at(c.alkyl)->GetXYZ(), at(c.oxygen)->GetXYZ(),
                                             at(c.acyl)->GetXYZ(), at(c.carbonyl)->GetXYZ()) *
                               180.0 / M_PI;
        EXPECT_LT(std::fabs(torsion), 10.0);
        EXPECT_NEAR(AngleAt(at(c.alkyl), at(c.oxygen), at(c.acyl)), c.mmffAngle, c.within);
    }
}

// A ring attached to a chain by its nitrogen keeps the nitrogen pyramidal, as the ring at the chain's other
// end does (the sums of the three angles, RDKit's MMFF94 minimum beside each). Where the ring's bond to the
// chain came out opposite the one wanted, the block was given a half turn about the z axis, which can lie
// along that bond: the second piperidine's N-substituent stayed in its ring's plane (convert3d's angles
// summing to 354.6 degrees), a pyrrolidine's too (355.2), a morpholine's folded axial (319.4).
TEST_F(CentreGeometryTest, RingNitrogensStayPyramidalWhereTheirRingJoinsAChain) {
    const struct {
        const char* smiles;
        int first, second;
        double mmffSum;
    } cases[] = {
        {"C(CN1CCCCC1)N2CCCCC2", 2, 8, 332.1},
        {"C(CN1CCOCC1)N1CCOCC1", 2, 8, 330.6},
        {"C(CN1CCCC1)N1CCCC1", 2, 7, 330.1},
        {"O=C(CCCCCCCCC(=O)CN1CCCCC1)CN2CCCCC2", 13, 20, 331.1}, // an NCI structure
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.smiles);
        const Built built = Build(c.smiles);
        ASSERT_TRUE(built.converter);
        for (const int n : {c.first, c.second})
            EXPECT_NEAR(CentreAngle(built.converter->atoms[static_cast<std::size_t>(n)]), c.mmffSum, 5.0)
                << n;
    }
}

// Two-bonded oxygens and sulphurs of chains against RDKit's MMFF94 minimum of the same conformation
// (tools/peers/centre_angle_fixtures.py): the angle within 3 degrees, and the torsion about the centre's bond
// (folded into 0-90: 0 in one plane, 90 across it) within 15. Anisoles lie in their ring's plane, where
// turning branches apart had set the methyl across it (C-O-C-C 70-110 degrees) at an angle of 115.8; one
// with both ortho carbons substituted stands across it at MMFF94's 110 degrees, not 115.3; veratrole's two
// methyls turn away from each other in the plane; thioanisole turns 60 degrees out of it (MMFF94's minimum
// 56.6 degrees out, at 99.9 degrees; it stayed in the plane at 107.0), phenyl thiocyanate too; disulphides
// turn to C-S-S-C 90, not 180, their aryl rings across the C-S-S plane (diphenyl disulphide's angle 106.0
// against 101.6); an aryl ester, for which the angle table has no row, takes the alkyl ester's natural angle
// rather than the plain ether's (resorcinol diacetate 112.3 against 115.5).
TEST_F(CentreGeometryTest, TwoBondedCentresStandAtTheForceFieldMinimumOfTheirConformation) {
    std::ifstream file(std::string(VERANTH_TEST_DATA) + "/molecules/centre_angles.txt");
    ASSERT_TRUE(file) << "no centre_angles.txt";
    const auto indices = [](const std::string& text) {
        std::vector<std::size_t> out;
        std::stringstream words(text);
        for (std::string word; std::getline(words, word, ',');)
            out.push_back(static_cast<std::size_t>(std::stoul(word)));
        return out;
    };
    int rows = 0;
    for (std::string line; std::getline(file, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::stringstream words(line);
        std::string name, smiles, angleAtoms, torsionAtoms, torsionText;
        double mmffAngle = 0.0;
        words >> name >> smiles >> angleAtoms >> mmffAngle >> torsionAtoms >> torsionText;
        SCOPED_TRACE(name + " " + angleAtoms);
        ++rows;
        const Built built = Build(smiles.c_str());
        ASSERT_TRUE(built.converter);
        const auto at = [&](std::size_t i) { return built.converter->atoms.at(i); };
        const std::vector<std::size_t> a = indices(angleAtoms);
        ASSERT_EQ(a.size(), 3u);
        EXPECT_NEAR(AngleAt(at(a[0]), at(a[1]), at(a[2])), mmffAngle, 3.0);
        if (torsionAtoms == "-") continue;
        const std::vector<std::size_t> t = indices(torsionAtoms);
        ASSERT_EQ(t.size(), 4u);
        const double torsion = std::fabs(
            DihedralAngle(at(t[0])->GetXYZ(), at(t[1])->GetXYZ(), at(t[2])->GetXYZ(), at(t[3])->GetXYZ()) *
            180.0 / M_PI);
        EXPECT_NEAR(std::min(torsion, 180.0 - torsion), std::stod(torsionText), 15.0) << torsionAtoms;
    }
    EXPECT_GE(rows, 10);
}

// Saturated amines stay pyramidal however crowded (tests/data/molecules/amine_pyramids.txt, RDKit's MMFF94
// minimum beside each; tools/peers/amine_pyramid_fixtures.py): the sum of the three angles below 340 degrees
// where MMFF94's is, never more than 5 degrees flatter than MMFF94's and no more than 10 steeper. The
// settling of chain centres opened crowded amines together with their neighbours' van der Waals contacts
// as placed, and the relaxation of crowded atoms, which holds angles only within walls, opened them further:
// 2-(diethylamino)cyclohexanone oxime came out at 349.2 (MMFF94 336.9), a benzylamino steroid's NH at 346.4.
TEST_F(CentreGeometryTest, CrowdedAminesStayPyramidal) {
    std::ifstream in(std::string(VERANTH_TEST_DATA) + "/molecules/amine_pyramids.txt");
    ASSERT_TRUE(in) << "amine_pyramids.txt";
    std::string line;
    int amines = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string smiles, name;
        int nitrogen = 0;
        double mmffSum = 0.0;
        fields >> smiles >> nitrogen >> mmffSum;
        std::getline(fields >> std::ws, name);
        SCOPED_TRACE(name + " N" + std::to_string(nitrogen));
        const Built built = Build(smiles.c_str());
        ASSERT_TRUE(built.converter);
        ASSERT_GT(built.converter->atoms.size(), static_cast<std::size_t>(nitrogen));
        const double sum = CentreAngle(built.converter->atoms[static_cast<std::size_t>(nitrogen)]);
        if (mmffSum < 340.0) EXPECT_LT(sum, 340.0);
        EXPECT_LE(sum, mmffSum + 5.0);
        EXPECT_GE(sum, mmffSum - 10.0);
        ++amines;
    }
    EXPECT_GE(amines, 10);
}

} // namespace
