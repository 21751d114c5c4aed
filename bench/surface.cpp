// Surfaces: an orbital-like iso-surface cut from grids of n^3 points, n growing so that the points grow
// tenfold and a hundredfold, beside scikit-image's marching cubes on the same grid; and the
// solvent-accessible surface of a protein of about 5,000 atoms (rdkit-data's 6c83) at the default resolution,
// and of ten copies of it, its grid cut beside scikit-image's cut of the same grid, and beside freesasa's
// solvent-accessible areas of the same atoms with the same radius (its start-up taken off; it sums areas,
// ours builds a surface to draw, so the line prints both areas and says that the work differs). A cut is
// timed twice: into a fresh iso-surface, whose mesh maps new memory, and into one cut before, as a shown
// surface is cut again when its contour or data change.
//   bench_surface iso N ROUNDS fresh|again: only the cut of the N^3 grid, ROUNDS times, for whole-process
//   timings beside bench/surface_peer.py N ROUNDS.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "BenchSupport.h"
#include "compat/ui/HeadlessBackend.h"
#include "grids/DensityCube.h"
#include "grids/IsoSurface.h"
#include "model/containers/ConnectionTable.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "surfaces/ModelSurfaces.h"
#include "surfaces/SurfaceServices.h"

using namespace bench;

namespace {

// A p-like orbital: x exp(-r), on a grid from -6 to 6.
DensityCube Orbital(int n) {
    DensityCube cube;
    const double step = 12.0 / (n - 1);
    cube.SetGeometry({-6, -6, -6}, {step * n, step * n, step * n}, n, n, n);
    for (int k = 0; k < n; ++k)
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < n; ++i) {
                const Point3D p = cube.PointAt(i, j, k);
                cube.At(i, j, k) = p.x * std::exp(-std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z));
            }
    return cube;
}

const char* kProtein = "/usr/share/RDKit/Contrib/CalcLigRMSD/data/6c83.pdb";

std::vector<Point3D> ProteinAtoms() {
    std::vector<Point3D> atoms;
    std::ifstream in(kProtein);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("ATOM", 0) == 0 && line.size() > 54)
            atoms.emplace_back(std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)),
                               std::stod(line.substr(46, 8)));
    return atoms;
}

// The area of a mesh's triangles, in square Angstrom.
double MeshArea(const SurfaceMesh& mesh) {
    double area = 0;
    auto add = [&](const Point3D& a, const Point3D& b, const Point3D& c) {
        const Point3D u = b - a, v = c - a;
        const double x = u.y * v.z - u.z * v.y, y = u.z * v.x - u.x * v.z, z = u.x * v.y - u.y * v.x;
        area += 0.5 * std::sqrt(x * x + y * y + z * z);
    };
    if (mesh.indices.empty())
        for (std::size_t i = 0; i + 2 < mesh.vertices.size(); i += 3)
            add(mesh.vertices[i], mesh.vertices[i + 1], mesh.vertices[i + 2]);
    else
        for (std::size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
            add(mesh.vertices[mesh.indices[i]], mesh.vertices[mesh.indices[i + 1]],
                mesh.vertices[mesh.indices[i + 2]]);
    return area;
}

// freesasa (Lee-Richards, probe 1.4 A) on the same atoms with the same radius, each atom's radius given
// through its occupancy column: the wall seconds of the command less those of the same command on one atom
// (its start-up), and the total area it prints; negative seconds when it could not run.
double FreesasaSeconds(const std::vector<Point3D>& atoms, double radius, double& area) {
    auto write = [&](const std::string& path, std::size_t count) {
        std::ofstream out(path);
        for (std::size_t i = 0; i < count; ++i) {
            char line[96];
            std::snprintf(line, sizeof line,
                          "HETATM%5zu  C   UNK A%4zu    %8.3f%8.3f%8.3f%6.2f  0.00           C\n", i % 100000,
                          i % 10000, atoms[i].x, atoms[i].y, atoms[i].z, radius);
            out << line;
        }
        out << "END\n";
    };
    const std::string file = "/tmp/veranth-bench-sasa-" + std::to_string(::getpid()) + ".pdb";
    const std::string one = "/tmp/veranth-bench-sasa1-" + std::to_string(::getpid()) + ".pdb";
    write(file, atoms.size());
    write(one, 1);
    const std::string command =
        "freesasa --lee-richards --probe-radius=1.4 --radius-from-occupancy --hetatm ";
    const double startUp = TimeCommand(command + one + " > /dev/null 2>&1");
    double seconds = -1;
    area = -1;
    const double start = Now();
    if (FILE* pipe = popen((command + file + " 2>/dev/null").c_str(), "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, pipe))
            if (std::strncmp(line, "Total", 5) == 0)
                if (const char* colon = std::strchr(line, ':')) area = std::atof(colon + 1);
        if (pclose(pipe) == 0 && startUp >= 0) seconds = Now() - start - startUp;
    }
    std::remove(file.c_str());
    std::remove(one.c_str());
    return seconds;
}

const std::string kPeer = std::string(VERANTH_SOURCE_DIR) + "/bench/surface_peer.py";

std::string PeerScript() {
    std::ifstream in(kPeer);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

long MinorFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// The best of `rounds` cuts of the cube at the contour, each into a fresh iso-surface or into the same one;
// `faults` receives the fewest minor page faults a cut took.
double TimeCuts(const DensityCube& cube, double contour, bool fresh, int rounds, std::int32_t& triangles,
                long& faults) {
    IsoSurface again;
    faults = -1;
    return BestOf(rounds, [&] {
        IsoSurface first;
        IsoSurface& iso = fresh ? first : again;
        const long before = MinorFaults();
        iso.Reset();
        iso.Extract(cube, nullptr, contour, true, false, triangles);
        const long taken = MinorFaults() - before;
        faults = faults < 0 || taken < faults ? taken : faults;
    });
}

// Our and scikit-image's cuts of the same grid, on one line: two rounds, ours first and then the peer first,
// the best of each side.
void CompareCuts(const char* what, const DensityCube& cube, double contour,
                 const std::string& peerArguments) {
    std::int32_t triangles = 0;
    int peerTriangles = 0;
    long freshFaults = -1, repeatFaults = -1, peerFaults = -1;
    double fresh = -1, repeat = -1, peer = -1;
    auto best = [](double& kept, double now) { kept = kept < 0 || (now >= 0 && now < kept) ? now : kept; };
    auto ours = [&] {
        best(fresh, TimeCuts(cube, contour, true, 3, triangles, freshFaults));
        best(repeat, TimeCuts(cube, contour, false, 3, triangles, repeatFaults));
    };
    auto theirs = [&] {
        int t = 0;
        double seconds = -1;
        int faults = -1;
        if (PeerPythonValuesWith(PeerScript(), peerArguments, t, seconds, faults)) {
            peerTriangles = t;
            peerFaults = faults;
            best(peer, seconds);
        }
    };
    for (int round = 0; round < 2; ++round) {
        if (round == 0) ours();
        theirs();
        if (round == 1) ours();
    }
    std::printf(
        "  %s: ours %.4f s fresh, %.4f s cut again (%d triangles), scikit-image %.4f s (%d triangles), "
        "ratio %.2f fresh, %.2f again; minor page faults a cut: %ld fresh, %ld again, scikit-image %ld\n",
        what, fresh, repeat, triangles, peer, peerTriangles, peer > 0 ? fresh / peer : 0.0,
        peer > 0 ? repeat / peer : 0.0, freshFaults, repeatFaults, peerFaults);
}

// One side of the paired whole-process timing: the same grid cut `rounds` times, the triangles printed with
// the time and minor page faults of the process's first cut and of its fastest.
int CutOnly(int n, int rounds, bool fresh) {
    const DensityCube cube = Orbital(n);
    IsoSurface again;
    std::int32_t triangles = 0;
    double first = -1, best = -1;
    long firstFaults = 0, bestFaults = 0;
    for (int r = 0; r < rounds; ++r) {
        IsoSurface one;
        IsoSurface& iso = fresh ? one : again;
        const long before = MinorFaults();
        const double start = Now();
        iso.Reset();
        iso.Extract(cube, nullptr, 0.02, true, false, triangles);
        const double elapsed = Now() - start;
        const long faults = MinorFaults() - before;
        if (r == 0) first = elapsed, firstFaults = faults;
        if (best < 0 || elapsed < best) best = elapsed, bestFaults = faults;
    }
    std::printf(
        "%d^3 points, %d cuts %s: %d triangles; first cut %.4f s (%ld minor faults), fastest %.4f s (%ld)\n",
        n, rounds, fresh ? "fresh" : "again", triangles, first, firstFaults, best, bestFaults);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 5 && std::string(argv[1]) == "iso")
        return CutOnly(std::atoi(argv[2]), std::atoi(argv[3]), std::string(argv[4]) != "again");
    compat::ui::Headless().Reset();
    InstallSurfaceServices();
    std::printf(
        "iso-surface of x exp(-r) at 0.02 (normals on) beside scikit-image marching_cubes (same grid), "
        "best of two rounds of 3, the sides alternating\n");
    for (int n : {46, 100, 215}) {
        const std::string what = std::to_string(n) + "^3 points";
        CompareCuts(what.c_str(), Orbital(n), 0.02, std::to_string(n) + " 3");
    }
    const std::vector<Point3D> protein = ProteinAtoms();
    std::printf(
        "solvent-accessible surface, resolution 30, probe 1.4, every atom a carbon: the whole surface, its\n"
        "grid's cut beside scikit-image's cut of the same grid, and freesasa (Lee-Richards, 20 slices) on "
        "the\n"
        "same atoms with the same radius (given as occupancy), its start-up taken off. Not the same work: "
        "ours\n"
        "builds the surface to draw (a grid of the atoms' reach and its cut into triangles), freesasa only "
        "sums\n"
        "each atom's exposed area; the areas of both are printed to show they measure one surface\n");
    for (int copies : {1, 10}) {
        ViewableModel model;
        for (int c = 0; c < copies; ++c)
            for (const Point3D& p : protein) {
                Atom* atom = model.CreateAtom();
                atom->SetSymbol("C");
                atom->SetXYZ(Point3D(p.x + 80.0 * c, p.y, p.z));
                SetCachedAtomRadius(*atom, atom->GetTypeRadius());
            }
        SolventAccessSurface& s = GetModelSurfaces(model)->GetSolventSurface();
        std::vector<Point3D> placed;
        double radius = 0;
        for (const Atom* atom : model.GetAtoms()) {
            placed.push_back(atom->GetXYZ());
            radius = atom->GetTypeRadius();
        }
        std::size_t vertices = 0;
        double ours = -1, peer = -1, peerArea = -1;
        auto ourSide = [&] {
            ours = BestOf(
                3, [&] { s.InvalidateGeometry(false); },
                [&] {
                    s.SetVisible(true);
                    vertices = s.GetMesh(0) ? s.GetMesh(0)->vertices.size() : 0;
                });
        };
        auto peerSide = [&] { peer = FreesasaSeconds(placed, radius, peerArea); };
        // The sides take turns: ours first for one copy, freesasa first for ten.
        if (copies == 1)
            ourSide(), peerSide();
        else
            peerSide(), ourSide();
        const double ourArea = s.GetMesh(0) ? MeshArea(*s.GetMesh(0)) : 0;
        std::printf("  %zu atoms (radius %.2f A): ours %.4f s (%zu vertices, %.0f A^2)",
                    model.GetAtoms().size(), radius, ours, vertices, ourArea);
        if (peer > 0)
            std::printf(", freesasa %.4f s (%.0f A^2), ratio %.2f", peer, peerArea, ours / peer);
        else
            std::printf(", freesasa not available");
        std::printf("\n");
        const DensityCube& grid = s.GetGrid();
        char path[] = "/tmp/veranth-bench-XXXXXX.grid";
        const int fd = mkstemps(path, 5);
        if (fd < 0) continue;
        close(fd);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(grid.values.data()),
                   static_cast<std::streamsize>(grid.values.size() * sizeof(double)));
        const std::string what = std::to_string(grid.gridX) + "x" + std::to_string(grid.gridY) + "x" +
                                 std::to_string(grid.gridZ) + " grid";
        char contour[32];
        std::snprintf(contour, sizeof contour, "%.17g", s.GetContour());
        CompareCuts(what.c_str(), grid, s.GetContour(),
                    std::string(path) + " " + std::to_string(grid.gridX) + " " + std::to_string(grid.gridY) +
                        " " + std::to_string(grid.gridZ) + " " + contour + " 3");
        std::remove(path);
    }
    return 0;
}
