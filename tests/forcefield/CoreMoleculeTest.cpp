// Connection tables and the model as chemistry-core molecules: the converter's atoms, bonds and maps, and
// the writers' molecule of the model with its filters, order and hydrogen counts, checked by RDKit on real
// molecules written as molfiles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <unistd.h>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkVal.h"
#include "forcefield/perception/ModelCoreMolecule.h"
#include "forcefield/perception/ModelListTable.h"
#include "forcefield/perception/PseudoAtomText.h"
#include "forcefield/perception/VrtMKMolConverter.h"
#include "formats/mdl/SDFile.h"
#include "model/display/ModelDisplaySettings.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/standins/CoreMoleculeBuilder.h"
#include "tests/forcefield/ModelSamples.h"

namespace {

using samples::AddAtom;
using samples::AddBond;

class CoreMoleculeTest : public ::testing::Test {
protected:
    void SetUp() override {
        hv::gPeriodicTable->EnsureLoaded();
        InstallModelCoreMoleculeBuilder();
    }
    void TearDown() override { SetCoreMoleculeBuilder(nullptr); }
};

TEST_F(CoreMoleculeTest, ConverterLeavesOutLonePairsAndKeepsBothMapsDense) {
    ViewableModel model;
    Atom* lonePair = AddAtom(model, "Lp");
    Atom* o = AddAtom(model, "O", 1, 2, 3);
    Atom* d = AddAtom(model, "D");
    Atom* t = AddAtom(model, "T");
    Atom* dummy = AddAtom(model, "Du");
    Atom* c1 = AddAtom(model, "C");
    Atom* c2 = AddAtom(model, "C");
    o->SetFormalCharge(-1);
    Bond* toLonePair = AddBond(model, o, lonePair);
    AddBond(model, o, d);
    Bond* unset = AddBond(model, c1, c2, -1, true);
    Bond* double2 = AddBond(model, c2, t, 2, true);
    Bond* zero = AddBond(model, c1, dummy, 0);
    Bond* triple = AddBond(model, c1, o, 3);
    ModelListTable table(model);

    VrtMKMolConverter converter(&table);
    mkMolecule& core = *converter.GetMolecule();
    ASSERT_EQ(core.GetNA(), 6) << "one core atom fewer than the table";
    ASSERT_EQ(core.GetNB(), 5) << "the bond to the lone pair is left out";
    EXPECT_FALSE(converter.HasAtom(lonePair));
    EXPECT_FALSE(converter.HasBond(toLonePair));
    EXPECT_EQ(converter.GetMolAtomIndex(o), 0) << "dense core numbers";
    EXPECT_EQ(converter.GetCTAtom(0), o);
    EXPECT_EQ(converter.GetCTBond(converter.GetMolBondIndex(unset)), unset);
    EXPECT_EQ(converter.GetMolAtom(dummy), core.GetAtom(3));

    struct AtomCase {
        Atom* atom;
        int element, mass;
    };
    for (const AtomCase& c :
         {AtomCase{o, 8, 0}, AtomCase{d, 1, 2}, AtomCase{t, 226, 0}, AtomCase{dummy, 220, 0}}) {
        const mkAtom& a = *converter.GetMolAtom(c.atom);
        EXPECT_EQ(a.m_type, c.element) << c.atom->GetSymbol();
        EXPECT_EQ(a.m_mass, c.mass) << c.atom->GetSymbol();
    }
    EXPECT_EQ(converter.GetMolAtom(o)->m_charge, -1);
    EXPECT_EQ(converter.GetMolAtom(o)->GetXYZ().z, 3.0);

    struct BondCase {
        Bond* bond;
        int order;
    };
    for (const BondCase& c :
         {BondCase{unset, 6}, BondCase{double2, 2}, BondCase{zero, 1}, BondCase{triple, 3}})
        EXPECT_EQ(converter.GetMolBond(c.bond)->m_order, c.order) << converter.GetMolBondIndex(c.bond);

    // A second conversion numbers alike; an empty table gives an empty molecule.
    std::vector<int> first;
    for (int i = 0; i < model.GetNumAtoms(); ++i)
        first.push_back(converter.GetMolAtomIndex(model.GetAtom(i)));
    EXPECT_EQ(converter.Convert(), 6);
    for (int i = 0; i < model.GetNumAtoms(); ++i)
        EXPECT_EQ(converter.GetMolAtomIndex(model.GetAtom(i)), first[i]);
    EXPECT_EQ(converter.GetMolecule()->GetNA(), 6);
    ViewableModel empty;
    ModelListTable none(empty);
    VrtMKMolConverter nothing(&none);
    EXPECT_EQ(nothing.Convert(), 0);
    EXPECT_EQ(nothing.GetMolecule()->GetNA(), 0);
    EXPECT_EQ(nothing.GetCTAtom(0), nullptr);
}

// Ethanol with its hydrogens, serial numbers running opposite to the atom order.
struct Ethanol {
    ViewableModel model;
    Atom *c1, *c2, *o;
    std::vector<Atom*> hydrogens;
    Ethanol() {
        c1 = AddAtom(model, "C", 0, 0, 0);
        c2 = AddAtom(model, "C", 1.5, 0, 0);
        o = AddAtom(model, "O", 2, 1.3, 0);
        AddBond(model, c1, c2);
        AddBond(model, c2, o);
        for (Atom* heavy : {c1, c1, c1, c2, c2, o}) {
            hydrogens.push_back(AddAtom(model, "H", heavy->GetXYZ().x, -1, 0));
            AddBond(model, heavy, hydrogens.back());
        }
        const int n = model.GetNumAtoms();
        for (int i = 0; i < n; ++i)
            model.GetAtom(i)->SetSerialNumber(n - i);
        samples::FinishModel(model);
    }
};

TEST_F(CoreMoleculeTest, WritersMoleculeFollowsSerialNumbersAndCountsHydrogensOnlyWhereLeftOut) {
    Ethanol e;
    // Without hydrogens (the SMILES and InChI writers): the oxygen gets its hydrogen as a count, the neutral
    // carbons with a heavy neighbour none.
    std::vector<Atom*> atoms;
    std::unique_ptr<mkMolecule> heavy(e.model.MakeCoreMolecule(&atoms, false, true));
    ASSERT_EQ(heavy->GetNA(), 3);
    EXPECT_EQ(atoms, (std::vector<Atom*>{e.o, e.c2, e.c1})) << "ascending serial numbers";
    EXPECT_EQ(heavy->GetAtom(0)->m_labelHCount, 1);
    EXPECT_EQ(heavy->GetAtom(1)->m_labelHCount, -1);
    EXPECT_EQ(heavy->GetAtom(2)->m_labelHCount, -1);
    ASSERT_EQ(heavy->GetNB(), 2);
    EXPECT_EQ(heavy->GetBond(0)->m_iatm1 + heavy->GetBond(0)->m_iatm2, 1)
        << "bonds by their atoms' serial numbers: O-C2 first";

    // With hydrogens (the molfile and CML writers): nine atoms, no counts.
    std::unique_ptr<mkMolecule> all(e.model.MakeCoreMolecule(nullptr, true, false));
    ASSERT_EQ(all->GetNA(), 9);
    ASSERT_EQ(all->GetNB(), 8);
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(all->GetAtom(i)->m_labelHCount, -1) << i;

    // Hydrogens hidden by the display option are left out of a visible-only molecule even when included;
    // their atoms count them.
    e.model.GetDisplaySettings().hydrogenAtomDisplay = 0;
    std::unique_ptr<mkMolecule> shown(e.model.MakeCoreMolecule(&atoms, true, true));
    ASSERT_EQ(shown->GetNA(), 3);
    EXPECT_EQ(shown->GetAtom(0)->m_labelHCount, 1);

    // A methane carbon has no heavy neighbour: its hydrogens as a count.
    ViewableModel methane;
    Atom* c = AddAtom(methane, "C");
    for (int i = 0; i < 4; ++i)
        AddBond(methane, c, AddAtom(methane, "H", i, 1, 0));
    samples::FinishModel(methane);
    std::unique_ptr<mkMolecule> m(methane.MakeCoreMolecule(nullptr, false, false));
    ASSERT_EQ(m->GetNA(), 1);
    EXPECT_EQ(m->GetAtom(0)->m_labelHCount, 4);
}

// A heteroatom whose model hydrogens fall short of its usual valence (a sulphur radical of three bonds)
// keeps that count in the core molecule, and in what a molfile says of it, instead of getting a hydrogen
// the model does not hold; a sulphide of two bonds is left to the usual rules.
TEST_F(CoreMoleculeTest, HeteroatomShortOfItsValenceGetsNoHydrogenTheModelLacks) {
    ViewableModel model;
    Atom* radical = AddAtom(model, "S", 0, 0, 0);
    Atom* sulphide = AddAtom(model, "S", 6, 0, 0);
    const auto methyl = [&](Atom* to, double x, double y) {
        Atom* c = AddAtom(model, "C", x, y, 0);
        AddBond(model, to, c);
        for (int h = 0; h < 3; ++h)
            AddBond(model, c, AddAtom(model, "H", x + 0.5 * h, y + 0.5, 0.7));
    };
    methyl(radical, 1.5, 0);
    methyl(radical, -1, 1);
    methyl(radical, -1, -1);
    methyl(sulphide, 7.5, 0);
    methyl(sulphide, 5, 1);
    samples::FinishModel(model);
    for (const bool hydrogens : {true, false}) {
        std::vector<Atom*> atoms;
        std::unique_ptr<mkMolecule> core(model.MakeCoreMolecule(&atoms, hydrogens, false));
        const auto at = [&](const Atom* atom) {
            return static_cast<int>(std::find(atoms.begin(), atoms.end(), atom) - atoms.begin());
        };
        mkVal* valence = core->GetVal();
        ASSERT_NE(valence, nullptr);
        EXPECT_EQ(valence->GetImplicitHCount(at(radical)), 0) << hydrogens;
        EXPECT_EQ(core->GetAtom(at(radical))->m_valenceOverride, 4) << "valence 3, written so in a molfile";
        EXPECT_EQ(valence->GetImplicitHCount(at(sulphide)), 0) << hydrogens;
        EXPECT_EQ(core->GetAtom(at(sulphide))->m_valenceOverride, 0) << hydrogens;
    }
}

// A model atom's radical goes into the writers' molecule while its bonds leave room for it: an ethyl radical
// keeps it (no hydrogen filled in), a carbon that was bonded or given a fourth hydrogen since is written as
// what it holds.
TEST_F(CoreMoleculeTest, RadicalsOfModelAtomsHoldWhileTheirBondsLeaveRoom) {
    for (const int hydrogens : {2, 3}) {
        SCOPED_TRACE(hydrogens);
        ViewableModel model;
        Atom* methyl = AddAtom(model, "C", 0, 0, 0);
        Atom* radical = AddAtom(model, "C", 1.5, 0, 0);
        radical->radical = 1;
        for (int h = 0; h < 3; ++h)
            AddBond(model, methyl, AddAtom(model, "H", -0.5, 0.5 * h, 0.7));
        for (int h = 0; h < hydrogens; ++h)
            AddBond(model, radical, AddAtom(model, "H", 2.0, 0.5 * h, 0.7));
        AddBond(model, methyl, radical);
        samples::FinishModel(model);
        std::vector<Atom*> atoms;
        std::unique_ptr<mkMolecule> core(model.MakeCoreMolecule(&atoms, true, false));
        const int k = static_cast<int>(std::find(atoms.begin(), atoms.end(), radical) - atoms.begin());
        EXPECT_EQ(core->GetAtom(k)->m_radical, hydrogens == 2 ? 1 : 0);
        EXPECT_EQ(core->GetVal()->GetImplicitHCount(k), 0);
    }
}

TEST_F(CoreMoleculeTest, GroupMoleculeCarriesDeuteriumSelectionChargesAndBondsToDummies) {
    ViewableModel model;
    Atom* n = AddAtom(model, "N", 0, 0, 0);
    Atom* d = AddAtom(model, "D", 1, 0, 0);
    Atom* dummy = AddAtom(model, "Du", 0, 1, 0);
    Atom* lonePair = AddAtom(model, "Lp", 0, -1, 0);
    Atom* c = AddAtom(model, "C", -1.4, 0, 0);
    n->SetFormalCharge(1);
    AddBond(model, n, d);
    Bond* toDummy = model.CreateBond(n, dummy);
    model.CreateBond(n, lonePair);
    AddBond(model, n, c, 2);
    samples::FinishModel(model);
    model.SelectAtom(c, true);

    // The SD path: no predicate, so the dummy becomes element 0 and its order-0 bond core order 5; lone
    // pairs never become core atoms.
    ASSERT_EQ(toDummy->GetBondType(), kBondNotReal);
    std::vector<Atom*> atoms;
    std::map<Atom*, int> numbers;
    std::unique_ptr<mkMolecule> core(
        model.MakeGroupCoreMolecule(model.GetGroupHierarchy()->GetRoot(), atoms, numbers, nullptr));
    ASSERT_EQ(core->GetNA(), 4);
    ASSERT_EQ(numbers.size(), 4u);
    EXPECT_EQ(numbers.count(lonePair), 0u);
    const mkAtom& nitrogen = *core->GetAtom(numbers[n]);
    EXPECT_EQ(nitrogen.m_charge, 1);
    EXPECT_EQ(nitrogen.m_labelHCount, -1) << "its hydrogen is written as an atom";
    EXPECT_EQ(core->GetAtom(numbers[d])->m_type, 1);
    EXPECT_EQ(core->GetAtom(numbers[d])->m_mass, 2);
    EXPECT_EQ(core->GetAtom(numbers[dummy])->m_type, 0);
    EXPECT_TRUE(core->GetAtom(numbers[c])->AtomFlags & kmkAtomHighlighted);
    EXPECT_FALSE(nitrogen.AtomFlags & kmkAtomHighlighted);
    ASSERT_EQ(core->GetNB(), 3);
    EXPECT_EQ(core->GetBond(0)->m_order, 1);
    EXPECT_EQ(core->GetBond(1)->m_order, 5) << "N-Du";
    EXPECT_EQ(core->GetBond(2)->m_order, 2);

    // The writers' filter leaves out dummies and lone pairs, and hydrogens when asked, but never a hydrogen
    // isotope: the D stays an atom rather than become a plain hydrogen of the N's count.
    std::unique_ptr<mkMolecule> heavy(model.MakeCoreMolecule(&atoms, false, false));
    EXPECT_EQ(atoms, (std::vector<Atom*>{n, d, c}));
    EXPECT_EQ(heavy->GetAtom(0)->m_labelHCount, -1);
    EXPECT_EQ(heavy->GetAtom(1)->m_mass, 2);
    ASSERT_EQ(heavy->GetNB(), 2);

    // Without an installed builder the model says so.
    SetCoreMoleculeBuilder(nullptr);
    try {
        model.MakeCoreMolecule(nullptr, true, false);
        ADD_FAILURE() << "no error";
    } catch (const std::logic_error& e) {
        EXPECT_NE(std::string(e.what()).find("not installed"), std::string::npos) << e.what();
    }
}

// Molfiles of models built from the peers' molecules, read by RDKit beside their sources: the same canonical
// SMILES, atom by atom the same elements, charges and isotope masses.
TEST_F(CoreMoleculeTest, ModelsWrittenThroughTheCoreReadBackInRdkitAsTheirSources) {
    if (std::system("/usr/bin/python3 -c 'import rdkit' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "RDKit (Debian's python3-rdkit) is not installed";
    if (!std::filesystem::exists(samples::kCdk2)) GTEST_SKIP() << "rdkit-data's cdk2.sdf is not installed";
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("core_molfiles_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string ours = (folder / "ours.sdf").string();
    const std::string deuterated = (folder / "caffeine_d.tsv").string();
    {
        // Caffeine with one methyl hydrogen as deuterium: the table's line of atom 15 is an H.
        std::ifstream in(std::string(VERANTH_TEST_DATA) + "/caffeine_rdkit.tsv");
        std::ofstream out(deuterated);
        std::string line;
        while (std::getline(in, line)) {
            if (line.rfind("15 H ", 0) == 0) line.replace(3, 1, "D");
            out << line << "\n";
        }
    }
    std::ofstream out(ours, std::ios::binary);
    SDRecordWriter writer(out);
    int records = 0;
    for (const auto& molecule : samples::ReadSDFile(samples::kCdk2)) {
        ViewableModel model;
        samples::AddMolecule(model, *molecule);
        writer.BeginRecord(samples::CoreMolfileOf(model));
        ++records;
    }
    for (const std::string& table : {std::string(VERANTH_TEST_DATA) + "/caffeine_rdkit.tsv", deuterated}) {
        ViewableModel model;
        std::ifstream in(table);
        ASSERT_TRUE(samples::ReadTable(in, model)) << table;
        writer.BeginRecord(samples::CoreMolfileOf(model));
    }
    writer.EndRecord();
    out.close();
    EXPECT_EQ(records, 47);
    const std::string command = "/usr/bin/python3 '" + std::string(VERANTH_TEST_DATA) +
                                "/../../tools/peers/check_core_molfiles.py' '" + ours + "' '" +
                                samples::kCdk2 + "' '" + VERANTH_TEST_DATA + "/caffeine_rdkit.tsv' '" +
                                deuterated + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    std::filesystem::remove_all(folder);
}

} // namespace

namespace {

// The text a dummy atom keeps for a file's pseudo atom gives back the core atom it was made from, every kind:
// R-group and plain R atoms, lists of the elements allowed or (long ones) left out, the query and pseudo
// elements, labels of no known kind, and map numbers.
TEST_F(CoreMoleculeTest, PseudoAtomTextsGiveBackTheirCoreAtoms) {
    struct Case {
        const char* text;
        int element;
        const char* label;
        int map;
    };
    const Case cases[] = {
        {"R1", 229, "R1", 0},
        {"R", 229, "R", 0},
        {"*", 234, "", 0},
        {"A", 220, "", 0},
        {"Q", 223, "", 0},
        {"[C,N,O]", kmkElemList, "", 0},
        {"[!F,Cl]", kmkElemList, "", 0},
        {"Pol", 229, "Pol", 0},
        {"R:12", 229, "R", 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::unique_ptr<mkAtom> atom(CoreAtomOfPseudoText(c.text, 1, 2, 3));
        ASSERT_NE(atom, nullptr);
        EXPECT_EQ(atom->m_type, c.element);
        EXPECT_EQ(atom->m_label, c.label);
        EXPECT_EQ(atom->m_mapNumber, c.map);
        EXPECT_EQ(atom->GetXYZ().z, 3.0);
        EXPECT_EQ(atom->IsQuery(), c.element == kmkElemList);
        EXPECT_EQ(PseudoAtomText(*atom), c.text);
    }
    std::unique_ptr<mkAtom> excluding(CoreAtomOfPseudoText("[!F,Cl]", 0, 0, 0));
    const mkSet& allowed = static_cast<const mkQueryAtom&>(*excluding).m_qTypes;
    EXPECT_FALSE(allowed.IsMember(9));
    EXPECT_TRUE(allowed.IsMember(6));
    EXPECT_EQ(CoreAtomOfPseudoText("", 0, 0, 0), nullptr);
    EXPECT_EQ(PseudoAtomText(mkAtom(6)), "") << "an element has no such text";
}

} // namespace
