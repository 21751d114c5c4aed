// The typer by local chemical environments: its definitions document read and written, the order of
// specificity, typing a molecule, the log, and definitions files that are broken or ask for too much.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "forcefield/typing/VrtAppModelWrapper.h"
#include "forcefield/typing/VrtFFAtomTypeSetter.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "parameters/ParameterSet.h"
#include "tests/forcefield/LCETestModel.h"

namespace {

// A key under which atom types are stored on a model. Both lookups return null, so a test that
// uses it has to read types back from the model or from the setter, and a second instance stands
// for a different typer.
class TestTyper : public VrtFFAtomTyper {
public:
    std::string GetName() const override { return "test"; }
    VrtFFAtomType* FindAtomType(const std::string&) const override { return nullptr; }
    VrtFFAtomType* FindAtomType(int) const override { return nullptr; }
};

// The order of the two tables matters: a document with the type table first is refused, as the
// broken-document test checks.
std::string Definitions(const std::string& lces, const std::string& types) {
    return "<AtomTypeDefinitions><LCETable>" + lces + "</LCETable><AtomTypeTable>" + types +
           "</AtomTypeTable></AtomTypeDefinitions>";
}

// The source is only a name for the text and no file is opened. It matters when loading fails,
// because the error message has to contain it.
bool Load(VrtFFAtomTypeSetter& typer, const std::string& text, const std::string& source = "defs.xml") {
    std::istringstream in(text);
    return typer.LoadDefinitions(in, source);
}

// Tests compare these strings to see whether a typer's definitions changed. The check is an EXPECT
// because the ASSERT macros return without a value and cannot be used in a function that returns a
// string.
std::string Save(const VrtFFAtomTypeSetter& typer) {
    std::ostringstream out;
    EXPECT_TRUE(typer.SaveDefinitions(out));
    return out.str();
}

// Oxygen: any two substituents (first in the file), hydroxyl with its hydrogen, carbonyl; carbon with four
// substituents; chlorine typed by a row that does not exist.
const std::string kOxygenDefinitions = Definitions(
    "<LCE><a un='5' s='O'/><a s='R'/><a s='R'/><b a1='0' a2='1' o='1'/><b a1='0' a2='2' o='1'/></LCE>"
    "<LCE><a un='2' s='O'/><a un='3' s='H'/><a s='R'/><b a1='0' a2='1' o='1'/><b a1='0' a2='2' o='1'/></LCE>"
    "<LCE><a un='1' s='O'/><a s='R'/><b a1='0' a2='1' o='2'/></LCE>"
    "<LCE><a un='4' s='C'/><a s='R'/><a s='R'/><a s='R'/><a s='R'/>"
    "<b a1='0' a2='1' o='1'/><b a1='0' a2='2' o='1'/><b a1='0' a2='3' o='1'/><b a1='0' a2='4' o='1'/></LCE>"
    "<LCE><a un='99' s='Cl'/></LCE>",
    "<AT n='O carbonyl' d='1' f='7'/><AT n='O hydroxyl' d='2' f='6'/><AT n='H hydroxyl' d='3' f='21'/>"
    "<AT n='C sp3' d='4' f='1'/><AT n='O ether' d='5' f='6'/>");

// The acid's hydroxyl oxygen has two neighbours, so the two-substituent pattern that stands first
// in the document competes with the hydroxyl one. Terminal R atoms count nothing, so both have one
// heavy atom and the named hydrogen makes hydroxyl the more specific.
TEST(LCETyper, TypesEachAtomByTheMostSpecificEnvironmentItMatches) {
    TestTyper key, otherKey;
    VrtFFAtomTypeSetter typer(&key);
    ASSERT_TRUE(Load(typer, kOxygenDefinitions)) << typer.GetLastError();
    // Sorting comes before typing so that the order of specificity decides between patterns, not
    // the order in the document.
    typer.SortLCEs();
    typer.BuildSymbolIndex();

    // Chloroacetic acid: Cl-CH2-C(=O)-O-H.
    LCETestModel m;
    const int cl = m.Add("Cl"), ch2 = m.Add("C"), c = m.Add("C"), o1 = m.Add("O"), o2 = m.Add("O"),
              h = m.Add("H");
    m.Join(cl, ch2);
    m.Join(ch2, c);
    // The carbonyl pattern asks for a bond of order 2, so this order is what tells the two
    // oxygens' surroundings apart along with their neighbour counts.
    m.Join(c, o1, 2);
    m.Join(c, o2);
    m.Join(o2, h);
    m.AddHydrogens(ch2, 2);
    // The hydroxyl hydrogen was the last atom added, so the first of the two new hydrogens has the
    // next index. This holds only while AddHydrogens directly follows the atoms above.
    const int methyleneH = h + 1;
    const int nitrogen = m.Add("N"); // no environment types nitrogen
    VrtFFAtomType stale("stale", 9, 0);
    // Neither of these two atoms can get a type, so the old one must be overwritten with null
    // rather than left in place. The third stale type sits under another key and must survive.
    m.SetAtomType(&key, m.GetAtom(methyleneH), &stale);
    m.SetAtomType(&key, m.GetAtom(nitrogen), &stale);
    m.SetAtomType(&otherKey, m.GetAtom(o1), &stale);
    typer.TypeAtoms(m);

    struct Expect {
        int atom;
        const char* type; // null: no type
    };
    // The carboxyl carbon has three neighbours and the only carbon pattern wants four, so it stays
    // untyped. The CH2 carbon has Cl, C and two H, which makes four. Chlorine does match a
    // pattern, but its row 99 has no type, which also gives null.
    for (const Expect& e : {Expect{ch2, "C sp3"}, Expect{c, nullptr}, Expect{o1, "O carbonyl"},
                            Expect{o2, "O hydroxyl"}, Expect{h, "H hydroxyl"}, Expect{methyleneH, nullptr},
                            Expect{cl, nullptr}, Expect{nitrogen, nullptr}}) {
        VrtFFAtomType* t = m.GetAtomType(&key, m.GetAtom(e.atom));
        if (e.type) {
            // Stops the test before the next line dereferences a null type.
            ASSERT_NE(t, nullptr) << "atom " << e.atom;
            EXPECT_EQ(t->GetName(), e.type) << "atom " << e.atom;
        } else {
            EXPECT_EQ(t, nullptr) << "atom " << e.atom;
        }
        // A null from GetAtomType could also mean that nothing was stored, so the presence of the
        // entry is checked separately.
        EXPECT_TRUE(m.HasTypeEntry(&key, e.atom)) << "every atom is recorded, null included";
    }
    EXPECT_EQ(m.GetAtomType(&otherKey, m.GetAtom(o1)), &stale) << "another typer's types stay";
    EXPECT_EQ(typer.FindAtomType("O hydroxyl")->GetRow(), 2);
    EXPECT_EQ(typer.FindAtomType("O hydroxyl")->GetFunctionalType(), 6);
    EXPECT_EQ(typer.FindAtomType("none"), nullptr);
}

// The key a model adapter asks for the typer's name and its types by name and by row.
class SetterKey : public VrtFFAtomTyper {
public:
    std::string GetName() const override { return "LCE"; }
    // Both lookups go through the setter pointer without a null check, so it has to be set before
    // a model adapter uses this key.
    VrtFFAtomType* FindAtomType(const std::string& name) const override { return setter->FindAtomType(name); }
    VrtFFAtomType* FindAtomType(int row) const override { return setter->GetAtomType(row); }
    const VrtFFAtomTypeSetter* setter = nullptr;
};

TEST(LCETyper, TypesTheControlsModelThroughItsAdapter) {
    SetterKey key;
    VrtFFAtomTypeSetter typer(&key);
    // The key and the typer refer to each other. The typer takes the key in its constructor, so
    // the pointer back can only be filled in afterwards.
    key.setter = &typer;
    ASSERT_TRUE(Load(typer, kOxygenDefinitions));
    typer.SortLCEs();
    typer.BuildSymbolIndex();

    // Methanal and methanol side by side.
    ViewableModel model;
    Atom* c1 = model.CreateAtom();
    Atom* o1 = model.CreateAtom();
    Atom* c2 = model.CreateAtom();
    Atom* o2 = model.CreateAtom();
    Atom* h = model.CreateAtom();
    for (Atom* a : {c1, c2})
        a->SetSymbol("C");
    for (Atom* a : {o1, o2})
        a->SetSymbol("O");
    h->SetSymbol("H");
    model.CreateBond(c1, o1)->SetOrder(2);
    // No order is set here, so a newly created bond must satisfy the order 1 that the hydroxyl
    // pattern asks for.
    model.CreateBond(c2, o2);
    model.CreateBond(o2, h);
    VrtAppModelWrapper wrapper(model);
    typer.TypeAtoms(wrapper);

    // A second wrapper shares nothing with the first but the model, so whatever it returns must
    // have been stored in the model itself.
    VrtAppModelWrapper again(model);
    EXPECT_EQ(again.GetAtomType(&key, o1), typer.FindAtomType("O carbonyl")) << "kept in the model's columns";
    EXPECT_EQ(again.GetAtomType(&key, o2), typer.FindAtomType("O hydroxyl"));
    EXPECT_EQ(again.GetAtomType(&key, h), typer.FindAtomType("H hydroxyl"));
    EXPECT_EQ(again.GetAtomType(&key, c1), nullptr)
        << "a carbon drawn without its hydrogens matches no four-substituent pattern";
}

// Rows count from 1: row 0 is null even on an empty typer, and with five types row 5 is the last
// one and row 6 is already outside.
TEST(LCETyper, RowsOutsideTheListAndANewTyper) {
    TestTyper key;
    VrtFFAtomTypeSetter typer(&key);
    EXPECT_EQ(typer.GetNumAtomTypes(), 0);
    EXPECT_EQ(typer.GetNumLCEs(), 0);
    EXPECT_EQ(typer.GetAtomType(0), nullptr);
    ASSERT_TRUE(Load(typer, kOxygenDefinitions));
    EXPECT_EQ(typer.GetNumAtomTypes(), 5);
    EXPECT_EQ(typer.GetAtomType(-1), nullptr);
    EXPECT_EQ(typer.GetAtomType(6), nullptr);
    EXPECT_EQ(typer.GetAtomType(5)->GetName(), "O ether");
}

// Each pair is compared in both directions, so that a tie shows as false both ways and a
// comparison that ranks each above the other would fail.
TEST(LCETyper, SpecificityOrdersByHeavyAtomsInnerWildcardsOtherElementsAndHydrogens) {
    struct Case {
        const char* what;
        const char* centreA;
        std::vector<const char*> a;
        const char* centreB;
        std::vector<const char*> b;
        bool aFirst, bFirst;
    };
    // All but the first case keep the heavy atom count equal so that a later criterion decides. In
    // the first, C with O has two heavy atoms and wins over C with two hydrogens, which has one:
    // heavy atoms are compared before hydrogens.
    const Case cases[] = {
        {"more heavy atoms", "C", {"O"}, "C", {"H", "H"}, true, false},
        {"more hydrogens", "C", {"H", "H", "H", "H"}, "C", {"H", "H", "H", "R"}, true, false},
        {"a terminal R counts nothing", "O", {"H", "R"}, "O", {"H"}, false, false},
        {"more atoms other than carbon", "C", {"N"}, "C", {"C"}, true, false},
        {"a wildcard is not carbon", "C", {"A"}, "C", {"C"}, true, false},
        {"a list atom is not carbon", "C", {"L"}, "C", {"C"}, true, false},
    };
    for (const Case& c : cases) {
        VrtFFAtomTypeLCE a, b;
        AddStar(a, c.centreA, c.a);
        AddStar(b, c.centreB, c.b);
        // Atom 0 is the centre, so atom 1 is the L neighbour, which gets an element here so that
        // its list is not empty.
        if (std::string(c.what) == "a list atom is not carbon") a.GetLCEAtom(1)->AddListElement("N");
        EXPECT_EQ(IsMoreSpecificLCE(a, b), c.aFirst) << c.what;
        EXPECT_EQ(IsMoreSpecificLCE(b, a), c.bFirst) << c.what;
    }

    // O-R-H with an inner R (heavy and inner wildcard) against O-C: same heavy count, fewer inner wildcards.
    VrtFFAtomTypeLCE inner, plain;
    AddStar(inner, "O", {"R"});
    // Hanging a hydrogen on atom 1 makes the R an inner atom, which then counts as heavy, so both
    // patterns have two heavy atoms. The inner pattern also has the hydrogen, yet it ranks lower
    // because inner wildcards are compared first.
    JoinPattern(inner, 1, AddPatternAtom(inner, "H")->GetIndex());
    AddStar(plain, "O", {"C"});
    EXPECT_TRUE(IsMoreSpecificLCE(plain, inner));
    EXPECT_FALSE(IsMoreSpecificLCE(inner, plain));
}

TEST(LCETyper, DefinitionsSurviveASaveAndLoad) {
    // The type rows 1 and 4 leave a gap at 2 and 3, which has to survive the round trip as empty
    // rows.
    const std::string text = Definitions(
        "<LCE><a un='1' s='N' c='1'/><a s='L' el='C N O'/><a s='C' rs='5'/><a s='C' rt='2' rs='6'/>"
        "<b a1='0' a2='1' o='1' mw='1'/><b a1='0' a2='2' o='2' d='1' m1='1' m2='1' m3='1' m4='1' md='1'/>"
        "<b a1='0' a2='3' o='0' m2='yes'/></LCE>",
        "<AT n='N plus' d='1' f='3'/><AT n='spare' d='4' f='0'/>");
    TestTyper key;
    VrtFFAtomTypeSetter first(&key), second(&key);
    ASSERT_TRUE(Load(first, text)) << first.GetLastError();
    const std::string saved = Save(first);
    ASSERT_TRUE(Load(second, saved)) << second.GetLastError();
    // The two saves are compared with each other and not with the input, whose attribute order and
    // layout need not be reproduced.
    EXPECT_EQ(Save(second), saved);

    // Taken from the second typer, so each value checked below has been read, written and read
    // again.
    const VrtFFAtomTypeLCE& lce = *second.GetLCE(0);
    ASSERT_EQ(lce.GetNumAtoms(), 4);
    EXPECT_EQ(lce.GetLCEAtom(0)->GetFormalCharge(), 1);
    EXPECT_EQ(lce.GetLCEAtom(0)->GetSerialNumber(), 1);
    EXPECT_EQ(lce.GetLCEAtom(1)->GetElementList(), (std::vector<std::string>{"C", "N", "O"}));
    EXPECT_EQ(lce.GetLCEAtom(2)->GetRingState(), 0);
    EXPECT_EQ(lce.GetLCEAtom(2)->GetRingSize(), 5) << "a ring size without a ring state is kept";
    EXPECT_EQ(lce.GetLCEAtom(3)->GetRingState(), 2);
    ASSERT_EQ(lce.GetNumBonds(), 3);
    EXPECT_TRUE(lce.GetLCEBond(0)->GetAllowedOrders().IsMember(0));
    EXPECT_EQ(lce.GetLCEBond(0)->GetAllowedOrders().Count(), 1);
    EXPECT_TRUE(lce.GetLCEBond(1)->IsDelocalized());
    // Five flags are set to 1 on this bond, m1 to m4 and md, and each adds one allowed order.
    EXPECT_EQ(lce.GetLCEBond(1)->GetAllowedOrders().Count(), 5);
    EXPECT_TRUE(lce.GetLCEBond(1)->GetAllowedOrders().IsMember(6));
    EXPECT_TRUE(lce.GetLCEBond(2)->GetAllowedOrders().IsEmpty()) << "only \"1\" sets a flag";
    // Compares pointers: the bond must refer to the pattern's own atom at the zero-based index
    // given in a2.
    EXPECT_EQ(lce.GetLCEBond(1)->GetAtom2(), lce.GetAtom(2));
    EXPECT_EQ(lce.GetLCEAtom(0)->GetNumBonds(), 3);
    // The size is the highest row, not the number of types given, so two types in rows 1 and 4
    // make four.
    EXPECT_EQ(second.GetNumAtomTypes(), 4);
    EXPECT_EQ(second.GetAtomType(2), nullptr);
    EXPECT_EQ(second.GetAtomType(4)->GetName(), "spare");
}

TEST(LCETyper, ALaterDocumentReplacesRowsWithoutShrinkingTheList) {
    TestTyper key;
    VrtFFAtomTypeSetter typer(&key);
    ASSERT_TRUE(
        Load(typer, Definitions("<LCE><a un='1' s='C'/></LCE>",
                                "<AT n='a' d='1' f='1'/><AT n='b' d='2' f='2'/><AT n='c' d='6' f='3'/>")));
    // Three types are given, but the highest row is 6.
    ASSERT_EQ(typer.GetNumAtomTypes(), 6);
    // Row 2 replaced, row 1 given a name row 3 also takes; rows 0, -1 and beyond the limit passed over.
    ASSERT_TRUE(Load(typer, Definitions("<LCE><a un='2' s='O'/></LCE>",
                                        "<AT n='b2' d='2' f='4'/><AT n='a' d='3' f='5'/><AT n='zero' d='0'/>"
                                        "<AT n='minus' d='-1'/><AT n='huge' d='100001'/>")));
    EXPECT_EQ(typer.GetNumAtomTypes(), 6) << "a shorter table keeps the rows beyond it";
    EXPECT_EQ(typer.GetNumLCEs(), 2) << "the new environments follow the old";
    EXPECT_EQ(typer.GetAtomType(2)->GetName(), "b2");
    EXPECT_EQ(typer.GetAtomType(2)->GetFunctionalType(), 4);
    EXPECT_EQ(typer.FindAtomType("b"), nullptr) << "the replaced type's name leads nowhere";
    EXPECT_EQ(typer.FindAtomType("b2"), typer.GetAtomType(2));
    EXPECT_EQ(typer.FindAtomType("a"), typer.GetAtomType(1)) << "the first type given a name keeps it";
    // The second type named "a" is still stored and found by its row, although the name leads to
    // row 1.
    EXPECT_EQ(typer.GetAtomType(3)->GetName(), "a");
    EXPECT_EQ(typer.GetAtomType(6)->GetName(), "c");
    // Rows that are passed over do not make the load fail, and their names must not be registered
    // either.
    EXPECT_EQ(typer.FindAtomType("zero"), nullptr);
    EXPECT_EQ(typer.FindAtomType("minus"), nullptr);
    EXPECT_EQ(typer.FindAtomType("huge"), nullptr);
}

TEST(LCETyper, ABrokenDocumentChangesNothingAndNamesItsFile) {
    struct Case {
        const char* what;
        std::string text;
    };
    // The last text is well formed with both tables in order, so only its size can get it refused:
    // 17 shifted left by 20 is 17825792 spaces, or 17 MiB.
    const Case cases[] = {
        {"empty", ""},
        {"not XML", "<AtomTypeDefinitions><LCETable>"},
        {"another root", "<Definitions><LCETable/><AtomTypeTable/></Definitions>"},
        {"no children", "<AtomTypeDefinitions/>"},
        {"types first", "<AtomTypeDefinitions><AtomTypeTable/><LCETable/></AtomTypeDefinitions>"},
        {"no type table", "<AtomTypeDefinitions><LCETable/><Other/></AtomTypeDefinitions>"},
        {"too large", Definitions(std::string(17u << 20, ' '), "")},
    };
    TestTyper key;
    VrtFFAtomTypeSetter typer(&key);
    ASSERT_TRUE(Load(typer, kOxygenDefinitions));
    // Taken from a typer that already holds definitions, so a failed load that cleared or partly
    // replaced them would show as a difference.
    const std::string before = Save(typer);
    for (const Case& c : cases) {
        EXPECT_FALSE(Load(typer, c.text, "/data/broken.xml")) << c.what;
        EXPECT_NE(typer.GetLastError().find("/data/broken.xml"), std::string::npos)
            << c.what << ": " << typer.GetLastError();
        EXPECT_EQ(Save(typer), before) << c.what;
    }
    EXPECT_FALSE(typer.LoadDefinitionsFile("/nonexistent/defs.xml"));
    EXPECT_NE(typer.GetLastError().find("/nonexistent/defs.xml"), std::string::npos);
}

TEST(LCETyper, PatternsThatCannotBeRightArePassedOver) {
    std::string tooMany = "<LCE>";
    // The bound is inclusive, which gives one atom more than the limit.
    for (int i = 0; i <= VrtFFAtomTypeSetter::kMaxPatternAtoms; ++i)
        tooMany += "<a s='C'/>";
    tooMany += "</LCE>";
    // In order: a bond to atom 5 of two, a bond from atom -1, a bond from an atom to itself, too
    // many atoms, and one usable pattern. Its unknown child x ends the reading, so the bond after
    // x is not counted.
    const std::string text = Definitions("<LCE><a s='C'/><a s='O'/><b a1='0' a2='5'/></LCE>"
                                         "<LCE><a s='C'/><a s='O'/><b a1='-1' a2='1'/></LCE>"
                                         "<LCE><a s='C'/><a s='O'/><b a1='1' a2='1'/></LCE>" +
                                             tooMany +
                                             "<LCE><a un='1' s='C'/><a s='O'/><b a1='0' a2='1' o='2'/>"
                                             "<x/><b a1='0' a2='1'/></LCE><Other/>",
                                         "<AT n='C' d='1' f='1'/>");
    TestTyper key;
    VrtFFAtomTypeSetter typer(&key);
    // The load as a whole succeeds, since a bad pattern is dropped alone and does not spoil the
    // document.
    ASSERT_TRUE(Load(typer, text)) << typer.GetLastError();
    ASSERT_EQ(typer.GetNumLCEs(), 1);
    EXPECT_EQ(typer.GetLCE(0)->GetNumBonds(), 1)
        << "children after the first that is neither are passed over";
}

TEST(LCETyper, TheLogListsTheEnvironmentsInTheirOrder) {
    // A writable array and not a pointer to a literal, because mkdtemp replaces the X characters
    // in place.
    char folder[] = "/tmp/lce-log-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    // The data folder is a global that decides where the log is written, so it is put back at the
    // end for the tests that follow.
    const std::string saved = gDataFolder;
    gDataFolder = folder;
    TestTyper key;
    VrtFFAtomTypeSetter typer(&key);
    ASSERT_TRUE(Load(typer, Definitions("<LCE><a un='1' s='O'/><a s='R'/><b a1='0' a2='1' o='2'/></LCE>"
                                        "<LCE><a un='2' s='O'/><a un='3' s='H'/><b a1='0' a2='1'/></LCE>",
                                        "<AT n='O carbonyl' d='1' f='7'/><AT n='O hydroxyl' d='2' f='6'/>")));
    typer.SortLCEs();
    typer.WriteLog();
    const std::string path = std::string(folder) + "/LCETable.log";
    std::ifstream in(path, std::ios::binary);
    std::stringstream log;
    log << in.rdbuf();
    // Carbonyl stands first in the document but comes out as #1, because the hydroxyl pattern
    // names a hydrogen and the terminal R counts nothing. Row 3 has no type and prints as such
    // with functional type 0, while the R has no row and prints only its symbol.
    EXPECT_EQ(log.str(),
              "LCEs in order of specificity - most specific is the #0: \n"
              "#0:     2 atoms:   O is row 2, O hydroxyl, Functional Type: 6\n\tH is row 3, (no type), "
              "Functional Type: 0\n\t\n"
              "#1:     2 atoms:   O is row 1, O carbonyl, Functional Type: 7\n\tR, \n"
              "\n\nmyAtomTypes.size: 2, myLCEs.size: 2\n");
    gDataFolder = saved;
    // The log has to go first, since rmdir removes only an empty folder.
    std::remove(path.c_str());
    rmdir(folder);
}

// A refused import must give a reason and leave the typer without types.
TEST(LCETyper, ImportingADrawingFailsClearlyWhileNoDrawingImportIsBuilt) {
    TestTyper key;
    VrtFFAtomTypeSetter typer(&key);
    EXPECT_FALSE(typer.ImportDefinitions("/tmp/definitions.plxml"));
    EXPECT_NE(typer.GetLastError().find("not available"), std::string::npos) << typer.GetLastError();
    EXPECT_EQ(typer.GetNumAtomTypes(), 0);
}

} // namespace
