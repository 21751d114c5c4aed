#include <gtest/gtest.h>

#include <memory>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "formats/linear/LinearCoreHooks.h"
#include "formats/linear/LinearNotationWriter.h"
#include "formats/linear/SMILESParser.h"
#include "formats/linear/SMILESToMolecule.h"

namespace {

std::unique_ptr<mkMolecule> Molecule(std::initializer_list<int> elements,
                                     std::initializer_list<std::array<int, 3>> bonds) {
    auto m = std::make_unique<mkMolecule>();
    for (int e : elements)
        m->AppendAtom(mkNewAtom(e, 0, 0, 0));
    for (const auto& b : bonds)
        m->AppendBond(mkNewBond(b[0], b[1], b[2]));
    return m;
}

std::string Write(mkMolecule* m, int options = 0) {
    return MoleculeToSMILES(m, options, kmkErrDest_Discard);
}

std::string RoundTrip(const std::string& text, int options = 0) {
    std::unique_ptr<mkMolecule> m(
        SMILESToMolecule(text, kSMILESRadicals, nullptr, nullptr, kmkErrDest_Discard));
    return m ? Write(m.get(), options) : "<null>";
}

TEST(LinearWriter, FollowsTheGraphOrder) {
    EXPECT_EQ(Write(nullptr), "");
    auto empty = std::make_unique<mkMolecule>();
    EXPECT_EQ(Write(empty.get()), "");
    EXPECT_EQ(Write(Molecule({8, 7, 9}, {}).get()), "O.N.F");
    // The start is the first atom with one bond, not atom 0.
    EXPECT_EQ(Write(Molecule({8, 6, 6}, {{0, 1, 1}, {0, 2, 1}}).get()), "COC");
    // The chain follows the double bond; the single-bonded atom becomes a branch.
    EXPECT_EQ(Write(Molecule({7, 6, 8, 8}, {{0, 1, 1}, {1, 2, 1}, {1, 3, 2}}).get()), "NC(O)=O");
    auto benzene =
        Molecule({6, 6, 6, 6, 6, 6}, {{0, 1, 6}, {1, 2, 6}, {2, 3, 6}, {3, 4, 6}, {4, 5, 6}, {5, 0, 6}});
    EXPECT_EQ(Write(benzene.get()), "c1ccccc1");
}

TEST(LinearWriter, RingClosureNumbers) {
    // Three rings in a row get 1, 2 and 3; the tenth ring closure is written %10.
    EXPECT_EQ(RoundTrip("C1CC1C1CC1C1CC1"), "C1(C2CC2C3CC3)CC1");
    EXPECT_EQ(RoundTrip("C1CC1C1CC1C1CC1C1CC1C1CC1C1CC1C1CC1C1CC1C1CC1C1CC1"),
              "C1(C2CC2C3CC3C4CC4C5CC5C6CC6C7CC7C8CC8C9CC9C%10CC%10)CC1");
}

TEST(LinearWriter, WritesWhatReadsBack) {
    // Each text is written in the graph's own order; the writer's text is read again to the same graph.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"CCO", "CCO"},
                 {"c1cc[nH]c1", "c1c[nH]cc1"},
                 {"[NH4+]", "[NH4+]"},
                 {"[CH3]", "[CH3]"},
                 {"[13CH4]", "[13CH4]"},
                 {"O=S(=O)(O)O", "O=S(O)(O)=O"},
                 {"[Na+].[Cl-]", "[Na+].[Cl-]"},
                 {"c1ccccc1-c1ccccc1", "c1(c2ccccc2)ccccc1"},
                 {"C1CC2CCC1CC2", "C12CCC(CC2)CC1"},
                 {"*C", "[*]C"},
                 {"[2H]C", "[2H]C"}};
    for (const auto& c : cases) {
        const std::string written = RoundTrip(c.in);
        EXPECT_EQ(written, c.out) << c.in;
        EXPECT_EQ(SMILESParser(written).m_atoms.size(), SMILESParser(c.in).m_atoms.size()) << written;
    }
}

TEST(LinearWriter, KekuleOptionKeepsStoredAromaticBonds) {
    auto benzene =
        Molecule({6, 6, 6, 6, 6, 6}, {{0, 1, 6}, {1, 2, 6}, {2, 3, 6}, {3, 4, 6}, {4, 5, 6}, {5, 0, 6}});
    EXPECT_EQ(Write(benzene.get(), kSMILESKekule), "c1ccccc1");
}

TEST(LinearWriter, CoreBondsAndAtoms) {
    // A dative bond from N to B charges both ends.
    EXPECT_EQ(Write(Molecule({7, 5}, {{0, 1, 5}}).get()), "[NH3+][BH3-]");
    // Any-order bonds: "~" on a chain, "@" in a ring.
    EXPECT_EQ(Write(Molecule({6, 6}, {{0, 1, 0}}).get()), "C~C");
    EXPECT_EQ(Write(Molecule({6, 6, 6}, {{0, 1, 0}, {1, 2, 1}, {2, 0, 1}}).get()), "C1@CC1");
    // A text annotation without bonds is left out.
    EXPECT_EQ(Write(Molecule({232, 8}, {}).get()), "O");
    // A query atom's exact substituent count.
    std::unique_ptr<mkMolecule> q(SMILESToMolecule("C[CH;D3](C)C", 0, nullptr, nullptr, kmkErrDest_Discard));
    ASSERT_TRUE(q);
    EXPECT_EQ(Write(q.get()), "C[CH;D3](C)C");
    std::unique_ptr<mkMolecule> stated(SMILESToMolecule("[CH2;D2]", 0, nullptr, nullptr, kmkErrDest_Discard));
    EXPECT_EQ(Write(stated.get()), "[CH2;D2]");
    // Stated hydrogen counts that the valence would not give are written as stated.
    const struct {
        const char* in;
        const char* out;
    } stated2[] = {
        {"NC[S](=O)=O", "NC[S](=O)=O"}, {"Cl[I]Cl", "Cl[I]Cl"}, {"F[P](F)(F)(F)(F)F", "F[P](F)(F)(F)(F)F"}};
    for (const auto& c : stated2)
        EXPECT_EQ(RoundTrip(c.in), c.out) << c.in;
}

TEST(LinearWriter, AttachmentPlaceholdersAreDummyAtomsThatReadBack) {
    // The open ends of a substituent (an R-group value's clip atoms) are written as "*", and the text reads
    // again with as many atoms.
    const struct {
        std::unique_ptr<mkMolecule> molecule;
        const char* text;
    } cases[] = {
        {Molecule({kmkElemConnectionPoint, 6, 8}, {{0, 1, 1}, {1, 2, 1}}), "[*]CO"},
        {Molecule({kmkElemConnectionPoint, 6, 6, kmkElemConnectionPoint}, {{0, 1, 1}, {1, 2, 1}, {2, 3, 1}}),
         "[*]CC[*]"},
        {Molecule({6, 6, 6, 6, 6, 6, kmkElemConnectionPoint},
                  {{0, 1, 6}, {1, 2, 6}, {2, 3, 6}, {3, 4, 6}, {4, 5, 6}, {5, 0, 6}, {0, 6, 1}}),
         "[*]c1ccccc1"},
        {Molecule({kmkElemConnectionPoint, 6, 8}, {{0, 1, 2}, {1, 2, 1}}), "[*]=CO"},
    };
    for (const auto& c : cases) {
        const std::string written = Write(c.molecule.get());
        EXPECT_EQ(written, c.text);
        std::unique_ptr<mkMolecule> again(SMILESToMolecule(written, 0, nullptr, nullptr, kmkErrDest_Discard));
        ASSERT_TRUE(again) << written;
        EXPECT_EQ(again->GetNA(), c.molecule->GetNA()) << written;
    }
}

TEST(LinearWriter, ReentrantCallWritesNothing) {
    // A nested call, made from inside the writer through a core hook, answers with empty text.
    static std::string inner;
    LinearGetCoreHooks().stereoSets = [](mkMolecule& m, mkSet&, mkSet&) {
        inner = Write(&m);
        return false;
    };
    inner = "unset";
    auto m = Molecule({6, 8}, {{0, 1, 1}});
    const std::string outer = Write(m.get());
    LinearGetCoreHooks() = LinearCoreHooks{};
    EXPECT_EQ(outer, "CO");
    EXPECT_EQ(inner, "");
    EXPECT_EQ(Write(m.get()), "CO");
}

// Graphs with ligand lists written directly: the stereo marks do not wait for the core's perception.
std::string WriteParsed(const std::string& text) {
    SMILESParser graph(text);
    for (LinearGraphAtom& atom : graph.m_atoms) {
        if (!atom.m_stereoLigands.empty()) atom.m_stereoKind = 7;
        atom.m_symbol = atom.m_symbol == "CH4" || atom.m_symbol == "C" ? std::string() : atom.m_symbol;
    }
    // The parser's direction codes are the writer's to choose.
    for (LinearGraphBond& bond : graph.m_bonds)
        if (bond.m_code == kLinearUp || bond.m_code == kLinearDown) bond.m_code = kLinearSingle;
    return WriteLinearNotation(graph, false, nullptr);
}

TEST(LinearWriter, StereoMarksFromLigandLists) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {// Each output names the input's configuration (checked with the peer).
                 {"F[C@@H](Cl)Br", "F[C@H](Br)Cl"},
                 {"F[C@H](Cl)Br", "F[C@@H](Br)Cl"},
                 {"[C@@H](F)(Cl)Br", "F[C@@H](Br)Cl"},
                 {"N[C@](O)(F)Cl", "N[C@](F)(Cl)O"},
                 {"F/C=C/F", "F/C=C/F"},
                 {"F/C=C\\F", "F/C=C\\F"},
                 {"C(/F)=C/F", "F/C=C\\F"},
                 {"F/C=C/C=C/F", "F/C=C/C=C/F"},
                 // Seven atoms in the ring: no marks; eight: one on each side.
                 {"C1CC/C=C/CC1", "C1CCC=CCC1"},
                 {"C1CCC/C=C/CC1", "C1CC/C=C/CCC1"},
                 // The mark goes on a bond that can carry it, not on the double bond at the end.
                 {"C=C/C=C/C", "C=C/C=C/C"}};
    for (const auto& c : cases)
        EXPECT_EQ(WriteParsed(c.in), c.out) << c.in;
}

// Hydrogen atoms folded into counts give the text of the same molecule with its hydrogens implied, the
// configurations of centres and double bonds included; a hydrogen that is more than a count (an isotope, a
// charge, a bond to hydrogen, no bond) stays an atom.
TEST(LinearWriter, FoldedHydrogensWriteAsTheImpliedOnes) {
    const struct {
        const char* withAtoms;
        const char* implied;
    } cases[] = {
        {"[H]OC([H])([H])[H]", "OC"},           {"F[C@@]([H])(Cl)Br", "F[C@@H](Cl)Br"},
        {"[H][C@](F)(Cl)Br", "[C@H](F)(Cl)Br"}, {"F[C@]1([H])CCC[C@@]1([H])Cl", "F[C@H]1CCC[C@@H]1Cl"},
        {"F/C([H])=C(\\[H])/F", "F/C=C\\F"},    {"[H]n1cccc1", "[nH]1cccc1"},
        {"[2H]C([H])([H])[H]", "[2H]C"},        {"[H][H]", "[H][H]"},
        {"[H+].[Cl-]", "[H+].[Cl-]"},           {"[H][3H]", "[H][3H]"}};
    for (const auto& c : cases) {
        std::unique_ptr<mkMolecule> m(
            SMILESToMolecule(c.withAtoms, kSMILESRadicals, nullptr, nullptr, kmkErrDest_Discard));
        ASSERT_TRUE(m) << c.withAtoms;
        EXPECT_EQ(Write(m.get(), kSMILESFoldHydrogens), RoundTrip(c.implied)) << c.withAtoms;
    }
}

TEST(LinearWriter, DirectionMarksGoOnBondsThatCarryThem) {
    // X-U (aromatic) and U-W (single) at U, U=V, V-Y: the first ligand bond of U cannot carry a mark.
    LinearGraph g;
    for (int i = 0; i < 5; ++i) {
        LinearGraphAtom a;
        a.m_index = i;
        a.m_element = 6;
        a.m_valence = -5;
        g.m_atoms.push_back(a);
    }
    const int bonds[][3] = {
        {0, 1, kLinearAromatic}, {1, 2, kLinearDouble}, {1, 3, kLinearSingle}, {2, 4, kLinearSingle}};
    for (const auto& b : bonds) {
        LinearGraphBond bond;
        bond.m_index = static_cast<int>(g.m_bonds.size());
        bond.m_atom1 = b[0];
        bond.m_atom2 = b[1];
        bond.m_code = b[2];
        g.m_atoms[static_cast<std::size_t>(b[0])].m_bonds.push_back(bond.m_index);
        g.m_atoms[static_cast<std::size_t>(b[1])].m_bonds.push_back(bond.m_index);
        g.m_bonds.push_back(bond);
    }
    g.m_bonds[1].m_ligands = {0, 2, 3, -1};
    const std::string text = WriteLinearNotation(g, false, nullptr);
    EXPECT_EQ(g.m_bonds[0].m_code, kLinearAromatic) << text;
    EXPECT_TRUE(g.m_bonds[2].m_code == kLinearUp || g.m_bonds[2].m_code == kLinearDown) << text;
    EXPECT_TRUE(g.m_bonds[3].m_code == kLinearUp || g.m_bonds[3].m_code == kLinearDown) << text;
}

TEST(LinearWriter, RingClosureDigitsComeBeforeBranches) {
    // The closing atom has an earlier unwritten bond that becomes a branch.
    const char* texts[] = {"CC1(C)[CH]2CC[C](C)(C2)C1=NO",
                           "O=C1N(C2=CC=CC=C2)C(=O)C(C3=CC=CC=C3)(C4=CC=CC=C4)C1=O"};
    for (const char* text : texts) {
        const std::string written = WriteParsed(text);
        EXPECT_EQ(written.find(")1"), std::string::npos) << text << " -> " << written;
        EXPECT_NO_THROW(SMILESParser reread(written)) << written;
    }
}

struct AtomTextCase {
    int element;
    const char* symbol;
    int valence, hCount, charge, isotope;
    bool aromatic;
    const char* text;
};

TEST(LinearWriter, AtomTexts) {
    const AtomTextCase cases[] = {
        {6, "", 4, -1, 0, 0, false, "C"},     {6, "", 3, 3, 0, 0, false, "[CH3]"},
        {6, "", 2, 0, 0, 0, false, "[C]"},    {7, "", 3, 1, 0, 0, true, "[nH]"},
        {6, "", 4, 1, 0, 0, true, "c"},       {34, "", 2, 0, 0, 0, true, "[se]"},
        {7, "", 4, 4, 1, 0, false, "[NH4+]"}, {8, "", 0, 0, -2, 0, false, "[O-2]"},
        {0, "A", 0, -1, 0, 0, false, "[*]"},  {0, "X", 0, -1, 0, 0, false, "[F,Cl,Br,I]"},
        {222, "", 0, -1, 0, 0, false, "[X]"}, {6, "", -5, -1, 0, 0, false, "C"},
        {6, "", -1, 0, 0, 0, false, "[C]"},   {9, "", -2, -1, 0, 0, false, "F"},
        {17, "", 5, 0, 0, 0, false, "Cl"},    {16, "", 6, 0, 0, 0, false, "S"},
        {16, "", 3, 1, 1, 0, false, "[SH+]"}, {6, "", 4, 4, 0, 13, false, "[13CH4]"},
        {26, "", 0, 0, 3, 0, false, "[Fe+3]"}};
    for (const AtomTextCase& c : cases) {
        LinearGraph g;
        LinearGraphAtom a;
        a.m_index = 0;
        a.m_element = c.element;
        a.m_symbol = c.symbol;
        a.m_valence = c.valence;
        a.m_hCount = c.hCount;
        a.m_charge = c.charge;
        a.m_isotope = c.isotope;
        g.m_atoms.push_back(a);
        if (c.aromatic) {
            // A partner makes the atom aromatic through an aromatic bond.
            LinearGraphAtom partner;
            partner.m_index = 1;
            partner.m_element = 6;
            partner.m_valence = 4;
            g.m_atoms.push_back(partner);
            LinearGraphBond b;
            b.m_index = 0;
            b.m_atom1 = 0;
            b.m_atom2 = 1;
            b.m_code = kLinearAromatic;
            g.m_bonds.push_back(b);
            g.m_atoms[0].m_bonds.push_back(0);
            g.m_atoms[1].m_bonds.push_back(0);
        }
        std::string text = WriteLinearNotation(
            g, false, [](int e) { return e == 222 ? std::string("X") : std::string("?"); });
        if (c.aromatic) text = text.substr(0, text.size() - 1);
        EXPECT_EQ(text, c.text) << c.element << " " << c.symbol;
    }
    LinearGraph notList;
    LinearGraphAtom a;
    a.m_index = 0;
    a.m_element = 0;
    a.m_elementList = {6, 7};
    a.m_notList = true;
    notList.m_atoms.push_back(a);
    EXPECT_EQ(WriteLinearNotation(notList, false, nullptr), "[!#6&!#7]");
}

TEST(LinearWriter, BondTexts) {
    const struct {
        int code, topology;
        const char* text;
    } cases[] = {{13, 1, "C@C"},  {1, 1, "C@C"},  {2, 2, "C=;!@C"},
                 {8, 0, "C-,=C"}, {12, 0, "C~C"}, {3, 1, "C#;@C"}};
    for (const auto& c : cases) {
        SMILESParser g("CC");
        g.m_atoms[0].m_symbol.clear();
        g.m_atoms[1].m_symbol.clear();
        g.m_atoms[0].m_valence = g.m_atoms[1].m_valence = -5;
        g.m_bonds[0].m_code = c.code;
        g.m_bonds[0].m_topology = c.topology;
        EXPECT_EQ(WriteLinearNotation(g, false, nullptr), c.text);
    }
}

} // namespace

namespace {

TEST(LinearWriter, InputOrderFollowsTheRingsOfThePerception) {
    // The graph knows the core's rings: input order keeps a ring together.
    std::unique_ptr<mkMolecule> m(SMILESToMolecule("C1CCC1C(C)C", 0, nullptr, nullptr, kmkErrDest_Discard));
    ASSERT_TRUE(m);
    LinearGraph graph;
    graph.FromMolecule(m.get(), true, true, true, false);
    EXPECT_EQ(graph.m_atoms[0].m_ringOfBond.size(), 2u);
    EXPECT_EQ(graph.m_atoms[4].m_ringOfBond.size(), 0u);
    EXPECT_EQ(MoleculeToSMILES(m.get(), kSMILESInputOrder, kmkErrDest_Discard), "C1CCC1C(C)C");
}

} // namespace
