/*
 * Exercises a calculation result filled from a wave function, from a checkpoint text or from its
 * own stored record. The fixture installs a factory whose surfaces merely record what they are
 * given, so the tests read orbital labels, energies, the selection and the grid box back from
 * there. Checkpoint texts, written by hand or taken from Psi4 files, are read through memory
 * storage, which also lets a test cut them short. They hold hartree and bohr, while the expected
 * values are in eV and Angstrom.
 */
#include "model/records/ESCalcResults.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "ModelSetTestModel.h"
#include "OneHydrogenWave.h"
#include "model/containers/SimpleModel.h"
#include "model/records/Compound.h"
#include "platform/FileIO.h"
#include "platform/StorageRecord.h"
#include "tests/support/Psi4Reference.h"

namespace {

// The orbital list and grid box a result hands its surfaces, as the surfaces module would keep them.
struct RecordingSurfaces : ESCalcSurfaces {
    struct Entry {
        std::string label;
        std::int32_t type = 0;
        double energy = 0;
    };
    std::int32_t CountOrbitals() const override { return static_cast<std::int32_t>(entries.size()); }
    // Starts a new list of blank entries with energy 0. The selection is dropped too, since an old
    // index says nothing about the new list.
    void ResetOrbitals(std::int32_t count) override {
        entries.assign(static_cast<std::size_t>(count), Entry());
        selected = -1;
    }
    void SetOrbitalEntry(std::int32_t i, const std::string& label, std::int32_t type,
                         double energy) override {
        // at() throws for an index outside the count last given to ResetOrbitals, so a stray entry
        // fails the test and writes nothing.
        entries.at(static_cast<std::size_t>(i)) = {label, type, energy};
    }
    bool SelectOrbital(std::int32_t index, bool redisplay) override {
        // A refused index leaves both the selection and `shown` as they were.
        if (index < 0 || index >= CountOrbitals()) return false;
        selected = index;
        shown = redisplay;
        return true;
    }
    void SetGridBox(const Point3D& o, const Point3D& e) override {
        origin = o;
        extent = e;
        // Counting the calls tells a box that was never set from one set to default values.
        ++boxes;
    }
    std::vector<Entry> entries;
    std::int32_t selected = -1;
    bool shown = false;
    Point3D origin, extent;
    int boxes = 0;
};

// The cast is unchecked: it holds only for results whose surfaces came from the fixture's factory.
RecordingSurfaces& Recorded(ESCalcResults& result) {
    return static_cast<RecordingSurfaces&>(result.GetSurfaces());
}

// Writes each entry as label/type and a space. The expected texts give type 1 to HOMO, 2 to LUMO
// and 0 to the others, and must keep the trailing space.
std::string Labels(const RecordingSurfaces& s) {
    std::string out;
    for (const auto& e : s.entries)
        out += e.label + "/" + std::to_string(e.type) + " ";
    return out;
}

std::string ReadFixture(const std::string& file) {
    // Binary mode keeps the bytes as they are, which matters to the tests that cut the text at
    // byte offsets. A file that cannot be opened gives an empty string.
    std::ifstream in(Psi4Reference::Path(file), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ESCalcResultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to be in place before a test asks a result for its surfaces, because Recorded casts
        // them to this type.
        SetESCalcSurfacesFactory([](ESCalcResults&) -> std::unique_ptr<ESCalcSurfaces> {
            return std::make_unique<RecordingSurfaces>();
        });
    }
    void TearDown() override {
        // The factory and the stored error live outside the fixture, so they are reset here to
        // keep one test from affecting the next.
        SetESCalcSurfacesFactory(nullptr);
        ResetStoredError();
    }

    // Reads a checkpoint text from memory.
    static ErrCode ReadText(ESCalcResults& result, const std::string& text, bool fileOrder = true) {
        HVWMemIO io;
        io.BeginRead(text);
        // With fileOrder true the positions follow the text; with false they go to the output
        // positions of the model's atoms.
        return result.ReadCheckpoint(*io.GetStorage(), fileOrder);
    }

    TestModelOf<SimpleModel> model;
};

TEST_F(ESCalcResultsTest, WaveFunctionOrbitalsAreLabelledAroundTheHomo) {
    struct Case {
        // homo and lumo count from 1, `selected` from 0: homo 3 of five orbitals is entry 2, and
        // lumo 4 is entry 3.
        int orbitals, homo, lumo;
        const char* labels;
        int selected;
    };
    const Case cases[] = {
        {5, 3, 4, "HOMO-2/0 HOMO-1/0 HOMO/1 LUMO/2 LUMO+1/0 ", 2},
        {2, 2, 2, "HOMO-1/0 LUMO/2 ", 1}, // no more orbitals than occupied levels: no HOMO label
    };
    for (const Case& c : cases) {
        SemiEmpirical wave;
        wave.numOrbitals = c.orbitals;
        wave.homoIndex = c.homo;
        wave.lumoIndex = c.lumo;
        wave.alphaEigenvalues = {-1.5, -0.5};
        wave.orderedPositions = 1;
        ESCalcResults result(&model, "AM1", wave);
        EXPECT_EQ(Labels(Recorded(result)), c.labels);
        EXPECT_EQ(Recorded(result).selected, c.selected);
        EXPECT_FALSE(Recorded(result).shown);
        // Eigenvalues of a wave function are taken over unscaled, whereas energies from a
        // checkpoint are multiplied by 27.2107.
        EXPECT_EQ(Recorded(result).entries[1].energy, -0.5); // unchanged
        // Only two eigenvalues are given: the last of five orbitals has none and reads 0, the last
        // of two is the -0.5 itself.
        EXPECT_EQ(Recorded(result).entries.back().energy, c.orbitals > 2 ? 0.0 : -0.5);
        EXPECT_EQ(result.waveFunction->orderedPositions, 1);
        EXPECT_TRUE(result.HasCalculationData());
    }
}

TEST_F(ESCalcResultsTest, QueriesFollowTheSourceOfTheData) {
    ESCalcResults result(&model);
    EXPECT_TRUE(result.HasOrderedPositions()); // no wave function: output order
    EXPECT_FALSE(result.HasCalculationData()); // a cube file's result: no wave function, no text
    result.energyUnits = 1;
    // The stored units of 1 are reported for kind -1 alone; kinds 0 and 1 give 0 whatever is
    // stored.
    for (auto [kind, units] : {std::pair{0, 0}, std::pair{1, 0}, std::pair{-1, 1}}) {
        result.sourceKind = kind;
        EXPECT_EQ(result.GetEnergyUnits(), units) << kind;
    }
    for (const char* name : {"gamess interface", "GAMESS INTERFACE"}) {
        result.name = name;
        EXPECT_TRUE(result.IsGAMESSResult());
        EXPECT_FALSE(result.IsJaguarResult());
    }
    EXPECT_FALSE(result.IsOpenShell());
    result.openShell = true;
    EXPECT_TRUE(result.IsOpenShell());
    // Without a model even a result that has a wave function reports no calculation data.
    ESCalcResults ownerless(nullptr);
    ownerless.waveFunction = std::make_unique<SemiEmpirical>();
    EXPECT_FALSE(ownerless.HasCalculationData());
}

TEST_F(ESCalcResultsTest, SurfaceBoxIsCentredOnTheMeanAtomCentre) {
    ESCalcResults empty(&model);
    empty.ComputeSurfaceBox();
    EXPECT_EQ(Recorded(empty).boxes, 0); // no atoms: the box stays

    model.Build({"C"}, {});
    model.GetAtom(0)->SetXYZ(1, 2, 3);
    const double r = model.GetAtom(0)->GetTypeRadius();
    ESCalcResults result(&model);
    result.ComputeSurfaceBox();
    ASSERT_EQ(Recorded(result).boxes, 1);
    // The box reaches 1.6 radii to either side of the centre. Along y, with the atom at 2, it
    // starts at 2 - 1.6r and is 3.2r long.
    EXPECT_NEAR(Recorded(result).extent.x, 2 * r * 1.6, 1e-12);
    EXPECT_NEAR(Recorded(result).origin.y, 2 - 1.6 * r, 1e-12);

    // With calculation positions the box follows them, and only as far as both lists reach.
    model.Build({"O"}, {});
    model.GetAtom(1)->SetXYZ(50, 50, 50);
    // One position for two atoms: only the carbon counts, now at -1 and still with its radius r.
    // The oxygen at 50 would otherwise drag the centre far away.
    result.calcPositions = {Point3D(-1, -1, -1)};
    result.ComputeSurfaceBox();
    EXPECT_NEAR(Recorded(result).origin.x, -1 - 1.6 * r, 1e-12);
}

TEST_F(ESCalcResultsTest, FitCarriesThePositionsOntoTheAtoms) {
    model.Build({"O", "H", "H"}, {{0, 1}, {0, 2}});
    const Point3D atoms[] = {Point3D(0, 0, 0), Point3D(0.96, 0, 0), Point3D(-0.24, 0.93, 0)};
    for (int i = 0; i < 3; ++i)
        model.GetAtom(i)->SetXYZ(atoms[i]);
    ESCalcResults result(&model);
    // Cycling the axes is a pure rotation without mirroring, so a rigid fit can undo it exactly.
    // The second atom, (0.96, 0, 0), becomes (5, -1.04, 0).
    for (const Point3D& p : atoms)
        result.calcPositions.emplace_back(p.z + 5, p.x - 2, p.y); // turned and moved
    result.calcPositions.emplace_back(9, 9, 9);                   // one position more than atoms: left out
    result.FitToModelAtoms();
    for (int i = 0; i < 3; ++i) {
        const Point3D p =
            result.fitTransform.TransformPoint(result.calcPositions[static_cast<std::size_t>(i)]);
        EXPECT_NEAR(p.x, atoms[i].x, 1e-9);
        EXPECT_NEAR(p.y, atoms[i].y, 1e-9);
        EXPECT_NEAR(p.z, atoms[i].z, 1e-9);
    }
}

TEST_F(ESCalcResultsTest, Psi4CheckpointsGiveTheirOrbitalsAndPositions) {
    for (const char* name : {"water", "water_cation", "formaldehyde", "benzene"}) {
        const Psi4Reference ref = Psi4Reference::Load(name);
        ESCalcResults result(&model);
        ASSERT_EQ(ReadText(result, ReadFixture(std::string(name) + ".fchk")), 0) << name;
        const RecordingSurfaces& s = Recorded(result);
        // The result lists the alpha orbitals first and the beta ones after them, so the reference
        // energies are joined in the same order.
        std::vector<double> hartree = ref.vectors.at("alpha_energies");
        if (ref.vectors.count("beta_energies"))
            for (double e : ref.vectors.at("beta_energies"))
                hartree.push_back(e);
        ASSERT_EQ(s.entries.size(), hartree.size()) << name;
        for (std::size_t j = 0; j < hartree.size(); ++j)
            EXPECT_NEAR(s.entries[j].energy, hartree[j] * 27.2107,
                        1e-8 * std::fabs(hartree[j] * 27.2107) + 1e-9)
                << name << " " << j; // the checkpoint keeps nine digits
        // Rounding up counts a singly occupied level: 10 electrons and 9 electrons both give 5,
        // which puts HOMO at entry 4 and LUMO at entry 5.
        const int h = (ref.counts.at("electrons") + 1) / 2;
        EXPECT_EQ(s.selected, h - 1) << name;
        // Reading a checkpoint selects the HOMO with redisplay on, unlike construction from a wave
        // function.
        EXPECT_TRUE(s.shown);
        EXPECT_EQ(s.entries[static_cast<std::size_t>(h - 1)].label, "HOMO");
        EXPECT_EQ(s.entries[static_cast<std::size_t>(h)].label, "LUMO");
        EXPECT_EQ(result.IsOpenShell(), std::string(name) == "water_cation") << name;
    }
    // Water's hydrogen at (0, 0.755453, -0.471161) Angstrom, written in bohr.
    ESCalcResults water(&model);
    ASSERT_EQ(ReadText(water, ReadFixture("water.fchk")), 0);
    ASSERT_EQ(water.calcPositions.size(), 3u);
    EXPECT_NEAR(water.calcPositions[1].y, 0.755453, 1e-5);
    EXPECT_NEAR(water.calcPositions[1].z, -0.471161, 1e-5);
}

// cclib reads Psi4's own log of each calculation: its orbital energies (hartree) and HOMO agree with what
// the result reads from the checkpoint. Debian's cclib cannot parse the open-shell cation's log; that one is
// held to Psi4's own numbers above.
TEST_F(ESCalcResultsTest, OrbitalsAgreeWithCclibReadingPsi4sLog) {
    for (const char* name : {"water", "formaldehyde", "benzene"}) {
        // The script prints the HOMO index first and then the energies of all spins in one line.
        // cclib holds them in eV, so they are turned back into hartree with cclib's own factor.
        const std::string command =
            "/usr/bin/python3 -c \"import cclib, sys; d = cclib.parser.Psi4(sys.argv[1]).parse(); "
            "c = cclib.parser.utils.convertor; print(d.homos[0]); "
            "print(' '.join(repr(c(e, 'eV', 'hartree')) for m in d.moenergies for e in m))\" " +
            Psi4Reference::Path(std::string(name) + ".out") + " 2>/dev/null";
        std::string output;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            std::size_t n = 0;
            while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
                output.append(buffer, n);
            // A script that stops halfway may have printed some numbers; clearing them leads to
            // the skip below and not to a comparison with a partial list.
            if (::pclose(pipe) != 0) output.clear();
        }
        if (output.empty()) GTEST_SKIP() << "cclib (Debian's python3-cclib) is not installed";
        std::istringstream in(output);
        int homo = -1;
        in >> homo;
        std::vector<double> peer;
        for (double e = 0; in >> e;)
            peer.push_back(e);

        ESCalcResults result(&model);
        ASSERT_EQ(ReadText(result, ReadFixture(std::string(name) + ".fchk")), 0) << name;
        const RecordingSurfaces& s = Recorded(result);
        // cclib counts its HOMO from 0, as the selection does, so the two compare directly.
        EXPECT_EQ(s.selected, homo) << name;
        ASSERT_EQ(s.entries.size(), peer.size()) << name;
        // Dividing by 27.2107 takes out the result's own factor. Comparing in hartree keeps a
        // difference between the two eV factors out of the tolerance.
        for (std::size_t j = 0; j < peer.size(); ++j)
            EXPECT_NEAR(s.entries[j].energy / 27.2107, peer[j], 2e-6) << name << " " << j;
    }
}

// A small checkpoint text: the two header lines, then `body`.
std::string Checkpoint(const std::string& body) {
    return "title\n        SP        RHF        STO-3G\n" + body;
}
std::string KeyLine(const std::string& key, const std::string& kind, const std::string& value) {
    // Columns are fixed, counted from 0: the key fills 0 to 42, the kind 43 to 48 and the value
    // starts at 49. "R   N=" takes exactly its six columns; resize pads shorter parts and would
    // cut longer ones.
    std::string line = key;
    line.resize(43, ' ');
    line += kind;
    line.resize(49, ' ');
    return line + value + "\n";
}
// Shared by the cases below because a text without an atom count fails, even when its energies are
// complete.
const std::string kAtoms = KeyLine("Number of atoms", "I", "           1");

TEST_F(ESCalcResultsTest, CheckpointTextRules) {
    struct Case {
        const char* what;
        std::string text;
        ErrCode resolved;
        std::size_t orbitals;
    };
    // The second number has a Fortran exponent with D, which must read as 0.25 and not end the
    // number early.
    const std::string energies =
        KeyLine("Alpha Orbital Energies", "R   N=", "           2") + " -0.5 0.25D+00\n";
    // In these cases a missing or cut section resolves to 38, a count that is negative or larger
    // than the text can hold to 13, a letter among numbers to 12 and a key line too short for its
    // value to 5.
    const Case cases[] = {
        {"keys in any case", Checkpoint(kAtoms + KeyLine("NUMBER OF ELECTRONS", "I", "  2") + energies), 0,
         2},
        {"short atom line passed over", Checkpoint("Number of atoms I 1\n" + kAtoms + energies), 0, 2},
        {"no atom count", Checkpoint(energies), 38, 0},
        {"no energies", Checkpoint(kAtoms), 38, 0},
        {"letter for an energy",
         Checkpoint(kAtoms + KeyLine("Alpha Orbital Energies", "R   N=", " 2") + " -0.5 x\n"), 12, 0},
        {"cut inside the energies",
         Checkpoint(kAtoms + KeyLine("Alpha Orbital Energies", "R   N=", " 3") + " -0.5\n"), 38, 0},
        {"count beyond the text",
         Checkpoint(kAtoms + KeyLine("Alpha Orbital Energies", "R   N=", " 900000000") + " 1\n"), 13, 0},
        {"negative count", Checkpoint(kAtoms + KeyLine("Beta Orbital Energies", "R   N=", " -4") + energies),
         13, 0},
        {"atom count beyond the text",
         Checkpoint(KeyLine("Number of atoms", "I", "  2000000000") +
                    KeyLine("Current cartesian coordinates", "R   N=", " 6") + " 1 2 3\n"),
         13, 0},
        {"short key line", Checkpoint(kAtoms + "Multiplicity  2\n" + energies), 5, 0},
    };
    for (const Case& c : cases) {
        ESCalcResults result(&model);
        const ErrCode err = ReadText(result, c.text);
        // An error with a place in the text comes back as kErrStored and keeps its real code in
        // the stored error, so codes are compared after resolving.
        EXPECT_EQ(ResolveErrorCode(err), c.resolved) << c.what;
        // The failing cases expect no entries at all: the orbital list is not left half filled.
        EXPECT_EQ(Recorded(result).entries.size(), c.orbitals) << c.what;
    }
    // The place of a bad number is named.
    ESCalcResults bad(&model);
    ASSERT_EQ(ReadText(bad, cases[4].text), kErrStored);
    EXPECT_NE(GetStoredError().text.find("(Line Number 5; \""), std::string::npos) << GetStoredError().text;

    // Ten electrons, eight alpha and eight beta energies: the beta entries continue the numbering.
    std::string sixteen =
        KeyLine("Number of electrons", "I", " 10") + KeyLine("Alpha Orbital Energies", "R   N=", " 8");
    for (int i = 0; i < 8; ++i)
        sixteen += " -0.5\n";
    sixteen += KeyLine("Beta Orbital Energies", "R   N=", " 8") + " 1 1 1 1 1 1 1 1\n";
    ESCalcResults many(&model);
    ASSERT_EQ(ReadText(many, Checkpoint(kAtoms + sixteen)), 0);
    // Ten electrons put HOMO at entry 4. The alpha entries end with LUMO+2 at entry 7, and the
    // first beta entry, 8, becomes LUMO+3.
    EXPECT_EQ(Labels(Recorded(many)), "HOMO-4/0 HOMO-3/0 HOMO-2/0 HOMO-1/0 HOMO/1 LUMO/2 LUMO+1/0 LUMO+2/0 "
                                      "LUMO+3/0 LUMO+4/0 LUMO+5/0 LUMO+6/0 "
                                      "LUMO+7/0 LUMO+8/0 LUMO+9/0 LUMO+10/0 ");
    EXPECT_EQ(Recorded(many).selected, 4);
    EXPECT_NEAR(Recorded(many).entries[0].energy, -13.60535, 1e-9);
}

TEST_F(ESCalcResultsTest, CheckpointCoordinatesConvertToAngstromAndKeepExistingPositions) {
    // The six numbers form one run of x, y, z: atoms at (1, 0, 0) and (0, 0, 2) bohr, each times
    // 0.52917715 in Angstrom.
    const std::string text = Checkpoint(
        KeyLine("Number of atoms", "I", "  2") + KeyLine("Current cartesian coordinates", "R   N=", " 6") +
        " 1.0 0 0\n 0 0 2.0D+00\n" + KeyLine("Alpha Orbital Energies", "R   N=", " 1") + " -0.5\n");
    ESCalcResults fresh(&model);
    ASSERT_EQ(ReadText(fresh, text), 0);
    ASSERT_EQ(fresh.calcPositions.size(), 2u);
    EXPECT_DOUBLE_EQ(fresh.calcPositions[0].x, 0.52917715);
    EXPECT_DOUBLE_EQ(fresh.calcPositions[1].z, 2 * 0.52917715);

    ESCalcResults kept(&model);
    kept.calcPositions = {Point3D(7, 7, 7)};
    // The read succeeds, yet the two atoms of the text neither replace nor extend the single
    // position already there.
    ASSERT_EQ(ReadText(kept, text), 0);
    ASSERT_EQ(kept.calcPositions.size(), 1u);
    EXPECT_EQ(kept.calcPositions[0].x, 7);

    // Model order: atom k of the text goes to model atom k's output position, and only while there is one.
    model.Build({"C"}, {});
    ESCalcResults ordered(&model);
    ASSERT_EQ(ReadText(ordered, text, false), 0);
    // There is room for both atoms of the text, but the model has only one, so the second place
    // stays at zero and does not get 2 x 0.52917715.
    ASSERT_EQ(ordered.calcPositions.size(), 2u);
    EXPECT_DOUBLE_EQ(ordered.calcPositions[0].x, 0.52917715);
    EXPECT_EQ(ordered.calcPositions[1].z, 0.0);
}

TEST_F(ESCalcResultsTest, CheckpointCutAnywhereFailsOrGivesTheWholeList) {
    const std::string water = ReadFixture("water.fchk");
    const std::size_t energiesEnd = water.find("Alpha MO coefficients");
    ASSERT_NE(energiesEnd, std::string::npos);
    // A cut inside the last energy still reads a number; anywhere before it the text is short.
    const std::size_t lastEnergy = water.find_last_of(" \n", energiesEnd - 2) + 1;
    for (std::size_t cut = 0; cut < water.size(); cut += 7) {
        ESCalcResults result(&model);
        const ErrCode err = ReadText(result, water.substr(0, cut));
        // substr leaves out the character at `cut`, so a cut equal to lastEnergy still lacks the
        // whole number and belongs to the failing branch.
        if (cut > lastEnergy) {
            EXPECT_EQ(err, 0) << cut;
            EXPECT_EQ(Recorded(result).entries.size(), 7u) << cut;
        } else {
            EXPECT_NE(err, 0) << cut;
            EXPECT_TRUE(Recorded(result).entries.empty()) << cut;
        }
    }
}

TEST_F(ESCalcResultsTest, StoredResultsReadBack) {
    model.Build({"O", "H", "H"}, {{0, 1}, {0, 2}});
    // A checkpoint result, its text and positions stored with it.
    ESCalcResults checkpoint(&model);
    checkpoint.name = "SCF/STO-3G";
    checkpoint.sourceKind = ESCalcResults::kSourceCheckpoint;
    ASSERT_EQ(checkpoint.checkpointStore.Reset(ReadFixture("water.fchk")), 0);
    // These differ from the coordinates in the text, so the values read back show which of the two
    // sources was used.
    checkpoint.calcPositions = {Point3D(1, 2, 3), Point3D(4, 5, 6), Point3D(7, 8, 9)};
    HVWMemIO io;
    io.BeginWrite();
    ASSERT_EQ(checkpoint.Write(*io.GetStorage(), true), 0);
    const std::string stored = io.buffer;

    HVWMemIO in;
    in.BeginRead(stored);
    ESCalcResults back(&model);
    ASSERT_EQ(back.Read(*in.GetStorage()), 0);
    EXPECT_EQ(back.name, "SCF/STO-3G");
    EXPECT_EQ(back.sourceKind, ESCalcResults::kSourceCheckpoint);
    // The orbitals were never set on the written result; they come from parsing the stored text
    // again during Read.
    EXPECT_EQ(Recorded(back).entries.size(), 7u);
    ASSERT_EQ(back.calcPositions.size(), 3u);
    EXPECT_EQ(back.calcPositions[2].z, 9); // 'pAtC' wins over the text's coordinates
    EXPECT_TRUE(back.HasCalculationData());

    // Cut anywhere: an error, never a result that claims more than it read.
    for (std::size_t cut = 0; cut + 1 < stored.size(); cut += 97) {
        HVWMemIO part;
        part.BeginRead(stored.substr(0, cut));
        ESCalcResults result(&model);
        EXPECT_NE(result.Read(*part.GetStorage()), 0) << cut;
    }

    // A wave-function result and an empty checkpoint text.
    ESCalcResults fromWave(&model, "AM1", OneHydrogenWave());
    ESCalcResults emptyText(&model);
    emptyText.sourceKind = ESCalcResults::kSourceCheckpoint;
    for (ESCalcResults* result : {&fromWave, &emptyText}) {
        HVWMemIO out;
        out.BeginWrite();
        ASSERT_EQ(result->Write(*out.GetStorage(), false), 0);
        HVWMemIO again;
        again.BeginRead(out.buffer);
        ESCalcResults read(&model);
        ASSERT_EQ(read.Read(*again.GetStorage()), 0);
        EXPECT_EQ(read.waveFunction != nullptr, result == &fromWave);
        // Holds for both results: the empty one was written as a checkpoint source, but with no
        // text to read it comes back as kSourceNone.
        EXPECT_EQ(read.sourceKind, ESCalcResults::kSourceNone);
        EXPECT_EQ(Recorded(read).entries.size(), result == &fromWave ? 1u : 0u);
    }
}

} // namespace
