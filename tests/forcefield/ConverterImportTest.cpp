// The model's import of a core molecule through the 2D-to-3D converter: what the model receives (symbols,
// types, bonds, serial numbers, placement beside what the view shows), and the failures that leave the
// model as it was with the reason kept: a spent time limit at every checkpoint, rings that cannot be
// perceived, a missing data file, no converter installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "chemcore/cip/cipDescriptorAnalysis.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkSet.h"
#include "forcefield/convert/StructureConversionInstall.h"
#include "forcefield/library/SubstructureTable.h"
#include "forcefield/perception/PerceptionInstall.h"
#include "forcefield/typing/ModelAtomTyping.h"
#include "formats/FormatCoreHooks.h"
#include "formats/linear/SMILESToMolecule.h"
#include "formats/mdl/MDLConnTab.h"
#include "formats/mdl/MDLMoleculeConversion.h"
#include "formats/mdl/SDFile.h"
#include "model/containers/ModelView.h"
#include "model/containers/ProcessSwitches.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelFragment.h"
#include "model/objects/ModelGroup.h"
#include "model/standins/ModelConvertor.h"
#include "parameters/AtomTypeEntry.h"
#include "parameters/ParameterSet.h"
#include "tests/forcefield/ConverterSamples.h"
#include "tests/forcefield/ModelSamples.h"
#include "tests/forcefield/RingShapes.h"
#include "tests/support/BuildFolders.h"

namespace {

using converter_samples::CountingView;
using converter_samples::Smiles;

class ConverterImportTest : public converter_samples::ConverterFixture {
protected:
    void SetUp() override {
        ConverterFixture::SetUp();
        // Without the model's automatic hydrogens the model receives exactly the converted atoms.
        model_.GetBuildingOptionsRecord().autoRectify = false;
        model_.SetAttachedView(&view_);
    }
    void TearDown() override {
        model_.SetAttachedView(nullptr);
        ConverterFixture::TearDown();
    }
    std::vector<std::string> Symbols() const {
        std::vector<std::string> out;
        for (int i = 0; i < model_.GetNumAtoms(); ++i)
            out.push_back(model_.GetAtom(i)->GetSymbol());
        return out;
    }
    std::vector<int> Serials() const {
        std::vector<int> out;
        for (int i = 0; i < model_.GetNumAtoms(); ++i)
            out.push_back(model_.GetAtom(i)->GetSerialNumber());
        return out;
    }

    ViewableModel model_;
    CountingView view_;
};

// Ions 2.5 A apart in a molecule without bonds: a source that lists every bond (an SD record) keeps them
// apart; a source without bonds (coordinates only) has its bonds read from the distances.
TEST_F(ConverterImportTest, BondsAreReadFromDistancesOnlyWhenTheSourceGivesNone) {
    for (const bool listed : {true, false}) {
        SCOPED_TRACE(listed ? "bonds listed" : "no bond list");
        ViewableModel model;
        model.GetBuildingOptionsRecord().autoRectify = false;
        mkMolecule salt;
        salt.AppendAtom(mkNewAtom(11, 0.0, 0.0, 0.0));
        salt.AppendAtom(mkNewAtom(17, 2.5, 0.0, 0.1));
        salt.GetAtom(0)->m_charge = 1;
        salt.GetAtom(1)->m_charge = -1;
        ASSERT_TRUE(model.ImportMkMolecule(&salt, 2, 0, false, MoleculeImportOptions{listed}))
            << model.GetImportFailure();
        EXPECT_EQ(model.GetNumAtoms(), 2);
        EXPECT_EQ(model.GetNumBonds(), listed ? 0 : 1);
    }
}

TEST_F(ConverterImportTest, ConvertedStructureReachesTheModel) {
    auto molecule = Smiles("CC(=O)[O-]");
    ASSERT_TRUE(model_.ImportMkMolecule(molecule.get(), 1, 0, false)) << model_.GetImportFailure();
    EXPECT_EQ(Symbols(), (std::vector<std::string>{"C", "C", "O", "O"}));
    EXPECT_EQ(Serials(), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(model_.GetNumBonds(), 3);
    EXPECT_EQ(model_.GetAtom(3)->GetFormalCharge(), -1);
    for (int i = 0; i < model_.GetNumAtoms(); ++i) {
        const Atom* atom = model_.GetAtom(i);
        ASSERT_NE(atom->GetAtomType(), nullptr) << i;
        EXPECT_EQ(atom->typeNumber, atom->GetAtomType()->TypeNumber);
    }
    EXPECT_EQ(view_.changes, 1);
    EXPECT_TRUE(model_.GetImportFailure().empty());
}

// "?" becomes a dummy with the "Du" type, a lone pair stays a lone pair, and every atom, dummies and lone
// pairs included, gets a serial number no other atom holds: duplicates and 0 lose theirs to new rising ones.
TEST_F(ConverterImportTest, SymbolsAndSerialNumbersOfTheWrittenAtoms) {
    const int serials[] = {1, 1, 0, 5};
    for (int serial : serials) {
        Atom* atom = samples::AddAtom(model_, "C");
        atom->SetSerialNumber(serial);
    }
    mkMolecule molecule;
    molecule.AppendAtom(mkNewAtom(6, 0, 0, 0));
    molecule.AppendAtom(mkNewAtom(229, 1, 0, 0));
    molecule.AppendAtom(mkNewAtom(900, 0, 1, 0));
    molecule.AppendAtom(mkNewAtom(1, -1, 0, 0));
    molecule.GetAtom(1)->m_label = "Lp";
    molecule.GetAtom(3)->m_mass = 2;
    molecule.AppendBond(mkNewBond(0, 1, 1));
    molecule.AppendBond(mkNewBond(0, 2, 1));
    molecule.AppendBond(mkNewBond(0, 3, 1));
    ASSERT_TRUE(model_.ImportMkMolecule(&molecule, 2, 0, false)) << model_.GetImportFailure();
    ASSERT_EQ(model_.GetNumAtoms(), 8);
    EXPECT_EQ(Symbols(), (std::vector<std::string>{"C", "C", "C", "C", "C", "Lp", "Du", "D"}));
    EXPECT_EQ(model_.GetAtom(6)->GetAtomType(), gBuildingAtomTypeTable->FindByName("Du"));
    EXPECT_EQ(model_.GetAtom(7)->GetAtomType(), gBuildingAtomTypeTable->FindByName("D"));
    EXPECT_EQ(Serials(), (std::vector<int>{1, 2, 3, 5, 4, 6, 7, 8}));
    const std::vector<int> all = Serials();
    EXPECT_EQ(std::set<int>(all.begin(), all.end()).size(), all.size());
}

// Beside the model: without a view the new atoms are centred on the origin; with a view whose model is empty
// their smallest x lands 0.5 right of the window's left edge. Not beside: positions are copied unchanged.
TEST_F(ConverterImportTest, PlacementBesideTheModel) {
    auto place = [&](bool withView, int addMode) {
        ViewableModel model;
        model.GetBuildingOptionsRecord().autoRectify = false;
        CountingView view;
        view.clientRect = PortRect{0, 0, 300, 200};
        view.zoom = 50.0;
        if (withView) model.SetAttachedView(&view);
        mkMolecule molecule;
        for (double x : {2.0, 4.0, 9.0})
            molecule.AppendAtom(mkNewAtom(8, x, 1.0, 0.0));
        EXPECT_TRUE(model.ImportMkMolecule(&molecule, 2, addMode, false)) << model.GetImportFailure();
        std::vector<double> xs;
        for (int i = 0; i < model.GetNumAtoms(); ++i)
            xs.push_back(model.GetAtom(i)->GetXYZ().x);
        model.SetAttachedView(nullptr);
        return xs;
    };
    const std::vector<double> centred = place(false, 1);
    ASSERT_EQ(centred.size(), 3u);
    EXPECT_NEAR(centred[0] + centred[1] + centred[2], 0.0, 1e-9);
    const std::vector<double> beside = place(true, 1);
    ASSERT_EQ(beside.size(), 3u);
    EXPECT_NEAR(*std::min_element(beside.begin(), beside.end()), -100.0 / 50.0 + 0.5, 1e-9);
    EXPECT_NEAR(beside[2] - beside[0], 7.0, 1e-9) << "moved rigidly";
    EXPECT_EQ(place(true, 0), (std::vector<double>{2.0, 4.0, 9.0}));
}

// Every way a conversion can fail leaves the model as it was, fires no data-changed notification and keeps
// a reason that says what happened.
TEST_F(ConverterImportTest, FailedConversionLeavesTheModelUnchanged) {
    samples::AddAtom(model_, "N");
    auto expectUnchanged = [&](const std::string& smiles, const std::string& reason,
                               void (*edit)(mkMolecule&) = nullptr) {
        auto molecule = Smiles(smiles);
        if (edit) edit(*molecule);
        const int before = view_.changes;
        EXPECT_FALSE(model_.ImportMkMolecule(molecule.get(), 1, 0, false));
        EXPECT_EQ(model_.GetNumAtoms(), 1);
        EXPECT_EQ(model_.GetNumBonds(), 0);
        EXPECT_EQ(view_.changes, before);
        EXPECT_NE(model_.GetImportFailure().find(reason), std::string::npos) << model_.GetImportFailure();
    };

    // A clock that runs out at the k-th reading after the start, for every checkpoint there is; the second
    // structure is crowded (three propyl arms and a benzyl on one nitrogen), so that turning its branches
    // apart and relaxing its crowded atoms read the clock too. The hydrogens are completed as in the
    // counting run.
    model_.GetBuildingOptionsRecord().autoRectify = true;
    for (const char* smiles : {"CC1CCC(O)CC1C=CC", "CCC[N+](CCC)(CCC)CC1=CC=CC=C1"}) {
        SCOPED_TRACE(smiles);
        int readings = 0;
        int expireAt = 0;
        auto clock = [&] { return ++readings >= expireAt ? 100.0 : 0.0; };
        int checkpoints = 0;
        {
            SetStructureConversionOptions({5.0, [&] {
                                               ++checkpoints;
                                               return 0.0;
                                           }});
            auto molecule = Smiles(smiles);
            ASSERT_TRUE(ViewableModel().ImportMkMolecule(molecule.get(), 1, 0, false));
            checkpoints -= 1; // the reading at the start
        }
        ASSERT_GE(checkpoints, 3) << "typing, ring perception and the later steps read the clock";
        // Every one of the first readings, then evenly spaced ones and the last: a stage's readings follow
        // one another, so each stage longer than the spacing is still stopped in, and the crowded structure's
        // thousands of readings cost no thousands of conversions.
        std::vector<int> expiries;
        const int last = checkpoints + 1, spacing = std::max(1, checkpoints / 60);
        for (int k = 2; k <= last; k += k < 40 ? 1 : spacing)
            expiries.push_back(k);
        if (expiries.back() != last) expiries.push_back(last);
        std::string stages;
        for (const int k : expiries) {
            expireAt = k;
            SCOPED_TRACE(expireAt);
            readings = 0;
            SetStructureConversionOptions({5.0, clock});
            expectUnchanged(smiles, "ran out of time");
            EXPECT_NE(model_.GetImportFailure().find("after 100.00 s"), std::string::npos);
            stages += model_.GetImportFailure() + "\n";
        }
        if (std::string(smiles).find('+') != std::string::npos) {
            EXPECT_NE(stages.find("in turning branches apart"), std::string::npos) << stages;
            EXPECT_NE(stages.find("in relaxing crowded atoms"), std::string::npos) << stages;
        }
    }
    SetStructureConversionOptions({});
    model_.GetBuildingOptionsRecord().autoRectify = false;

    // Rings that cannot be perceived (the connection table refuses a second bond between two atoms): no
    // conversion can follow.
    expectUnchanged("C1CCCCC1", "rings",
                    [](mkMolecule& m) { m.AppendBond(mkNewBond(0, 1, kmkOrderSingle)); });

    // A missing data file: the lookup's exception stops at the command and names the file.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "converter-import-data";
    std::filesystem::remove_all(folder);
    std::filesystem::copy(testsupport::DataFolder(), folder);
    std::filesystem::remove(folder / "Veranth Building Atom Types.xml");
    DestroyParameterSet();
    CqvParamters::Initialize(folder.string(), false, nullptr); // tables load on first use
    expectUnchanged("CCO", "Cannot open data file: " + (folder / "Veranth Building Atom Types.xml").string());
    CqvParamters::Initialize(testsupport::DataFolder(), true, nullptr);
    std::filesystem::remove_all(folder);

    // No converter installed: said, not taken for an empty molecule.
    SetMoleculeImportBridge(nullptr);
    expectUnchanged("CCO", "no structure converter");
    InstallStructureConversion();
}

// Conversion checking is one switch for the whole process: once set, every model's conversion names its
// model with the report, whatever model asked for it.
TEST_F(ConverterImportTest, ConversionCheckingHoldsForEveryModel) {
    auto molecule = Smiles("CCO");
    ASSERT_TRUE(model_.ImportMkMolecule(molecule.get(), 1, 0, false));
    EXPECT_EQ(model_.GetName().find("conversionResults"), std::string::npos);
    GetProcessSwitches().checkConversionQuality = true;
    for (int k = 0; k < 2; ++k) {
        ViewableModel other;
        auto again = Smiles("CCO");
        ASSERT_TRUE(other.ImportMkMolecule(again.get(), 1, 0, false)) << other.GetImportFailure();
        EXPECT_NE(other.GetName().find("conversionResults"), std::string::npos);
    }
    auto kept = Smiles("CCO");
    ASSERT_TRUE(model_.ImportMkMolecule(kept.get(), 2, 0, false));
    EXPECT_EQ(model_.GetName().find("conversionResults"), std::string::npos) << "no conversion, no report";
}

// Imports a SMILES with the model's automatic hydrogens and gives one value per input atom (an empty list
// where the import fails).
template <typename Value> std::vector<int> PerInputAtom(const char* smiles, std::size_t atoms, Value value) {
    ViewableModel model;
    model.GetBuildingOptionsRecord().autoRectify = true;
    auto molecule = Smiles(smiles);
    if (!model.ImportMkMolecule(molecule.get(), 2, 0, false)) {
        ADD_FAILURE() << smiles << ": " << model.GetImportFailure();
        return {};
    }
    std::vector<int> out;
    for (std::size_t i = 0; i < atoms; ++i)
        out.push_back(value(model.GetAtom(static_cast<std::int32_t>(i))));
    return out;
}

// Aromatic input keeps its hydrogens where its reader put them: the imported model's automatic hydrogens
// sit on the nitrogens the SMILES marks [nH] and on no other (the bond-order solver once chose the
// tautomer itself, moving the hydrogen of a purine or benzotriazole and dropping two of urazole's three).
TEST_F(ConverterImportTest, AromaticInputKeepsItsHydrogensOnTheMarkedNitrogens) {
    struct Case {
        const char* smiles;
        std::vector<int> hydrogens; // per input atom
    };
    const Case cases[] = {
        {"Nc1nc(N)c2nc[nH]c2n1", {2, 0, 0, 0, 2, 0, 0, 1, 1, 0, 0}},
        {"c1ccc2[nH]nnc2c1", {1, 1, 1, 0, 1, 0, 0, 0, 1}},
        {"O=c1[nH][nH]c(=O)[nH]1", {0, 0, 1, 1, 0, 0, 1}},
        {"CCC(=O)Nc1[nH]ncc1C#N", {3, 2, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PerInputAtom(c.smiles, c.hydrogens.size(),
                               [](const Atom* atom) {
                                   int n = 0;
                                   for (const Bond* bond : atom->GetBondList())
                                       n += bond->GetOtherAtom(atom)->IsHydrogen() ? 1 : 0;
                                   return n;
                               }),
                  c.hydrogens)
            << c.smiles;
}

// Aromatic input keeps each charge on the atom its reader put it: the bond-order solver could move it to
// another atom of the ring system, giving benzofuroxan's N-oxide as a charged ring oxygen.
TEST_F(ConverterImportTest, AromaticInputKeepsItsChargesOnTheirAtoms) {
    struct Case {
        const char* smiles;
        std::vector<int> charges; // per input atom
    };
    const Case cases[] = {
        {"c1ccc2no[n+]([O-])c2c1", {0, 0, 0, 0, 0, 0, 1, -1, 0, 0}},
        {"Cc1cn2ccccc2[n+]1C", {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PerInputAtom(c.smiles, c.charges.size(),
                               [](const Atom* atom) { return static_cast<int>(atom->GetFormalCharge()); }),
                  c.charges)
            << c.smiles;
}

// Rings fused at stereo centres whose sides the centres turn after the z-matrix gave the dihedrals closed
// folded onto their neighbour rings, atoms 0.4-0.5 A apart: the saturated ring of a trans-fused
// octahydronaphthalene (a double bond beside the fusion) and the tetrahydrofuran of a fused furo-quinoline.
// Imported with conversion under the control's own parameter set (its substructures and ring templates):
// no two atoms that are neither bonded nor share a neighbour within 2 A, every
// bond between 1.2 and 1.9 A, and the octahydronaphthalene's saturated ring a chair, as is a triterpene's
// E ring, which a twisted boat left its pentacycle a little open.
TEST_F(ConverterImportTest, RingsFusedAtStereoCentresDoNotFold) {
    InstallFormatCoreHooks(); // the readers' stereo, as the product's start-up installs it
    CqvParamters::Initialize(testsupport::DataFolder(), true, CreateVrtParameters);
    ConvertOptions unlimited;
    unlimited.timeLimitSeconds = 0.0; // shapes are checked, not speed (the sanitizers are slow)
    SetStructureConversionOptions(unlimited);
    const struct {
        const char* smiles;
        std::vector<int> chair; // atoms of a ring that is a chair, in ring order (may be empty)
    } cases[] = {
        {"C1CC[C@@H]2C=CCC[C@H]2C1", {0, 1, 2, 3, 8, 9}},
        {"Clc1ccc2c(c1)[C@H]1OCC[C@@H]1[C@@H](c1ccco1)N2", {}},
        // Methyl oleanolate: the closure and the side search leave the pentacycle a bond 6 % long, with the
        // E ring a twisted boat; the chair search, once kept from such a block, closes it as a chair.
        {"C1[C@H]2[C@](C)([C@@]3(C)C(=C1)[C@@H]1CC(C)(C)CC[C@]1(C(OC)=O)CC3)CC[C@@H]1[C@]2(C)CC[C@H](O)C1(C)"
         "C",
         {9, 10, 13, 14, 15, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.smiles);
        auto molecule = Smiles(c.smiles);
        ViewableModel model;
        model.GetBuildingOptionsRecord().autoRectify = false;
        ASSERT_TRUE(model.ImportMkMolecule(molecule.get(), 1, 0, false)) << model.GetImportFailure();
        std::unique_ptr<mkMolecule> core(model.MakeCoreMolecule(nullptr, true, false));
        ASSERT_NE(core, nullptr);
        const int n = core->GetNA();
        std::vector<std::set<int>> around(static_cast<std::size_t>(n));
        for (int j = 0; j < core->GetNB(); ++j) {
            const mkBond* bond = core->GetBond(j);
            around[static_cast<std::size_t>(bond->m_iatm1)].insert(bond->m_iatm2);
            around[static_cast<std::size_t>(bond->m_iatm2)].insert(bond->m_iatm1);
            const double length =
                core->GetAtom(bond->m_iatm1)->XYZ().DistanceTo(core->GetAtom(bond->m_iatm2)->XYZ());
            EXPECT_GT(length, 1.2) << "bond " << bond->m_iatm1 + 1 << "-" << bond->m_iatm2 + 1;
            EXPECT_LT(length, 1.9) << "bond " << bond->m_iatm1 + 1 << "-" << bond->m_iatm2 + 1;
        }
        double closest = 1e9;
        for (int i = 0; i < n; ++i)
            for (int k = 0; k < i; ++k) {
                const auto& near = around[static_cast<std::size_t>(i)];
                bool related = near.count(k) > 0;
                for (int m : near)
                    related = related || around[static_cast<std::size_t>(m)].count(k) > 0;
                if (!related)
                    closest = std::min(closest, core->GetAtom(i)->XYZ().DistanceTo(core->GetAtom(k)->XYZ()));
            }
        EXPECT_GT(closest, 2.0);
        std::vector<Point3D> ring;
        for (int i : c.chair)
            ring.push_back(core->GetAtom(i)->XYZ());
        if (!ring.empty()) ring_shapes::ExpectShape(ring, 'c', c.smiles);
    }
    SetStructureConversionOptions(ConvertOptions{});
}

// Two chromanes fused at stereo centres, drawn (the drawing's wedges give both centres): the last ring bond
// of one centre is closed by the closure, which kept the mirror image its dihedrals started from.
constexpr const char* kFusedChromanes = R"(


 21 25  0  0  0  0  0  0  0  0999 V2000
   -5.5322    1.2368    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
   -4.0964    1.6710    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
   -3.2397    0.4397    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
   -4.1461   -0.7555    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
   -3.5641   -2.1380    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
   -2.0759   -2.3253    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
   -1.1695   -1.1301    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
   -1.7515    0.2524    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
   -0.8451    1.4476    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0
    0.6431    1.2604    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    1.2250   -0.1222    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    2.7133   -0.3095    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    3.2952   -1.6920    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    4.7835   -1.8793    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    5.6898   -0.6840    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    5.1079    0.6985    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    3.6196    0.8858    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    3.0377    2.2683    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0
    1.5494    2.4556    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    0.3187   -1.3174    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
   -5.5629   -0.2629    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0
  1  2  1  0
  2  3  1  0
  3  4  2  0
  4  5  1  0
  5  6  2  0
  6  7  1  0
  7  8  2  0
  8  9  1  0
  9 10  1  0
 10 11  1  0
 11 12  1  0
 12 13  2  0
 13 14  1  0
 14 15  2  0
 15 16  1  0
 16 17  2  0
 17 18  1  0
 18 19  1  0
 11 20  1  6
  4 21  1  0
 21  1  1  0
  8  3  1  0
 10 19  1  6
 20  7  1  0
 17 12  1  0
M  END
)";

// A 2-spiro-oxiranyl adamantane, drawn: the sides its two CH bridgeheads' descriptors impose on the
// z-matrix closed the cage with a bridgehead inside out.
constexpr const char* kSpiroAdamantane = R"(


 13 16  0  0  0  0  0  0  0  0999 V2000
   -0.5077   -2.2084    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
   -0.3474   -0.7170    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    1.0243   -0.1101    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    1.1845    1.3814    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
   -0.0269    2.2658    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
   -1.3987    1.6589    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    1.6288    0.3772    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    2.2358   -0.9946    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    2.3960    0.4969    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    0.8640   -1.6015    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
   -1.5589    0.1675    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
   -2.4434   -1.0440    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
   -3.0503    0.3278    0.0000 O   0  0  0  0  0  0  0  0  0  0  0  0
  1  2  1  0
  2  3  1  0
  4  3  1  1
  4  5  1  0
  5  6  1  0
  6  7  1  0
  8  7  1  6
  8  9  1  0
  8 10  1  0
  6 11  1  0
 11 12  1  0
 12 13  1  0
 10  2  1  0
 13 11  1  0
 11  2  1  0
  9  4  1  0
M  END
)";

// The parts of a salt that the build lays on each other move apart whole before the check refuses the
// structure: a copper ammine thiocyanate with a thiocyanate and a quinoline beside it left hydrogens of two
// parts 0.58 A apart and was refused. Each builds with no two unbonded atoms under 0.9 A.
TEST_F(ConverterImportTest, PartsOfASaltLaidOnEachOtherMoveApart) {
    CqvParamters::Initialize(testsupport::DataFolder(), true, CreateVrtParameters);
    ConvertOptions unlimited;
    unlimited.timeLimitSeconds = 0.0; // the sanitizers are slow
    SetStructureConversionOptions(unlimited);
    for (const char* smiles : {"N[Cu++](N)(N)(N)([NH+]=C=S)[NH+]=C=S.SC#N.C1=CC2=C(C=C1)N=CC=C2"}) {
        SCOPED_TRACE(smiles);
        auto molecule = Smiles(smiles);
        ViewableModel model;
        model.GetBuildingOptionsRecord().autoRectify = true; // with the hydrogens that lay on each other
        ASSERT_TRUE(model.ImportMkMolecule(molecule.get(), 1, 0, false)) << model.GetImportFailure();
        std::unique_ptr<mkMolecule> core(model.MakeCoreMolecule(nullptr, true, false));
        ASSERT_NE(core, nullptr);
        std::set<std::pair<int, int>> bonded;
        for (int j = 0; j < core->GetNB(); ++j)
            bonded.emplace(std::min(core->GetBond(j)->m_iatm1, core->GetBond(j)->m_iatm2),
                           std::max(core->GetBond(j)->m_iatm1, core->GetBond(j)->m_iatm2));
        for (int i = 0; i < core->GetNA(); ++i)
            for (int k = 0; k < i; ++k)
                if (!bonded.count({k, i}))
                    EXPECT_GE(core->GetAtom(i)->XYZ().DistanceTo(core->GetAtom(k)->XYZ()), 0.9)
                        << "atoms " << k + 1 << " and " << i + 1;
    }
    SetStructureConversionOptions(ConvertOptions{});
}

// Every CIP label of the input is the label the 3D result gets from its coordinates alone. A sulfoxide's
// sulphur, a sulfinamide's, a phosphine's phosphorus and a sulfonium's sulphur were built planar and lost
// their labels; the CH bridgeheads of a 1,3-disubstituted adamantane, whose bare ring system maps onto
// its template by a mirroring symmetry as readily as by a turn, came out both inverted; a fused chromane
// centre closed through its last ring bond came out inverted, and a drawn cage with a bridgehead inside out.
// RDKit's molfiles: an R-group atom, an atom list and a mapped dummy; a dative bond; an acetyl written as a
// superatom over its own atoms (3D coordinates, Open Babel-style V2000 S-group lines).
const char kPseudoAtoms[] = R"(
     RDKit          2D

  5  4  0  0  0  0  0  0  0  0999 V2000
   -2.0785    0.0000    0.0000 R#  0  0  0  0  0  1  0  0  0  0  0  0
   -0.7794    0.7500    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    0.5196   -0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0
    0.5196   -1.5000    0.0000 L   0  0  0  0  0  0  0  0  0  0  0  0
    1.8187    0.7500    0.0000 R   0  0  0  0  0  1  0  0  0  7  0  0
  1  2  1  0
  2  3  1  0
  3  4  1  0
  3  5  1  0
M  RGP  1   1   1
M  ALS   4  3 F N   O   S
M  END
)";
const char kDative[] = R"(
     RDKit          2D

  0  0  0  0  0  0  0  0  0  0999 V3000
M  V30 BEGIN CTAB
M  V30 COUNTS 2 1 0 0 0
M  V30 BEGIN ATOM
M  V30 1 N 0.750000 0.000000 0.000000 0
M  V30 2 Zn -0.750000 0.000000 0.000000 0 CHG=2 VAL=1
M  V30 END ATOM
M  V30 BEGIN BOND
M  V30 1 9 1 2
M  V30 END BOND
M  V30 END CTAB
M  END
)";
const char kAcetylSuperatom[] = R"(
     RDKit          3D

 10 10  0  1  0  0  0  0  0  0999 V2000
    3.5248    0.0426   -0.0619 C   0  0  0  0  0  0  0  0  0  0  0  0
    2.0413    0.2623   -0.1719 C   0  0  0  0  0  0  0  0  0  0  0  0
    1.5777    1.2891   -0.7329 O   0  0  0  0  0  0  0  0  0  0  0  0
    1.1334   -0.6546    0.3385 O   0  0  0  0  0  0  0  0  0  0  0  0
   -0.2253   -0.3986    0.2077 C   0  0  0  0  0  0  0  0  0  0  0  0
   -0.8924    0.3035    1.1893 C   0  0  0  0  0  0  0  0  0  0  0  0
   -2.2494    0.5882    1.1112 C   0  0  0  0  0  0  0  0  0  0  0  0
   -2.9250    0.1361   -0.0051 C   0  0  0  0  0  0  0  0  0  0  0  0
   -2.3053   -0.5711   -1.0169 C   0  0  0  0  0  0  0  0  0  0  0  0
   -0.9572   -0.8227   -0.8826 C   0  0  0  0  0  0  0  0  0  0  0  0
  1  2  1  0
  2  3  2  0
  2  4  1  0
  4  5  1  0
  5  6  2  0
  6  7  1  0
  7  8  2  0
  8  9  1  0
  9 10  2  0
 10  5  1  0
M  STY  1   1 SUP
M  SAL   1  3   1   2   3
M  SBL   1  1   3
M  SMT   1 Ac
M  END
)";

std::unique_ptr<mkMolecule> FromMolfile(const std::string& text) {
    std::istringstream in(text + "$$$$\n");
    SDFileScanner scanner(in, false);
    if (scanner.Next() != SDFileScanner::kMolfile) return nullptr;
    return std::unique_ptr<mkMolecule>(MolFileToMolecule(scanner.GetMolFile(), kmkErrDest_Throw));
}

// What the model has no element for reaches it as dummy atoms that say what they stand for, and goes back
// to the writers' core molecule as it came: the R-group atom, the list, the mapped dummy.
TEST_F(ConverterImportTest, PseudoAtomsReachTheModelAndTheWritersAsTheFileGaveThem) {
    InstallFormatCoreHooks();
    std::unique_ptr<mkMolecule> molecule = FromMolfile(kPseudoAtoms);
    ASSERT_NE(molecule, nullptr);
    ASSERT_TRUE(model_.ImportMkMolecule(molecule.get(), 1, 0, false)) << model_.GetImportFailure();
    ASSERT_EQ(Symbols(), (std::vector<std::string>{"Du", "C", "C", "Du", "Du"}));
    EXPECT_EQ(model_.GetAtom(0)->GetPseudoAtomText(), "R1");
    EXPECT_EQ(model_.GetAtom(3)->GetPseudoAtomText(), "[N,O,S]");
    EXPECT_EQ(model_.GetAtom(4)->GetPseudoAtomText(), "R:7");
    std::unique_ptr<mkMolecule> core(model_.MakeCoreMolecule(nullptr, true, false));
    ASSERT_EQ(core->GetNA(), 5);
    ASSERT_EQ(core->GetNB(), 4);
    EXPECT_EQ(core->GetAtom(0)->m_type, 229);
    EXPECT_EQ(core->GetAtom(0)->m_label, "R1");
    ASSERT_TRUE(core->GetAtom(3)->IsQuery());
    const mkSet& list = static_cast<const mkQueryAtom*>(core->GetAtom(3))->m_qTypes;
    EXPECT_EQ(core->GetAtom(3)->m_type, kmkElemList);
    EXPECT_EQ(list.Count(), 3);
    for (int element : {7, 8, 16})
        EXPECT_TRUE(list.IsMember(element)) << element;
    EXPECT_EQ(core->GetAtom(4)->m_label, "R");
    EXPECT_EQ(core->GetAtom(4)->m_mapNumber, 7);
}

// A dative bond keeps its direction (the donor first) into the model and back; a superatom's atoms come in
// where the file put them, held by a group named by the superatom's label.
TEST_F(ConverterImportTest, DativeBondsAndSuperatomGroupsReachTheModel) {
    InstallFormatCoreHooks();
    std::unique_ptr<mkMolecule> complex = FromMolfile(kDative);
    ASSERT_NE(complex, nullptr);
    ASSERT_TRUE(model_.ImportMkMolecule(complex.get(), 2, 0, false)) << model_.GetImportFailure();
    ASSERT_EQ(model_.GetNumBonds(), 1);
    const Bond* bond = model_.GetBond(0);
    EXPECT_TRUE(bond->IsDative());
    EXPECT_EQ(bond->GetAtom1()->GetSymbol(), "N");
    std::unique_ptr<mkMolecule> core(model_.MakeCoreMolecule(nullptr, true, false));
    ASSERT_EQ(core->GetNB(), 1);
    EXPECT_EQ(core->GetBond(0)->m_order, kmkOrderDative);
    EXPECT_EQ(core->GetAtom(core->GetBond(0)->m_iatm1)->m_type, 7);

    ViewableModel model;
    model.GetBuildingOptionsRecord().autoRectify = false;
    std::unique_ptr<mkMolecule> ester = FromMolfile(kAcetylSuperatom);
    ASSERT_NE(ester, nullptr);
    ASSERT_EQ(ester->GetNA(), 8) << "the reader makes the three atoms one superatom";
    ASSERT_TRUE(model.ImportMkMolecule(ester.get(), 0, 0, false)) << model.GetImportFailure();
    ASSERT_EQ(model.GetNumAtoms(), 10);
    std::vector<Point3D> given;
    std::istringstream lines(kAcetylSuperatom);
    std::string line;
    while (std::getline(lines, line))
        if (line.size() > 31 && line[5] == '.' && std::isalpha(static_cast<unsigned char>(line[31])))
            given.emplace_back(std::stod(line.substr(0, 10)), std::stod(line.substr(10, 10)),
                               std::stod(line.substr(20, 10)));
    ASSERT_EQ(given.size(), 10u);
    std::vector<const Atom*> inGroup;
    for (const Atom* atom : model.GetAtoms()) {
        const auto at = std::find_if(given.begin(), given.end(), [&](const Point3D& p) {
            const Point3D d = p - atom->GetXYZ();
            return d.Dot(d) < 1e-8;
        });
        EXPECT_NE(at, given.end()) << atom->GetSymbol() << " moved from the file's place";
        if (atom->GetParent() && atom->GetParent()->GetName() == "Ac") inGroup.push_back(atom);
    }
    ASSERT_EQ(inGroup.size(), 3u);
    EXPECT_EQ(inGroup[0]->GetParent()->GetParent(), inGroup[0]->GetFragment());
}

TEST_F(ConverterImportTest, StereoCentresKeepTheirLabelsThroughConversion) {
    InstallFormatCoreHooks();
    CqvParamters::Initialize(testsupport::DataFolder(), true, CreateVrtParameters);
    ConvertOptions unlimited;
    unlimited.timeLimitSeconds = 0.0;
    SetStructureConversionOptions(unlimited);
    const auto labels = [](mkMolecule& molecule) {
        cipDescriptorAnalysis analysis(&molecule);
        std::map<int, std::string> out;
        for (int i = 0; i < molecule.GetNA(); ++i) {
            const std::string text = analysis.GetAtomDescriptorText(i);
            if (!text.empty()) out.emplace(i, text);
        }
        return out;
    };
    // The last SMILES are stereo centres only by an isotope (CIP rule 2): the model keeps the mass numbers.
    for (const char* input :
         {"C[S@](=O)CC", "C[S@@](=O)CC", "CC(C)(C)N[S@@](=O)C#N", "C[P@](CC)c1ccccc1", "C[S@+](CC)c1ccccc1",
          "OC12C[C@@H]3C[C@@H](CC(Cl)(C3)C1)C2", "OC12C[C@H]3C[C@H](CC(Cl)(C3)C1)C2", kFusedChromanes,
          kSpiroAdamantane, "O[C@@H]([13CH3])C", "[3H][C@H](Br)Cl", "CO[P@@](=O)([17O-])[18O-]"}) {
        const bool drawn = input == kFusedChromanes || input == kSpiroAdamantane;
        SCOPED_TRACE(input == kFusedChromanes    ? "fused chromanes"
                     : input == kSpiroAdamantane ? "spiro adamantane"
                                                 : input);
        std::unique_ptr<mkMolecule> molecule;
        if (drawn) {
            std::istringstream text(std::string(input) + "$$$$\n");
            SDFileScanner scanner(text, false);
            ASSERT_EQ(scanner.Next(), SDFileScanner::kMolfile);
            molecule.reset(MolFileToMolecule(scanner.GetMolFile(), kmkErrDest_Throw));
        } else {
            molecule = Smiles(input);
        }
        ASSERT_NE(molecule, nullptr);
        const std::map<int, std::string> before = labels(*molecule);
        ASSERT_FALSE(before.empty());
        ViewableModel model;
        model.GetBuildingOptionsRecord().autoRectify = false;
        ASSERT_TRUE(model.ImportMkMolecule(molecule.get(), 1, 0, false)) << model.GetImportFailure();
        std::unique_ptr<mkMolecule> core(model.MakeCoreMolecule(nullptr, true, false));
        ASSERT_NE(core, nullptr);
        const std::map<int, std::string> after = labels(*core);
        for (const auto& [atom, label] : before) {
            const auto it = after.find(atom);
            EXPECT_EQ(it == after.end() ? std::string("none") : it->second, label) << "atom " << atom + 1;
        }
    }
    SetStructureConversionOptions(ConvertOptions{});
}

} // namespace
