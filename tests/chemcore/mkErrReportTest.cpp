/*
 * Checks what happens to an error once it is reported: it may be printed to the core output,
 * logged, shown in a message box, answered by a callback or held back by the suppression list. The
 * fixture points the global output and log at its own buffers and uses a headless window backend,
 * so each test compares exact texts and counts boxes. Reports return a number chosen from the
 * flags and the default answer, and later tests cover suppression keys and the logger's filters,
 * text callbacks and failing outputs.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <sstream>
#include <string>

#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkErrorSuppressions.h"
#include "chemcore/objects/mkGlobals.h"
#include "chemcore/objects/mkLogger.h"
#include "chemcore/objects/mkOutput.h"
#include "compat/ui/HeadlessBackend.h"

namespace {

// Captures the core output, the core log and the message boxes; starts with an empty suppression list.
class mkErrReportTest : public ::testing::Test {
protected:
    // The non-interactive count is saved and set to zero because a report opens a box only then;
    // tests for batch behaviour raise it themselves.
    void SetUp() override {
        mkCoreOutput().Attach(&out);
        mkCoreLog().Reset();
        mkCoreLog().Fork().AddOutput(&log);
        mkGetErrorSuppressions().Reset();
        compat::ui::Headless().Reset();
        savedCount = mkGetGlobals().m_nonInteractive;
        mkGetGlobals().m_nonInteractive = 0;
    }
    // The buffers die with the fixture while the output, the log and the hook are global, so
    // everything must be detached here or the next test would write into destroyed objects or meet
    // an old callback.
    void TearDown() override {
        mkErrReportHook = nullptr;
        mkGetGlobals().m_nonInteractive = savedCount;
        mkGetGlobals().m_logSuppressedErrors = false;
        mkGetErrorSuppressions().Reset();
        mkCoreLog().Reset();
        mkCoreOutput().Attach(std::cerr.rdbuf());
        compat::ui::Headless().Reset();
    }
    std::size_t Boxes() const { return compat::ui::Headless().messageBoxes.size(); }

    std::stringbuf out;
    std::stringbuf log;
    int savedCount = 0;
};

// The coded error becomes the head and the text error its follower, so the head is the newest. The
// caller owns the chain and deletes it through the head.
mkErr* TwoChain() {
    return mkChainError(new mkErr(".w.older one"), kmkErrDuplicateBond, 1, 2, 3, 4);
}

TEST_F(mkErrReportTest, SingleErrorIsPrintedLoggedAndShownWhenInteractive) {
    mkErr* e = new mkErr(".w.Atom %d moved", 7);
    EXPECT_EQ(mkErr::ReportAndDelete(e, 16, 0), 16);
    // A lone error stands on the same line as the heading; the severity prefix is gone from the
    // output, the log and the box.
    EXPECT_EQ(out.str(), "Molkern error: Atom 7 moved\n");
    EXPECT_EQ(log.str(), "$>Atom 7 moved\n");
    ASSERT_EQ(Boxes(), 1u);
    const auto& box = compat::ui::Headless().messageBoxes[0].request;
    EXPECT_EQ(box.caption, u"Warning");
    EXPECT_EQ(box.text, u"Atom 7 moved");
    EXPECT_EQ(box.owner, compat::ui::kNoWindow);
    EXPECT_EQ(box.style, compat::ui::MB_OK);
}

TEST_F(mkErrReportTest, ChainIsPrintedNewestFirstAndTheBoxShowsTheOldest) {
    mkErr* e = TwoChain();
    EXPECT_EQ(e->Report(16, 0), 16);
    // With more than one error the heading has its own line and each error follows behind a tab;
    // the log instead marks the followers with three dots.
    EXPECT_EQ(out.str(), "Molkern error:\n\tBonds 1 and 2 both connect atoms 3 and 4.\n\tolder one\n");
    EXPECT_EQ(log.str(), "$>Bonds 1 and 2 both connect atoms 3 and 4.\n$>...older one\n");
    ASSERT_EQ(Boxes(), 1u);
    // No error is marked as principal, so the last unmarked one, the oldest, stands for the chain.
    EXPECT_EQ(compat::ui::Headless().messageBoxes[0].request.text, u"older one");
    delete e;
}

TEST_F(mkErrReportTest, SelfLinkedErrorIsRepairedBeforePrinting) {
    mkErr* e = new mkErr("looped");
    // A walk along this link would never end. The repair cuts it, which is why the lone-error form
    // is printed and the deletion finishes.
    e->m_next = e;
    EXPECT_EQ(mkErr::ReportAndDelete(e, 16, 0), 16);
    EXPECT_EQ(out.str(), "Molkern error: looped\n");
}

TEST_F(mkErrReportTest, BatchModeShowsNothingAndAnswersTheDefault) {
    mkGetGlobals().m_nonInteractive = 1; // as inside the control
    struct Case {
        unsigned flags;
        int defaultAnswer;
        int expected;
    };
    // A nonzero default answer wins, as in the last row. Otherwise the flags decide: 1 is answered
    // only when nothing else is offered (9 gives 8, 33 gives 32), and 16 goes before 32 (48 gives
    // 16).
    const Case cases[] = {
        {16, 0, 16}, {8, 0, 8}, {32, 0, 32}, {0, 0, 1}, {9, 0, 8}, {33, 0, 32}, {48, 0, 16}, {16, 4, 4},
    };
    for (const Case& c : cases) {
        mkErr e("text only");
        EXPECT_EQ(e.Report(c.flags, c.defaultAnswer), c.expected) << c.flags;
    }
    EXPECT_EQ(Boxes(), 0u);
    EXPECT_NE(out.str().find("Molkern error: text only"), std::string::npos);
}

TEST_F(mkErrReportTest, OutsideTextIsWrittenAsItStands) {
    mkGetGlobals().m_nonInteractive = 1;
    // Were this text used as a format, %s and %n would read arguments that do not exist. It must
    // come through unchanged both as an argument and as a finished text.
    const std::string label = "C%s%n 100%";
    mkReportf("Label %s", label.c_str());
    EXPECT_TRUE(mkDeliverErrorText(kmkErrDest_Report, label) == false);
    mkWarn(".w.Look at %s", label.c_str());
    EXPECT_EQ(out.str(), "Molkern error: Label C%s%n 100%\nMolkern error: C%s%n 100%\n"
                         "Molkern error: Look at C%s%n 100%\n");
}

TEST_F(mkErrReportTest, SuppressedErrorIsNeitherLoggedNorShownAgain) {
    mkErr* e = TwoChain();
    EXPECT_EQ(e->Suppress(), 1);
    EXPECT_EQ(log.str(), "$>Suppressing error \"older one\"\n"); // principal by fallback: the last error
    EXPECT_EQ(mkGetErrorSuppressions().Entries().size(), 1u);

    // Empties the buffer, so that the checks below see only what the suppressed report writes.
    log.str("");
    EXPECT_TRUE(e->IsSuppressed());
    // A suppressed report still has to answer its caller, with the same choice as in batch mode: 9
    // gives 8.
    EXPECT_EQ(e->Report(9, 0), 8);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(log.str(), "");
    EXPECT_EQ(Boxes(), 0u);

    mkGetGlobals().m_logSuppressedErrors = true; // still not shown, but logged
    EXPECT_EQ(e->Report(16, 0), 16);
    EXPECT_EQ(out.str(), "");
    EXPECT_NE(log.str().find("$>Bonds 1 and 2"), std::string::npos);
    EXPECT_EQ(Boxes(), 0u);
    EXPECT_EQ(e->Suppress(), 1); // the same key again: the same entry
    EXPECT_EQ(mkGetErrorSuppressions().Entries().size(), 1u);
    delete e;
}

TEST_F(mkErrReportTest, SuppressionKeys) {
    // The key joins the codes from the head up to the principal error. Unmarked, the range reaches
    // the oldest error, giving 2011 then 2017; with the head as principal it stops there.
    mkErr* codes = mkChainError(new mkErr(kmkErrDuplicateBond, 1, 2, 3, 4), kmkErrBondAtomNumber, 1, 2);
    EXPECT_EQ(mkErrorSuppressions::Key(codes), "20112017");
    codes->m_principal = 1;
    EXPECT_EQ(mkErrorSuppressions::Key(codes), "2011");
    codes->m_principal = -1; // demoted ends are left out of the range
    EXPECT_EQ(mkErrorSuppressions::Key(codes), "2017");
    delete codes;

    // One error without a code makes the whole key use templates, even for the coded follower.
    // Templates keep their placeholders, so the same message about other atoms has the same key.
    mkErr* texts = mkWrapErrorText(new mkErr(kmkErrSelfBond, 5, 6), "Name %s bad", "x");
    EXPECT_EQ(mkErrorSuppressions::Key(texts), "Name %s badAtom %d is bonded to itself (bond %d)");
    delete texts;
    mkErr single(kmkErrRecursing, "x");
    EXPECT_EQ(mkErrorSuppressions::Key(&single), "2020");
    std::unique_ptr<mkErr> plain(mkErr::FromText("Plain"));
    EXPECT_EQ(mkErrorSuppressions::Key(plain.get()), "Plain");
}

// The user's "always" choice must hold even when its key is part of an older key, in any case.
TEST_F(mkErrReportTest, AddAndLookupShareOneExactRule) {
    mkErrorSuppressions& list = mkGetErrorSuppressions();
    mkErr* pair = mkChainError(new mkErr(kmkErrDuplicateBond, 1, 2, 3, 4), kmkErrBondAtomNumber, 1, 2);
    std::unique_ptr<mkErr> upper(mkErr::FromText("Ring Too Big here"));
    // Add answers the entry's position counted from 1, which leaves 0 free to mean that nothing
    // was found.
    EXPECT_EQ(list.Add(pair, false), 1);
    EXPECT_EQ(list.Add(upper.get(), false), 2);

    mkErr part(kmkErrBondAtomNumber, 1, 2); // key "2011" is part of "20112017"
    // Differs in case from the start of an entry already held, so a loose comparison would take
    // the two as equal; it must get its own entry, the fourth.
    std::unique_ptr<mkErr> lower(mkErr::FromText("ring too big"));
    EXPECT_EQ(list.Lookup(&part), 0);
    EXPECT_EQ(list.Add(&part, true), 0); // lookup only: nothing added
    EXPECT_EQ(list.Add(&part, false), 3);
    EXPECT_EQ(list.Add(lower.get(), false), 4);
    EXPECT_TRUE(part.IsSuppressed());
    EXPECT_TRUE(lower->IsSuppressed());
    EXPECT_EQ(list.Lookup(pair), 1);
    // Adding a key already held answers its old position and leaves the list at four entries.
    EXPECT_EQ(list.Add(pair, false), 1);
    EXPECT_EQ(list.Entries().size(), 4u);
    delete pair;
}

TEST_F(mkErrReportTest, ReportCallbackAnswersAreCorrectedAndMayThrow) {
    // Static, because the hook is a plain function pointer and its lambda can therefore capture
    // nothing.
    static int answer = 0;
    mkErrReportHook = [](mkErr*, unsigned, int, void*) { return answer; };
    struct Case {
        int hookAnswer;
        unsigned flags;
        int defaultAnswer;
        int expected;
    };
    // An answer of 32 or 16 stands only if the flags offer it. If not, the default answer replaces
    // it when there is one (32 under flags 8 with default 4 gives 4), else a choice from the
    // flags: 32 under flags 9 gives 1, under 10 gives 2. The answer 64 passes unchanged.
    const Case cases[] = {
        {32, 9, 0, 1}, {32, 10, 0, 2}, {32, 8, 4, 4},   {32, 32, 0, 32},
        {16, 8, 0, 8}, {16, 4, 2, 2},  {16, 16, 0, 16}, {64, 1, 0, 64},
    };
    for (const Case& c : cases) {
        answer = c.hookAnswer;
        mkErr e("q");
        EXPECT_EQ(e.Report(c.flags, c.defaultAnswer), c.expected) << c.hookAnswer << " " << c.flags;
    }
    EXPECT_EQ(out.str(), ""); // the callback replaces printing and the box
    EXPECT_EQ(Boxes(), 0u);

    // The callback gives the same answer twice; flags 3 turn it into an exception, flags 1 return
    // it.
    answer = 1;
    EXPECT_THROW(mkErr::ReportAndDelete(new mkErr("thrown"), 3, 0), mkErr2);
    EXPECT_EQ(mkErr::ReportAndDelete(new mkErr("kept"), 1, 0), 1);
}

// A stream buffer that accepts only a few bytes, like a full disk.
struct ShortBuffer : std::stringbuf {
    // Claims at most two characters written, so a longer line looks like a short write to the
    // logger.
    std::streamsize xsputn(const char*, std::streamsize n) override { return n > 2 ? 2 : n; }
};

TEST_F(mkErrReportTest, LogFiltersCallbacksAndFailingOutputs) {
    mkLoggerClass& core = mkCoreLog();
    static int seen = 0;
    // Returning false stops the error. The value given at registration comes back as the second
    // argument, here the code to block.
    core.AddFilter([](mkErr** e, std::int32_t value) { return (*e)->m_code != value; }, kmkErrSelfBond);
    mkErr blocked(kmkErrSelfBond, 1, 1);
    core.LogError(&blocked);
    EXPECT_EQ(log.str(), "");
    core.Printf("level %d", 3);
    EXPECT_EQ(log.str(), "$>level 3\n");

    core.Fork().AddTextCallback(
        [](std::string& text, void*) {
            ++seen;
            // Clearing the text drops the line for the output as well; the call is still counted,
            // hence two calls for one line shown.
            if (text.find("secret") != std::string::npos) text.clear();
        },
        nullptr);
    core.Warnf("secret %s", "x");
    core.Infof("shown");
    EXPECT_EQ(log.str(), "$>level 3\n$>shown\n");
    EXPECT_EQ(seen, 2);

    ShortBuffer full;
    core.Fork().AddOutput(&full);
    core.Infof("more");
    // Only the failing buffer goes; the line still reaches the log in full.
    EXPECT_EQ(core.Fork().Outputs().size(), 1u); // the failing output was dropped
    EXPECT_EQ(log.str(), "$>level 3\n$>shown\n$>more\n");
    core.Fork().RemoveOutput(&log);
    core.Infof("gone");
    EXPECT_EQ(log.str(), "$>level 3\n$>shown\n$>more\n");
}

} // namespace
