/*
 * Copies a parsed legacy drawing into a tree of exchange objects. Build fills in the document
 * attributes and then runs one KrvPageBuilder per pane; its constructor settles which groups
 * exist, and its Add methods append one record each. Nodes have to be added before bonds and
 * texts, because both find their exchange nodes through a map that AddNode fills. A single id
 * counter, passed by reference, runs through the document, its pages and their contents, so ids
 * rise in order of creation. Graphic kinds are translated by a table whose row numbers are the
 * kinds themselves.
 */
#include "conversions/KrvDocumentBuilder.h"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "conversions/KrvReader.h"
#include "conversions/LegacyBondStyle.h"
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

namespace {

// One row of the graphic kind table: type, second, third, fourth.
struct KindRow {
    // How the fields are used depends on type: second is the angular size of type 2 alone, third
    // selects the subtype, and fourth is a head size for types 1 and 2 or a lip size for type 6.
    std::int32_t type, second, third, fourth;
};

// A row's position in the table is the graphic kind, so the order of the add calls must stay as it
// is: a row inserted in the middle would shift each later kind. The first call makes kinds 0 to 2,
// the second 3 to 5 and the third 6 to 9, so kind 7 is type 2 with second -1800.
std::vector<KindRow> MakeKindTable() {
    std::vector<KindRow> t;
    // Adds as many rows as the longest list has entries. Each list must hold either one value,
    // which is repeated in every row, or exactly that many values, since pick indexes it without a
    // check.
    auto add = [&](std::int32_t type, std::initializer_list<std::int32_t> second,
                   std::initializer_list<std::int32_t> third, std::initializer_list<std::int32_t> fourth) {
        const std::size_t n = std::max({second.size(), third.size(), fourth.size()});
        auto pick = [](std::initializer_list<std::int32_t> list, std::size_t i) {
            return list.size() == 1 ? *list.begin() : *(list.begin() + std::ptrdiff_t(i));
        };
        for (std::size_t i = 0; i < n; ++i)
            t.push_back({type, pick(second, i), pick(third, i), pick(fourth, i)});
    };
    // The auto deduces a std::initializer_list whose array lives as long as this variable, so it
    // can be handed to several add calls.
    const auto arcs = {2700, 1800, 1200, 900};
    add(1, {0}, {512}, {2250, 1500, 1000});
    add(1, {0}, {514}, {4500, 3000, 2000});
    add(2, {-2700, -1800, -1200, -900}, {512}, {800});
    add(1, {0}, {8192, 4096}, {600});
    add(2, arcs, {512}, {800});
    add(1, {0}, {8192, 4096}, {1200});
    add(1, {0}, {513}, {2250, 1500, 1000});
    add(1, {0}, {256}, {2250, 1500, 1000, -2250, -1500, -1000});
    add(2, {-2700, -1800, -1200, -900, 2700, 1800, 1200, 900}, {256}, {800});
    add(2, arcs, {0}, {0});
    add(6, {0}, {1, 2, 0}, {60});
    add(3, {0}, {0, 2, 1, 3}, {0});
    add(4, {0}, {1, 3, 0, 2}, {0});
    add(5, {0}, {2, 258, 3, 259, 4, 8, 6, 7}, {0});
    add(1, {0}, {0, 2, 1}, {0});
    // This row is kind 61, and the later single row of type 6 with third 3 is kind 74. The reader
    // swaps the corners of exactly these two kinds in older versions, so they must keep their
    // places.
    add(6, {0}, {4}, {60});
    add(7, {0}, {0, 1, 2, 3, 4, 5}, {0});
    add(1, {0}, {1024}, {2250, 1500, 1000});
    add(1, {0}, {2048}, {2250, 1500, 1000});
    add(6, {0}, {3}, {60});
    add(7, {0}, {6, 7, 8, 9}, {0});
    add(3, {0}, {4, 5, 8, 9}, {0});
    add(4, {0}, {5, 4}, {0});
    add(5, {0}, {520, 519, 518, 516, 517, 514, 515, 0, 256, 512, 1, 257, 513}, {0});
    add(7, {0}, {10, 11, 12}, {0});
    add(4, {0}, {9, 8}, {0});
    add(3, {0}, {17, 16}, {0});
    add(2, arcs, {1}, {0});
    add(4, {0}, {17, 16}, {0});
    add(3, {0}, {33, 32}, {0});
    add(2, arcs, {2}, {0});
    add(4, {0}, {25, 24}, {0});
    add(3, {0}, {49, 48}, {0});
    add(2, arcs, {3}, {0});
    add(6, {0}, {5}, {60});
    add(4, {0}, {33, 32}, {0});
    add(1, {0}, {4}, {0});
    add(0, {0}, {0}, {0});
    return t;
}

const std::vector<KindRow>& KindTable() {
    // Built at the first call and shared afterwards; C++ makes the initialization of a local
    // static happen once even with several threads.
    static const std::vector<KindRow> table = MakeKindTable();
    return table;
}

// Degrees as a 16.16 value, rounded: an unsigned chain angle above 32767 does not fit 32 bits and keeps the
// value's low 32 bits, as a 32-bit field would.
std::int32_t Angle(std::int64_t degrees) {
    // 120 degrees give 7864320. 40000 degrees give 2621440000, which needs more than 31 bits and
    // comes out as -1673527296 after the casts below.
    const auto value = static_cast<std::int64_t>(static_cast<double>(degrees) * 65536.0 + 0.5);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

PLXRect FixedRect(std::int64_t top, std::int64_t left, std::int64_t bottom, std::int64_t right) {
    return {KrvFixed(top), KrvFixed(left), KrvFixed(bottom), KrvFixed(right)};
}

void SetBox(PLXGraphicObject& object, const PLXRect& r) {
    object.SetBoundingBox(r.top, r.left, r.bottom, r.right);
}

void SetZ(PLXGraphicObject& object, std::uint16_t z) {
    // An order of 0 counts as none: the flag stays unset, so the object does not claim a place in
    // the stacking.
    if (z == 0) return;
    object.zOrder = z;
    object.Set(PLXGraphicObject::kHasZOrder);
}

void SetColor(PLXGraphicObject& object, std::uint16_t color) {
    object.color = color;
    object.Set(PLXGraphicObject::kHasColor);
}

// Works on one pane and its page. It holds references to the pane, the page and the id counter, so
// all three must outlive it.
class KrvPageBuilder {
public:
    // Makes a group for every nonzero group number found in the pane, then dissolves those a bond
    // reaches out of. A bond between groups 3 and 5 dissolves both; one between group 3 and an
    // ungrouped node dissolves group 3. Only the survivors are added to the page, which has to
    // come last because Dissolve deletes the object.
    KrvPageBuilder(const KrvPage& pane, PLXPage& page, std::uint32_t& nextID)
        : pane_(pane), page_(page), id_(nextID) {
        auto meet = [&](std::int16_t group) {
            if (group != 0 && !groups_.count(group)) groups_[group] = new PLXGroup(++id_);
        };
        for (const auto& n : pane.nodes)
            meet(n->group);
        for (const auto& g : pane.graphics)
            meet(g.group);
        for (const auto& c : pane.curves)
            meet(c.group);
        for (const auto& t : pane.texts)
            meet(t->group);
        for (const auto& p : pane.pictures)
            meet(p.group);
        const std::size_t nodeCount = pane.nodes.size();
        for (const KrvBond& b : pane.bonds) {
            // AddBond leaves out bonds of style 0xFF as well, so they must not break up a group
            // here.
            if (b.style == 0xFF) continue;
            // A bond of type 0 is not checked by the reader: an end outside the node list counts as group 0.
            const std::int16_t g1 = NodeGroup(b.first, nodeCount), g2 = NodeGroup(b.second, nodeCount);
            if (g1 == g2) continue;
            Dissolve(g1);
            Dissolve(g2);
        }
        for (auto& [number, group] : groups_)
            if (group) page_.AddChild(group);
    }

    // A node of kind 0 is skipped and gets no entry in nodes_, which is how AddBond and AddText
    // later learn that it was not carried over.
    void AddNode(const KrvNode& n) {
        if (n.kind == 0) return;
        auto* node = new PLXNode(++id_);
        Place(node, n.group);
        nodes_[&n] = node;
        node->SetPosition(KrvFixed(n.x), KrvFixed(n.y));
        if (n.kind == 10) node->hydrogenDotOrDash = 0x042E;
        if (n.kind == 11) node->hydrogenDotOrDash = 0x042F;
        if (!n.label.empty()) node->nodeType = 0;
        SetColor(*node, n.color);
        SetZ(*node, n.z);
        // The charge goes into the top byte: 1 becomes 0x01000000 and -1 becomes 0xFF000000.
        // Shifting the unsigned value keeps the sign bits out of signed arithmetic.
        node->charge = static_cast<std::int32_t>(static_cast<std::uint32_t>(std::int32_t(n.charge)) << 24);
        // The stored value is one above the exchange value, with 0 for not set: 3 becomes 2.
        // Values from 128 up are ignored, here and in the similar tests below.
        if (n.radical >= 1 && n.radical <= 127) node->radical = n.radical - 1;
        if (n.implicitHydrogens != 2) node->implicitHydrogens = true;
        if (n.unsaturation >= 1 && n.unsaturation <= 127) node->unsaturatedBonds = n.unsaturation - 1;
        if (n.rxnChange >= 2 && n.rxnChange <= 127) node->rxnChange = true;
        if (n.substituents >= 1 && n.substituents <= 127) {
            // Values 2 and 9 both end as a restriction with value 0; the others are lowered by
            // two, so 5 becomes 3 and 1 becomes -1.
            if (n.substituents == 2 || n.substituents == 9) {
                node->substituentRestriction = 0x0423;
                node->substituentValue = 0;
            } else {
                node->substituentRestriction = 0x0436;
                node->substituentValue = static_cast<std::int8_t>(n.substituents - 2);
            }
        }
        // The mapping is not a plain offset: 3, 4 and 5 lose one, while 2 gives 0 and 6 gives 1.
        // Other values leave the node's own default.
        switch (n.ringBondCount) {
        case 2:
            node->ringBondCount = 0;
            break;
        case 3:
            node->ringBondCount = 2;
            break;
        case 4:
            node->ringBondCount = 3;
            break;
        case 5:
            node->ringBondCount = 4;
            break;
        case 6:
            node->ringBondCount = 1;
            break;
        default:
            break;
        }
        if (n.rxnStereo >= 1 && n.rxnStereo <= 127) node->rxnStereo = n.rxnStereo - 1;
        // Comes after the substituents on purpose of order: both write the same two fields, and
        // the free sites win when a node has both.
        if (n.freeSites >= 2 && n.freeSites <= 127) {
            node->substituentRestriction = 0x0423;
            node->substituentValue = static_cast<std::int8_t>(n.freeSites - 2);
        }
        if (n.abnormalValence != 0) node->abnormalValence = true;
    }

    void AddBond(const KrvBond& b) {
        if (b.style == 0xFF) return;
        auto* bond = new PLXBond(++id_);
        const KrvNode* first = NodeAt(b.first);
        const KrvNode* second = NodeAt(b.second);
        // The first end's group is enough: had the ends been in different groups, the constructor
        // would have dissolved both, and Place would fall back to the page.
        Place(bond, first ? first->group : 0);
        PLXNode* n1 = Exchange(first);
        PLXNode* n2 = Exchange(second);
        // An end outside the node list or of kind 0 has no exchange node; the bond is then still
        // added, but without ends.
        if (n1 && n2) {
            bond->beginNodeID = n1->GetID();
            bond->endNodeID = n2->GetID();
            bond->Connect(n1, n2);
        }
        SetPLXBondFromLegacy(*bond, b.type, b.style);
        SetColor(*bond, b.color);
        SetZ(*bond, b.z);
        if (b.topology != 0) bond->topology = b.topology;
        if (b.rxnParticipation != 0) bond->rxnParticipation = b.rxnParticipation;
    }

    void AddCircle(const KrvCircle& c) {
        auto* graphic = new PLXGraphic(++id_);
        page_.AddChild(graphic);
        graphic->graphicType = 4;
        graphic->ovalType = 1;
        // The circle's position is the top left corner of its box and size is both width and
        // height: x 100, y 200 and size 40 give a box from 100 to 140 across and 200 to 240 down.
        SetBox(*graphic, FixedRect(c.y, c.x, std::int64_t(c.y) + c.size, std::int64_t(c.x) + c.size));
    }

    void AddGraphic(const KrvGraphic& g) {
        auto* graphic = new PLXGraphic(++id_);
        Place(graphic, g.group);
        SetBox(*graphic, FixedRect(g.top, g.left, g.bottom, g.right));
        // A kind without a row of the table (V kinds reach 255, S kinds 65535) is a plain graphic of type 0.
        const KindRow row = g.kind < KindTable().size() ? KindTable()[g.kind] : KindRow{0, 0, 0, 0};
        graphic->graphicType = static_cast<std::uint32_t>(row.type);
        switch (row.type) {
        case 1:
        case 2:
            // For lines and arcs third packs two values: the low byte is the line type and the
            // quotient by 256 the arrow type. 513 gives line type 1 and arrow type 2; below 256
            // there is no arrow, and the arrow fields are left alone.
            graphic->lineType = static_cast<std::uint32_t>(row.third & 0xFF);
            if (row.type == 2) graphic->angularSize = static_cast<std::int16_t>(row.second);
            if (row.third >= 256) {
                graphic->arrowType = static_cast<std::uint32_t>(row.third / 256);
                graphic->headSize = static_cast<std::uint16_t>(row.fourth);
            }
            break;
        case 3:
            graphic->rectangleType = static_cast<std::uint32_t>(row.third);
            break;
        case 4:
            graphic->ovalType = static_cast<std::uint32_t>(row.third);
            break;
        case 5:
            graphic->orbitalType = static_cast<std::uint32_t>(row.third);
            break;
        case 6:
            graphic->bracketType = static_cast<std::uint32_t>(row.third);
            graphic->lipSize = static_cast<std::uint16_t>(row.fourth);
            break;
        case 7:
            graphic->symbolType = static_cast<std::uint32_t>(row.third);
            break;
        default:
            break;
        }
        SetColor(*graphic, g.color);
        SetZ(*graphic, g.z);
    }

    void AddCurve(const KrvCurve& c) {
        auto* curve = new PLXCurve(++id_);
        Place(curve, c.group);
        curve->curveType = c.type;
        for (const auto& p : c.points)
            curve->points.push_back({KrvFixed(p[0]), KrvFixed(p[1])});
        SetColor(*curve, c.color);
        SetZ(*curve, c.z);
    }

    // A text with an owner becomes a child of the owner's node and takes no position of its own; a
    // free text goes to its group or the page. Empty texts are dropped.
    void AddText(const KrvText& t) {
        if (t.text.empty()) return;
        PLXNode* owner = nullptr;
        if (t.owner) {
            owner = Exchange(t.owner);
            // The label of a node that was not carried (kind 0) has no node to sit on: it is left out.
            if (!owner) return;
        }
        auto* text = new PLXText(++id_);
        if (owner) {
            owner->AddChild(text);
            switch (t.owner->kind) {
            case 7:
                owner->labelDisplay = 1;
                break;
            case 8:
                owner->labelDisplay = 2;
                break;
            case 9:
                owner->labelDisplay = 3;
                break;
            case 13:
                owner->labelDisplay = 4;
                break;
            case 14:
                owner->labelDisplay = 5;
                break;
            case 15:
                owner->labelDisplay = 0;
                break;
            default:
                break;
            }
        } else {
            Place(text, t.group);
            text->SetPosition(KrvFixed(t.x), KrvFixed(t.y));
        }
        text->rotationAngle = Angle(t.rotation);
        // Unlike the lengths, the wrap width is not divided by 20: 100 becomes 6553600.
        text->wordWrapWidth = static_cast<std::int32_t>(std::int64_t(t.wrapWidth) * 65536);
        // Heights below 2 pass through unscaled, matching the reader, which also leaves them out
        // of its own scaling. A height of 240 becomes 786432.
        text->lineHeight = t.lineHeight < 2 ? t.lineHeight : KrvFixed(t.lineHeight);
        text->justification = t.justification;
        SetZ(*text, t.z);
        SetBox(*text, FixedRect(t.top, t.left, t.bottom, t.right));
        text->lineStarts = t.lineStarts;
        PLXString styled(t.text);
        // A font of -1, which the reader sets for a font it does not know, becomes 65535 here.
        for (const KrvStyleRun& r : t.runs)
            styled.runs.push_back({r.start, static_cast<std::uint16_t>(r.font), r.face, r.size, r.color});
        text->SetText(styled);
        // Remembered by address, so that Build's last pass over the node labels does not add the
        // same text twice.
        emitted_.insert(&t);
    }

    void AddPicture(const KrvPicture& p) {
        auto* object = new PLXEmbeddedObject(++id_);
        Place(object, p.group);
        SetBox(*object, FixedRect(p.rect[0], p.rect[1], p.rect[2], p.rect[3]));
        // For the S family data and embedded hold the same bytes; for the V family embedded is
        // what ScanPicture extracted from data, and may be empty.
        object->macPICT = p.data;
        object->windowsMetafile = p.embedded;
        SetZ(*object, p.z);
    }

    bool Emitted(const KrvText* text) const { return emitted_.count(text) != 0; }

private:
    const KrvNode* NodeAt(std::int16_t index) const {
        return index >= 0 && std::size_t(index) < pane_.nodes.size() ? pane_.nodes[std::size_t(index)].get()
                                                                     : nullptr;
    }
    std::int16_t NodeGroup(std::int16_t index, std::size_t) const {
        const KrvNode* node = NodeAt(index);
        return node ? node->group : 0;
    }
    PLXNode* Exchange(const KrvNode* node) const {
        if (!node) return nullptr;
        const auto it = nodes_.find(node);
        return it == nodes_.end() ? nullptr : it->second;
    }
    // The map entry stays, with a null pointer, so that Place sends the members to the page and a
    // second bond across the same group does not delete it again.
    void Dissolve(std::int16_t group) {
        if (group == 0) return;
        auto it = groups_.find(group);
        if (it == groups_.end() || !it->second) return;
        delete it->second;
        it->second = nullptr;
    }
    void Place(PLXObject* object, std::int16_t group) {
        const auto it = groups_.find(group);
        if (group != 0 && it != groups_.end() && it->second)
            it->second->AddChild(object);
        else
            page_.AddChild(object);
    }

    const KrvPage& pane_;
    PLXPage& page_;
    std::uint32_t& id_;
    std::map<std::int16_t, PLXGroup*> groups_; // null once dissolved
    std::map<const KrvNode*, PLXNode*> nodes_;
    std::set<const KrvText*> emitted_;
};

} // namespace

// Multiplying before dividing keeps the fraction: 20 gives 65536, and 1 gives 3276, cut from
// 3276.8.
std::int32_t KrvFixed(std::int64_t v) {
    return static_cast<std::int32_t>(v * 65536 / 20);
}

std::unique_ptr<PLXDocument> KrvDocumentBuilder::Build(const KrvReader& r) {
    std::uint32_t id = 0;
    auto document = std::make_unique<PLXDocument>(++id);
    // Versions are compared by character code, so digits come before capitals and capitals before
    // small letters: '9' < 'A' and 'Z' < 'a'.
    const auto v = static_cast<unsigned char>(r.Version());
    if (r.paneHeight != 0) {
        auto* grid = new PLXTemplateGrid(0);
        grid->paneHeight = KrvFixed(r.paneHeight);
        grid->numRows = r.rows;
        grid->numColumns = r.columns;
        grid->extent = {KrvFixed(r.gridX), KrvFixed(r.gridY)};
        document->AddChild(grid);
    }
    if (r.IsSFamily())
        document->boundingBox =
            FixedRect(r.boundingBox[0], r.boundingBox[1], r.boundingBox[2], r.boundingBox[3]);
    if (v >= 'I') {
        document->windowPosition = PLXPoint2D{KrvFixed(r.windowX), KrvFixed(r.windowY)};
        document->windowSize = PLXPoint2D{KrvFixed(r.windowWidth), KrvFixed(r.windowHeight)};
        document->magnification = static_cast<std::uint16_t>(r.magnification * 50);
    }
    document->windowIsZoomed = r.windowZoomed != 0;
    document->fractionalWidths = r.fractionalWidths != 0;
    document->labelStyle = {static_cast<std::uint16_t>(r.labelFont), r.labelFace, r.labelSize, 3};
    document->hasLabelStyle = true;
    document->captionStyle = {static_cast<std::uint16_t>(r.captionFont), r.captionFace, r.captionSize, 3};
    document->hasCaptionStyle = true;
    document->hashSpacing = KrvFixed(r.hashSpacing);
    document->marginWidth = KrvFixed(r.marginWidth);
    document->lineWidth = KrvFixed(r.lineWidth);
    document->boldWidth = KrvFixed(r.boldWidth);
    if (v >= 'C') document->bondLength = KrvFixed(r.bondLength);
    document->bondSpacing = static_cast<std::uint16_t>(r.bondSpacing * 10);
    document->chainAngle = Angle(r.chainAngle);
    document->captionJustification = r.captionJustification;
    if (v >= 'O')
        document->printMargins =
            FixedRect(r.printMargins[0], r.printMargins[1], r.printMargins[2], r.printMargins[3]);
    // The new document's own colour table is cleared only when the drawing brings one; otherwise
    // it stays as constructed.
    if (!r.colors.empty()) document->colorTable.colors.clear();
    for (const KrvColor& c : r.colors)
        document->colorTable.AddColor({c.red, c.green, c.blue});
    for (const auto& [fontID, name] : r.fonts)
        document->fontTable.fonts.push_back({static_cast<std::uint16_t>(fontID), 10000, name});
    document->printRecord = r.printRecord;
    document->hasPrintRecord = true;

    for (const auto& pane : r.panes) {
        auto* page = new PLXPage(++id);
        document->AddChild(page);
        KrvPageBuilder builder(*pane, *page, id);
        for (const auto& n : pane->nodes)
            builder.AddNode(*n);
        for (const KrvBond& b : pane->bonds)
            builder.AddBond(b);
        for (const KrvCircle& c : pane->circles)
            builder.AddCircle(c);
        for (const KrvGraphic& g : pane->graphics)
            builder.AddGraphic(g);
        for (const KrvCurve& c : pane->curves)
            builder.AddCurve(c);
        for (const auto& t : pane->texts)
            builder.AddText(*t);
        for (const KrvPicture& p : pane->pictures)
            builder.AddPicture(p);
        // A label that came with its node but never had a text record is not in the pane's texts.
        // It is added here, without style runs unless the reader gave it some.
        for (const auto& n : pane->nodes)
            if (n->labelText && !builder.Emitted(n->labelText.get())) builder.AddText(*n->labelText);
    }
    return document;
}

// Only ffBinaryError is translated; other exceptions pass through unchanged. The reader parses the
// whole stream in its constructor, so a damaged drawing fails before any document is built.
std::unique_ptr<PLXDocument> ImportLegacyDrawing(std::istream& stream, char) {
    try {
        const KrvReader reader(stream);
        return KrvDocumentBuilder::Build(reader);
    } catch (const ffBinaryError& e) {
        throw std::runtime_error(std::string("Problem reading the .krv drawing: ") + e.what());
    }
}
