// Sketches (written here in their text form) as exchange documents: groups and molecules, atoms and bonds
// with their records, the document's settings from the medians of what the sketch used, labels and
// hydrogen counts, shapes, texts and colours, S-groups, data S-groups and atom maps.
#include <gtest/gtest.h>

#include "exchange/annotation/PLXArrow.h"
#include "exchange/annotation/PLXChemicalProperty.h"
#include "exchange/annotation/PLXObjectTag.h"
#include "exchange/drawing/PLXCurve.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXGraphic.h"
#include "exchange/drawing/PLXGroup.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/drawing/PLXReactionStep.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXFragment.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/structure/PLXText.h"
#include "formats/sketch/MDLSketchObj.h"
#include "formats/sketch/SketchToPLX.h"
#include "hvutil/PeriodicTable.h"

namespace {

// Puts the opening that each sketch here shares, an empty line and the version record, before the
// test's own records. Those must end in "\r\n" themselves. The element table is loaded first, so a
// test can be run alone.
std::unique_ptr<PLXDocument> SxConvert(const std::string& text) {
    hv::gPeriodicTable->EnsureLoaded();
    const MDLSketchFile sketch("\r\n$Version: 4\r\n" + text);
    return SketchToPLXDocument(sketch);
}

// Collects objects of one tag at any depth below `root`, in the iterator's order. The cast is
// unchecked, so `T` has to be the class that belongs to the tag. The pointers still belong to the
// document, which must outlive the list.
template <class T> std::vector<T*> SxAll(const PLXObject& root, std::uint16_t tag) {
    std::vector<T*> out;
    PLXTagIterator it(&root, tag);
    while (PLXObject* object = it.Next())
        out.push_back(static_cast<T*>(object));
    return out;
}

// Takes direct children only, unlike SxAll. The tests use it where the parent matters, for example
// to tell a fragment on the page from one inside a group.
template <class T> std::vector<T*> SxChildren(const PLXObject& parent, std::uint16_t tag) {
    std::vector<T*> out;
    const auto [first, last] = parent.GetChildrenByTag(tag);
    for (auto it = first; it != last; ++it)
        out.push_back(static_cast<T*>(it->second));
    return out;
}

// Gives the first page and expects that there is one. The reference is good only as long as the
// document lives.
const PLXPage& SxPageOf(const PLXDocument& document) {
    return *static_cast<const PLXPage*>(document.GetChildrenByTag(kPLXPageTag).first->second);
}

// A molecule of atoms (each given by its records) and bonds between them.
std::string SxMolecule(const std::vector<std::string>& atoms, const std::vector<std::string>& bonds = {}) {
    std::string text = "$Obj: mol\r\n$BegSketch: \r\n";
    // All atoms are written before the bonds, so the numbers in $Bond_atoms are places in `atoms`,
    // counted from zero.
    for (const std::string& atom : atoms)
        text += "$Obj: atom\r\n" + atom + "\r\n";
    for (const std::string& bond : bonds)
        text += "$Obj: bond\r\n" + bond + "\r\n";
    return text + "$EndSketch: \r\n";
}

// The ASSERT macros can't be used in a function that returns a value, so a wrong count is recorded
// and the first node is still returned. The node belongs to the document, which the caller has to
// keep.
const PLXNode& SxOnlyNode(const PLXDocument& document) {
    const std::vector<PLXNode*> nodes = SxAll<PLXNode>(document, kPLXNodeTag);
    EXPECT_EQ(nodes.size(), 1u);
    return *nodes.front();
}

// "(none)" tells a node without any text object from one whose text is empty. Only the first text
// is looked at.
std::string SxLabelText(const PLXNode& node) {
    const std::vector<PLXText*> texts = SxChildren<PLXText>(node, kPLXTextTag);
    return texts.empty() ? std::string("(none)") : texts.front()->text.text;
}

TEST(SketchToExchange, AnEmptySketchGivesOneEmptyPage) {
    const auto document = SxConvert("");
    EXPECT_EQ(document->GetID(), 0u);
    EXPECT_EQ(SxPageOf(*document).GetID(), 0u);
    // Document and page both have ID 0 and so take none from the sequence; the next test finds the
    // first object made at ID 2.
    EXPECT_TRUE(SxPageOf(*document).children.empty());
    // With nothing drawn there are no values to take a median of, so the settings stay unset.
    EXPECT_FALSE(document->hasLabelStyle);
    EXPECT_FALSE(document->lineWidth);
    EXPECT_FALSE(document->bondLength);
}

TEST(SketchToExchange, MoleculesGroupsAndSubSketches) {
    const auto document =
        SxConvert(SxMolecule({"$Atom_coords: 0 0"}) + SxMolecule({"$Atom_coords: 10 0"}) +
                  "$Obj: mol\r\n$BegSketch: \r\n" + SxMolecule({"$Atom_coords: 0 0"}) +
                  "$Obj: subsketch\r\n$BegSketch: \r\n" + SxMolecule({"$Atom_coords: 5 5"}) +
                  "$EndSketch: \r\n" + "$EndSketch: \r\n");
    const PLXPage& page = SxPageOf(*document);
    // The two molecules that hold atoms are fragments directly on the page. The third holds
    // another molecule and a sub-sketch, and so becomes a group.
    const std::vector<PLXFragment*> fragments = SxChildren<PLXFragment>(page, kPLXFragmentTag);
    ASSERT_EQ(fragments.size(), 2u);
    EXPECT_EQ(fragments[0]->GetID(), 2u); // the first object made
    // The group made from the sub-sketch lies beside the molecule's group, not inside it. Adding
    // the fragments of both keeps the check free of the order the groups come in.
    const std::vector<PLXGroup*> groups = SxChildren<PLXGroup>(page, PLXGroup::kTag);
    ASSERT_EQ(groups.size(), 2u);
    // The molecule's group holds one fragment; the sub-sketch inside it became a group on the page.
    EXPECT_EQ(SxChildren<PLXFragment>(*groups[0], kPLXFragmentTag).size() +
                  SxChildren<PLXFragment>(*groups[1], kPLXFragmentTag).size(),
              2u);
}

TEST(SketchToExchange, AtomRecords) {
    struct Case {
        const char* records;
        std::int32_t charge;
        std::int16_t isotope;
        std::int32_t nodeType;
        const char* label;
    };
    // A charge code is the charge plus 16, so 15 is -1 and 18 is 2. A mass code of 20 is one above
    // 19, the code for no difference, and gives carbon 12 + 1 = 13, while 0 names mass 12 itself.
    // An atom without a type is carbon. Type 275 takes its R number from the last value, and 0
    // there gives "unk" on an ordinary node. A hydrogen position of 4 puts the H on a line of its
    // own.
    const Case cases[] = {
        {"$Atom_chg: 15", -1, 0, 1, "C-"},
        {"$Atom_chg: 16", 0, 0, 1, "C"},
        {"$Atom_chg: 18", 2, 0, 1, "C2+"},
        {"$Atom_msdif: 19", 0, 0, 1, "C"},
        {"$Atom_msdif: 0", 0, 12, 1, "12C"},
        {"$Atom_msdif: 20", 0, 13, 1, "13C"},
        {"$Atom_type: 275 1 3", 0, 0, 7, "R3"},
        {"$Atom_type: 275 1 0", 0, 0, 1, "unk"},
        {"$Atom_type: 115", 0, 0, 7, "Asp"},
        {"$Atom_symbol: D", 0, 2, 1, "D"},
        {"$Atom_type: 11\r\n$Atom_hshow: 1", 0, 0, 1, "NaH"},
        {"$Atom_type: 11\r\n$Atom_hshow: 1\r\n$Atom_hpos: 4", 0, 0, 1, "Na\rH"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.records);
        const auto document = SxConvert(SxMolecule({c.records}));
        const PLXNode& node = SxOnlyNode(*document);
        // The charge has 24 fraction bits; the signed shift brings -1 << 24 back to -1.
        EXPECT_EQ(node.charge >> 24, c.charge);
        EXPECT_EQ(node.isotope, c.isotope);
        EXPECT_EQ(node.nodeType, c.nodeType);
        EXPECT_EQ(SxLabelText(node), c.label);
    }
}

TEST(SketchToExchange, AliasesPlaceTheirCaret) {
    struct Case {
        const char* alias;
        std::int32_t labelDisplay;
    };
    // In OMe, a caret before the O gives 1, after the O gives 2, and after the M or the e gives 3.
    // No caret, or a caret with no text around it, gives 6.
    for (const Case& c :
         {Case{"^OMe", 1}, Case{"O^Me", 2}, Case{"OM^e", 3}, Case{"OMe^", 3}, Case{"OMe", 6}, Case{"^", 6}}) {
        const auto document = SxConvert(SxMolecule({std::string("$Atom_alias: \"") + c.alias + "\""}));
        const PLXNode& node = SxOnlyNode(*document);
        EXPECT_EQ(node.labelDisplay, c.labelDisplay) << c.alias;
        // An alias replaces the symbol, so the node must not claim to be the default carbon.
        EXPECT_EQ(node.element, 0) << c.alias;
    }
}

TEST(SketchToExchange, ZBeforeXYAndBondsThatNameNoAtoms) {
    // The text in front must not shift the atom numbers, which count within the molecule. The
    // third and fourth bonds have the same kind of records in different order: spacing before the
    // type, and type before the spacing.
    const auto document =
        SxConvert("$Obj: text\r\n$Obj_coords: 0 0 10 10\r\n" +
                  SxMolecule({"$Atom_zcoord: 5.0\r\n$Atom_coords: 10 20", "$Atom_coords: 30 20"},
                             {"$Bond_atoms: 0 1", "$Bond_atoms: 1 7",
                              "$Bond_bond_spacing: 12\r\n"
                              "$Bond_type: double\r\n$Bond_atoms: 0 1",
                              "$Bond_type: double\r\n$Bond_bond_spacing: 14\r\n$Bond_atoms: 0 1"}));
    const std::vector<PLXNode*> nodes = SxAll<PLXNode>(*document, kPLXNodeTag);
    ASSERT_EQ(nodes.size(), 2u);
    // The z record is met before any coordinates, so the 3D point has x and y of 0. One sketch
    // unit is 6553.6 in document units: 5 gives 32768, and 10 and 20 give the 65536 and 131072 of
    // the flat position.
    EXPECT_EQ(nodes[0]->position3D, (PLXPoint3D{0, 0, 32768}));
    EXPECT_EQ(nodes[0]->position, (PLXPoint2D{65536, 131072}));
    const std::vector<PLXBond*> bonds = SxAll<PLXBond>(*document, kPLXBondTag);
    ASSERT_EQ(bonds.size(), 3u); // the bond to a number past the group's objects is dropped
    // When the spacing was read the bond wasn't double yet, so the value is ignored. The index is
    // 1 because the dropped bond leaves no gap.
    EXPECT_FALSE(bonds[1]->Has(PLXGraphicObject::kHasBondSpacing));
    // The spacing is stored times ten, 14 as 140. As the only spacing kept, it is also the median
    // that the document takes.
    EXPECT_EQ(bonds[2]->bondSpacing, 140);
    EXPECT_EQ(document->bondSpacing, 140);
}

TEST(SketchToExchange, PenWidthMediansSetTheDocumentsWidths) {
    const auto document =
        SxConvert(SxMolecule({"$Atom_coords: 0 0", "$Atom_coords: 10 0"},
                             {"$Bond_atoms: 0 1\r\n$Pen_width: 1", "$Bond_atoms: 0 1\r\n$Pen_width: 2",
                              "$Bond_atoms: 0 1\r\n$Pen_width: 3", "$Bond_atoms: 0 1\r\n$Pen_width: 10"}));
    // Pen width 10 times 6553.6 is 65536, the bold width. The line width 43690 is two thirds of
    // that with the fraction cut, not one of the pen widths drawn.
    EXPECT_EQ(document->boldWidth, 65536);
    EXPECT_EQ(document->lineWidth, 43690);
    const auto alternative = SxConvert(
        SxMolecule({"$Atom_coords: 0 0", "$Atom_coords: 10 0"},
                   {"$Bond_atoms: 0 1\r\n$Pen_width: 1", "$Bond_atoms: 0 1\r\n$Pen_width: 2",
                    "$Bond_atoms: 0 1\r\n$Pen_width: 3",
                    "$Bond_atoms: 0 1\r\n$Pen_width: 10\r\n$Bond_stereo_type: up\r\n$Bond_alt_stereo: 1"}));
    // Here the line width is pen width 3, the upper of the two middle values of 1, 2, 3 and 10: 3
    // x 6553.6 = 19660.8, cut to 19660.
    EXPECT_EQ(alternative->lineWidth, 19660);
    // An up bond with the alternative mark comes out as display 5 and not as the wedge 6.
    EXPECT_EQ(SxAll<PLXBond>(*alternative, kPLXBondTag).back()->display, 5);
}

TEST(SketchToExchange, HydrogenCountsAndLabels) {
    // The partner atom in the cases below. The atom under test is always first, and the bonds run
    // from it.
    const std::string bonded = "$Atom_coords: 10 0";
    struct Case {
        std::vector<std::string> atoms;
        std::vector<std::string> bonds;
        std::uint16_t hydrogens;
        bool hide;
        const char* label;
    };
    // 0xFFFF stands for no count of its own. A valence code fixes the count as valence less bond
    // orders: 4 with one double bond leaves 2, and code 15 means a valence of zero, so 0. Carbon
    // in a chain shows no label, but a charge brings its symbol out, as in "C+". Magnesium with
    // two bonds and hydrogens shown gets an explicit 0.
    const Case cases[] = {
        // An isolated carbon shows its symbol and hides its hydrogens.
        {{""}, {}, 0xFFFF, true, "C"},
        {{"$Atom_chg: 17", bonded, bonded}, {"$Bond_atoms: 0 1", "$Bond_atoms: 0 2"}, 0xFFFF, true, "C+"},
        {{"$Atom_type: 7", bonded}, {"$Bond_atoms: 0 1"}, 0xFFFF, true, "(none)"},
        {{"$Atom_type: 7\r\n$Atom_hshow: 1", bonded}, {"$Bond_atoms: 0 1"}, 0xFFFF, false, "(none)"},
        {{"$Atom_type: 12\r\n$Atom_hshow: 1", bonded, bonded},
         {"$Bond_atoms: 0 1", "$Bond_atoms: 0 2"},
         0,
         false,
         "Mg"},
        {{"$Atom_valence: 15"}, {}, 0, true, "C"},
        {{"$Atom_valence: 4", bonded}, {"$Bond_atoms: 0 1\r\n$Bond_type: double"}, 2, false, "(none)"},
        // A valence code below the bond-order sum gives no hydrogens, not a negative count.
        {{"$Atom_valence: 1", bonded}, {"$Bond_atoms: 0 1\r\n$Bond_type: triple"}, 0, false, "(none)"},
        {{"$Atom_type: 275 1 3"}, {}, 0xFFFF, false, "R3"},
        {{"$Atom_symbol: Pol"}, {}, 0xFFFF, false, "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.atoms.front());
        const auto document = SxConvert(SxMolecule(c.atoms, c.bonds));
        // SxOnlyNode doesn't fit here, as most cases have partner atoms; the first node is the one
        // under test.
        const PLXNode& node = *SxAll<PLXNode>(*document, kPLXNodeTag).front();
        EXPECT_EQ(node.numHydrogens, c.hydrogens);
        EXPECT_EQ(node.hideImplicitHydrogens, c.hide);
        EXPECT_EQ(SxLabelText(node), c.label);
    }
    // "Pol" is a symbol that becomes a connection node, not an atom, which is why the table
    // expects no label for it.
    const auto pol = SxConvert(SxMolecule({"$Atom_symbol: Pol"}));
    EXPECT_EQ(SxOnlyNode(*pol).nodeType, 12);
    EXPECT_EQ(SxOnlyNode(*pol).externalConnectionType, 3);
    // Superscript tail and isotope runs.
    const auto charged = SxConvert(SxMolecule({"$Atom_chg: 14\r\n$Atom_rad: 2\r\n$Atom_type: 115"}));
    const PLXText& text = *SxChildren<PLXText>(SxOnlyNode(*charged), kPLXTextTag).front();
    // Charge code 14 is -2 and is written "2-", after it one bullet, byte 0x95 in Windows-1252,
    // for the radical.
    EXPECT_EQ(text.text.text, "Asp2-\x95");
    // Only the tail has a run: it starts at 3, behind "Asp", with 0x40 for superscript.
    ASSERT_EQ(text.text.runs.size(), 1u);
    EXPECT_EQ(text.text.runs.back().start, 3);
    EXPECT_EQ(text.text.runs.back().face, 0x40);
    const auto escaped = SxConvert(SxMolecule({"$Atom_alias: \"CO\\s2\\s\""}));
    const PLXText& formula = *SxChildren<PLXText>(SxOnlyNode(*escaped), kPLXTextTag).front();
    EXPECT_EQ(formula.text.text, "CO2");
    // Each "\s" switches subscript on or off and starts a run. The first opens 0x20 at the 2; the
    // second closes it at 3, which is the end of the text, so the last run covers no character.
    ASSERT_EQ(formula.text.runs.size(), 3u);
    EXPECT_EQ(formula.text.runs[1].start, 2);
    EXPECT_EQ(formula.text.runs[1].face, 0x20);
    EXPECT_EQ(formula.text.runs[2].start, 3);
}

TEST(SketchToExchange, ShapesTextsAndColours) {
    const auto document = SxConvert(
        "$Obj: rect\r\n$Obj_coords: 0 0 200 100\r\n$Pen_RGB2Color: 128 0 255\r\n"
        "$Obj: text\r\n$Obj_coords: 0 0 200 100\r\n$MDLEdittext: 1 17 x {\\fonttbl {\\f0\\nil Arial;}}\r\n"
        "\\plain \\f0\\fs24 ab\r\n}\r\n"
        "$Obj: circ_arc\r\n$Obj_coords: 0 0 100 100\r\n$Circ_Arc_Points: 0 100 100 0 71 71 9 9\r\n"
        "$Obj: polygon\r\n$Poly_points: 4 0 0 100 0 100 100 0 100\r\n$Poly_smoothed: \r\n"
        "$Obj: polygon\r\n$Poly_points: 5 0 0 100 0 100 100 0 100 50 50\r\n$Poly_smoothed: \r\n"
        "$Obj: ellipse\r\n$Obj_coords: 0 0 20 10\r\n$Obj_coords: 0 0 200 100\r\n$Fill_RGB2Color: 255 255 "
        "255\r\n"
        "$Obj: line\r\n$Obj_coords: 0 0 100 0\r\n$ArrowDir: 1\r\n$ArrowStyle: 2\r\n$ArrowSize: 20 10 0 0\r\n"
        "$ArrowShaftSp: -3.0  0\r\n");
    const PLXPage& page = SxPageOf(*document);
    const std::vector<PLXGraphic*> graphics = SxChildren<PLXGraphic>(page, PLXGraphic::kTag);
    ASSERT_EQ(graphics.size(), 3u);
    // The rectangle's fields are top, left, bottom, right, so y comes first: 100 units give 655360
    // and 200 give 1310720.
    EXPECT_EQ(graphics[0]->boundingBox, (PLXRect{655360, 1310720, 0, 0})); // turned over
    // A colour component of 128 takes 33023; white and black reuse the first entries.
    EXPECT_EQ(document->colorTable.colors.at(graphics[0]->color), (PLXColor{33023, 0, 65535}));
    const PLXText& text = *SxChildren<PLXText>(page, kPLXTextTag).front();
    EXPECT_EQ(text.boundingBox, (PLXRect{0, 0, 655360, 1310720}));
    EXPECT_EQ(text.text.text, "ab\r");
    // The baseline lies one type size below the top of the box: \fs24 counts half points, so 12
    // points, and 12 x 65536 = 786432.
    EXPECT_EQ(text.position, (PLXPoint2D{0, 786432}));
    EXPECT_TRUE(text.interpretChemically);
    // The point 71 71 isn't quite on the circle around the origin. The circle through the three
    // points has its centre near 0.98, 0.98, so the quarter arc opens a little over 91.1 degrees,
    // held in tenths as 911. The last pair, 9 9, has no part in this.
    EXPECT_EQ(graphics[1]->angularSize, 911);
    const auto arrows = SxChildren<PLXArrow>(page, PLXArrow::kTag);
    ASSERT_EQ(arrows.size(), 2u);
    // The arc gives an arrow as well as a graphic, with the same angle turned the other way. The
    // cast reads the field as a signed 16-bit number.
    EXPECT_EQ(static_cast<std::int16_t>(arrows[0]->angularSize), -911);
    // The arc's centre is rounded to 1 unit before it is scaled, hence 6553 and not about 6400.
    EXPECT_EQ(arrows[0]->center3D->x, 6553);
    const std::vector<PLXCurve*> curves = SxChildren<PLXCurve>(page, PLXCurve::kTag);
    ASSERT_EQ(curves.size(), 3u);
    // Three points for each corner, the corner with a control point on either side: 4 x 3 = 12
    // here and 5 x 3 = 15 for the second polygon.
    EXPECT_EQ(curves[0]->points.size(), 12u);
    EXPECT_NE(curves[0]->points[0], curves[0]->points[1]); // rounded tangents
    EXPECT_EQ(curves[1]->points.size(), 15u);
    // Both polygons have the smoothing record, but the one with five points keeps sharp corners:
    // its control point lies on the corner itself.
    EXPECT_EQ(curves[1]->points[0], curves[1]->points[1]);
    // The ellipse takes its points from its first rectangle; a white fill sets the flag but no colour.
    EXPECT_EQ(curves[2]->points[4], (PLXPoint2D{65536, 0}));
    EXPECT_EQ(curves[2]->curveType, 1 | 128);
    EXPECT_FALSE(curves[2]->Has(PLXGraphicObject::kHasColor));
    // A shaft spacing that is not positive is passed over.
    EXPECT_EQ(arrows[1]->shaftSpacing, 0);
    EXPECT_EQ(arrows[1]->arrowheadType, 2);
}

TEST(SketchToExchange, SGroupsAndDataSGroups) {
    // A nickname whose inner structure has a superatom S-group with two attachments.
    const std::string inner =
        "$BegSketch: \r\n$Obj: atom\r\n$Atom_coords: 0 0\r\n$Obj: atom\r\n$Atom_coords: 10 0\r\n"
        "$Obj: atom\r\n$Atom_coords: 20 0\r\n$Obj: bond\r\n$Bond_atoms: 0 1\r\n"
        "$Obj: bond\r\n$Bond_atoms: 1 2\r\n$Obj: sgroup\r\n$SGroupType: 2\r\n$SGroupAtchPt: \r\n"
        "$SGroupNewAtch: 2 2 3 1 0 0 0 4 1 0 0 0\r\n$SGroupContext: LGRP\r\n$EndSketch: \r\n";
    // The inner sketch counts its objects from zero, atoms 0 to 2 and then bonds 3 and 4, and the
    // attachment record names those two bonds. The inner structure ends up as a fragment within
    // the outer atom's node.
    const auto nickname = SxConvert(SxMolecule({"$Atom_type: 272\r\n$Atom_alias: \"X\"\r\n" + inner}));
    // The outer node comes before the nodes of its inner fragment, so front() finds it.
    const PLXNode& outer = *SxAll<PLXNode>(*nickname, kPLXNodeTag).front();
    EXPECT_EQ(outer.externalConnectionType, 9);
    const PLXFragment& fragment = *SxChildren<PLXFragment>(outer, kPLXFragmentTag).front();
    const std::vector<PLXNode*> innerNodes = SxChildren<PLXNode>(fragment, kPLXNodeTag);
    // Both end atoms turn into attachment points, and the fragment lists them in the order in
    // which the S-group names their bonds.
    EXPECT_EQ(innerNodes[0]->nodeType, 12);
    EXPECT_EQ(innerNodes[2]->nodeType, 12);
    EXPECT_EQ(fragment.connectionOrder, (PLXIDList{innerNodes[0]->GetID(), innerNodes[2]->GetID()}));
    // A repeat S-group makes a link node.
    const auto linked =
        SxConvert("$Obj: mol\r\n$BegSketch: \r\n$Obj: atom\r\n$Obj: atom\r\n$Obj: bond\r\n"
                  "$Bond_atoms: 0 1\r\n$Obj: sgroup\r\n$SGroupType: 1\r\n$SGroupNewAtch: 1 1 2 1 0 0 0\r\n"
                  "$SGroupRepeatCount: 3\r\n$EndSketch: \r\n");
    // The S-group attaches through object 2, the bond after atoms 0 and 1, and the second atom
    // becomes the link node. The repeat count is the upper end of its range.
    const PLXNode& linkNode = *SxAll<PLXNode>(*linked, kPLXNodeTag)[1];
    EXPECT_EQ(linkNode.nodeType, 13);
    EXPECT_EQ(linkNode.linkCountHigh, 3);
    EXPECT_EQ(SxLabelText(linkNode), "(none)");
    // Polymer brackets: the right one carries the usage and the label.
    const auto polymer =
        SxConvert(SxMolecule({"$Atom_coords: 0 0"}) +
                  "$Obj: sgroup\r\n$SGroupType: 3\r\n$SGroupBrackets: 2 0 0 0 50 100 0 100 50\r\n"
                  "$SGroupSRULabel: \"n\"\r\n$SGroupRepeatCount: 5\r\n$SGroupCompOrder: 0\r\n");
    // The record holds a count of 2 and then four coordinates for each bracket, one at x = 0 and
    // one at x = 100. The S-group stands outside the molecule, so its brackets are children of the
    // page.
    const std::vector<PLXGraphic*> brackets = SxChildren<PLXGraphic>(SxPageOf(*polymer), PLXGraphic::kTag);
    ASSERT_EQ(brackets.size(), 2u);
    EXPECT_EQ(brackets[0]->bracketUsage, 0u);
    EXPECT_EQ(brackets[1]->bracketUsage, 3u);
    const std::vector<PLXObjectTag*> tags = SxChildren<PLXObjectTag>(*brackets[1], PLXObjectTag::kTag);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0]->textValue, "n");
    // Enhanced stereo from a data S-group on one atom.
    const std::string mark =
        "$Obj: datasgroup\r\n$Obj_coords: 0 0 10 10\r\n$MDLEdittext: 1 17 x {\\fonttbl }\r\n"
        "\\plain \\fs20\r\n&12\r\n}\r\n$Basis_objs: 0";
    const auto stereo =
        SxConvert("$Obj: mol\r\n$BegSketch: \r\n$Obj: atom\r\n$Atom_coords: 0 0\r\n$Obj: atom\r\n" + mark +
                  "\r\n$DataSgrpFieldName: \"MDL_STERAC12\"\r\n$EndSketch: \r\n");
    const PLXNode& centre = *SxAll<PLXNode>(*stereo, kPLXNodeTag).front();
    // The text "&12" gives both values: "&" is type 4 and 12 is the group number.
    EXPECT_EQ(centre.enhancedStereoType, 4);
    EXPECT_EQ(centre.enhancedStereoGroupNum, 12);
    EXPECT_EQ(SxChildren<PLXObjectTag>(centre, PLXObjectTag::kTag).size(), 1u);
    // The mark has been turned into stereo on the atom, so it must not also appear as a property
    // on the page.
    EXPECT_TRUE(SxChildren<PLXChemicalProperty>(SxPageOf(*stereo), PLXChemicalProperty::kTag).empty());
    // The same mark with " 1" added names two atoms. It is then no stereo mark and stays an
    // ordinary data S-group, a chemical property.
    const auto plain = SxConvert("$Obj: mol\r\n$BegSketch: \r\n$Obj: atom\r\n$Obj: atom\r\n" + mark +
                                 " 1\r\n$DataSgrpFieldName: \"MDL_STERAC12\"\r\n$EndSketch: \r\n");
    EXPECT_EQ(SxChildren<PLXChemicalProperty>(SxPageOf(*plain), PLXChemicalProperty::kTag).size(), 1u);
}

TEST(SketchToExchange, AtomMapsMakeAReactionStep) {
    // Number 1 is on one atom of each molecule and makes a pair. Number 2 is on one atom of the
    // first and two of the second, so no pair is clear and it is left out.
    const auto document =
        SxConvert(SxMolecule({"$Atom_aamap_num: 1", "$Atom_aamap_num: 2"}) +
                  SxMolecule({"$Atom_aamap_num: 1", "$Atom_aamap_num: 2", "$Atom_aamap_num: 2"}));
    const std::vector<PLXReactionStep*> steps =
        SxChildren<PLXReactionStep>(SxPageOf(*document), PLXReactionStep::kTag);
    ASSERT_EQ(steps.size(), 1u);
    ASSERT_EQ(steps[0]->atomMap.size(), 1u); // number 2 names three atoms
    const std::vector<PLXFragment*> fragments = SxChildren<PLXFragment>(SxPageOf(*document), kPLXFragmentTag);
    ASSERT_EQ(fragments.size(), 2u);
    // The pair follows the order of the molecules: the first fragment's atom, then the second's.
    // The map holds signed IDs, hence the casts.
    EXPECT_EQ(steps[0]->atomMap[0].first,
              static_cast<std::int32_t>(SxChildren<PLXNode>(*fragments[0], kPLXNodeTag)[0]->GetID()));
    EXPECT_EQ(steps[0]->atomMap[0].second,
              static_cast<std::int32_t>(SxChildren<PLXNode>(*fragments[1], kPLXNodeTag)[0]->GetID()));
    // A number on one atom only still gives an (empty) reaction step.
    const auto single = SxConvert(SxMolecule({"$Atom_aamap_num: 4"}));
    const auto lone = SxChildren<PLXReactionStep>(SxPageOf(*single), PLXReactionStep::kTag);
    ASSERT_EQ(lone.size(), 1u);
    EXPECT_TRUE(lone[0]->atomMap.empty());
}

} // namespace
