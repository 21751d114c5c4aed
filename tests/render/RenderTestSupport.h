// Models and frames for the rendering tests: caffeine from the shared RDKit geometry, element colours and
// radii for the elements it holds, a view of a given size, the frame's picture and pixel statistics.
#pragma once

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "compat/gdi/Gdi.h"
#include "compat/imaging/Image.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/PartModel.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "parameters/ParameterSet.h"
#include "render/DrawingPort.h"
#include "render/GLDispatch.h"
#include "render/GLModelView.h"
#include "render/ModelDynView.h"
#include "render/RenderStartup.h"
#include "tests/support/ScopedParameterTables.h"
#include "tests/support/ScratchRegistry.h"

namespace rendertest {

inline double Number(const std::string& text) {
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
}

// Colours and covalent radii of the elements of the fixtures, for the rest of the test program.
inline void InstallElements(const std::string& carbonColour = "#909090") {
    static ScopedParameterTables tables;
    tables.InstallElements({{"C", "0.77", carbonColour, "6"},
                            {"N", "0.70", "#3050F8", "7"},
                            {"O", "0.66", "#FF0D0D", "8"},
                            {"H", "0.32", "#FFFFFF", "1"}});
}

struct TableAtom {
    std::string symbol;
    Point3D position;
};
struct TableBond {
    int a = 0, b = 0, order = 1;
};

// The atom and bond table of tests/data/caffeine_rdkit.tsv.
inline bool ReadCaffeineTable(std::vector<TableAtom>& atoms, std::vector<TableBond>& bonds) {
    std::ifstream in(std::string(VERANTH_TEST_DATA) + "/caffeine_rdkit.tsv");
    if (!in) return false;
    std::string line;
    enum { kNone, kAtoms, kBonds } section = kNone;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::vector<std::string> f;
        for (std::string w; fields >> w;)
            f.push_back(w);
        if (f[0] == "atoms") {
            section = kAtoms;
        } else if (f[0] == "bonds") {
            section = kBonds;
        } else if (section == kAtoms && f.size() >= 6) {
            atoms.push_back({f[1], Point3D(Number(f[3]), Number(f[4]), Number(f[5]))});
        } else if (section == kBonds && f.size() >= 3) {
            bonds.push_back({static_cast<int>(Number(f[0])) - 1, static_cast<int>(Number(f[1])) - 1,
                             static_cast<int>(Number(f[2]))});
        }
    }
    return !atoms.empty();
}

// A model and its view with a GL child window of the given size.
class Scene {
public:
    explicit Scene(int size = 400) {
        InstallElements();
        EXPECT_EQ(NewPartModelForView(&document), 0);
        model = static_cast<PartModel*>(document.GetModelHolder().model);
        view = std::make_unique<GLModelView>(model);
        view->SetViewSize(size, size);
        view->zoom = 30.0;
    }
    ~Scene() {
        view.reset();
        document.Close(); // frees the model
        ResetPortStack();
    }

    Atom* AddAtom(const std::string& symbol, const Point3D& p) {
        Atom* atom = model->CreateAtom();
        atom->SetSymbol(symbol);
        atom->SetXYZ(p);
        atom->SetSerialNumber(static_cast<int>(model->GetAtoms().size()));
        return atom;
    }
    Bond* AddBond(Atom* a, Atom* b, int order) {
        Bond* bond = model->CreateBond(a, b);
        if (bond && order != 1) bond->SetOrder(order);
        return bond;
    }
    void LoadCaffeine() {
        std::vector<TableAtom> atoms;
        std::vector<TableBond> bonds;
        ASSERT_TRUE(ReadCaffeineTable(atoms, bonds));
        std::vector<Atom*> made;
        for (const TableAtom& a : atoms)
            made.push_back(AddAtom(a.symbol, a.position));
        for (const TableBond& b : bonds)
            AddBond(made.at(b.a), made.at(b.b), b.order);
        Finish();
    }
    // Fragments, colours and radii as the model keeps them after a load.
    void Finish() {
        if (ModelGroupHierarchy* h = model->GetGroupHierarchy()) {
            h->UpdateFragments();
            h->UpdateBondParents();
        }
        model->UpdateAtomTypeColors(true);
    }
    void SetMode(int mode) {
        model->GetDisplayProperties()->displayMode = static_cast<std::int8_t>(mode);
        view->InvalidateDynViews();
    }
    // Centred and fitted, then one frame.
    void Fit() {
        view->CenterOnVisibleFocus();
        view->FitToWindow();
    }
    void Render() { view->RenderFrame(nullptr, nullptr, nullptr); }
    const compat::gdi::Bitmap& Picture() { return view->GetGLWindow().GetWindow()->image; }

    HVWDocument document;
    PartModel* model = nullptr;
    std::unique_ptr<GLModelView> view;
};

// Pixels whose red, green or blue differ by more than the fuzz (a fraction of 255).
inline std::int64_t DifferentPixels(const compat::gdi::Bitmap& a, const compat::gdi::Bitmap& b,
                                    double fuzz = 0.10) {
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return static_cast<std::int64_t>(a.Width()) * a.Height();
    std::int64_t n = 0;
    const int limit = static_cast<int>(fuzz * 255);
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            const auto p = a.GetPixel(x, y), q = b.GetPixel(x, y);
            if (std::abs(compat::gdi::RedOf(p) - compat::gdi::RedOf(q)) > limit ||
                std::abs(compat::gdi::GreenOf(p) - compat::gdi::GreenOf(q)) > limit ||
                std::abs(compat::gdi::BlueOf(p) - compat::gdi::BlueOf(q)) > limit)
                ++n;
        }
    return n;
}

inline std::string ReferencePath(const std::string& name) {
    return std::string(VERANTH_TEST_DATA) + "/render/" + name + ".png";
}

// Compares the picture with its reference PNG (at most 0.5 % of pixels off by more than 10 %); with
// VERANTH_WRITE_REFERENCES set the picture becomes the reference instead.
inline void ExpectMatchesReference(const compat::gdi::Bitmap& picture, const std::string& name) {
    compat::imaging::Image image;
    if (std::getenv("VERANTH_WRITE_REFERENCES")) {
        ASSERT_TRUE(image.CreateFromBitmap(picture));
        ASSERT_TRUE(image.Save(ReferencePath(name), compat::imaging::kFormatPng));
        return;
    }
    ASSERT_TRUE(image.Load(ReferencePath(name), compat::imaging::kFormatPng)) << name;
    compat::gdi::Bitmap reference;
    image.ToBitmap(reference);
    const std::int64_t total = static_cast<std::int64_t>(picture.Width()) * picture.Height();
    const std::int64_t off = DifferentPixels(picture, reference);
    EXPECT_LE(off * 200, total) << name << ": " << off << " of " << total << " pixels differ";
}

class RenderTest : public ScratchRegistryTest {
protected:
    void SetUp() override {
        ScratchRegistryTest::SetUp();
        StartRendering();
    }
    void TearDown() override {
        ResetPortStack();
        ScratchRegistryTest::TearDown();
    }
};

// A test whose GL calls are recorded and swallowed, so that it needs no GL context.
class RecordingTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        gl.forward = false;
        SetGLApi(&gl);
    }
    void TearDown() override {
        SetGLApi(nullptr);
        RenderTest::TearDown();
    }
    RecordingGLApi gl;
};

} // namespace rendertest
