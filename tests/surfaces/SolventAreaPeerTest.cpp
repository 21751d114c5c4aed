// The solvent-accessible surface of a protein beside freesasa and scikit-image (tests/data/surfaces/
// make_sasa_fixture.py): with the contour just above 0 the surface is the accessible surface at the atom
// radii plus the probe radius, whose area freesasa computes atom by atom (Lee-Richards) with the same radii;
// at the default contour and resolution it is the union of the spheres on which the contour lies about each
// atom, as marching cubes at half an angstrom makes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <tuple>

#include "compat/ui/HeadlessBackend.h"
#include "model/containers/ConnectionTable.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "surfaces/ModelSurfaces.h"
#include "surfaces/SurfaceServices.h"

namespace {

struct PeerAtom {
    Point3D p;
    double radius, area;
};

// The protein's atoms of the fixture as carbons whose radius is the one freesasa was given, in a model made
// after the surface services are installed.
class SolventAreaPeer : public ::testing::Test {
protected:
    void SetUp() override {
        compat::ui::Headless().Reset();
        InstallSurfaceServices();
        std::ifstream in(std::string(VERANTH_TEST_DATA) + "/surfaces/sasa_5dpv.txt");
        ASSERT_TRUE(in);
        in >> probe >> peerTotal;
        for (PeerAtom a; in >> a.p.x >> a.p.y >> a.p.z >> a.radius >> a.area;)
            peer.push_back(a);
        ASSERT_EQ(peer.size(), 2107u);
        model = std::make_unique<ViewableModel>();
        for (const PeerAtom& a : peer) {
            Atom* atom = model->CreateAtom();
            atom->SetSymbol("C");
            atom->SetXYZ(a.p);
            ASSERT_NEAR(atom->GetTypeRadius(), a.radius, 1e-5);
            SetCachedAtomRadius(*atom, atom->GetTypeRadius());
        }
    }
    SolventAccessSurface& Surface() { return GetModelSurfaces(*model)->GetSolventSurface(); }

    double probe = 0, peerTotal = 0;
    std::vector<PeerAtom> peer;
    std::unique_ptr<ViewableModel> model;
};

double MeshArea(const SurfaceMesh& mesh) {
    double total = 0;
    for (std::size_t t = 0; t + 2 < mesh.vertices.size(); t += 3) {
        Point3D n;
        (mesh.vertices[t + 1] - mesh.vertices[t]).Cross(mesh.vertices[t + 2] - mesh.vertices[t], n);
        total += std::sqrt(n.SquaredLength()) / 2;
    }
    return total;
}

// The surface as shown by default (contour 50, resolution 30) is the union of the spheres at
// sqrt((R^2 + r^2) / 2) about the atoms, cut on a grid whose step stays at half an angstrom over a protein as
// over a small molecule: its area is scikit-image's marching-cubes area of that union at that step. That is
// nine tenths of freesasa's exact area of the union, whose crevices and cavities finer than the grid no
// marching cubes at that step holds (scikit-image at 0.3 and 0.2 angstrom: 0.94 and 0.96).
TEST_F(SolventAreaPeer, TheDefaultSurfaceOfAProteinIsTheUnionOfTheContourSpheres) {
    std::ifstream in(std::string(VERANTH_TEST_DATA) + "/surfaces/sasa_5dpv_contour.txt");
    double contourRadius = 0, sphereArea = 0, cubesArea = 0;
    ASSERT_TRUE(in >> contourRadius >> sphereArea >> cubesArea);
    const double r = peer[0].radius, R = r + probe;
    ASSERT_NEAR(contourRadius, std::sqrt((R * R + r * r) / 2), 1e-4);
    SolventAccessSurface& s = Surface();
    ASSERT_TRUE(s.SetVisible(true));
    const DensityCube& grid = s.GetGrid();
    for (double step : {grid.step.x, grid.step.y, grid.step.z})
        EXPECT_LE(step, 0.5);
    const double area = MeshArea(*s.GetMesh(0));
    EXPECT_NEAR(area / cubesArea, 1.0, 0.01) << "ours " << area << ", scikit-image " << cubesArea;
    EXPECT_GT(area / sphereArea, 0.88) << "ours " << area << ", freesasa " << sphereArea;
    EXPECT_LT(area / sphereArea, 1.0);
}

TEST_F(SolventAreaPeer, AProteinsAccessibleAreaAgreesWithFreesasaAtomByAtom) {
    SolventAccessSurface& s = Surface();
    s.SetProbeRadius(probe);
    // The default resolution: a grid step of at most half an angstrom over the protein, finer than the
    // resolution 100 of the fixed 100 points per axis before.
    s.SetContour(0.5);
    ASSERT_TRUE(s.SetVisible(true));
    const SurfaceMesh& mesh = *s.GetMesh(0);

    // Each triangle's area goes to the atom on whose expanded sphere its centre lies (the smallest d - R).
    const double cell = 2 * (peer[0].radius + probe);
    std::map<std::tuple<int, int, int>, std::vector<int>> buckets;
    auto key = [&](const Point3D& p) {
        return std::make_tuple(int(std::floor(p.x / cell)), int(std::floor(p.y / cell)),
                               int(std::floor(p.z / cell)));
    };
    for (int i = 0; i < int(peer.size()); ++i)
        buckets[key(peer[i].p)].push_back(i);
    std::vector<double> ours(peer.size(), 0.0);
    double total = 0;
    for (std::size_t t = 0; t + 2 < mesh.vertices.size(); t += 3) {
        const Point3D &a = mesh.vertices[t], &b = mesh.vertices[t + 1], &c = mesh.vertices[t + 2];
        Point3D n;
        (b - a).Cross(c - a, n);
        const double area = std::sqrt(n.SquaredLength()) / 2;
        const Point3D centre((a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3);
        const auto [kx, ky, kz] = key(centre);
        int best = -1;
        double bestGap = 1e300;
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    const auto it = buckets.find({kx + dx, ky + dy, kz + dz});
                    if (it == buckets.end()) continue;
                    for (int i : it->second) {
                        const double gap = std::sqrt(centre.SquaredDistanceTo(peer[i].p)) - peer[i].radius;
                        if (gap < bestGap) bestGap = gap, best = i;
                    }
                }
        total += area;
        if (best >= 0) ours[best] += area;
    }
    EXPECT_NEAR(total / peerTotal, 1.0, 0.05) << "ours " << total << ", freesasa " << peerTotal;
    // Atom by atom: the exposed atoms' areas differ by a small share of the total.
    double difference = 0;
    int exposed = 0;
    for (std::size_t i = 0; i < peer.size(); ++i) {
        difference += std::fabs(ours[i] - peer[i].area);
        exposed += peer[i].area > 1.0;
    }
    EXPECT_LT(difference / peerTotal, 0.15) << exposed << " exposed atoms";
    std::cout << "total " << total << " (freesasa " << peerTotal << "), summed atom differences "
              << difference / peerTotal * 100 << " % of the total\n";
}

} // namespace
