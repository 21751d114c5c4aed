/*
 * Exercises the model's list of calculation results: inserting, removing and choosing the current
 * one, with undo and redo of each. The fixture reaches the list through the model, so edits made
 * between BeginCommand and EndCommand are recorded by that model's undo system. Results count
 * themselves in a shared counter, which tells a deleted result from one that an undo record still
 * holds, and their one-letter names, joined in list order, show the sequence.
 */
#include "model/records/ESCalcResultsList.h"

#include <gtest/gtest.h>

#include <string>

#include "model/containers/ViewableModel.h"

namespace {

// Counts the results alive, so that a test sees which ones were deleted.
class CountedResult : public ESCalcResults {
public:
    CountedResult(SimpleModel* model, const char* resultName, int* alive)
        : ESCalcResults(model), alive_(alive) {
        name = resultName;
        ++*alive_;
    }
    ~CountedResult() override { --*alive_; }

private:
    int* alive_;
};

class ESCalcResultsListTest : public ::testing::Test {
protected:
    ESCalcResultsList& List() { return model.GetCalculationResults(); }
    ESCalcResults* Add(const char* name) {
        auto result = std::make_unique<CountedResult>(&model, name, &alive);
        // Taken before the move, which leaves `result` null; the list owns the object from then
        // on.
        ESCalcResults* raw = result.get();
        List().Insert(-1, std::move(result));
        return raw;
    }
    std::string Names() {
        std::string names;
        for (std::size_t i = 0; i < List().Count(); ++i)
            names += List().At(static_cast<std::int64_t>(i))->name;
        return names;
    }

    ViewableModel model;
    int alive = 0;
};

TEST_F(ESCalcResultsListTest, RemovingKeepsTheCurrentIndexWhereItCan) {
    Add("A"), Add("B"), Add("C");
    EXPECT_EQ(List().SetCurrent(2), 2);
    ASSERT_TRUE(List().Remove(0));
    EXPECT_EQ(Names(), "BC");
    EXPECT_EQ(List().GetCurrentIndex(), 2); // not moved: it now lies outside
    // GetCurrent pulls index 2 back to the last of the two results and stores the 1, so the raw
    // index has to be checked before this call.
    EXPECT_EQ(List().GetCurrent()->name, "C");
    EXPECT_EQ(List().GetCurrentIndex(), 1);
    EXPECT_EQ(alive, 2);

    List().Clear();
    Add("A"), Add("B"), Add("C");
    List().SetCurrent(1);
    ASSERT_TRUE(List().Remove(1));
    EXPECT_EQ(List().GetCurrent()->name, "C"); // index 1 now designates C
    ASSERT_TRUE(List().Remove(1));
    EXPECT_EQ(List().GetCurrent()->name, "A"); // removing the current last result makes the last current
    ASSERT_TRUE(List().Remove(0));
    EXPECT_EQ(List().GetCurrentIndex(), -1);
    EXPECT_EQ(List().GetCurrent(), nullptr);
    // Covers the two results dropped by Clear as well: outside a command no record keeps a removed
    // result alive.
    EXPECT_EQ(alive, 0);
    EXPECT_FALSE(List().Remove(0));
}

TEST_F(ESCalcResultsListTest, InsertAppendsOutsideTheListAndRefusesNull) {
    Add("A"), Add("B");
    List().SetCurrent(1);
    EXPECT_EQ(List().Insert(7, std::make_unique<CountedResult>(&model, "C", &alive)), 2);
    EXPECT_EQ(List().Insert(0, std::make_unique<CountedResult>(&model, "Z", &alive)), 0);
    EXPECT_EQ(Names(), "ZABC");
    // Index 1 designated B and, with Z in front, now designates A.
    EXPECT_EQ(List().GetCurrentIndex(), 1); // not adjusted
    EXPECT_EQ(List().Insert(0, nullptr), -1);
    EXPECT_EQ(List().At(-1), nullptr);
    EXPECT_EQ(List().At(4), nullptr);
    // 4 is the count and so the first index past the end; a refused index returns the current one.
    for (int ignored : {-1, 4})
        EXPECT_EQ(List().SetCurrent(ignored), 1);
}

TEST_F(ESCalcResultsListTest, InsertionAndRemovalUndoWithoutLosingTheResult) {
    UndoRedoSys3D& undo = model.GetUndoSystem();
    undo.BeginCommand("Add result");
    ESCalcResults* added = Add("A");
    undo.EndCommand(false);
    undo.Undo(1);
    EXPECT_TRUE(List().Empty());
    EXPECT_EQ(alive, 1); // held by the redo record, not deleted
    undo.Redo(1);
    ASSERT_EQ(List().Count(), 1u);
    EXPECT_EQ(List().At(0), added);

    Add("B");
    undo.BeginCommand("Remove result");
    ASSERT_TRUE(List().Remove(0));
    undo.EndCommand(false);
    EXPECT_EQ(Names(), "B");
    EXPECT_EQ(alive, 2); // the removal record owns A
    undo.Undo(1);
    EXPECT_EQ(Names(), "AB");
    EXPECT_EQ(List().At(0), added);
}

TEST_F(ESCalcResultsListTest, ChangingTheCurrentResultUndoes) {
    Add("A"), Add("B"), Add("C");
    // Set before the command opens, so that undoing the command returns to 0 and not to an earlier
    // index.
    List().SetCurrent(0);
    UndoRedoSys3D& undo = model.GetUndoSystem();
    undo.BeginCommand("Current result");
    EXPECT_EQ(List().SetCurrent(0), 0); // the current index: nothing recorded
    List().SetCurrent(2);
    undo.EndCommand(false);
    ASSERT_EQ(undo.GetUndoCount(), 1u);
    undo.Undo(1);
    EXPECT_EQ(List().GetCurrentIndex(), 0);
    undo.Redo(1);
    EXPECT_EQ(List().GetCurrentIndex(), 2);

    undo.BeginCommand("Same");
    List().SetCurrent(2);
    undo.EndCommand(false);
    EXPECT_EQ(undo.GetUndoCount(), 1u); // an empty command is dropped
}

} // namespace
