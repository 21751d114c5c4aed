// Placement from internal coordinates beside Open Babel's z-matrix to Cartesian conversion: the fixture
// (tools/peers/zmatrix_fixtures.py) holds z-matrices of water, ammonia and staggered ethane with the
// coordinates Open Babel makes of them. Frames differ, so every interatomic distance and the signed volume
// of every four atoms (which tells mirror images apart) are compared.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "forcefield/build/vrtZMatrix.h"
#include "tests/support/RingBlockFixture.h"

namespace {

// Reads z-matrices with reference coordinates from a text file, has the block's optimiser place
// the same atoms from the same values, and compares the two shapes. The test copies each row into
// a block atom, calls PlaceAllAtoms and then checks pairs and quadruples of atoms. Rows and
// coordinates must come in the same order, since one index names an atom in both.
struct PeerMolecule {
    std::string name;
    struct Row {
        std::string symbol;
        // Reference atoms as row numbers counted from 1; 0 means that the atom has no such
        // reference.
        int d = 0, a = 0, t = 0;
        double distance = 0, angle = 0, dihedral = 0;
    };
    std::vector<Row> rows;
    std::vector<Point3D> xyz;
};

// An atom or xyz line belongs to the latest molecule line, which must come first because back()
// needs a non-empty list. Lines with other keys are skipped, and a file that cannot be opened
// gives an empty list.
std::vector<PeerMolecule> LoadPeerMolecules() {
    std::ifstream in(std::string(VERANTH_TEST_DATA) + "/zmatrix_peer.txt");
    std::vector<PeerMolecule> out;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        if (key == "molecule") {
            out.emplace_back();
            fields >> out.back().name;
        } else if (key == "atom") {
            PeerMolecule::Row row;
            // Each reference is followed by its value in the file, unlike the order of the
            // struct's fields.
            fields >> row.symbol >> row.d >> row.distance >> row.a >> row.angle >> row.t >> row.dihedral;
            out.back().rows.push_back(row);
        } else if (key == "xyz") {
            Point3D p;
            fields >> p.x >> p.y >> p.z;
            out.back().xyz.push_back(p);
        }
    }
    return out;
}

// Six times the volume of the tetrahedron a, b, c, d. Unit steps from a along the three axes give
// a size of 1; moving d to the other side of the plane flips the sign, and four coplanar points
// give 0.
double SignedVolume(const Point3D& a, const Point3D& b, const Point3D& c, const Point3D& d) {
    Point3D n;
    (b - a).Cross(c - a, n);
    return n.Dot(d - a);
}

TEST(ZMatrixPeer, PlacementMatchesOpenBabelsConversion) {
    const std::vector<PeerMolecule> molecules = LoadPeerMolecules();
    // Also catches a fixture that could not be read, which would otherwise leave the loop with
    // nothing to test.
    ASSERT_EQ(molecules.size(), 3u);
    for (const PeerMolecule& m : molecules) {
        const int n = static_cast<int>(m.rows.size());
        ASSERT_EQ(static_cast<int>(m.xyz.size()), n) << m.name;
        // Start positions in general position: the second and third atoms keep their directions from them.
        std::vector<ringblock::AtomSpec> atoms;
        // The points lie on a parabola, so no three are in line: the first three are (0.2, -0.5),
        // (0.9, -0.2) and (1.6, 0.7).
        for (int i = 0; i < n; ++i)
            atoms.push_back(
                {m.rows[static_cast<std::size_t>(i)].symbol, 0.7 * i + 0.2, 0.3 * i * i - 0.5, ""});
        ringblock::Block block(atoms, {});
        for (int i = 0; i < n; ++i) {
            const PeerMolecule::Row& row = m.rows[static_cast<std::size_t>(i)];
            vrtAtom* x = block[i];
            if (row.d) x->distanceAtom = block[row.d - 1];
            if (row.a) x->angleAtom = block[row.a - 1];
            if (row.t) x->dihedralAtom = block[row.t - 1];
            x->distance = row.distance;
            x->angle = row.angle;
            x->dihedral = row.dihedral;
            // Kind 0 marks the dihedral as a true torsion; 1 and -1 stand for a side.
            x->dihedralKind = 0;
        }
        // Placement is called directly, because BuildZMatrix would choose its own order and
        // references in place of the fixture's.
        block.opter->PlaceAllAtoms();
        std::vector<Point3D> ours;
        for (int i = 0; i < n; ++i)
            ours.push_back(block[i]->GetXYZ());
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                EXPECT_NEAR(ours[static_cast<std::size_t>(i)].DistanceTo(ours[static_cast<std::size_t>(j)]),
                            m.xyz[static_cast<std::size_t>(i)].DistanceTo(m.xyz[static_cast<std::size_t>(j)]),
                            1e-4)
                    << m.name << " atoms " << i + 1 << "-" << j + 1;
        // Indices rise in both structures alike, so the signs can be compared. Three atoms give no
        // quadruple, four give one and eight give 70.
        for (int i = 0; i < n; ++i)
            for (int j = i + 1; j < n; ++j)
                for (int k = j + 1; k < n; ++k)
                    for (int l = k + 1; l < n; ++l) {
                        auto at = [](const std::vector<Point3D>& p, int q) {
                            return p[static_cast<std::size_t>(q)];
                        };
                        EXPECT_NEAR(SignedVolume(at(ours, i), at(ours, j), at(ours, k), at(ours, l)),
                                    SignedVolume(at(m.xyz, i), at(m.xyz, j), at(m.xyz, k), at(m.xyz, l)),
                                    1e-4)
                            << m.name << " atoms " << i + 1 << " " << j + 1 << " " << k + 1 << " " << l + 1;
                    }
    }
}

} // namespace
