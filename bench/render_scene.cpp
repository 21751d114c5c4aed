// Scene build and frame time of a large model: 512 copies of the caffeine sample (12,288 atoms) in ball and
// stick, drawn off screen at 600 x 600 through OSMesa (llvmpipe). Prints the build time and the mean of 100
// rotated frames beside the published figures of a WebGL viewer (12,375 atoms built in 0.78 s and rotated
// in 2 ms on 2008 hardware with a GPU), and checks that rotating rebuilds nothing.
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/PartModel.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/standins/CqvTblElement.h"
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
        for (std::string x; f >> x;) w.push_back(x);
        if (w[0] == "atoms") section = 1;
        else if (w[0] == "bonds") section = 2;
        else if (section == 1 && w.size() >= 6) s.atoms.push_back({w[1], Point3D(Number(w[3]), Number(w[4]), Number(w[5]))});
        else if (section == 2 && w.size() >= 3)
            s.bonds.push_back({static_cast<int>(Number(w[0])) - 1, static_cast<int>(Number(w[1])) - 1, static_cast<int>(Number(w[2]))});
    }
    return !s.atoms.empty();
}

} // namespace

int main() {
    Sample sample;
    if (!ReadSample(sample)) {
        std::fprintf(stderr, "render_scene: cannot read the caffeine sample\n");
        return 1;
    }
    StartRendering();
    CqvTblElement::SetRecord({"C", MakeColorRef(144, 144, 144), 0.77});
    CqvTblElement::SetRecord({"N", MakeColorRef(48, 80, 248), 0.70});
    CqvTblElement::SetRecord({"O", MakeColorRef(255, 13, 13), 0.66});
    CqvTblElement::SetRecord({"H", MakeColorRef(255, 255, 255), 0.32});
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
    view.RenderFrame(nullptr, nullptr, nullptr); // context, unit spheres and a first build

    // The scene build alone, in the live context.
    ModelDyn3DObjView* scene = view.GetDyn3DObjView();
    OGLContext* context = view.GetGLPort()->GetDrawingContext();
    context->MakeCurrent(view.GetGLPort()->GetFont());
    constexpr int kBuilds = 3;
    double build = 0;
    for (int i = 0; i < kBuilds; ++i) {
        scene->Invalidate();
        const double start = bench::Now();
        scene->Rebuild(context);
        GL().Finish();
        build += bench::Now() - start;
    }
    build /= kBuilds;

    const int compiledBefore = counter.compiled;
    constexpr int kFrames = 100;
    hv::MatrixTemplate3D<double> turn;
    turn.RotateY(2 * M_PI / kFrames);
    const double start = bench::Now();
    for (int i = 0; i < kFrames; ++i) {
        scene->MultiplyTransform(turn);
        view.RenderFrame(nullptr, nullptr, nullptr);
    }
    const double frame = (bench::Now() - start) / kFrames;
    const int rebuilds = counter.compiled - compiledBefore;
    SetGLApi(nullptr);

    std::printf("model: %zu atoms, %zu bonds, ball and stick, 600 x 600, zoom %.1f\n", model->GetAtoms().size(),
                model->GetBonds().size(), view.zoom);
    bench::Report("scene build (12,288 atoms)", build, 0.78, "WebGL viewer, 2008");
    bench::Report("rotated frame (mean of 100)", frame, 0.002, "WebGL viewer, 2008");
    std::printf("display lists compiled while rotating: %d (target 0)\n", rebuilds);
    std::printf("build ratio %.2f (target at most 1)\n", build / 0.78);
    return rebuilds == 0 ? 0 : 2;
}
