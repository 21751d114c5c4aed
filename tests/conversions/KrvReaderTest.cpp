// The legacy drawing reader and its conversion to an exchange document, over the hand-built drawings of
// tests/data/conversions/krv (written by make_krv_fixtures.py there): each family and byte order, the
// reversed tag, the byte-order switch of the header, old in-line style codes, label layouts, the errors and
// damaged copies of every drawing.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "conversions/KrvDocumentBuilder.h"
#include "conversions/KrvReader.h"
#include "conversions/StructureImport.h"
#include "exchange/base/PLXBinary.h"
#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/drawing/PLXCurve.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXEmbeddedObject.h"
#include "exchange/drawing/PLXGraphic.h"
#include "exchange/drawing/PLXGroup.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/drawing/PLXTemplateGrid.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/structure/PLXText.h"
#include "exchange/xml/PLXMLParser.h"
#include "exchange/xml/PLXMLWriter.h"

namespace {

const std::string kDir = std::string(VERANTH_TEST_DATA) + "/conversions/krv/";
const char* const kDrawings[] = {"v_recent.krv", "v_old.krv",    "v_groups.krv",   "v_grid.krv",
                                 "s_big.krv",    "s_little.krv", "s_reversed.krv", "s_switch.krv"};

std::string Load(const std::string& name) {
    std::ifstream in(kDir + name, std::ios::binary);
    EXPECT_TRUE(in) << name;
    return {std::istreambuf_iterator<char>(in), {}};
}

KrvReader Read(const std::string& name) {
    std::istringstream in(Load(name));
    return KrvReader(in);
}

template <class T> T* Find(const PLXObject& root, std::uint32_t id) {
    return dynamic_cast<T*>(root.FindDescendantByID(id));
}

TEST(KrvReader, VersionTagsAreTold) {
    struct Case {
        std::string tag;
        bool known;
    };
    const Case cases[] = {{"V1", true},      {"Va", true},   {"VQ", true},    {"VR", false},
                          {"VS", false},     {"V0", false},  {"Vb", false},   {"STR2", true},
                          {"STR\xff", true}, {"ABCZ", true}, {"ABCz", false}, {"ABC\x80", true},
                          {"XY", false}};
    for (const Case& c : cases)
        EXPECT_EQ(KrvReader::IsKnownVersionTag(c.tag), c.known) << c.tag;
    // An accepted tag of neither family reads as an empty drawing with the defaults.
    std::istringstream other(std::string("AR!Z"));
    const KrvReader empty(other);
    EXPECT_EQ(empty.tag, "AR!Z");
    EXPECT_TRUE(empty.panes.empty());
    EXPECT_EQ(empty.bondLength, 600);
    EXPECT_EQ(empty.printRecord.size(), 120u);
    EXPECT_EQ(static_cast<unsigned char>(empty.printRecord[0]), 0xFF);
    // A "DVRK" block in front of the tag is passed over.
    std::istringstream block(std::string("DVRK\0\0AR!Z", 10));
    EXPECT_EQ(KrvReader(block).tag, "AR!Z");
}

TEST(KrvReader, RecentVFamilyDrawing) {
    const KrvReader r = Read("v_recent.krv");
    EXPECT_TRUE(r.IsVFamily());
    EXPECT_FALSE(r.littleEndian);
    ASSERT_EQ(r.panes.size(), 1u);
    const KrvPage& p = *r.panes[0];
    ASSERT_EQ(p.nodes.size(), 3u);
    const KrvNode& n = *p.nodes[0];
    EXPECT_EQ(n.x, 200);
    EXPECT_EQ(n.charge, -1);
    EXPECT_EQ(n.freeSites, 4);
    EXPECT_EQ(n.color, 5);
    EXPECT_EQ(n.label, "OH");
    ASSERT_EQ(p.bonds.size(), 2u);
    EXPECT_EQ(p.bonds[1].style, 8); // not raised from '9' on
    EXPECT_EQ(p.bonds[1].topology, 2);
    EXPECT_EQ(p.bonds[1].z, 1);
    EXPECT_EQ(p.bonds[0].color, 3); // a colour run below 3 gives 3
    ASSERT_EQ(p.graphics.size(), 2u);
    EXPECT_EQ(p.graphics[0].color, 6);
    EXPECT_EQ(p.graphics[1].color, 7);
    EXPECT_EQ(p.graphics[1].bottom, 250); // a point graphic is given a height
    ASSERT_EQ(p.texts.size(), 1u);
    const KrvText& t = *p.texts[0];
    EXPECT_EQ(t.text, "Hi");
    EXPECT_EQ(t.justification, -1);
    EXPECT_EQ(t.lineStarts, std::vector<std::uint16_t>{2});
    ASSERT_EQ(t.runs.size(), 1u);
    EXPECT_EQ(t.runs[0].font, 3);
    EXPECT_EQ(t.runs[0].size, 240);
    ASSERT_EQ(p.pictures.size(), 1u);
    EXPECT_EQ(p.pictures[0].embedded, "VaEM"); // gathered from the picture's comment
    EXPECT_EQ(p.pictures[0].z, 2);
    EXPECT_EQ(r.fonts.at(3), "Helvetica");
    ASSERT_EQ(r.colors.size(), 3u);
    EXPECT_EQ(r.colors[2].red, 0xFFFF);
    EXPECT_EQ(r.windowHeight, 40000);
    EXPECT_EQ(r.bondSpacing, 18);
    EXPECT_EQ(r.printMargins[3], 40);
}

TEST(KrvReader, OldVFamilyCodesAndLabelLayouts) {
    const KrvReader r = Read("v_old.krv");
    const KrvPage& p = *r.panes.at(0);
    ASSERT_EQ(p.nodes.size(), 5u);
    EXPECT_EQ(p.nodes[0]->labelText->text, "H\rO\r"); // layout 13: written from the end
    EXPECT_EQ(p.nodes[1]->labelText->text, "C\rH3");  // layout 14 becomes 7
    EXPECT_EQ(p.nodes[1]->kind, 7);
    EXPECT_EQ(p.nodes[2]->labelText->text, "N"); // code 3 as the last byte
    EXPECT_EQ(p.nodes[2]->labelText->runs.size(), 1u);
    EXPECT_EQ(p.nodes[3]->kind, 0); // no label, no bond
    EXPECT_EQ(p.nodes[4]->labelText->text, "C");
    EXPECT_EQ(p.nodes[4]->labelText->justification, 1);
    EXPECT_EQ(r.fonts.count(12345), 1u);
    // The old free text: bold switched on and off by code 4.
    ASSERT_EQ(p.texts.size(), 3u);
    const KrvText& t = *p.texts[0];
    EXPECT_EQ(t.text, "ABC");
    ASSERT_EQ(t.runs.size(), 3u);
    const std::uint16_t starts[] = {0, 1, 2}, faces[] = {0, 1, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(t.runs[i].start, starts[i]);
        EXPECT_EQ(t.runs[i].face, faces[i]);
        EXPECT_EQ(t.runs[i].size, 240);
        EXPECT_EQ(t.runs[i].font, -1); // no font table in this version
    }
    EXPECT_EQ(t.y, 160);
    const KrvText& symbol = *p.texts[2];
    EXPECT_EQ(symbol.text, "abc");
    ASSERT_EQ(symbol.runs.size(), 3u);
    const std::int16_t fonts[] = {-1, 12345, -1};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(symbol.runs[i].start, i);
        EXPECT_EQ(symbol.runs[i].font, fonts[i]);
    }
    // The old label text of a node without a label has no run; it is read with size 0 for its origin.
    EXPECT_EQ(p.texts[1]->owner, p.nodes[3].get());
    EXPECT_EQ(p.texts[1]->y, 10);
    // Kind 61 corners exchanged; settings of the old trailer.
    EXPECT_EQ(p.graphics.at(0).top, 200);
    EXPECT_EQ(p.graphics.at(0).right, 0);
    EXPECT_EQ(r.labelSize, 200);
    EXPECT_EQ(r.captionSize, 240);
    EXPECT_EQ(r.boldWidth, 100);
    EXPECT_EQ(r.hashSpacing, 67);
    EXPECT_EQ(r.bondLength, 700);
}

TEST(KrvReader, SFamilyInBothByteOrders) {
    struct Case {
        const char* file;
        const char* tag;
        bool little;
        std::uint8_t doubleStyle;
        std::size_t lastCurvePoints;
        std::size_t colours;
    };
    const Case cases[] = {
        {"s_big.krv", "STRJ", false, 1, 3, 8},
        {"s_switch.krv", "STRJ", true, 1, 3, 8},    // reversed tag, switched by the bond spacing
        {"s_reversed.krv", "STR6", false, 8, 5, 0}, // old double bond restyled; old curve closed off
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const KrvReader r = Read(c.file);
        EXPECT_EQ(r.tag, c.tag);
        EXPECT_EQ(r.littleEndian, c.little);
        EXPECT_EQ(r.boundingBox[3], 2000);
        EXPECT_EQ(r.labelSize, 200);
        EXPECT_EQ(r.bondSpacing, 18);
        EXPECT_EQ(r.colors.size(), c.colours);
        const KrvPage& p = *r.panes.at(0);
        ASSERT_EQ(p.nodes.size(), 2u);
        EXPECT_EQ(p.nodes[1]->x, 400);
        EXPECT_EQ(p.nodes[0]->label, "Cl");
        ASSERT_EQ(p.bonds.size(), 1u);
        EXPECT_EQ(p.bonds[0].style, c.doubleStyle);
        ASSERT_EQ(p.curves.size(), 2u);
        EXPECT_EQ(p.curves[0].points.size(), 2u); // too short to be closed off
        EXPECT_EQ(p.curves[1].points.size(), c.lastCurvePoints);
        ASSERT_EQ(p.graphics.size(), 2u);
        EXPECT_EQ(p.graphics[1].kind, 300);
        ASSERT_EQ(p.pictures.size(), 1u);
        EXPECT_EQ(p.pictures[0].embedded, "PIC");
        ASSERT_EQ(p.texts.size(), 1u);
        EXPECT_EQ(p.texts[0]->text, "abc");
        EXPECT_EQ(p.texts[0]->x, 600);
        ASSERT_EQ(p.texts[0]->runs.size(), 1u);
        EXPECT_EQ(p.texts[0]->runs[0].size, 200);
    }
    const KrvReader old = Read("s_reversed.krv");
    const auto& extended = old.panes[0]->curves[1].points;
    EXPECT_EQ(extended[3], (std::array<std::int16_t, 2>{30, 20}));
    EXPECT_EQ(extended[4], (std::array<std::int16_t, 2>{0, -10}));
    const KrvReader big = Read("s_big.krv");
    EXPECT_EQ(big.panes[0]->nodes[0]->freeSites, 3);
    EXPECT_EQ(big.panes[0]->nodes[0]->abnormalValence, 1);
    EXPECT_EQ(big.fonts.at(3), "Times");
}

TEST(KrvReader, LittleEndianOldSFamily) {
    const KrvReader r = Read("s_little.krv");
    EXPECT_TRUE(r.littleEndian);
    const KrvPage& p = *r.panes.at(0);
    ASSERT_EQ(p.circles.size(), 1u);
    EXPECT_EQ(p.circles[0].x, 300);
    EXPECT_EQ(p.circles[0].size, 50);
    EXPECT_EQ(p.bonds.at(0).style, 9);
    EXPECT_EQ(p.nodes.at(1)->label, "N");
    ASSERT_EQ(p.texts.size(), 1u);
    EXPECT_EQ(p.texts[0]->text, "ok");
    ASSERT_EQ(p.texts[0]->runs.size(), 1u);
    EXPECT_EQ(p.texts[0]->runs[0].size, 180);
    EXPECT_EQ(p.texts[0]->runs[0].face, 1);
}

TEST(KrvReader, TheFourErrors) {
    const std::pair<const char*, const char*> cases[] = {
        {"error_tag.krv", "That does not appear to be a .krv file."},
        {"error_end.krv", "Unexpected end of file."},
        {"error_atom.krv", "A bond was attached to a nonexistant atom."},
        {"error_bond.krv", "An unexpected bond type was found in this .krv file."},
    };
    for (const auto& [file, message] : cases) {
        std::istringstream in(Load(file));
        try {
            KrvReader r(in);
            ADD_FAILURE() << file << " read";
        } catch (const ffBinaryError& e) {
            EXPECT_STREQ(e.what(), message);
        }
    }
}

TEST(KrvDocumentBuilder, FixedValuesDoNotOverflow) {
    const std::pair<std::int64_t, std::int32_t> cases[] = {
        {30, 98304},        {-30, -98304},       {0, 0}, {32767, 107370905}, {40000, 131072000},
        {65535, 214745088}, {-32768, -107374182}};
    for (const auto& [v, fixed] : cases)
        EXPECT_EQ(KrvFixed(v), fixed) << v;
}

TEST(KrvDocumentBuilder, RecentDrawingBecomesADocument) {
    const KrvReader r = Read("v_recent.krv");
    const auto doc = KrvDocumentBuilder::Build(r);
    EXPECT_EQ(doc->GetID(), 1u);
    const auto* page = Find<PLXPage>(*doc, 2);
    ASSERT_TRUE(page);
    // Group 1 (ID 3) is dissolved by the bond to node 2, outside it: its members sit on the page.
    EXPECT_EQ(doc->FindDescendantByID(3), nullptr);
    EXPECT_EQ(page->GetChildrenByTag(PLXGroup::kTag).first, page->GetChildrenByTag(PLXGroup::kTag).second);
    const auto* node = Find<PLXNode>(*page, 4);
    ASSERT_TRUE(node);
    EXPECT_EQ(node->GetParent(), page);
    EXPECT_EQ(node->nodeType, 0);
    EXPECT_EQ(node->position.x, KrvFixed(200));
    EXPECT_EQ(node->charge, -(1 << 24));
    EXPECT_EQ(node->radical, 1);
    EXPECT_TRUE(node->implicitHydrogens);
    EXPECT_EQ(node->unsaturatedBonds, 3);
    EXPECT_TRUE(node->rxnChange);
    EXPECT_EQ(node->substituentRestriction, 0x0423); // the free-sites byte replaces the substituents byte
    EXPECT_EQ(node->substituentValue, 2);
    EXPECT_EQ(node->ringBondCount, 2);
    EXPECT_EQ(node->rxnStereo, 1);
    EXPECT_TRUE(node->abnormalValence);
    EXPECT_EQ(Find<PLXNode>(*page, 5)->nodeType, 1); // unlabelled: the constructor's element node
    const auto* bond = Find<PLXBond>(*page, 8);
    ASSERT_TRUE(bond);
    EXPECT_EQ(bond->beginNodeID, 5u);
    EXPECT_EQ(bond->endNodeID, 6u);
    EXPECT_EQ(bond->order, 2);
    EXPECT_EQ(bond->doublePosition, 257);
    EXPECT_EQ(bond->topology, 2);
    const auto* arrow = Find<PLXGraphic>(*page, 9);
    ASSERT_TRUE(arrow);
    EXPECT_EQ(arrow->graphicType, 1u);
    EXPECT_EQ(arrow->lineType, 0u);
    EXPECT_EQ(arrow->arrowType, 1u);
    EXPECT_EQ(arrow->headSize, static_cast<std::uint16_t>(-2250));
    EXPECT_EQ(Find<PLXGraphic>(*page, 10)->graphicType, 0u); // kind 200 has no row
    EXPECT_EQ(Find<PLXCurve>(*page, 11)->points.size(), 2u);
    const auto* text = Find<PLXText>(*page, 12);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->text.text, "Hi");
    EXPECT_EQ(text->rotationAngle, 30 * 65536);
    EXPECT_EQ(text->justification, -1);
    EXPECT_EQ(Find<PLXEmbeddedObject>(*page, 13)->windowsMetafile, "VaEM");
    const auto* label = Find<PLXText>(*page, 14);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->GetParent(), node);
    EXPECT_EQ(label->text.text, "OH");
    EXPECT_FALSE(label->Has(PLXGraphicObject::kHasPosition));
    // Document settings, with unsigned values above 32767.
    EXPECT_EQ(doc->windowSize, (PLXPoint2D{KrvFixed(300), 131072000}));
    EXPECT_EQ(doc->magnification, 1000);
    EXPECT_EQ(doc->bondSpacing, 180);
    EXPECT_EQ(doc->chainAngle, 120 * 65536);
    EXPECT_EQ(doc->printMargins, (PLXRect{32768, 65536, 98304, 131072}));
    EXPECT_EQ(doc->colorTable.size(), 3u);
    ASSERT_EQ(doc->fontTable.fonts.size(), 1u);
    EXPECT_EQ(doc->fontTable.fonts[0].charset, 10000u);
    EXPECT_EQ(doc->printRecord.size(), 120u);
}

TEST(KrvDocumentBuilder, OldDrawingSkipsNodesWithoutLabelOrBond) {
    const KrvReader r = Read("v_old.krv");
    const auto doc = KrvDocumentBuilder::Build(r);
    const auto* page = Find<PLXPage>(*doc, 2);
    ASSERT_TRUE(page);
    int nodes = 0;
    for (auto [it, end] = page->GetChildrenByTag(PLXNode(0).tag); it != end; ++it)
        ++nodes;
    EXPECT_EQ(nodes, 4); // node 3 (kind 0) gives nothing, nor does its label
    EXPECT_EQ(Find<PLXNode>(*page, 3)->labelDisplay, 4);
    EXPECT_EQ(Find<PLXNode>(*page, 4)->labelDisplay, 1);
    EXPECT_FALSE(doc->windowSize.has_value());
    EXPECT_FALSE(doc->printMargins.has_value());
    EXPECT_TRUE(doc->bondLength.has_value());
}

// A group whose bonds stay inside it is kept; a type-0 bond with ends outside the node list and the label of
// a node that is not drawn give a bond without ends and nothing.
TEST(KrvDocumentBuilder, GroupsAndRecordsWithoutNodes) {
    const KrvReader r = Read("v_groups.krv");
    EXPECT_EQ(r.panes.at(0)->bonds.at(1).first, 7);
    const auto doc = KrvDocumentBuilder::Build(r);
    const auto* page = Find<PLXPage>(*doc, 2);
    ASSERT_TRUE(page);
    const auto* group = Find<PLXGroup>(*page, 3);
    ASSERT_TRUE(group);
    for (std::uint32_t id : {4u, 5u, 6u, 8u}) {
        ASSERT_TRUE(doc->FindDescendantByID(id)) << id;
        EXPECT_EQ(doc->FindDescendantByID(id)->GetParent(), group) << id;
    }
    const auto* loose = Find<PLXBond>(*page, 7);
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->GetParent(), page);
    EXPECT_EQ(loose->beginNodeID, 0u);
    EXPECT_EQ(loose->endNodeID, 0u);
    EXPECT_EQ(Find<PLXGraphic>(*group, 8)->rectangleType, 0u);
    EXPECT_EQ(doc->FindDescendantByID(9), nullptr); // no label text for the node that is not drawn

    // Saved in either form the document opens again; the bond without ends is not written.
    PLXStringDataSink sink;
    WritePLXDocument(doc.get(), sink);
    PLXMemoryDataSource source(sink.data);
    const std::unique_ptr<PLXDocument> binary = ReadPLXDocument(source, true);
    std::ostringstream xml;
    WritePLXMLDocument(xml, doc.get());
    PLXMLParser parser;
    ASSERT_TRUE(parser.ParseBuffer(xml.str().data(), xml.str().size(), true)) << xml.str();
    const std::unique_ptr<PLXDocument> text = parser.TakeDocument();
    for (const PLXDocument* read : {binary.get(), text.get()}) {
        ASSERT_TRUE(read);
        EXPECT_EQ(read->FindDescendantByID(7), nullptr);
        for (std::uint32_t id : {3u, 4u, 5u, 6u, 8u})
            EXPECT_TRUE(read->FindDescendantByID(id)) << id;
    }
}

// A template grid of two panes: each pane its own lists, colour runs that end inside a list (or past it),
// and picture lists after all panes, whose embedded drawing is gathered from two comment parts around a
// skipped comment kind, or dropped when a comment kind is unknown. The document has a page per pane.
TEST(KrvReader, TemplateGridPanesColourRunsAndPictureComments) {
    const KrvReader r = Read("v_grid.krv");
    EXPECT_EQ(r.paneHeight, 100);
    EXPECT_EQ(r.rows, 1);
    EXPECT_EQ(r.columns, 2);
    ASSERT_EQ(r.panes.size(), 2u);
    const KrvPage& first = *r.panes[0];
    ASSERT_EQ(first.nodes.size(), 3u);
    EXPECT_EQ(first.nodes[0]->color, 5);
    EXPECT_EQ(first.nodes[1]->color, 6);
    EXPECT_EQ(first.nodes[2]->color, 7);
    ASSERT_EQ(first.bonds.size(), 2u);
    EXPECT_EQ(first.bonds[0].color, 4);
    EXPECT_EQ(first.bonds[1].color, 4) << "a run past the end stops at the list's end";
    ASSERT_EQ(first.pictures.size(), 1u);
    EXPECT_EQ(first.pictures[0].embedded, "") << "an unknown comment kind drops what was gathered";
    const KrvPage& second = *r.panes[1];
    ASSERT_EQ(second.nodes.size(), 1u);
    EXPECT_EQ(second.nodes[0]->color, 8);
    EXPECT_EQ(second.nodes[0]->label, "N");
    ASSERT_EQ(second.pictures.size(), 1u);
    EXPECT_EQ(second.pictures[0].embedded, "Part1-Part2");
    EXPECT_EQ(second.pictures[0].z, 0);
    EXPECT_EQ(r.printMargins[0], 10);

    const auto doc = KrvDocumentBuilder::Build(r);
    auto [grids, gridsEnd] = doc->GetChildrenByTag(PLXTemplateGrid::kTag);
    ASSERT_NE(grids, gridsEnd);
    const auto* grid = dynamic_cast<const PLXTemplateGrid*>(grids->second);
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->GetID(), 0u);
    EXPECT_EQ(grid->numColumns, 2);
    EXPECT_EQ(grid->paneHeight, KrvFixed(100));
    std::vector<const PLXPage*> pages;
    for (auto [it, end] = doc->GetChildrenByTag(PLXPage::kTag); it != end; ++it)
        pages.push_back(static_cast<const PLXPage*>(it->second));
    ASSERT_EQ(pages.size(), 2u);
    int nodes[2] = {0, 0};
    for (int k = 0; k < 2; ++k)
        for (auto [it, end] = pages[std::size_t(k)]->GetChildrenByTag(kPLXNodeTag); it != end; ++it)
            ++nodes[k];
    EXPECT_EQ(nodes[0], 3);
    EXPECT_EQ(nodes[1], 1);
    auto [objects, objectsEnd] = pages[1]->GetChildrenByTag(PLXEmbeddedObject::kTag);
    ASSERT_NE(objects, objectsEnd);
    EXPECT_EQ(static_cast<const PLXEmbeddedObject*>(objects->second)->windowsMetafile, "Part1-Part2");
}

// Every shortened copy fails, and damaged copies either read or fail with an error naming the format.
TEST(KrvReader, DamagedDrawingsFailNamingTheFormat) {
    std::mt19937 random(37);
    for (const char* name : kDrawings) {
        SCOPED_TRACE(name);
        const std::string data = Load(name);
        for (std::size_t n = 0; n < data.size(); ++n) {
            std::istringstream in(data.substr(0, n));
            try {
                ImportLegacyDrawing(in, '\r');
                ADD_FAILURE() << "a copy of " << n << " bytes read";
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find(".krv"), std::string::npos) << e.what();
            }
        }
        for (int k = 0; k < 1000; ++k) {
            std::string copy = data;
            copy[random() % copy.size()] = static_cast<char>(random());
            std::istringstream in(copy);
            try {
                ImportLegacyDrawing(in, '\r');
            } catch (const std::runtime_error& e) {
                EXPECT_NE(std::string(e.what()).find(".krv"), std::string::npos) << e.what();
            }
        }
    }
}

// The structure import reaches the reader once it is installed.
TEST(KrvReader, StructureImportReadsLegacyDrawings) {
    SetLegacyDrawingImportReader(&ImportLegacyDrawing);
    struct Case {
        std::string bytes;
        bool read;
    };
    const Case cases[] = {
        {Load("v_recent.krv"), true},
        {std::string("KRVD\0\0", 6) + Load("s_big.krv"), true},
        {std::string("DVRK\0\0", 6) + Load("s_little.krv"), true},
        // The S family is told only by its prefix (or found embedded): bare, its data is not taken.
        {Load("s_big.krv"), false},
        {std::string("KRVD\0\0", 6) + Load("error_bond.krv"), false},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.bytes);
        PLXDocumentHolder holder;
        std::string error;
        const std::string type = ImportStructure(in, "chemical/x-plexane", {}, holder, 0, &error);
        EXPECT_EQ(type, c.read ? "chemical/x-plexane" : "");
        EXPECT_EQ(holder.Get() != nullptr, c.read);
        if (!c.read && c.bytes.rfind("KRVD", 0) == 0) {
            EXPECT_NE(error.find(".krv"), std::string::npos) << error;
        }
    }
    SetLegacyDrawingImportReader(nullptr);
}

} // namespace
