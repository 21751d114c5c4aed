// Reaction schemes and steps: ID lists and atom-atom maps in both forms, their checks and long lists.
#include <gtest/gtest.h>

#include "DrawingTestSupport.h"
#include "exchange/drawing/PLXReactionScheme.h"
#include "exchange/drawing/PLXReactionStep.h"

using namespace drawtest;
using plxtest::Bytes;

namespace {

TEST(DrawingReactionTest, ListsInBothForms) {
    PLXReactionStep step(1);
    step.reactants = {5, 9};
    step.objectsBelowArrow = {3};
    step.atomMap = {{1, 2}};
    Bytes expected;
    // The atom map has the lowest tag of the three but is written last, so the frames are not
    // sorted by tag.
    expected.Attr(0x0C01, 8).U32(5).U32(9).Attr(0x0C06, 4).U32(3).Attr(0x0C00, 8).U32(1).U32(2);
    EXPECT_EQ(Frames(step), expected.data);
    EXPECT_EQ(XMLAttributes(step),
              " ReactionStepReactants=\" 5 9\"\r\n ReactionStepObjectsBelowArrow=\" 3\"\r\n"
              " ReactionStepAtomMap=\" 1 2\"\r\n");
    auto back = ReadObject<PLXReactionStep>(0x800E, expected.data);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->reactants, step.reactants);
    EXPECT_EQ(back->objectsBelowArrow, step.objectsBelowArrow);
    EXPECT_EQ(back->atomMap, step.atomMap);
    // A step with empty lists writes nothing in either form, not even frames of length zero.
    EXPECT_EQ(Frames(PLXReactionStep(2)), "");
    EXPECT_EQ(XMLAttributes(PLXReactionStep(2)), "");
}

TEST(DrawingReactionTest, BinaryReadingReplacesAndChecks) {
    struct Case {
        std::uint16_t tag;
        std::uint16_t length;
        std::uint32_t value; // repeated to fill the length
        const char* error;
    };
    // ID lists must be a multiple of 4 bytes long and maps a multiple of 8, as a map consists of
    // pairs: 12 bytes hold one and a half and fail, while 16 hold two and pass. In lists and maps
    // alike, numbers with the top bit set are illegal. The empty text in the last row stands for a
    // read without an error.
    const Case cases[] = {
        {0x0C01, 6, 1, "Bad reactants attribute"},
        {0x0C02, 4, 0x80000000u, "Illegal obj# in products map"},
        {0x0C03, 2, 1, "Bad plusses attribute"},
        {0x0C04, 8, 0xFFFFFFFFu, "Illegal obj# in arrows map"},
        {0x0C05, 5, 1, "Bad objects above arrow attribute"},
        {0x0C06, 4, 0x90000000u, "Illegal obj# in objects below arrow map"},
        {0x0C00, 12, 1, "Bad atom-atom map attribute"},
        {0x0C07, 8, 0xFFFFFFFFu, "Illegal obj# in atom-atom map"},
        {0x0C08, 4, 1, "Bad atom-atom map attribute"},
        {0x0C08, 16, 7, ""},
    };
    for (const Case& c : cases) {
        Bytes b;
        b.Attr(c.tag, c.length);
        // The repeated value fills whole words and zeros make up the rest, so that a length of 5
        // gives one word and one byte. The stream holds as many bytes as it declares, and the
        // length check itself is what fails.
        for (int i = 0; i < c.length / 4; ++i)
            b.U32(c.value);
        b.Raw(std::string(c.length % 4, '\0'));
        EXPECT_EQ(ReadError(0x800E, b.data), c.error) << c.tag << " " << c.length;
    }

    // A second attribute replaces the list; an empty one clears it.
    Bytes b;
    b.Attr(0x0C01, 8).U32(5).U32(9).Attr(0x0C01, 4).U32(6).Attr(0x0C02, 4).U32(1).Attr(0x0C02, 0);
    auto step = ReadObject<PLXReactionStep>(0x800E, b.data);
    ASSERT_TRUE(step);
    // Replacement here differs from a group's ConnectionOrder, where a second binary attribute is
    // appended.
    EXPECT_EQ(step->reactants, PLXIDList{6});
    EXPECT_TRUE(step->products.empty());
}

TEST(DrawingReactionTest, XMLReadingReplaces) {
    PLXReactionStep step(1);
    step.XMLReadAttribute(0x0C07, " 1 2 3 4");
    EXPECT_EQ(step.atomMapManual, (PLXAtomMap{{1, 2}, {3, 4}}));
    step.XMLReadAttribute(0x0C07, " 5 6 7 "); // the odd number is dropped, the trailing blank ignored
    EXPECT_EQ(step.atomMapManual, (PLXAtomMap{{5, 6}}));
    step.XMLReadAttribute(0x0C01, " 5 9");
    // The 9 after the stray word is not picked up, and the earlier list 5 9 is gone although the
    // new text is partly unreadable.
    step.XMLReadAttribute(0x0C01, "8 x 9"); // reading stops at a word that is not a number
    EXPECT_EQ(step.reactants, PLXIDList{8});
}

TEST(DrawingReactionTest, SchemeHoldsItsSteps) {
    PLXDocument doc;
    auto scheme = std::make_unique<PLXReactionScheme>(10);
    auto first = std::make_unique<PLXReactionStep>(11);
    // The products are set before the step is moved into the scheme, because the local pointer is
    // empty afterwards.
    first->products = {4};
    scheme->AddChild(std::move(first));
    scheme->AddChild(std::make_unique<PLXReactionStep>(12));
    doc.AddChild(std::move(scheme));
    auto back = plxtest::ReadBinary(plxtest::WriteBinary(doc));
    ASSERT_TRUE(back);
    const PLXObject* readScheme = back->FindChildByID(10);
    // The cast checks the class as well as the ID; a generic object with the right number would
    // give null and stop the test.
    ASSERT_TRUE(dynamic_cast<const PLXReactionScheme*>(readScheme));
    EXPECT_EQ(readScheme->children.size(), 2u);
    const auto* step = dynamic_cast<const PLXReactionStep*>(readScheme->FindChildByID(11));
    ASSERT_TRUE(step);
    EXPECT_EQ(step->products, PLXIDList{4});
    EXPECT_TRUE(readScheme->FindChildByID(12));
}

TEST(DrawingReactionTest, LongListsUseTheLongLength) {
    PLXReactionStep step(1);
    for (std::uint32_t i = 1; i <= 20000; ++i)
        step.arrows.push_back(i);
    // 9000 pairs of 8 bytes make 72000, so the map needs the long length just as the 80000 bytes
    // of arrows do. The halves of a pair differ by one, which exposes a swap.
    for (std::int32_t i = 0; i < 9000; ++i)
        step.atomMapAuto.push_back({i, i + 1});
    const std::string frames = Frames(step);
    EXPECT_EQ(frames.substr(0, 8), std::string("\x04\x0C\xFF\xFF\x80\x38\x01\x00", 8)); // 80000 bytes
    auto back = ReadObject<PLXReactionStep>(0x800E, frames);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->arrows, step.arrows);
    EXPECT_EQ(back->atomMapAuto, step.atomMapAuto);
}

} // namespace
