/*
 * Covers the text output that writes to a stream buffer and adds indentation, pending formats,
 * flushing and suppression. Each test compares the buffer's exact content after a series of calls.
 * State carries over from call to call: the indentation applies when a line gets its first
 * character, and a format set earlier shapes the values put later.
 */
#include "chemcore/objects/mkOutput.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace {

// Counts flushes of the stream buffer.
struct CountingBuffer : std::stringbuf {
    int syncs = 0;
    // A flush of the stream ends up here; 0 reports success, so the stream stays good.
    int sync() override {
        ++syncs;
        return 0;
    }
};

TEST(mkOutputWrite, IndentationStartsEveryLine) {
    std::stringbuf buf;
    mkOutput out(&buf);
    out.Indent(4);
    // With -1 as length the text is written whole, and the line break inside it starts a new
    // indented line.
    out.WriteText("a\nb", -1);
    out.NewLine();
    EXPECT_EQ(buf.str(), "    a\n    b\n");
    // Indent adds to the current value and returns the previous one: 4 - 2 leaves 2.
    EXPECT_EQ(out.Indent(-2), 4);
    EXPECT_EQ(out.m_indent, 2);
    out.PutText("x").PutInt(-12).PutChar('\n').PutChar('y');
    EXPECT_EQ(buf.str(), "    a\n    b\n  x-12\n  y");
    {
        // Adds 3 to the indentation of 2. Release takes it back once, Set then starts a new step
        // of 1, and the end of the scope undoes that one, leaving 2.
        mkIndenter step(3, out);
        out.NewLine();
        out.PutText("z");
        EXPECT_EQ(out.m_indent, 5);
        step.Release();
        step.Release(); // once only
        EXPECT_EQ(out.m_indent, 2);
        step.Set(1, out);
        EXPECT_EQ(out.m_indent, 3);
    }
    EXPECT_EQ(out.m_indent, 2);
    EXPECT_EQ(buf.str(), "    a\n    b\n  x-12\n  y\n     z");
}

TEST(mkOutputWrite, FormatIsConsumedOneConversionPerValue) {
    std::stringbuf buf;
    mkOutput out(&buf);
    out.m_indent = 2;
    // The text before the first conversion is written at once. What stays pending runs up to the
    // next conversion, so putting 3 writes "3, y=" and makes "%d\n" the pending part.
    out.SetFormat("x=%d, y=%d\n");
    EXPECT_EQ(buf.str(), "  x=");
    EXPECT_EQ(out.GetPendingFormat(), "%d, y=");
    out.PutInt(3);
    EXPECT_EQ(out.GetPendingFormat(), "%d\n");
    out.PutInt(4);
    EXPECT_EQ(out.GetPendingFormat(), "");
    out.PutInt(5); // unformatted again, on a new indented line
    EXPECT_EQ(buf.str(), "  x=3, y=4\n  5");

    struct Case {
        const char* format;
        const char* written;
        const char* pending;
    };
    const Case cases[] = {
        {"100%% done", "100% done", ""},   // no conversion: written at once, nothing stays active
        {"a%%b%5d|%%%s", "a%b", "%5d|%%"}, // "%%" after the first conversion stays for printf
        {"end%", "end", "%"},              // a "%" at the very end counts as a conversion
        {"%s", "", "%s"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        std::stringbuf b;
        mkOutput o(&b);
        o.SetFormat(c.format);
        EXPECT_EQ(b.str(), c.written) << c.format;
        EXPECT_EQ(o.GetPendingFormat(), c.pending) << c.format;
    }

    std::stringbuf b;
    mkOutput o(&b);
    o.SetFormat("Comp%3d (%s): ");
    // One format serves values of different types in turn, and the width applies: 7 under %3d
    // gives two spaces and a 7.
    o.PutInt(7).PutText("benzene");
    EXPECT_EQ(b.str(), "Comp  7 (benzene): ");
    o.SetFormat("[%d] [%d]");
    // Writes "1] [" and waits for the second value. Dropping the format loses the closing bracket,
    // so the 2 is written bare.
    o.PutInt(1);
    o.SetFormat(""); // a partly used format is dropped
    o.PutInt(2);
    EXPECT_EQ(b.str(), "Comp  7 (benzene): [1] [2");
}

TEST(mkOutputWrite, LongTextsAreWrittenWhole) {
    std::stringbuf buf;
    mkOutput out(&buf);
    // Long enough to show truncation if either path went through a small fixed buffer.
    const std::string value(300, 'v');
    out.SetFormat("<%s>");
    out.PutText(value.c_str());
    out.Printf("%s|%d", value.c_str(), 9);
    EXPECT_EQ(buf.str(), "<" + value + ">" + value + "|9");
}

TEST(mkOutputWrite, FlushModes) {
    struct Case {
        int mode;
        int afterWrite;   // flushes after an unformatted write
        int afterNewLine; // flushes after a line end
    };
    // Mode 0 flushes at line ends, mode 1 also after ordinary writes, and mode 2 only on an
    // explicit Flush or on destruction.
    const Case cases[] = {{0, 0, 1}, {1, 2, 3}, {2, 0, 0}};
    for (const Case& c : cases) {
        // Declared outside the inner scope so that the flush made by the output's destructor can
        // still be counted.
        CountingBuffer buf;
        {
            mkOutput out(&buf);
            out.m_flushMode = c.mode;
            out.PutText("ab");
            EXPECT_EQ(buf.syncs, c.afterWrite) << c.mode;
            out.NewLine();
            EXPECT_EQ(buf.syncs, c.afterNewLine) << c.mode;
            out.Flush();
            EXPECT_EQ(buf.syncs, c.afterNewLine + 1) << c.mode;
        }
        EXPECT_EQ(buf.syncs, c.afterNewLine + 2) << c.mode; // destruction flushes
        EXPECT_EQ(buf.str(), "ab\n");
    }
}

TEST(mkOutputWrite, SuppressedOutputsWriteNothingAndHandOverTheSilentOutput) {
    mkOutput none;
    EXPECT_TRUE(none.IsSuppressed());
    EXPECT_FALSE(none.BeginWrite());
    // The returned reference is the silent output, so the rest of a chained call goes nowhere too.
    EXPECT_EQ(&none.PutText("x"), &mkSilentOutput());
    EXPECT_EQ(&none.PutInt(1), &mkSilentOutput());
    EXPECT_TRUE(mkSilentOutput().IsSuppressed());

    std::stringbuf buf;
    mkOutput out(&buf);
    out.Suppress();
    out.PutText("hidden");
    // A format set while suppressed leaves nothing behind: neither "lit " nor the line break shows
    // up once output resumes.
    out.SetFormat("lit %d");
    out.NewLine();
    out.Unsuppress();
    out.PutText("shown");
    EXPECT_EQ(buf.str(), "shown");
    out.Detach();
    EXPECT_EQ(&out.PutText("after"), &mkSilentOutput());
    out.Attach(&buf); // rebinding resets the state
    EXPECT_FALSE(out.IsSuppressed());
    out.PutText("!");
    EXPECT_EQ(buf.str(), "shown!");
}

TEST(mkOutputWrite, FailedStreamIsRepairedOnce) {
    std::stringbuf buf;
    mkOutput out(&buf);
    out.GetStream().setstate(std::ios::failbit);
    // BeginWrite recovers the failed stream and agrees to write, so the text after it reaches the
    // buffer.
    EXPECT_TRUE(out.BeginWrite());
    out.PutText("ok");
    EXPECT_EQ(buf.str(), "ok");
}

TEST(mkOutputWrite, FindFormatConversion) {
    struct Case {
        const char* text;
        int start;
        bool unescape;
        int expected;
        const char* after;
    };
    // The result is the index of the first conversion at or after start, or -1. With unescape each
    // "%%" passed on the way shrinks to "%" in the text itself, so the conversion in "a%%b%d" is
    // found at 3 instead of 4.
    const Case cases[] = {
        {"ab%d", 0, false, 2, "ab%d"}, {"a%%b%d", 0, false, 4, "a%%b%d"}, {"a%%b%d", 0, true, 3, "a%b%d"},
        {"%%%%", 0, true, -1, "%%"},   {"x%", 0, false, 1, "x%"},         {"%d%s", 1, false, 2, "%d%s"},
        {"", 0, false, -1, ""},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(mkFindFormatConversion(c.start, text, c.unescape), c.expected) << c.text;
        EXPECT_EQ(text, c.after) << c.text;
    }
}

} // namespace
