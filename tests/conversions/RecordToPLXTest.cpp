// The legacy bond styles and the exchange document of the model's file record.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "conversions/LegacyBondStyle.h"
#include "conversions/ModelToPLX.h"
#include "exchange/base/PLXObject.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/structure/PLXText.h"
#include "model/records/ModelFileRecord.h"

namespace {

// Checks how a model's file record is turned into an exchange document, from single bond styles up
// to fragments and multiple attachments. Record and AddBond fill the parallel arrays of a record,
// FillPLXDocumentFromModel writes it into an empty document, and All collects the resulting
// objects of one tag. All sorts by ID, and IDs are given out in creation order, so an index into
// its result follows the order of the record's atoms or bonds.
TEST(LegacyBondStyle, TypesAndStylesGiveOrderDisplayAndPosition) {
    struct Case {
        std::int16_t type, style;
        std::int32_t order, display, position;
    };
    // For type 1, styles 1 to 11 give the display one lower, so 7 becomes 6. For type 2 the style
    // is made of bits: 9 is 8 | 1, where 1 gives position 2 and 8 adds 256, hence 258. Unknown
    // types such as 7 and -1 fall back to a plain single bond.
    const Case cases[] = {
        {1, 0, 1, 0, 0},    {1, 1, 1, 0, 0},      {1, 2, 1, 1, 0},      {1, 6, 1, 5, 0},
        {1, 7, 1, 6, 0},    {1, 11, 1, 10, 0},    {1, 12, 4096, 0, 0},  {1, 13, 4096, 0, 0},
        {1, 14, -1, 0, 0},  {1, 15, 3, 0, 0},     {1, 16, 130, 0, 0},   {1, 17, 129, 0, 0},
        {1, 18, 1, 0, 0},   {2, 0, 2, 0, 1},      {2, 1, 2, 0, 2},      {2, 2, 2, 0, 0},
        {2, 9, 2, 0, 258},  {2, 0x04, 128, 0, 1}, {2, 0x40, 128, 1, 1}, {2, 0x30, 2, 5, 1},
        {2, 0x20, 2, 8, 1}, {3, 5, 4, 0, 0},      {4, 0, 8, 0, 0},      {7, 3, 1, 0, 0},
        {-1, 2, 1, 0, 0},
    };
    for (const Case& c : cases) {
        const PLXBondStyle got = LegacyBondStyleToPLX(c.type, c.style);
        EXPECT_EQ(got.order, c.order) << c.type << "/" << c.style;
        EXPECT_EQ(got.display, c.display) << c.type << "/" << c.style;
        EXPECT_EQ(got.doublePosition, c.position) << c.type << "/" << c.style;
    }
    PLXBond bond(1);
    SetPLXBondFromLegacy(bond, 2, 0x40);
    EXPECT_EQ(bond.order, 128);
    EXPECT_EQ(bond.display, 1);
    EXPECT_EQ(bond.display2, 1);
    PLXBond centred(2);
    // A value set beforehand shows whether the setter touches the field: type 2 with style 2
    // yields position 0, as in the table.
    centred.doublePosition = 7;
    SetPLXBondFromLegacy(centred, 2, 2);
    EXPECT_EQ(centred.doublePosition, 7) << "a position of 0 is not written";
}

// The cast is unchecked, so T must be the class that belongs to the tag, or the common base as
// used for fragments. The search reaches nested objects, not just direct children of top.
template <class T> std::vector<T*> All(const PLXObject& top, std::uint16_t tag) {
    std::vector<T*> found;
    PLXTagIterator it(&top, tag);
    while (PLXObject* o = it.Next())
        found.push_back(static_cast<T*>(o));
    std::sort(found.begin(), found.end(), [](const T* a, const T* b) { return a->GetID() < b->GetID(); });
    return found;
}

// Sizes the charges from the record's own symbols, because the parameter has been moved from by
// then. Positions must be as many as symbols; nothing here checks it.
ModelFileRecord Record(std::vector<std::string> symbols, std::vector<Point3D> positions) {
    ModelFileRecord record;
    record.atomCount = std::int32_t(symbols.size());
    record.symbols = std::move(symbols);
    record.positions = std::move(positions);
    record.charges.assign(record.symbols.size(), 0.0);
    return record;
}

// Atoms are given as zero-based indices into the record; the three arrays and the count must grow
// together.
void AddBond(ModelFileRecord& record, int a, int b, std::uint8_t order) {
    record.bondAtoms1.push_back(a);
    record.bondAtoms2.push_back(b);
    record.bondOrders.push_back(order);
    ++record.bondCount;
}

TEST(RecordToPLX, AnEmptyRecordGivesAPageWithOneEmptyFragmentAndTheDefaultBondLength) {
    PLXDocument document(0);
    // A bond length of 0 selects the default, 30 * 65536 = 1966080.
    FillPLXDocumentFromModel(ModelFileRecord(), document, 0.0);
    EXPECT_EQ(document.bondLength.value_or(0), 1966080);
    EXPECT_EQ(document.creationProgram.text, "Veranth 11.0");
    EXPECT_EQ(All<PLXObject>(document, kPLXFragmentTag).size(), 1u);
    EXPECT_TRUE(All<PLXNode>(document, kPLXNodeTag).empty());
}

TEST(RecordToPLX, NodesTakePositionsChargesAndIDsInCreationOrder) {
    ModelFileRecord record = Record({"C", "O", "Lp", "N", "Du", "du"},
                                    {{1, 2, 0.5}, {2.523, 0, 0}, {2, 2, 0}, {1, 3, 0}, {1, 1, 1}, {2, 2, 2}});
    // Charges are cut to whole numbers towards zero: -0.7 becomes 0, where rounding would give -1.
    record.charges = {-0.7, 2.0, 0, -1.0, 0, 0};
    AddBond(record, 0, 1, 2);
    AddBond(record, 1, 2, 1); // to the lone pair: skipped
    AddBond(record, 0, 3, 4); // delocalised
    PLXDocument document(0);
    FillPLXDocumentFromModel(record, document, 30.0);
    const std::vector<PLXNode*> nodes = All<PLXNode>(document, kPLXNodeTag);
    ASSERT_EQ(nodes.size(), 5u);
    // page 1, fragment 2, then nodes 3, 4, (5 for the lone pair), 6, 7 and its text 8, 9.
    EXPECT_EQ(nodes[0]->GetID(), 3u);
    EXPECT_EQ(nodes[1]->GetID(), 4u);
    EXPECT_EQ(nodes[2]->GetID(), 6u);
    EXPECT_EQ(nodes[0]->charge, 0);
    EXPECT_EQ(nodes[1]->charge, 2 << 24);
    EXPECT_EQ(nodes[2]->charge, -(1 << 24));
    const std::int32_t L = 30 * 65536;
    EXPECT_EQ(nodes[0]->position.x, L) << "the smallest x sits at L";
    EXPECT_EQ(nodes[2]->position.y, L) << "the largest y sits at L, y grows downwards";
    EXPECT_NEAR(nodes[1]->position.x - nodes[0]->position.x, L, 1) << "1.523 A is one bond length";
    // Depth is scaled like the plane coordinates and changes sign, but is not shifted to a margin.
    EXPECT_NEAR(nodes[0]->position3D.z, -0.5 * 30 / 1.523 * 65536, 1);
    EXPECT_EQ(nodes[3]->element, 0) << "a dummy outside the attachment set";
    ASSERT_EQ(All<PLXText>(*nodes[3], kPLXTextTag).size(), 1u);
    EXPECT_EQ(All<PLXText>(*nodes[3], kPLXTextTag)[0]->text.text, "*");
    EXPECT_TRUE(All<PLXText>(*nodes[4], kPLXTextTag).empty()) << "\"du\" is no dummy";
    const std::vector<PLXBond*> bonds = All<PLXBond>(document, kPLXBondTag);
    ASSERT_EQ(bonds.size(), 2u);
    EXPECT_EQ(bonds[0]->order, 2);
    // Bond order 4 of the record gives the same result as legacy type 2 with style 0x40.
    EXPECT_EQ(bonds[1]->order, 128);
    EXPECT_EQ(bonds[1]->display, 1);
    EXPECT_EQ(bonds[1]->display2, 1);
}

TEST(RecordToPLX, FragmentsAndMultipleAttachments) {
    ModelFileRecord record = Record({"C", "C", "Du", "C"}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
    // The highest number is 2, so three fragments are made, and number 1 stays empty.
    record.atomMolecules = {0, 0, 2, 2};
    // The flag turns atom 2 into a node of type 10, and its bond to atom 3 into an entry in its
    // attachments. Without the flag a "Du" becomes a node labelled "*", as in the test above.
    record.atomDummyLinkFlags = {false, false, true, false};
    AddBond(record, 2, 3, 1);
    AddBond(record, 0, 1, 1);
    PLXDocument document(0);
    FillPLXDocumentFromModel(record, document, 30.0);
    const std::vector<PLXObject*> fragments = All<PLXObject>(document, kPLXFragmentTag);
    ASSERT_EQ(fragments.size(), 3u);
    EXPECT_TRUE(All<PLXNode>(*fragments[1], kPLXNodeTag).empty()) << "fragment 1 is used by no atom";
    const std::vector<PLXNode*> nodes = All<PLXNode>(document, kPLXNodeTag);
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes[2]->nodeType, 10);
    EXPECT_EQ(nodes[2]->attachments, PLXIDList{nodes[3]->GetID()});
    EXPECT_EQ(All<PLXBond>(document, kPLXBondTag).size(), 1u) << "the attachment is no bond";
}

} // namespace
