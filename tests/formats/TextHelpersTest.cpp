// Fixed-column numbers, line reading over the three line-end conventions, the MDL atom numbers, date
// stamps and the node helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <sstream>

#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXNode.h"
#include "exchange/structure/PLXText.h"
#include "formats/mdl/DateStamp.h"
#include "formats/mdl/FixedColumns.h"
#include "formats/mdl/MDLAtomNumbers.h"
#include "formats/mdl/NodeHelpers.h"
#include "formats/mdl/TextLineReader.h"
#include "formats/sketch/MDLSketchObj.h"
#include "formats/sketch/ffTextError.h"

namespace {
// A minus after a leading 0 still counts, so "0-5" is -5, but after a nonzero digit it is skipped,
// so "1-5" is 15. Blanks and letters are skipped too. A count that runs past the end of the line
// gives 0 rather than a partial number, as 5 columns from column 1 of "12" do.
TEST(FixedColumns, Integers) {
    struct Case {
        const char* line;
        std::size_t start, count;
        std::int32_t want;
    } cases[] = {
        {"  -12", 0, 5, -12},
        {"0-5", 0, 3, -5},
        {"1-5", 0, 3, 15},
        {"1 2", 0, 3, 12},
        {"12", 1, 5, 0},
        {"  ", 0, 2, 0},
        {"abc 42", 0, kRestOfLine, 42},
        {"42", 2, kRestOfLine, 0},
        // Ten or more digits are held at the 32-bit range instead of wrapping.
        {"99999999999", 0, 11, 2147483647},
        {"-99999999999", 0, 12, -2147483647 - 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseFixedInt(c.line, c.start, c.count), c.want) << c.line;
}

// Unlike the integers, a minus counts after a nonzero digit and a second one cancels the first:
// "1-5" is -15 and "--3" is 3. A second point and the letter E are dropped, so "1.5E2" is 1.52,
// not 150.
TEST(FixedColumns, Reals) {
    struct Case {
        const char* line;
        double want;
    } cases[] = {{"   -1.2500", -1.25}, {"1-5", -15}, {"--3", 3}, {"1.2.3", 1.23}, {"1.5E2", 1.52}};
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ParseFixedReal(c.line, 0, std::string(c.line).size()), c.want) << c.line;
    // The field is 4 wide and the line has 3 characters, so the result is 0 and not 1.5.
    EXPECT_EQ(ParseFixedReal("1.5", 0, 4), 0.0);
}

// In the third row the "\r\r\n" after C ends one line and yields no empty line between C and D.
TEST(TextLineReader, LineEndsAndNumbers) {
    struct Case {
        std::string data;
        char end;
        std::vector<std::string> lines;
    } cases[] = {
        {"A\r\nB\r\n", '\r', {"A", "B"}},
        {"A\rB\r", '\r', {"A", "B"}},
        {"A\r\nC\r\r\nD", '\r', {"A", "C", "D"}},
        {"A\nB", '\n', {"A", "B"}},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.data);
        TextLineReader reader(in, c.end);
        std::vector<std::string> lines;
        for (;;) {
            const std::string line = reader.ReadLine();
            // Both conditions are needed: an unterminated last line, such as the B of "A\nB", must
            // be kept even if its read already touched the end.
            if (reader.AtEnd() && line.empty()) break; // the read that met the end
            lines.push_back(line);
        }
        EXPECT_EQ(lines, c.lines) << c.data;
        // The read that met the end is counted as well, hence one more than the lines kept.
        EXPECT_EQ(reader.lineNumber, int(c.lines.size()) + 1);
    }
    // A carriage-return file whose last line ends properly is not at its end after that line.
    std::istringstream in("A\r");
    TextLineReader reader(in, '\r');
    reader.ReadLine();
    EXPECT_FALSE(reader.AtEnd());
}

TEST(TextLineReader, FailNamesTheLine) {
    std::istringstream in("one\ntwo\n");
    TextLineReader reader(in, '\n');
    reader.ReadLine();
    reader.ReadLine();
    try {
        reader.Fail("bad");
        FAIL();
    } catch (const ffTextError& error) {
        EXPECT_STREQ(error.what(), "bad");
        // Number and text are those of the line read last, counted from 1.
        EXPECT_EQ(error.GetLineNumber(), 2);
        EXPECT_EQ(error.GetLineText(), "two");
    }
}

// Data without a line end gives '\r'. The last row passes its length of 4 because the literal
// would otherwise stop at the zero byte; it expects '\r' in spite of its '\n'.
TEST(PeekLineEnd, FindsTheLineEndAndLeavesTheStream) {
    struct Case {
        std::string data;
        char want;
        bool zero;
    } cases[] = {{"ab\r\ncd", '\r', false},
                 {"ab\ncd\r", '\n', false},
                 {"ab", '\r', false},
                 {std::string("a\0b\n", 4), '\r', true}};
    for (const Case& c : cases) {
        std::istringstream in(c.data);
        bool zero = false;
        std::string head;
        EXPECT_EQ(PeekLineEnd(in, &head, &zero), c.want);
        EXPECT_EQ(zero, c.zero);
        EXPECT_EQ(head, c.data);
        EXPECT_EQ(in.tellg(), 0);
    }
}

TEST(MDLAtomNumbers, BothWays) {
    EXPECT_EQ(AtomSymbolFromNumber(130), "Pro");
    EXPECT_EQ(AtomSymbolFromNumber(258), "A");
    EXPECT_EQ(AtomSymbolFromNumber(6), "C");
    // A number without a symbol gives the empty string, and an unknown symbol gives 0 in the other
    // direction.
    EXPECT_EQ(AtomSymbolFromNumber(140), "");
    EXPECT_EQ(AtomSymbolFromNumber(-1), "");
    EXPECT_EQ(AtomSymbolFromNumber(0), "");
    EXPECT_EQ(AtomNumberFromSymbol("Pol"), 159);
    EXPECT_EQ(AtomNumberFromSymbol("D"), 104);
    EXPECT_EQ(AtomNumberFromSymbol("Br"), 35);
    EXPECT_EQ(AtomNumberFromSymbol("Qq"), 0);
}

TEST(DateStamp, MonthsAndFileTimes) {
    DateStamp stamp;
    stamp.month = 12;
    EXPECT_STREQ(MonthAbbreviation(stamp), "DEC");
    stamp.month = 13;
    EXPECT_STREQ(MonthAbbreviation(stamp), "???");
    // 2001-09-09 01:46:40 UTC; the local fields depend on the zone, the year does not.
    FileTimeToDateStamp(116444736000000000ULL + 1000000000ULL * 10000000ULL, stamp);
    EXPECT_EQ(stamp.year, 2001);
    DateStamp untouched;
    untouched.year = 7;
    FileTimeToDateStamp(5, untouched); // before 1970: left as it was
    EXPECT_EQ(untouched.year, 7);
}

TEST(NodeHelpers, LabelAndValence) {
    PLXNode node(1), a(2), b(3);
    PLXBond b1(4), b2(5);
    // Two bonds of order 128 add 3 between them, which with the one hydrogen makes the 4 expected
    // below.
    b1.order = b2.order = 128;
    b1.Connect(&node, &a);
    b2.Connect(&node, &b);
    node.numHydrogens = 1;
    EXPECT_EQ(GetNodeValence(node, false), 4);
    // The text is four characters long with a zero byte inside; the label ends at that byte, so
    // the x is lost.
    node.AddChild(std::make_unique<PLXText>(6, std::string("CH\0x", 4)));
    EXPECT_EQ(GetNodeLabelText(node), "CH");

    PLXNode dative(7), other(8);
    PLXBond bond(9);
    bond.order = 4096;
    bond.Connect(&dative, &other);
    EXPECT_EQ(GetNodeValence(dative, false), 1);
    bond.order = 64;
    EXPECT_EQ(GetNodeValence(dative, false), 0);
    // The element's valence: carbon with one single bond selects 4.
    bond.order = 1;
    EXPECT_EQ(GetNodeValence(dative, true), 4);
    // The smallest listed valence that is not below 5 is 6. When the list has none large enough,
    // as for 7 in {2, 4}, the result falls back to 2.
    EXPECT_EQ(SelectValence({2, 4, 6}, 2, 5), 6);
    EXPECT_EQ(SelectValence({2, 4}, 2, 7), 2);
    EXPECT_EQ(SelectValence({}, 0, 3), 0);
}

// The neighbours lie at angles 0 and pi/2, which leaves gaps of pi/2 and 3pi/2. The middle of the
// wider one is pi/2 + 3pi/4 = 5pi/4.
TEST(NodeHelpers, WidestGap) {
    PLXNode centre(1), east(2), north(3);
    centre.SetPosition(0, 0);
    east.SetPosition(65536, 0);
    north.SetPosition(0, 65536);
    PLXBond b1(4), b2(5);
    b1.Connect(&centre, &east);
    b2.Connect(&centre, &north);
    double gap = 0;
    std::int32_t median = 0;
    EXPECT_NEAR(WidestGapDirection(centre, &median, &gap), 5 * std::numbers::pi / 4, 1e-12);
    EXPECT_NEAR(gap, 3 * std::numbers::pi / 2, 1e-12);
    EXPECT_EQ(median, 65536);
    PLXNode alone(6);
    EXPECT_EQ(WidestGapDirection(alone, &median, &gap), 0.0);
    // The median held 65536 from the call before, so a node without bonds must overwrite it.
    EXPECT_EQ(median, 0);
}

// One unit is 6553.6 in fixed form, cut towards zero: 1 gives 6553 and -1 gives -6553. Results
// beyond 32 bits are held at the limits of the range.
TEST(MDLSketchRect, FixedCoordinates) {
    MDLSketchRect rect(13, 1, -1, 100000, -100000);
    const auto fixed = rect.ToFixedRect();
    EXPECT_EQ(fixed[0], 6553);
    EXPECT_EQ(fixed[1], -6553);
    EXPECT_EQ(fixed[2], 655360000); // no 32-bit overflow in the product
    EXPECT_EQ(fixed[3], -655360000);
    MDLSketchRect huge(13, 2147483647, 0, 0, -2147483647);
    EXPECT_EQ(huge.ToFixedRect()[0], 2147483647);
    EXPECT_EQ(huge.ToFixedRect()[3], -2147483647 - 1);
}
} // namespace
