// Exchange documents into core molecules: coordinates, node labels, element lists, connection points,
// bonds, nickname expansion, names, and the rejections with their causes.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkSuperatom.h"
#include "chemcore/rgroup/mkRGroup.h"
#include "conversions/PLXToMolecule.h"
#include "conversions/StructureImport.h"
#include "exchange/annotation/PLXBracketAttachment.h"
#include "exchange/annotation/PLXBracketedGroup.h"
#include "exchange/annotation/PLXCrossingBond.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXGeometry.h"
#include "exchange/drawing/PLXGraphic.h"
#include "exchange/drawing/PLXNamedAlternativeGroup.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXFragment.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/structure/PLXText.h"
#include "formats/FormatCoreHooks.h"

namespace {

// Builds small exchange documents in memory, converts them to core molecules and compares atoms,
// bonds, labels, R-group tables and error texts with expected values. Drawing assembles the object
// tree; the fixture's Read converts it while collecting messages, and Rejection goes through the
// throwing entry point to obtain the cause. Atoms are looked up by index, so the order in which a
// test creates its nodes matters. Positions and bond lengths are fixed-point: 65536 units make one
// drawing unit, so 30 is stored as 1966080.
constexpr std::int32_t kPoint = 65536;

// A document under construction: one page with one fragment; IDs from 100 on unless given.
struct Drawing {
    std::unique_ptr<PLXDocument> document = std::make_unique<PLXDocument>(0);
    PLXPage* page = nullptr;
    PLXFragment* fragment = nullptr;
    // The helpers draw their IDs from here, so the first node of a fresh Drawing has ID 100, which
    // the geometry cases below rely on. Objects numbered by hand must stay clear of the counter
    // and of 0, 1 and 2, taken by document, page and fragment.
    std::uint32_t next = 100;

    Drawing() {
        page = new PLXPage(1);
        document->AddChild(page);
        fragment = new PLXFragment(2);
        page->AddChild(fragment);
    }
    PLXNode* Node(std::uint16_t element, double x = 0, double y = 0, PLXObject* into = nullptr) {
        auto* node = new PLXNode(next++);
        node->element = element;
        node->SetPosition(std::int32_t(x * kPoint), std::int32_t(y * kPoint));
        (into ? into : fragment)->AddChild(node);
        return node;
    }
    // Uses two IDs, one for the node and the next for its text child. The node itself is a carbon
    // at the origin, so any other result must come from the label or the node type.
    PLXNode* Labelled(const std::string& label, std::int32_t type = 0, PLXObject* into = nullptr) {
        PLXNode* node = Node(6, 0, 0, into);
        node->nodeType = type;
        node->AddChild(new PLXText(next++, label));
        return node;
    }
    // Both nodes must exist already, as their IDs are copied here; the node objects themselves go
    // to Connect once the bond is in its parent.
    PLXBond* Bond(PLXNode* a, PLXNode* b, std::int32_t order = 1, std::int32_t display = 0,
                  PLXObject* into = nullptr) {
        auto* bond = new PLXBond(next++);
        bond->order = order;
        bond->display = display;
        bond->beginNodeID = a->GetID();
        bond->endNodeID = b->GetID();
        (into ? into : fragment)->AddChild(bond);
        bond->Connect(a, b);
        return bond;
    }
};

class PLXToMoleculeTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { InstallFormatCoreHooks(); }
    // Only messages is emptied per call; the two maps are passed on as they stand. With errors
    // discarded, a failed conversion shows as a null pointer, so callers assert on it and print
    // Rejection of the same document as the reason.
    std::unique_ptr<mkMolecule> Read(const PLXDocument& document) {
        messages.clear();
        return std::unique_ptr<mkMolecule>(ReadMoleculeFromPLX(document, &outerNodes, &outerBonds,
                                                               kPLXToMolRejectUntranslatable, &messages,
                                                               kmkErrDest_Discard));
    }
    // The cause of a rejection: the error chain's texts.
    std::string Rejection(const PLXDocument& document) {
        // Follows the error chain and ends each text with a bar, so a cause below a general
        // message reads "general|cause|". The word returned when nothing is thrown matches no
        // expected cause, so a document that converts by mistake fails the comparison.
        try {
            CoreMoleculeFromPLX(document);
        } catch (const mkErr2& e) {
            std::string text;
            for (const mkErr* err = e.GetError(); err; err = err->m_next)
                text += err->m_message + "|";
            return text;
        }
        return "accepted";
    }
    std::map<std::uint32_t, int> outerNodes, outerBonds;
    std::vector<std::string> messages;
};

TEST_F(PLXToMoleculeTest, EmptyDocumentsGiveAnEmptyMolecule) {
    const PLXDocument noPage(0);
    std::unique_ptr<mkMolecule> molecule = Read(noPage);
    ASSERT_TRUE(molecule);
    EXPECT_EQ(molecule->GetNA(), 0);
    Drawing textOnly;
    textOnly.fragment->AddChild(new PLXText(50, "a caption"));
    molecule = Read(*textOnly.document);
    ASSERT_TRUE(molecule);
    EXPECT_EQ(molecule->GetNA(), 0);
    EXPECT_TRUE(outerNodes.empty());
}

// One bond length of the document corresponds to 1.523 in the molecule. With length 30, x = 60 is
// two bond lengths, giving 3.046, and y = 30 is one, giving -1.523 because y changes sign. With
// length 15 the same drawing spans twice as many bond lengths, so k is 2 and x becomes 6.092.
TEST_F(PLXToMoleculeTest, CoordinatesFollowTheDocumentsBondLength) {
    for (const double bondLength : {30.0, 15.0}) {
        Drawing d;
        d.document->bondLength = std::int32_t(bondLength * kPoint);
        d.Node(6, 60, 30);
        std::unique_ptr<mkMolecule> molecule = Read(*d.document);
        ASSERT_EQ(molecule->GetNA(), 1);
        const Point3D& p = molecule->GetAtom(0)->GetXYZ();
        const double k = 30.0 / bondLength;
        EXPECT_NEAR(p.x, 3.046 * k, 1e-9);
        EXPECT_NEAR(p.y, -1.523 * k, 1e-9);
        EXPECT_EQ(p.z, 0.0);
    }
}

// The nodes start as element 6, so the label must override the element: "Cl" gives 17 and leaves
// no label, while "R1" keeps its text beside the type. Labels that cannot be interpreted still
// produce an atom, with a warning instead of a rejection.
TEST_F(PLXToMoleculeTest, NodeLabelsBecomeElementsPseudoElementsAndRGroups) {
    struct Case {
        const char* label;
        std::int32_t element;
        const char* atomLabel;
        bool warned;
    };
    const Case cases[] = {
        {"Cl", 17, "", false},
        {"R1", 229, "R1", false},
        {"al", 235, "al", false},
        {"A", 220, "", false},
        {"CH2CH3", 244, "CH2CH3", true},
        {"z", 238, "z", false},
        // A formula label is no element symbol: it stays an uninterpreted atom that keeps its label.
        {"OH", 244, "OH", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Drawing d;
        PLXNode* node = d.Labelled(c.label);
        // Charges carry 24 fractional bits, so -1 << 24 stands for -1. Charge and isotope are set
        // in every case but compared only for chlorine.
        node->charge = -1 << 24;
        node->isotope = 37;
        std::unique_ptr<mkMolecule> molecule = Read(*d.document);
        ASSERT_EQ(molecule->GetNA(), 1);
        const mkAtom& atom = *molecule->GetAtom(0);
        EXPECT_EQ(atom.m_type, c.element);
        EXPECT_EQ(atom.m_label, c.atomLabel);
        if (c.element == 17) {
            EXPECT_EQ(atom.m_charge, -1);
            EXPECT_EQ(atom.m_mass, 37);
        }
        // With start 0, rfind can match only at the beginning, so this is a prefix test on the
        // first message alone.
        const bool warned = !messages.empty() && messages[0].rfind("Uninterpreted atom/node: \"", 0) == 0;
        EXPECT_EQ(warned, c.warned);
    }
}

// A molfile's R-group atom comes through its exchange document as an R-group atom, not as a carbon: without a
// definition by its label, with one as the named alternative group it refers to.
TEST_F(PLXToMoleculeTest, MolfileRGroupAtomsStayRGroupAtoms) {
    const std::string head = "\n  test\n\n";
    // Atom 2 is an R# placeholder; the RGP line has one entry, which assigns atom 2 to group 1.
    // The expected label "R1" comes from that assignment, not from the symbol.
    const std::string root = "  2  1  0  0  0  0  0  0  0  0999 V2000\n"
                             "    0.0000    0.0000    0.0000 C   0  0  0  0  0  0  0  0  0  0  0  0\n"
                             "    1.5000    0.0000    0.0000 R#  0  0  0  0  0  0  0  0  0  0  0  0\n"
                             "  1  2  1  0\nM  RGP  1   2   1\nM  END\n";
    // Wraps the same root structure and adds a definition of group 1: a single chlorine, marked as
    // the attachment point by the APO line.
    const std::string definition = "$MDL  REV  1\n$MOL\n$HDR\n" + head + "$END HDR\n$CTAB\n" + root +
                                   "$END CTAB\n$RGP\n  1\n$CTAB\n"
                                   "  1  0  0  0  0  0  0  0  0  0999 V2000\n"
                                   "    0.0000    0.0000    0.0000 Cl  0  0  0  0  0  0  0  0  0  0  0  0\n"
                                   "M  APO  1   1   1\nM  END\n$END CTAB\n$END RGP\n$END MOL\n";
    for (const std::string& file : {head + root, definition}) {
        std::istringstream in(file);
        PLXDocumentHolder holder;
        std::string error;
        ASSERT_EQ(ImportStructure(in, "chemical/x-mdl-molfile", {}, holder, kImportNoFitting, &error),
                  "chemical/x-mdl-molfile")
            << error;
        const std::unique_ptr<mkMolecule> molecule = CoreMoleculeFromPLX(*holder.Get());
        ASSERT_EQ(molecule->GetNA(), 2);
        EXPECT_EQ(molecule->GetAtom(1)->m_type, 229);
        EXPECT_EQ(molecule->GetAtom(1)->m_label, "R1");
        // Compares the text, since the loop runs over copies of the strings. Only the second file
        // defines the group, so only then must the table hold it.
        if (file == definition) {
            mkRGroupTable* table = molecule->GetRGroupTable();
            const int group = table->FindRGroup("R1");
            ASSERT_GE(group, 0);
            ASSERT_EQ(table->GetRGroup(group).GetNumValues(), 1)
                << "the chlorine member, with its attachment point";
            EXPECT_EQ(table->GetRGroup(group).GetValue(0).GetMolecule().GetNA(), 2);
        }
    }
}

TEST_F(PLXToMoleculeTest, IllegalElementsListsAndConnectionPoints) {
    Drawing d;
    // Fixes the first node's ID at 12, the number quoted in the expected message.
    d.next = 12;
    d.Node(0);
    PLXNode* list = d.Node(6);
    // Node type 2 makes the list count instead of the element. Because the list is negated, the
    // query set must leave out 6 and 7 and still contain others, sampled below with 8.
    list->nodeType = 2;
    list->elementList = {6, 7};
    list->listNegated = true;
    PLXNode* point = d.Node(6);
    // No nickname surrounds this connection point and no bond reaches it, so it stays in the
    // molecule as an atom of its own, labelled "[*]".
    point->nodeType = 12;
    point->externalConnectionType = 2;
    std::unique_ptr<mkMolecule> molecule = Read(*d.document);
    ASSERT_EQ(molecule->GetNA(), 3);
    EXPECT_EQ(molecule->GetAtom(0)->m_type, 6);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0], "PLX node 12 has illegal element number 0");
    const auto* query = dynamic_cast<const mkQueryAtom*>(molecule->GetAtom(1));
    ASSERT_TRUE(query);
    EXPECT_EQ(query->m_type, 221);
    EXPECT_FALSE(query->m_qTypes.IsMember(6));
    EXPECT_FALSE(query->m_qTypes.IsMember(7));
    EXPECT_TRUE(query->m_qTypes.IsMember(8));
    EXPECT_EQ(molecule->GetAtom(2)->m_type, 243);
    EXPECT_EQ(molecule->GetAtom(2)->m_label, "[*]");
}

// Orders in the document are bit values: 4 is a triple bond and becomes 3, while 3 is 1 | 2,
// single or double, and becomes a query bond holding both orders.
TEST_F(PLXToMoleculeTest, BondOrdersAndWedges) {
    struct Case {
        std::int32_t order, display;
        int core;
        int gstereo;
        // Some displays differ only in the end at which they start. Displays 6 and 7 both give
        // gstereo 1, but 7 swaps the atoms, so the core bond begins at atom 1 instead of 0.
        bool startsAtEnd;
    };
    const Case cases[] = {
        {1, 0, 1, 0, false},   {2, 0, 2, 0, false},  {4, 0, 3, 0, false},  {64, 0, 1, 0, false},
        {128, 0, 6, 0, false}, {3, 0, 7, 0, false},  {-1, 0, 0, 0, false}, {4096, 0, 5, 0, false},
        {1, 6, 1, 1, false},   {1, 7, 1, 1, true},   {1, 4, 1, 2, true},   {1, 8, 1, 3, false},
        {2, 8, 2, 3, false},   {1, 13, 1, 8, false}, {1, 11, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.order) + "/" + std::to_string(c.display));
        Drawing d;
        PLXNode* a = d.Node(6, 0, 0);
        PLXNode* b = d.Node(6, 30, 0);
        d.Bond(a, b, c.order, c.display);
        std::unique_ptr<mkMolecule> molecule = Read(*d.document);
        ASSERT_EQ(molecule->GetNB(), 1);
        const mkBond& bond = *molecule->GetBond(0);
        EXPECT_EQ(bond.m_order, c.core);
        EXPECT_EQ(bond.m_gstereo, c.gstereo);
        if (c.gstereo) EXPECT_EQ(bond.m_iatm1, c.startsAtEnd ? 1 : 0);
        if (c.order == 3) {
            const auto* query = dynamic_cast<const mkQueryBond*>(&bond);
            ASSERT_TRUE(query);
            EXPECT_TRUE(query->m_qOrders.IsMember(1));
            EXPECT_TRUE(query->m_qOrders.IsMember(2));
        }
    }
}

// Of the five nodes, the nickname and its connection point vanish, leaving ring, c1 and c2 as
// atoms 0, 1 and 2. Of the three bonds, the outer one and the one from the point to c1 merge into
// a single bond between atoms 0 and 1.
TEST_F(PLXToMoleculeTest, ANicknameIsReplacedByItsContents) {
    Drawing d;
    PLXNode* ring = d.Node(6, 0, 0);
    PLXNode* nickname = d.Labelled("Et", 4);
    PLXBond* outer = d.Bond(ring, nickname);
    auto* inner = new PLXFragment(d.next++);
    nickname->AddChild(inner);
    PLXNode* point = d.Node(6, 0, 0, inner);
    point->nodeType = 12;
    PLXNode* c1 = d.Node(6, 10, 0, inner);
    PLXNode* c2 = d.Node(6, 20, 0, inner);
    d.Bond(point, c1, 1, 0, inner);
    d.Bond(c1, c2, 1, 0, inner);
    // Pairs the outer bond with the connection point of the contents; with one of each, one entry
    // is enough.
    nickname->bondOrdering = {outer->GetID()};
    std::unique_ptr<mkMolecule> molecule = Read(*d.document);
    ASSERT_EQ(molecule->GetNA(), 3) << "the nickname and its connection point leave no atom";
    ASSERT_EQ(molecule->GetNB(), 2);
    const mkBond& attached = *molecule->GetBond(1);
    EXPECT_TRUE((attached.m_iatm1 == 0 && attached.m_iatm2 == 1) ||
                (attached.m_iatm1 == 1 && attached.m_iatm2 == 0))
        << "the outer bond ends at the atom next to the connection point";
}

TEST_F(PLXToMoleculeTest, DocumentNamesAndTheChiralMark) {
    struct Case {
        const char* name;
        const char* molecule;
    };
    for (const Case& c :
         {Case{"Untitled Document 3", ""}, Case{"Selvique - record 4", ""}, Case{"Aspirin", "Aspirin"}}) {
        Drawing d;
        d.Node(6);
        d.document->name.text = c.name;
        auto* chiral = new PLXGraphic(90);
        // Graphic type 7 with symbol type 11 sets the chiral flag, although the mark lies on the
        // page and not in the fragment.
        chiral->graphicType = 7;
        chiral->symbolType = 11;
        d.page->AddChild(chiral);
        std::unique_ptr<mkMolecule> molecule = Read(*d.document);
        EXPECT_EQ(molecule->m_name, c.molecule);
        EXPECT_TRUE(molecule->MolFlags & kmkMolChiral);
    }
}

// Geometries become atoms too, so two carbons and two geometries give four. Object 20 refers to
// 21, so it can be placed only after 21 is; the rejected cases are those in which further passes
// cannot help.
TEST_F(PLXToMoleculeTest, GeometriesResolveInPassesAndCircularReferencesAreRejected) {
    Drawing d;
    PLXNode* a = d.Node(6, 0, 0);
    PLXNode* b = d.Node(6, 30, 0);
    d.Bond(a, b);
    // A centroid on a point of higher ID waits for it.
    auto* line = new PLXGeometry(20);
    line->geometricFeature = 7;
    line->basisObjects = {a->GetID(), b->GetID(), 21};
    auto* point = new PLXGeometry(21);
    point->geometricFeature = 1;
    point->basisObjects = {a->GetID(), b->GetID()};
    d.page->AddChild(line);
    d.page->AddChild(point);
    std::unique_ptr<mkMolecule> molecule = Read(*d.document);
    ASSERT_TRUE(molecule) << Rejection(*d.document);
    EXPECT_EQ(molecule->GetNA(), 4);

    struct Bad {
        const char* name;
        // Pairs of geometry ID and basis IDs. ID 100 is the one atom of the drawing. In the first
        // case 30 waits for 31 and 31 for 30, so neither can be placed, although both also name a
        // real atom.
        std::vector<std::pair<std::uint32_t, PLXIDList>> geometries;
    };
    const Bad bad[] = {
        {"two points on each other", {{30, {31, 100}}, {31, {30, 100}}}},
        {"a point on itself", {{30, {30, 100}}}},
        {"a point on nothing", {{30, {999, 100}}}},
        {"a point with one basis object", {{30, {100}}}},
    };
    for (const Bad& c : bad) {
        SCOPED_TRACE(c.name);
        Drawing e;
        e.Node(6);
        for (const auto& [id, basis] : c.geometries) {
            auto* g = new PLXGeometry(id);
            g->geometricFeature = 1;
            g->basisObjects = basis;
            e.page->AddChild(g);
        }
        EXPECT_EQ(Rejection(*e.document), "Incomprehensible PLX|Illegal atom number in 3D geometry object|");
    }
}

// A node of type 8 carries its alternatives as fragments, and its label becomes the table name in
// brackets: "G" turns into "[G]". Atoms follow creation order: core is 0, the group 1, the
// repeated group 2 and the named one 3.
TEST_F(PLXToMoleculeTest, AlternativeGroupsFillTheRGroupTable) {
    Drawing d;
    PLXNode* core = d.Node(6, 0, 0);
    PLXNode* group = d.Labelled("G", 8);
    d.Bond(core, group);
    // Two members, each a connection point on one atom (chlorine, bromine).
    for (std::uint16_t element : {17, 35}) {
        auto* member = new PLXFragment(d.next++);
        group->AddChild(member);
        PLXNode* point = d.Node(6, 0, 0, member);
        point->nodeType = 12;
        d.Bond(point, d.Node(element, 10, 0, member), 1, 0, member);
    }
    PLXNode* again = d.Labelled("G", 8); // the group is there: adds nothing
    // This empty fragment would show up as a third value if the second "G" added members.
    again->AddChild(new PLXFragment(d.next++));
    PLXNode* named = d.Labelled("", 9);
    named->altGroupID = 0;
    std::unique_ptr<mkMolecule> molecule = Read(*d.document);
    ASSERT_TRUE(molecule);
    EXPECT_EQ(molecule->GetAtom(1)->m_type, 229);
    EXPECT_EQ(molecule->GetAtom(1)->m_label, "[G]");
    mkRGroupTable* table = molecule->GetRGroupTable();
    const int index = table->FindRGroup("[G]");
    ASSERT_GE(index, 0);
    const mkRGroup& members = table->GetRGroup(index);
    ASSERT_EQ(members.GetNumValues(), 2);
    for (int v = 0; v < 2; ++v) {
        // One link for the connection point, and two atoms because that point counts beside the
        // halogen.
        EXPECT_EQ(members.GetValue(v).NumLinks(), 1);
        EXPECT_EQ(members.GetValue(v).GetMolecule().GetNA(), 2);
    }
    EXPECT_FALSE(molecule->GetAtom(3)->m_label.empty()) << "a named group without a label gets a fresh name";

    Drawing unnamed;
    unnamed.Node(6);
    unnamed.page->AddChild(new PLXNamedAlternativeGroup(70));
    EXPECT_EQ(Rejection(*unnamed.document), "Incomprehensible PLX|Unspecified named alternative group|");
}

// A bracket around the atoms with the bonds that cross it (each with its inner node).
void AddBracket(PLXBracketedGroup& group, std::uint32_t id,
                std::vector<std::pair<PLXBond*, PLXNode*>> crossings) {
    // Crossing bonds are numbered from ten times the bracket's ID: bracket 81 starts at 811 and
    // bracket 82 at 821, so IDs stay distinct for up to ten crossings. An empty list gives a
    // bracket that no bond crosses.
    auto* bracket = new PLXBracketAttachment(id);
    std::uint32_t next = id * 10;
    for (auto [bond, inner] : crossings) {
        auto* crossing = new PLXCrossingBond(++next);
        crossing->bondID = bond->GetID();
        crossing->innerAtomID = inner->GetID();
        bracket->AddChild(crossing);
    }
    group.AddChild(bracket);
}

// The unit is a single oxygen. Three copies between head and tail give 2 + 3 = 5 atoms and 4 bonds
// in a row; a count of 2.5 gives the same result as 3. In a multiple group each copy has its own
// bond to the head and the tail is not connected, hence 5 atoms but 3 bonds.
TEST_F(PLXToMoleculeTest, BracketsExpandIntoCopiesOfTheirUnit) {
    struct Case {
        const char* name;
        bool repeating; // crossings on both brackets (else a multiple group)
        double count;
        int atoms, bonds;
    };
    for (const Case& c :
         {Case{"repeating unit of 3", true, 3.0, 5, 4}, Case{"repeat count 2.5", true, 2.5, 5, 4},
          Case{"multiple group of 3", false, 3.0, 5, 3}}) {
        SCOPED_TRACE(c.name);
        Drawing d;
        PLXNode* head = d.Node(6, 0, 0);
        PLXNode* unit = d.Node(8, 30, 0);
        PLXNode* tail = d.Node(7, 60, 0);
        PLXBond* left = d.Bond(head, unit);
        PLXBond* right = c.repeating ? d.Bond(unit, tail) : nullptr;
        auto* group = new PLXBracketedGroup(80);
        group->bracketUsage = c.repeating ? 3 : 16;
        group->repeatCount = c.count;
        group->bracketedObjectIDs = {unit->GetID()};
        AddBracket(*group, 81, {{left, unit}});
        AddBracket(*group, 82,
                   c.repeating ? std::vector<std::pair<PLXBond*, PLXNode*>>{{right, unit}}
                               : std::vector<std::pair<PLXBond*, PLXNode*>>{});
        d.page->AddChild(group);
        std::unique_ptr<mkMolecule> molecule = Read(*d.document);
        ASSERT_TRUE(molecule) << Rejection(*d.document);
        EXPECT_EQ(molecule->GetNA(), c.atoms);
        EXPECT_EQ(molecule->GetNB(), c.bonds);
        if (c.repeating) {
            // A chain: head - O - O - O - tail, every atom with at most two neighbours.
            for (int a = 0; a < molecule->GetNA(); ++a)
                EXPECT_LE(molecule->GetNeighborAtoms(a).Count(), 2) << a;
            // Added copies come after the original atoms, so index 2 is still the tail, and both
            // chain ends have one neighbour.
            EXPECT_EQ(molecule->GetNeighborAtoms(0).Count(), 1);
            EXPECT_EQ(molecule->GetNeighborAtoms(2).Count(), 1);
        } else {
            EXPECT_EQ(molecule->GetNeighborAtoms(0).Count(), 3) << "every copy on the same outer atom";
        }
    }
    struct Bad {
        const char* name;
        int brackets;
        double count;
        const char* cause;
    };
    for (const Bad& c :
         {Bad{"three brackets", 3, 2, "More than two enclosing brackets"},
          Bad{"one bracket", 1, 2, "There must be two brackets"},
          Bad{"count above 99", 2, 150, "Bracket repeat count (150) is too great.  (Max is 99)"}}) {
        SCOPED_TRACE(c.name);
        Drawing d;
        PLXNode* head = d.Node(6, 0, 0);
        PLXNode* unit = d.Node(8, 30, 0);
        PLXBond* left = d.Bond(head, unit);
        auto* group = new PLXBracketedGroup(80);
        group->repeatCount = c.count;
        group->bracketedObjectIDs = {unit->GetID()};
        // The brackets share the same crossing but get different IDs; only their number varies
        // between the cases.
        for (int b = 0; b < c.brackets; ++b)
            AddBracket(*group, 81 + b, {{left, unit}});
        d.page->AddChild(group);
        EXPECT_EQ(Rejection(*d.document),
                  std::string("Incomprehensible PLX|Plexane structure contains features which "
                              "cannot be translated (") +
                      c.cause + ")|");
    }
}

} // namespace
