// Connection tables as exchange documents: nodes and bonds with their attributes, labels with style runs,
// hydrogen counts, enhanced stereo, 3D features, S-groups, R-group definitions and rxnfile documents.
#include <gtest/gtest.h>

#include "MDLTestSupport.h"
#include "exchange/annotation/PLXChemicalProperty.h"
#include "exchange/annotation/PLXObjectTag.h"
#include "exchange/drawing/PLXConstraint.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXGraphic.h"
#include "exchange/drawing/PLXNamedAlternativeGroup.h"
#include "exchange/drawing/PLXReactionStep.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXFragment.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/structure/PLXText.h"
#include "formats/mdl/MDLRxnFile.h"
#include "formats/sketch/ffTextError.h"

namespace {
// Converts connection tables to exchange documents and checks the objects that come out. A table
// is built by hand or read from the test data, ToPLXDocument turns it into an object tree, and the
// template below gathers the objects of one tag from that tree so that a test can index them. When
// building by hand the order matters: atoms first, then bonds, which write into the atoms, then
// the counts. The gathered pointers own nothing and hold only while the test's unique_ptr keeps
// the document. Malformed features and rxnfile texts are checked by the message of the ffTextError
// they raise.
template <class T> std::vector<T*> All(const PLXObject& root, std::uint16_t tag) {
    std::vector<T*> out;
    PLXTagIterator it(&root, tag);
    while (PLXObject* object = it.Next())
        out.push_back(static_cast<T*>(object));
    return out;
}

// Gives the node's first text child, or null when it has none; a missing label is itself an
// expected result for some nodes, so callers that need one assert it first.
const PLXText* Label(const PLXNode& node) {
    const auto [first, last] = node.GetChildrenByTag(kPLXTextTag);
    return first == last ? nullptr : static_cast<const PLXText*>(first->second);
}

MDLAtom Atom(const char* symbol, double x = 0, double y = 0) {
    MDLAtom atom;
    atom.m_symbol = symbol;
    atom.m_x = x;
    atom.m_y = y;
    return atom;
}

// Takes one-based atom numbers, and both atoms must already be in m_atoms because the bond is also
// entered in their m_bondRefs. Those references are one-based too: the size after push_back is the
// new bond's number, so the first bond is 1.
void Bond(MDLConnTab& table, int a, int b, int type, int stereo = 0) {
    MDLBond bond;
    bond.m_atom1 = a;
    bond.m_atom2 = b;
    bond.m_type = type;
    bond.m_stereo = stereo;
    table.m_bonds.push_back(bond);
    table.m_atoms[std::size_t(a) - 1].m_bondRefs.push_back(int(table.m_bonds.size()));
    table.m_atoms[std::size_t(b) - 1].m_bondRefs.push_back(int(table.m_bonds.size()));
}

// Copies the vector sizes into the table's own counts. It has to run after the last atom and bond
// are added, since nothing here keeps the two in step.
void Counts(MDLConnTab& table) {
    table.m_atomCount = int(table.m_atoms.size());
    table.m_bondCount = int(table.m_bonds.size());
}

TEST(MDLExchange, NodesAndBonds) {
    MDLMolFile file(false);
    // Each atom stands for one labelling or hydrogen case, and several share the position 1, 2
    // because only the first two are checked for coordinates.
    file.m_atoms = {Atom("C", 1, 2),   Atom("C", 2.523, 2), Atom("CH3", 1, 2), Atom("Qq", 1, 2),
                    Atom("Pol", 1, 2), Atom("N", 1, 2),     Atom("Li", 1, 2),  Atom("C", 1, 2)};
    file.m_atoms[5].m_charge = 1;
    file.m_atoms[7].m_valence = 15;
    // The alias carries two kinds of formatting: \s starts a new style run before the 3, and the
    // caret sets the alignment. Neither may remain in the label's text.
    file.m_atoms[1].m_alias = "CH\\s3^";
    Bond(file, 1, 2, 4);
    Bond(file, 2, 3, 2, 3);
    Bond(file, 3, 4, 1, 4);
    Bond(file, 4, 5, 10);
    Bond(file, 1, 6, 1, 6);
    Counts(file);
    std::unique_ptr<PLXDocument> document(file.ToPLXDocument());
    const std::vector<PLXNode*> nodes = All<PLXNode>(*document, kPLXNodeTag);
    const std::vector<PLXBond*> bonds = All<PLXBond>(*document, kPLXBondTag);
    ASSERT_EQ(nodes.size(), 8u);
    EXPECT_EQ(nodes[0]->GetID(), 2u); // the fragment took ID 1
    EXPECT_EQ(nodes[0]->position, (PLXPoint2D{0, 0}));
    // The atoms lie 1.523 apart, which is drawn as 30 units of 65536: 30 * 65536 = 1966080. The
    // first atom sits at the corner of the drawing and so becomes the origin.
    EXPECT_EQ(nodes[1]->position.x, 1966080);
    EXPECT_FALSE(nodes[0]->Has(PLXGraphicObject::kHasPosition3D));
    // Labels: the alias with its style runs and alignment; symbols that are no element symbol.
    const PLXText* label = Label(*nodes[1]);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text.text, "CH3");
    ASSERT_EQ(label->text.runs.size(), 2u);
    // Runs start at zero-based character positions, so the 3 of "CH3" begins the second run at 2.
    EXPECT_EQ(label->text.runs[1].start, 2);
    EXPECT_EQ(label->text.runs[1].face, 32);
    EXPECT_EQ(label->justification, -1);
    EXPECT_EQ(nodes[1]->labelDisplay, 3);
    // "CH3" is no element symbol but still gives carbon, with the symbol kept as a label; "Qq"
    // gives element 0.
    EXPECT_EQ(nodes[2]->element, 6);
    EXPECT_EQ(Label(*nodes[2])->text.text, "CH3");
    EXPECT_EQ(nodes[3]->element, 0);
    EXPECT_EQ(nodes[4]->nodeType, 12);
    EXPECT_EQ(nodes[4]->externalConnectionType, 3);
    // "Pol" is expressed by the node type and the connection type alone, so no text is added for
    // it.
    EXPECT_FALSE(Label(*nodes[4]));
    // Hydrogen counts.
    EXPECT_EQ(nodes[5]->numHydrogens, 0xFFFF);
    // Charges are stored in steps of 2^24, so +1 becomes 16777216.
    EXPECT_EQ(nodes[5]->charge, 1 << 24);
    EXPECT_EQ(nodes[6]->numHydrogens, 1);
    // The valence column's 15 means no valence at all: the carbon gets zero hydrogens instead of
    // being filled up, and the node is flagged as abnormal.
    EXPECT_EQ(nodes[7]->numHydrogens, 0);
    EXPECT_TRUE(nodes[7]->abnormalValence);
    // Bonds.
    ASSERT_EQ(bonds.size(), 5u);
    EXPECT_EQ(bonds[0]->order, 128);
    EXPECT_EQ(bonds[0]->display2, 1);
    // The stereo code is read together with the bond type: 3 on a double bond and 4 on a single
    // bond both arrive at display 8.
    EXPECT_EQ(bonds[1]->display, 8);
    EXPECT_EQ(bonds[2]->display, 8);
    EXPECT_EQ(bonds[3]->order, 1);
    EXPECT_EQ(bonds[4]->display, 3);
    // A stereo bond starts at its first atom, so the ends must not be swapped on the way.
    EXPECT_EQ(bonds[4]->beginNodeID, nodes[0]->GetID());
}

TEST(MDLExchange, EnhancedStereoOnlyFromItsCollections) {
    MDLMolFile file(false);
    file.m_atoms = {Atom("C"), Atom("C"), Atom("C")};
    Counts(file);
    MDLCollection rac, abs, other;
    // The group number is the tail of the collection's name: STERAC12 gives type 4 and group 12.
    rac.m_name = "MDLV30/STERAC12";
    rac.m_atomSet = {1};
    abs.m_name = "MDLV30/STEABS";
    abs.m_atomSet = {2};
    other.m_name = "MDLV30/HILITE";
    // This collection covers all three atoms and comes last, so if it were taken for a stereo one
    // it would overwrite the two before it.
    other.m_atomSet = {1, 2, 3};
    file.m_collections = {rac, abs, other};
    std::unique_ptr<PLXDocument> document(file.ToPLXDocument());
    const std::vector<PLXNode*> nodes = All<PLXNode>(*document, kPLXNodeTag);
    EXPECT_EQ(nodes[0]->enhancedStereoType, 4);
    EXPECT_EQ(nodes[0]->enhancedStereoGroupNum, 12);
    EXPECT_EQ(nodes[1]->enhancedStereoType, 2); // not reset by the later collection
    EXPECT_EQ(nodes[2]->enhancedStereoType, 0);
}

TEST(MDLExchange, FeaturesAndChiralSymbol) {
    MDLMolFile file(false);
    file.m_atoms = {Atom("C", 0, 0), Atom("C", 2, 1)};
    file.m_chiral = true;
    Counts(file);
    MDL3DFeature distance, line;
    distance.m_type = -9;
    // Basis numbers run through the atoms and then on through the 3D records: with two atoms, 3 is
    // the first record and 4 the second.
    distance.m_basis = {1, 4}; // atom 1 and the second 3D object
    distance.m_value2 = 3.0;
    line.m_type = -4;
    line.m_basis = {1, 2};
    file.m_features3D = {distance, line};
    std::unique_ptr<PLXDocument> document(file.ToPLXDocument());
    const auto constraints = All<PLXConstraint>(*document, PLXConstraint::kTag);
    ASSERT_EQ(constraints.size(), 1u);
    EXPECT_EQ(constraints[0]->constraintType, 1u);
    EXPECT_EQ(constraints[0]->constraintMax, 3.0);
    const auto nodes = All<PLXNode>(*document, kPLXNodeTag);
    // The line is the record after the distance and takes the next ID, hence the constraint's ID
    // plus one. The distance can thus refer to an object that comes later.
    EXPECT_EQ(constraints[0]->basisObjects, (PLXIDList{nodes[0]->GetID(), constraints[0]->GetID() + 1}));
    const auto graphics = All<PLXGraphic>(*document, PLXGraphic::kTag);
    ASSERT_EQ(graphics.size(), 1u);
    EXPECT_EQ(graphics[0]->symbolType, 11u);
    // The chiral symbol is placed at the top right of the drawing: its left edge is at the x of
    // the rightmost atom, its top at 0.
    EXPECT_EQ(graphics[0]->boundingBox.left, nodes[1]->position.x);
    EXPECT_EQ(graphics[0]->boundingBox.top, 0);

    // Two atoms and two records make 1 to 4 the valid range, so 0 and 5 are the nearest values
    // outside it on either side.
    for (int bad : {0, 5}) {
        file.m_features3D[0].m_basis = {1, bad};
        try {
            std::unique_ptr<PLXDocument>(file.ToPLXDocument());
            ADD_FAILURE() << bad;
        } catch (const ffTextError& error) {
            EXPECT_STREQ(error.what(), "3D feature out of range.");
            // The fault lies in a table in memory and not in a text being read, so there is no
            // line to report and the number is -1.
            EXPECT_EQ(error.GetLineNumber(), -1);
        }
    }
}

TEST(MDLExchange, SGroups) {
    MDLMolFile file(false);
    file.m_atoms = {Atom("C", 0, 0), Atom("C", 1, 0), Atom("O", 2, 0), Atom("C", 3, 0)};
    Bond(file, 1, 2, 1);
    Bond(file, 2, 3, 1);
    Bond(file, 3, 4, 1);
    Counts(file);
    MDLSGroup sup(1, "SUP");
    sup.m_atoms = {3, 4};
    // Bond 2 joins atoms 2 and 3 and is the one bond that crosses the edge of the superatom, which
    // holds atoms 3 and 4.
    sup.m_bonds = {2};
    sup.m_subscript = "OMe";
    sup.m_class = "AA";
    MDLSGroup data(2, "DAT");
    data.m_atoms = {1};
    data.m_fieldName = "mp  ";
    // Percent signs at both ends under the operator "like" ask for a substring, and the document
    // spells that out as "contains a, b".
    data.m_data = {"%a, b%"};
    data.m_queryOp = "like";
    MDLSGroup sru(3, "COP");
    sru.m_atoms = {1, 2};
    sru.m_subtype = 2;
    sru.m_component = 2;
    // Four numbers make one bracket, x and y of each end: the first stands at x = 0, the second at
    // x = 2, both from y = 0 to 1.
    sru.m_brackets = {0, 0, 0, 1, 2, 0, 2, 1};
    file.m_sgroups = {sup, data, sru};
    std::unique_ptr<PLXDocument> document(file.ToPLXDocument());

    const auto nodes = All<PLXNode>(*document, kPLXNodeTag);
    const PLXNode* superatom = nullptr;
    for (const PLXNode* node : nodes)
        if (node->nodeType == 5) superatom = node;
    ASSERT_TRUE(superatom);
    EXPECT_EQ(superatom->externalConnectionType, 6);
    EXPECT_EQ(Label(*superatom)->text.text, "OMe");
    ASSERT_EQ(superatom->bonds.size(), 1u); // the outer bond ends at the superatom node
    const auto [inner, end] = superatom->GetChildrenByTag(kPLXFragmentTag);
    ASSERT_NE(inner, end);
    EXPECT_TRUE(static_cast<const PLXFragment*>(inner->second)->connectionOrder.empty());

    const auto properties = All<PLXChemicalProperty>(*document, PLXChemicalProperty::kTag);
    ASSERT_EQ(properties.size(), 1u);
    // The trailing blanks of the field name are cut off.
    EXPECT_EQ(properties[0]->name, "mp");
    const auto texts = All<PLXText>(*document, kPLXTextTag);
    bool found = false;
    // The search runs over all the document's texts, so the test does not depend on where the data
    // text hangs or how many labels precede it.
    for (const PLXText* text : texts)
        found = found || text->text.text == "contains a, b";
    EXPECT_TRUE(found);

    const auto graphics = All<PLXGraphic>(*document, PLXGraphic::kTag);
    ASSERT_EQ(graphics.size(), 2u);
    EXPECT_EQ(graphics[0]->bracketUsage, 0u);
    EXPECT_EQ(graphics[1]->bracketUsage, 8u); // the right-hand bracket carries the usage
    const auto [tag, tagEnd] = graphics[1]->GetChildrenByTag(PLXObjectTag::kTag);
    ASSERT_NE(tag, tagEnd);
    // The component number is shown as a tag on the bracket that carries the usage: COP with
    // component 2 reads "c2".
    EXPECT_EQ(static_cast<const PLXObjectTag*>(tag->second)->textValue, "c2");
}

TEST(MDLExchange, RGroupDefinitions) {
    MDLMolFile file = ReadMolText(ReadFileText(MDLTestData("rgroup.rg")));
    std::unique_ptr<PLXDocument> document(file.ToPLXDocument());
    const auto groups = All<PLXNamedAlternativeGroup>(*document, PLXNamedAlternativeGroup::kTag);
    ASSERT_EQ(groups.size(), 2u);
    const auto nodes = All<PLXNode>(*document, kPLXNodeTag);
    const PLXNode* rAtom = nullptr;
    for (const PLXNode* node : nodes)
        if (node->altGroupID != 0) rAtom = node;
    ASSERT_TRUE(rAtom);
    // The R atom points at its definition by ID; here it is the second group, which matches its
    // label R2.
    EXPECT_EQ(rAtom->altGroupID, groups[1]->GetID());
    EXPECT_EQ(Label(*rAtom)->text.text, "R2");
}

TEST(MDLExchange, Reactions) {
    for (const char* name : {"ester.rxn", "methane_v3000.rxn"}) {
        SCOPED_TRACE(name);
        std::istringstream in(ReadFileText(MDLTestData(name)));
        const MDLRxnFile reaction(in, true, '\n');
        std::unique_ptr<PLXDocument> document(reaction.ToPLXDocument());
        const auto steps = All<PLXReactionStep>(*document, PLXReactionStep::kTag);
        ASSERT_EQ(steps.size(), 1u);
        EXPECT_EQ(steps[0]->GetID(), 1u);
        // The step takes ID 1 before the molecules are added, so the first reactant's ID is 2.
        EXPECT_EQ(steps[0]->reactants.front(), 2u);
        EXPECT_EQ(steps[0]->reactants.size(), reaction.m_reactants.size());
        EXPECT_EQ(steps[0]->products.size(), reaction.m_products.size());
        EXPECT_FALSE(steps[0]->atomMap.empty());
    }
    std::istringstream in(ReadFileText(MDLTestData("ester.rxn")));
    const MDLRxnFile ester(in, true, '\n');
    std::unique_ptr<PLXDocument> document(ester.ToPLXDocument());
    // Map numbers 1 and 3 appear once on each side; 2 only in a reactant.
    EXPECT_EQ(All<PLXReactionStep>(*document, PLXReactionStep::kTag)[0]->atomMap.size(), 2u);

    // Two kinds of failure are kept apart: text that ends too early reports the end of the file,
    // while a wrong header, count line or block line reports that it is no rxnfile.
    struct Case {
        std::string text;
        const char* message;
    } cases[] = {
        {"$RX\n", "This does not appear to be an MDL Rxnfile."},
        {"$RXN\n\n\n\n -1  1\n", "This does not appear to be an MDL Rxnfile."},
        {"$RXN\n\n\n\n  1  0", "Unexpected end of file."},
        {"$RXN\n\n\n\n  1  0\n", "Unexpected end of file."},
        {"$RXN V3000\n\n\n\nM  V30 COUNT 1 1\n", "This does not appear to be an MDL Rxnfile."},
        {"$RXN V3000\n\n\n\nM  V30 COUNTS 1 0\nM  V30 BEGIN REACTANT\nM  V30 junk\n",
         "This does not appear to be an MDL Rxnfile."},
        {"$RXN V3000\n\n\n\nM  V30 COUNTS 1 0\nM  V30 BEGIN REACTANT\n", "Unexpected end of file."},
    };
    // A constructor that returns normally is recorded as a failure, and the loop goes on to the
    // remaining texts.
    for (const Case& c : cases) {
        std::istringstream bad(c.text);
        try {
            MDLRxnFile reaction(bad, true, '\n');
            ADD_FAILURE() << c.text;
        } catch (const ffTextError& error) {
            EXPECT_STREQ(error.what(), c.message) << c.text;
        }
    }
}
} // namespace
