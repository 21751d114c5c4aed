/*
 * Parses a legacy binary drawing from a stream, entirely within the constructor, and leaves the
 * result in the reader's fields and panes. The tag at the head selects the V or the S family, and
 * its version character then decides which fields are present, how wide they are and how they are
 * scaled. The stream is read strictly forward, so the order of the reads is the file format, and a
 * field left out would shift everything behind it. V lists mostly carry a count, S lists mostly
 * end at a marker value. Fonts arrive after the texts that use them, so runs are checked against
 * them only at the end.
 */
#include "conversions/KrvReader.h"

#include <algorithm>
#include <sstream>

namespace {

// Used when the drawing has no record of its own. The V family replaces it from version '4' on,
// with a block of the same 120 bytes; the S family keeps it.
const unsigned char kDefaultPrintRecord[120] = {
    0xFF, 0xFF, 0x00, 0x00, 0x02, 0xD0, 0x02, 0xD0, 0x00, 0x00, 0x00, 0x00, 0x1C, 0x80, 0x15,
    0x90, 0xFE, 0xC8, 0xFE, 0xD4, 0x1D, 0xB8, 0x16, 0xBC, 0x03, 0x67, 0x05, 0x28, 0x03, 0xFC,
    0x00, 0x02, 0x00, 0x00, 0x02, 0xD0, 0x02, 0xD0, 0x00, 0x00, 0x00, 0x00, 0x1C, 0x80, 0x15,
    0x90, 0x00, 0x01, 0x00, 0x00, 0x00, 0x64, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x01, 0x01,
    0x00, 0x00, 0x00, 0x01, 0x27, 0x0F, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x19, 0x01, 0x90, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// The id under which the reader itself enters "Symbol" into fonts when a text holds code 3, so
// that the runs it makes have a font to refer to.
constexpr std::int16_t kSymbolFont = 12345;

// The cast cuts toward zero: 7 gives 5 and -7 gives -5.
std::int16_t Scale08(std::int16_t v) {
    return static_cast<std::int16_t>(static_cast<int>(v * 0.8));
}
std::uint16_t Scale08(std::uint16_t v) {
    return static_cast<std::uint16_t>(static_cast<unsigned>(v * 0.8));
}
// Exchanges the two bytes, 0x1234 to 0x3412, for words that were read before the byte order was
// known.
std::uint16_t Swap(std::uint16_t v) {
    return static_cast<std::uint16_t>((v >> 8) | (v << 8));
}

// An index into a list of `size` entries, from an outside value.
bool InList(long index, std::size_t size) {
    return index >= 0 && static_cast<std::size_t>(index) < size;
}

} // namespace

// A V tag is two bytes long and an S tag four, so the tag is read in steps. If the stream opens
// with DVRK, two more bytes are skipped and the next four are the tag.
KrvReader::KrvReader(std::istream& stream) : in_(stream) {
    SetDefaults();
    std::string t = ReadBlock(2);
    if (t == "DV") {
        t += ReadBlock(2);
        if (t == "DVRK") {
            Skip(2);
            t = ReadBlock(4);
        }
    } else if (t == "ST") {
        t += ReadBlock(2);
    } else if (t[0] != 'V' && t[1] == 'R') {
        // An S tag stored backwards, such as 3RTS, shows its R as the second byte; it is turned
        // round below into STR3.
        t += ReadBlock(2);
    }
    if (t.size() == 4 && t.compare(1, 3, "RTS") == 0) {
        std::reverse(t.begin(), t.end());
    } else if (t.size() >= 4 && t.compare(0, 3, "STR") == 0 && t.back() == '2') {
        // ReadSFamily works out the byte order from words that exist only from version '3' on, so
        // for STR2 it has to be settled here.
        littleEndian = true;
    }
    tag = t;
    if (!IsKnownVersionTag(tag)) throw ffBinaryError("That does not appear to be a .krv file.");
    if (tag[0] == 'V')
        ReadVFamily();
    else if (tag[0] == 'S')
        ReadSFamily();
}

bool KrvReader::IsKnownVersionTag(const std::string& t) {
    // A V tag runs from '1' to 'a' without 'R' and 'S'. The tests for 'R' and later in the V
    // readers therefore first hold at 'T'.
    if (t.size() == 2) {
        const auto c = static_cast<unsigned char>(t[1]);
        return t[0] == 'V' && c >= 0x31 && c <= 0x61 && c != 'R' && c != 'S';
    }
    if (t.size() != 4) return false;
    const auto c = static_cast<unsigned char>(t[3]);
    return t.compare(0, 3, "STR") == 0 || c <= 0x5A || c >= 0x80;
}

void KrvReader::SetDefaults() {
    printRecord.assign(reinterpret_cast<const char*>(kDefaultPrintRecord), sizeof kDefaultPrintRecord);
    littleEndian = false;
}

std::uint8_t KrvReader::ReadByte() {
    // The result is compared with eof as an int before it is narrowed; a data byte of 0xFF would
    // otherwise look like the end of the stream.
    const int c = in_.get();
    if (c == std::char_traits<char>::eof()) throw ffBinaryError("Unexpected end of file.");
    return static_cast<std::uint8_t>(c);
}

std::uint16_t KrvReader::ReadInt16() {
    // Declarators are initialized from left to right, so a is the first byte in the stream. The
    // bytes 12 34 give 0x1234, or 0x3412 when little endian.
    const std::uint16_t a = ReadByte(), b = ReadByte();
    return littleEndian ? static_cast<std::uint16_t>(a | (b << 8)) : static_cast<std::uint16_t>((a << 8) | b);
}

std::uint32_t KrvReader::Read32() {
    const std::uint32_t a = ReadInt16(), b = ReadInt16();
    // The order of the two words follows the byte order too: 00 01 00 02 gives 0x00010002, or
    // 0x02000100 when little endian.
    return littleEndian ? (a | (b << 16)) : ((a << 16) | b);
}

// Returns exactly n bytes or throws; for n of 0 the stream is not touched.
std::string KrvReader::ReadBlock(std::size_t n) {
    std::string out;
    // Read in slices so that a huge length in a short stream fails before it allocates much.
    while (out.size() < n) {
        const std::size_t part = std::min<std::size_t>(n - out.size(), 65536);
        const std::size_t at = out.size();
        out.resize(at + part);
        in_.read(out.data() + at, static_cast<std::streamsize>(part));
        if (static_cast<std::size_t>(in_.gcount()) != part) throw ffBinaryError("Unexpected end of file.");
    }
    return out;
}

// Reads instead of seeking, so that skipping past the end throws like any other read.
void KrvReader::Skip(std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        ReadByte();
}

// Version 'a' alone stores the number of groups, and a group above it is turned into 0, which
// means none.
std::int16_t KrvReader::GroupV(KrvPage& page) {
    std::int16_t g = I16();
    if (Version() == 'a' && g > page.groupCount) g = 0;
    return g;
}

// Panes come first and the settings after them, so nothing read inside a pane can rely on the font
// table, the label style or the line widths. Work that needs them waits for the two calls at the
// end.
void KrvReader::ReadVFamily() {
    const auto v = static_cast<unsigned char>(Version());
    if (v >= 'R') {
        paneHeight = ReadInt16();
        if (paneHeight != 0) {
            rows = ReadInt16();
            columns = ReadInt16();
            gridX = ReadInt16();
            gridY = ReadInt16();
        }
    }
    const std::size_t count = std::size_t(rows) * columns;
    for (std::size_t i = 0; i < count; ++i) {
        panes.push_back(std::make_unique<KrvPage>());
        ReadPanesV(*panes.back());
    }
    if (v >= 'J') ReadFontTable();
    if (v >= '4') {
        printRecord = ReadBlock(120);
        if (v >= '6' && v < 'A') Skip(4);
    } else {
        Skip(4);
    }
    if (v >= 'O')
        for (auto& m : printMargins)
            m = I16();
    // Pictures stand behind all panes but belong to them in turn, one list per pane. Their
    // stacking orders were already read with the pane and wait in pictureZ.
    if (v >= 'B')
        for (auto& pane : panes)
            ReadPictures(*pane);
    if (v >= 'R') ReadColorTable();
    if (v >= 'C') bondLength = ReadInt16();
    boldWidth = ReadInt16();
    const std::int16_t lf = I16();
    if (Has(lf)) labelFont = lf;
    // Both bits of 0x60 are forced on; RestyleLabel takes the two together as the sign to start in
    // formula mode.
    labelFace = ReadByte() | 0x60;
    labelSize = ReadInt16();
    // Sizes before version 'a' are multiplied by 20: 10 becomes 200.
    if (v < 'a') labelSize = static_cast<std::uint16_t>(labelSize * 20);
    if (v >= 'F') chainAngle = ReadInt16();
    const std::int16_t cf = I16();
    if (Has(cf)) captionFont = cf;
    captionFace = ReadByte();
    captionSize = ReadInt16();
    if (v < 'a') captionSize = static_cast<std::uint16_t>(captionSize * 20);
    if (v >= '2') {
        lineWidth = ReadInt16();
        if (v >= '3' && v < 'A') lineWidth = Scale08(lineWidth);
        // Has to precede the bold default below, which is four times this width: with both widths
        // 0 the results are 20 and 80.
        if (lineWidth == 0) lineWidth = 20;
    }
    if (v >= '3' && v < 'A') boldWidth = Scale08(boldWidth);
    if (boldWidth == 0) boldWidth = static_cast<std::uint16_t>(4 * lineWidth);
    if (v >= 'H') {
        bondSpacing = ReadInt16();
        marginWidth = ReadInt16();
        fractionalWidths = ReadByte();
    }
    if (v >= 'X') windowZoomed = ReadByte();
    // Older versions have no hash spacing, and it is derived from the line width: 20 gives 54.
    if (v >= 'Q')
        hashSpacing = ReadInt16();
    else
        hashSpacing = static_cast<std::uint16_t>(static_cast<unsigned>(lineWidth * 2.7));
    if (v >= 'I') {
        windowY = I16();
        windowX = I16();
        windowHeight = ReadInt16();
        windowWidth = ReadInt16();
        if (v >= 'X') {
            ReadInt16();
            magnification = ReadInt16();
        }
    }
    // Runs are checked before restyling, because restyling throws away a label's runs and builds
    // new ones from the label font, face and size read above.
    CheckRunFonts();
    if (v <= 'V') RestyleLabels();
}

void KrvReader::ReadPanesV(KrvPage& page) {
    const auto v = static_cast<unsigned char>(Version());
    // Needed before anything else in the pane, since GroupV compares each group with it.
    if (v == 'a') page.groupCount = I16();
    ReadNodesV(page);
    ReadBondsV(page);
    if (v <= 'J') {
        const std::int16_t n = I16();
        for (std::int16_t i = 0; i < n; ++i) {
            // A circle names the node it belongs to and copies its position, which ReadNodesV has
            // already scaled. With an index that is not accepted the circle keeps its initial
            // position, but its size is still read, to stay in step with the stream.
            const std::int16_t index = I16();
            KrvCircle c;
            c.size = I16();
            if (index > 0 && static_cast<std::size_t>(index) < page.nodes.size()) {
                c.x = page.nodes[std::size_t(index)]->x;
                c.y = page.nodes[std::size_t(index)]->y;
            }
            page.circles.push_back(c);
        }
    }
    std::vector<bool> bonded(page.nodes.size(), false);
    for (const KrvBond& b : page.bonds) {
        // Bonds of type 0, among them those of style 0xFF, do not count as bonds of a node.
        if (b.type == 0) continue;
        if (InList(b.first, bonded.size())) bonded[std::size_t(b.first)] = true;
        if (InList(b.second, bonded.size())) bonded[std::size_t(b.second)] = true;
    }
    for (std::size_t i = 0; i < page.nodes.size(); ++i) {
        KrvNode& node = *page.nodes[i];
        // Settles which nodes are carried on. A node of kind 0 that has a bond becomes kind 7, so
        // that the bond finds its end; one with neither label nor bond becomes kind 0, which the
        // document builder leaves out.
        if (node.kind == 0 && bonded[i])
            node.kind = 7;
        else if (node.label.empty() && !bonded[i])
            node.kind = 0;
    }
    const std::int16_t crossings = I16();
    for (std::int16_t i = 0; i < crossings; ++i) {
        KrvCrossing c;
        c.a = I16();
        c.b = I16();
        ApplyCrossing(page, c);
    }
    if (v >= '5') {
        const std::int16_t n = I16();
        for (std::int16_t i = 0; i < n; ++i) {
            KrvGraphic g;
            if (v < 'D') Skip(1);
            g.kind = ReadByte();
            g.top = I16();
            g.left = I16();
            g.bottom = I16();
            g.right = I16();
            if (v >= 'K') g.group = GroupV(page);
            // Up to version '6' the kinds above 5 are numbered one higher: 7 becomes 6 and 6
            // becomes 5, while 5 stays.
            if (g.kind > 5 && v <= '6') --g.kind;
            if (v <= 'V' && (g.kind == 61 || g.kind == 74)) {
                std::swap(g.top, g.bottom);
                std::swap(g.left, g.right);
            }
            if (v < 'A') {
                g.top = Scale08(g.top);
                g.left = Scale08(g.left);
                g.bottom = Scale08(g.bottom);
                g.right = Scale08(g.right);
            }
            // A box shrunk to a point gets a height of 240. This comes after the scaling, which
            // can itself make two corners meet: 0 and 1 both scale to 0.
            if (g.top == g.bottom && g.left == g.right) g.bottom = static_cast<std::int16_t>(g.bottom + 240);
            page.graphics.push_back(g);
        }
    }
    if (v >= 'L') {
        std::int16_t c = I16();
        // A negative count announces nine bytes to pass over, followed by another count; this may
        // repeat.
        while (c < 0) {
            Skip(9);
            c = I16();
        }
        for (std::int16_t i = 0; i < c; ++i) {
            KrvCurve curve;
            const std::uint16_t p = ReadInt16();
            curve.group = GroupV(page);
            if (v >= 'O') curve.type = ReadByte();
            for (std::uint16_t k = 0; k < p; ++k) {
                // y precedes x in the stream, while a point is stored with x first, so y is read
                // on its own beforehand.
                const std::int16_t y = I16();
                curve.points.push_back({I16(), y});
            }
            page.curves.push_back(std::move(curve));
        }
    }
    ReadTextsV(page);
    if (v >= 'T') {
        // The colours stand in this order of lists in the stream. ReadColorRuns reads nothing for
        // an empty list, so a changed order would misread the rest.
        ReadColorRuns(page.nodes, [](auto& n) -> std::uint16_t& { return n->color; });
        ReadColorRuns(page.bonds, [](auto& b) -> std::uint16_t& { return b.color; });
        ReadColorRuns(page.graphics, [](auto& g) -> std::uint16_t& { return g.color; });
        ReadColorRuns(page.curves, [](auto& c) -> std::uint16_t& { return c.color; });
    }
    if (v >= 'W') {
        // The place in this list is the stacking order: the third entry gets z 2. Each entry names
        // a record by kind and index, and one that names no record is ignored. Pictures have not
        // been read yet, so their orders are collected for ReadPictures, which pairs them in
        // sequence.
        const std::int16_t n = I16();
        for (std::int16_t k = 0; k < n; ++k) {
            const std::uint8_t kind = ReadByte();
            Skip(1);
            const std::uint16_t index = ReadInt16();
            const auto z = static_cast<std::uint16_t>(k);
            if (kind == 0 && index < page.nodes.size())
                page.nodes[index]->z = z;
            else if (kind == 1 && index < page.bonds.size())
                page.bonds[index].z = z;
            else if (kind == 3 && index < page.graphics.size())
                page.graphics[index].z = z;
            else if (kind == 4 && index < page.curves.size())
                page.curves[index].z = z;
            else if (kind == 5 && index < page.texts.size())
                page.texts[index]->z = z;
            else if (kind == 6)
                page.pictureZ.push_back(z);
        }
    }
}

// Nodes are stored by column: all positions, then all kinds, all groups and all labels. The list
// is therefore filled first and completed in later passes. Nodes are held by pointer, so the owner
// pointers of their texts stay valid when the list grows.
void KrvReader::ReadNodesV(KrvPage& page) {
    const auto v = static_cast<unsigned char>(Version());
    const std::int16_t n = I16();
    for (std::int16_t i = 0; i < n; ++i) {
        auto node = std::make_unique<KrvNode>();
        node->y = I16();
        node->x = I16();
        page.nodes.push_back(std::move(node));
    }
    for (auto& node : page.nodes)
        node->kind = v >= 'D' ? ReadByte() : static_cast<std::uint8_t>(ReadInt16());
    if (v >= 'K')
        for (auto& node : page.nodes)
            node->group = GroupV(page);
    if (v >= 'Z') {
        const std::int16_t m = I16();
        for (std::int16_t i = 0; i < m; ++i) {
            KrvNode scratch;
            const std::uint16_t index = ReadInt16();
            // A record for a node that does not exist still has to be consumed; its values go into
            // a scratch node and are lost with it.
            KrvNode& node = index < page.nodes.size() ? *page.nodes[index] : scratch;
            ReadNodeAttributes(node);
            if (v == 'a') {
                node.freeSites = ReadByte();
                node.abnormalValence = ReadByte();
            }
        }
    }
    for (auto& node : page.nodes) {
        node->label = ReadBlock(ReadByte());
        // This label text has no runs and is not in the page's text list. A text record for the
        // node replaces it later; without one it stays as it is.
        if (!node->label.empty()) {
            node->labelText = std::make_shared<KrvText>();
            node->labelText->owner = node.get();
            node->labelText->text = node->label;
        } else if (node->kind != 0 && node->kind != 10 && node->kind != 11 && node->kind != 16) {
            node->kind = 1;
        }
        if (v >= '3' && v < 'A') {
            node->x = Scale08(node->x);
            node->y = Scale08(node->y);
        }
    }
}

// Corrects a bond after reading, or throws. A bond of style 0xFF is turned into type 0 but kept in
// the list, because crossings, attributes and colours refer to bonds by index.
void KrvReader::CheckBond(KrvPage& page, KrvBond& bond) {
    if (bond.style == 0xFF) {
        bond.type = 0;
        return;
    }
    // Type 0 passes unchecked, so the ends of such a bond may lie outside the node list and later
    // code must test them.
    if (bond.type == 0) return;
    if (!InList(bond.first, page.nodes.size()) || !InList(bond.second, page.nodes.size()))
        throw ffBinaryError("A bond was attached to a nonexistant atom.");
    const auto v = static_cast<unsigned char>(Version());
    if (IsVFamily() && v < '7' && bond.type == 1 && bond.style == 9) bond.style = 12;
    // Comes before the style test, so a bond of an unknown type is held to the style range 1 to 17
    // like any bond of type 1.
    if (bond.type > 3) bond.type = 1;
    if (bond.type == 1 && (bond.style < 1 || bond.style > 17))
        throw ffBinaryError("An unexpected bond type was found in this .krv file.");
    // Before version '9' styles of type 2 whose low two bits are not both 0 are raised by seven: 1
    // becomes 8 and 6 becomes 13, while 4 stays.
    if (v < '9' && bond.type == 2 && (bond.style & 3) != 0)
        bond.style = static_cast<std::uint8_t>(bond.style + 7);
}

// After this the bond a has at least the order of b: with orders 3 and 8 the two are exchanged. A
// crossing with an index outside the bond list is dropped.
void KrvReader::ApplyCrossing(KrvPage& page, KrvCrossing c) {
    if (!InList(c.a, page.bonds.size()) || !InList(c.b, page.bonds.size())) return;
    KrvBond& a = page.bonds[std::size_t(c.a)];
    KrvBond& b = page.bonds[std::size_t(c.b)];
    if (a.z < b.z) std::swap(a.z, b.z);
    page.crossings.push_back(c);
}

void KrvReader::ReadBondsV(KrvPage& page) {
    const std::int16_t n = I16();
    for (std::int16_t i = 0; i < n; ++i) {
        KrvBond b;
        b.first = I16();
        b.second = I16();
        b.type = ReadByte();
        b.style = ReadByte();
        CheckBond(page, b);
        page.bonds.push_back(b);
    }
    if (static_cast<unsigned char>(Version()) >= 'Z') {
        const std::int16_t m = I16();
        for (std::int16_t i = 0; i < m; ++i) {
            // These records are sparse, each naming its bond by index. The two bytes are read
            // before the index is tested, so an unknown index does not upset the stream.
            const std::uint16_t index = ReadInt16();
            const std::uint8_t topology = ReadByte(), rxn = ReadByte();
            if (index < page.bonds.size()) {
                page.bonds[index].topology = topology;
                page.bonds[index].rxnParticipation = rxn;
            }
        }
    }
}

// Reads count runs in one of two layouts: the old one takes 20 bytes per run, of which 12 are
// skipped, the newer one 10. Only the newer one holds a colour.
void KrvReader::ReadRuns(KrvText& text, std::size_t count, bool old, bool sFamily) {
    const auto v = static_cast<unsigned char>(Version());
    for (std::size_t i = 0; i < count; ++i) {
        KrvStyleRun run;
        if (old) {
            Skip(2);
            run.start = ReadInt16();
            Skip(4);
            run.font = I16();
            run.face = ReadByte();
            Skip(1);
            run.size = static_cast<std::uint16_t>(I16() * 20);
            Skip(6);
        } else {
            run.start = ReadInt16();
            run.font = I16();
            run.face = ReadByte();
            Skip(1);
            run.size = ReadInt16();
            // S sizes are always multiplied by 20. V sizes before version 'a' are multiplied only
            // below 200: 12 becomes 240, while a stored 240 is left as it is.
            if (sFamily)
                run.size = static_cast<std::uint16_t>(run.size * 20);
            else if (v < 'a' && run.size < 200)
                run.size = static_cast<std::uint16_t>(run.size * 20);
            run.color = ReadInt16();
            if (!sFamily && run.color < 3) run.color = 3;
        }
        text.runs.push_back(run);
    }
}

// A text record's start: with the top bit set and the complement a node index, the node's label (of the
// label's length L); else a free text of c characters.
std::shared_ptr<KrvText> KrvReader::StartText(KrvPage& page, std::uint16_t c, std::size_t& L) {
    auto text = std::make_shared<KrvText>();
    const std::uint16_t complement = static_cast<std::uint16_t>(~c);
    L = c;
    if ((c & 0x8000) && complement < page.nodes.size()) {
        text->owner = page.nodes[complement].get();
        text->text = text->owner->label;
        L = text->owner->label.size();
    }
    return text;
}

void KrvReader::ReadTextsV(KrvPage& page) {
    const auto v = static_cast<unsigned char>(Version());
    for (;;) {
        const std::uint16_t c = ReadInt16();
        // A length of 0 ends the list, so a free text always has at least one character.
        if (c == 0) break;
        std::size_t L = 0;
        auto text = StartText(page, c, L);
        KrvNode* const owner = text->owner;
        if (v >= 'K') text->group = GroupV(page);
        if (v >= 'M') text->rotation = I16();
        if (v >= 'R') {
            text->wrapWidth = I16();
            text->lineHeight = I16();
            // 0 and 1 are kept as they are; from 2 up the height is multiplied by 20, so 2 becomes
            // 40.
            if (v < 'a' && text->lineHeight >= 2)
                text->lineHeight = static_cast<std::int16_t>(text->lineHeight * 20);
        }
        if (v >= 'E') {
            text->y = I16();
            text->x = I16();
            text->justification = static_cast<std::int8_t>(ReadByte());
            if (v >= 'Y') {
                text->top = I16();
                text->left = I16();
                text->bottom = I16();
                text->right = I16();
                // A box without width or height is stored as four zeros: left 50 and right 50 is
                // enough to clear it.
                if (text->left >= text->right || text->top >= text->bottom)
                    text->top = text->left = text->bottom = text->right = 0;
                ReadLineStarts(*text, L);
            }
            ReadRuns(*text, ReadInt16(), v < 'V', false);
            // The characters of a free text follow its runs; a label already has its own from the
            // node.
            if (!owner) text->text = ReadBlock(L);
        } else {
            ReadOldText(page, *text, L, owner == nullptr);
        }
        // Runs that start at or behind the end of the text style nothing and are dropped; with L
        // of 0 none remains.
        std::erase_if(text->runs, [L](const KrvStyleRun& r) { return r.start >= L; });
        AdoptText(page, owner, std::move(text));
    }
}

// A text joins the text list; a node's label replaces the label text the node had, which is dropped.
void KrvReader::AdoptText(KrvPage& page, KrvNode* owner, std::shared_ptr<KrvText> text) {
    if (owner) {
        // The old label text may already be in the list if the node had an earlier record. It is
        // removed, so that a node has one label there. The copy into labelText has to come before
        // the move below, which empties text.
        if (owner->labelText) std::erase(page.texts, owner->labelText);
        owner->labelText = text;
    }
    page.texts.push_back(std::move(text));
}

// Versions before 'E' store a box and a single style instead of an origin and runs. The origin is
// worked out from the box, and the run list from the codes inside the text.
void KrvReader::ReadOldText(KrvPage&, KrvText& text, std::size_t length, bool free) {
    text.top = I16();
    text.left = I16();
    text.bottom = I16();
    text.right = I16();
    KrvStyleRun run;
    run.font = I16();
    run.face = ReadByte();
    text.justification = static_cast<std::int8_t>(ReadByte());
    run.size = static_cast<std::uint16_t>(ReadByte() * 20);
    if (free) text.text = ReadBlock(length);
    if (length > 0) text.runs.push_back(run);
    // A label whose node has no label text has no run; its origin then takes the size 0.
    const double size = text.runs.empty() ? 0.0 : text.runs.front().size;
    // The origin lies two thirds of the text size below the top: top 100 and size 240 give 260.
    text.y = static_cast<std::int16_t>(static_cast<long>(text.top + 2.0 * size / 3.0));
    // The justification picks the edge the text hangs from: with left 100 and right 200, x is 200
    // for -1, 100 for 0 and 150 for 1.
    if (text.justification == -1)
        text.x = text.right;
    else if (text.justification == 0)
        text.x = text.left;
    else if (text.justification == 1)
        text.x = static_cast<std::int16_t>((text.left + text.right) / 2);
    else
        text.x = 0;
    // Done last, because codes 6 and 7 can change the size of the first run, and y above is taken
    // from the size as read.
    ApplyInlineCodes(text);
}

void KrvReader::ApplyInlineCodes(KrvText& text) {
    if (text.runs.empty()) {
        // No run to restyle: the codes are only dropped.
        std::erase_if(text.text, [](char ch) { return static_cast<unsigned char>(ch) < 13; });
        return;
    }
    // Here p counts the characters kept so far and current is the run being changed. With a plain
    // face, H, code 2, 2, code 1, O gives the text H2O and runs at 0, 1 and 2: the middle one has
    // bit 0x20, and the last has lost it again.
    std::size_t current = 0, p = 0;
    std::string out;
    for (std::size_t i = 0; i < text.text.size(); ++i) {
        const auto ch = static_cast<unsigned char>(text.text[i]);
        if (ch >= 13) {
            out += static_cast<char>(ch);
            ++p;
            continue;
        }
        // A code starts a new run only when characters were kept since the last one began; several
        // codes in a row change the same run.
        if (text.runs[current].start != p) {
            KrvStyleRun copy = text.runs[current];
            copy.start = static_cast<std::uint16_t>(p);
            text.runs.insert(text.runs.begin() + std::ptrdiff_t(current) + 1, copy);
            ++current;
        }
        KrvStyleRun& run = text.runs[current];
        switch (ch) {
        case 1:
            // Codes 1 and 2 are opposites: each first takes back the other's bit, and sets its own
            // only if the other's was not there.
            run.face = (run.face & 0x20) ? (run.face & ~0x20u) : (run.face | 0x40u);
            break;
        case 2:
            run.face = (run.face & 0x40) ? (run.face & ~0x40u) : (run.face | 0x20u);
            break;
        // The symbol font covers one character: the current run takes it, and a copy with the old
        // font starts one character later. The insert may move the vector's contents, so run must
        // not be used after it.
        case 3: {
            fonts[kSymbolFont] = "Symbol";
            KrvStyleRun copy = run;
            run.font = kSymbolFont;
            copy.start = static_cast<std::uint16_t>(copy.start + 1);
            text.runs.insert(text.runs.begin() + std::ptrdiff_t(current) + 1, copy);
            ++current;
            break;
        }
        case 4:
            run.face ^= 1;
            break;
        case 5:
            run.face ^= 2;
            break;
        case 6:
            run.size = static_cast<std::uint16_t>(run.size + 20);
            break;
        case 7:
            run.size = static_cast<std::uint16_t>(run.size - 20);
            break;
        default:
            break;
        }
    }
    text.text = out;
    // Runs that start past the cut text (a code 3 as the last character) are not kept.
    std::erase_if(text.runs, [&](const KrvStyleRun& r) { return r.start >= out.size() && r.start != 0; });
}

// The nine bytes of an attribute record that both families share, after its attribute word.
void KrvReader::ReadNodeAttributes(KrvNode& node) {
    node.attributes = I16();
    node.charge = static_cast<std::int8_t>(ReadByte());
    // The order of this list is the order of the bytes in the file.
    std::uint8_t* const fields[] = {&node.radical,       &node.implicitHydrogens, &node.unsaturation,
                                    &node.spare,         &node.rxnChange,         &node.substituents,
                                    &node.ringBondCount, &node.rxnStereo};
    for (std::uint8_t* field : fields)
        *field = ReadByte();
}

// The line starts of a text of L characters: L closes a list that is empty or ends in 0.
void KrvReader::ReadLineStarts(KrvText& text, std::size_t L) {
    // For a text of 12 characters, the list 5, 0 becomes 5, 12 and an empty list becomes 12.
    const std::int16_t n = I16();
    for (std::int16_t i = 0; i < n; ++i)
        text.lineStarts.push_back(ReadInt16());
    if (text.lineStarts.empty())
        text.lineStarts.push_back(static_cast<std::uint16_t>(L));
    else if (text.lineStarts.back() == 0)
        text.lineStarts.back() = static_cast<std::uint16_t>(L);
}

KrvColor KrvReader::ReadColor() {
    KrvColor c;
    c.red = ReadInt16();
    c.green = ReadInt16();
    c.blue = ReadInt16();
    return c;
}

void KrvReader::ReadFontTable() {
    const std::int16_t count = I16();
    for (std::int16_t i = 0; i < count; ++i) {
        const auto id = static_cast<std::int16_t>(ReadInt16());
        const std::uint8_t length = ReadByte();
        std::string name = ReadBlock(length);
        // S names are padded to an even total including the length byte: a name of 6 characters
        // takes 7 bytes and one more is skipped, a name of 5 needs none.
        if (IsSFamily() && length % 2 == 0) Skip(1);
        fonts[id] = std::move(name);
    }
}

void KrvReader::ReadColorTable() {
    const std::int16_t count = I16();
    // Without colours of its own the drawing gets none of the fixed entries either, which leaves
    // the list as it was.
    if (count <= 0) return;
    colors.push_back({0, 0, 0});
    colors.push_back({0xFFFF, 0xFFFF, 0xFFFF});
    if (IsSFamily()) colors.push_back({0xFFFF, 0xFFFF, 0xFFFF});
    for (std::int16_t i = 0; i < count; ++i) {
        colors.push_back(ReadColor());
    }
}

// Reads pairs of a colour index and an end position; each colours the items from where the last
// pair stopped up to, but not including, its end. For five items, (4, 2) and (5, -1) give the
// first two colour 4 and the others 5. The callback returns a reference to the colour field, which
// lets lists of pointers and of values share the code.
template <class List, class Colour> void KrvReader::ReadColorRuns(List& list, Colour colour) {
    const std::size_t n = list.size();
    // An empty list has no pairs in the stream at all, not even a closing one.
    if (n == 0) return;
    std::size_t at = 0;
    for (;;) {
        std::uint16_t index = ReadInt16();
        if (index < 3) index = 3;
        const std::int16_t end = I16();
        const std::size_t limit = end == -1 ? n : std::min<std::size_t>(end < 0 ? 0 : std::size_t(end), n);
        for (; at < limit; ++at)
            colour(list[at]) = index;
        // Only -1 ends the list, even if every item already has its colour, since the pairs left
        // must still be read.
        if (end == -1) break;
    }
}

void KrvReader::ReadPictures(KrvPage& page) {
    const auto v = static_cast<unsigned char>(Version());
    const bool vFamily = IsVFamily();
    for (;;) {
        std::uint32_t length;
        // The V family has a 32-bit length from version 'P' on. The S family has one from version
        // '8' on, but compares the first word alone with the end marker, before the second is
        // read.
        if (vFamily && v >= 'P') {
            length = Read32();
            if (length == 0xFFFFFFFFu) break;
        } else {
            const std::uint16_t first = ReadInt16();
            if (first == 0xFFFF) break;
            length = first;
            if (!vFamily && v >= '8') {
                const std::uint32_t second = ReadInt16();
                length = littleEndian ? (first | (second << 16)) : ((std::uint32_t(first) << 16) | second);
            }
        }
        KrvPicture picture;
        if (vFamily && v >= 'K') picture.group = GroupV(page);
        for (auto& r : picture.rect)
            r = I16();
        if (!vFamily) {
            if (v >= '4') picture.group = I16();
            if (v >= 'C') picture.z = ReadInt16();
        }
        if (vFamily && v >= 'U') Skip(4);
        // A picture without data is still added, so that the pairing with the stacking orders
        // below does not slip.
        if (length != 0) {
            picture.data = ReadBlock(length);
            if (!vFamily) {
                picture.embedded = picture.data;
                // S data are padded to an even length.
                if (length % 2) Skip(1);
            } else {
                ScanPicture(picture);
            }
        }
        page.pictures.push_back(std::move(picture));
    }
    // Pairs the orders saved by ReadPanesV with the pictures by position; surplus entries on
    // either side are ignored.
    for (std::size_t i = 0; i < page.pictures.size() && i < page.pictureZ.size(); ++i)
        page.pictures[i].z = page.pictureZ[i];
}

// Walks the records of a V picture from byte 40 and joins the pieces of a drawing embedded in
// them. When the data end early, or at record 0x00FF, the pieces found so far are kept; at an
// unknown record they are discarded, because its length is not known and the walk cannot go on.
void KrvReader::ScanPicture(KrvPicture& picture) {
    const std::string& d = picture.data;
    std::size_t at = 40;
    auto u16 = [&](std::uint16_t& out) {
        if (at + 2 > d.size()) return false;
        const auto a = static_cast<unsigned char>(d[at]), b = static_cast<unsigned char>(d[at + 1]);
        out = littleEndian ? static_cast<std::uint16_t>(a | (b << 8))
                           : static_cast<std::uint16_t>((a << 8) | b);
        at += 2;
        return true;
    };
    auto skip = [&](std::size_t n) {
        if (at + n > d.size()) return false;
        at += n;
        return true;
    };
    if (at > d.size()) return;
    for (;;) {
        std::uint16_t op = 0;
        if (!u16(op)) return;
        if (op == 0x0001) {
            if (!skip(10)) return;
        } else if (op == 0x0030) {
            if (!skip(8)) return;
        } else if (op == 0x0007) {
            if (!skip(4)) return;
        } else if (op == 0x00FF) {
            return;
        } else if (op == 0x00A1) {
            std::uint16_t kind = 0, size = 0;
            if (!u16(kind) || !u16(size)) return;
            if (kind == 498) {
                if (!skip(size)) return;
            } else if (kind == 100) {
                // The signature and marker take six bytes of the size. Testing it here keeps the
                // unsigned size - 6 below from wrapping; a size of 106 leaves 100 bytes of
                // drawing.
                if (size < 6 || at + 4 > d.size()) return;
                const std::string signature = d.substr(at, 4);
                at += 4;
                std::uint16_t marker = 0;
                if (!u16(marker)) return;
                // The first piece must carry marker 0x8000 and each later one 0x8001; whether
                // something has been collected tells which one is due. A piece out of order voids
                // the whole drawing.
                const bool ok = (signature == "KRVD" || signature == "DVRK") &&
                                ((marker == 0x8000 && picture.embedded.empty()) ||
                                 (marker == 0x8001 && !picture.embedded.empty()));
                if (!ok) {
                    picture.embedded.clear();
                    return;
                }
                if (at + (size - 6u) > d.size()) return;
                picture.embedded.append(d, at, size - 6u);
                at += size - 6u;
            } else {
                picture.embedded.clear();
                return;
            }
        } else {
            picture.embedded.clear();
            return;
        }
    }
}

// Reads the S layout: settings first, then the lists of a single page, then fonts and colours.
// Labels need the nodes, and text records need the labels, whose lengths they use.
void KrvReader::ReadSFamily() {
    const auto v = static_cast<unsigned char>(Version());
    for (auto& b : boundingBox)
        b = I16();
    if (v >= '3') {
        std::uint16_t six[6];
        for (auto& s : six)
            s = ReadInt16();
        // The last word serves as the test of byte order. A bond spacing of 18 read the wrong way
        // round is 4608, so a value above 100 means little endian. The words already read are
        // swapped here; later reads follow the flag.
        if (six[5] > 100) {
            littleEndian = true;
            for (auto& s : six)
                s = Swap(s);
            for (auto& b : boundingBox)
                b = static_cast<std::int16_t>(Swap(static_cast<std::uint16_t>(b)));
        }
        labelFont = static_cast<std::int16_t>(six[0]);
        labelSize = six[1];
        captionFont = static_cast<std::int16_t>(six[2]);
        captionSize = six[3];
        chainAngle = six[4];
        bondSpacing = six[5];
        if (v < 'I') {
            labelSize = static_cast<std::uint16_t>(labelSize * 20);
            captionSize = static_cast<std::uint16_t>(captionSize * 20);
        }
        marginWidth = ReadInt16();
        bondLength = ReadInt16();
        boldWidth = ReadInt16();
        lineWidth = ReadInt16();
        ReadInt16();
        captionJustification = ReadByte();
        fractionalWidths = ReadByte();
        labelFace = ReadByte() | 0x60;
        captionFace = ReadByte();
        if (v >= 'C')
            hashSpacing = ReadInt16();
        else
            hashSpacing = static_cast<std::uint16_t>(static_cast<unsigned>(lineWidth * 2.7));
        if (v >= 'H') {
            colors.push_back({0, 0, 0});
            colors.push_back({0xFFFF, 0xFFFF, 0xFFFF});
            for (int k = 0; k < 2; ++k) {
                colors.push_back(ReadColor());
            }
        }
    }
    panes.push_back(std::make_unique<KrvPage>());
    KrvPage& page = *panes.back();
    ReadPictures(page);
    // From version '9' on the colours of graphics, curves, nodes and bonds follow each list
    // directly.
    const bool runs = v >= '9';
    for (;;) { // graphics
        const std::uint16_t kind = ReadInt16();
        if (kind == 0xFFFF) break;
        KrvGraphic g;
        g.kind = kind;
        Skip(2);
        g.top = I16();
        g.left = I16();
        g.bottom = I16();
        g.right = I16();
        if (v <= 'C' && (kind == 61 || kind == 74)) {
            std::swap(g.top, g.bottom);
            std::swap(g.left, g.right);
        }
        if (v >= '4') g.group = I16();
        if (v >= 'C') g.z = ReadInt16();
        page.graphics.push_back(g);
    }
    if (runs) ReadColorRuns(page.graphics, [](auto& g) -> std::uint16_t& { return g.color; });
    if (v >= '5') {
        for (;;) {
            const std::uint16_t p = ReadInt16();
            if (p == 0xFFFF) break;
            KrvCurve curve;
            curve.group = I16();
            if (v >= 'a' && curve.group > page.groupCount) curve.group = 0;
            if (v >= 'C') curve.z = ReadInt16();
            if (v >= '8') curve.type = static_cast<std::uint8_t>(ReadInt16());
            for (std::uint16_t k = 0; k < p; ++k) {
                const std::int16_t y = I16();
                curve.points.push_back({I16(), y});
            }
            // Old curves are closed off by two points; a curve of fewer than three points has none to
            // extend from and is kept as read.
            auto& pts = curve.points;
            // The added points mirror a neighbour: last (100, 100) with (90, 80) before it gives
            // (110, 120). The four points are copied first, because push_back may move the
            // vector's contents.
            if (v <= '6' && pts.size() >= 3) {
                const auto last = pts[pts.size() - 1], before = pts[pts.size() - 2];
                const auto second = pts[1], third = pts[2];
                pts.push_back({static_cast<std::int16_t>(2 * last[0] - before[0]),
                               static_cast<std::int16_t>(2 * last[1] - before[1])});
                pts.push_back({static_cast<std::int16_t>(2 * second[0] - third[0]),
                               static_cast<std::int16_t>(2 * second[1] - third[1])});
            }
            page.curves.push_back(std::move(curve));
        }
        if (runs) ReadColorRuns(page.curves, [](auto& c) -> std::uint16_t& { return c.color; });
    }
    for (;;) { // nodes
        const std::int16_t y = I16();
        // The marker stands in place of y, so x is not read for it.
        if (y == -1) break;
        auto node = std::make_unique<KrvNode>();
        node->y = y;
        node->x = I16();
        if (v >= '4') node->group = I16();
        if (v >= 'C') node->z = ReadInt16();
        page.nodes.push_back(std::move(node));
    }
    if (v >= 'I') {
        for (;;) {
            const std::int16_t index = I16();
            if (index < 0) break;
            KrvNode scratch;
            KrvNode& node = InList(index, page.nodes.size()) ? *page.nodes[std::size_t(index)] : scratch;
            ReadNodeAttributes(node);
            const std::uint8_t last = ReadByte();
            // One byte holds both values: 13 gives 1 here and free sites of 3.
            node.abnormalValence = last & 3;
            node.freeSites = last >> 2;
        }
    }
    if (runs) ReadColorRuns(page.nodes, [](auto& n) -> std::uint16_t& { return n->color; });
    for (;;) { // bonds
        const std::int16_t first = I16();
        if (first == -1) break;
        KrvBond b;
        b.first = first;
        b.second = I16();
        b.type = ReadByte();
        b.style = ReadByte();
        if (v >= 'J') {
            b.spare1 = ReadByte();
            b.spare2 = ReadByte();
        }
        if (v >= 'C') b.z = ReadInt16();
        // Needs the complete node list, since it throws for a bond whose ends are not in it.
        CheckBond(page, b);
        page.bonds.push_back(b);
    }
    if (v >= 'I') {
        for (;;) {
            const std::int16_t index = I16();
            if (index < 0) break;
            const std::uint8_t topology = ReadByte(), rxn = ReadByte();
            if (InList(index, page.bonds.size())) {
                page.bonds[std::size_t(index)].topology = topology;
                page.bonds[std::size_t(index)].rxnParticipation = rxn;
            }
        }
    }
    if (runs) ReadColorRuns(page.bonds, [](auto& b) -> std::uint16_t& { return b.color; });
    for (;;) { // crossings
        KrvCrossing c;
        c.a = I16();
        // The end marker has no second index, so it is tested before b is read.
        if (c.a == -1) break;
        c.b = I16();
        ApplyCrossing(page, c);
    }
    if (v <= '3') {
        for (;;) {
            const std::int16_t index = I16();
            if (index < 0) break;
            KrvCircle c;
            c.size = I16();
            if (InList(index, page.nodes.size())) {
                c.x = page.nodes[std::size_t(index)]->x;
                c.y = page.nodes[std::size_t(index)]->y;
            }
            page.circles.push_back(c);
        }
    }
    for (;;) { // labels
        const std::int16_t index = I16();
        if (index < 0) break;
        KrvNode scratch;
        KrvNode& node = InList(index, page.nodes.size()) ? *page.nodes[std::size_t(index)] : scratch;
        // In this family the kind comes with the label record, not with the node.
        node.kind = ReadByte();
        const std::uint8_t length = ReadByte();
        node.label = ReadBlock(length);
        if (length % 2) Skip(1);
        if (!node.label.empty()) {
            node.labelText = std::make_shared<KrvText>();
            // The scratch node dies at the end of this pass, so no text may keep a pointer to it.
            node.labelText->owner = &node == &scratch ? nullptr : &node;
            node.labelText->text = node.label;
        } else if (node.kind != 0 && node.kind != 10 && node.kind != 11 && node.kind != 16) {
            node.kind = 1;
        }
    }
    ReadTextsS(page);
    if (v >= 'F') ReadFontTable();
    if (v >= 'E') ReadColorTable();
    CheckRunFonts();
}

void KrvReader::ReadTextsS(KrvPage& page) {
    const auto v = static_cast<unsigned char>(Version());
    for (;;) {
        const std::uint16_t c = ReadInt16();
        // Before version 'D' a word with the top bit set also ends the list, so it is never taken
        // for a node's label.
        if (c == 0 || (v < 'D' && (c & 0x8000))) break;
        std::size_t L = 0;
        auto text = StartText(page, c, L);
        KrvNode* const owner = text->owner;
        Skip(2);
        // A negative number of runs counts as none; without the limit it would turn into a huge
        // size.
        ReadRuns(*text, static_cast<std::size_t>(std::max<std::int16_t>(I16(), 0)), v < 'B', true);
        text->y = I16();
        text->x = I16();
        text->justification = static_cast<std::int8_t>(ReadInt16() & 0xFF);
        if (v >= '4') text->group = I16();
        if (v >= 'C') text->z = ReadInt16();
        if (v >= '6') text->rotation = I16();
        if (v >= '9') text->wrapWidth = I16();
        if (v >= 'A') {
            text->lineHeight = I16();
            if (v < 'I' && text->lineHeight >= 2)
                text->lineHeight = static_cast<std::int16_t>(text->lineHeight * 20);
        }
        if (v >= 'G') {
            text->top = I16();
            text->left = I16();
            text->bottom = I16();
            text->right = I16();
            ReadLineStarts(*text, L);
        }
        if (!owner) {
            text->text = ReadBlock(L);
            if (L % 2) Skip(1);
        }
        std::erase_if(text->runs, [L](const KrvStyleRun& r) { return r.start >= L; });
        AdoptText(page, owner, std::move(text));
    }
}

// Replaces fonts the drawing does not define by -1. It must follow the font table. A label may be
// reached through both its node and the text list, which does no harm, as a second check changes
// nothing.
void KrvReader::CheckRunFonts() {
    auto check = [&](KrvText* text) {
        if (!text) return;
        for (KrvStyleRun& run : text->runs)
            if (!Has(run.font)) run.font = -1;
    };
    for (auto& pane : panes) {
        for (auto& node : pane->nodes)
            check(node->labelText.get());
        for (auto& text : pane->texts)
            check(text.get());
    }
}

// A label can be both a node's label text and an entry of the text list. The done list keeps it
// from being restyled twice, which would find its codes already removed and lose the styles made
// from them.
void KrvReader::RestyleLabels() {
    for (auto& pane : panes) {
        std::vector<const KrvText*> done;
        auto restyle = [&](KrvText& text) {
            if (std::find(done.begin(), done.end(), &text) != done.end()) return;
            done.push_back(&text);
            RestyleLabel(*text.owner, text);
        };
        for (auto& node : pane->nodes)
            if (node->labelText) restyle(*node->labelText);
        for (auto& text : pane->texts)
            if (text->owner) restyle(*text);
    }
}

// Works in two steps: the node's kind sets the justification and, for kinds 13 and 14, the line
// breaks; then the runs are discarded and rebuilt from the label style and the codes in the text.
void KrvReader::RestyleLabel(KrvNode& node, KrvText& text) {
    std::string& s = text.text;
    switch (node.kind) {
    case 7:
        text.justification = 0;
        break;
    case 8:
        text.justification = 1;
        break;
    case 9:
        text.justification = -1;
        break;
    case 13:
        text.justification = 0;
        // Lines start at capitals and are put in reverse order: CH2O becomes O, H2, C, each
        // followed by a line break. Anything before the first capital comes last. A label that
        // already has line breaks keeps its order.
        if (s.find('\r') == std::string::npos) {
            std::vector<std::string> pieces;
            std::string lead;
            for (char ch : s) {
                if (ch >= 'A' && ch <= 'Z')
                    pieces.emplace_back(1, ch);
                else if (pieces.empty())
                    lead += ch;
                else
                    pieces.back() += ch;
            }
            std::string out;
            for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
                out += *it + '\r';
            s = out + lead;
        }
        break;
    // Puts each capital after the first character on a new line, so CH2O reads C, H2, O downward.
    // The kind then becomes 7, which is what the document builder sees.
    case 14: {
        node.kind = 7;
        text.justification = 0;
        std::string out;
        for (std::size_t i = 0; i < s.size(); ++i) {
            if (i > 0 && s[i] >= 'A' && s[i] <= 'Z') out += '\r';
            out += s[i];
        }
        s = out;
        break;
    }
    default:
        break;
    }
    bool formula = (labelFace & 0x60) == 0x60;
    KrvStyleRun style;
    style.start = 0;
    style.font = labelFont;
    style.face = labelFace;
    style.size = labelSize;
    style.color = node.color;
    text.runs.assign(1, style);
    // Sets the current style from position p on, keeping the runs sorted with one run per
    // position: a run that starts at p is overwritten, otherwise a new one goes in before the
    // first later run.
    auto applyAt = [&](std::size_t p) {
        style.start = static_cast<std::uint16_t>(p);
        for (auto it = text.runs.begin(); it != text.runs.end(); ++it) {
            if (it->start == p) {
                *it = style;
                return;
            }
            if (it->start > p) {
                text.runs.insert(it, style);
                return;
            }
        }
        text.runs.push_back(style);
    };
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto ch = static_cast<unsigned char>(s[i]);
        if (ch >= 32 || ch == 13 || ch >= 0x80) {
            out += static_cast<char>(ch);
            continue;
        }
        // The script bits to return to when a raised or lowered stretch ends: both in formula
        // mode, neither outside it.
        const std::uint16_t base = formula ? 0x60 : 0;
        const std::uint16_t bits = style.face & 0x60;
        switch (ch) {
        case 1:
            // From 0x60, code 2 leaves 0x20 and a following code 1 brings back 0x60; without that
            // code 2, code 1 leaves 0x40. Code 2 mirrors this.
            style.face = bits == 0x20 ? static_cast<std::uint16_t>((style.face & ~0x60u) | base)
                                      : static_cast<std::uint16_t>((style.face & ~0x20u) | 0x40u);
            break;
        case 2:
            style.face = bits == 0x40 ? static_cast<std::uint16_t>((style.face & ~0x60u) | base)
                                      : static_cast<std::uint16_t>((style.face & ~0x40u) | 0x20u);
            break;
        case 3:
            // The next character alone is in the Symbol font; a code 3 as the last byte has none to take.
            fonts[kSymbolFont] = "Symbol";
            {
                KrvStyleRun symbol = style;
                symbol.font = kSymbolFont;
                const KrvStyleRun keep = style;
                style = symbol;
                applyAt(out.size());
                style = keep;
            }
            // The character is copied here, past the test for codes, so that applyAt after the
            // switch restores the old style right behind it.
            if (i + 1 < s.size()) out += s[++i];
            break;
        case 4:
            style.face ^= 1;
            break;
        case 5:
            style.face ^= 2;
            break;
        case 6: {
            // The step grows with the size, counted in units of 20 from 81 up and in units of 1
            // below. Size 240 is 12 units and rises by 2 to 280; 480 is 24 units and rises by 4 to
            // 560.
            const unsigned u = style.size < 81 ? 1 : 20;
            const unsigned m = std::max(style.size / u, 2u);
            unsigned e = 1;
            for (unsigned w = m / 10; w != 0; w /= 2)
                e *= 2;
            style.size = static_cast<std::uint16_t>(u * (m + e));
            break;
        }
        case 7: {
            const unsigned u = style.size < 81 ? 1 : 20;
            // The counterpart of code 6: 280 is 14 units and falls by 2 to 240, 560 is 28 and
            // falls by 4 to 480. The floor of 3 units keeps the result at 2 or more.
            const unsigned m = std::max(style.size / u, 3u);
            unsigned d;
            if (m < 10)
                d = 1;
            else if (m <= 19)
                d = m < 12 ? 1 : 2;
            else {
                unsigned w = m / 10, limit = 6, step = 1;
                while (w != 0) {
                    w /= 2;
                    limit *= 2;
                    step *= 2;
                }
                // Just above a change of step the smaller one applies: 20 units fall by 2 to 18,
                // the size from which code 6 rises to 20.
                d = m < limit ? step / 2 : step;
            }
            style.size = static_cast<std::uint16_t>(u * (m - d));
            break;
        }
        case 11:
            // Within a raised or lowered stretch only the mode changes; the face follows when the
            // stretch ends and returns to base.
            formula = !formula;
            if (bits == 0)
                style.face |= 0x60;
            else if (bits == 0x60)
                style.face &= static_cast<std::uint16_t>(~0x60u);
            break;
        default:
            break;
        }
        applyAt(out.size());
    }
    s = out;
    // A code at the end of the label leaves a run with no characters, which is dropped. The run at
    // 0 stays even when the label is empty.
    std::erase_if(text.runs, [&](const KrvStyleRun& r) { return r.start > 0 && r.start >= out.size(); });
}
