// Spectra: attributes of a new spectrum, the unscaled and scaled point forms, points read back from pieces
// of character data, the scale derived from binary points, and damaged or extreme data.
#include <cmath>
#include <limits>

#include "AnnotationTestSupport.h"
#include "exchange/annotation/PLXSpectrum.h"

using namespace annotest;
using plxtest::Bytes;

namespace {

std::string Content(const PLXSpectrum& s) {
    std::ostringstream out;
    s.XMLWriteContent(out);
    return out.str();
}

std::string PointFrames(std::initializer_list<double> points, bool withScale = false, double scale = 0) {
    Bytes b;
    if (withScale) {
        b.Attr(0x0A89, 8);
        b.data.append(reinterpret_cast<const char*>(&scale), 8);
    }
    b.Attr(0x0A86, static_cast<std::uint16_t>(8 * points.size()));
    for (double p : points)
        b.data.append(reinterpret_cast<const char*>(&p), 8);
    return b.data;
}

TEST(AnnotationSpectrumTest, NewSpectrum) {
    auto spectrum = Make<PLXSpectrum>();
    EXPECT_EQ(Attrs(*spectrum), A("XSpacing", "0") + A("XLow", "0") + A("XType", "Unknown") +
                                    A("YType", "Unknown") + A("Class", "Unknown"));
    double zero = 0;
    const std::string z(reinterpret_cast<const char*>(&zero), 8);
    EXPECT_EQ(Frames(*spectrum),
              std::string("\x80\x0A\x08\x00", 4) + z + std::string("\x81\x0A\x08\x00", 4) + z);
    EXPECT_EQ(Element(*spectrum), "<spectrum\r\n" + Attrs(*spectrum) + "></spectrum>");
}

TEST(AnnotationSpectrumTest, EightDigitXValuesSixDigitY) {
    auto spectrum = Make<PLXSpectrum>();
    spectrum->xSpacing = 1.0 / 3.0;
    spectrum->yLow = 1.0 / 3.0;
    const std::string attrs = Attrs(*spectrum);
    EXPECT_NE(attrs.find(A("XSpacing", "0.33333333")), std::string::npos);
    EXPECT_NE(attrs.find(A("YLow", "0.333333")), std::string::npos);
}

TEST(AnnotationSpectrumTest, PointForms) {
    struct Case {
        std::vector<double> points;
        double yLow, yScale;
        std::string content;
    };
    std::vector<double> nine = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::vector<double> twenty;
    std::string scaled16, scaled4;
    for (int i = 0; i < 20; ++i) {
        twenty.push_back(100 + 2.0 * i);
        std::string& line = i < 16 ? scaled16 : scaled4;
        line += (line.empty() ? "" : " ") + std::to_string(i);
    }
    const Case cases[] = {
        {{1.5, 2.5, 4}, 0, 0, "\r\n1.5 2.5 4"},
        {nine, 0, 0, "\r\n1 2 3 4 5 6 7 8\r\n9"},
        {{3, 4}, 1, 1, "\r\n2 3"}, // a scale of 1 is the unscaled form, offset by y low
        {twenty, 100, 2, scaled16 + "\r\n" + scaled4 + "\r\n"},
    };
    for (const Case& c : cases) {
        auto spectrum = Make<PLXSpectrum>(1);
        spectrum->dataPoints = c.points;
        spectrum->yLow = c.yLow;
        spectrum->yScale = c.yScale;
        EXPECT_EQ(Content(*spectrum), c.content);
        auto doc = DocumentWith(std::move(spectrum));
        auto back = ReadXML(WriteXML(*doc));
        ASSERT_TRUE(back);
        EXPECT_EQ(FirstChild<PLXSpectrum>(*back)->dataPoints, c.points) << c.content;
    }
}

TEST(AnnotationSpectrumTest, PointsSplitAcrossPieces) {
    auto spectrum = Make<PLXSpectrum>();
    spectrum->XMLCharacterData("12.5 1");
    spectrum->XMLCharacterData("3.75 8");
    spectrum->FinishReading();
    EXPECT_EQ(spectrum->dataPoints, (std::vector<double>{12.5, 13.75, 8}));

    // Pieces without blanks wait for the rest; an attribute read in between drops what is pending.
    auto pieces = Make<PLXSpectrum>();
    for (const char* piece : {"\n1", "0", "0", " 2", "00 3"})
        pieces->XMLCharacterData(piece);
    pieces->FinishReading();
    EXPECT_EQ(pieces->dataPoints, (std::vector<double>{100, 200, 3}));
    auto dropped = Make<PLXSpectrum>();
    dropped->XMLCharacterData("5 6");
    dropped->XMLReadAttribute(0x0A82, "Hertz");
    dropped->FinishReading();
    EXPECT_EQ(dropped->dataPoints, (std::vector<double>{5}));

    // Text that is not a number ends the parse of its piece; later pieces still count.
    auto bad = Make<PLXSpectrum>();
    bad->XMLCharacterData("1 2 x 3 ");
    bad->XMLCharacterData("4 ");
    bad->FinishReading();
    EXPECT_EQ(bad->dataPoints, (std::vector<double>{1, 2, 4}));
}

TEST(AnnotationSpectrumTest, BinaryPointsDeriveTheScale) {
    auto derived = Read<PLXSpectrum>(PointFrames({10, 30, 20}));
    EXPECT_EQ(derived->dataPoints, (std::vector<double>{10, 30, 20}));
    EXPECT_EQ(derived->yLow, 10);
    EXPECT_DOUBLE_EQ(derived->yScale, 0.002);

    auto given = Read<PLXSpectrum>(PointFrames({10, 30}, true, 0.5));
    EXPECT_EQ(given->yScale, 0.5);
    EXPECT_EQ(given->yLow, 0);

    // Fewer than eight bytes hold no point: nothing is derived from points that are not there.
    Bytes shortPoints;
    shortPoints.Attr(0x0A86, 4).U32(0x12345678).Attr(0x0A82, 2).U16(3);
    auto none = Read<PLXSpectrum>(shortPoints.data);
    EXPECT_TRUE(none->dataPoints.empty());
    EXPECT_EQ(none->yLow, 0);
    EXPECT_EQ(none->yScale, 0);
    EXPECT_EQ(none->xType, 3);
    EXPECT_EQ(Frames(*none).find(std::string("\x86\x0A", 2)), std::string::npos);

    // A partial point at the end is skipped; the next attribute reads.
    Bytes partial;
    double p = 7;
    partial.Attr(0x0A86, 11).Raw(std::string(reinterpret_cast<const char*>(&p), 8)).Raw("abc");
    partial.Attr(0x0A87, 2).U16(6);
    auto rest = Read<PLXSpectrum>(partial.data);
    EXPECT_EQ(rest->dataPoints, (std::vector<double>{7}));
    EXPECT_EQ(rest->spectrumClass, 6);
}

TEST(AnnotationSpectrumTest, LongPointListsAndExtremeValues) {
    auto spectrum = Make<PLXSpectrum>();
    for (int i = 0; i < 9000; ++i)
        spectrum->dataPoints.push_back(i); // 72000 bytes
    const std::string frames = Frames(*spectrum);
    EXPECT_NE(frames.find(std::string("\x86\x0A\xFF\xFF\x40\x19\x01\x00", 8)), std::string::npos);
    EXPECT_EQ(Read<PLXSpectrum>(frames)->dataPoints.size(), 9000u);

    // Points that no integer holds are written saturated or as 0, never as an undefined conversion.
    auto extreme = Make<PLXSpectrum>();
    extreme->yScale = 1e-300;
    extreme->dataPoints = {std::numeric_limits<double>::quiet_NaN(), 1e300, -1e300};
    EXPECT_EQ(Content(*extreme), "0 9223372036854775807 -9223372036854775808\r\n");
}

TEST(AnnotationSpectrumTest, RepresentsSurviveTheXMLForm) {
    auto spectrum = Make<PLXSpectrum>(2);
    spectrum->AddRepresent(5, 0x0421);
    spectrum->dataPoints = {1, 2};
    auto doc = DocumentWith(std::move(spectrum));
    const std::string xml = WriteXML(*doc);
    if (HaveXmllint()) {
        EXPECT_EQ(XmllintErrors(xml), "");
    }
    auto back = ReadXML(xml);
    ASSERT_TRUE(back);
    const PLXSpectrum* read = FirstChild<PLXSpectrum>(*back);
    EXPECT_EQ(read->represents, (std::vector<PLXRepresentEntry>{{5, 0x0421}}));
    EXPECT_EQ(read->dataPoints, (std::vector<double>{1, 2}));
}

TEST(AnnotationSpectrumTest, IncompleteElementsInventNothing) {
    // A "represent" without one of its parts adds nothing; short point lists count missing numbers as 0;
    // an "s" outside every object has nobody to take it and is dropped.
    const std::string xml =
        "<?xml version=\"1.0\"?><PLXML><spectrum id=\"3\" p=\"2\">"
        "<represent object=\"5\"/><represent attribute=\"Charge\"/><represent/> 1 2</spectrum></PLXML>";
    auto doc = ReadXML(xml);
    ASSERT_TRUE(doc);
    const PLXSpectrum* read = FirstChild<PLXSpectrum>(*doc);
    ASSERT_TRUE(read);
    EXPECT_TRUE(read->represents.empty());
    EXPECT_EQ(read->position, (PLXPoint2D{2 << 16, 0}));
    EXPECT_EQ(read->dataPoints, (std::vector<double>{1, 2}));

    PLXMLParser parser;
    const std::string lone = "<s font=\"3\">text</s>";
    EXPECT_TRUE(parser.ParseBuffer(lone.data(), lone.size(), true));
    EXPECT_FALSE(parser.TakeDocument());
}

} // namespace
