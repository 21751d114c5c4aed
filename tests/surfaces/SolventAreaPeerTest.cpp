// The solvent-accessible surface of a protein beside freesasa (tests/data/surfaces/make_sasa_fixture.py):
// with the contour just above 0 the surface is the accessible surface at the atom radii plus the probe
// radius, whose area freesasa computes atom by atom (Lee-Richards) with the same radii.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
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

TEST(SolventAreaPeer, AProteinsAccessibleAreaAgreesWithFreesasaAtomByAtom) {
    compat::ui::Headless().Reset();
    InstallSurfaceServices();
    std::ifstream in(std::string(VERANTH_TEST_DATA) + "/surfaces/sasa_5dpv.txt");
    ASSERT_TRUE(in);
    double probe = 0, peerTotal = 0;
    in >> probe >> peerTotal;
    std::vector<PeerAtom> peer;
    for (PeerAtom a; in >> a.p.x >> a.p.y >> a.p.z >> a.radius >> a.area;)
        peer.push_back(a);
    ASSERT_EQ(peer.size(), 2107u);

    ViewableModel model;
    for (const PeerAtom& a : peer) {
        Atom* atom = model.CreateAtom();
        atom->SetSymbol("C");
        atom->SetXYZ(a.p);
        ASSERT_NEAR(atom->GetTypeRadius(), a.radius, 1e-5);
        SetCachedAtomRadius(*atom, atom->GetTypeRadius());
    }
    SolventAccessSurface& s = GetModelSurfaces(model)->GetSolventSurface();
    s.SetProbeRadius(probe);
    s.SetResolution(100);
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
