// Scene build and frame time of a large model: 512 copies of the caffeine sample (12,288 atoms) in ball and
// stick, drawn off screen at 600 x 600 through OSMesa (llvmpipe, on the processor), beside PyMOL (Debian's
// pymol) drawing the same atoms and bonds, written to a Tripos mol2 file, with its own software renderer
// (ray) at the same size. Both sides draw on the processor: ours rasterises OpenGL, PyMOL ray traces. The
// comparisons: the first frame of a fresh scene (our scene build and one frame; PyMOL's representations
// and one ray), and a frame after a turn about y (mean of ours over 100 turns, of PyMOL over 5). The sides
// alternate over two rounds; each prints the atoms and bonds it drew. Also checks that rotating rebuilds
// nothing.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "BenchSupport.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/PartModel.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "parameters/ParameterSet.h"
#include "render/GLDispatch.h"
#include "render/GLModelView.h"
#include "render/ModelDynView.h"
#include "render/OGLContext.h"
#include "render/RenderStartup.h"

namespace {

// Counts the display lists compiled, passing every call on.
class CompileCounter : public GLApi {
public:
    void NewList(GLuint list, GLenum mode) override {
        ++compiled;
        GLApi::NewList(list, mode);
    }
    int compiled = 0;
};

double Number(const std::string& t) {
    double v = 0;
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
}

struct Sample {
    std::vector<std::pair<std::string, Point3D>> atoms;
    std::vector<std::array<int, 3>> bonds;
};

bool ReadSample(Sample& s) {
    std::ifstream in(std::string(VERANTH_SOURCE_DIR) + "/tests/data/caffeine_rdkit.tsv");
    std::string line;
    int section = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream f(line);
        std::vector<std::string> w;
        for (std::string x; f >> x;)
            w.push_back(x);
        if (w[0] == "atoms")
            section = 1;
        else if (w[0] == "bonds")
            section = 2;
        else if (section == 1 && w.size() >= 6)
            s.atoms.push_back({w[1], Point3D(Number(w[3]), Number(w[4]), Number(w[5]))});
        else if (section == 2 && w.size() >= 3)
            s.bonds.push_back({static_cast<int>(Number(w[0])) - 1, static_cast<int>(Number(w[1])) - 1,
                               static_cast<int>(Number(w[2]))});
    }
    return !s.atoms.empty();
}

// The model's atoms and bonds as a Tripos mol2 file for the peer.
bool WriteMol2(const std::string& path, const PartModel& model) {
    std::ofstream out(path);
    const auto& atoms = model.GetAtoms();
    const auto& bonds = model.GetBonds();
    out << "@<TRIPOS>MOLECULE\nscene\n"
        << atoms.size() << ' ' << bonds.size() << " 0 0 0\nSMALL\nNO_CHARGES\n\n";
    out << "@<TRIPOS>ATOM\n";
    std::unordered_map<const Atom*, std::size_t> index;
    for (const Atom* a : atoms) {
        index[a] = index.size() + 1;
        const Point3D p = a->GetXYZ();
        out << index[a] << ' ' << a->GetSymbol() << index[a] << ' ' << p.x << ' ' << p.y << ' ' << p.z << ' '
            << a->GetSymbol() << " 1 SCN 0\n";
    }
    out << "@<TRIPOS>BOND\n";
    std::size_t n = 0;
    for (const Bond* b : bonds)
        out << ++n << ' ' << index[b->GetAtom1()] << ' ' << index[b->GetAtom2()] << ' ' << b->GetOrder()
            << '\n';
    return static_cast<bool>(out);
}

// One round of PyMOL: the first frame (representations built and one ray at 600 x 600) and the mean of 5
// rays after turns of 3.6 degrees about y, measured inside Python without its start-up.
double PyMolRound(const std::string& mol2, double& frame, int& atoms, int& bonds) {
    const std::string script =
        "import time\nfrom pymol import cmd\n"
        "cmd.feedback('disable', 'all', 'everything')\n"
        "t = time.perf_counter()\n"
        "cmd.load('" +
        mol2 +
        "', 'scene')\ncmd.hide('everything')\ncmd.show('sticks')\ncmd.show('spheres')\n"
        "cmd.set('sphere_scale', 0.25)\ncmd.set('stick_radius', 0.1)\ncmd.viewport(600, "
        "600)\ncmd.zoom('scene')\n"
        // Shaded like ours: no shadows, no smoothing of edges.
        "cmd.set('ray_shadows', 0)\ncmd.set('antialias', 0)\n"
        "cmd.ray(600, 600)\nfirst = time.perf_counter() - t\n"
        "t = time.perf_counter()\n"
        "for _ in range(5):\n    cmd.turn('y', 3.6)\n    cmd.ray(600, 600)\n"
        "frame = (time.perf_counter() - t) / 5\n"
        "print(first, frame, cmd.count_atoms('scene'), len(cmd.get_model('scene').bond))\n";
    double first = -1;
    if (!bench::PeerPythonValues(script, first, frame, atoms, bonds)) return -1;
    return first;
}

} // namespace

int main() {
    Sample sample;
    if (!ReadSample(sample)) {
        std::fprintf(stderr, "render_scene: cannot read the caffeine sample\n");
        return 1;
    }
    StartRendering();
    // The control's element table, from the data folder of the sources.
    CqvParamters::Initialize(VERANTH_SOURCE_DIR "/data", false, nullptr);
    HVWDocument document;
    if (NewPartModelForView(&document) != 0) return 1;
    auto* model = static_cast<PartModel*>(document.GetModelHolder().model);
    constexpr int kSide = 8;
    for (int i = 0; i < kSide * kSide * kSide; ++i) {
        const Point3D shift(10.0 * (i % kSide), 10.0 * (i / kSide % kSide), 10.0 * (i / (kSide * kSide)));
        std::vector<Atom*> made;
        for (const auto& [symbol, p] : sample.atoms) {
            Atom* atom = model->CreateAtom();
            atom->SetSymbol(symbol);
            atom->SetXYZ(p + shift);
            made.push_back(atom);
        }
        for (const auto& b : sample.bonds) {
            Bond* bond = model->CreateBond(made[b[0]], made[b[1]]);
            if (bond && b[2] != 1) bond->SetOrder(b[2]);
        }
    }
    if (ModelGroupHierarchy* h = model->GetGroupHierarchy()) {
        h->UpdateFragments();
        h->UpdateBondParents();
    }
    model->UpdateAtomTypeColors(true);
    model->GetDisplayProperties()->displayMode = 1;
    GLModelView view(model);
    view.SetViewSize(600, 600);
    view.CenterOnVisibleFocus();
    view.FitToWindow();

    CompileCounter counter;
    SetGLApi(&counter);
    view.RenderFrame(nullptr, nullptr, nullptr); // context and unit spheres
    ModelDyn3DObjView* scene = view.GetDyn3DObjView();
    OGLContext* context = view.GetGLPort()->GetDrawingContext();
    int rebuilds = 0;
    // One round of ours: the scene built afresh (mean of 3) with one frame, then 100 turned frames.
    auto ourRound = [&](double& frame) {
        constexpr int kBuilds = 3;
        double first = 0;
        for (int i = 0; i < kBuilds; ++i) {
            context->MakeCurrent(view.GetGLPort()->GetFont());
            scene->Invalidate();
            const double start = bench::Now();
            scene->Rebuild(context);
            view.RenderFrame(nullptr, nullptr, nullptr);
            GL().Finish();
            first += bench::Now() - start;
        }
        const int compiledBefore = counter.compiled;
        constexpr int kFrames = 100;
        hv::MatrixTemplate3D<double> turn;
        turn.RotateY(2 * M_PI / kFrames);
        const double start = bench::Now();
        for (int i = 0; i < kFrames; ++i) {
            scene->MultiplyTransform(turn);
            view.RenderFrame(nullptr, nullptr, nullptr);
        }
        frame = (bench::Now() - start) / kFrames;
        rebuilds += counter.compiled - compiledBefore;
        return first / kBuilds;
    };
    const std::string mol2 = (std::filesystem::temp_directory_path() / "veranth_bench_scene.mol2").string();
    const bool peerFile = WriteMol2(mol2, *model);
    double ourFirst = -1, ourFrame = -1, peerFirst = -1, peerFrame = -1;
    int peerAtoms = 0, peerBonds = 0;
    for (int round = 0; round < 2; ++round) {
        auto ours = [&] {
            double frame = 0;
            const double first = ourRound(frame);
            if (ourFirst < 0 || first < ourFirst) ourFirst = first;
            if (ourFrame < 0 || frame < ourFrame) ourFrame = frame;
        };
        auto peer = [&] {
            double frame = -1;
            const double first = peerFile ? PyMolRound(mol2, frame, peerAtoms, peerBonds) : -1;
            if (first >= 0 && (peerFirst < 0 || first < peerFirst)) peerFirst = first;
            if (frame >= 0 && (peerFrame < 0 || frame < peerFrame)) peerFrame = frame;
        };
        if (round == 0)
            ours(), peer();
        else
            peer(), ours();
    }
    SetGLApi(nullptr);
    std::filesystem::remove(mol2);

    std::printf("ours: %zu atoms, %zu bonds, ball and stick, 600 x 600, zoom %.1f (OpenGL on llvmpipe)\n",
                model->GetAtoms().size(), model->GetBonds().size(), view.zoom);
    std::printf("PyMOL: %d atoms, %d bonds, sticks and spheres at a quarter, 600 x 600 (ray)\n", peerAtoms,
                peerBonds);
    bench::Report("first frame of a fresh scene", ourFirst, peerFirst, "PyMOL ray");
    bench::Report("frame after a turn", ourFrame, peerFrame, "PyMOL ray");
    std::printf("display lists compiled while rotating: %d (target 0)\n", rebuilds);
    return rebuilds == 0 ? 0 : 2;
}
