// Exchange documents as sketches: the opening records, reaction lists and atom maps, R-group numbers,
// nodes of every kind as atoms, bonds, texts with formula runs, R-logic, shapes with pen and fill values,
// and drawings too large for 16-bit words; checked on the text form the sketch is written in.
#include <gtest/gtest.h>

#include <functional>

#include "exchange/annotation/PLXRLogic.h"
#include "exchange/annotation/PLXRLogicItem.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXGraphic.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/drawing/PLXReactionStep.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXFragment.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/structure/PLXText.h"
#include "formats/sketch/MDLSketchEditText.h"
#include "formats/sketch/MDLSketchObj.h"
#include "formats/sketch/PLXToSketch.h"
#include "formats/sketch/SketchToPLX.h"
#include "formats/sketch/ffTextError.h"
#include "hvutil/PeriodicTable.h"

namespace {

// Builds small exchange documents in memory, converts them to sketches and compares the outcome
// with expected records. The fixture owns a page and a fragment; its helpers hang nodes, bonds and
// labels on them and return references, so a test can go on editing an object until it converts
// the document. Most checks search the text form, while others walk the converted sketch's
// records, compare its bounds or turn it back into a document. Coordinates are 16.16 fixed point:
// 65536 is one drawing unit, which becomes ten sketch units unless the drawing has to be scaled
// down.
constexpr std::int32_t kUnit = 65536;

// A document with one page and one fragment, to which the tests add.
struct Drawing {
    Drawing() {
        // Loaded before anything is converted, since nodes and element lists hold atomic numbers
        // while the expected records carry symbols, as in "[C, N, O]".
        hv::gPeriodicTable->EnsureLoaded();
        auto pageOwner = std::make_unique<PLXPage>(1);
        // The raw pointer is taken before the move hands ownership to the document; it stays
        // usable for as long as the page remains in that document's tree.
        page = pageOwner.get();
        document.AddChild(std::move(pageOwner));
        auto fragmentOwner = std::make_unique<PLXFragment>(2);
        fragment = fragmentOwner.get();
        page->AddChild(std::move(fragmentOwner));
    }
    // Takes whole drawing units and scales them here, so x = 10 is stored as 655360 and written as
    // 100.00000. The product is a 32-bit one, which leaves room for coordinates up to 32767. The
    // fragment owns the node; the reference lets a caller change its kind, charge or lists
    // afterwards.
    PLXNode& Node(std::uint16_t element, std::int32_t x = 0, std::int32_t y = 0) {
        auto node = std::make_unique<PLXNode>(nextID++);
        node->element = element;
        node->SetPosition(x * kUnit, y * kUnit);
        PLXNode& made = *node;
        fragment->AddChild(std::move(node));
        return made;
    }
    // The order of the two nodes matters: a is the beginning and b the end, which decides where a
    // wedge starts and which atom gives the electrons of a dative bond. Both nodes must belong to
    // this drawing, because the bond refers to them without owning them.
    PLXBond& Bond(PLXNode& a, PLXNode& b, std::int32_t order = 1, std::int32_t display = 0) {
        auto bond = std::make_unique<PLXBond>(nextID++);
        bond->order = order;
        bond->display = display;
        bond->Connect(&a, &b);
        PLXBond& made = *bond;
        fragment->AddChild(std::move(bond));
        return made;
    }
    // The label is a text child owned by the node. Labels share the ID 0, so they take nothing
    // from nextID and cannot be told apart by ID.
    static void Label(PLXNode& node, const std::string& text, std::int32_t justification = 0) {
        auto label = std::make_unique<PLXText>(0, text);
        label->justification = justification;
        node.AddChild(std::move(label));
    }
    // Converts the tree afresh at each call, so edits made since the last call show up in the
    // result.
    std::string Tgf() const { return WriteSketchOfDocument(document, kSketchText); }
    // The text of the last atom object (the structure's own, after the R-group blocks it may add).
    std::string LastAtom() const {
        // Searching from the end skips the one-atom members of R-group blocks, which come earlier
        // in the text. The record runs up to the next blank line. With no atom at all the result
        // is empty, and a check that something is absent would then pass without proving anything.
        const std::string tgf = Tgf();
        const std::size_t at = tgf.rfind("$Obj: atom");
        return at == std::string::npos ? std::string() : tgf.substr(at, tgf.find("\r\n\r\n", at) - at);
    }

    PLXDocument document;
    PLXPage* page = nullptr;
    PLXFragment* fragment = nullptr;
    // Starts above the page's 1 and the fragment's 2. Tests that add objects by hand pick IDs from
    // 30 up, or 3 for a second fragment, to stay clear of the few numbers handed out here.
    std::uint32_t nextID = 10;
};

TEST(ExchangeToSketch, OpeningRecordsOfAnEmptyPage) {
    PLXDocument document;
    document.AddChild(std::make_unique<PLXPage>(0));
    EXPECT_EQ(WriteSketchOfDocument(document, kSketchText),
              "\r\n$Version: 4\r\n$Totobjs: 0\r\n$Pen_RGB2Color: 0 0 0\r\n$Fill_RGB2Color: 0 0 "
              "0\r\n\r\n$EndSketch: ");
    document.fontTable.AddFont({3, 0, "Helvetica"});
    // The style names its font by the ID 3 given to Helvetica above. Its size of 200 is written as
    // 100, since exchange sizes count in halves of the sketch's, and of the face 0x61 the 1 is
    // what remains in the record.
    document.labelStyle = {3, 0x61, 200, 0};
    document.hasLabelStyle = true;
    EXPECT_NE(WriteSketchOfDocument(document, kSketchText).find("$Font: \"Helvetica\" 100 1\r\n"),
              std::string::npos);
    // No document, or no page: an empty sketch.
    EXPECT_EQ(WriteSketchOfDocument(PLXDocument(), kSketchText), "");
}

TEST(ExchangeToSketch, ReactionListsAndAtomMaps) {
    Drawing drawing;
    PLXNode& a = drawing.Node(6);
    auto productOwner = std::make_unique<PLXFragment>(3);
    PLXFragment& product = *productOwner;
    drawing.page->AddChild(std::move(productOwner));
    product.AddChild(std::make_unique<PLXNode>(40));
    auto step = std::make_unique<PLXReactionStep>(50);
    step->reactants = {2};
    step->products = {3};
    // Pairs node IDs, not positions: the fixture's first node has ID 10, so the entry is {10, 40}.
    // The step likewise names its sides by fragment ID, 2 for the reactant and 3 for the product.
    step->atomMap = {{static_cast<std::int32_t>(a.GetID()), 40}};
    drawing.page->AddChild(std::move(step));
    const std::string tgf = drawing.Tgf();
    // Both mapped atoms carry number 1; the reactant points at its neighbour in the lists.
    int mapped = 0;
    for (std::size_t at = tgf.find("$Atom_aamap_num: 1\r\n"); at != std::string::npos;
         at = tgf.find("$Atom_aamap_num: 1\r\n", at + 1))
        ++mapped;
    EXPECT_EQ(mapped, 2) << tgf;
    // The first number refers to the neighbour before and the second to the one after, with -1 for
    // none. The reactant opens its list and has only a follower; the product below has only a
    // predecessor.
    EXPECT_NE(tgf.find("$Obj: mol\r\n$RxnAtch: -1 3\r\n"), std::string::npos) << tgf;
    EXPECT_NE(tgf.find("$Obj: mol\r\n$RxnAtch: 2 -1\r\n"), std::string::npos) << tgf;
}

TEST(ExchangeToSketch, NodesAsAtoms) {
    struct Case {
        const char* name;
        std::function<void(Drawing&, PLXNode&)> build;
        std::vector<const char*> present;
        std::vector<const char*> absent;
    };
    // Charges are stored in steps of 1 << 24 and written with 16 added: -1 gives 15 and +2 gives
    // 18. The negative one is multiplied because shifting a negative value left is undefined
    // before C++20. A plain carbon shows itself by having no type record, and deuterium has a type
    // of its own, 104, so no mass difference may appear beside it.
    const std::vector<Case> cases = {
        {"CH3",
         [](Drawing&, PLXNode& n) { Drawing::Label(n, "CH3"); },
         {"$Atom_dispflags: 0018", "$Atom_hshow: 3"},
         {"$Atom_type:"}},
        {"NH",
         [](Drawing&, PLXNode& n) {
             n.element = 7;
             Drawing::Label(n, "NH");
         },
         {"$Atom_type: 7\r\n$Atom_symbol: \"N\"\r\n$Atom_dispflags: 0004\r\n$Atom_hshow: 3"},
         {}},
        {"charge -1", [](Drawing&, PLXNode& n) { n.charge = -1 * (1 << 24); }, {"$Atom_chg: 15"}, {}},
        {"charge +2", [](Drawing&, PLXNode& n) { n.charge = 2 << 24; }, {"$Atom_chg: 18"}, {}},
        {"13C", [](Drawing&, PLXNode& n) { n.isotope = 13; }, {"$Atom_msdif: 20"}, {}},
        {"A",
         [](Drawing&, PLXNode& n) { Drawing::Label(n, "A"); },
         {"$Atom_type: 258\r\n$Atom_symbol: \"A\""},
         {}},
        {"*", [](Drawing&, PLXNode& n) { Drawing::Label(n, "*"); }, {"$Atom_type: 259"}, {}},
        {"R",
         [](Drawing&, PLXNode& n) {
             n.nodeType = 7;
             n.element = 0;
             Drawing::Label(n, "R");
         },
         {"$Atom_type: 106"},
         {}},
        {"bead",
         [](Drawing&, PLXNode& n) {
             n.nodeType = 12;
             n.externalConnectionType = 3;
         },
         {"$Atom_type: 157"},
         {}},
        {"D",
         [](Drawing&, PLXNode& n) {
             n.element = 1;
             n.isotope = 2;
             Drawing::Label(n, "D");
         },
         {"$Atom_type: 104"},
         {"$Atom_msdif:"}},
        {"R12",
         [](Drawing&, PLXNode& n) { Drawing::Label(n, "R12"); },
         {"$Atom_type: 275 1 12"},
         {"$Atom_symbol:"}},
        {"R+",
         [](Drawing&, PLXNode& n) {
             n.nodeType = 7;
             n.element = 0;
             n.charge = 1 << 24;
             Drawing::Label(n, "R+");
         },
         {"$Atom_type: 106"},
         {}},
        {"list",
         [](Drawing&, PLXNode& n) {
             n.nodeType = 2;
             n.elementList = {6, 7, 8};
         },
         {"$Atom_type: 270\r\n$Atom_list: 3 6 7 8\r\n$Atom_symbol: \"[C, N, O]\""},
         {}},
        {"NOT list",
         [](Drawing&, PLXNode& n) {
             n.nodeType = 2;
             n.elementList = {6, 7, 8};
             n.listNegated = true;
         },
         {"$Atom_type: 271", "\"NOT [C, N, O]\""},
         {}},
        {"six",
         [](Drawing&, PLXNode& n) {
             n.nodeType = 2;
             n.elementList = {6, 7, 8, 9, 15, 16};
         },
         {"$Atom_type: 275 1 1"},
         {"$Atom_list:"}},
        {"queries",
         [](Drawing&, PLXNode& n) {
             // Zero is a real request here, not an unset field: it is written as the byte -1,
             // which reads 255. The substituent value 8 comes out as 9.
             n.ringBondCount = 0;
             n.substituentRestriction = 0x0436;
             n.substituentValue = 8;
         },
         {"$Atom_rbcount: 255", "$Atom_substcount: 9"},
         {}},
        {"caret",
         [](Drawing&, PLXNode& n) {
             n.nodeType = 4;
             // Node kind, label and justification are the same as in the "reversible" case below;
             // this field alone makes the difference between a caret inside the alias and a
             // separate can_reverse record.
             n.labelDisplay = 1;
             Drawing::Label(n, "CO2Et", -1);
         },
         {"$Atom_alias: \"CO2E^t\""},
         {"$Atom_can_reverse"}},
        {"reversible",
         [](Drawing&, PLXNode& n) {
             n.nodeType = 4;
             Drawing::Label(n, "CO2Et", -1);
         },
         {"$Atom_can_reverse \r\n$Atom_alias: \"CO2Et\""},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing drawing;
        PLXNode& node = drawing.Node(6, 10, 20);
        // The case changes a carbon that already sits at (10, 20), so an entry sets just what
        // differs from that, and a fresh drawing keeps the cases from affecting one another.
        c.build(drawing, node);
        const std::string atom = drawing.LastAtom();
        for (const char* text : c.present)
            EXPECT_NE(atom.find(text), std::string::npos) << text << "\n" << atom;
        for (const char* text : c.absent)
            EXPECT_EQ(atom.find(text), std::string::npos) << text << "\n" << atom;
        // Besides the position (10 and 20 units times ten), this shows that an atom record was
        // found at all, without which the absence checks above would hold for an empty string.
        EXPECT_NE(atom.find("$Atom_coords: 100.00000 200.00000"), std::string::npos) << atom;
    }
    // Six elements or more make an R-group block of one-atom members, placed beside the structure.
    Drawing six;
    PLXNode& list = six.Node(6);
    list.nodeType = 2;
    // Six elements are the smallest list that turns into a block; five still make an ordinary
    // list, as the test of connection table values shows.
    list.elementList = {6, 7, 8, 9, 15, 16};
    const std::string tgf = six.Tgf();
    EXPECT_NE(tgf.find("$Obj: mol\r\n$RxnAtch: -1 -1\r\n$Mol_type: 2"), std::string::npos) << tgf;
    EXPECT_NE(tgf.find("$RGroupNo: 1"), std::string::npos);
    EXPECT_NE(tgf.find("$Atom_symbol: \"S\""), std::string::npos);
}

TEST(ExchangeToSketch, RGroupNumbersStayThoseFirstGiven) {
    // References to the groups 20, then 10, then 20 again: each keeps the number it was first given.
    Drawing drawing;
    // Numbers follow the order of first appearance, not the size of the ID: 20 becomes 1, 10
    // becomes 2, and the second 20 finds its 1 again. Sorting the IDs first would swap them.
    for (std::uint32_t group : {20u, 10u, 20u}) {
        PLXNode& node = drawing.Node(6);
        node.nodeType = 9;
        node.altGroupID = group;
    }
    const std::string tgf = drawing.Tgf();
    std::vector<std::string> types;
    for (std::size_t at = tgf.find("$Atom_type: "); at != std::string::npos;
         at = tgf.find("$Atom_type: ", at + 1))
        types.push_back(tgf.substr(at + 12, tgf.find('\r', at) - at - 12));
    EXPECT_EQ(types, (std::vector<std::string>{"275 1 1", "275 1 2", "275 1 1"}));
}

TEST(ExchangeToSketch, NicknamesAndLinkNodes) {
    Drawing drawing;
    PLXNode& nickname = drawing.Node(6);
    nickname.nodeType = 4;
    Drawing::Label(nickname, "Ph");
    PLXNode& point = drawing.Node(0);
    point.nodeType = 12;
    drawing.Bond(nickname, point);
    // This combination is refused with an exception instead of a partial text. An unbonded node of
    // the same nodeType 12 with externalConnectionType 3 is written, as the "bead" case shows.
    EXPECT_THROW(drawing.Tgf(), ffTextError);

    Drawing chain;
    PLXNode& a = chain.Node(6, 0, 0);
    PLXNode& link = chain.Node(6, 10, 0);
    PLXNode& b = chain.Node(6, 20, 0);
    link.nodeType = 13;
    // The upper link count becomes the S-group's repeat count, so 3 here must give
    // "$SGroupRepeatCount: 3" below.
    link.linkCountHigh = 3;
    chain.Bond(a, link);
    chain.Bond(link, b);
    const std::string tgf = chain.Tgf();
    EXPECT_NE(tgf.find("$Obj: sgroup\r\n$SGroupType: 1\r\n$SGroupNewAtch: 2 2 3 1 0 0 0 4 1 0 0 0\r\n"
                       "$SGroupRepeatCount: 3"),
              std::string::npos)
        << tgf;
}

TEST(ExchangeToSketch, Bonds) {
    struct Case {
        const char* name;
        std::uint16_t first, second;
        std::int32_t order, display;
        std::vector<const char*> present;
    };
    // Display 7 is an up wedge that starts at the second node, so the atoms are written in
    // reverse, "1 0", to put the narrow end first. Order 4096 is a dative bond, and its form
    // depends on the donor: nitrogen gives charges +1 and -1 (17 and 15 with the offset of 16),
    // sulfur a double bond, and iron a valence record.
    const Case cases[] = {
        {"wedge from the end", 6, 6, 1, 7, {"$Bond_atoms: 1 0", "$Bond_stereo_type: up"}},
        {"wavy double", 6, 6, 2, 8, {"$Bond_type: double", "$Bond_stereo_type: dbleither"}},
        {"wavy single", 6, 6, 1, 8, {"$Bond_stereo_type: either"}},
        {"dative from nitrogen", 7, 6, 4096, 0, {"$Atom_chg: 17", "$Atom_chg: 15"}},
        {"dative from sulfur", 16, 6, 4096, 0, {"$Bond_type: double"}},
        {"dative from iron", 26, 6, 4096, 0, {"$Atom_valence: 3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Drawing drawing;
        PLXNode& a = drawing.Node(c.first, 0, 0);
        PLXNode& b = drawing.Node(c.second, 10, 0);
        drawing.Bond(a, b, c.order, c.display);
        const std::string tgf = drawing.Tgf();
        for (const char* text : c.present)
            EXPECT_NE(tgf.find(text), std::string::npos) << text << "\n" << tgf;
    }
    // A hashed double bond gets no stereo record; a bond to a node that is not written is not written.
    Drawing drawing;
    PLXNode& a = drawing.Node(6);
    PLXNode& b = drawing.Node(6, 10);
    PLXNode& variable = drawing.Node(6, 20);
    // A node of this kind leaves no atom behind. The carbons are atoms 0 and 1, so a bond to it
    // would have appeared as "1 2".
    variable.nodeType = 11;
    drawing.Bond(a, b, 2, 2);
    drawing.Bond(b, variable);
    const std::string tgf = drawing.Tgf();
    EXPECT_EQ(tgf.find("$Bond_stereo_type:"), std::string::npos);
    EXPECT_EQ(tgf.find("$Bond_atoms: 1 2"), std::string::npos);
}

TEST(ExchangeToSketch, TextsAndRLogic) {
    Drawing drawing;
    drawing.document.fontTable.AddFont({0, 0, "Arial"});
    auto formula = std::make_unique<PLXText>(30, "H2O");
    // One run covers the whole text from character 0 with the formula face 0x60. The conversion
    // splits it at the digit into H, 2 and O, starting the second run at 1, and halves the size
    // from 240 to 120.
    formula->text.runs.push_back({0, 0, 0x60, 240, 0});
    drawing.page->AddChild(std::move(formula));
    auto plain = std::make_unique<PLXText>(31, "no runs");
    drawing.page->AddChild(std::move(plain));
    auto logic = std::make_unique<PLXRLogic>(32);
    auto item = std::make_unique<PLXRLogicItem>(33);
    item->group = "R1";
    item->ifThenGroup = "R2";
    logic->AddChild(std::move(item));
    drawing.page->AddChild(std::move(logic));
    // The cast selects the constructor that converts an exchange object; the same class is also
    // built from written sketch bytes. The pointers collected below refer into this sketch, which
    // has to outlive them.
    const MDLSketchFile sketch(static_cast<const PLXObject&>(drawing.document));
    std::vector<const MDLSketchEditText*> edits;
    const MDLSketchRLogic* entries = nullptr;
    for (const auto& object : sketch.children)
        for (const auto& child : object->children) {
            if (const auto* edit = dynamic_cast<const MDLSketchEditText*>(child.get())) edits.push_back(edit);
            if (const auto* list = dynamic_cast<const MDLSketchRLogic*>(child.get())) entries = list;
        }
    ASSERT_EQ(edits.size(), 2u);
    // The digit of a formula is lowered; the other characters are not.
    ASSERT_EQ(edits[0]->runs.size(), 3u);
    EXPECT_EQ(edits[0]->runs[1].start, 1);
    EXPECT_EQ(edits[0]->runs[1].face, 0x30);
    EXPECT_EQ(edits[0]->runs[2].face, 0x20);
    EXPECT_EQ(edits[0]->runs[0].size, 120);
    // A text without runs is written with one, so that its characters are written.
    ASSERT_EQ(edits[1]->runs.size(), 1u);
    EXPECT_EQ(edits[1]->runs[0].font, "Arial");
    EXPECT_NE(drawing.Tgf().find("no runs"), std::string::npos);
    ASSERT_NE(entries, nullptr);
    ASSERT_EQ(entries->entries.size(), 1u);
    // Group names become numbers: "R1" is 1 and "R2" is 2.
    EXPECT_EQ(entries->entries[0].group, 1);
    EXPECT_EQ(entries->entries[0].ifThenGroup, 2);
}

TEST(ExchangeToSketch, ShapesWithPenAndFill) {
    Drawing drawing;
    drawing.document.lineWidth = kUnit / 2;
    drawing.document.boldWidth = kUnit;
    drawing.document.colorTable.AddColor({0xFF00, 0, 0});
    auto rect = std::make_unique<PLXGraphic>(30);
    rect->graphicType = 3;
    // Together the two flags ask for a filled box with a bold outline: the pen width is 10, from
    // the bold width of one unit, where the circle gets 5 from the line width of one half.
    rect->rectangleType = 8 | 32;
    // Index 4 reaches the one colour added above, and the flag set next marks the graphic as
    // having a colour of its own. The 16-bit channel 0xFF00 is written as the 8-bit value 255.
    rect->color = 4;
    rect->Set(PLXGraphicObject::kHasColor);
    // Arguments go y before x: top, left, bottom, right. The box is thus 20 wide and 10 high and
    // is written x first, as 0 0 200 100.
    rect->SetBoundingBox(0, 0, 10 * kUnit, 20 * kUnit);
    drawing.page->AddChild(std::move(rect));
    auto circle = std::make_unique<PLXGraphic>(31);
    circle->graphicType = 4;
    circle->ovalType = 1 | 2; // a shaded circle centred at (6, 5), radius 1
    // For an oval these are two points, again y first: (7, 5) on the rim and the centre (6, 5).
    // The radius of 1 gives x from 5 to 7 and y from 4 to 6, hence 50 40 70 60 in the sketch.
    circle->SetBoundingBox(5 * kUnit, 7 * kUnit, 5 * kUnit, 6 * kUnit);
    drawing.page->AddChild(std::move(circle));
    auto arrow = std::make_unique<PLXGraphic>(32);
    arrow->graphicType = 1;
    arrow->arrowType = 2;
    arrow->headSize = 1000;
    arrow->SetBoundingBox(0, 0, 0, 10 * kUnit);
    drawing.page->AddChild(std::move(arrow));
    const std::string tgf = drawing.Tgf();
    EXPECT_NE(tgf.find("$Obj: rect\r\n$RxnAtch: -1 -1\r\n$Obj_coords: 0 0 200 100\r\n$Pen_width: 10\r\n"
                       "$Fill_style: 1\r\n$Fill_RGB2Color: 255 0 0\r\n$Pen_RGB2Color: 255 0 0"),
              std::string::npos)
        << tgf;
    // The shading is grey, not black.
    EXPECT_NE(tgf.find("$Obj: ellipse\r\n$RxnAtch: -1 -1\r\n$Obj_coords: 50 40 70 60\r\n$Pen_width: 5\r\n"
                       "$Fill_style: 1\r\n$Fill_RGB2Color: 192 192 192"),
              std::string::npos)
        << tgf;
    EXPECT_NE(tgf.find("$ArrowDir: 2\r\n$ArrowStyle: 4\r\n$ArrowSize: 50 25 0 0"), std::string::npos) << tgf;
}

TEST(ExchangeToSketch, DrawingsTooLargeForWordsAreScaledToFit) {
    Drawing drawing;
    PLXNode& a = drawing.Node(6, 0, 0);
    PLXNode& b = drawing.Node(8, 6000, 3000); // 60,000 sketch units
    drawing.Bond(a, b);
    auto box = std::make_unique<PLXText>(40, "wide");
    box->SetBoundingBox(0, 0, 100 * kUnit, 6000 * kUnit);
    drawing.page->AddChild(std::move(box));
    const MDLSketchFile sketch(static_cast<const PLXObject&>(drawing.document));
    const auto bounds = sketch.BoundingRect();
    ASSERT_NE(bounds, nullptr);
    // Unscaled, the right edge would be 60,000, beyond the 32,767 a signed 16-bit word can hold.
    // The lower limit below makes sure that the drawing is shrunk just enough to fit and not far
    // more.
    EXPECT_LE(bounds->right, 32767);
    EXPECT_GT(bounds->right, 32000);
    // Read back from the binary form, the drawing keeps its proportions.
    const MDLSketchFile again(sketch.ToText(kSketchLittleEndian));
    const auto reread = again.BoundingRect();
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(reread->right, bounds->right);
    EXPECT_EQ(reread->bottom, bounds->bottom);
}

TEST(ExchangeToSketch, ConnectionTableValuesSurviveBothForms) {
    // Bond types 1 to 8 and the stereo codes up, down, either and double-bond either; ring-bond counts as
    // the bytes -1 and -2; an element list of five elements stays a list.
    struct BondCase {
        std::int32_t order, display;
        const char* records;
    };
    // Combined orders are sums of the plain ones: 3 is 1 + 2 (single or double), 129 is 128 + 1
    // and 130 is 128 + 2. The value -1 stands for any bond.
    const BondCase bonds[] = {
        {1, 6, "$Bond_stereo_type: up"},     {1, 3, "$Bond_stereo_type: down"},
        {1, 8, "$Bond_stereo_type: either"}, {2, 8, "$Bond_type: double\r\n$Bond_stereo_type: dbleither"},
        {4, 0, "$Bond_type: triple"},        {128, 0, "$Bond_type: aromatic"},
        {3, 0, "$Bond_type: sgl/dbl"},       {129, 0, "$Bond_type: sgl/arom"},
        {130, 0, "$Bond_type: dbl/arom"},    {-1, 0, "$Bond_type: any"},
    };
    for (const BondCase& c : bonds) {
        SCOPED_TRACE(c.records);
        Drawing drawing;
        PLXNode& a = drawing.Node(6);
        PLXNode& b = drawing.Node(6, 10);
        drawing.Bond(a, b, c.order, c.display);
        const std::string tgf = drawing.Tgf();
        EXPECT_NE(tgf.find(c.records), std::string::npos) << tgf;
        // The records were checked in the text form above; here the document goes out in both
        // forms and back, so a value that one of them cannot carry shows up as a changed order or
        // display.
        for (int kind : {kSketchLittleEndian, kSketchText}) {
            const MDLSketchFile sketch(WriteSketchOfDocument(drawing.document, kind));
            const std::unique_ptr<PLXDocument> back = SketchToPLXDocument(sketch);
            PLXTagIterator it(back.get(), kPLXBondTag);
            const auto* bond = static_cast<const PLXBond*>(it.Next());
            ASSERT_NE(bond, nullptr);
            EXPECT_EQ(bond->order, c.order);
            // An aromatic bond is held to its order alone; its display after the round trip is
            // left unchecked.
            if (c.order != 128) EXPECT_EQ(bond->display, c.display);
        }
    }
    Drawing counts;
    // Zero and one become the bytes -1 and -2. The third node leaves its count unset and must add
    // no record, which is why exactly two values are expected.
    counts.Node(6).ringBondCount = 0;
    counts.Node(6, 10).ringBondCount = 1;
    PLXNode& five = counts.Node(6, 20);
    five.nodeType = 2;
    five.elementList = {6, 7, 8, 9, 16};
    const MDLSketchFile sketch(WriteSketchOfDocument(counts.document, kSketchLittleEndian));
    std::vector<std::int32_t> rbcounts;
    std::vector<std::int32_t> lists;
    // A std::function, so that the lambda can call itself for the children. The casts rest on the
    // record numbers: 31 must be a byte record and 24 a counted word list, or the static_cast
    // would read an object of the wrong class.
    std::function<void(const MDLSketchObj&)> walk = [&](const MDLSketchObj& record) {
        if (record.type == 31) rbcounts.push_back(static_cast<const MDLSketchByte&>(record).value);
        if (record.type == 24)
            lists.push_back(
                static_cast<std::int32_t>(static_cast<const MDLSketchCountedWords&>(record).values.size()));
        for (const auto& child : record.children)
            walk(*child);
    };
    walk(sketch);
    EXPECT_EQ(rbcounts, (std::vector<std::int32_t>{255, 254})); // the bytes of -1 and -2
    EXPECT_EQ(lists, (std::vector<std::int32_t>{5}));
}

} // namespace
