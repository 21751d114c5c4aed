/*
 * Exercises an undo/redo system through small actions that each remember one named integer, so the
 * effect of a replay can be read straight from a map. A test opens a command, records an action
 * holding the current value, changes the value and closes the command; undoing executes the stored
 * actions, and each execution yields the inverse used for redo. The actions write to a shared
 * World as they are created, run and destroyed, so tests can check order, lifetime and the in-undo
 * flag as well as values. Because actions keep a reference to that World, it must outlive the
 * system or command that owns them.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "model/undo/UndoRedoSystem.h"

namespace {

// A tiny stand-in for a model: named integer slots, plus bookkeeping that lets the tests see which actions
// ran, in what order, how many are alive and whether the in-undo flag was set while they ran or died.
struct World {
    std::map<std::string, int> slots;
    std::vector<std::string> executed;
    // Raised by the SetSlot constructor and lowered by its destructor, so it counts actions held
    // on either stack, in an open command or anywhere else.
    int live = 0;
    // Null unless a test wants the in-undo flag logged; while it is set, the system it points to
    // must be alive whenever an action runs or dies.
    const UndoRedoSystem* system = nullptr;
    std::vector<bool> inUndoWhenExecuted;
    std::vector<bool> inUndoWhenDestroyed;
    // Makes SetSlot::Execute throw before it touches anything, so a failed replay leaves the slots
    // and the executed list unchanged.
    bool throwOnExecute = false;
};

// Remembers one slot's value; executing writes it back and returns an action holding the value it replaced.
class SetSlot : public ActionMeta {
public:
    // m_old reads through m_slot because the slot parameter has already been moved from, which
    // relies on m_slot being declared before m_old. Indexing the map creates a slot that does not
    // exist yet, so its captured old value is 0.
    SetSlot(World& world, std::string slot)
        : m_world(world), m_slot(std::move(slot)), m_old(world.slots[m_slot]) {
        ++m_world.live;
    }
    ~SetSlot() override {
        --m_world.live;
        if (m_world.system) m_world.inUndoWhenDestroyed.push_back(m_world.system->IsInUndo());
    }
    std::unique_ptr<ActionMeta> Execute() override {
        if (m_world.throwOnExecute) throw std::runtime_error("execute failed");
        // The inverse has to be built before the write, as it captures whatever the slot holds
        // now. With the slot at 2 and m_old at 1, the inverse holds 2 and the slot becomes 1;
        // built afterwards it would hold 1 and redo would change nothing.
        auto inverse = CreateInverse();
        m_world.slots[m_slot] = m_old;
        m_world.executed.push_back(m_slot);
        if (m_world.system) m_world.inUndoWhenExecuted.push_back(m_world.system->IsInUndo());
        return inverse;
    }
    std::unique_ptr<ActionMeta> CreateInverse() override {
        return std::make_unique<SetSlot>(m_world, m_slot);
    }

private:
    World& m_world;
    std::string m_slot;
    int m_old;
};

// An action whose change cannot be reversed: executing it yields no inverse.
class OneWay : public ActionMeta {
public:
    std::unique_ptr<ActionMeta> Execute() override { return nullptr; }
    std::unique_ptr<ActionMeta> CreateInverse() override { return nullptr; }
};

// Gives every test a fresh World and system wired together, and checks after each one that no
// action of that World survives a Clear.
class UndoRedoSystemTest : public ::testing::Test {
protected:
    void SetUp() override { world.system = &undo; }
    void TearDown() override {
        // Clear comes first because dying actions still ask world.system for its flag and lower
        // world.live, which the check below reads.
        undo.Clear();
        world.system = nullptr;
        EXPECT_EQ(world.live, 0) << "an action leaked";
    }

    // One edit the way model code records it: open, capture before each change, change, close.
    void Edit(const std::string& name, std::vector<std::pair<std::string, int>> changes, bool merge = false) {
        undo.BeginCommand(name);
        for (auto& [slot, value] : changes) {
            // SetSlot captures in its constructor, so it must be built before the assignment
            // below. When recording is off the slot still changes but no action is built.
            if (undo.IsRecording()) undo.RecordAction(std::make_unique<SetSlot>(world, slot));
            world.slots[slot] = value;
        }
        undo.EndCommand(merge);
    }

    // Declared before undo so that it is destroyed after it; actions still held by the system
    // reach into world from their destructors.
    World world;
    UndoRedoSystem undo;
};

TEST_F(UndoRedoSystemTest, NestedBracketsOnlyOutermostCounts) {
    EXPECT_TRUE(undo.BeginCommand("A"));
    EXPECT_FALSE(undo.BeginCommand("B"));
    EXPECT_EQ(undo.GetDepth(), 2);
    EXPECT_TRUE(undo.RecordAction(std::make_unique<SetSlot>(world, "x")));
    world.slots["x"] = 5;
    // The return value tells whether this close was the outermost one, just as BeginCommand
    // returns true only for the outermost open. The inner name "B" is dropped and the command
    // keeps "A".
    EXPECT_FALSE(undo.EndCommand(false));
    EXPECT_EQ(undo.GetUndoCount(), 0u) << "inner close must not push";
    EXPECT_TRUE(undo.IsRecording());
    EXPECT_TRUE(undo.EndCommand(false));
    EXPECT_EQ(undo.GetDepth(), 0);
    EXPECT_FALSE(undo.IsRecording());
    ASSERT_EQ(undo.GetUndoCount(), 1u);
    EXPECT_EQ(undo.GetUndoName(), "A");

    // A stray close at depth 0 pushes nothing and leaves the depth at 0.
    EXPECT_TRUE(undo.EndCommand(false));
    EXPECT_EQ(undo.GetDepth(), 0);
    EXPECT_EQ(undo.GetUndoCount(), 1u);

    undo.Undo(1);
    EXPECT_EQ(world.slots["x"], 0);
}

TEST_F(UndoRedoSystemTest, OnlyOutermostBeginClearsRedo) {
    Edit("first", {{"x", 1}});
    Edit("second", {{"x", 2}});
    // Undoing "second" moves it to the redo stack; the further undo and redo below leave "first"
    // on the undo stack and "second" on redo.
    undo.Undo(1);
    ASSERT_EQ(undo.GetRedoCount(), 1u);

    // Undo, redo and merged commands leave the redo stack alone.
    undo.Undo(1);
    EXPECT_EQ(undo.GetRedoCount(), 2u);
    undo.Redo(1);
    EXPECT_EQ(undo.GetRedoCount(), 1u);
    EXPECT_EQ(undo.GetRedoName(), "second");

    undo.BeginCommand("third");
    EXPECT_EQ(undo.GetRedoCount(), 0u) << "a new command empties the redo stack when it begins";
    EXPECT_EQ(world.live, 1) << "only the action of the first command on the undo stack is left";
    undo.BeginCommand("nested");
    undo.EndCommand(false);
    undo.EndCommand(false);
    EXPECT_EQ(undo.GetUndoName(), "first") << "a command that recorded nothing is not pushed";
}

TEST_F(UndoRedoSystemTest, MenuNamesFollowTheStacks) {
    EXPECT_EQ(undo.GetUndoName(), "");
    EXPECT_EQ(undo.GetRedoName(), "");
    Edit("Move To Center", {{"x", 1}});
    Edit("Align view", {{"y", 1}});
    EXPECT_EQ(undo.GetUndoName(), "Align view");
    undo.Undo(1);
    EXPECT_EQ(undo.GetUndoName(), "Move To Center");
    EXPECT_EQ(undo.GetRedoName(), "Align view");
    undo.Undo(1);
    EXPECT_EQ(undo.GetUndoName(), "");
    EXPECT_EQ(undo.GetRedoName(), "Move To Center");
}

TEST_F(UndoRedoSystemTest, UndoRedoRestoreEveryStateInOrder) {
    // The actions of "one" capture a=0 and b=0, those of "two" capture a=1 and b=10, so undoing
    // "two" must bring back 1 and 10.
    Edit("one", {{"a", 1}, {"b", 10}});
    Edit("two", {{"a", 2}, {"b", 20}});

    undo.Undo(1);
    EXPECT_EQ(world.executed, (std::vector<std::string>{"b", "a"}))
        << "undo runs a command's actions last first";
    EXPECT_EQ(world.slots["a"], 1);
    EXPECT_EQ(world.slots["b"], 10);

    // Emptied so that the next check sees only the redo. Undo ran b then a and collected the
    // inverses in that order; running those last first gives a then b.
    world.executed.clear();
    undo.Redo(1);
    EXPECT_EQ(world.executed, (std::vector<std::string>{"a", "b"})) << "redo replays them first to last";
    EXPECT_EQ(world.slots["a"], 2);
    EXPECT_EQ(world.slots["b"], 20);

    undo.Undo(5); // more than there is: stops when the stack is empty
    EXPECT_EQ(world.slots["a"], 0);
    EXPECT_EQ(world.slots["b"], 0);
    EXPECT_EQ(undo.GetUndoCount(), 0u);
    EXPECT_EQ(undo.GetRedoCount(), 2u);

    undo.Redo(2);
    EXPECT_EQ(world.slots["a"], 2);
    EXPECT_EQ(world.slots["b"], 20);
    EXPECT_EQ(undo.GetUndoCount(), 2u);
    EXPECT_EQ(undo.GetRedoCount(), 0u);

    // Counts of zero or below do nothing.
    undo.Undo(0);
    undo.Undo(-3);
    undo.Redo(-1);
    EXPECT_EQ(undo.GetUndoCount(), 2u);
    EXPECT_EQ(world.slots["a"], 2);
}

TEST_F(UndoRedoSystemTest, LimitDropsOldestCommands) {
    // Edit i captures the value i-1. The 21st push exceeds the limit of 20 and drops "edit 1",
    // whose action held 0, so the oldest remaining action holds 1.
    for (int i = 1; i <= 21; ++i)
        Edit("edit " + std::to_string(i), {{"x", i}});
    EXPECT_EQ(undo.GetUndoCount(), 20u);
    EXPECT_EQ(world.live, 20) << "the first command's action was destroyed";
    EXPECT_EQ(world.inUndoWhenDestroyed, (std::vector<bool>{true})) << "dropping runs with the in-undo flag";
    EXPECT_FALSE(undo.IsInUndo());

    undo.Undo(100);
    EXPECT_EQ(world.slots["x"], 1) << "the oldest change can no longer be undone";
    EXPECT_EQ(undo.GetRedoCount(), 20u);

    // Redo goes through the limit, undo does not; a smaller limit trims the next push.
    undo.SetLimit(3);
    // All 20 commands are redone, each push trimming the undo stack to 3. Trimming discards only
    // undo steps, not their effects, so x still reaches 21.
    undo.Redo(100);
    EXPECT_EQ(undo.GetUndoCount(), 3u);
    EXPECT_EQ(undo.GetUndoName(), "edit 21");
    EXPECT_EQ(world.slots["x"], 21);
}

TEST_F(UndoRedoSystemTest, MergeCollapsesRepeatedCommandsOfTheSameName) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, bool>> commands; // name, merge
        std::vector<std::string> expectedNames;             // oldest first
    };
    // A merge needs the same name on the newest undo step and a true merge flag on both closes;
    // each case after the first two breaks one of these conditions.
    const std::vector<Case> cases = {
        {"two rotations merge",
         {{"Rotate structure", true}, {"Rotate structure", true}},
         {"Rotate structure"}},
        {"three rotations merge",
         {{"Rotate structure", true}, {"Rotate structure", true}, {"Rotate structure", true}},
         {"Rotate structure"}},
        {"a zoom between clears the merge flag",
         {{"Rotate structure", true}, {"Zoom", false}, {"Rotate structure", true}},
         {"Rotate structure", "Zoom", "Rotate structure"}},
        {"the previous close must also have asked",
         {{"Rotate structure", false}, {"Rotate structure", true}},
         {"Rotate structure", "Rotate structure"}},
        {"names must match exactly",
         {{"Rotate structure", true}, {"rotate structure", true}},
         {"Rotate structure", "rotate structure"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        World w; // outlives the system, whose redo actions refer to it until the system goes
        UndoRedoSystem local;
        for (std::size_t i = 0; i < c.commands.size(); ++i) {
            // Edit works on the fixture's own system, so the commands are bracketed by hand here
            // to start each case with empty stacks.
            local.BeginCommand(c.commands[i].first);
            local.RecordAction(std::make_unique<SetSlot>(w, "angle"));
            w.slots["angle"] = static_cast<int>(i) + 1;
            local.EndCommand(c.commands[i].second);
        }
        std::vector<std::string> names;
        while (local.GetUndoCount() > 0) {
            // Undo yields the newest command first, so inserting at the front gives the
            // oldest-first order of expectedNames. The name must be read before Undo takes the
            // command off the stack.
            names.insert(names.begin(), local.GetUndoName());
            local.Undo(1);
        }
        EXPECT_EQ(names, c.expectedNames);
        EXPECT_EQ(w.slots["angle"], 0) << "undoing every step takes back the whole series";
    }
}

TEST_F(UndoRedoSystemTest, MergedStepUndoesTheWholeSeries) {
    Edit("Rotate structure", {{"angle", 10}}, true);
    Edit("Rotate structure", {{"angle", 20}}, true);
    Edit("Rotate structure", {{"angle", 30}}, true);
    ASSERT_EQ(undo.GetUndoCount(), 1u);
    EXPECT_EQ(undo.GetRedoCount(), 0u);
    // The merged command holds the old values 0, 10 and 20. Undo writes 20, 10 and then 0,
    // capturing 30, 20 and 10 on the way; redo runs those last first and ends at 30.
    undo.Undo(1);
    EXPECT_EQ(world.slots["angle"], 0);
    undo.Redo(1);
    EXPECT_EQ(world.slots["angle"], 30);
}

TEST_F(UndoRedoSystemTest, EmptyInverseStaysOnRedoButIsNotPushedBack) {
    undo.BeginCommand("irreversible");
    undo.RecordAction(std::make_unique<OneWay>());
    undo.EndCommand(false);
    Edit("later", {{"x", 1}});
    // Undo reaches "later" first and then "irreversible", whose only action gives no inverse. Its
    // empty command still goes on the redo stack, hence two entries.
    undo.Undo(2);
    EXPECT_EQ(undo.GetRedoCount(), 2u);
    undo.Redo(2);
    EXPECT_EQ(undo.GetUndoCount(), 1u) << "the empty inverse is destroyed on redo";
    EXPECT_EQ(undo.GetUndoName(), "later");
    EXPECT_EQ(undo.GetRedoCount(), 0u);
}

TEST_F(UndoRedoSystemTest, InUndoFlagDuringReplayAndAfterExceptions) {
    Edit("one", {{"x", 1}});
    EXPECT_FALSE(undo.IsInUndo());
    undo.Undo(1);
    undo.Redo(1);
    EXPECT_EQ(world.inUndoWhenExecuted, (std::vector<bool>{true, true}));
    EXPECT_FALSE(undo.IsInUndo());

    world.throwOnExecute = true;
    EXPECT_THROW(undo.Undo(1), std::runtime_error);
    EXPECT_FALSE(undo.IsInUndo()) << "an exception restores the flag";

    // The flag is restored to what it was, not forced off.
    undo.SetInUndo(true);
    // This second throw also shows that the failed undo left the command and its action on the
    // undo stack; with nothing to execute there would be no exception.
    EXPECT_THROW(undo.Undo(1), std::runtime_error);
    EXPECT_TRUE(undo.IsInUndo());
    undo.SetInUndo(false);
    world.throwOnExecute = false;
}

TEST_F(UndoRedoSystemTest, RecordingNeedsAnOpenCommandAndRecordingOn) {
    EXPECT_FALSE(undo.IsRecording());
    EXPECT_FALSE(undo.RecordAction(std::make_unique<SetSlot>(world, "x")));
    EXPECT_EQ(world.live, 0) << "an action with no command open is destroyed at once";

    undo.BeginCommand("off");
    undo.SetRecordingOn(false);
    EXPECT_FALSE(undo.IsRecording());
    EXPECT_FALSE(undo.RecordAction(std::make_unique<SetSlot>(world, "x")));
    EXPECT_EQ(world.live, 0);
    // A null action is refused whether recording is off, as here, or on, as below.
    EXPECT_FALSE(undo.RecordAction(nullptr));
    undo.SetRecordingOn(true);
    EXPECT_FALSE(undo.RecordAction(nullptr)) << "a failed build records nothing";
    EXPECT_EQ(undo.GetOpenActionCount(), 0u);
    // Nothing was recorded between open and close, so the close pushes no step.
    undo.EndCommand(false);
    EXPECT_EQ(undo.GetUndoCount(), 0u);
}

TEST_F(UndoRedoSystemTest, TruncateOpenCommandKeepsTheFirstActions) {
    undo.BeginCommand("label");
    for (const char* slot : {"a", "b", "c", "d"}) {
        undo.RecordAction(std::make_unique<SetSlot>(world, slot));
        world.slots[slot] = 1;
    }
    const std::size_t mark = undo.GetOpenActionCount();
    EXPECT_EQ(mark, 4u);
    // A count above the number of recorded actions leaves the command as it is. Truncating to 2
    // then destroys the actions of c and d, so the undo below touches only b and a.
    undo.TruncateOpenCommand(6);
    EXPECT_EQ(undo.GetOpenActionCount(), 4u);
    undo.TruncateOpenCommand(2);
    EXPECT_EQ(undo.GetOpenActionCount(), 2u);
    EXPECT_EQ(world.live, 2);
    undo.EndCommand(false);
    undo.Undo(1);
    EXPECT_EQ(world.executed, (std::vector<std::string>{"b", "a"}));
}

TEST_F(UndoRedoSystemTest, ClearDropsEverythingAndTheOpenCommand) {
    Edit("one", {{"x", 1}});
    Edit("two", {{"x", 2}});
    undo.Undo(1);
    // Opening this command already destroys the redo entry for "two", so Clear meets one undo
    // step, the open action for y and recording switched off.
    undo.BeginCommand("open");
    undo.RecordAction(std::make_unique<SetSlot>(world, "y"));
    undo.SetRecordingOn(false);
    undo.Clear();
    EXPECT_EQ(world.live, 0);
    EXPECT_EQ(undo.GetUndoCount(), 0u);
    EXPECT_EQ(undo.GetRedoCount(), 0u);
    EXPECT_TRUE(undo.IsRecordingOn());
    EXPECT_EQ(undo.GetOpenCommand(), nullptr);
    EXPECT_EQ(undo.GetDepth(), 1) << "the depth is left as it was";
    // Recording is switched on and the depth is 1, yet without an open command there is nothing to
    // record into.
    EXPECT_FALSE(undo.IsRecording());
    // This close still pairs with the BeginCommand made before Clear: it brings the depth from 1
    // to 0 and reports the outermost close, but has no command to push.
    EXPECT_TRUE(undo.EndCommand(false));
    EXPECT_EQ(undo.GetUndoCount(), 0u);
}

TEST_F(UndoRedoSystemTest, DiscardHistoryKeepsTheOpenCommandRecording) {
    Edit("one", {{"x", 1}});
    Edit("two", {{"x", 2}});
    undo.Undo(1);
    undo.BeginCommand("Open file");
    undo.RecordAction(std::make_unique<SetSlot>(world, "y"));
    // Undoing "two" and opening the command have already destroyed actions and logged their flags;
    // the log is emptied so only DiscardHistory's two destructions are counted.
    world.inUndoWhenDestroyed.clear();

    undo.DiscardHistory();
    EXPECT_EQ(world.live, 0);
    EXPECT_EQ(world.inUndoWhenDestroyed, (std::vector<bool>{true, true}))
        << "the undo step and the open action";
    EXPECT_FALSE(undo.IsInUndo());
    EXPECT_EQ(undo.GetUndoCount(), 0u);
    EXPECT_EQ(undo.GetRedoCount(), 0u);
    EXPECT_TRUE(undo.IsRecording());

    // The open command lives on with its name but without the action for y, so the step pushed at
    // the close holds only z.
    undo.RecordAction(std::make_unique<SetSlot>(world, "z"));
    world.slots["z"] = 7;
    undo.EndCommand(false);
    ASSERT_EQ(undo.GetUndoCount(), 1u);
    EXPECT_EQ(undo.GetUndoName(), "Open file");
    undo.Undo(1);
    EXPECT_EQ(world.slots["z"], 0);
    EXPECT_EQ(world.slots["x"], 1) << "discarded steps are not replayed";
}

TEST_F(UndoRedoSystemTest, DestroyingTheSystemDestroysEveryAction) {
    World w;
    {
        UndoRedoSystem local;
        for (int i = 0; i < 3; ++i) {
            local.BeginCommand("edit");
            local.RecordAction(std::make_unique<SetSlot>(w, "x"));
            local.EndCommand(false);
        }
        local.Undo(1);
        local.BeginCommand("open");
        local.RecordAction(std::make_unique<SetSlot>(w, "x"));
        // Three edits and one undo leave two undo steps and one redo step; opening a command drops
        // the redo step, and the action just recorded makes three again.
        EXPECT_EQ(w.live, 3);
    }
    EXPECT_EQ(w.live, 0);
}

TEST(UndoCommandTest, AppendAndExecuteKeepOrder) {
    World w;
    UndoCommand a("A"), b("B");
    a.AddAction(std::make_unique<SetSlot>(w, "1"));
    b.AddAction(std::make_unique<SetSlot>(w, "2"));
    b.AddAction(std::make_unique<SetSlot>(w, "3"));
    // A null action is ignored, which is why the count after the append is 3 and not 4.
    a.AddAction(nullptr);
    // Append moves b's actions behind a's own, giving 1, 2, 3 and leaving b empty.
    a.Append(b);
    EXPECT_TRUE(b.IsEmpty());
    ASSERT_EQ(a.GetActionCount(), 3u);

    // Execute uses up the command: it runs 3, 2, 1 and returns a command of the same name holding
    // the inverses in that order, so executing that one runs 1, 2, 3.
    auto inverse = a.Execute();
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(inverse->GetName(), "A");
    EXPECT_EQ(w.executed, (std::vector<std::string>{"3", "2", "1"}));
    w.executed.clear();
    auto again = inverse->Execute();
    EXPECT_EQ(w.executed, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(w.live, 3);
}

TEST(UndoRedoSys3DTest, UnboundSystemReplaysWithTheFlagSet) {
    World w;
    // No model is ever bound here, so this covers replay, limit and flag handling with GetModel
    // returning null.
    UndoRedoSys3D undo;
    w.system = &undo;
    EXPECT_EQ(undo.GetModel(), nullptr);
    EXPECT_EQ(undo.GetLimit(), 20);
    undo.BeginCommand("edit");
    undo.RecordAction(std::make_unique<SetSlot>(w, "x"));
    w.slots["x"] = 3;
    undo.EndCommand(false);
    undo.Undo(1);
    EXPECT_EQ(w.slots["x"], 0);
    undo.Redo(1);
    EXPECT_EQ(w.slots["x"], 3);
    EXPECT_EQ(w.inUndoWhenExecuted, (std::vector<bool>{true, true}));
    EXPECT_FALSE(undo.IsInUndo());
    // The actions are dropped while the system is still whole, since their destructors call
    // IsInUndo on it; undo goes out of scope before w.
    undo.Clear();
    w.system = nullptr;
}

} // namespace
