// Sketch records in memory and in their binary and text forms: the form recognised from the first bytes,
// the grouping of records into objects and groups, the primitives of both byte orders, the value words,
// tags and special values of the text form, and the queries of the record tree.
#include <gtest/gtest.h>

#include <sstream>

#include "formats/sketch/MDLSketchObj.h"
#include "formats/sketch/SketchToPLX.h"

namespace {

// Takes ints so that values such as 0xFF can be listed without casts. Zero bytes are kept, since
// the string grows byte by byte.
std::string SrBytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values)
        bytes += static_cast<char>(v);
    return bytes;
}

template <class T> const T* SrAs(const MDLSketchObj* record) {
    return dynamic_cast<const T*>(record);
}

// Lists direct children in their order and no deeper descendants; nested levels are checked by
// calling it on a child.
std::vector<std::int32_t> SrTypes(const MDLSketchObj& parent) {
    std::vector<std::int32_t> types;
    for (const auto& child : parent.children)
        types.push_back(child->type);
    return types;
}

// A little-endian record with a payload.
std::string SrRecord(int type, const std::string& payload) {
    // The length counts its own two bytes but not the type byte: type 1 with the payload 7 gives 1
    // 3 0 7. The type takes one byte here, so codes above 254 cannot be built this way.
    const int length = static_cast<int>(payload.size()) + 2;
    return SrBytes({type, length & 0xFF, length >> 8}) + payload;
}

TEST(SketchBinary, BothByteOrdersAreRecognisedFromTheFirstRecord) {
    // Both strings hold one record of type 1 with length 3 and value 7; they differ in whether the
    // low byte of the length comes first.
    for (const std::string& data : {SrBytes({1, 3, 0, 7}), SrBytes({1, 0, 3, 7})}) {
        const MDLSketchFile file(data);
        ASSERT_EQ(file.children.size(), 1u);
        const auto* version = SrAs<MDLSketchByte>(file.children[0].get());
        ASSERT_NE(version, nullptr);
        EXPECT_EQ(version->type, 1);
        EXPECT_EQ(version->value, 7);
    }
    EXPECT_EQ(MDLSketchFile(SrBytes({1, 3, 0, 7})).ReadModeUsed(), kSketchLittleEndian);
    EXPECT_EQ(MDLSketchFile(SrBytes({1, 0, 3, 7})).ReadModeUsed(), kSketchBigEndian);
    // Two bytes cannot hold a whole record; the result is a file without children, not an error.
    EXPECT_TRUE(MDLSketchFile(SrBytes({1, 3})).children.empty());
}

TEST(SketchBinary, PrimitivesOfBothByteOrders) {
    {
        const SketchReadModeScope mode(kSketchBigEndian);
        // Words are signed: 0xFFFB is 65531, and 65531 - 65536 = -5.
        const std::string bytes = SrBytes({0xFF, 0xFB});
        SketchStream stream(bytes);
        EXPECT_EQ(MDLSketchObj::ReadWord(stream), -5);
    }
    {
        const SketchWriteModeScope mode(kSketchLittleEndian);
        EXPECT_EQ(MDLSketchObj::WriteWord(-5), SrBytes({0xFB, 0xFF}));
        EXPECT_EQ(MDLSketchObj::WriteByte(-1), SrBytes({0xFF}));
        // The length byte holds 255 at most, so 300 characters are cut to 255, which makes 256
        // bytes with the length.
        const std::string written = MDLSketchObj::WriteString(std::string(300, 'x'));
        EXPECT_EQ(written.size(), 256u);
        EXPECT_EQ(static_cast<unsigned char>(written[0]), 255);
    }
    const SketchReadModeScope mode(kSketchLittleEndian);
    const std::string padded = SrBytes({5}) + "  ab ";
    SketchStream stream(padded);
    EXPECT_EQ(MDLSketchObj::ReadString(stream), "ab");
    // A read that runs into the end gives -1; a read after the end was reached fails.
    EXPECT_EQ(MDLSketchObj::ReadByte(stream), -1);
    EXPECT_THROW(MDLSketchObj::ReadByte(stream), ffBinaryError);
}

TEST(SketchBinary, TypeCodesAbove254TakeTwoBytes) {
    MDLSketchFile file;
    file.Append(std::make_unique<MDLSketchByte>(1, 4));
    file.Append(std::make_unique<MDLSketchObj>(300));
    const std::string bytes = file.ToText(kSketchLittleEndian);
    // The four bytes skipped are the version record. A code above 254 is written as 255 and the
    // excess over 254, here 300 - 254 = 46; the 2 0 behind it is the length of an empty record.
    EXPECT_EQ(bytes.substr(4), SrBytes({255, 46, 2, 0}));
    const MDLSketchFile again(bytes);
    EXPECT_EQ(SrTypes(again), (std::vector<std::int32_t>{1, 300}));
}

TEST(SketchBinary, PolygonPointsAreOrderedByByteOrder) {
    MDLSketchFile file;
    auto polygon = std::make_unique<MDLSketchCountedPoints>(17);
    polygon->coords = {1, 2, 3, 4};
    file.Append(std::move(polygon));
    // Skips the type byte and the two length bytes, then collects the payload as 16-bit words in
    // the given byte order.
    auto words = [](const std::string& bytes, bool bigEndian) {
        std::vector<int> values;
        for (std::size_t i = 3; i + 1 < bytes.size(); i += 2) {
            const int a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
            values.push_back(bigEndian ? a * 256 + b : b * 256 + a);
        }
        return values;
    };
    // The payload starts with 10, which equals the number of bytes behind it, and the point count
    // 2. Big-endian output puts y before x in each point, little-endian output x before y.
    EXPECT_EQ(words(file.ToText(kSketchBigEndian), true), (std::vector<int>{10, 2, 2, 1, 4, 3}));
    EXPECT_EQ(words(file.ToText(kSketchLittleEndian), false), (std::vector<int>{10, 2, 1, 2, 3, 4}));
    for (int mode : {kSketchBigEndian, kSketchLittleEndian}) {
        MDLSketchFile withVersion;
        withVersion.Append(std::make_unique<MDLSketchByte>(1, 4));
        auto copy = std::make_unique<MDLSketchCountedPoints>(17);
        copy->coords = {1, 2, 3, 4};
        withVersion.Append(std::move(copy));
        const MDLSketchFile read(withVersion.ToText(mode));
        ASSERT_EQ(read.children.size(), 2u);
        EXPECT_EQ(SrAs<MDLSketchCountedPoints>(read.children[1].get())->coords,
                  (std::vector<std::int32_t>{1, 2, 3, 4}));
    }
}

TEST(SketchBinary, AttachmentEntriesAreWrittenInOrderWithoutRepeats) {
    MDLSketchSGroupNewAtch attachments;
    // The 7 is added twice and ahead of the 3. In the output the entries are sorted, one of the
    // equal pair is gone, and each takes five numbers behind the leading 0 0.
    for (int first : {7, 3, 7})
        attachments.entries.emplace_back(first, 1, 0, 0, 0);
    const SketchWriteModeScope writing(kSketchText);
    EXPECT_EQ(attachments.WriteRecord(std::string()), "$SGroupNewAtch: 0 0 3 1 0 0 0 7 1 0 0 0");
}

TEST(SketchBinary, RecordsGroupIntoObjectsAndGroups) {
    const std::string empty;
    // 3, 13, 40, 3, 15, 20: two objects and a top-level end record, after which reading goes on.
    const std::string objects = SrRecord(3, SrBytes({2})) + SrRecord(13, std::string(8, '\0')) +
                                SrRecord(40, SrBytes({2})) + SrRecord(3, SrBytes({3})) +
                                SrRecord(15, std::string(4, '\0')) + SrRecord(20, empty) +
                                SrRecord(5, SrBytes({1}));
    // A record of type 3 opens an object that takes in the records behind it until the next 3 or a
    // 20: 13 and 40 go to the first object, 15 to the second.
    const MDLSketchFile first(objects);
    EXPECT_EQ(SrTypes(first), (std::vector<std::int32_t>{3, 3, 20, 5}));
    EXPECT_EQ(SrTypes(*first.children[0]), (std::vector<std::int32_t>{13, 40}));
    EXPECT_EQ(SrTypes(*first.children[1]), (std::vector<std::int32_t>{15}));
    // 19, 3, 13, 20, 5: a group owning an object and its end record, then a top-level record.
    const std::string group = SrRecord(19, empty) + SrRecord(3, SrBytes({12})) +
                              SrRecord(13, std::string(8, '\0')) + SrRecord(20, empty) +
                              SrRecord(5, SrBytes({1}));
    // The 20 closes the object and the group together and stays in the group as its last child, so
    // the 5 is back at the top level.
    const MDLSketchFile second(group);
    EXPECT_EQ(SrTypes(second), (std::vector<std::int32_t>{19, 5}));
    EXPECT_EQ(SrTypes(*second.children[0]), (std::vector<std::int32_t>{3, 20}));
    EXPECT_EQ(SrTypes(*second.children[0]->children[0]), (std::vector<std::int32_t>{13}));
    // 5, 20, 5: an end record at the top level ends the reading.
    const MDLSketchFile third(SrRecord(5, SrBytes({1})) + SrRecord(20, empty) + SrRecord(5, SrBytes({1})));
    // The second 5 is dropped. In the first case above the 20 comes after objects, and the 5
    // behind it is still read.
    EXPECT_EQ(SrTypes(third), (std::vector<std::int32_t>{5, 20}));
}

TEST(SketchBinary, UnknownCodesAndLongRecords) {
    // A code without a class keeps no payload.
    const MDLSketchFile unknown(SrRecord(1, SrBytes({4})) + SrRecord(100, "abcd"));
    ASSERT_EQ(unknown.children.size(), 2u);
    // Code 100 survives as a bare record: its four payload bytes are gone and its length is
    // written as 2.
    EXPECT_EQ(unknown.ToText(kSketchLittleEndian), SrRecord(1, SrBytes({4})) + SrRecord(100, std::string()));
    // Records longer than 32,767 bytes, which the writer emits, keep their payload.
    MDLSketchFile file;
    file.Append(std::make_unique<MDLSketchByte>(1, 4));
    // As a signed word the length 40002 would be 40002 - 65536 = -25534, so the reader has to take
    // it as unsigned. The small record appended behind this one shows that reading resumes at the
    // right place.
    auto big = std::make_unique<MDLSketchPtr>(85, std::string_view());
    big->data = std::string(40000, 'q');
    file.Append(std::move(big));
    file.Append(std::make_unique<MDLSketchByte>(5, 3));
    const MDLSketchFile read(file.ToText(kSketchLittleEndian));
    ASSERT_EQ(SrTypes(read), (std::vector<std::int32_t>{1, 85, 5}));
    EXPECT_EQ(SrAs<MDLSketchPtr>(read.children[1].get())->data.size(), 40000u);
    // A record too long for its length word is refused rather than written corrupt.
    static_cast<MDLSketchPtr*>(file.children[1].get())->data.assign(70000, 'q');
    EXPECT_THROW(file.ToText(kSketchLittleEndian), std::runtime_error);
}

TEST(SketchModes, AreRestoredAfterEveryReadAndWriteAlsoOnErrors) {
    // Both modes are shared state. The outer scopes set big-endian, which no read or write below
    // uses, so a mode left behind by one of them would show.
    const SketchReadModeScope outer(kSketchBigEndian);
    const SketchWriteModeScope outerWrite(kSketchBigEndian);
    MDLSketchFile text("\r\n$Version: 4");
    EXPECT_EQ(text.ReadModeUsed(), kSketchText);
    EXPECT_EQ(SketchReadMode(), kSketchBigEndian);
    // The second record has its type and one byte of its length, so reading breaks off inside it
    // and the mode has to be restored while the exception unwinds.
    EXPECT_THROW(MDLSketchFile(SrRecord(1, SrBytes({4})) + SrBytes({39, 6})), ffBinaryError);
    EXPECT_EQ(SketchReadMode(), kSketchBigEndian);
    text.ToText(kSketchText);
    EXPECT_EQ(SketchWriteMode(), kSketchBigEndian);
    EXPECT_TRUE(SketchFieldSeparator().empty());
}

TEST(SketchText, RecordsAndValueTexts) {
    const MDLSketchFile file(
        "\r\n$Version: 4\r\n\r\n$Obj: mol\r\n$Obj_coords: 10 20 30 40\r\n$Bond_type: dbl/arom\r\n"
        "$Bond_stereo_type: up\r\n$Pen_style_token: DASH\r\n$Atom_dispflags: 0x1F\r\n$Atom_type: 275 1 3\r\n"
        "$Atom_alias: \"ab\"\r\n$Atom_symbol: ab\r\n$Bond_qtopo: either\r\n$Begsketch: \r\n$Endsketch: ");
    EXPECT_EQ(file.ReadModeUsed(), kSketchText);
    ASSERT_EQ(SrTypes(file), (std::vector<std::int32_t>{1, 3}));
    const auto* object = SrAs<MDLSketchObjObj>(file.children[1].get());
    EXPECT_EQ(object->kind, 12);
    ASSERT_EQ(SrTypes(*object), (std::vector<std::int32_t>{13, 40, 41, 84, 37, 23, 25, 232, 43, 19}));
    // The text form gives left, top, right, bottom, whereas the constructor takes top, left,
    // bottom, right; hence 1, 2, 3, 4 is written as 2 1 4 3 in WritingValues.
    const auto* rect = SrAs<MDLSketchRect>(object->children[0].get());
    EXPECT_EQ(rect->left, 10);
    EXPECT_EQ(rect->top, 20);
    EXPECT_EQ(rect->right, 30);
    EXPECT_EQ(rect->bottom, 40);
    auto value = [&](std::size_t i) { return SrAs<MDLSketchByte>(object->children[i].get())->value; };
    EXPECT_EQ(value(1), 7);
    EXPECT_EQ(value(2), 1);
    EXPECT_EQ(value(3), 2);
    EXPECT_EQ(SrAs<MDLSketchWord>(object->children[4].get())->value, 31);
    EXPECT_EQ(SrAs<MDLSketchWord>(object->children[5].get())->value, 3275);
    EXPECT_EQ(SrAs<MDLSketchString>(object->children[6].get())->text, "ab");
    EXPECT_EQ(SrAs<MDLSketchString>(object->children[7].get())->text, "ab");
    EXPECT_EQ(value(8), 2);
    EXPECT_EQ(SrTypes(*object->children[9]), (std::vector<std::int32_t>{20}));
}

TEST(SketchText, ValueWordsAreCaseSensitiveAndNumbersAreNoWords) {
    struct Case {
        const char* text;
        std::int32_t value;
    };
    // Double and 2 both give 1, the value written as single, so neither is taken for a double
    // bond. In the same way dash gives 1, where DASH gave 2 in the test above.
    for (const Case& c :
         {Case{"$Bond_type: Double", 1}, Case{"$Bond_type: 2", 1}, Case{"$Bond_type: any", 8},
          Case{"$Bond_rxncenter: make/break&change", 13}, Case{"$Pen_style_token: dash", 1}}) {
        const MDLSketchFile file(std::string("\r\n") + c.text);
        ASSERT_EQ(file.children.size(), 1u) << c.text;
        EXPECT_EQ(SrAs<MDLSketchByte>(file.children[0].get())->value, c.value) << c.text;
    }
}

TEST(SketchText, WritingValues) {
    MDLSketchFile file;
    auto object = std::make_unique<MDLSketchObjObj>(3, 2);
    object->Append(std::make_unique<MDLSketchRect>(13, 1, 2, 3, 4));
    file.Append(std::move(object));
    EXPECT_EQ(file.ToText(kSketchText), "\r\n\r\n$Obj: rect\r\n$Obj_coords: 2 1 4 3");
    // WriteRecord takes its form from the shared write mode, so direct calls need a scope, unlike
    // ToText, which is given the mode.
    const SketchWriteModeScope mode(kSketchText);
    struct Case {
        std::unique_ptr<MDLSketchObj> record;
        const char* text;
    };
    // Some values change on the way out: 300 is cut to a signed byte, 300 - 256 = 44, and the font
    // size 9.9 loses its fraction. Code 100 becomes $Unknown, which reads back as type 0.
    Case cases[] = {
        {std::make_unique<MDLSketchByte>(84, 2), "$Pen_style_token: dot"},
        {std::make_unique<MDLSketchByte>(43, 0), "$Bond_qtopo: either"},
        {std::make_unique<MDLSketchByte>(40, 1), "$Bond_type: single"},
        {std::make_unique<MDLSketchWord>(37, 5), "$Atom_dispflags: 0005"},
        {std::make_unique<MDLSketchWord>(23, 3275), "$Atom_type: 275 1 3"},
        {std::make_unique<MDLSketchByte>(5, 300), "$Pen_width: 44"},
        {std::make_unique<MDLSketchByte>(5, -1), "$Pen_width: -1"},
        {std::make_unique<MDLSketchFloat>(70, 2.5), "$3D_minval: 2.50000"},
        {std::make_unique<MDLSketchFont>(11, "Arial", 9.9, 1), "$Font: \"Arial\" 9 1"},
        {std::make_unique<MDLSketchArrowShaftSize>(230, 1.5, 2), "$ArrowShaftSp: 1.50000  2"},
        {std::make_unique<MDLSketchObj>(100), "$Unknown: "},
        {std::make_unique<MDLSketchObj>(19), "$BegSketch: "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.record->WriteRecord(std::string()), c.text);
    EXPECT_EQ(MDLSketchFile("\r\n$Unknown: ").children.at(0)->type, 0);
}

TEST(SketchText, ADollarSignEndsAValue) {
    // The dollar sign starts a new tag. The alias keeps its opening quote, as the closing one is
    // cut off, and the rest becomes a record of type 0.
    const MDLSketchFile file("\r\n$Atom_alias: \"a$b\"");
    ASSERT_EQ(file.children.size(), 2u);
    EXPECT_EQ(SrAs<MDLSketchString>(file.children[0].get())->text, "\"a");
    EXPECT_EQ(file.children[1]->type, 0);
}

TEST(SketchText, BadNumbersReadAsZeroWithoutEndlessLists) {
    // A malformed count or number ends the list it is in; the values read so far stay.
    const MDLSketchFile file(
        "\r\n$Atom_list: 99999999 6 x 7\r\n$Poly_points: 2147483647 1 2 q\r\n$Bond_atoms: 1 z");
    ASSERT_EQ(SrTypes(file), (std::vector<std::int32_t>{24, 17, 39}));
    // The count 99999999 does not set the length of the list: 6 is read, x gives 0 and ends it,
    // and the 7 is left out. Among the points, q gives 0 and its pair is completed with another 0.
    EXPECT_EQ(SrAs<MDLSketchCountedWords>(file.children[0].get())->values, (std::vector<std::int32_t>{6, 0}));
    EXPECT_EQ(SrAs<MDLSketchCountedPoints>(file.children[1].get())->coords,
              (std::vector<std::int32_t>{1, 2, 0, 0}));
    EXPECT_EQ(SrAs<MDLSketchWordPair>(file.children[2].get())->second, 0);
}

TEST(SketchModel, QueriesOfTheRecordTree) {
    MDLSketchFile file;
    auto group = std::make_unique<MDLSketchObj>(19);
    // This object comes first in the file but sits inside a group. The searches below look at
    // direct children, so type 3 finds the text object instead and kind 12 finds nothing.
    group->Append(std::make_unique<MDLSketchObjObj>(3, 12));
    file.Append(std::move(group));
    auto text = std::make_unique<MDLSketchObjObj>(3, 9);
    text->Append(std::make_unique<MDLSketchRect>(13, 0, 0, 10, 10));
    auto polygon = std::make_unique<MDLSketchCountedPoints>(17);
    polygon->coords = {-5, 3, 20, 4};
    text->Append(std::move(polygon));
    // The file takes ownership; the pointer returned is valid while the file keeps the record.
    MDLSketchObj* textRecord = file.Append(std::move(text));
    EXPECT_EQ(file.FindChildByType(3), textRecord);
    EXPECT_EQ(file.FindObjectByKind(12), nullptr);
    EXPECT_EQ(file.FindObjectByKind(9), textRecord);
    // The box joins the rectangle 0 0 10 10 with the points -5 3 and 20 4: left is -5, top 0,
    // right 20, and bottom stays 10 because 4 is smaller.
    const auto box = textRecord->BoundingRect();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->left, -5);
    EXPECT_EQ(box->top, 0);
    EXPECT_EQ(box->right, 20);
    EXPECT_EQ(box->bottom, 10);
    // With both children excluded nothing has an extent, and the result is null rather than an
    // empty rectangle.
    const std::set<const MDLSketchObj*> excluded{textRecord->children[0].get(),
                                                 textRecord->children[1].get()};
    EXPECT_EQ(textRecord->BoundingRect(&excluded), nullptr);
    MDLSketchCountedPoints one(17);
    one.coords = {7, 8};
    const auto point = one.BoundingRect();
    EXPECT_EQ(point->left, 7);
    EXPECT_EQ(point->right, 7);
    EXPECT_EQ(point->top, 8);
    MDLSketchPoint moved(15, 10, 10);
    // The fraction is dropped after the addition: 11.5 gives 11 and 7.5 gives 7. Cutting -2.5 to
    // -2 beforehand would give 8.
    moved.Translate(1.5, -2.5);
    EXPECT_EQ(moved.coords, (std::vector<std::int32_t>{11, 7}));
}

TEST(SketchModel, Helpers) {
    // 65536 is one point, or 10 units. 3277 * 10 / 65536 is just over 0.5 and gives 1, while its
    // negative gives 0, so rounding is not symmetric about zero.
    EXPECT_EQ(SketchUnitsFromFixed(65536), 10);
    EXPECT_EQ(SketchUnitsFromFixed(3277), 1);
    EXPECT_EQ(SketchUnitsFromFixed(-3277), 0);
    // Above 3276.8 points the product no longer fits 32 bits.
    EXPECT_EQ(SketchUnitsFromFixed(std::int64_t(5000) * 65536), 50000);
    EXPECT_EQ(RadicalCode(4), 0);
    EXPECT_EQ(RadicalCode(2), 2);
    EXPECT_TRUE(IsGenericAtomLabel("R12"));
    EXPECT_TRUE(IsGenericAtomLabel("Pol"));
    EXPECT_FALSE(IsGenericAtomLabel("Rb"));
    EXPECT_FALSE(IsGenericAtomLabel("X"));
    // The tag is found with a small s as well, while CodeToTag gives the spelling with a capital
    // S.
    EXPECT_EQ(TagToCode("$Begsketch:"), 19);
    EXPECT_EQ(CodeToTag(19), "$BegSketch:");
    EXPECT_EQ(CodeToTag(20), "$EndSketch:");
    EXPECT_EQ(KindToCode("no such kind"), 0);
    EXPECT_EQ(CodeToKind(1), "unknown");
    // 655360 / 65536 is 10 points, or 100 units, and 1310720 gives 200. The arguments come as top,
    // left, bottom, right with the larger values first, and the result is put in order so that top
    // and left are the smaller ones.
    const auto fixed = MDLSketchRect::FromFixed(13, 655360, 1310720, 0, 0);
    EXPECT_EQ(fixed->top, 0);
    EXPECT_EQ(fixed->left, 0);
    EXPECT_EQ(fixed->bottom, 100);
    EXPECT_EQ(fixed->right, 200);
}

TEST(SketchImport, AFailedStreamGivesNoDocument) {
    // The data holds an object record, so the null result comes from the failbit. The second
    // stream is in a good state but has no object record, which also gives null.
    std::istringstream stream(SrRecord(1, SrBytes({4})) + SrRecord(3, SrBytes({12})));
    stream.setstate(std::ios::failbit);
    EXPECT_EQ(ImportSketchBinary(stream, '\r'), nullptr);
    std::istringstream noObject(SrRecord(1, SrBytes({4})));
    EXPECT_EQ(ImportSketchBinary(noObject, '\r'), nullptr);
}

} // namespace
