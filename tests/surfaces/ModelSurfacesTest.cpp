#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "compat/clock/Clock.h"
#include "compat/registry/Registry.h"
#include "compat/ui/HeadlessBackend.h"
#include "compat/ui/ModelessDialog.h"
#include "grids/ColorRamp.h"
#include "model/containers/ConnectionTable.h"
#include "model/containers/HVWStatus.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "model/records/Compound.h"
#include "platform/FileIO.h"
#include "platform/FourCC.h"
#include "platform/StorageRecord.h"
#include "surfaces/ModelSurfaces.h"
#include "surfaces/SurfaceServices.h"

namespace {

class ModelSurfacesTest : public ::testing::Test {
protected:
    void SetUp() override {
        compat::ui::Headless().Reset();
        InstallSurfaceServices();
    }
    Atom* Add(ViewableModel& m, Point3D at) {
        Atom* atom = m.CreateAtom();
        atom->SetSymbol("C");
        atom->SetXYZ(at);
        // The box of the grid widens each atom by its cached (drawing) radius.
        SetCachedAtomRadius(*atom, atom->GetTypeRadius());
        return atom;
    }
    static ModelSurfaces& Surfaces(ViewableModel& m) { return *GetModelSurfaces(m); }
};

// The mean distance of the mesh's vertices from a point.
double MeanRadius(const SurfaceMesh& mesh, const Point3D& centre) {
    double sum = 0;
    for (const Point3D& p : mesh.vertices)
        sum += std::sqrt(p.SquaredDistanceTo(centre));
    return mesh.vertices.empty() ? 0 : sum / mesh.vertices.size();
}

TEST_F(ModelSurfacesTest, AnIsolatedAtomsSurfaceLiesBetweenItsRadiusAndTheProbeRadius) {
    ViewableModel model;
    Add(model, {1, 2, 3});
    SolventAccessSurface& s = Surfaces(model).GetSolventSurface();
    ASSERT_TRUE(s.SetResolution(100));
    ASSERT_TRUE(s.SetVisible(true));
    EXPECT_TRUE(s.IsShown());
    const SurfaceMesh* mesh = s.GetMesh(0);
    ASSERT_TRUE(mesh && !mesh->vertices.empty());
    // At the square root of (R^2 + r^2) / 2, R the radius r plus the probe radius.
    const double r = model.GetAtoms()[0]->GetTypeRadius(), R = r + 1.4;
    const double expected = std::sqrt((R * R + r * r) / 2);

    EXPECT_NEAR(MeanRadius(*mesh, {1, 2, 3}), expected, 0.03);
    EXPECT_EQ(s.GetGrid().allocX, 100);

    // Probe radius 0: 100 inside, 0 outside, the surface half-way between grid points at the radius.
    s.SetProbeRadius(0.0);
    EXPECT_NEAR(MeanRadius(*s.GetMesh(0), {1, 2, 3}), r, 0.06);
    // Resolution 1: one point per axis, no cells; excluded atoms enlarge the box but leave no mark.
    s.SetResolution(1);
    EXPECT_TRUE(s.GetMesh(0)->vertices.empty());
    EXPECT_FALSE(s.SetResolution(0));
    EXPECT_FALSE(s.SetResolution(101));
}

TEST_F(ModelSurfacesTest, ParameterChangesAreUndoableAndUnchangedValuesRecordNothing) {
    ViewableModel model;
    Add(model, {0, 0, 0});
    SolventAccessSurface& s = Surfaces(model).GetSolventSurface();
    UndoRedoSys3D& undo = model.GetUndoSystem();
    undo.BeginCommand("Change Surface Color");
    s.SetColor(s.GetColor(false), false, true);
    EXPECT_EQ(undo.GetOpenActionCount(), 0u);
    s.SetColor(RGBColorRef(10, 20, 30), false, true);
    s.SetColorMapping(IVeranthSurface::kElementColors, true);
    s.GetColorRamp().spectrum = 2;
    undo.EndCommand(false);
    undo.Undo(1);
    EXPECT_EQ(s.GetColor(false), RGBColorRef(255, 255, 255));
    EXPECT_EQ(s.GetColorMapping(), 0);
    EXPECT_EQ(s.GetColorRamp().spectrum, 2) << "the ramp is not part of the snapshot";
    undo.Redo(1);
    EXPECT_EQ(s.GetColor(false), RGBColorRef(10, 20, 30));

    s.SetOpacity(1.0, false);
    EXPECT_EQ(s.GetDisplayMode(), IVeranthSurface::kSolid);
    s.SetOpacity(0.3, false);
    EXPECT_EQ(s.GetDisplayMode(), IVeranthSurface::kTranslucent);
    EXPECT_EQ(s.GetOpacity(), 0.3);
    s.SetDisplayMode(IVeranthSurface::kSolid);
    EXPECT_EQ(s.GetOpacity(), 1.0);
    s.SetDisplayMode(1);
    EXPECT_TRUE(s.IsVisible());
    s.SetDisplayMode(0);
    EXPECT_FALSE(s.IsVisible());
}

TEST_F(ModelSurfacesTest, ColouringByElementAndPotential) {
    ViewableModel model;
    Add(model, {0, 0, 0});
    SolventAccessSurface& s = Surfaces(model).GetSolventSurface();
    // Monochrome leaves the uniform colour.
    s.SetVisible(true);
    EXPECT_FALSE(s.GetMesh(0)->vertexColorsInUse);
    // The potential of one atom of charge 1 two angstrom from a vertex: 207.5 / 4 = 51.875, above the range:
    // red.
    AtomProperty<Atom*, double>* column = nullptr;
    {
        auto* created = model.GetAtomProperties().CreateProperty(11);
        ASSERT_TRUE(created);
        created->name = "charge";
        created->SetValueText(model.GetAtoms()[0], "1");
        column = static_cast<AtomProperty<Atom*, double>*>(created);
    }
    (void)column;
    s.GetColorRamp().propertyName = "charge";
    SurfaceMesh mesh;
    mesh.AddVertex({2, 0, 0}, {1, 0, 0});
    s.SetColorMapping(IVeranthSurface::kPotential, false);
    ASSERT_TRUE(s.ColorMesh(mesh));
    EXPECT_EQ(mesh.vertexColors[0], (ColorRGBAf{1, 0, 0, 1}));
    // Without the property every vertex is white; code 6 keeps the uniform colour.
    s.GetColorRamp().propertyName = "none";
    ASSERT_TRUE(s.ColorMesh(mesh));
    EXPECT_EQ(mesh.vertexColors[0], (ColorRGBAf{1, 1, 1, 1}));
    s.SetColorMapping(IVeranthSurface::kAtomProperty, false);
    ASSERT_TRUE(s.ColorMesh(mesh));
    EXPECT_FALSE(mesh.vertexColorsInUse);
    s.SetColorMapping(IVeranthSurface::kMonochrome, false);
    EXPECT_FALSE(s.ColorMesh(mesh));
}

// A ramp's range typed in or read from a file may hold ends that are no finite numbers; every colour then
// is one of the spectrum's own, never one made from a value that is no number.
TEST(ColorRampRange, EndsThatAreNoFiniteNumbersGiveTheSpectrumsOwnColours) {
    const double nan = std::nan(""), inf = HUGE_VAL;
    const std::set<std::uint32_t> stops = {RGBColorRef(0, 0, 255),   RGBColorRef(255, 255, 255),
                                           RGBColorRef(255, 0, 0),   RGBColorRef(128, 0, 255),
                                           RGBColorRef(0, 255, 255), RGBColorRef(0, 255, 0),
                                           RGBColorRef(255, 255, 0)};
    const std::pair<double, double> ranges[] = {{nan, 1}, {0, nan}, {-inf, inf}, {inf, inf}, {nan, nan}};
    for (std::int32_t spectrum : {ColorRamp::kBlueWhiteRed, ColorRamp::kSixColour})
        for (const auto& [low, high] : ranges)
            for (double value : {-1e300, 0.5, nan, inf}) {
                ColorRamp ramp;
                ramp.spectrum = spectrum;
                ramp.minimum = low;
                ramp.maximum = high;
                EXPECT_TRUE(stops.count(ramp.GetColor(value)))
                    << "spectrum " << spectrum << " range " << low << ".." << high << " value " << value;
            }
    EXPECT_EQ(InterpolateColor(0.5, 0, nan, RGBColorRef(1, 2, 3), RGBColorRef(200, 200, 200)),
              RGBColorRef(1, 2, 3));
}

std::string Chunk(const Compound& c, const char (&tag)[5]) {
    std::string bytes;
    c.GetChunkData(MakeFourCC(tag), bytes);
    return bytes;
}

TEST_F(ModelSurfacesTest, StoredChunksRoundTripAndDamagedOnesFail) {
    ViewableModel model;
    Add(model, {0, 0, 0});
    ModelSurfaces& surfaces = Surfaces(model);
    Compound hidden;
    ASSERT_EQ(surfaces.SaveParameters(hidden), 0);
    ASSERT_EQ(surfaces.SaveGeometry(hidden), 0);
    EXPECT_TRUE(hidden.HasChunk(SolventParameterTag()) && hidden.HasChunk(ConnollyParameterTag()));
    EXPECT_FALSE(hidden.HasChunk(SolventGeometryTag()) || hidden.HasChunk(ConnollyGeometryTag()));

    SolventAccessSurface& s = surfaces.GetSolventSurface();
    s.SetProbeRadius(1.1);
    s.SetColor(RGBColorRef(255, 0, 0), false, false);
    s.SetVisible(true);
    Compound shown;
    ASSERT_EQ(surfaces.SaveParameters(shown), 0);
    ASSERT_EQ(surfaces.SaveGeometry(shown), 0);
    ASSERT_TRUE(shown.HasChunk(SolventGeometryTag()));

    ViewableModel other;
    Add(other, {0, 0, 0});
    ModelSurfaces& back = Surfaces(other);
    ASSERT_EQ(back.LoadParameters(shown), 0);
    ASSERT_EQ(back.LoadGeometry(shown), 0);
    EXPECT_TRUE(back.GetSolventSurface().IsShown());
    EXPECT_NEAR(back.GetSolventSurface().GetProbeRadius(), 1.1, 1e-6);
    EXPECT_EQ(back.GetSolventSurface().GetColor(false), RGBColorRef(255, 0, 0));
    EXPECT_EQ(back.GetSolventSurface().GetMesh(0)->vertices.size(), s.GetMesh(0)->vertices.size());

    // A parameter record that ends after the probe radius hides the surface and makes colour 1 black.
    Compound shortRecord;
    shortRecord.SetChunkData(SolventParameterTag(), Chunk(shown, "pSAP").substr(0, 20));
    ASSERT_EQ(back.LoadParameters(shortRecord), 0);
    EXPECT_FALSE(back.GetSolventSurface().IsVisible());
    EXPECT_EQ(back.GetSolventSurface().GetColor(false), RGBColorRef(0, 0, 0));
    // Every cut of the stored forms fails or reads a prefix; none crashes or allocates by a damaged count.
    for (const char* tag : {"pSAP", "pSAS"}) {
        const std::string whole = Chunk(shown, tag[3] == 'P' ? "pSAP" : "pSAS");
        for (std::size_t cut = 0; cut < whole.size(); ++cut) {
            Compound c;
            c.SetChunkData(MakeFourCC(tag[3] == 'P' ? "pSAP" : "pSAS"), whole.substr(0, cut));
            if (tag[3] == 'P')
                back.LoadParameters(c);
            else
                EXPECT_NE(back.LoadGeometry(c), 0) << cut;
        }
    }
}

// A stand-in for the outside surface program: writes a tetrahedron (or what the test asks) as its output.
class ConnollyProgram {
public:
    explicit ConnollyProgram(const std::string& output) {
        char folder[] = "/tmp/veranth-msroll-XXXXXX";
        dir_ = mkdtemp(folder);
        const std::string program = dir_ + "/MSRoll.exe";
        std::ofstream(program) << "#!/bin/sh\n# the output file follows -t\nwhile [ $# -gt 1 ]; do\n"
                                  "  if [ \"$1\" = -t ]; then out=\"$2\"; fi\n  shift\ndone\n"
                                  "echo \"$PWD\" > "
                               << dir_ << "/ran\ncat > \"$out\" <<'EOF'\n"
                               << output << "\nEOF\n";
        chmod(program.c_str(), 0755);
        setenv("VERANTH_REGISTRY_DIR", dir_.c_str(), 1);
        // The installer's setting is the machine's.
        std::ofstream(dir_ + "/HKLM.reg.txt")
            << "[Software\\Halvorne\\Connolly]\n\"Installdir\" sz \"" << dir_ << "\"\n";
        ConnollySurface::ResetProgramLookup();
    }
    ~ConnollyProgram() {
        ConnollySurface::ResetProgramLookup();
        std::string cmd = "rm -rf '" + dir_ + "'";
        (void)std::system(cmd.c_str());
    }
    bool Ran() const { return access((dir_ + "/ran").c_str(), F_OK) == 0; }
    // The same folder named by the user's settings instead of the machine's.
    void NameInUserSettingsOnly() {
        unlink((dir_ + "/HKLM.reg.txt").c_str());
        compat::reg::Key key;
        compat::reg::CreateKey(compat::reg::Hive::CurrentUser, u"Software\\Halvorne\\Connolly", key);
        std::string bytes;
        for (char c : dir_)
            bytes += {c, '\0'};
        bytes += std::string(2, '\0');
        compat::reg::SetValue(key, u"Installdir", compat::reg::kTypeSz, bytes.data(), bytes.size());
        ConnollySurface::ResetProgramLookup();
    }
    // Makes the program one that does nothing for a long time.
    void NeverEnds() { std::ofstream(dir_ + "/MSRoll.exe") << "#!/bin/sh\nexec sleep 300\n"; }
    // Makes the program one that fails with the exit status, or a file that cannot be started at all.
    void ExitsWith(int status) {
        std::ofstream(dir_ + "/MSRoll.exe") << "#!/bin/sh\nexit " << status << "\n";
    }
    void CannotStart() { std::ofstream(dir_ + "/MSRoll.exe") << "#!/nonexistent/interpreter\n"; }
    void Forget() { unlink((dir_ + "/ran").c_str()); }

private:
    std::string dir_;
};

const char* kTetrahedron =
    "4 6 4\n"
    "0 0 0 -1 -1 -1 0 0 0 0 0 0\n1 0 0 1 0 0 0 0 0 0 0 0\n0 1 0 0 1 0 0 0 0 0 0 0\n0 0 1 0 0 1 0 0 0 0 0 0\n"
    "1 1 2 0 0\n2 1 3 0 0\n3 1 4 0 0\n4 2 3 0 0\n5 2 4 0 0\n6 3 4 0 0\n"
    "1 0 0 1 3 2 0 0 0\n2 0 0 1 2 4 0 0 0\n3 0 0 1 4 3 0 0 0\n4 0 0 2 3 4 0 0 0\n";

TEST_F(ModelSurfacesTest, TheConnollySurfaceRunsTheProgramOnlyWhenShown) {
    {
        ConnollyProgram user(kTetrahedron);
        user.NameInUserSettingsOnly();
        EXPECT_FALSE(ConnollySurface::IsProgramAvailable()) << "only the machine's setting names the program";
    }
    ConnollyProgram program(kTetrahedron);
    ASSERT_TRUE(ConnollySurface::IsProgramAvailable());
    ViewableModel model;
    Add(model, {0, 0, 0});
    ModelSurfaces& surfaces = Surfaces(model);
    ConnollySurface& c = surfaces.GetConnollySurface();
    ASSERT_TRUE(c.SetVisible(true));
    EXPECT_TRUE(program.Ran());
    EXPECT_EQ(c.GetSurfaceMesh().GetVertexCount(), 4);
    EXPECT_EQ(c.GetSurfaceMesh().indices, (std::vector<std::int32_t>{0, 2, 1, 0, 1, 3, 0, 3, 2, 1, 2, 3}));

    // Saved shown and read into another model: the stored mesh is shown, the program does not run.
    Compound stored;
    ASSERT_EQ(surfaces.SaveParameters(stored), 0);
    ASSERT_EQ(surfaces.SaveGeometry(stored), 0);
    program.Forget();
    ViewableModel other;
    Add(other, {0, 0, 0});
    ModelSurfaces& back = Surfaces(other);
    ASSERT_EQ(back.LoadParameters(stored), 0);
    ASSERT_EQ(back.LoadGeometry(stored), 0);
    EXPECT_FALSE(program.Ran()) << "reading a file never starts the outside program";
    EXPECT_TRUE(back.GetConnollySurface().IsShown());
    EXPECT_EQ(back.GetConnollySurface().GetSurfaceMesh().indices.size(), 12u);
}

// A program that cannot be started and one that starts and fails are told apart in the message shown.
TEST_F(ModelSurfacesTest, TheMessageSaysWhetherTheProgramStartedBeforeItFailed) {
    struct Case {
        int exitStatus; // -1: the file cannot be started
        const char16_t* says;
    } cases[] = {
        {-1, u"There was a problem launching MSRoll."},
        {3, u"MSRoll started but ended with exit status 3."},
    };
    for (const Case& c : cases) {
        ConnollyProgram program(kTetrahedron);
        if (c.exitStatus < 0)
            program.CannotStart();
        else
            program.ExitsWith(c.exitStatus);
        compat::ui::Headless().Reset();
        ViewableModel model;
        Add(model, {0, 0, 0});
        EXPECT_FALSE(Surfaces(model).GetConnollySurface().SetVisible(true));
        ASSERT_EQ(compat::ui::Headless().messageBoxes.size(), 1u) << c.exitStatus;
        EXPECT_EQ(compat::ui::Headless().messageBoxes[0].request.text, c.says);
    }
}

TEST_F(ModelSurfacesTest, ProgramOutputIsCheckedAndTheWaitCanEnd) {
    SurfaceMesh mesh;
    EXPECT_TRUE(ReadConnollyOutput(kTetrahedron, mesh));
    std::string text = kTetrahedron;
    EXPECT_FALSE(ReadConnollyOutput(text.substr(0, text.size() - 10), mesh)) << "faces end early";
    std::string bad = text;
    bad.replace(bad.rfind("2 3 4"), 5, "2 3 9");
    EXPECT_FALSE(ReadConnollyOutput(bad, mesh)) << "a face names vertex 9 of 4";
    EXPECT_FALSE(ReadConnollyOutput("1000000000 0 0\n", mesh)) << "a count the text cannot hold";
    EXPECT_FALSE(ReadConnollyOutput("-1 0 0\n", mesh));

    // A program that never ends is stopped at the time limit; the surface stays hidden.
    ConnollyProgram program(kTetrahedron);
    ConnollySurface::SetRunner(
        [](const ConnollyProgramRun& run, const std::function<bool()>& stop, std::string& m) {
            (void)run;
            (void)stop;
            m = "the surface program took too long";
            return 1;
        });
    ViewableModel model;
    Add(model, {0, 0, 0});
    EXPECT_FALSE(Surfaces(model).GetConnollySurface().SetVisible(true));
    EXPECT_FALSE(Surfaces(model).GetConnollySurface().IsVisible());
    ConnollySurface::SetRunner(nullptr);

    // The real wait: the status window shows after its delay, and its Stop, pressed during the wait, ends the
    // program; nothing is shown and no error box appears.
    program.NeverEnds();
    compat::clock::ManualSource clock;
    compat::clock::ScopedSource scoped(clock);
    int slices = 0;
    bool shownBeforeDelay = false;
    ConnollySurface::SetStopQuestion([&] {
        HVWStatus* status = HVWStatus::GetTop();
        if (!status) return false;
        ++slices;
        if (slices == 1) {
            shownBeforeDelay = status->GetWindow() != nullptr;
            clock.steadyMs += HVWStatus::kShowDelayMs + 1;
        }
        if (slices == 3 && status->GetWindow()) {
            EXPECT_TRUE(status->GetWindow()->IsVisible());
            EXPECT_EQ(status->GetWindow()->Caption(), u"Computation");
            EXPECT_EQ(status->GetWindow()->FindControl(HVWStatus::kTextControl)->text,
                      u"Computing Surface...");
            status->GetWindow()->Press(2);
        }
        return false;
    });
    compat::ui::Headless().Reset();
    EXPECT_FALSE(Surfaces(model).GetConnollySurface().SetVisible(true));
    EXPECT_FALSE(shownBeforeDelay);
    EXPECT_EQ(slices, 3) << "the wait ended at the Stop";
    EXPECT_TRUE(compat::ui::Headless().messageBoxes.empty());
    EXPECT_EQ(HVWStatus::GetTop(), nullptr);
    EXPECT_TRUE(compat::ui::ModelessDialogs().empty()) << "the window is gone with the wait";
    ConnollySurface::SetStopQuestion(nullptr);
}

} // namespace
