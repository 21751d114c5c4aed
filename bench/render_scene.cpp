// Scene build and frame time of a large model: 512 copies of the caffeine sample (12,288 atoms) in ball and
// stick, drawn off screen at 600 x 600 through OSMesa (llvmpipe, on the processor), beside PyMOL (Debian's
// pymol) drawing the same atoms and bonds, written to a Tripos mol2 file, at the same size, twice: in its
// window on a virtual X server (xvfb-run), where it draws through OpenGL on the same llvmpipe, the same work
// as ours, and without a window, where its pictures are ray traced (another method, kept for reference). The
// comparisons: the first frame of a fresh scene (our scene build and one frame; PyMOL's representations and
// one drawn or traced image), and a frame after a turn about y (mean of ours over 100 turns, of PyMOL drawing
// over 20, tracing over 5). The sides alternate over two rounds; each prints the atoms and bonds it drew.
// Also checks that rotating rebuilds nothing.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "CaffeineScene.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/PartModel.h"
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

// One round of PyMOL in its window on a virtual X server, drawing through OpenGL as ours does: the first
// frame (representations built and one drawn image at 600 x 600) and the mean of 20 drawn images after
// turns of 3.6 degrees about y, measured inside PyMOL without its start-up.
double PyMolDrawRound(const std::string& mol2, double& frame) {
    const std::string script =
        "import time\nfrom pymol import cmd\n"
        "cmd.feedback('disable', 'all', 'everything')\n"
        "cmd.viewport(600, 600)\n"
        "t = time.perf_counter()\n"
        "cmd.load('" +
        mol2 +
        "', 'scene')\ncmd.hide('everything')\ncmd.show('sticks')\ncmd.show('spheres')\n"
        "cmd.set('sphere_scale', 0.25)\ncmd.set('stick_radius', 0.1)\ncmd.zoom('scene')\n"
        "cmd.set('antialias', 0)\n"
        "cmd.draw(600, 600)\nfirst = time.perf_counter() - t\n"
        "t = time.perf_counter()\n"
        "for _ in range(20):\n    cmd.turn('y', 3.6)\n    cmd.draw(600, 600)\n"
        "frame = (time.perf_counter() - t) / 20\n"
        "result = '%r %r' % (first, frame)\n";
    double first = -1;
    if (!bench::PeerPyMolWindowValues(script, first, frame)) return -1;
    return first;
}

} // namespace

int main() {
    StartRendering();
    // The control's element table, from the data folder of the sources.
    CqvParamters::Initialize(VERANTH_SOURCE_DIR "/data", false, nullptr);
    HVWDocument document;
    if (NewPartModelForView(&document) != 0) return 1;
    auto* model = static_cast<PartModel*>(document.GetModelHolder().model);
    if (!bench::LoadCaffeineScene(*model)) {
        std::fprintf(stderr, "render_scene: cannot read the caffeine sample\n");
        return 1;
    }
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
    const bool peerFile = bench::WriteSceneMol2(mol2, *model);
    double ourFirst = -1, ourFrame = -1, peerFirst = -1, peerFrame = -1, drawnFirst = -1, drawnFrame = -1;
    int peerAtoms = 0, peerBonds = 0;
    for (int round = 0; round < 2; ++round) {
        auto ours = [&] {
            double frame = 0;
            const double first = ourRound(frame);
            if (ourFirst < 0 || first < ourFirst) ourFirst = first;
            if (ourFrame < 0 || frame < ourFrame) ourFrame = frame;
        };
        auto keep = [](double value, double& best) {
            if (value >= 0 && (best < 0 || value < best)) best = value;
        };
        auto peer = [&] {
            double frame = -1;
            keep(peerFile ? PyMolRound(mol2, frame, peerAtoms, peerBonds) : -1, peerFirst);
            keep(frame, peerFrame);
        };
        auto peerDrawn = [&] {
            double frame = -1;
            keep(peerFile ? PyMolDrawRound(mol2, frame) : -1, drawnFirst);
            keep(frame, drawnFrame);
        };
        if (round == 0)
            ours(), peerDrawn(), peer();
        else
            peer(), peerDrawn(), ours();
    }
    SetGLApi(nullptr);
    std::filesystem::remove(mol2);

    std::printf("ours: %zu atoms, %zu bonds, ball and stick, 600 x 600, zoom %.1f (OpenGL on llvmpipe)\n",
                model->GetAtoms().size(), model->GetBonds().size(), view.zoom);
    std::printf("PyMOL: %d atoms, %d bonds, sticks and spheres at a quarter, 600 x 600, drawn in its window\n"
                "  on a virtual X server through OpenGL (llvmpipe, the same work as ours), and ray traced\n"
                "  without a window (another method: its own ray tracer)\n",
                peerAtoms, peerBonds);
    bench::Report("first frame of a fresh scene", ourFirst, drawnFirst, "PyMOL OpenGL");
    bench::Report("frame after a turn", ourFrame, drawnFrame, "PyMOL OpenGL");
    bench::Report("first frame of a fresh scene", ourFirst, peerFirst, "PyMOL ray");
    bench::Report("frame after a turn", ourFrame, peerFrame, "PyMOL ray");
    std::printf("display lists compiled while rotating: %d (target 0)\n", rebuilds);
    return rebuilds == 0 ? 0 : 2;
}
