// The binary exchange form: header, frames, byte order, typed reads, bounds on everything the data declares,
// truncated input and failing output.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "ExchangeTestSupport.h"
#include "compat/fs/Fs.h"
#include "exchange/base/PLXGraphicObject.h"
#include "exchange/base/PLXObjectFactory.h"
#include "platform/FileIO.h"
#include "tests/support/Budget.h"

using plxtest::Bytes;

namespace {

// Returns the message of the exception that reading throws, or an empty string when nothing is
// thrown. A read that yields a null document without throwing therefore also gives an empty
// string.
std::string RunError(const std::string& bytes) {
    try {
        plxtest::ReadBinary(bytes);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// A document with objects and attributes of every kind: texts, styles, switches, tables, properties,
// graphic children with positions and represents, unknown attributes and an unknown object.
std::unique_ptr<PLXDocument> RichDocument() {
    // The ID is not zero so that the round trip can show that the root's ID is written but not
    // read back.
    auto doc = std::make_unique<PLXDocument>(77);
    doc->creationProgram.text = "Veranth";
    doc->name.text = "name";
    doc->name.runs.push_back({0, 3, 1, 200, 4});
    // The explicit length keeps the zero byte inside the text; without it the string would end
    // after "a".
    doc->comment.text = std::string("a\0b", 3);
    doc->cartridgeData = "\x01\x02";
    doc->SetBoundingBox({1, 2, 3, 4});
    // Coordinates are fixed-point numbers with 16 fraction bits, so 100 is stored as 100 << 16.
    doc->windowPosition = PLXPoint2D{100 << 16, 50 << 16};
    doc->windowSize = PLXPoint2D{640 << 16, 480 << 16};
    doc->windowIsZoomed = false;
    doc->showAtomQuery = true;
    doc->hideImplicitHydrogens = false;
    doc->magnification = 150;
    doc->labelStyle = {3, 1, 200, 5};
    doc->hasLabelStyle = true;
    doc->captionStyle = {4, 0, 240, 3};
    doc->bondLength = 30 << 16;
    doc->bondSpacing = 180;
    doc->chainAngle = 120 << 16;
    doc->labelJustification = -1;
    doc->labelLineHeight = 1;
    doc->captionLineHeight = 786432;
    doc->printMargins = PLXRect{-5, -6, 7, 8};
    doc->fixInPlaceGap = PLXPoint2D{1, -1};
    doc->printRecord.assign(120, 'p');
    doc->hasPrintRecord = true;
    doc->colorTable.AddColor({1, 2, 3});
    doc->fontTable.AddFont({3, 1252, "Arial"});
    doc->properties.push_back({0x0BB7, PLXString("12.5")});
    doc->attributes.Insert({0x7777, "kept"});

    auto page = PLXCreateStandardObject(0x8001, 10);
    auto node = PLXCreateStandardObject(0x8004, 11);
    auto* g = static_cast<PLXGraphicObject*>(node.get());
    g->SetPosition(5 << 16, 6 << 16);
    g->SetPosition3D(1, 2, 3);
    g->AddRepresent(12, 0x0402);
    g->visible = false;
    g->warning.text = "careful";
    g->attributes.Insert({0x0A1F, std::string(300, 'x')});
    // An unknown object with an unknown child of its own checks that a whole unrecognised subtree
    // is kept, not just its top. Attributes and children are added before each move, since the
    // local pointer is null afterwards.
    auto unknown = std::make_unique<PLXUnknownObject>(0x8012, 13);
    unknown->attributes.Insert({0x0001, "raw"});
    unknown->AddChild(std::make_unique<PLXUnknownObject>(0x8200, 14));
    node->AddChild(std::move(unknown));
    page->AddChild(std::move(node));
    doc->AddChild(std::move(page));
    return doc;
}

TEST(BinaryFormTest, HeaderAndEndMarks) {
    PLXDocument doc(0x01020304);
    std::string bytes = plxtest::WriteBinary(doc);
    // The 28 bytes are 8 of signature, 4 of byte-order mark, 10 zeros, the root tag 0x8000 and the
    // root ID. In this byte order 0x8000 is written as 00 80, and the chosen ID gives the same
    // four bytes as the mark.
    const std::string head("VjPL0100\x04\x03\x02\x01\0\0\0\0\0\0\0\0\0\0\x00\x80\x04\x03\x02\x01", 28);
    EXPECT_EQ(bytes.substr(0, 28), head);
    // Two 16-bit end marks close the data: one for the root object and one after it.
    EXPECT_EQ(bytes.substr(bytes.size() - 4), std::string(4, '\0'));
    WritePLXDocument(nullptr, *std::make_unique<PLXStringDataSink>()); // nothing, no crash
}

TEST(BinaryFormTest, RichDocumentRoundTripsByteIdentical) {
    std::unique_ptr<PLXDocument> doc = RichDocument();
    std::string bytes = plxtest::WriteBinary(*doc);
    std::unique_ptr<PLXDocument> back = plxtest::ReadBinary(bytes);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetID(), 0u); // the root's ID is not read
    // The ID is put back first because the writer includes it in the header, where a 0 would
    // differ from the original 77.
    back->id = 77;
    EXPECT_EQ(plxtest::WriteBinary(*back), bytes);

    EXPECT_EQ(back->windowIsZoomed, std::optional<bool>(false));
    EXPECT_EQ(back->comment.text, std::string("a\0b", 3));
    EXPECT_EQ(back->name.runs, doc->name.runs);
    EXPECT_EQ(back->attributes.Find(0x7777)->bytes, "kept");
    // Object 11 sits below page 10 and not directly below the document, so the search has to go
    // through descendants.
    PLXObject* node = back->FindDescendantByID(11);
    ASSERT_NE(node, nullptr);
    auto* unknown = dynamic_cast<PLXUnknownObject*>(node->FindChildByID(13));
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(unknown->GetTag(), 0x8012);
    EXPECT_EQ(unknown->attributes.Find(0x0001)->bytes, "raw");
    EXPECT_NE(unknown->FindChildByID(14), nullptr);

    // A copy writes the same bytes.
    std::unique_ptr<PLXObject> copy = back->Clone();
    EXPECT_EQ(plxtest::WriteBinary(static_cast<PLXDocument&>(*copy)), bytes);
}

TEST(BinaryFormTest, BothByteOrdersReadTheSameDocument) {
    std::unique_ptr<PLXDocument> docs[2];
    for (bool big : {false, true}) {
        Bytes b;
        // The byte order is chosen before the header is written, so that the header's mark agrees
        // with the values that follow.
        b.big = big;
        b.Header();
        // A styled text is a run count, 10 bytes for each run and then the characters: 2 + 10 + 2
        // bytes for one run and "hi".
        b.Attr(0x0008, 2 + 10 + 2).U16(1).U16(0).U16(3).U16(1).U16(200).U16(4).Raw("hi");
        // Points are stored with their second coordinate first: 50 then 100 here reads back as
        // {100 << 16, 50 << 16}. The node's position below follows the same order.
        b.Attr(0x0901, 8).U32(50u << 16).U32(100u << 16);
        b.Attr(0x080E, 2).U16(300);
        // A two-byte angle counts tenths of a degree and is widened on reading: 1200 becomes 120
        // << 16, which is 7864320.
        b.Attr(0x0803, 2).U16(1200);
        // One byte is enough for a signed value: 0xFF is sign-extended to -1.
        b.Attr(0x0823, 1).U8(0xFF);
        b.Attr(0x080A, 8).U16(3).U16(1).U16(240).U16(7);
        b.Attr(0x0300, 8).U16(1).U16(0x1111).U16(0x2222).U16(0x3333);
        b.Attr(0x0100, 4 + 6 + 3).U16(0).U16(1).U16(9).U16(1252).U16(3).Raw("Sym");
        b.Attr(0x7001, 3).Raw("raw");
        // Objects carry no length, unlike attributes: a tag and a 32-bit ID open one, and a zero
        // tag ends it.
        b.U16(0x8004).U32(0x01020304);
        b.Attr(0x0200, 8).U32(0xFFFF0000).U32(0x00010000);
        b.Attr(0x000E, 6).U32(9).U16(0x0421);
        b.U16(0); // node end
        b.U16(0).U16(0);
        docs[big] = plxtest::ReadBinary(b.data);
        ASSERT_NE(docs[big], nullptr) << big;
    }
    for (const auto& d : docs) {
        EXPECT_EQ(d->name.text, "hi");
        EXPECT_EQ(d->name.runs, (std::vector<PLXStyleRun>{{0, 3, 1, 200, 4}}));
        EXPECT_EQ(d->windowPosition, (PLXPoint2D{100 << 16, 50 << 16}));
        EXPECT_EQ(d->magnification, std::optional<std::uint16_t>(300));
        EXPECT_EQ(d->chainAngle, std::optional<std::int32_t>(7864320));
        EXPECT_EQ(d->labelJustification, std::optional<std::int32_t>(-1));
        EXPECT_EQ(d->labelStyle, (PLXFontStyle{3, 1, 240, 7}));
        // The table keeps two fixed entries ahead of those in the data, so the one colour read
        // lands at index 2 and the size is 3.
        ASSERT_EQ(d->colorTable.size(), 3u);
        EXPECT_EQ(d->colorTable.colors[2], (PLXColor{0x1111, 0x2222, 0x3333}));
        ASSERT_EQ(d->fontTable.size(), 1u);
        EXPECT_EQ(d->fontTable.fonts[0], (PLXFontTableEntry{9, 1252, "Sym"}));
        EXPECT_EQ(d->attributes.Find(0x7001)->bytes, "raw");
        auto* node = dynamic_cast<PLXGraphicObject*>(d->FindChildByID(0x01020304));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->position, (PLXPoint2D{1 << 16, -(1 << 16)}));
        EXPECT_EQ(node->represents, (std::vector<PLXRepresentEntry>{{9, 0x0421}}));
    }
}

TEST(BinaryFormTest, LongLengthForm) {
    struct Case {
        std::size_t size;
        std::string header;
    };
    // A length up to 0xFFFE fits the 16-bit field. The value 0xFFFF there announces a 32-bit
    // length, so a size of exactly 0xFFFF already needs the long form. For 0x12345 the four extra
    // bytes are 45 23 01 00.
    const Case cases[] = {
        {0xFFFE, std::string("\x01\x70\xFE\xFF", 4)},
        {0xFFFF, std::string("\x01\x70\xFF\xFF\xFF\xFF\x00\x00", 8)},
        {0x12345, std::string("\x01\x70\xFF\xFF\x45\x23\x01\x00", 8)},
    };
    for (const Case& c : cases) {
        PLXDocument doc;
        doc.attributes.Insert({0x7001, std::string(c.size, 'z')});
        std::string bytes = plxtest::WriteBinary(doc);
        // Offset 28 is the first byte after the header; a default document writes no attribute
        // ahead of this one.
        EXPECT_EQ(bytes.substr(28, c.header.size()), c.header) << c.size;
        auto back = plxtest::ReadBinary(bytes);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->attributes.Find(0x7001)->bytes.size(), c.size);
    }
}

TEST(BinaryFormTest, DeclaredSizesAreBoundedByTheData) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string error;
    };
    Bytes tooLong;
    // The longest accepted length is 0x10000000. One more is refused as a format error before the
    // missing data matters, while the limit itself, used next, fails only because the input ends.
    tooLong.Header().U16(0x7001).U16(0xFFFF).U32(0x10000001);
    Bytes maxLong; // accepted length, but the data is not there
    maxLong.Header().U16(0x7001).U16(0xFFFF).U32(0x10000000).Raw("abc");
    Bytes bigColors; // a colour count that the attribute cannot hold
    // The attribute is two bytes long, just the count, yet it claims 65535 colours of six bytes
    // each. The count has to be checked against the attribute's length, not against the input.
    bigColors.Header().Attr(0x0300, 2).U16(0xFFFF).U16(0).U16(0);
    Bytes bigFonts;
    bigFonts.Header().Attr(0x0100, 10).U16(0).U16(0xFFFF).U16(1).U16(0).U16(0xFFFF).U16(0).U16(0);
    Bytes runs; // a styled string whose run count exceeds the value reads as text
    // Three runs would need 2 + 3 * 10 = 32 bytes, but the value has 6. The reader then takes all
    // 6 as plain text, so the count bytes 03 00 become the first two characters.
    runs.Header().Attr(0x0009, 6).U16(3).Raw("abcd").U16(0).U16(0);
    const Case cases[] = {
        {"length above the limit", tooLong.data, "PLX data format error"},
        {"length beyond the data", maxLong.data, "Unexpected end of input or other read error"},
        {"colour count", bigColors.data, "Bad color table"},
        {"font count", bigFonts.data, "Bad font table"},
        {"not a file", "VjPL0101xxxxxxxxxxxxxxxxxxxxxx", "Not a PLX file"},
        {"empty", "", "Unexpected end of input or other read error"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RunError(c.bytes), c.error) << c.what;

    auto doc = plxtest::ReadBinary(runs.data);
    ASSERT_NE(doc, nullptr);
    // The literal is split because a hex escape takes every hex digit after it; joined, "\x00abcd"
    // would be read as a single escape.
    EXPECT_EQ(doc->comment.text, std::string("\x03\x00"
                                             "abcd",
                                             6));
    EXPECT_TRUE(doc->comment.runs.empty());
}

TEST(BinaryFormTest, DeclaredLengthReservesOnlyWhatTheDataHolds) {
    // 39 bytes that declare a 256 MB attribute: the read fails at the end of the data, having allocated no
    // more than the data, whatever source carries it.
    Bytes maxLong;
    maxLong.Header().U16(0x7001).U16(0xFFFF).U32(0x10000000).Raw("abc");
    // 28 bytes of header, 2 of tag, 2 of long-form marker, 4 of length and 3 of data make 39.
    ASSERT_EQ(maxLong.data.size(), 39u);
    for (bool stream : {false, true}) {
        // The 64 MB budget is a quarter of the declared 256 MB, so a reader that reserved the
        // declared size up front would exceed it.
        const std::string outcome = testsupport::RunWithin({64u << 20, 60}, [&] {
            std::istringstream in(maxLong.data);
            PLXistream fromStream(in);
            PLXMemoryDataSource fromMemory(maxLong.data);
            try {
                // The two sources have unrelated types, so one side is cast to the shared base to
                // give the conditional a common type.
                ReadPLXDocument(stream ? static_cast<PLXDataSource&>(fromStream) : fromMemory, true);
            } catch (const std::runtime_error& e) {
                return std::string(e.what()) == "Unexpected end of input or other read error";
            }
            return false;
        });
        EXPECT_EQ(outcome, "ok") << (stream ? "stream" : "memory");
    }
}

TEST(BinaryFormTest, EveryReaderConsumesExactlyTheDeclaredLength) {
    // Attributes whose classes read less than declared (a 6-byte unsigned, a 3-byte flag, a 7-byte Z)
    // and more (a 2-byte style, which must be 8) stay within their frames.
    Bytes b;
    b.Header();
    // An integer longer than four bytes is read in pieces and the last piece wins: four zero
    // bytes, then 42. The Z value of 7 bytes below splits into 4 and 3 in the same way and gives
    // 9.
    b.Attr(0x080E, 6).U32(0).U16(42);    // magnification: last piece of 6 bytes
    b.Attr(0x0444, 3).U8(0).U8(0).U8(1); // hide implicit hydrogens: non-zero
    b.Attr(0x0708, 5).U32(0).U8(0);      // zero: false
    b.Attr(0x0009, 1).Raw("c");
    b.U16(0x8004).U32(1);
    b.Attr(0x000A, 7).U32(0).U8(9).U16(0); // Z of 7 bytes: its 3-byte rest
    b.U16(0);
    b.U16(0).U16(0);
    auto doc = plxtest::ReadBinary(b.data);
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->magnification, std::optional<std::uint16_t>(42));
    EXPECT_EQ(doc->hideImplicitHydrogens, std::optional<bool>(true));
    EXPECT_EQ(doc->interpretChemically, std::optional<bool>(false));
    EXPECT_EQ(doc->comment.text, "c");
    auto* node = dynamic_cast<PLXGraphicObject*>(doc->FindChildByID(1));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->zOrder, 9);

    Bytes shortStyle;
    shortStyle.Header().Attr(0x080A, 2).U16(3).U16(0).U16(0);
    // The error names its place in decimal: type 32768 is 0x8000, the root, and attribute 2058 is
    // 0x080A. The object ID is 0 because the root's ID is not read.
    EXPECT_EQ(RunError(shortStyle.data), "Invalid PLX format in object ID 0 type 32768 attribute 2058");
    Bytes badSigned;
    // Signed reads refuse a size of three bytes, although unsigned reads accept it.
    badSigned.Header().Attr(0x0823, 3).U8(1).U8(2).U8(3).U16(0).U16(0);
    EXPECT_EQ(RunError(badSigned.data), "Invalid integer size");
}

// A class that reads more or less than its attributes declare.
class Greedy : public PLXObject {
public:
    using PLXObject::PLXObject;
    void ReadAttribute(PLXDataSource& source, std::uint16_t tag, std::uint32_t length) override {
        if (tag == 0x0001) {
            source.GetUINT32(); // whatever the length
            return;
        }
        if (tag == 0x0002) {
            source.GetUINT8(); // one byte of any length
            return;
        }
        // Other tags go to the base class, which keeps them as raw attributes; the test finds tag
        // 0x0003 that way.
        PLXObject::ReadAttribute(source, tag, length);
    }
    std::string XMLElementName() const override { return "greedy"; }
    std::unique_ptr<PLXObject> Clone() const override { return std::make_unique<Greedy>(*this); }
};

std::unique_ptr<PLXObject> CreateGreedy(std::uint16_t tag, std::uint32_t id) {
    return std::make_unique<Greedy>(tag, id);
}

TEST(BinaryFormTest, OverrunIsAnErrorOfTheAttributeAndShortReadsAreSkipped) {
    PLXObjectFactory factory;
    factory.Register(0x8100, &CreateGreedy);
    Bytes under;
    // One of the five declared bytes is read. The factory has to skip the other four, or the next
    // tag would be taken from "2345" and attribute 0x0003 would be lost.
    under.U16(0x8100).U32(3).Attr(0x0002, 5).Raw("12345").Attr(0x0003, 1).Raw("k").U16(0);
    PLXMemoryDataSource source(under.data);
    std::unique_ptr<PLXObject> o = factory.ReadObject(source);
    EXPECT_EQ(o->attributes.Find(0x0003)->bytes, "k");
    EXPECT_EQ(source.Remaining(), 0u);

    Bytes over;
    // The class reads four bytes of a two-byte attribute. The zero words after it supply enough
    // data for that read, so the failure concerns the frame and not the end of input.
    over.U16(0x8100).U32(3).Attr(0x0001, 2).Raw("12").U16(0).U16(0);
    PLXMemoryDataSource overSource(over.data);
    try {
        factory.ReadObject(overSource);
        FAIL() << "no error";
    } catch (const invalid_plx_error& e) {
        EXPECT_EQ(e.objectID, 3u);
        EXPECT_EQ(e.objectTag, 0x8100);
        EXPECT_EQ(e.attribTag, 0x0001);
    }
}

TEST(BinaryFormTest, FailingChildIsNotAttached) {
    Bytes b;
    // A position needs 8 bytes, so 7 make the child fail after its tag and ID have been read.
    b.U16(0x8004).U32(5).Attr(0x0200, 7).Raw("1234567").U16(0).U16(0);
    PLXMemoryDataSource source(b.data);
    PLXObjectFactory factory;
    PLXRegisterStandardObjects(factory);
    PLXDocument parent;
    EXPECT_THROW(parent.ReadContents(source, factory), invalid_plx_error);
    // Children are held in two containers, one of them indexed by ID, and a failed read must leave
    // neither with an entry.
    EXPECT_TRUE(parent.children.empty());
    EXPECT_TRUE(parent.childrenByID.empty());
}

TEST(BinaryFormTest, RootShapes) {
    Bytes pageFirst;
    // A root whose content opens directly with a page object gives null without an exception, so
    // callers must check the result even when nothing was thrown.
    pageFirst.Header().U16(0x8001).U32(1).U16(0).U16(0).U16(0);
    EXPECT_EQ(plxtest::ReadBinary(pageFirst.data), nullptr);
    Bytes empty; // a root without attributes or children
    empty.Header().U16(0).U16(0);
    EXPECT_NE(plxtest::ReadBinary(empty.data), nullptr);
}

TEST(BinaryFormTest, TruncatedInputFailsAtEveryOffset) {
    std::string bytes = plxtest::WriteBinary(*RichDocument());
    // The root's end mark ends reading; only the final end mark may be missing.
    for (std::size_t n = 0; n + 2 < bytes.size(); ++n) {
        std::string cut = bytes.substr(0, n);
        PLXMemoryDataSource source(cut);
        // With false as second argument a failure is reported as null; RunError takes the throwing
        // way for the same bytes.
        EXPECT_EQ(ReadPLXDocument(source, false), nullptr) << n;
        EXPECT_FALSE(RunError(cut).empty()) << n;
    }
    std::istringstream in(bytes.substr(0, bytes.size() / 2));
    PLXistream stream(in);
    EXPECT_THROW(ReadPLXDocument(stream, true), std::runtime_error);
}

TEST(BinaryFormTest, NestingDepthIsCapped) {
    auto nested = [](int depth) {
        Bytes b;
        // The empty attribute puts something ahead of the first object, because a root may read as
        // null when an object comes first.
        b.Header().Attr(0x7001, 0);
        for (int i = 0; i < depth; ++i)
            b.U16(0x8200).U32(0);
        for (int i = 0; i < depth; ++i)
            b.U16(0);
        b.U16(0).U16(0);
        return b.data;
    };
    // The cap is inclusive: exactly kPLXMaxDepth levels are read and one more is refused. The run
    // with 100000 levels shows that reading stops at the cap and does not recurse as deep as the
    // data asks.
    EXPECT_NE(plxtest::ReadBinary(nested(kPLXMaxDepth)), nullptr);
    EXPECT_EQ(RunError(nested(kPLXMaxDepth + 1)), "PLX objects nested too deeply");
    EXPECT_EQ(RunError(nested(100000)), "PLX objects nested too deeply");
}

TEST(BinaryFormTest, TypedReads) {
    PLXMemoryDataSource five("\x01\x02\x03\x04\x05");
    // A length of zero gives 0 and consumes nothing.
    EXPECT_EQ(five.GetUnsigned(0), 0u);
    EXPECT_EQ(five.Position(), 0u);
    EXPECT_EQ(five.GetUnsigned(5), 5u);
    const std::string nine("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9);
    PLXMemoryDataSource six(nine);
    // The first four bytes are read and dropped, then 05 06 gives 0x0605. The three bytes left, 07
    // 08 09, form 0x090807 with the lowest byte first.
    EXPECT_EQ(six.GetUnsigned(6), 0x0605u);
    EXPECT_EQ(six.GetUnsigned(3), 0x090807u);
    EXPECT_EQ(six.Remaining(), 0u);
    PLXMemoryDataSource swapped("\x12\x34\x56\x78\xFF");
    swapped.swap = true;
    EXPECT_EQ(swapped.GetUINT32(), 0x12345678u);
    EXPECT_EQ(swapped.GetSigned(1), -1);
    EXPECT_THROW(swapped.GetSigned(3), std::invalid_argument);
}

class FailingSink : public PLXDataSink {
public:
    explicit FailingSink(std::size_t budget) : budget_(budget) {}
    // A write that would cross the budget is refused whole and leaves the budget unchanged;
    // smaller writes are counted and dropped.
    void Write(const void*, std::size_t n) override {
        if (n > budget_) throw PLXWriteError("disk full", 112);
        budget_ -= n;
    }

private:
    std::size_t budget_;
};

TEST(BinaryFormTest, WriteFailuresAreReported) {
    std::unique_ptr<PLXDocument> doc = RichDocument();
    // The print record alone has 120 bytes, so 100 cannot hold the document and the failure comes
    // partway through.
    FailingSink sink(100);
    EXPECT_THROW(WritePLXDocument(doc.get(), sink), PLXWriteError);

    std::ostringstream badStream;
    // A standard stream in a failed state does not throw by default, so the sink has to turn that
    // state into an exception.
    badStream.setstate(std::ios::badbit);
    PLXostream out(badStream);
    EXPECT_THROW(WritePLXDocument(doc.get(), out), PLXWriteError);
}

TEST(BinaryFormTest, FullDiskFailsTheSave) {
    std::unique_ptr<PLXDocument> doc = RichDocument();
    doc->comment.text.assign(10000, 'c');
    std::u16string path = GetTempDirectoryW() + u"plx-full-disk-test.bin";
    // A file left by an earlier run would make the last existence check meaningless.
    DeleteFileIfExists(path);
    HVWFileInfo file;
    ASSERT_EQ(file.OpenPath(path, true), 0);
    ASSERT_EQ(file.BeginWrite(), 0);
    ASSERT_NE(file.GetStorage(), nullptr);
    // The limit is set after the file is open and after the last ASSERT, so an early return cannot
    // leave it active for other tests.
    compat::fs::FailWritesAfter(100);
    PLXStorageDataSink sink(*file.GetStorage());
    bool failed = false;
    try {
        WritePLXDocument(doc.get(), sink);
    } catch (const PLXWriteError& e) {
        failed = true;
        EXPECT_NE(e.code, 0);
    }
    // The limit is lifted before the file is closed, so that closing and later tests write
    // normally again.
    compat::fs::FailWritesAfter(-1);
    // Closing with false abandons the write, and no file may remain at the path.
    file.Close(false);
    EXPECT_TRUE(failed);
    EXPECT_FALSE(FileExists(path));
    DeleteFileIfExists(path);
}

} // namespace
