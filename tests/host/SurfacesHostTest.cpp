// The model's surfaces through the hosted control: shown, coloured and drawn by the automation's Surface
// objects, saved in the model file and read back, and the Connolly surface through a stand-in for its outside
// program (tests/data/surfaces/msroll_standin.py), which a file read never starts.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "compat/registry/Registry.h"
#include "platform/Encodings.h"
#include "tests/host/HostFixture.h"
#include "tests/support/PictureCompare.h"

namespace {

const std::string kSurfaceTestData = std::string(VERANTH_TEST_DATA);

std::string ReadSurfaceFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class SurfacesHost : public HostFixture {
protected:
    SurfacesHost() : HostFixture(VERANTH_CONTROL_LIBRARY) {}
    // The model file GetData printed.
    std::string SavedModel() const {
        const std::string prefix = "GetData \"chemical/x-veranth\" = ";
        const std::string text = out.str();
        const std::size_t at = text.find(prefix);
        if (at == std::string::npos) return {};
        std::string bytes;
        Base64Decode(text.substr(at + prefix.size()), bytes, false);
        return bytes;
    }
    // A page that opens the file by SRC, without the toolbar.
    std::string SrcPage(const std::string& name, const std::string& bytes) {
        return WriteSrcPage(dir_, name, bytes);
    }
};

TEST_F(SurfacesHost, TheSolventSurfaceIsShownSavedAndReadBack) {
    const std::string page =
        SrcPage("caffeine.vrt", ReadSurfaceFile(kSurfaceTestData + "/host/caffeine.vrt"));
    const std::string shown = dir_ + "/shown.png", back = dir_ + "/back.png";
    // Fitted to the window with its surface, as the saved file opens.
    ASSERT_EQ(RunPath(page, {"ShowToolbar=0", "Surfaces.Count", "Surfaces.Item(0).Visible=true",
                             "Surfaces.Item(0).MappingColor=2", "Surfaces.Item(0).DisplayMode=3",
                             "Surfaces.Item(0).Visible", "Surfaces.Current.Resolution", "FitToWindow",
                             "--snapshot", shown, "GetData \"chemical/x-veranth\""}),
              0)
        << err.str();
    EXPECT_NE(out.str().find("Surfaces.Count = 2\n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("Surfaces.Item(0).Visible = true\n"), std::string::npos);
    EXPECT_NE(out.str().find("Surfaces.Current.Resolution = 30\n"), std::string::npos);
    // A translucent surface coloured by element around the caffeine model (looked at).
    picturecompare::ExpectPngMatches(shown, kSurfaceTestData + "/host/surface_solvent.png", 1.0);

    const std::string saved = SavedModel();
    ASSERT_FALSE(saved.empty());
    ASSERT_EQ(RunPath(SrcPage("saved.vrt", saved),
                      {"ShowToolbar=0", "Surfaces.Item(0).Visible", "Surfaces.Item(0).DisplayMode",
                       "Surfaces.Item(0).MappingColor", "Surfaces.Item(1).Visible", "--snapshot", back}),
              0)
        << err.str();
    EXPECT_NE(out.str().find("Surfaces.Item(0).Visible = true\nSurfaces.Item(0).DisplayMode = 3\n"
                             "Surfaces.Item(0).MappingColor = 2\nSurfaces.Item(1).Visible = false\n"),
              std::string::npos)
        << out.str();
    picturecompare::ExpectPngMatches(back, shown, 1.0);
}

// A shown solvent-accessible surface travels through the XML model format: written by GetData with its
// settings and mesh, the document opens with the surface shown as it was, drawn from the stored mesh.
TEST_F(SurfacesHost, TheSolventSurfaceTravelsThroughTheXMLModelFormat) {
    const std::string getXML = "GetData \"chemical/x-vrxml\"";
    const std::string page =
        SrcPage("caffeine.vrt", ReadSurfaceFile(kSurfaceTestData + "/host/caffeine.vrt"));
    const std::string shown = dir_ + "/shown.png", back = dir_ + "/back.png";
    ASSERT_EQ(
        RunPath(page, {"ShowToolbar=0", "Surfaces.Item(0).Visible=true", "Surfaces.Item(0).MappingColor=2",
                       "Surfaces.Item(0).DisplayMode=3", "FitToWindow", "--snapshot", shown, getXML}),
        0)
        << err.str();
    std::string xml = StepAnswer(out.str(), getXML);
    ASSERT_NE(xml.find("molSurfType=\"SolventAccessibleSurface\""), std::string::npos) << xml.substr(0, 400);
    ASSERT_NE(xml.find("<surfaceData"), std::string::npos) << "the mesh is written";
    ASSERT_EQ(RunPath(SrcPage("surface.VrxML", xml),
                      {"ShowToolbar=0", "Surfaces.Item(0).Visible", "Surfaces.Item(0).DisplayMode",
                       "Surfaces.Item(0).MappingColor", "--snapshot", back}),
              0)
        << err.str();
    EXPECT_NE(out.str().find("Surfaces.Item(0).Visible = true\nSurfaces.Item(0).DisplayMode = 3\n"
                             "Surfaces.Item(0).MappingColor = 2\n"),
              std::string::npos)
        << out.str();
    picturecompare::ExpectPngMatches(back, shown, 1.0);
}

TEST_F(SurfacesHost, TheConnollySurfaceRunsItsProgramOnlyOnAShowRequest) {
    // The program's folder as its installer would register it, with the stand-in as MSRoll.exe.
    const std::string folder = dir_ + "/connolly";
    std::filesystem::create_directories(folder);
    const std::string program = folder + "/MSRoll.exe";
    std::ofstream(program) << "#!/bin/sh\nexec /usr/bin/python3 '" << kSurfaceTestData
                           << "/surfaces/msroll_standin.py' \"$@\"\n";
    ::chmod(program.c_str(), 0755);
    // The installer names the folder in the machine's settings.
    const std::string machine = compat::reg::HiveFilePath(compat::reg::Hive::LocalMachine);
    ASSERT_FALSE(machine.empty());
    std::ofstream(machine) << "[Software\\Halvorne\\Connolly]\n\"Installdir\" sz \"" << folder << "\"\n";
    const std::string mark = dir_ + "/ran.txt";
    ::setenv("VERANTH_STANDIN_MARK", mark.c_str(), 1);

    const std::string page =
        SrcPage("caffeine.vrt", ReadSurfaceFile(kSurfaceTestData + "/host/caffeine.vrt"));
    const std::string shown = dir_ + "/connolly.png";
    ASSERT_EQ(RunPath(page, {"ShowToolbar=0", "Surfaces.Item(1).Visible=true", "Surfaces.Item(1).Visible",
                             "FitToWindow", "--snapshot", shown, "GetData \"chemical/x-veranth\""}),
              0)
        << err.str();
    EXPECT_NE(out.str().find("Surfaces.Item(1).Visible = true\n"), std::string::npos) << out.str();
    // Run once, with the probe radius, the fineness of resolution 30 and the files in a private folder.
    const std::string ran = ReadSurfaceFile(mark);
    EXPECT_NE(ran.find("-p 1.400000 -f 0.875000 -m veranth."), std::string::npos) << ran;
    EXPECT_NE(ran.find(".pol"), std::string::npos) << ran;
    picturecompare::ExpectPngMatches(shown, kSurfaceTestData + "/host/surface_connolly.png", 1.0);

    // The saved file shows its stored surface when read, without starting the program.
    const std::string saved = SavedModel();
    std::filesystem::remove(mark);
    const std::string back = dir_ + "/connolly_back.png";
    ASSERT_EQ(RunPath(SrcPage("saved.vrt", saved),
                      {"ShowToolbar=0", "Surfaces.Item(1).Visible", "--snapshot", back}),
              0)
        << err.str();
    EXPECT_NE(out.str().find("Surfaces.Item(1).Visible = true\n"), std::string::npos) << out.str();
    EXPECT_FALSE(std::filesystem::exists(mark)) << "reading a model file started the surface program";
    picturecompare::ExpectPngMatches(back, shown, 1.0);
    ::unsetenv("VERANTH_STANDIN_MARK");
}

// Psi4's water HOMO written as an orbital cube (a negative atom count and the orbital line after the atoms)
// opens as the result's orbital surface, shown; the solvent-accessible surface is shown beside it, and the
// automation lists the model's two surfaces and the result's one surface that has data.
std::string OrbitalCubeOfPsi4Homo() {
    std::string text = ReadSurfaceFile(kSurfaceTestData + "/calc/water_homo.cube");
    std::istringstream in(text);
    std::string out, line;
    for (int n = 0; std::getline(in, line); ++n) {
        if (n == 2) line.replace(line.find('3'), 1, "-3");
        out += line + "\n";
        if (n == 8) out += "    1    5\n"; // after the three atom lines: one orbital, number 5
    }
    return out;
}

TEST_F(SurfacesHost, AnOrbitalCubeShowsItsOrbitalBesideTheSolventSurface) {
    const std::string page = SrcPage("water_homo.cub", OrbitalCubeOfPsi4Homo());
    const std::string shown = dir_ + "/orbital.png";
    ASSERT_EQ(RunPath(page, {"ShowToolbar=0", "Atoms.Count", "Surfaces.Count", "Surfaces.Item(2).Visible",
                             "Surfaces.Item(2).Orbitals.Count", "Surfaces.Item(2).Orbitals.Item(0).Label",
                             "Surfaces.Item(2).Color", "Surfaces.Item(0).Visible=true",
                             "Surfaces.Item(0).DisplayMode=3", "FitToWindow", "--snapshot", shown,
                             "GetData \"chemical/x-veranth\""}),
              0)
        << err.str() << out.str();
    EXPECT_NE(out.str().find(
                  "Atoms.Count = 3\nSurfaces.Count = 3\nSurfaces.Item(2).Visible = true\n"
                  "Surfaces.Item(2).Orbitals.Count = 1\nSurfaces.Item(2).Orbitals.Item(0).Label = Orbital 1\n"
                  "Surfaces.Item(2).Color = 255\n"),
              std::string::npos)
        << out.str();
    // The red and blue lobes of the HOMO inside the translucent solvent surface (looked at).
    picturecompare::ExpectPngMatches(shown, kSurfaceTestData + "/host/surface_orbital.png", 1.0);

    // The saved model keeps the result with its orbital grid and shows both surfaces again as they were.
    const std::string saved = SavedModel();
    ASSERT_FALSE(saved.empty());
    const std::string back = dir_ + "/orbital_back.png";
    ASSERT_EQ(
        RunPath(SrcPage("saved.vrt", saved), {"ShowToolbar=0", "Surfaces.Count", "Surfaces.Item(2).Visible",
                                              "Surfaces.Item(2).Orbitals.Item(0).Label", "--snapshot", back}),
        0)
        << err.str();
    EXPECT_NE(out.str().find("Surfaces.Count = 3\nSurfaces.Item(2).Visible = true\n"
                             "Surfaces.Item(2).Orbitals.Item(0).Label = Orbital 1\n"),
              std::string::npos)
        << out.str();
    picturecompare::ExpectPngMatches(back, shown, 1.0);
}

// A cube named ".cube", as most programs name it, opens as a ".cub" file does, and its header words count in
// any case: Psi4's water density with the header line Gaussian's cube tool writes ("Total SCF Density"),
// and its potential with the kind word in lower case, each open with their grid shown.
TEST_F(SurfacesHost, CubeFilesOpenByEitherNameAndHeaderWordsInAnyCase) {
    const struct {
        const char *name, *source, *header;
    } cases[] = {
        {"water.cube", "/calc/water_density.cube", "Electron density from Total SCF Density"},
        {"WATER.Cube", "/calc/water_density.cube", "density from total scf density"},
        {"water_esp.cube", "/calc/water_potential.cube", "electrostatic potential"},
        {"water_esp.cub", "/calc/water_potential.cube", "Electrostatic Potential"},
    };
    for (const auto& c : cases) {
        std::string text = ReadSurfaceFile(kSurfaceTestData + c.source);
        const std::size_t second = text.find('\n') + 1;
        text.replace(second, text.find('\n', second) - second, c.header);
        ASSERT_EQ(
            RunPath(SrcPage(c.name, text), {"Atoms.Count", "Surfaces.Count", "Surfaces.Item(2).Visible"}), 0)
            << c.name << ": " << err.str();
        EXPECT_NE(out.str().find("Atoms.Count = 3\nSurfaces.Count = 3\nSurfaces.Item(2).Visible = true\n"),
                  std::string::npos)
            << c.name << ": " << out.str();
    }
}

// A surface cut again draws what a first cut draws: the solvent surface at another resolution and back,
// beside the orbital's sheets.
TEST_F(SurfacesHost, ASurfaceCutAgainDrawsAsAFreshCut) {
    const std::string page = SrcPage("water_homo.cub", OrbitalCubeOfPsi4Homo());
    const std::string again = dir_ + "/cut_again.png", fresh = dir_ + "/cut_fresh.png";
    ASSERT_EQ(
        RunPath(page, {"ShowToolbar=0", "Surfaces.Item(0).Visible=true", "Surfaces.Item(0).Resolution=20",
                       "Surfaces.Item(0).Resolution=50", "--snapshot", again}),
        0)
        << err.str();
    ASSERT_EQ(RunPath(page, {"ShowToolbar=0", "Surfaces.Item(0).Resolution=50",
                             "Surfaces.Item(0).Visible=true", "--snapshot", fresh}),
              0)
        << err.str();
    EXPECT_EQ(ReadSurfaceFile(again), ReadSurfaceFile(fresh));
}

// An older model file that keeps its frames opens through the control: the start-up installed the test of
// whether the saved window would show its title bar on this screen (without it the read fails).
TEST_F(SurfacesHost, AnOlderModelFileWithKeptFramesOpens) {
    const std::string page =
        SrcPage("kept_frames.vrt", ReadSurfaceFile(kSurfaceTestData + "/native/caffeine_22348.vrt"));
    ASSERT_EQ(RunPath(page, {"Atoms.Count"}), 0) << err.str();
    EXPECT_NE(out.str().find("Atoms.Count = 24\n"), std::string::npos) << out.str() << err.str();
}

} // namespace
