/*
 * Tests how a structure mechanic turns a problem into a question and the answer into an action. A
 * scripted callback stands in for the user: Answer installs it, Give hands the mechanic a problem,
 * and HandleProblem asks, repairs or remembers. The callback records the offered answers and the
 * messages in g_script, which the tests then compare. Answers are bit values (256 stop, 8 ignore,
 * 64 skip, 4 and 32 repair, 16 flash), while actions are small numbers from 0 to 4. The fixture
 * resets the shared output, log, suppressions and hooks around each test, because they outlive a
 * single mechanic.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkErrorSuppressions.h"
#include "chemcore/objects/mkGlobals.h"
#include "chemcore/objects/mkLogger.h"
#include "chemcore/objects/mkOutput.h"
#include "chemcore/objects/mkStructureMechanic.h"
#include "compat/ui/HeadlessBackend.h"

namespace {

// What the report callback saw and what it answers next.
struct Question {
    // The offered answers, or-ed together: 256 | 8 means stop and ignore.
    unsigned flags;
    int defaultAnswer;
    std::vector<std::string> messages; // the chain, head first
};
// Tests fill in the answers and read back asked, which grows by one entry per question. It is not
// emptied by Answer, so a test that counts questions per case clears it itself.
struct Script {
    std::vector<int> answers; // consumed in order; the last repeats
    bool tickAlways = false;
    std::vector<Question> asked;
};
Script g_script;

// Copies the messages out of the chain, so the checks do not depend on the error objects still
// existing afterwards.
int ScriptedAnswer(mkErr* error, unsigned flags, int defaultAnswer, void* context) {
    Question q{flags, defaultAnswer, {}};
    for (const mkErr* e = error; e; e = e->m_next)
        q.messages.push_back(e->m_message);
    g_script.asked.push_back(q);
    // The callback's context points to a byte that stands for the tick box "always take this
    // action"; setting it to 1 makes the mechanic remember the answer.
    if (g_script.tickAlways) *static_cast<std::uint8_t*>(context) = 1;
    // The question was pushed just before, so the first one gets index 0. With answers {16, 16, 4}
    // the third question gets 4, and so would a fourth. At least one answer must be scripted,
    // since an empty list would wrap the index around.
    const std::size_t i = std::min(g_script.asked.size(), g_script.answers.size()) - 1;
    return g_script.answers[i];
}

// Filled by RecordLabel in the order of the calls, so that tests can compare the order as well as
// the texts.
std::vector<std::pair<int, std::string>> g_labels;
void RecordLabel(int answer, const std::string& label) {
    g_labels.emplace_back(answer, label);
}

// A mechanic that can show its problem and counts the calls of its hooks.
class RecordingMechanic : public mkStructureMechanic {
public:
    // With noFix 1 the mechanic offers no repairs; canShow is the result its highlighting reports.
    explicit RecordingMechanic(int noFix = 0, bool canShow = false)
        : mkStructureMechanic(noFix), canShow(canShow) {}
    // The result decides whether flashing is offered. The mode and the atoms are kept to show how
    // often and for what the hook was called.
    bool HighlightProblem(mkSet& atoms, mkSet&, int mode) override {
        highlights.push_back(mode);
        lastAtoms = atoms.Format();
        return canShow;
    }
    // The two counts must match after each handled problem, even when a repair throws.
    void BeginInteraction() override { ++begins; }
    void EndInteraction() override { ++ends; }

    bool canShow;
    std::vector<int> highlights;
    std::string lastAtoms;
    int begins = 0;
    int ends = 0;
};

// Members must lie below 16, the size the set is created with.
mkSet Atoms(std::initializer_list<int> members) {
    mkSet s(16);
    for (int m : members)
        s.SetMember(m);
    return s;
}

// Captures the core output, the log and the message boxes; clean suppressions, hooks and current mechanic.
class mkStructureMechanicTest : public ::testing::Test {
protected:
    void SetUp() override {
        mkCoreOutput().Attach(&out);
        mkCoreLog().Reset();
        mkGetErrorSuppressions().Reset();
        compat::ui::Headless().Reset();
        // The count is saved and set to 0 because a nonzero value means batch mode, where
        // questions are skipped; TearDown puts the saved value back.
        savedCount = mkGetGlobals().m_nonInteractive;
        mkGetGlobals().m_nonInteractive = 0;
        g_script = Script{};
        g_labels.clear();
    }
    void TearDown() override {
        // Hooks and the current mechanic are process-wide, so whatever a test installed is removed
        // before the next one runs.
        mkErrReportHook = nullptr;
        mkChoiceLabelHook = nullptr;
        mkStructureMechanic::SetCurrent(nullptr);
        mkGetGlobals().m_nonInteractive = savedCount;
        mkGetErrorSuppressions().Reset();
        mkCoreLog().Reset();
        // The buffer is a member of the fixture and goes away with it, so the core output is
        // pointed back at the standard error stream first.
        mkCoreOutput().Attach(std::cerr.rdbuf());
        compat::ui::Headless().Reset();
    }
    // Installs the callback as well as the answers. A test that never calls this runs without a
    // callback, which is a separate path in the mechanic.
    static void Answer(std::vector<int> answers, bool always = false) {
        g_script.answers = std::move(answers);
        g_script.tickAlways = always;
        mkErrReportHook = ScriptedAnswer;
    }
    // Left at their defaults, the sets are empty: there is nothing to highlight, and no flash is
    // offered.
    static void Give(mkStructureMechanic& m, mkErr* problem, std::uint32_t flags,
                     const mkSet& atoms = mkSet(), const mkSet& bonds = mkSet()) {
        m.SetProblem(0, problem, flags, atoms, bonds);
    }
    // Counts the boxes since the last Reset of the headless backend.
    std::size_t Boxes() const { return compat::ui::Headless().messageBoxes.size(); }

    std::stringbuf out;
    int savedCount = 0;
};

// The flag bits select the answers: 0x100 adds skip (64), 0x1 and 0x2 add the two repairs (4 and
// 32), and 0x10 takes ignore (8) away. Stop (256) is offered in each case. So 0x113 gives 256 | 64
// | 4 | 32.
TEST_F(mkStructureMechanicTest, OfferedAnswersFollowFlagsNoFixAndHighlight) {
    struct Case {
        std::uint32_t flags;
        int noFix;
        bool canShow;
        bool withAtoms;
        unsigned offered;
    };
    const Case cases[] = {
        {0x204, 0, false, false, 256 | 8},
        {0x204, 0, true, true, 256 | 8 | 16},
        {0x204, 0, true, false, 256 | 8}, // nothing to show: not even asked to highlight
        {0x103, 0, false, true, 256 | 64 | 8 | 4 | 32},
        {0x113, 0, false, true, 256 | 64 | 4 | 32},
        {0x103, 1, true, true, 256 | 64 | 8 | 16}, // repairs taken away
        {0x010, 0, false, false, 256},
        {0x012, 0, false, false, 256 | 32},
    };
    for (const Case& c : cases) {
        // Stop ends the handling after one question, so exactly one entry can be expected for each
        // case.
        Answer({256});
        g_script.asked.clear();
        RecordingMechanic m(c.noFix, c.canShow);
        Give(m, new mkErr(kmkErrSelfBond, 3, 4), c.flags, c.withAtoms ? Atoms({2, 5}) : mkSet());
        EXPECT_EQ(m.HandleProblem(nullptr, nullptr, false), kmkActionStop) << c.flags;
        ASSERT_EQ(g_script.asked.size(), 1u);
        EXPECT_EQ(g_script.asked[0].flags, c.offered) << std::hex << c.flags << " noFix " << c.noFix;
        // Ignore is the default answer even for the flags with 0x10, where it is not among the
        // offered ones.
        EXPECT_EQ(g_script.asked[0].defaultAnswer, 8);
        // Highlighting is tried once, with mode 20, whenever there are atoms, also when the
        // mechanic then fails to show them.
        EXPECT_EQ(m.highlights, c.withAtoms ? std::vector<int>{20} : std::vector<int>{});
        EXPECT_EQ(m.begins, 1);
        EXPECT_EQ(m.ends, 1);
    }
}

TEST_F(mkStructureMechanicTest, AnswersMapToActionsAndUnofferedAnswersCountAsIgnore) {
    struct Case {
        std::uint32_t flags;
        int noFix;
        int answer;
        int action;
    };
    // Anything not offered becomes action 1, ignore. Flags 0x103 offer both repairs, so 4 gives 2
    // and 32 gives 3; with noFix 1 the same answers give 1. The answers 1 and 2 are not offered by
    // any flag here.
    const Case cases[] = {
        {0x103, 0, 4, 2},
        {0x103, 0, 32, 3},
        {0x103, 0, 64, 4},
        {0x103, 0, 256, 0},
        {0x103, 0, 8, 1},
        {0x103, 0, 2, 1},
        {0x103, 0, 1, 1},
        {0x103, 1, 4, 1},  // a repair the mechanic did not offer never
                           // runs
        {0x103, 1, 32, 1}, // corrected by the report policy: not offered
        {0x003, 0, 64, 1}, // skipping not offered
        {0x103, 0, 16, 1}, // nothing shown, so no flash
    };
    for (const Case& c : cases) {
        Answer({c.answer});
        mkStructureMechanic m(c.noFix);
        Give(m, new mkErr(".w.bad"), c.flags);
        // The same request is passed for both repairs, so m_value counts a run whichever of the
        // two is chosen, and shows that no repair runs after another action.
        mkStructureMechanic::FixRequest fix([](mkStructureMechanic::FixRequest* r) {
            ++r->m_value; // counts the runs
            return true;
        });
        EXPECT_EQ(m.HandleProblem(&fix, &fix, false), c.action)
            << c.answer << " flags " << c.flags << " noFix " << c.noFix;
        EXPECT_EQ(fix.m_value, (c.action == 2 || c.action == 3) ? 1 : 0) << c.answer;
    }
}

TEST_F(mkStructureMechanicTest, RepairRunsTheChosenRequestAndReportsItsFailure) {
    struct Case {
        int answer;
        bool first;
        bool second;
        bool firstSucceeds;
        const char* ran;
        int result;
    };
    // The fallback goes one way: the first repair uses the second request when it has none of its
    // own, but the second repair never borrows the first. A failed repair keeps its action number
    // and adds 0x1000, so 2 becomes 2 | 0x1000.
    const Case cases[] = {
        {4, true, true, true, "first", 2},
        {4, false, true, true, "second", 2}, // no first request: the second stands in
        {32, true, true, true, "second", 3},
        {32, true, false, true, "", 3}, // neither fits: the default request succeeds
        {4, false, false, true, "", 2},
        {4, true, true, false, "first", 2 | 0x1000},
        {8, true, true, true, "", 1},
    };
    for (const Case& c : cases) {
        Answer({c.answer});
        mkStructureMechanic m;
        Give(m, new mkErr("needs work"), 0x3);
        // The request's m_value decides here whether the repair reports success: 0 succeeds, 1
        // fails. Its m_text records that it ran.
        mkStructureMechanic::FixRequest first([](mkStructureMechanic::FixRequest* r) {
            r->m_text = "first";
            return r->m_value == 0;
        });
        first.m_value = c.firstSucceeds ? 0 : 1;
        mkStructureMechanic::FixRequest second([](mkStructureMechanic::FixRequest* r) {
            r->m_text = "second";
            return true;
        });
        EXPECT_EQ(m.HandleProblem(c.first ? &first : nullptr, c.second ? &second : nullptr, false), c.result)
            << c.answer << c.first << c.second;
        // At most one of the two requests may have run, so the joined texts are "first", "second"
        // or empty.
        EXPECT_EQ(first.m_text + second.m_text, c.ran) << c.answer << c.first << c.second;
        if (*c.ran) {
            // A request that has run knows which mechanic ran it.
            EXPECT_EQ((std::string(c.ran) == "first" ? first : second).m_mechanic, &m);
        }
    }
}

TEST_F(mkStructureMechanicTest, WithoutCallbackTheProblemIsDescribedPrintedShownAndIgnored) {
    struct Case {
        std::uint32_t flags;
        const char* printed;
        std::int32_t headSeverity;
    };
    // Flag 0x1 puts "It should be repaired." in front and 0x4 puts "Cannot be repaired."; with
    // 0x200 added to 0x4 no sentence appears. A chain of several messages is printed one per line
    // after the heading, a single message on the heading's own line.
    const Case cases[] = {
        {0x001, "Molkern error:\n\tIt should be repaired.\n\tAtom 3 is bonded to itself (bond 4)\n", 3},
        {0x004, "Molkern error:\n\tCannot be repaired.\n\tAtom 3 is bonded to itself (bond 4)\n", 3},
        {0x204, "Molkern error: Atom 3 is bonded to itself (bond 4)\n", 3},
    };
    for (const Case& c : cases) {
        // Output and boxes are emptied for each case, because the checks compare the whole text
        // and the exact number of boxes.
        out.str("");
        compat::ui::Headless().Reset();
        RecordingMechanic m(0, true);
        Give(m, new mkErr(kmkErrSelfBond, 3, 4), c.flags, Atoms({1}));
        EXPECT_EQ(m.HandleProblem(nullptr, nullptr, false), kmkActionIgnore);
        EXPECT_EQ(out.str(), c.printed);
        ASSERT_EQ(Boxes(), 1u);
        // The box shows the problem itself, without the repair sentence that heads the printed
        // text.
        EXPECT_EQ(compat::ui::Headless().messageBoxes[0].request.text,
                  u"Atom 3 is bonded to itself (bond 4)");
        // In the first two cases the head is the added sentence, which must carry the severity of
        // the problem behind it.
        EXPECT_EQ(m.m_problem->m_severity, c.headSeverity);
        EXPECT_EQ(m.highlights.size(), 1u);
    }

    // The repair sentence takes the severity of the problem's principal, which is kept when already set.
    mkStructureMechanic m;
    // The new error becomes the head and the older note follows it, so it is the note that gets
    // marked as principal. Describing the problem puts one more sentence in front: the note ends
    // up two links behind the head and keeps its mark, while the duplicate bond error stays
    // unmarked.
    mkErr* chain = mkChainError(new mkErr(".i.older note"), kmkErrDuplicateBond, 1, 2, 3, 4);
    chain->m_next->SetPrincipal(false, 1);
    Give(m, chain, 0x1);
    m.DescribeProblem();
    EXPECT_EQ(m.m_problem->m_message, "It should be repaired.");
    EXPECT_EQ(m.m_problem->m_severity, 1);
    EXPECT_EQ(m.m_problem->m_next->m_principal, 0);
    EXPECT_EQ(m.m_problem->m_next->m_next->m_principal, 1);
}

TEST_F(mkStructureMechanicTest, BatchModeSkipsWithoutAskingUnlessAnAnswerIsRemembered) {
    Answer({256});
    mkGetGlobals().m_nonInteractive = 1;
    // The scripted answer is stop, so a result of skip shows that nobody was asked. Forcing only
    // brings back the begin and end calls; there is still no question, highlight, output or box.
    for (bool force : {false, true}) {
        RecordingMechanic m(0, true);
        Give(m, new mkErr(kmkErrSelfBond, 1, 2), 0x113, Atoms({1}));
        EXPECT_EQ(m.HandleProblem(nullptr, nullptr, force), kmkActionSkip);
        EXPECT_EQ(m.begins, force ? 1 : 0);
        EXPECT_EQ(m.ends, force ? 1 : 0);
        EXPECT_TRUE(m.highlights.empty());
    }
    EXPECT_TRUE(g_script.asked.empty());
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(Boxes(), 0u);

    // Remembered while interactive, the answer holds in batch mode too.
    mkGetGlobals().m_nonInteractive = 0;
    // Ticking "always" stores the answer for this kind of error. The second problem names other
    // atoms and comes in batch mode, yet it gets stop instead of the usual skip, and the count
    // stays at one question.
    Answer({256}, true);
    mkStructureMechanic m;
    Give(m, new mkErr(kmkErrSelfBond, 1, 2), 0x100);
    EXPECT_EQ(m.HandleProblem(nullptr, nullptr, false), kmkActionStop);
    mkGetGlobals().m_nonInteractive = 1;
    Give(m, new mkErr(kmkErrSelfBond, 7, 8), 0x100);
    EXPECT_EQ(m.HandleProblem(nullptr, nullptr, false), kmkActionStop);
    EXPECT_EQ(g_script.asked.size(), 1u);
}

TEST_F(mkStructureMechanicTest, AlwaysRemembersTheActionForTheSameKindOfProblem) {
    Answer({64}, true);
    mkStructureMechanic m;
    Give(m, new mkErr(kmkErrSelfBond, 1, 2), 0x100);
    EXPECT_EQ(m.HandleProblem(nullptr, nullptr, false), kmkActionSkip);
    ASSERT_EQ(m.m_remembered.size(), 1u);
    // What is stored is the action, not the answer bit: skip, although the callback answered 64.
    EXPECT_EQ(m.m_remembered.begin()->second, kmkActionSkip);
    // A skip is remembered by this mechanic only, not suppressed for the process.
    EXPECT_TRUE(mkGetErrorSuppressions().Entries().empty());

    Give(m, new mkErr(kmkErrSelfBond, 5, 6), 0x100); // same code, other atoms: same kind
    EXPECT_EQ(m.HandleProblem(nullptr, nullptr, false), kmkActionSkip);
    EXPECT_EQ(g_script.asked.size(), 1u);

    // The script now says stop, so an unexpected further question would show in the result as well
    // as in the count.
    g_script.tickAlways = false;
    g_script.answers = {256};
    Give(m, new mkErr(kmkErrDuplicateBond, 1, 2, 3, 4), 0x100); // another kind is asked
    EXPECT_EQ(m.HandleProblem(nullptr, nullptr, false), kmkActionStop);
    EXPECT_EQ(g_script.asked.size(), 2u);

    // This mechanic has nothing stored, so the self bond that the first one skips silently is
    // asked again and gets stop.
    mkStructureMechanic fresh; // remembered answers live with their mechanic
    Give(fresh, new mkErr(kmkErrSelfBond, 1, 2), 0x100);
    EXPECT_EQ(fresh.HandleProblem(nullptr, nullptr, false), kmkActionStop);
    EXPECT_EQ(g_script.asked.size(), 3u);
}

TEST_F(mkStructureMechanicTest, IgnoreAlwaysAndSuppressFlagSilenceTheErrorForTheProcess) {
    struct Case {
        std::uint32_t flags;
        bool always;
        int answer;
        bool suppressed;
    };
    // Suppression for the whole process needs either ignore together with "always", or the flag
    // 0x20. "Always" with stop does not suppress, nor does a single ignore.
    const Case cases[] = {
        {0x000, true, 8, true},
        {0x020, false, 256, true}, // suppressed whatever the answer
        {0x000, true, 256, false},
        {0x000, false, 8, false},
    };
    for (const Case& c : cases) {
        mkGetErrorSuppressions().Reset();
        Answer({c.answer}, c.always);
        mkStructureMechanic m;
        Give(m, new mkErr(kmkErrSelfBond, 1, 2), c.flags);
        m.HandleProblem(nullptr, nullptr, false);

        // Without the callback an error that is reported goes to the output and a message box, so
        // silence on both shows that it is suppressed. The later error names other atoms, since
        // suppression goes by the kind of error.
        mkErrReportHook = nullptr;
        out.str("");
        compat::ui::Headless().Reset();
        mkErr later(kmkErrSelfBond, 8, 9);
        // The result is the same whether the error is suppressed or not, so the output and the box
        // have to tell the two apart.
        EXPECT_EQ(later.Report(16, 0), 16);
        EXPECT_EQ(out.str().empty(), c.suppressed) << c.flags << " " << c.answer;
        EXPECT_EQ(Boxes(), c.suppressed ? 0u : 1u);
    }

    // A suppressed problem is answered by its default without a question: ignore.
    mkGetErrorSuppressions().Reset();
    // The loop above removed the callback, so it is installed again here, now without the tick.
    Answer({256});
    g_script.asked.clear();
    mkStructureMechanic m;
    // The first problem is still asked about and gets stop, and the flag then suppresses its kind.
    // The second gets ignore although the script would say stop, and no question is added.
    Give(m, new mkErr(kmkErrSelfBond, 3, 3), 0x020);
    EXPECT_EQ(m.HandleProblem(nullptr, nullptr, false), kmkActionStop);
    Give(m, new mkErr(kmkErrSelfBond, 4, 4), 0x020);
    EXPECT_EQ(m.HandleProblem(nullptr, nullptr, false), kmkActionIgnore);
    EXPECT_EQ(g_script.asked.size(), 1u);
}

TEST_F(mkStructureMechanicTest, FlashHighlightsAgainAndRepeatsTheQuestion) {
    // Two flashes and then a repair make three questions. The atoms are highlighted once before
    // the first question and once for each flash, hence three entries of mode 20.
    Answer({16, 16, 4});
    RecordingMechanic m(0, true);
    Give(m, new mkErr("overlap"), 0x1, Atoms({3, 4}));
    EXPECT_EQ(m.HandleProblem(nullptr, nullptr, false), kmkActionFix);
    EXPECT_EQ(m.highlights, (std::vector<int>{20, 20, 20}));
    EXPECT_EQ(m.lastAtoms, mkSet(Atoms({3, 4})).Format());
    ASSERT_EQ(g_script.asked.size(), 3u);
    for (const Question& q : g_script.asked)
        EXPECT_EQ(q.flags, 256u | 8 | 16 | 4);

    // Once the atoms can no longer be shown, flashing is not offered again.
    class ShownOnce : public RecordingMechanic {
    public:
        // Succeeds on the first call and fails from then on. The size is compared after the base
        // class has added its entry, so the first call sees 1.
        bool HighlightProblem(mkSet& a, mkSet& b, int mode) override {
            RecordingMechanic::HighlightProblem(a, b, mode);
            return highlights.size() == 1;
        }
    } shownOnce;
    // The second 16 is no longer an offered answer, so it counts as ignore and ends the loop
    // instead of flashing again.
    Answer({16, 16});
    g_script.asked.clear();
    Give(shownOnce, new mkErr("overlap"), 0x0, Atoms({1}));
    EXPECT_EQ(shownOnce.HandleProblem(nullptr, nullptr, false), kmkActionIgnore);
    ASSERT_EQ(g_script.asked.size(), 2u);
    EXPECT_EQ(g_script.asked[0].flags, 256u | 8 | 16);
    EXPECT_EQ(g_script.asked[1].flags, 256u | 8);
}

TEST_F(mkStructureMechanicTest, LabelsGoToTheHookInOrderWithReplacements) {
    Answer({256});
    mkChoiceLabelHook = RecordLabel;
    mkStructureMechanic m;
    Give(m, new mkErr("x"), 0x204);
    // Replacement labels are set after Give, because a new problem brings back the defaults. The
    // keys are action numbers: 1 is ignore and 0 is stop.
    m.m_labels[1] = "Ignore problem";
    m.m_labels[0] = "Reject structure";
    m.HandleProblem(nullptr, nullptr, false);
    // All labels are passed on, also those of answers that flags 0x204 do not offer. Entry 0 is
    // the text of the tick box, not an answer.
    const std::vector<std::pair<int, std::string>> expected = {
        {8, "Ignore problem"},
        {256, "Reject structure"},
        {64, "Skip to Next Structure"},
        {16, "Flash"},
        {4, "Auto-Fix"},
        {32, "Auto-Fix 2"},
        {0, "Always take this action for this type of error"},
    };
    EXPECT_EQ(g_labels, expected);

    // Key 1 held "Ignore problem" for the previous problem; now the default passed in comes back.
    Give(m, new mkErr("y"), 0x204); // a new problem starts with the default labels
    EXPECT_EQ(m.GetChoiceLabel(1, "Ignore"), "Ignore");
}

// Texts from files and users travel as data: printf directives in them are never expanded.
TEST_F(mkStructureMechanicTest, ProblemAndLabelTextsPassAsTheyStand) {
    // Expanding %s or %n here would read arguments that do not exist, so the text has to come
    // through unchanged.
    const std::string feature =
        "Plexane structure contains features which cannot be translated (%s%n %d 100%)";
    mkChoiceLabelHook = RecordLabel;
    struct Case {
        std::uint32_t flags;
        std::vector<std::string> chain;
    };
    const Case cases[] = {
        {0x204, {feature}},
        {0x001, {"It should be repaired.", feature}},
    };
    for (const Case& c : cases) {
        Answer({8});
        g_script.asked.clear();
        g_labels.clear();
        mkStructureMechanic m;
        // The text is given as an argument to a plain "%s" format, since the first parameter of
        // mkErr is itself a format.
        Give(m, new mkErr("%s", feature.c_str()), c.flags);
        m.m_labels[0] = "Reject %s%n";
        EXPECT_EQ(m.HandleProblem(nullptr, nullptr, false), kmkActionIgnore);
        ASSERT_EQ(g_script.asked.size(), 1u);
        EXPECT_EQ(g_script.asked[0].messages, c.chain);
        // Guards the index below. Entry 1 is the label for stop, because ignore is passed on
        // first.
        ASSERT_GE(g_labels.size(), 2u);
        EXPECT_EQ(g_labels[1].second, "Reject %s%n");
    }
    // Without the callback the same text takes the printing path, which must leave it alone too.
    mkErrReportHook = nullptr;
    out.str("");
    mkStructureMechanic m;
    Give(m, new mkErr("%s", feature.c_str()), 0x204);
    m.HandleProblem(nullptr, nullptr, false);
    EXPECT_EQ(out.str(), "Molkern error: " + feature + "\n");
}

TEST_F(mkStructureMechanicTest, NoProblemIsIgnoredWithoutAQuestion) {
    // The script would answer stop and flag 0x1 would add a repair sentence, but without a problem
    // neither comes into play.
    Answer({256});
    mkStructureMechanic m;
    Give(m, nullptr, 0x1);
    EXPECT_EQ(m.HandleProblem(nullptr, nullptr, false), kmkActionIgnore);
    EXPECT_TRUE(g_script.asked.empty());
}

TEST_F(mkStructureMechanicTest, ThrowingRepairStillEndsTheInteraction) {
    Answer({4});
    RecordingMechanic m;
    Give(m, new mkErr("x"), 0x1);
    // The return type is spelled out because the body has no return statement; it would otherwise
    // be deduced as void and not match a repair that returns bool.
    mkStructureMechanic::FixRequest fix(
        [](mkStructureMechanic::FixRequest*) -> bool { mkThrowError(new mkErr("repair failed")); });
    EXPECT_THROW(m.HandleProblem(&fix, nullptr, false), mkErr2);
    // EndInteraction must run while the exception passes through HandleProblem, or whatever
    // BeginInteraction opened would stay open.
    EXPECT_EQ(m.begins, 1);
    EXPECT_EQ(m.ends, 1);
}

TEST_F(mkStructureMechanicTest, CurrentMechanicIsInstalledOnlyWhenNoneIsCurrent) {
    EXPECT_EQ(mkStructureMechanic::GetCurrent(), nullptr);
    mkStructureMechanic own;
    {
        // With no current mechanic the scope installs its own and takes it away again at its end.
        mkStructureMechanic::CurrentScope scope(own);
        EXPECT_EQ(&scope.Get(), &own);
        EXPECT_EQ(mkStructureMechanic::GetCurrent(), &own);
    }
    EXPECT_EQ(mkStructureMechanic::GetCurrent(), nullptr);

    mkStructureMechanic outer;
    // SetCurrent returns the mechanic that was current before, here none.
    EXPECT_EQ(mkStructureMechanic::SetCurrent(&outer), nullptr);
    {
        // An outer mechanic takes precedence: Get returns it instead of own, so answers remembered
        // there still apply, and the end of the scope leaves it in place.
        mkStructureMechanic::CurrentScope scope(own);
        EXPECT_EQ(&scope.Get(), &outer);
    }
    EXPECT_EQ(mkStructureMechanic::GetCurrent(), &outer);

    {
        // Destroying the mechanic while it is current must clear the pointer, which would
        // otherwise dangle.
        auto temporary = std::make_unique<mkStructureMechanic>();
        mkStructureMechanic::SetCurrent(temporary.get());
    }
    EXPECT_EQ(mkStructureMechanic::GetCurrent(), nullptr); // a destroyed mechanic never stays current
}

} // namespace
