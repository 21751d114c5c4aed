// The reader of the older 2D drawing program's binary format (".krv"), read only. It decodes the whole
// drawing into plain records and normalises the values of old format versions; KrvDocumentBuilder turns
// the records into an exchange document. It does no chemistry.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "formats/sketch/ffBinaryError.h"

struct KrvColor {
    std::uint16_t red = 0, green = 0, blue = 0;
};

// The font number has the same signed 16-bit type as the keys of KrvReader::fonts, so it can be
// handed to Has() unchanged. The bit pattern 0xFFFF read through I16() gives the same -1 as the
// default.
struct KrvStyleRun {
    std::uint16_t start = 0;
    std::int16_t font = -1;
    std::uint16_t face = 0;
    std::uint16_t size = 0;
    std::uint16_t color = 3;
};

struct KrvNode;

struct KrvText {
    std::int16_t group = 0;
    // A plain back pointer: the page owns the node through KrvPage::nodes, and the node may share
    // this text through labelText. A shared pointer in this direction too would form a cycle that
    // is never freed. It must not be followed once the node is gone.
    KrvNode* owner = nullptr; // null for free texts
    std::int16_t rotation = 0, wrapWidth = 0, lineHeight = 0;
    std::int16_t x = 0, y = 0;
    std::int8_t justification = 0;
    std::int16_t top = 0, left = 0, bottom = 0, right = 0;
    std::vector<std::uint16_t> lineStarts;
    std::vector<KrvStyleRun> runs;
    std::string text;
    std::uint16_t z = 0;
};

struct KrvNode {
    std::int16_t x = 0, y = 0;
    std::uint8_t kind = 1;
    std::int16_t group = 0;
    std::string label;
    std::shared_ptr<KrvText> labelText; // shared with the text list when read there
    std::uint16_t color = 3, z = 0;
    std::int16_t attributes = 0;
    std::int8_t charge = 0;
    std::uint8_t radical = 0, implicitHydrogens = 2, unsaturation = 0, spare = 0, rxnChange = 0,
                 substituents = 0, ringBondCount = 0, rxnStereo = 0, freeSites = 0, abnormalValence = 0;
};

struct KrvBond {
    std::int16_t first = 0, second = 0;
    std::uint8_t type = 0, style = 0, spare1 = 0xFF, spare2 = 0xFF;
    std::uint16_t color = 3, z = 0;
    std::uint8_t topology = 0, rxnParticipation = 0;
};

struct KrvCircle {
    std::int16_t x = 0, y = 0, size = 0;
};

struct KrvCrossing {
    std::int16_t a = 0, b = 0;
};

// The box starts with top, so its vertical value comes first, while the points of a KrvCurve put x
// first.
struct KrvGraphic {
    std::uint16_t kind = 0;
    std::int16_t top = 0, left = 0, bottom = 0, right = 0;
    std::int16_t group = 0;
    std::uint16_t color = 3, z = 0;
};

struct KrvCurve {
    std::int16_t group = 0;
    std::uint8_t type = 0;
    std::vector<std::array<std::int16_t, 2>> points; // x, y
    std::uint16_t color = 3, z = 0;
};

struct KrvPicture {
    std::int16_t group = 0;
    std::uint16_t z = 0;
    std::int16_t rect[4] = {0, 0, 0, 0}; // in file order
    std::string data, embedded;
};

// A page cannot be copied, because its nodes have a single owner. KrvReader::panes holds pages by
// pointer, so a KrvPage& stays valid while more panes are added.
struct KrvPage {
    // Held by pointer so that a node keeps its address when the list grows, since KrvText::owner
    // points straight at it. Removing a node leaves such a pointer dangling.
    std::vector<std::unique_ptr<KrvNode>> nodes;
    std::vector<KrvBond> bonds;
    std::vector<KrvCircle> circles;
    std::vector<KrvCrossing> crossings;
    std::vector<KrvGraphic> graphics;
    std::vector<KrvCurve> curves;
    std::vector<std::shared_ptr<KrvText>> texts; // free texts and label texts, in file order
    std::vector<KrvPicture> pictures;
    std::int16_t groupCount = 0;
    std::vector<std::uint16_t> pictureZ; // picture z-orders queued by the z-order list
};

// All results are public fields, and the initial values below stand until something is read over
// them. If the constructor throws, no reader object exists, so a part-read drawing cannot be
// reached through one.
class KrvReader {
public:
    // Reads the whole drawing from the stream (positioned at the version tag or a "DVRK" block). Throws
    // ffBinaryError; the stream is left behind the last byte read.
    explicit KrvReader(std::istream& stream);

    static bool IsKnownVersionTag(const std::string& tag);

    // Gives the last character, not a number: a tag ending in 3 yields '3', which is 51 in ASCII,
    // so compare it with character literals. An empty tag yields 0 here and makes both family
    // tests below false.
    char Version() const { return tag.empty() ? 0 : tag.back(); }
    bool IsVFamily() const { return !tag.empty() && tag[0] == 'V'; }
    bool IsSFamily() const { return !tag.empty() && tag[0] == 'S'; }

    std::string tag;
    bool littleEndian = false;
    std::int16_t boundingBox[4] = {0, 0, 0, 0};
    std::uint16_t paneHeight = 0, rows = 1, columns = 1, gridX = 0, gridY = 0;
    std::string printRecord;
    std::int16_t printMargins[4] = {0, 0, 0, 0};
    std::uint16_t bondLength = 600, boldWidth = 80;
    std::int16_t labelFont = 3, captionFont = 3;
    std::uint8_t labelFace = 96, captionFace = 0;
    std::uint16_t labelSize = 200, captionSize = 240, chainAngle = 120, lineWidth = 20, bondSpacing = 12,
                  marginWidth = 40;
    std::uint8_t fractionalWidths = 0, windowZoomed = 0;
    std::uint16_t hashSpacing = 54;
    std::int16_t windowY = 0, windowX = 0;
    std::uint16_t windowHeight = 0, windowWidth = 0, magnification = 20;
    std::uint8_t captionJustification = 0;
    // A map and not a vector, so font numbers may have gaps or be negative.
    std::map<std::int16_t, std::string> fonts;
    std::vector<KrvColor> colors;
    std::vector<std::unique_ptr<KrvPage>> panes;

    std::uint8_t ReadByte();
    std::uint16_t ReadInt16();

private:
    // Keeps the 16 bits and reads them as signed: 0xFFFF becomes -1 and 0x8000 becomes -32768.
    std::int16_t I16() { return static_cast<std::int16_t>(ReadInt16()); }
    void Skip(std::size_t n);
    std::string ReadBlock(std::size_t n);
    std::uint32_t Read32();
    void SetDefaults();
    void ReadVFamily();
    void ReadSFamily();
    void ReadPanesV(KrvPage& page);
    void ReadNodesV(KrvPage& page);
    void ReadBondsV(KrvPage& page);
    void CheckBond(KrvPage& page, KrvBond& bond);
    void ApplyCrossing(KrvPage& page, KrvCrossing crossing);
    // L is taken by reference, so the call can change the caller's length; c is passed by value.
    std::shared_ptr<KrvText> StartText(KrvPage& page, std::uint16_t c, std::size_t& L);
    void ReadTextsV(KrvPage& page);
    void ReadTextsS(KrvPage& page);
    void ReadRuns(KrvText& text, std::size_t count, bool old, bool sFamily);
    void AdoptText(KrvPage& page, KrvNode* owner, std::shared_ptr<KrvText> text);
    void ReadOldText(KrvPage& page, KrvText& text, std::size_t length, bool free);
    void ApplyInlineCodes(KrvText& text);
    void ReadNodeAttributes(KrvNode& node);
    void ReadLineStarts(KrvText& text, std::size_t L);
    KrvColor ReadColor();
    void ReadFontTable();
    void ReadColorTable();
    template <class List, class Colour> void ReadColorRuns(List& list, Colour colour);
    void ReadPictures(KrvPage& page);
    void ScanPicture(KrvPicture& picture);
    void RestyleLabels();
    void RestyleLabel(KrvNode& node, KrvText& text);
    std::int16_t GroupV(KrvPage& page);
    void CheckRunFonts();
    // Asks with count() because fonts[font] would insert an empty name for an unknown number, and
    // could not be used in a const method.
    bool Has(std::int16_t font) const { return fonts.count(font) != 0; }

    // Borrowed, not owned: the stream must still exist for a later ReadByte or ReadInt16. Being a
    // reference, it also keeps a reader from being assigned to.
    std::istream& in_;
};
