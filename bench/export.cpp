// Export overhead on a large scene: 512 copies of the caffeine sample (12,288 atoms) in ball and stick, in a
// 400 x 300 view. Two jobs, each beside the rendering core alone drawing the same frames off screen:
// - a 4000 x 3000 PNG (the view at 960 dots per inch: capture, crop, encode and write) against one
//   off-screen render of that size;
// - a 301-frame AVI movie (10 frames a second, 12 degrees a second, 30 seconds, at the movie's 48 dots per
//   inch, uncompressed) against 301 off-screen renders of the turned view at 48 dots per inch.
// The sides alternate over two rounds and the best of each is kept; the ratio is the export's overhead.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "BenchSupport.h"
#include "compat/gdi/Gdi.h"
#include "compat/text/Text.h"
#include "compat/ui/HeadlessBackend.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/PartModel.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "parameters/ParameterSet.h"
#include "render/GLModelView.h"
#include "render/ModelDynView.h"
#include "render/RenderStartup.h"
#include "render/export/ModelImage.h"

namespace {

double Number(const std::string& t) {
    double v = 0;
    std::from_chars(t.data(), t.data() + t.size(), v);
    return v;
}

bool LoadScene(PartModel& model) {
    std::ifstream in(std::string(VERANTH_SOURCE_DIR) + "/tests/data/caffeine_rdkit.tsv");
    std::vector<std::pair<std::string, Point3D>> atoms;
    std::vector<std::array<int, 3>> bonds;
    int section = 0;
    for (std::string line; std::getline(in, line);) {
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
            atoms.push_back({w[1], Point3D(Number(w[3]), Number(w[4]), Number(w[5]))});
        else if (section == 2 && w.size() >= 3)
            bonds.push_back({static_cast<int>(Number(w[0])) - 1, static_cast<int>(Number(w[1])) - 1,
                             static_cast<int>(Number(w[2]))});
    }
    if (atoms.empty()) return false;
    constexpr int kSide = 8;
    for (int i = 0; i < kSide * kSide * kSide; ++i) {
        const Point3D shift(10.0 * (i % kSide), 10.0 * (i / kSide % kSide), 10.0 * (i / (kSide * kSide)));
        std::vector<Atom*> made;
        for (const auto& [symbol, p] : atoms) {
            Atom* atom = model.CreateAtom();
            atom->SetSymbol(symbol);
            atom->SetXYZ(p + shift);
            made.push_back(atom);
        }
        for (const auto& b : bonds)
            if (Bond* bond = model.CreateBond(made[b[0]], made[b[1]]); bond && b[2] != 1)
                bond->SetOrder(b[2]);
    }
    if (ModelGroupHierarchy* h = model.GetGroupHierarchy()) {
        h->UpdateFragments();
        h->UpdateBondParents();
    }
    model.UpdateAtomTypeColors(true);
    model.GetDisplayProperties()->displayMode = 1;
    return true;
}

void Line(const char* job, double ours, double core) {
    std::printf("%-34s export %8.3f s   rendering core alone %8.3f s   ratio %.2f\n", job, ours, core,
                core > 0 ? ours / core : 0.0);
}

} // namespace

int main() {
    StartRendering();
    CqvParamters::Initialize(VERANTH_SOURCE_DIR "/data", false, nullptr);
    HVWDocument document;
    if (NewPartModelForView(&document) != 0) return 1;
    auto* model = static_cast<PartModel*>(document.GetModelHolder().model);
    if (!LoadScene(*model)) {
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

    double pngOurs = -1, pngCore = -1, aviOurs = -1, aviCore = -1;
    int width = 0, height = 0;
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
        if (round == 0) {
            ourPng(), corePng(), ourMovie(), coreMovie();
        } else {
            corePng(), ourPng(), coreMovie(), ourMovie();
        }
    }
    std::printf("picture: %d x %d pixels, %ju bytes of PNG; movie: %ju bytes of AVI\n", width, height,
                static_cast<std::uintmax_t>(std::filesystem::file_size(folder / "big.png")),
                static_cast<std::uintmax_t>(std::filesystem::file_size(folder / "turn.avi")));
    Line("PNG of 4000 x 3000 (960 dpi)", pngOurs, pngCore);
    Line("AVI of 301 frames (48 dpi)", aviOurs, aviCore);
    std::filesystem::remove_all(folder);
    return 0;
}
