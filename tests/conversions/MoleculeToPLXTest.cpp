// Core molecules written as exchange documents: a varied set keeps its canonical code and InChIKey when read
// back, and the document's objects, IDs and attributes are those the converter promises.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkCoreObjects.h"
#include "chemcore/objects/mkDelocAtom.h"
#include "chemcore/objects/mkGeom3d.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkReaction.h"
#include "chemcore/objects/mkSuperatom.h"
#include "chemcore/objects/mkVarAttachAtom.h"
#include "chemcore/perception/mkCanonicalCode.h"
#include "chemcore/rgroup/mkRGroup.h"
#include "conversions/MoleculeToPLX.h"
#include "conversions/PLXToMolecule.h"
#include "exchange/base/PLXBinary.h"
#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXGeometry.h"
#include "exchange/drawing/PLXNamedAlternativeGroup.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/drawing/PLXReactionScheme.h"
#include "exchange/drawing/PLXReactionStep.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXFragment.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/structure/PLXText.h"
#include "fileio/coreio/CoreStructureImport.h"
#include "fileio/coreio/vrtMkmolWrite.h"
#include "formats/FormatCoreHooks.h"
#include "formats/linear/SMILESToMolecule.h"
#include "formats/mdl/MDLConnTab.h"
#include "formats/mdl/MDLMoleculeConversion.h"
#include "formats/mdl/MDLRxnFile.h"
#include "formats/text/InChI.h"
#include "tests/support/Budget.h"

namespace {

// VERANTH_TEST_DATA must be a string literal supplied by the build. The trailing slash matters,
// because callers append the rest of the path directly, as in kData + "inchi/" + file.
const std::string kData = std::string(VERANTH_TEST_DATA) + "/conversions/";

// Binary mode keeps the line endings as they are on disk. A file that cannot be opened raises
// nothing here: the result is an empty string, and the caller's parser is the first to see it.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Takes ownership of the raw pointer the parser returns. Errors are asked for as exceptions, which
// is why the ordering test below can catch a rejected string, while the varied-set test also
// asserts that the pointer is not null.
std::unique_ptr<mkMolecule> Smiles(const std::string& text) {
    return std::unique_ptr<mkMolecule>(SMILESToMolecule(text, 0, nullptr, nullptr, kmkErrDest_Throw));
}

std::unique_ptr<mkMolecule> Molfile(const std::string& text) {
    std::istringstream in(text);
    const MDLMolFile file(in, false, '\n');
    return std::unique_ptr<mkMolecule>(MolFileToMolecule(&file, kmkErrDest_Throw));
}

// Canonical codes are compared with one another and not with stored text, so both sides of a
// comparison must come through this function with the same arguments.
std::string Canonical(mkMolecule& molecule) {
    return mkCanonicalCode(&molecule, 0, nullptr, nullptr, 0, nullptr, 7).GetText();
}

// A failure becomes text instead of ending the test. Two molecules that fail with the same message
// therefore compare equal, and in the varied-set test the canonical code alone then decides; if
// one side has a key and the other fails, the strings differ and the case counts as a miss.
std::string Key(const mkMolecule& molecule) {
    std::string why;
    try {
        return InChIKeyFromInChI(vrtMkmolWrite(&molecule, true).ToInChI(), &why);
    } catch (const std::exception& e) {
        return std::string("no key: ") + e.what();
    }
}

// Looks at the first text child and ignores further ones. A node without a text child gives an
// empty string, which is how the tests below express "no label". The static_cast relies on the tag
// to guarantee the class.
std::string GetNodeLabelTextFor(const PLXNode& node) {
    auto [text, end] = node.GetChildrenByTag(kPLXTextTag);
    return text == end ? std::string() : static_cast<const PLXText*>(text->second)->text.text;
}

// Every descendant of the tag, in document order (nodes, schemes and alternative groups entered too).
template <class T> void Collect(const PLXObject& top, std::uint16_t tag, std::vector<T*>& out) {
    for (const auto& [childTag, child] : top.children) {
        // An object that carries the tag but is of another class than T is passed over by the
        // dynamic_cast, so the result holds no null pointers.
        if (childTag == tag)
            if (auto* typed = dynamic_cast<T*>(child)) out.push_back(typed);
        // The descent does not depend on whether the child matched. A node can hold a fragment
        // with nodes of its own, and stopping at a match would lose those: the nickname test
        // expects five nodes, two of them inside another node.
        Collect(*child, tag, out);
    }
}

// The returned pointers belong to the document and are valid while it lives.
template <class T> std::vector<T*> All(const PLXObject& top, std::uint16_t tag) {
    std::vector<T*> out;
    Collect(top, tag, out);
    // Sorting by ID makes the result independent of where objects sit in the tree. Tests that use
    // fragments[0] or geometries[1] count on this order, which follows the numbering the converter
    // gave.
    std::sort(out.begin(), out.end(), [](const T* a, const T* b) { return a->GetID() < b->GetID(); });
    return out;
}

class MoleculeToPLXTest : public ::testing::Test {
protected:
    // Runs once before the first test of the suite, so the tests share one installation of the
    // hooks and none of them installs its own.
    static void SetUpTestSuite() { InstallFormatCoreHooks(); }
};

// Through the product's writer entry (fileio) and back through the reader, also through the binary form.
TEST_F(MoleculeToPLXTest, AVariedSetKeepsCanonicalCodeAndInChIKey) {
    // The name paired with a molecule is its SMILES text or file name and serves the failure
    // messages alone.
    std::vector<std::pair<std::string, std::unique_ptr<mkMolecule>>> set;
    for (const char* smiles : {"C[C@H](N)C(=O)O",
                               "C[C@@H](N)C(=O)O",
                               "F[C@](Cl)(Br)I",
                               "C/C=C/C",
                               "C/C=C\\C",
                               "CC=C=CC",
                               "C[C@H]1CC[C@@H](C)CC1",
                               "OC[C@@H](O)[C@@H](O)[C@H](O)[C@H](O)C=O",
                               "[13CH4]",
                               "[2H]OC([2H])([2H])[2H]",
                               "[CH3]",
                               "[O-][N+](=O)C",
                               "[Na+].CC(=O)[O-]",
                               "Cl[Pt-2](Cl)(Cl)Cl",
                               "c1ccc2ccccc2c1",
                               "c1cc[nH]c1",
                               "CS(=O)(=O)N",
                               "[NH4+].[Cl-]",
                               "C1CC/C=C/CCC1",
                               "OC(=O)c1ccccc1OC(C)=O",
                               "[Fe+3]",
                               "P(Cl)(Cl)(Cl)(Cl)Cl",
                               "O=C1N=C(N)C=CN1",
                               "C#N",
                               "[He]"})
        set.emplace_back(smiles, Smiles(smiles));
    // Ten molfiles join the 25 SMILES strings, 35 structures in total. These arrive with the
    // coordinates of their file, so the same round trip is also run on molecules from the other
    // parser.
    for (const char* file : {"r_alanine.mol", "e_stilbene.mol", "allene_ra.mol", "d_glucose_open.mol",
                             "trans_cyclooctene.mol", "ferrocenium_free_ions.mol", "tetrachloroplatinate.mol",
                             "heavy_water.mol", "l_threonine.mol", "cis_decalin.mol"})
        set.emplace_back(file, Molfile(ReadFile(kData + "inchi/" + file)));
    // Differences are collected instead of asserted one by one, so a single run lists every
    // structure that changed. A null molecule or document still ends the test at once.
    int kept = 0;
    std::string misses;
    for (auto& [name, direct] : set) {
        ASSERT_TRUE(direct) << name;
        // The reference values are taken before the conversion, so they describe the molecule as
        // it was parsed.
        const std::string code = Canonical(*direct), key = Key(*direct);
        const std::unique_ptr<PLXDocument> document = MoleculeToPLXDocument(*direct);
        ASSERT_TRUE(document) << name;
        // The binary form as the product stores it, read again.
        PLXStringDataSink sink;
        WritePLXDocument(document.get(), sink);
        // The source reads the bytes held by the sink, so the sink is kept in the same scope until
        // the document has been read.
        PLXMemoryDataSource in(sink.data);
        const std::unique_ptr<PLXDocument> read = ReadPLXDocument(in, true);
        ASSERT_TRUE(read) << name;
        std::unique_ptr<mkMolecule> back = CoreMoleculeFromPLX(*read);
        const std::string codeBack = Canonical(*back), keyBack = Key(*back);
        // Both values must survive for a structure to count. A miss prints the two keys in any
        // case and mentions the canonical code just when that changed, so equal keys in the
        // message point to the code as the cause.
        if (code == codeBack && key == keyBack)
            ++kept;
        else
            misses += name + ": " + (code == codeBack ? "" : "canonical code changed; ") + key + " -> " +
                      keyBack + "\n";
    }
    EXPECT_EQ(kept, int(set.size())) << misses;
}

// A molecule built atom by atom: element numbers and bonds (pairs of atom numbers, single unless given).
std::unique_ptr<mkMolecule> Build(const std::vector<int>& elements,
                                  const std::vector<std::array<int, 3>>& bonds) {
    auto molecule = std::make_unique<mkMolecule>();
    double x = 0;
    for (int e : elements) {
        // The x coordinate grows by 1.5 per atom, so no two atoms coincide, and y is 0.5 when the
        // whole part of x is odd. The first three atoms land at (1.5, 0.5), (3, 0.5) and (4.5, 0),
        // which makes neighbouring atoms 1.5 or about 1.58 apart.
        x += 1.5;
        molecule->AppendAtom(mkNewAtom(e, x, 0.5 * (int(x) % 2), 0));
    }
    // Bonds are appended in list order, so a bond's number is its position in the list. A third
    // value of 0 stands for single; another value is passed on unchanged, which is how a caller
    // asks for kmkOrderList.
    for (const auto& b : bonds)
        molecule->AppendBond(mkNewBond(b[0], b[1], b[2] ? b[2] : kmkOrderSingle));
    return molecule;
}

// The document's objects, IDs, settings, labels and components.
TEST_F(MoleculeToPLXTest, ComponentsNodesAndLabelsGetTheirObjectsAndIDs) {
    // Ethanol and, apart, a lone carbon and a charged oxygen (charge 31 is no charge the format holds).
    std::unique_ptr<mkMolecule> molecule = Build({6, 6, 8, 6, 8}, {{0, 1, 0}, {1, 2, 0}});
    molecule->GetAtom(4)->m_charge = 31;
    molecule->GetAtom(2)->m_charge = -1;
    molecule->m_name = "ethanol and friends";
    // These are filled by the converter and run parallel to the molecule: atomIDs[a] is the
    // document ID of atom a, and bondIDs[b] that of bond b.
    std::vector<std::uint32_t> atomIDs, bondIDs;
    const std::unique_ptr<PLXDocument> document =
        MoleculeToPLXDocument(*molecule, "Veranth", &atomIDs, &bondIDs, 0, true);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->GetID(), 1u);
    // rfind with position 0 can match at the start alone, so this is a "begins with" check. What
    // follows the last slash is left open.
    EXPECT_EQ(document->creationProgram.text.rfind("Veranth / HV PLX driver 3.0 / ", 0), 0u)
        << document->creationProgram.text;
    EXPECT_EQ(document->name.text, "ethanol and friends");
    // Lengths are fixed-point numbers with 65536 units to a point: 30 * 65536 = 1966080. An absent
    // value becomes 0 and fails the comparison.
    EXPECT_EQ(document->bondLength.value_or(0), 1966080);
    EXPECT_TRUE(document->windowPosition && document->windowSize);
    for (const PLXColor& c : {PLXColor{65535, 0, 0}, PLXColor{0, 0, 65535}, PLXColor{65535, 65535, 0},
                              PLXColor{0, 65535, 0}, PLXColor{0, 65535, 65535}, PLXColor{65535, 0, 65535}})
        EXPECT_GE(document->colorTable.FindColor(c.red, c.green, c.blue, false), 0);

    // Atoms 0 to 2 are joined by the two bonds and atoms 3 and 4 stand alone, which gives three
    // components.
    const std::vector<PLXFragment*> fragments = All<PLXFragment>(*document, kPLXFragmentTag);
    ASSERT_EQ(fragments.size(), 3u) << "one per component, by their lowest atom";
    EXPECT_EQ(fragments[0]->GetID(), 3u);
    const std::vector<PLXNode*> nodes = All<PLXNode>(*document, kPLXNodeTag);
    ASSERT_EQ(nodes.size(), 5u);
    ASSERT_EQ(atomIDs.size(), 5u);
    ASSERT_EQ(bondIDs.size(), 2u);
    // IDs run on in the order objects are made: the document is 1, the first fragment 3, its atoms
    // 4, 5 and 6, and then its bonds 7 and 8. A change in the order of creation shifts these
    // numbers.
    EXPECT_EQ(atomIDs[0], 4u);
    EXPECT_EQ(atomIDs[2], 6u);
    EXPECT_EQ(bondIDs[0], 7u);
    EXPECT_EQ(bondIDs[1], 8u);
    // Finds the node of an atom by way of its ID. The result is null when the ID belongs to
    // another kind of object.
    auto node = [&](int atom) {
        return dynamic_cast<PLXNode*>(document->FindDescendantByID(atomIDs[std::size_t(atom)]));
    };
    // The charge is stored in units of 2^24, so -1 becomes -16777216, whose 32-bit pattern is
    // 0xFF000000.
    EXPECT_EQ(node(2)->charge, std::int32_t(0xFF000000u));
    EXPECT_EQ(node(4)->charge, 0) << "charge 31 is left out";
    // The atom number is written as text and counts from zero, matching the index in the core
    // molecule.
    EXPECT_EQ(node(1)->atomNumber, "1");
    EXPECT_EQ(node(0)->element, 6);
    EXPECT_EQ(GetNodeLabelTextFor(*node(3)), "CH4") << "a lone carbon is labelled with its hydrogens";
    EXPECT_EQ(GetNodeLabelTextFor(*node(0)), "") << "a chain carbon has no label";
    const auto* bond = dynamic_cast<PLXBond*>(document->FindDescendantByID(bondIDs[0]));
    ASSERT_TRUE(bond);
    EXPECT_EQ(bond->beginNodeID, atomIDs[0]);
    EXPECT_EQ(bond->endNodeID, atomIDs[1]);
    // Positions: a C-C bond 30 points long, inside the page.
    const double dx = node(1)->position.x - node(0)->position.x,
                 dy = node(1)->position.y - node(0)->position.y;
    // The chain's two bonds differ in length, 1.5 and about 1.58, so no single scale can make both
    // exactly 30 points. The tolerance of 6 leaves room for that.
    EXPECT_NEAR(std::hypot(dx, dy) / 65536.0, 30.0, 6.0);
    // The lower bound is a margin of 30 points, less one unit of 1/65536 point.
    for (const PLXNode* n : nodes) {
        EXPECT_GE(n->position.x, 30 * 65536 - 1);
        EXPECT_GE(n->position.y, 30 * 65536 - 1);
        EXPECT_LE(n->position.x, 6120 * 65536);
        EXPECT_LE(n->position.y, 7920 * 65536);
    }
    std::unique_ptr<mkMolecule> back = CoreMoleculeFromPLX(*document);
    ASSERT_EQ(back->GetNA(), 5);
    EXPECT_EQ(back->m_name, "ethanol and friends");
    EXPECT_EQ(back->GetAtom(2)->m_charge, -1);

    // Without a prefix the text begins with the driver's name.
    EXPECT_EQ(MoleculeToPLXDocument(*molecule, nullptr, nullptr, nullptr, 0, true)
                  ->creationProgram.text.rfind("HV PLX driver 3.0 / ", 0),
              0u);
}

// Pseudo elements, R labels, query atoms, link nodes, element lists and bond features.
TEST_F(MoleculeToPLXTest, PseudoElementsQueriesAndBondFeatures) {
    std::unique_ptr<mkMolecule> molecule =
        Build({6, 229, 222, 221, 6, 244, 234, 235},
              {{0, 1, 0}, {0, 2, 0}, {0, 3, 2}, {3, 4, kmkOrderList}, {4, 5, 0}, {4, 6, 0}, {6, 7, 0}});
    // The label of the type 229 atom becomes the node's nickname, whereas the type 222 atom has no
    // label set here and gets the name "X" from the converter.
    molecule->GetAtom(1)->m_label = "R1";
    molecule->GetAtom(5)->m_label = "[~]";
    // Atom 3 has type 221, and the elements it may be are given by this list. Members 7 and 8 are
    // nitrogen and oxygen; they must come back as exactly two members, in both the document and
    // the molecule read from it.
    mkQueryAtom* list = molecule->MakeQueryAtom(3);
    mkSet elements(219);
    elements.SetMember(7);
    elements.SetMember(8);
    list->SetElementList(elements);
    mkQueryAtom* query = molecule->MakeQueryAtom(0);
    // A range with equal ends asks for an exact number: two ring bonds here, and no hydrogens
    // below. The document holds the second as its implicitHydrogens flag, and reading must turn
    // that flag back into {0, 0}.
    query->m_qNumRingBonds = {2, 2};
    // The two models number this differently: 3 here is 2 in the document's unsaturatedBonds, and
    // must be 3 again after reading.
    query->m_qUnsaturation = 3;
    query->m_qHCountRange = {0, 0};
    molecule->MakeQueryAtom(4)->m_repeatCount = {1, 3};
    // Bond 3 was built with kmkOrderList, so its possible orders stand in this set and not in
    // m_order.
    mkQueryBond* bond = molecule->MakeQueryBond(3);
    bond->m_qOrders.SetMember(kmkOrderSingle);
    bond->m_qOrders.SetMember(kmkOrderDouble);
    bond->m_qBondTopology = kmkTopologyRing;
    // Another value that is renumbered on the way: 4 here is written as rxnParticipation 5 and
    // read back as 4.
    molecule->GetBond(0)->rxnCtrStatus = 4;
    molecule->GetBond(1)->SetGStereo(kmkGStereoUp);
    std::vector<std::uint32_t> atomIDs, bondIDs;
    const std::unique_ptr<PLXDocument> document =
        MoleculeToPLXDocument(*molecule, nullptr, &atomIDs, &bondIDs, kMolToPLXLabelPseudoElements, true);
    ASSERT_TRUE(document);
    auto node = [&](int atom) {
        return dynamic_cast<PLXNode*>(document->FindDescendantByID(atomIDs[std::size_t(atom)]));
    };
    auto plxBond = [&](int k) {
        return dynamic_cast<PLXBond*>(document->FindDescendantByID(bondIDs[std::size_t(k)]));
    };
    EXPECT_EQ(node(1)->nodeType, 7);
    EXPECT_EQ(node(1)->genericNickname, "R1");
    {
        // The inner block limits the structured binding names. The two ASSERT checks must precede
        // the indexing, since a missing label or a single run would otherwise be read out of
        // bounds.
        auto [text, end] = node(1)->GetChildrenByTag(kPLXTextTag);
        ASSERT_NE(text, end);
        const PLXString& label = static_cast<PLXText*>(text->second)->text;
        ASSERT_EQ(label.runs.size(), 2u) << "R with face 0, 1 with face 64";
        EXPECT_EQ(label.runs[0].start, 0);
        EXPECT_EQ(label.runs[0].face, 0);
        EXPECT_EQ(label.runs[1].start, 1);
        EXPECT_EQ(label.runs[1].face, 64);
        EXPECT_EQ(label.runs[1].font, 65535);
        EXPECT_EQ(label.runs[1].color, 3);
    }
    EXPECT_EQ(node(2)->nodeType, 7);
    EXPECT_EQ(node(2)->genericNickname, "X");
    EXPECT_EQ(GetNodeLabelTextFor(*node(2)), "X") << "option 1 labels the named pseudo elements";
    EXPECT_EQ(node(3)->nodeType, 2);
    EXPECT_EQ(node(3)->elementList, (std::vector<std::uint16_t>{7, 8}));
    EXPECT_EQ(node(4)->nodeType, 13);
    EXPECT_EQ(node(4)->linkCountLow, 1);
    EXPECT_EQ(node(4)->linkCountHigh, 3);
    EXPECT_EQ(node(4)->numHydrogens, 0) << "a link node without a hydrogen range";
    EXPECT_EQ(node(0)->ringBondCount, 2);
    EXPECT_EQ(node(0)->unsaturatedBonds, 2);
    EXPECT_TRUE(node(0)->implicitHydrogens);
    // Types 244 and 234 both become nodes of type 12, and externalConnectionType, 4 or 2, is what
    // tells them apart.
    EXPECT_EQ(node(5)->nodeType, 12);
    EXPECT_EQ(node(5)->externalConnectionType, 4);
    EXPECT_EQ(node(6)->nodeType, 12);
    EXPECT_EQ(node(6)->externalConnectionType, 2);
    EXPECT_EQ(node(7)->genericNickname, "Alkyl");
    EXPECT_EQ(plxBond(0)->rxnParticipation, 5);
    EXPECT_EQ(plxBond(1)->display, 6) << "an up wedge from its first atom";
    EXPECT_EQ(plxBond(2)->order, 2);
    // The order is a bit mask: double alone is 2, and single or double is 1 + 2 = 3. A value of 3
    // therefore does not mean a triple bond.
    EXPECT_EQ(plxBond(3)->order, 3) << "single or double";
    EXPECT_EQ(plxBond(3)->topology, 1);

    // Read back: the same kinds of atom and bond.
    std::unique_ptr<mkMolecule> back(
        ReadMoleculeFromPLX(*document, nullptr, nullptr, 0, nullptr, kmkErrDest_Throw));
    ASSERT_TRUE(back);
    ASSERT_EQ(back->GetNA(), 8);
    EXPECT_EQ(back->GetAtom(1)->m_type, 229);
    EXPECT_EQ(back->GetAtom(2)->m_type, 222);
    EXPECT_EQ(back->GetAtom(3)->m_type, 221);
    const auto* listBack = dynamic_cast<const mkQueryAtom*>(back->GetAtom(3));
    ASSERT_TRUE(listBack);
    EXPECT_TRUE(listBack->m_qTypes.IsMember(7) && listBack->m_qTypes.IsMember(8));
    // The count guards against extra members, which the two membership checks above would not
    // notice.
    EXPECT_EQ(listBack->m_qTypes.Count(), 2);
    const auto* linkBack = dynamic_cast<const mkQueryAtom*>(back->GetAtom(4));
    ASSERT_TRUE(linkBack);
    EXPECT_EQ(linkBack->m_repeatCount, (mkRange{1, 3}));
    const auto* queryBack = dynamic_cast<const mkQueryAtom*>(back->GetAtom(0));
    ASSERT_TRUE(queryBack);
    EXPECT_EQ(queryBack->m_qNumRingBonds, (mkRange{2, 2}));
    EXPECT_EQ(queryBack->m_qUnsaturation, 3);
    EXPECT_EQ(queryBack->m_qHCountRange, (mkRange{0, 0}));
    EXPECT_EQ(back->GetAtom(7)->m_type, 235);
    EXPECT_EQ(back->GetBond(3)->m_order, kmkOrderList);
    EXPECT_EQ(back->GetBond(0)->rxnCtrStatus, 4);
    EXPECT_EQ(back->GetBond(1)->m_gstereo, kmkGStereoUp);
}

// An inner group of an oxygen and the connection point bonded to it, linked to outer atom `outer`.
mkSuperatom Hydroxyl(int anchor, int outer) {
    // Inner atom 0 is the oxygen and inner atom 1 the connection point; the 1 in the link below
    // names the latter. This molecule is destroyed on return, so the group has to keep its own
    // copy of it.
    std::unique_ptr<mkMolecule> inner = Build({8, kmkElemConnectionPoint}, {{0, 1, 0}});
    mkSuperatom group(*inner, anchor, true);
    group.AddLink({outer, 1, 0});
    return group;
}

// A nickname becomes a fragment node with its inner fragment, and reads back expanded; named and anonymous
// alternative groups keep their members.
TEST_F(MoleculeToPLXTest, NicknamesAndAlternativeGroupsKeepTheirInnerStructures) {
    std::unique_ptr<mkMolecule> molecule = Build({6, 6, 6}, {{0, 1, 0}, {1, 2, 0}});
    // The group replaces atom 2, so its anchor is 2, and it is linked to atom 1, the neighbour
    // that the existing bond 1-2 already joins to that place.
    auto* nickname = new mkSuperatom(Hydroxyl(2, 1));
    nickname->m_label = "OH";
    molecule->ReplaceAtom(2, nickname);
    std::vector<std::uint32_t> atomIDs;
    std::unique_ptr<PLXDocument> document =
        MoleculeToPLXDocument(*molecule, nullptr, &atomIDs, nullptr, 0, true);
    ASSERT_TRUE(document);
    const auto* node = dynamic_cast<PLXNode*>(document->FindDescendantByID(atomIDs[2]));
    ASSERT_TRUE(node);
    EXPECT_EQ(node->nodeType, 5);
    EXPECT_EQ(GetNodeLabelTextFor(*node), "OH");
    EXPECT_EQ(node->bondOrdering.size(), 1u) << "the outer bond, paired with the inner connection point";
    EXPECT_EQ(All<PLXNode>(*document, kPLXNodeTag).size(), 5u) << "three outer nodes and two inner ones";
    std::unique_ptr<mkMolecule> back = CoreMoleculeFromPLX(*document);
    std::unique_ptr<mkMolecule> ethanol = Smiles("CCO");
    // Expanding the group puts its oxygen where the nickname stood and drops the connection point:
    // two outer carbons and one oxygen give ethanol.
    EXPECT_EQ(Canonical(*back), Canonical(*ethanol)) << "the nickname is read expanded";

    // The form of the name picks the representation. "R1" is written as a node of type 9 that
    // refers by ID to a separate group object, while the bracketed "[A]" is a node of type 8 with
    // no such object in the document. Both must return as an R-group with one value under the same
    // name.
    for (const char* name : {"R1", "[A]"}) {
        std::unique_ptr<mkMolecule> query = Build({6, 6, 229}, {{0, 1, 0}, {1, 2, 0}});
        query->GetAtom(2)->m_label = name;
        mkRGroupTable* table = query->GetRGroupTable();
        // A member of an R-group is not placed at any outer atom, hence -1 for both the anchor and
        // the outer atom.
        mkSuperatom member = Hydroxyl(-1, -1);
        table->GetRGroup(table->AddRGroup(name)).AddValue(member, 0, -1, false);
        // The vector is reused between rounds and is emptied so that no ID of the previous
        // document remains in it.
        atomIDs.clear();
        // This assignment destroys the previous document, so pointers into it, such as node above,
        // must not be used from here on.
        document = MoleculeToPLXDocument(*query, nullptr, &atomIDs, nullptr, 0, true);
        ASSERT_TRUE(document) << name;
        const auto* r = dynamic_cast<PLXNode*>(document->FindDescendantByID(atomIDs[2]));
        ASSERT_TRUE(r) << name;
        const std::vector<PLXNamedAlternativeGroup*> groups =
            All<PLXNamedAlternativeGroup>(*document, PLXNamedAlternativeGroup::kTag);
        if (name[0] == '[') {
            EXPECT_EQ(r->nodeType, 8) << name;
            EXPECT_TRUE(groups.empty());
        } else {
            EXPECT_EQ(r->nodeType, 9) << name;
            ASSERT_EQ(groups.size(), 1u);
            EXPECT_EQ(r->altGroupID, groups[0]->GetID());
            // The member has one connection point, which gives the group a valence of 1.
            EXPECT_EQ(groups[0]->valence, 1);
        }
        std::unique_ptr<mkMolecule> read(
            ReadMoleculeFromPLX(*document, nullptr, nullptr, 0, nullptr, kmkErrDest_Throw));
        ASSERT_TRUE(read) << name;
        mkRGroupTable* readTable = read->GetRGroupTable();
        const int index = readTable->FindRGroup(name);
        ASSERT_GE(index, 0) << name;
        ASSERT_EQ(readTable->GetRGroup(index).GetNumValues(), 1) << name;
        // The value keeps both its oxygen and its connection point; unlike the nickname above, it
        // is not expanded into the chain.
        EXPECT_EQ(readTable->GetRGroup(index).GetValue(0).GetMolecule().GetNA(), 2) << name;
    }
}

// Geometry objects: their own objects with basis lists, not nodes; a bond to one is dropped with its ID used.
TEST_F(MoleculeToPLXTest, GeometryObjectsAndTheBondsTheyCannotHave) {
    std::unique_ptr<mkMolecule> molecule = Build({6, 6, 6}, {{0, 1, 0}, {1, 2, 0}});
    // The line rests on a set of atoms, here 0 and 1, while the point below names its two atoms in
    // separate fields and carries a value as well. Appended in this order, they become atoms 3 and
    // 4.
    auto* line = new mkGeom3d(kmkGeomLineFromPoints);
    line->m_asMisc.SetMember(0);
    line->m_asMisc.SetMember(1);
    molecule->AppendAtom(line);
    auto* point = new mkGeom3d(kmkGeomPoint1);
    point->m_a_0 = 1;
    point->m_a_1 = 2;
    point->m_val = 1.5;
    molecule->AppendAtom(point);
    // This bond, number 2, puts the line in the same component as the chain. The point has no bond
    // and is a component of its own, which is the fragment that ends up empty and is removed.
    molecule->AppendBond(mkNewBond(2, 3, kmkOrderSingle));
    std::vector<std::uint32_t> atomIDs, bondIDs;
    const std::unique_ptr<PLXDocument> document =
        MoleculeToPLXDocument(*molecule, nullptr, &atomIDs, &bondIDs, 0, true);
    ASSERT_TRUE(document);
    EXPECT_EQ(All<PLXFragment>(*document, kPLXFragmentTag).size(), 1u)
        << "the lone geometry object makes none";
    EXPECT_EQ(bondIDs, (std::vector<std::uint32_t>{7, 8, 0})) << "the bond to a geometry object is dropped";
    const std::vector<PLXGeometry*> geometries = All<PLXGeometry>(*document, PLXGeometry::kTag);
    ASSERT_EQ(geometries.size(), 2u);
    EXPECT_EQ(geometries[0]->GetID(), 11u) << "the dropped bond (9) and the emptied fragment (10) used IDs";
    EXPECT_EQ(geometries[0]->geometricFeature, 4u);
    EXPECT_EQ(geometries[0]->basisObjects, (PLXIDList{atomIDs[0], atomIDs[1]}));
    EXPECT_EQ(geometries[1]->geometricFeature, 1u);
    EXPECT_EQ(geometries[1]->basisObjects, (PLXIDList{atomIDs[1], atomIDs[2]}));
    EXPECT_DOUBLE_EQ(geometries[1]->relationValue, 1.5);
    // A geometry object has its place in atomIDs like any atom, but the ID there leads to a
    // PLXGeometry and not to a node.
    EXPECT_EQ(atomIDs[3], geometries[0]->GetID());
    std::unique_ptr<mkMolecule> back = CoreMoleculeFromPLX(*document);
    ASSERT_EQ(back->GetNA(), 5);
    const auto* readPoint = dynamic_cast<const mkGeom3d*>(back->GetAtom(4));
    ASSERT_TRUE(readPoint);
    EXPECT_EQ(readPoint->m_type, kmkGeomPoint1);
    EXPECT_EQ(readPoint->m_a_0, 1);
    EXPECT_EQ(readPoint->m_a_1, 2);
}

// A reaction: a fragment per one-piece component, a scheme with one step per pair of ranges and the atom map.
TEST_F(MoleculeToPLXTest, AReactionGetsItsSchemeStepsAndAtomMap) {
    // C-C + O -> C-C-O
    std::unique_ptr<mkMolecule> atoms = Build({6, 6, 8, 6, 6, 8}, {{0, 1, 0}, {3, 4, 0}, {4, 5, 0}});
    // Three sets, one per component, over the six atoms. They must agree with the bonds in Build:
    // atoms 0-1, atom 2 and atoms 3-5.
    mkSetArray components(3, 6);
    components[0].SetMember(0);
    components[0].SetMember(1);
    components[1].SetMember(2);
    components[2].SetMember(3);
    components[2].SetMember(4);
    components[2].SetMember(5);
    mkReaction reaction(*atoms, components, {kRxnReactant, kRxnReactant | kRxnPlus, kRxnProduct}, false);
    // Pairs run from reactant atom to product atom, and the atom map in the document keeps that
    // direction: the third entry holds the IDs of atoms 2 and 5, in that order.
    reaction.MapAtoms(0, 3);
    reaction.MapAtoms(1, 4);
    reaction.MapAtoms(2, 5);
    std::vector<std::uint32_t> atomIDs;
    const std::unique_ptr<PLXDocument> document =
        MoleculeToPLXDocument(reaction, nullptr, &atomIDs, nullptr, 0, true);
    ASSERT_TRUE(document);
    const std::vector<PLXReactionStep*> steps = All<PLXReactionStep>(*document, PLXReactionStep::kTag);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0]->reactants.size(), 2u);
    EXPECT_EQ(steps[0]->products.size(), 1u);
    ASSERT_EQ(steps[0]->atomMap.size(), 3u);
    EXPECT_EQ(steps[0]->atomMap[2], (PLXAtomMapPair{std::int32_t(atomIDs[2]), std::int32_t(atomIDs[5])}));
    const std::vector<PLXFragment*> fragments = All<PLXFragment>(*document, kPLXFragmentTag);
    ASSERT_EQ(fragments.size(), 3u);
    // The step refers to its components by fragment ID. Since the fragments are sorted by ID, this
    // also checks that they were numbered in component order, reactants before the product.
    EXPECT_EQ(steps[0]->reactants, (PLXIDList{fragments[0]->GetID(), fragments[1]->GetID()}));
    EXPECT_EQ(steps[0]->products, (PLXIDList{fragments[2]->GetID()}));

    std::unique_ptr<mkMolecule> back = CoreMoleculeFromPLX(*document);
    // This must be an assertion that ends the test, because the static_cast below is valid for a
    // reaction alone.
    ASSERT_TRUE(back->IsReaction());
    auto& read = static_cast<mkReaction&>(*back);
    EXPECT_EQ(read.NComponents(), 3);
    EXPECT_EQ(read.GetMappedAtom(2), 5);
    EXPECT_EQ(read.GetMappedAtom(0), 3);
}

// Hydrogens that a valence override gives stay when the document is read back; a crowded centre gets no
// ordering of more than four places.
TEST_F(MoleculeToPLXTest, AbnormalValencesKeepTheirHydrogensAndOrderingsHaveFourPlaces) {
    std::unique_ptr<mkMolecule> carbene = Build({6}, {});
    // The override is one higher than the valence it gives, so 3 means 2. With no bonds, both
    // places go to hydrogens, which is the 2 expected in numHydrogens and again in m_labelHCount
    // after reading.
    carbene->GetAtom(0)->m_valenceOverride = 3; // valence 2: CH2
    const std::string key = Key(*carbene);
    std::vector<std::uint32_t> atomIDs;
    std::unique_ptr<PLXDocument> document =
        MoleculeToPLXDocument(*carbene, nullptr, &atomIDs, nullptr, 0, true);
    const auto* node = dynamic_cast<PLXNode*>(document->FindDescendantByID(atomIDs[0]));
    ASSERT_TRUE(node);
    EXPECT_TRUE(node->abnormalValence);
    EXPECT_EQ(node->numHydrogens, 2);
    std::unique_ptr<mkMolecule> back = CoreMoleculeFromPLX(*document);
    EXPECT_EQ(back->GetAtom(0)->m_labelHCount, 2);
    EXPECT_EQ(Key(*back), key);

    for (const char* smiles : {"F[P@](Cl)(Br)(I)O", "C[S@@](=O)(=O)CC", "[C@@H]1(F)(Cl)CC1"}) {
        std::unique_ptr<mkMolecule> molecule;
        try {
            molecule = Smiles(smiles);
        } catch (const std::exception&) {
            // A string the SMILES reader rejects is skipped, since this loop is about what the
            // converter writes and not about what the parser accepts.
            continue;
        }
        document = MoleculeToPLXDocument(*molecule, nullptr, nullptr, nullptr, 0, true);
        ASSERT_TRUE(document) << smiles;
        for (const PLXNode* n : All<PLXNode>(*document, kPLXNodeTag))
            EXPECT_LE(n->bondOrdering.size(), 4u) << smiles;
    }
}

// A variable attachment and a delocalised system name their atoms, and read back as the same kinds of atom
// (they replace the plain atom the reader makes first, which must not free them).
TEST_F(MoleculeToPLXTest, AttachmentAtomsNameTheirAtoms) {
    std::unique_ptr<mkMolecule> molecule = Build({6, 6, 6, 17, 0}, {{0, 1, 0}, {1, 2, 0}});
    // The sets are sized by what they index: five atoms here, and two bonds for the delocalised
    // system below.
    mkSet ring(5);
    ring.SetMember(0);
    ring.SetMember(1);
    // Atom 4 was built with element 0 to hold the place. The attachment atom takes over its
    // number, so the bond to the chlorine, atom 3, can be added afterwards by number.
    molecule->ReplaceAtom(4, new mkVarAttachAtom(ring, 2, 2));
    molecule->AppendBond(mkNewBond(4, 3, kmkOrderSingle));
    mkSet bonds(2);
    bonds.SetMember(0);
    bonds.SetMember(1);
    const int deloc = molecule->AppendAtom(new mkDelocAtom(bonds, 0, 3, 3));
    std::vector<std::uint32_t> atomIDs;
    const std::unique_ptr<PLXDocument> document =
        MoleculeToPLXDocument(*molecule, nullptr, &atomIDs, nullptr, 0, true);
    ASSERT_TRUE(document);
    const auto* var = dynamic_cast<PLXNode*>(document->FindDescendantByID(atomIDs[4]));
    const auto* multi = dynamic_cast<PLXNode*>(document->FindDescendantByID(atomIDs[std::size_t(deloc)]));
    ASSERT_TRUE(var && multi);
    EXPECT_EQ(var->nodeType, 11);
    EXPECT_EQ(var->attachments, (PLXIDList{atomIDs[0], atomIDs[1]}));
    EXPECT_EQ(multi->nodeType, 10);
    // The core atom holds bonds, whereas the document lists atoms. Bonds 0 (atoms 0-1) and 1
    // (atoms 1-2) share atom 1, which appears once, giving three IDs. Reading has to arrive at the
    // two bonds again.
    EXPECT_EQ(multi->attachments, (PLXIDList{atomIDs[0], atomIDs[1], atomIDs[2]}));
    std::unique_ptr<mkMolecule> back(
        ReadMoleculeFromPLX(*document, nullptr, nullptr, 0, nullptr, kmkErrDest_Throw));
    ASSERT_TRUE(back);
    int vars = 0, delocs = 0;
    // The atoms are searched by kind and not by number, so the test does not depend on the order
    // in which the reader makes them.
    for (int a = 0; a < back->GetNA(); ++a) {
        if (const auto* v = dynamic_cast<const mkVarAttachAtom*>(back->GetAtom(a))) {
            ++vars;
            EXPECT_EQ(v->m_asAtoms.Count(), 2);
        }
        if (const auto* d = dynamic_cast<const mkDelocAtom*>(back->GetAtom(a))) {
            ++delocs;
            EXPECT_EQ(d->m_bsBonds.Count(), 2);
        }
    }
    EXPECT_EQ(vars, 1);
    EXPECT_EQ(delocs, 1);
}

// Many small pieces (20,000 waters drawn as oxygens) go to a document and back in time that grows with
// them: neither direction does work over the whole molecule per piece.
TEST_F(MoleculeToPLXTest, ManyFragmentsConvertBothWaysInBoundedTime) {
    const std::string outcome = testsupport::RunWithin({0, 4}, [] {
        auto waters = std::make_unique<mkMolecule>();
        // The atoms form a grid of 200 columns and 100 rows, 1.5 apart: atom 401 is in column 1
        // and row 2, at (1.5, 3). With no bonds, each atom is its own component, hence 20,000
        // fragments.
        for (int k = 0; k < 20000; ++k)
            waters->AppendAtom(mkNewAtom(8, 1.5 * (k % 200), 1.5 * (k / 200), 0));
        const std::unique_ptr<PLXDocument> document =
            MoleculeToPLXDocument(*waters, nullptr, nullptr, nullptr, 0, true);
        // Returning false reports a wrong result through the same outcome string as a missed
        // budget, so the comparison with "ok" covers correctness as well as time.
        if (!document || All<PLXFragment>(*document, kPLXFragmentTag).size() != 20000) return false;
        return CoreMoleculeFromPLX(*document)->GetNA() == 20000;
    });
    EXPECT_EQ(outcome, "ok");
}

} // namespace
