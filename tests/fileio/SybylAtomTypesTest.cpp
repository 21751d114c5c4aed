// The SYBYL atom types the Mol2 writer gives: small molecules and the cdk2 set read as the control reads SD
// files, typed beside Open Babel's types of the same files, every difference named with the rule that gives
// it; and the rules on hand-made models (Kekule rings, flat and pyramidal nitrogens, lone pairs, metals).
#include <gtest/gtest.h>

#include "fileio/filters/SYBYLMol2Filter.h"
#include "fileio/filters/SybylAtomTypes.h"
#include "forcefield/convert/StructureConversionInstall.h"
#include "formats/FormatCoreHooks.h"
#include "model/containers/PartModel.h"
#include "tests/fileio/RecordFilterSupport.h"
#include "tests/support/Mol2Types.h"

namespace {

class SybylTypesTest : public recordtest::RecordFilterTest {
protected:
    void SetUp() override {
        RecordFilterTest::SetUp();
        InstallFormatCoreHooks();
        InstallStructureConversion();
        mol2 = &FilterAs<SYBYLMol2Filter>("SYBYLMol2Filter");
    }
    // The model of a molecule made through a file record: bonds as given, nothing delocalised.
    ViewableModel& Build(const recordtest::Molecule& m) {
        auto* document = new HVWDocument();
        documents_.push_back(document);
        EXPECT_EQ(NewPartModelForView(document), 0);
        EXPECT_EQ(recordtest::ModelFromMolecule(Model(document), m), 0) << Error();
        return Model(document);
    }
    SYBYLMol2Filter* mol2 = nullptr;
};

// Each SD record read as the control reads SD files (the core road, aromatic rings delocalised), written as
// Mol2, beside Open Babel's Mol2 of the same record: the counts of "ours vs theirs" pairs that differ.
std::map<std::string, int> Differences(recordtest::RecordFilterTest& test, HVWFilter& sd, HVWFilter& mol2,
                                       const std::vector<std::string>& records,
                                       std::map<std::string, std::vector<std::string>>* byName = nullptr) {
    std::map<std::string, int> out;
    for (const std::string& record : records) {
        HVWDocument* document = nullptr;
        {
            auto* d = new HVWDocument();
            if (fileiotest::OpenBytes(sd, *d, record + "$$$$\n", "set.sdf") == 0)
                document = d;
            else
                delete d;
        }
        EXPECT_TRUE(document) << GetStoredError().text;
        if (!document) continue;
        std::string ours, theirs;
        const ErrCode written = WriteDocumentToString(*document, mol2, ours);
        EXPECT_EQ(written, 0) << GetStoredError().text;
        EXPECT_TRUE(recordtest::Babel("sdf", "mol2", record + "$$$$\n", theirs));
        const std::vector<std::string> a = Mol2Types(ours), b = Mol2Types(theirs);
        EXPECT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
            if (a[i] == b[i]) continue;
            const std::string pair = a[i] + " vs " + b[i];
            ++out[pair];
            if (byName) (*byName)[record.substr(0, record.find('\n'))].push_back(pair);
        }
        document->Close();
        delete document;
    }
    (void)test;
    return out;
}

TEST_F(SybylTypesTest, SmallMoleculesAsOpenBabelTypesThemWithTheRulesDifferences) {
    std::string probe;
    if (!recordtest::Babel("smi", "mol2", "C\n", probe)) GTEST_SKIP() << "Open Babel is missing";
    const std::vector<std::string> records =
        recordtest::SdRecords(fileiotest::DataPath("fileio/sybyl/typing_molecules.sdf"), 100);
    ASSERT_EQ(records.size(), 22u);
    std::map<std::string, std::vector<std::string>> byName;
    Differences(*this, Filter("MDLFilter(1)"), *mol2, records, &byName);
    // Methane, benzene, acetate, acetic acid, guanidinium, dimethyl sulfide, N-methylaniline, acetamide,
    // pyridinium, acetonitrile, methylammonium, the sulfoxide ("S.O") and the sulfone ("S.O2"), aniline and
    // the nitro nitrogen ("N.pl3") type alike; so do the sulphurs of a sulfonate and a sulfinate ("S.3"), the
    // nitrosamine's amine nitrogen and the conjugated NH2 of an enamine and a hydrazone ("N.pl3", however
    // pyramidal the file draws them). The rest differ by these rules:
    const std::map<std::string, std::vector<std::string>> expected = {
        // The model holds the nitro group delocalised: its oxygens' neighbour is no carbon or phosphorus
        // (oxygen rule 1), and one bond of the delocalised kind is not all single (rule 3: O.2).
        {"nitromethane", {"O.2 vs O.co2"}},
        // Oxygen rule 1: a phosphorus with two or more terminal oxygens makes all of them O.co2, P=O too.
        {"phosphate", {"O.co2 vs O.2"}},
        // O.co2 is the carboxylate's and the phosphate's oxygen; a sulfonate's or a sulfinate's O- is O.2.
        {"methanesulfonate", {"O.2 vs O.co2"}},
        {"methanesulfinate", {"O.2 vs O.co2"}},
        // An oxime's hydroxyl oxygen has two single bonds (oxygen rule 2: O.3).
        {"acetone oxime", {"O.3 vs O.2"}},
    };
    EXPECT_EQ(byName, expected);
}

TEST_F(SybylTypesTest, TheCdk2SetAsOpenBabelTypesItWithTheRulesDifferences) {
    std::string probe;
    if (!recordtest::Babel("smi", "mol2", "C\n", probe)) GTEST_SKIP() << "Open Babel is missing";
    const std::vector<std::string> records = recordtest::SdRecords(recordtest::kCdk2Set, 47);
    ASSERT_EQ(records.size(), 47u);
    const std::map<std::string, int> expected = {
        // A ring the model keeps in single and double bonds and the core does not take as aromatic (a
        // pyranone): carbon rule 3; its ring oxygen has two single bonds (oxygen rule 2).
        {"C.2 vs C.ar", 3},
        {"O.3 vs O.2", 1},
        // An amidine carbon whose =NH nitrogen has two bonds: carbon rule 2 wants three on each nitrogen;
        // that nitrogen has two non-metal neighbours (nitrogen rule 8: N.2).
        {"C.2 vs C.cat", 1},
        {"N.2 vs N.pl3", 1},
        // Nitro oxygens (oxygen rules 1 and 3).
        {"O.2 vs O.co2", 3},
    };
    EXPECT_EQ(Differences(*this, Filter("MDLFilter(1)"), *mol2, records), expected);
}

recordtest::Molecule Benzene(bool withHydrogens) {
    recordtest::Molecule m;
    for (int k = 0; k < 6; ++k) {
        m.symbols.push_back("C");
        m.positions.push_back(Point3D(1.39 * std::cos(k * M_PI / 3), 1.39 * std::sin(k * M_PI / 3), 0));
        m.charges.push_back(0);
        m.bonds.push_back({k, (k + 1) % 6, k % 2 ? 1 : 2});
    }
    if (withHydrogens)
        for (int k = 0; k < 6; ++k) {
            m.symbols.push_back("H");
            m.positions.push_back(Point3D(2.47 * std::cos(k * M_PI / 3), 2.47 * std::sin(k * M_PI / 3), 0));
            m.charges.push_back(0);
            m.bonds.push_back({k, 6 + k, 1});
        }
    return m;
}

TEST_F(SybylTypesTest, RulesOnHandMadeModels) {
    // Benzene in single and double bonds: C.2 (no delocalised ring bonds).
    ViewableModel& kekule = Build(Benzene(true));
    EXPECT_EQ(SybylAtomType(*kekule.GetAtom(0)), "C.2");
    EXPECT_EQ(SybylAtomType(*kekule.GetAtom(6)), "H");

    // Aniline and N,N-dimethylaniline drawn in single and double bonds: the ring carbon adds 1 to the
    // conjugation count. A conjugated nitrogen that carries a hydrogen is N.pl3 however it is drawn; for
    // the tertiary one the angles decide: a flat nitrogen is N.pl3, a pyramidal one N.3.
    for (const char* substituent : {"H", "C"})
        for (const bool flat : {true, false}) {
            recordtest::Molecule m = Benzene(false);
            const double z = flat ? 0.0 : 0.6;
            for (const Point3D& p : {Point3D(2.79, 0, 0), Point3D(3.3, 0.85, z), Point3D(3.3, -0.85, z)}) {
                m.symbols.push_back(m.symbols.size() == 6 ? "N" : substituent);
                m.positions.push_back(p);
                m.charges.push_back(0);
            }
            m.bonds.push_back({0, 6, 1});
            m.bonds.push_back({6, 7, 1});
            m.bonds.push_back({6, 8, 1});
            ViewableModel& aniline = Build(m);
            const bool planar = flat || substituent[0] == 'H';
            EXPECT_EQ(SybylAtomType(*aniline.GetAtom(6)), planar ? "N.pl3" : "N.3") << substituent << flat;
        }

    // The linear centres of cumulated double bonds are "C.1", as a nitrile's carbon is: carbon dioxide, an
    // isocyanate, a carbodiimide (the centre is the second atom of each).
    const struct {
        const char* name;
        std::vector<std::string> symbols;
        std::vector<recordtest::Molecule::BondEntry> bonds;
    } linear[] = {
        {"carbon dioxide", {"O", "C", "O"}, {{0, 1, 2}, {1, 2, 2}}},
        {"isocyanate", {"N", "C", "O", "C"}, {{0, 1, 2}, {1, 2, 2}, {0, 3, 1}}},
        {"carbodiimide", {"N", "C", "N"}, {{0, 1, 2}, {1, 2, 2}}},
        {"nitrile", {"N", "C", "C"}, {{0, 1, 3}, {1, 2, 1}}},
    };
    for (const auto& c : linear) {
        recordtest::Molecule m;
        m.symbols = c.symbols;
        for (std::size_t k = 0; k < c.symbols.size(); ++k)
            m.positions.push_back(Point3D(1.2 * static_cast<double>(k), 0, 0));
        m.charges.assign(c.symbols.size(), 0);
        m.bonds = c.bonds;
        ViewableModel& model = Build(m);
        EXPECT_EQ(SybylAtomType(*model.GetAtom(1)), "C.1") << c.name;
    }

    // A nitrogen with a lone pair types as the same nitrogen without it; metals by their neighbours.
    recordtest::Molecule amine;
    amine.symbols = {"N", "C", "C", "C", "Lp", "Ti", "O", "O", "O", "O", "Na", "Du"};
    const std::vector<Point3D> places = {{0, 0, 0},   {1.47, 0, 0}, {-0.7, 1.2, 0}, {-0.7, -1.2, 0},
                                         {0, 0, 0.5}, {9, 0, 0},    {11, 0, 0},     {7, 0, 0},
                                         {9, 2, 0},   {9, -2, 0},   {20, 0, 0},     {25, 0, 0}};
    amine.positions = places;
    amine.charges.assign(amine.symbols.size(), 0);
    amine.bonds = {{0, 1, 1}, {0, 2, 1}, {0, 3, 1}, {0, 4, 1}, {5, 6, 1}, {5, 7, 1}, {5, 8, 1}, {5, 9, 1}};
    ViewableModel& model = Build(amine);
    EXPECT_EQ(SybylAtomType(*model.GetAtom(0)), "N.3");
    EXPECT_EQ(SybylAtomType(*model.GetAtom(5)), "Ti.th");
    EXPECT_EQ(SybylAtomType(*model.GetAtom(10)), "Na");
    EXPECT_EQ(SybylAtomType(*model.GetAtom(11)), "Du");
    for (const Point3D& p : {Point3D(9, 0, 2), Point3D(9, 0, -2)}) {
        Atom* o = model.CreateAtom();
        o->SetSymbol("O");
        o->SetXYZ(p);
        model.CreateBond(model.GetAtom(5), o);
    }
    EXPECT_EQ(SybylAtomType(*model.GetAtom(5)), "Ti.oh");
}

} // namespace
