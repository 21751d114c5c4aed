// Export overhead on a large scene: 512 copies of the caffeine sample (12,288 atoms) in ball and stick, in a
// 400 x 300 view. Two jobs, each beside the rendering core alone drawing the same frames off screen:
// - a 4000 x 3000 PNG (the view at 960 dots per inch: capture, crop, encode and write) against one
//   off-screen render of that size;
// - a 301-frame AVI movie (10 frames a second, 12 degrees a second, 30 seconds, at the movie's 48 dots per
//   inch, uncompressed) against 301 off-screen renders of the turned view at 48 dots per inch.
// The sides alternate over two rounds and the best of each is kept; the ratio is the export's overhead.
// Beside them PyMOL (Debian's pymol, in its window on a virtual X server, drawing through OpenGL on llvmpipe
// as ours does) does the same jobs on the same atoms and bonds: a PNG of the same size, and the 301 turned
// frames written as PNG files, which is how it writes a movie (an outside encoder joins them); ours writes
// one uncompressed AVI file, so the movie line compares the frames' drawing and writing, not one format.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "BenchSupport.h"
#include "CaffeineScene.h"
#include "compat/gdi/Gdi.h"
#include "compat/text/Text.h"
#include "compat/ui/HeadlessBackend.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/PartModel.h"
#include "parameters/ParameterSet.h"
#include "render/GLModelView.h"
#include "render/ModelDynView.h"
#include "render/RenderStartup.h"
#include "render/export/ModelImage.h"

namespace {

// PyMOL's side of both jobs, in its window on a virtual X server (drawn through OpenGL on llvmpipe, as
// ours): the scene loaded in a 400 x 300 view as sticks and quarter spheres, then a PNG of width x height
// drawn and written, then `frames` PNG frames of frameWidth x frameHeight, each after a turn of 1.2 degrees
// about y (PyMOL writes a movie as such frames and leaves the joining to an outside encoder). The seconds of
// each job, measured inside PyMOL without its start-up and the load; false when PyMOL could not run.
bool PyMolExport(const std::string& mol2, const std::filesystem::path& folder, int width, int height,
                 int frameWidth, int frameHeight, int frames, double& pngSeconds, double& framesSeconds) {
    const std::string script =
        "import os, time\nfrom pymol import cmd\n"
        "cmd.feedback('disable', 'all', 'everything')\n"
        "cmd.viewport(400, 300)\n"
        "cmd.load('" +
        mol2 +
        "', 'scene')\ncmd.hide('everything')\ncmd.show('sticks')\ncmd.show('spheres')\n"
        "cmd.set('sphere_scale', 0.25)\ncmd.set('stick_radius', 0.1)\ncmd.zoom('scene')\n"
        "cmd.set('antialias', 0)\ncmd.draw()\n"
        "folder = '" +
        folder.string() +
        "'\n"
        "t = time.perf_counter()\n"
        "cmd.png(os.path.join(folder, 'pymol_big.png'), width=" +
        std::to_string(width) + ", height=" + std::to_string(height) +
        ", ray=0)\n"
        "png = time.perf_counter() - t\n"
        "t = time.perf_counter()\n"
        "for i in range(" +
        std::to_string(frames) +
        "):\n"
        "    cmd.turn('y', 1.2)\n"
        "    cmd.png(os.path.join(folder, 'pymol_frame%04d.png' % i), width=" +
        std::to_string(frameWidth) + ", height=" + std::to_string(frameHeight) +
        ", ray=0)\n"
        "movie = time.perf_counter() - t\n"
        "result = '%r %r' % (png, movie)\n";
    return bench::PeerPyMolWindowValues(script, pngSeconds, framesSeconds);
}

void Line(const char* job, double ours, double core, double peer) {
    std::printf("%-34s export %8.3f s   rendering core alone %8.3f s   ratio %.2f\n", job, ours, core,
                core > 0 ? ours / core : 0.0);
    if (peer > 0)
        std::printf("%-34s PyMOL  %8.3f s   ours / PyMOL %.2f\n", "", peer, ours / peer);
    else
        std::printf("%-34s PyMOL  (not available)\n", "");
}

} // namespace

int main() {
    StartRendering();
    CqvParamters::Initialize(VERANTH_SOURCE_DIR "/data", false, nullptr);
    HVWDocument document;
    if (NewPartModelForView(&document) != 0) return 1;
    auto* model = static_cast<PartModel*>(document.GetModelHolder().model);
    if (!bench::LoadCaffeineScene(*model)) {
        std::fprintf(stderr, "export: cannot read the caffeine sample\n");
        return 1;
    }
    GLModelView view(model);
    view.SetViewSize(400, 300);
    view.CenterOnVisibleFocus();
    view.FitToWindow();
    view.RenderFrame(nullptr, nullptr, nullptr);
    std::printf("scene: %zu atoms, %zu bonds, view 400 x 300\n", model->GetAtoms().size(),
                model->GetBonds().size());

    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("veranth-bench-export-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::u16string png = compat::text::Widen((folder / "big.png").string());
    const std::u16string avi = compat::text::Widen((folder / "turn.avi").string());

    double pngOurs = -1, pngCore = -1, aviOurs = -1, aviCore = -1, pngPeer = -1, aviPeer = -1;
    // Our picture's size before the first round, for the peer's picture and frames.
    int width = 0, height = 0;
    {
        ModelImage picture(&view, 960, false, false, false, false, 0, u'Y');
        width = picture.GetWidth();
        height = picture.GetHeight();
    }
    const std::string mol2 = (folder / "scene.mol2").string();
    const bool peerFile = bench::WriteSceneMol2(mol2, *model);
    const auto keep = [](double& best, double t) {
        if (best < 0 || t < best) best = t;
    };
    for (int round = 0; round < 2; ++round) {
        auto ourPng = [&] {
            const double start = bench::Now();
            ModelImage picture(&view, 960, false, false, false, false, 0, u'Y');
            width = picture.GetWidth();
            height = picture.GetHeight();
            if (!picture.SaveToFile(png, 95, u"")) std::fprintf(stderr, "export: the PNG was not written\n");
            keep(pngOurs, bench::Now() - start);
        };
        auto corePng = [&] {
            const double start = bench::Now();
            auto bitmap = view.RenderToDIB(false, 960, nullptr, false);
            keep(pngCore, bench::Now() - start);
        };
        auto ourMovie = [&] {
            // The compression dialog answers its default (uncompressed frames).
            compat::ui::Headless().answers.clear();
            const double start = bench::Now();
            ModelImage movie(&view, 0, false, false, false, false, 0, u'Y');
            if (movie.SaveAVIMovie(avi, 10, 12, 30, u'Y') != 0)
                std::fprintf(stderr, "export: the movie was not written\n");
            keep(aviOurs, bench::Now() - start);
        };
        auto coreMovie = [&] {
            hv::MatrixTemplate3D<double> turn;
            turn.RotateY(1.2 * M_PI / 180);
            const double start = bench::Now();
            for (int i = 0; i < 301; ++i) {
                view.GetMainDynView()->MultiplyTransform(turn);
                auto bitmap = view.RenderToDIB(false, 48, nullptr, false);
            }
            keep(aviCore, bench::Now() - start);
        };
        auto peer = [&] {
            double png = -1, frames = -1;
            if (!peerFile ||
                !PyMolExport(mol2, folder, width, height, width / 20, height / 20, 301, png, frames))
                return;
            keep(pngPeer, png);
            keep(aviPeer, frames);
        };
        if (round == 0) {
            ourPng(), corePng(), ourMovie(), coreMovie(), peer();
        } else {
            peer(), corePng(), ourPng(), coreMovie(), ourMovie();
        }
    }
    std::printf("picture: %d x %d pixels, %ju bytes of PNG; movie: %ju bytes of AVI\n", width, height,
                static_cast<std::uintmax_t>(std::filesystem::file_size(folder / "big.png")),
                static_cast<std::uintmax_t>(std::filesystem::file_size(folder / "turn.avi")));
    std::printf(
        "PyMOL (its window on a virtual X server, OpenGL on llvmpipe): the same atoms and bonds as sticks\n"
        "  and quarter spheres, a PNG of %d x %d, and 301 turned frames of %d x %d written as PNG files\n"
        "  (its movies are such frames joined by an outside encoder): ours writes one uncompressed AVI\n",
        width, height, width / 20, height / 20);
    Line("PNG of 4000 x 3000 (960 dpi)", pngOurs, pngCore, pngPeer);
    Line("AVI of 301 frames (48 dpi)", aviOurs, aviCore, aviPeer);
    std::filesystem::remove_all(folder);
    return 0;
}
