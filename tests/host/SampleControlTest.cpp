// The host with the control module itself (libveranthctl.so) on the real sample file: the sample page's
// picture against the rendering reference, a scripted session with its pictures, page keys and bad input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "chemcore/objects/mkSet.h"
#include "compat/clock/Clock.h"
#include "compat/ui/HeadlessBackend.h"
#include "compat/ui/Timers.h"
#include "fileio/FilterReadWrite.h"
#include "fileio/HVWFilter.h"
#include "fileio/VrtFilter.h"
#include "host/Host.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelGroup.h"
#include "model/records/ESCalcResults.h"
#include "platform/Encodings.h"
#include "platform/FileIO.h"
#include "tests/host/HostFixture.h"
#include "tests/support/PictureCompare.h"

namespace {

const std::string kData = std::string(VERANTH_TEST_DATA);
const std::string kPages = kData + "/host/";
const std::string kSamples = std::string(VERANTH_SAMPLES) + "/";

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Reads a model file and writes what `describe` tells of its model; "(unread)" when it does not read.
template <typename Describe> std::string DescribeModelFile(const std::string& bytes, Describe describe) {
    HVWDocument document;
    VrtFilter filter(45);
    HVWMemIO io;
    io.BeginRead(bytes);
    if (filter.OpenStream(document, *io.GetStorage()) != 0 || !document.GetModelHolder().model)
        return "(unread)";
    std::ostringstream out;
    describe(*document.GetModelHolder().model, out);
    document.Close();
    return out.str();
}

// What a model file holds, for comparing two of them: symbols and positions, bonds by atom indices.
std::string ModelSummary(const std::string& bytes) {
    return DescribeModelFile(bytes, [](const ViewableModel& model, std::ostringstream& out) {
        out.precision(4);
        out << std::fixed;
        const std::vector<Atom*>& atoms = model.GetAtoms();
        for (const Atom* a : atoms)
            out << a->GetSymbol() << " " << a->GetXYZ().x << " " << a->GetXYZ().y << " " << a->GetXYZ().z
                << "\n";
        for (const Bond* b : model.GetBonds()) {
            const auto index = [&](const Atom* a) {
                return std::find(atoms.begin(), atoms.end(), a) - atoms.begin();
            };
            out << index(b->GetAtom1()) << "-" << index(b->GetAtom2()) << " " << b->GetOrder() << "\n";
        }
    });
}

class SampleControl : public HostFixture {
protected:
    SampleControl() : HostFixture(VERANTH_CONTROL_LIBRARY) {}
    void SetUp() override {
        HostFixture::SetUp();
        InitFilterModule(); // the tests read the control's pictures and model files themselves
    }
    int Run(const std::string& page, std::vector<std::string> steps = {}) {
        return RunPath(page, std::move(steps));
    }
};

TEST_F(SampleControl, TheTestsUseTheSampleFile) {
    EXPECT_EQ(ReadAll(kPages + "caffeine.vrt"), ReadAll(kSamples + "caffeine.vrt"));
}

TEST_F(SampleControl, TheSamplePageShowsTheSample) {
    const std::string picture = dir_ + "/index.png";
    ASSERT_EQ(Run(kSamples + "index.html", {"--wait", "100", "--snapshot", picture}), 0) << err.str();
    EXPECT_EQ(out.str(), picture + "\n");
    EXPECT_EQ(err.str(), "");
    picturecompare::ExpectPngMatches(picture, kData + "/render/caffeine_ball_stick.png", 1.0);
}

// The protein page: the PDB sample read through the PDB filter and shown as cartoons by its secondary
// structure, the inhibitors as balls and sticks.
TEST_F(SampleControl, TheProteinPageShowsCartoons) {
    const std::string picture = dir_ + "/protein.png";
    ASSERT_EQ(Run(kSamples + "protein.html", {"--wait", "100", "--snapshot", picture}), 0) << err.str();
    EXPECT_EQ(out.str(), picture + "\n");
    EXPECT_EQ(err.str(), "");
    picturecompare::ExpectPngMatches(picture, kData + "/render/protein_cartoons.png", 1.0);
}

TEST_F(SampleControl, AScriptedSession) {
    std::string b64;
    Base64Encode(ReadAll(kPages + "caffeine.vrt"), b64, false, 72);
    std::ofstream(dir_ + "/caffeine.b64") << b64;
    auto shot = [&](const char* name) { return dir_ + "/" + name + ".png"; };
    ASSERT_EQ(Run(kPages + "session.html", {"ShowToolbar=0",
                                            "Data(\"chemical/x-veranth\")=@" + dir_ + "/caffeine.b64",
                                            "Atoms.Count",
                                            "--snapshot",
                                            shot("loaded"),
                                            "PlayDemo 0 0 0 0 1 0 90 0",
                                            "--wait",
                                            "50",
                                            "--snapshot",
                                            shot("spun"),
                                            "Stop",
                                            "Display.DisplayMode=5",
                                            "Display.DisplayMode",
                                            "--snapshot",
                                            shot("space_filling"),
                                            "Settings.BackgroundColor=3158064",
                                            "Settings.BackgroundColor",
                                            "--snapshot",
                                            shot("background"),
                                            "GetData \"chemical/x-veranth\""}),
              0)
        << err.str();
    EXPECT_EQ(err.str(), "");
    std::istringstream lines(out.str());
    std::vector<std::string> printed;
    for (std::string line; std::getline(lines, line);)
        printed.push_back(line);
    ASSERT_GE(printed.size(), 9u);
    EXPECT_EQ(printed[0], "Atoms.Count = 24");
    EXPECT_EQ(printed[3], "Display.DisplayMode = 5") << "space filling";
    EXPECT_EQ(printed[5], "Settings.BackgroundColor = 3158064");
    // Loaded as the page shows it; one demo tick of 90 degrees about y; space filling; a grey background.
    picturecompare::ExpectPngMatches(shot("loaded"), kData + "/render/caffeine_ball_stick.png", 1.0);
    picturecompare::ExpectPngMatches(shot("spun"), kPages + "session_spun.png", 1.0);
    picturecompare::ExpectPngMatches(shot("space_filling"), kPages + "session_space_filling.png", 1.0);
    picturecompare::ExpectPngMatches(shot("background"), kPages + "session_background.png", 1.0);

    // GetData answers base64 text in lines of 72 that reads back to the model put in.
    const std::string prefix = "GetData \"chemical/x-veranth\" = ";
    ASSERT_EQ(printed[7].rfind(prefix, 0), 0u);
    std::string text = printed[7].substr(prefix.size()) + "\n";
    for (std::size_t i = 8; i < printed.size(); ++i)
        text += printed[i] + "\n";
    EXPECT_EQ(printed[7].size() - prefix.size(), 73u) << "72 characters and the carriage return";
    std::string bytes;
    ASSERT_GT(Base64Decode(text, bytes, false), 0);
    EXPECT_EQ(ModelSummary(bytes), ModelSummary(ReadAll(kPages + "caffeine.vrt")));
    EXPECT_NE(ModelSummary(bytes), "(unread)");
}

// The toolbar shows by default, along the bottom: the container's picture has the view's frame above the
// toolbar's strip, each at its own size, so a lone atom's sphere stays round.
TEST_F(SampleControl, ThePictureWithTheToolbarKeepsTheFrameUnstretched) {
    std::string bytes;
    {
        HVWDocument document;
        VrtFilter filter(45);
        ASSERT_EQ(CreateEmptyModel(document), 0);
        document.GetModelHolder().model->CreateAtom()->SetSymbol("C");
        ASSERT_EQ(WriteDocumentToString(document, filter, bytes), 0);
        document.Close();
    }
    std::string b64;
    Base64Encode(bytes, b64, false, 72);
    std::ofstream(dir_ + "/atom.b64") << b64;
    const std::string picture = dir_ + "/toolbar.png";
    ASSERT_EQ(Run(kPages + "session.html",
                  {"Data(\"chemical/x-veranth\")=@" + dir_ + "/atom.b64", "Display.DisplayMode=5",
                   "Settings.BackgroundColor=0", "ShowToolbar", "--snapshot", picture}),
              0)
        << err.str();
    EXPECT_NE(out.str().find("ShowToolbar = 4"), std::string::npos) << out.str();
    compat::gdi::Bitmap shot;
    ASSERT_TRUE(picturecompare::LoadPng(picture, shot));
    ASSERT_EQ(shot.Width(), 400);
    ASSERT_EQ(shot.Height(), 400);
    constexpr int kStrip = 26;
    // The sphere's extent over the view's part of the picture: as high as it is wide.
    int left = shot.Width(), right = -1, top = shot.Height(), bottom = -1;
    for (int y = 0; y < shot.Height() - kStrip; ++y)
        for (int x = 0; x < shot.Width(); ++x) {
            const compat::gdi::Color p = shot.GetPixel(x, y);
            if (compat::gdi::RedOf(p) + compat::gdi::GreenOf(p) + compat::gdi::BlueOf(p) < 40) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    ASSERT_GT(right - left, 40) << "a sphere is drawn";
    EXPECT_LE(std::abs((right - left) - (bottom - top)), 2)
        << "width " << right - left + 1 << ", height " << bottom - top + 1;
    EXPECT_NEAR((top + bottom) / 2.0, (shot.Height() - kStrip) / 2.0, 3) << "centred in the view's part";
    // The strip is the toolbar's face, light blue at its top to deeper blue at its bottom.
    for (auto [y, r, g, b] :
         {std::tuple{shot.Height() - kStrip, 227, 237, 255}, std::tuple{shot.Height() - 1, 144, 181, 230}}) {
        const compat::gdi::Color p = shot.GetPixel(200, y);
        EXPECT_NEAR(compat::gdi::RedOf(p), r, 8) << "row " << y;
        EXPECT_NEAR(compat::gdi::GreenOf(p), g, 8) << "row " << y;
        EXPECT_NEAR(compat::gdi::BlueOf(p), b, 8) << "row " << y;
    }
}

// A model file carrying a calculation read from a formatted checkpoint: the control reads the stored
// checkpoint text when the page hands it the file and writes the text back with the model; a checkpoint
// whose orbital energies are damaged makes the file unreadable.
TEST_F(SampleControl, AModelFileKeepsItsCheckpointCalculation) {
    const std::string checkpoint = ReadAll(kData + "/calc/water.fchk");
    ASSERT_FALSE(checkpoint.empty());
    auto modelFile = [&](const std::string& text) {
        HVWDocument document;
        VrtFilter filter(45);
        EXPECT_EQ(CreateEmptyModel(document), 0);
        ViewableModel& model = *document.GetModelHolder().model;
        for (const char* symbol : {"O", "H", "H"})
            model.CreateAtom()->SetSymbol(symbol);
        auto result = std::make_unique<ESCalcResults>(&model);
        result->name = "SCF/STO-3G";
        result->sourceKind = ESCalcResults::kSourceCheckpoint;
        EXPECT_EQ(result->checkpointStore.Reset(text), 0);
        model.GetCalculationResults().Insert(-1, std::move(result));
        std::string bytes;
        EXPECT_EQ(WriteDocumentToString(document, filter, bytes), 0);
        document.Close();
        std::string b64;
        Base64Encode(bytes, b64, false, 72);
        return b64;
    };
    // What a model file tells of its calculations: name, source, whether it has data, the stored text.
    auto calculations = [](const std::string& bytes) {
        return DescribeModelFile(bytes, [](const ViewableModel& model, std::ostringstream& out) {
            const ESCalcResultsList& list = model.GetCalculationResults();
            for (std::int64_t i = 0; i < static_cast<std::int64_t>(list.Count()); ++i) {
                ESCalcResults& result = *const_cast<ESCalcResults*>(list.At(i));
                out << result.name << " " << result.sourceKind << " " << result.HasCalculationData() << "\n";
                if (result.checkpointStore.LockText() != 0) continue;
                out << std::string(result.checkpointStore.TextData(), result.checkpointStore.Size());
                result.checkpointStore.UnlockText();
            }
        });
    };
    std::string crlf; // the stored text keeps carriage-return line-feed line ends
    for (char c : checkpoint)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);

    std::ofstream(dir_ + "/water.b64") << modelFile(checkpoint);
    ASSERT_EQ(Run(kPages + "session.html", {"Data(\"chemical/x-veranth\")=@" + dir_ + "/water.b64",
                                            "Atoms.Count", "GetData \"chemical/x-veranth\""}),
              0)
        << err.str();
    EXPECT_EQ(err.str(), "");
    const std::string prefix = "GetData \"chemical/x-veranth\" = ";
    const std::size_t at = out.str().find(prefix);
    ASSERT_EQ(out.str().substr(0, at), "Atoms.Count = 3\n");
    std::string bytes;
    ASSERT_GT(Base64Decode(out.str().substr(at + prefix.size()), bytes, false), 0);
    EXPECT_EQ(calculations(bytes), "SCF/STO-3G 1 1\n" + crlf);

    std::string damaged = checkpoint;
    const std::size_t energy = damaged.find("-2.02423772e+01");
    ASSERT_NE(energy, std::string::npos);
    damaged[energy + 3] = 'x';
    std::ofstream(dir_ + "/damaged.b64") << modelFile(damaged);
    out.str("");
    err.str("");
    EXPECT_NE(Run(kPages + "session.html",
                  {"Data(\"chemical/x-veranth\")=@" + dir_ + "/damaged.b64", "Atoms.Count"}),
              0);
    EXPECT_NE(err.str().find("Cannot read the data"), std::string::npos) << err.str();
    EXPECT_NE(err.str().find("no number where an alpha orbital energy belongs (Line Number 48; \""),
              std::string::npos)
        << err.str();
}

// Caffeine holds no biopolymer: in the chain modes and coloured by chain every atom is drawn as atoms
// outside chains are (ball and stick, by element), and no display mode changes the model's groups.
TEST_F(SampleControl, ChainModesOnASmallMoleculeDrawEveryAtomAndKeepTheGroups) {
    std::string b64;
    Base64Encode(ReadAll(kPages + "caffeine.vrt"), b64, false, 72);
    std::ofstream(dir_ + "/caffeine.b64") << b64;
    auto shot = [&](const char* name) { return dir_ + "/" + name + ".png"; };
    // The groups as the page sees them: the fragment, its subgroups and the atoms directly in it.
    const std::vector<std::string> groups = {"Groups.Count", "Groups.Item(0).Groups.Count",
                                             "Groups.Item(0).Atoms.Count", "Atoms.Item(10).ParentGroup.Name"};
    std::vector<std::string> steps = {"ShowToolbar=0",
                                      "Data(\"chemical/x-veranth\")=@" + dir_ + "/caffeine.b64",
                                      "Display.DisplayMode=3", "--snapshot", shot("ball_stick")};
    const std::vector<std::pair<std::vector<std::string>, const char*>> modes = {
        {{"Display.DisplayMode=6"}, "ribbons"},
        {{"Display.DisplayMode=7"}, "cartoons"},
        {{"Display.DisplayMode=3", "Settings.ColorBy=4"}, "by_chain"},
        {{"Settings.ColorBy=1"}, "back"}};
    steps.insert(steps.end(), groups.begin(), groups.end());
    for (const auto& [change, name] : modes) {
        steps.insert(steps.end(), change.begin(), change.end());
        steps.push_back("--snapshot");
        steps.push_back(shot(name));
        steps.insert(steps.end(), groups.begin(), groups.end());
    }
    ASSERT_EQ(Run(kPages + "session.html", steps), 0) << err.str();
    std::istringstream lines(out.str());
    std::vector<std::string> seen;
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("Groups.", 0) == 0 || line.rfind("Atoms.", 0) == 0) seen.push_back(line);
    ASSERT_EQ(seen.size(), groups.size() * (modes.size() + 1)) << out.str();
    EXPECT_EQ(seen[1], "Groups.Item(0).Groups.Count = 0");
    EXPECT_EQ(seen[2], "Groups.Item(0).Atoms.Count = 24");
    for (std::size_t i = groups.size(); i < seen.size(); ++i)
        EXPECT_EQ(seen[i], seen[i % groups.size()]) << "the groups stay as they were";
    for (const char* name : {"ribbons", "cartoons", "by_chain", "back"})
        picturecompare::ExpectPngMatches(shot(name), shot("ball_stick"), 0.5);
}

// Where each atom sits in the model file's group tree: its enclosing groups' names, innermost first.
std::string GroupSummary(const std::string& bytes) {
    return DescribeModelFile(bytes, [](const ViewableModel& model, std::ostringstream& out) {
        for (const Atom* a : model.GetAtoms()) {
            out << a->GetSymbol();
            for (const ModelGroup* g = a->GetParent(); g; g = g->GetParent())
                out << " < " << g->GetName();
            out << "\n";
        }
    });
}

// A tripeptide as a model file with its atoms straight in the model (no residue groups): backbone N, CA, C,
// O, a side-chain carbon and the amide hydrogen per residue, 3.8 A apart along x, peptide bonds between.
std::string TripeptideFile() {
    HVWDocument document;
    VrtFilter filter(45);
    EXPECT_EQ(CreateEmptyModel(document), 0);
    ViewableModel& model = *document.GetModelHolder().model;
    auto add = [&](const char* symbol, double x, double y) {
        Atom* atom = model.CreateAtom();
        atom->SetSymbol(symbol);
        atom->SetXYZ(x, y, 0);
        return atom;
    };
    Atom* previousC = nullptr;
    for (int i = 0; i < 3; ++i) {
        const double x = 3.8 * i;
        Atom* n = add("N", x, 0);
        Atom* ca = add("C", x + 1.2, 0.8);
        Atom* c = add("C", x + 2.4, 0);
        model.CreateBond(n, ca);
        model.CreateBond(ca, c);
        model.CreateBond(c, add("O", x + 2.4, -1.2))->SetBondType(kBondDouble);
        model.CreateBond(ca, add("C", x + 1.2, 2.2));
        model.CreateBond(n, add("H", x - 0.4, -0.9));
        if (previousC) model.CreateBond(previousC, n);
        previousC = c;
    }
    model.CreateBond(previousC, add("O", 3.8 * 2 + 3.4, 0.6));
    std::string bytes;
    EXPECT_EQ(WriteDocumentToString(document, filter, bytes), 0);
    document.Close();
    return bytes;
}

// A peptide whose atoms no residue group holds: Ribbons draws its chain from the bonds, and the mode leaves
// the model as the user had it: the same groups while drawn and after, not modified, the same file saved.
TEST_F(SampleControl, RibbonsOnAPeptideWithoutResidueGroupsKeepTheModelAsItWas) {
    const std::string original = TripeptideFile();
    ASSERT_NE(GroupSummary(original), "(unread)");
    std::string b64;
    Base64Encode(original, b64, false, 72);
    std::ofstream(dir_ + "/peptide.b64") << b64;
    auto shot = [&](const char* name) { return dir_ + "/" + name + ".png"; };
    const std::vector<std::string> probes = {"Groups.Count", "Groups.Item(0).Groups.Count",
                                             "Groups.Item(0).Atoms.Count", "Atoms.Item(1).ParentGroup.Name",
                                             "Modified"};
    std::vector<std::string> steps = {"ShowToolbar=0",
                                      "Data(\"chemical/x-veranth\")=@" + dir_ + "/peptide.b64",
                                      "Display.DisplayMode=3", "--snapshot", shot("ball_stick")};
    steps.insert(steps.end(), probes.begin(), probes.end());
    for (const char* step : {"Display.DisplayMode=6", "--snapshot"})
        steps.push_back(step);
    steps.push_back(shot("ribbons"));
    steps.insert(steps.end(), probes.begin(), probes.end());
    for (const char* step : {"Display.DisplayMode=3", "Settings.ColorBy=4", "--snapshot"})
        steps.push_back(step);
    steps.push_back(shot("by_chain"));
    for (const char* step : {"Settings.ColorBy=1", "--snapshot"})
        steps.push_back(step);
    steps.push_back(shot("back"));
    steps.insert(steps.end(), probes.begin(), probes.end());
    steps.push_back("GetData \"chemical/x-veranth\"");
    ASSERT_EQ(Run(kPages + "session.html", steps), 0) << err.str();

    std::istringstream lines(out.str());
    std::vector<std::string> seen;
    std::string saved;
    for (std::string line; std::getline(lines, line);) {
        const std::string prefix = "GetData \"chemical/x-veranth\" = ";
        if (line.rfind(prefix, 0) == 0)
            saved = line.substr(prefix.size()) + "\n";
        else if (!saved.empty())
            saved += line + "\n";
        else if (line.find(" = ") != std::string::npos)
            seen.push_back(line);
    }
    ASSERT_EQ(seen.size(), probes.size() * 3) << out.str();
    EXPECT_EQ(seen[2], "Groups.Item(0).Atoms.Count = 19");
    EXPECT_EQ(seen[4], "Modified = false");
    for (std::size_t i = probes.size(); i < seen.size(); ++i)
        EXPECT_EQ(seen[i], seen[i % probes.size()]) << "the model stays as it was";
    std::string bytes;
    ASSERT_GT(Base64Decode(saved, bytes, false), 0);
    EXPECT_EQ(GroupSummary(bytes), GroupSummary(original));
    EXPECT_EQ(ModelSummary(bytes), ModelSummary(original));

    // The chain is drawn as a ribbon in place of its atoms, and coloured by chain in the chain's colour.
    picturecompare::ExpectPngMatches(shot("ribbons"), kPages + "peptide_ribbons.png", 1.0);
    picturecompare::ExpectPngMatches(shot("by_chain"), kPages + "peptide_by_chain.png", 1.0);
    picturecompare::ExpectPngMatches(shot("back"), shot("ball_stick"), 0.5);
}

TEST_F(SampleControl, PageKeysReachTheControl) {
    struct Case {
        const char* page;
        std::vector<std::string> steps;
        const char* printed;
    };
    const Case cases[] = {
        {"vrt_keys.html",
         {"Atoms.Count", "Display.DisplayMode", "Settings.BackgroundColor", "ShowToolbar", "ViewOnly",
          "Rotation"},
         "Atoms.Count = 24\nDisplay.DisplayMode = 5\nSettings.BackgroundColor = 16119285\nShowToolbar = 2\n"
         "ViewOnly = false\nRotation = x 2 45\n"},
        {"vrt_dataurl_first.html",
         {"Atoms.Count", "Display.DisplayMode"},
         "Atoms.Count = 3\nDisplay.DisplayMode = 3\n"},
        {"vrt_fallback.html",
         {"Atoms.Count", "Display.DisplayMode"},
         "Atoms.Count = 24\nDisplay.DisplayMode = 1\n"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(kPages + c.page, c.steps), 0) << c.page << "\n" << err.str();
        EXPECT_EQ(out.str(), c.printed) << c.page;
    }
}

TEST_F(SampleControl, BadInputIsReportedWithThePageAndTheItem) {
    struct Case {
        const char* page;
        std::vector<std::string> steps;
        int status;
        const char* message;
    };
    const Case cases[] = {
        {"vrt_not_a_model.html",
         {},
         1,
         "<param name=\"SRC\" value=\"not_a_model.vrt\">: the page's data did not load"},
        {"vrt_not_a_model.html",
         {},
         1,
         "the control says: Cannot read the data\nnot_a_model.vrt: the file \"not_a_model.vrt\" was saved in "
         "a format "
         "unrecognized"},
        {"missing_src.html", {}, 1, "the page's data did not load"},
        {"missing_src.html",
         {},
         1,
         "the control says: Cannot read the data\nno-such-file.tsv: the file does not exist"},
        {"foreign_src.html", {}, 1, "the control says: Cannot download file"},
        {"pdbid.html", {}, 1, "data:PDBID=../x\">: the page's data did not load"},
        {"vrt_keys.html", {"SetControlParameter _PluginParameter PRINT=1 12345", "Atoms.Count"}, 0, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(kPages + c.page, c.steps), c.status) << c.page << "\n" << err.str();
        EXPECT_NE(err.str().find(c.message), std::string::npos)
            << c.page << ": wanted \"" << c.message << "\" in\n"
            << err.str();
    }
}

// Structure text opens through the chemistry core from a page's SRC and from the Data property; a read that
// fails gives the reader's own message and line, and the file it came from.
TEST_F(SampleControl, StructureTextOpensThroughTheCoreRoad) {
    struct Case {
        const char* page;
        std::vector<std::string> steps;
        int status;
        std::vector<std::string> said; // in what the host printed (status 0) or its errors
    };
    const Case cases[] = {
        {"ethanol_src.html", {"GetData \"chemical/x-inchi\""}, 0, {"= InChI=1S/C2H6O/c1-2-3/h3H,2H2,1H3\n"}},
        {"truncated_src.html",
         {},
         1,
         {"truncated.mol\" was saved in a format unrecognized",
          "This does not appear to be an MDL Molfile. (Line Number 7)"}},
        {"vrt_keys.html",
         {"Data(\"chemical/x-daylight-smiles\")=\"CN1C=NC2=C1C(=O)N(C(=O)N2C)C caffeine\"",
          "GetData \"chemical/x-inchi\""},
         0,
         {"= InChI=1S/C8H10N4O2/c1-10-4-9-6-5(10)7(13)12(3)8(14)11(6)2/h4H,1-3H3\n"}},
        // The configuration of L-alanine comes through the model and the exchange document the writer makes.
        {"vrt_keys.html",
         {"Data(\"chemical/x-daylight-smiles\")=\"C[C@H](N)C(=O)O\"", "GetData \"chemical/x-inchi\""},
         0,
         {"= InChI=1S/C3H7NO2/c1-2(4)3(5)6/h2H,4H2,1H3,(H,5,6)/t2-/m0/s1\n"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Run(kPages + c.page, c.steps), c.status) << c.page << "\n" << err.str();
        const std::string printed = c.status == 0 ? out.str() : err.str();
        for (const std::string& message : c.said)
            EXPECT_NE(printed.find(message), std::string::npos)
                << c.page << ": wanted \"" << message << "\" in\n"
                << printed << err.str();
    }
}

// A SMILES put into a page's control (a structure without coordinates) comes out of the model in 3D: its
// bonds have chemical lengths and its heavy atoms do not lie in one plane.
TEST_F(SampleControl, SmilesDataGetsThreeDimensionalCoordinates) {
    const int heavy = 8; // C0 C1 C2 C3 C4 O5 C6 N7
    const int bonded[][2] = {{0, 1}, {1, 2}, {1, 3}, {3, 4}, {4, 5}, {4, 6}, {6, 7}};
    std::vector<std::string> steps{"Data(\"chemical/x-daylight-smiles\")=\"CC(C)CC(O)CN\""};
    for (int i = 0; i < heavy; ++i)
        for (const char* axis : {"X", "Y", "Z"})
            steps.push_back("Atoms.Item(" + std::to_string(i) + ").XYZ." + axis);
    ASSERT_EQ(Run(kPages + "vrt_keys.html", steps), 0) << err.str();
    std::vector<Point3D> p(heavy);
    std::istringstream printed(out.str());
    std::string line;
    for (int k = 0; k < heavy * 3 && std::getline(printed, line); ++k) {
        const double value = std::stod(line.substr(line.find('=') + 1));
        (k % 3 == 0 ? p[k / 3].x : k % 3 == 1 ? p[k / 3].y : p[k / 3].z) = value;
    }
    for (const auto& b : bonded) {
        const double d = p[b[0]].DistanceTo(p[b[1]]);
        EXPECT_TRUE(d > 1.3 && d < 1.7) << "bond " << b[0] << "-" << b[1] << ": " << d << "\n" << out.str();
    }
    double volume = 0.0; // the largest tetrahedron volume of four heavy atoms
    for (int a = 0; a < heavy; ++a)
        for (int b = a + 1; b < heavy; ++b)
            for (int c = b + 1; c < heavy; ++c)
                for (int d = c + 1; d < heavy; ++d) {
                    const Point3D u = p[b] - p[a], v = p[c] - p[a], w = p[d] - p[a];
                    Point3D n;
                    u.Cross(v, n);
                    volume = std::max(volume, std::fabs(n.Dot(w)) / 6.0);
                }
    EXPECT_GT(volume, 0.3) << "the heavy atoms lie in one plane\n" << out.str();
}

// Structures far larger than drawn molecules open from a page's SRC through the core's SMILES reader:
// 30,000 atoms are read and taken in; one atom more than the core's sets hold is refused with a message
// naming the limit.
TEST_F(SampleControl, LargeStructureTextIsReadOrRefusedNamingTheLimit) {
    const std::size_t limit = mkSet::kStorableSize; // the control's maximum set size
    struct Case {
        std::size_t atoms;
        int status;
        std::string message;
    };
    const Case cases[] = {
        {30000, 0, "Atoms.Item(29999).Element = C\n"},
        {limit + 1, 1,
         "chain.smi: The structure has " + std::to_string(limit + 1) +
             " atoms; the chemistry core holds at most " + std::to_string(limit)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.atoms);
        err.str("");
        const std::string chain = dir_ + "/chain.smi", page = dir_ + "/chain.html";
        std::ofstream(chain) << std::string(c.atoms, 'C') << "\n";
        std::ofstream(page) << "<html><body><object classid=\"clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF\" "
                               "width=\"320\" height=\"240\">\n<param name=\"SRC\" value=\"chain.smi\">\n"
                               "</object></body></html>\n";
        EXPECT_EQ(Run(page, {"Atoms.Item(29999).Element"}), c.status) << err.str().substr(0, 2000);
        const std::string printed = c.status == 0 ? out.str() : err.str();
        EXPECT_NE(printed.find(c.message), std::string::npos) << "wanted \"" << c.message << "\" in\n"
                                                              << printed.substr(0, 2000);
    }
}

// A data: address in the standard form ("data:<MIME>;base64,<data>") of the native format loads, and the
// file the control made for it is gone when the control closes.
TEST_F(SampleControl, AStandardDataAddressLoadsAndLeavesNoCacheFile) {
    std::string b64;
    Base64Encode(ReadAll(kPages + "caffeine.vrt"), b64, false, 0);
    const std::string page = dir_ + "/inline.html";
    std::ofstream(page)
        << "<html><body><object classid=\"clsid:48B73950-A08F-4DB5-9C12-E0622186E4DF\" width=\"320\" "
           "height=\"240\">\n<param name=\"DATAURL\" value=\"data:chemical/x-veranth;base64,"
        << b64 << "\">\n</object></body></html>\n";
    const char* saved = std::getenv("TMPDIR");
    const std::string before = saved ? saved : "";
    ::setenv("TMPDIR", dir_.c_str(), 1); // the control's cache folder goes below the test's folder
    const int status = Run(page, {"Atoms.Count"});
    if (saved)
        ::setenv("TMPDIR", before.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    ASSERT_EQ(status, 0) << err.str();
    EXPECT_EQ(out.str(), "Atoms.Count = 24\n");
    const std::filesystem::path cache = dir_ + "/veranth-inetcache";
    ASSERT_TRUE(std::filesystem::is_directory(cache)) << "the data went through the cache folder";
    EXPECT_TRUE(std::filesystem::is_empty(cache)) << "the control removes the files it made";
}

} // namespace
