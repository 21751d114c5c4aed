/*
 * Checks the display settings record: its default and root values, copying set values onto another
 * record, ownership, and the override record. An observer registered for each test collects the
 * objects reported as changed, which shows when a record notifies its owner. Values such as -2 for
 * the display mode and 2 for visibility mean "not set here", and copying skips them. A record
 * without an owner can be changed without any notice being sent.
 */
#include <gtest/gtest.h>

#include <vector>

#include "model/display/ModelDisplayProperties.h"
#include "model/objects/Atom.h"
#include "model/objects/ModelObject.h"

namespace {

// Keeps the changed objects in order and with repeats, so tests can check both who was reported
// and how often.
class CountingObserver : public ModelObjectObserver {
public:
    void ObjectChanged(ModelObject& object) override { changed.push_back(&object); }
    std::vector<ModelObject*> changed;
};

// Registers a counting observer for the life of a test.
class DisplayPropertiesTest : public ::testing::Test {
protected:
    void SetUp() override { ModelObjectObserver::Register(&observer); }
    // Clears the whole list of observers, and does so before the fixture's observer is destroyed,
    // so no pointer to it stays registered.
    void TearDown() override { ModelObjectObserver::ClearAll(); }
    CountingObserver observer;
};

} // namespace

TEST_F(DisplayPropertiesTest, DefaultsAndRootRecord) {
    Atom owner;
    ModelDisplayProperties record(&owner);
    EXPECT_TRUE(record.IsDefault());
    EXPECT_EQ(record.displayMode, -2);

    // With true the record gets the values of a root, which has no parent to inherit from: display
    // mode -2 becomes 1. It then no longer counts as default.
    record.SetDefaults(true);
    EXPECT_FALSE(record.IsDefault());
    EXPECT_EQ(record.displayMode, 1);
    EXPECT_EQ(record.symbolLabel, 0);
    EXPECT_EQ(record.serialLabel, 0);
    EXPECT_EQ(record.atomDots, 0);
    EXPECT_EQ(record.visibility, 2);
    EXPECT_EQ(record.atomSpheres, 2);
    EXPECT_EQ(record.groupLabels, 2);
    EXPECT_TRUE(observer.changed.empty()); // SetDefaults does not notify

    record.Reset();
    EXPECT_TRUE(record.IsDefault());
    EXPECT_EQ(observer.changed, std::vector<ModelObject*>{&owner});
}

TEST_F(DisplayPropertiesTest, IsDefaultLooksAtEveryValue) {
    using Change = void (*)(ModelDisplayProperties&);
    // Each entry changes one value of a fresh record. A size or colour counts as a change even
    // while its applied flag is off.
    const std::vector<Change> changes = {
        [](ModelDisplayProperties& r) { r.color.red = 5; }, // differs from the default colour, not applied
        [](ModelDisplayProperties& r) { r.colorApplied = true; },
        [](ModelDisplayProperties& r) { r.atomSize = 80; },
        [](ModelDisplayProperties& r) { r.bondSizeApplied = true; },
        [](ModelDisplayProperties& r) { r.displayMode = 3; },
        [](ModelDisplayProperties& r) { r.visibility = 1; },
        [](ModelDisplayProperties& r) { r.groupLabels = 3; },
        [](ModelDisplayProperties& r) { r.atomDots = 0; },
    };
    for (std::size_t i = 0; i < changes.size(); ++i) {
        ModelDisplayProperties record;
        changes[i](record);
        EXPECT_FALSE(record.IsDefault()) << i;
    }
    ModelDisplayProperties sameColours;
    // The colour is compared with the record's own default colour, not with a fixed value.
    sameColours.defaultColor = sameColours.color = RGBBytes{1, 2, 3}; // both colours equal: still default
    EXPECT_TRUE(sameColours.IsDefault());
}

TEST_F(DisplayPropertiesTest, ApplyToCopiesOnlyWhatIsSet) {
    Atom targetOwner;
    ModelDisplayProperties& target = targetOwner.GetDisplayProperties();
    target.groupLabels = 3;
    target.visibility = 1;
    target.displayMode = 4;

    ModelDisplayProperties defaults;
    // False means that nothing was copied, yet the target was still altered and its owner notified
    // once.
    EXPECT_FALSE(defaults.ApplyTo(target));
    EXPECT_EQ(target.groupLabels, 2); // the transient 3 is still turned back into 2
    EXPECT_EQ(target.visibility, 1);
    EXPECT_EQ(observer.changed.size(), 1u);

    ModelDisplayProperties source;
    source.visibility = 0;
    source.color = RGBBytes{9, 8, 7};
    source.colorApplied = true;
    source.atomSpheres = 1;
    source.bondSize = 30; // not applied: not copied
    observer.changed.clear();
    EXPECT_TRUE(source.ApplyTo(target));
    EXPECT_EQ(target.visibility, 0);
    EXPECT_EQ(target.color, (RGBBytes{9, 8, 7}));
    EXPECT_TRUE(target.colorApplied);
    EXPECT_EQ(target.atomSpheres, 1);
    EXPECT_EQ(target.bondSize, 0);
    EXPECT_EQ(target.displayMode, 4); // -2 is never copied
    // Only a lower limit is checked, since the exact number of notices per copied value is not
    // part of the rule.
    EXPECT_GE(observer.changed.size(), 3u);
    for (ModelObject* o : observer.changed)
        EXPECT_EQ(o, &targetOwner);

    // A visibility of 2 (as the parent) is never copied.
    ModelDisplayProperties inherit;
    inherit.symbolLabel = 1;
    EXPECT_TRUE(inherit.ApplyTo(target));
    EXPECT_EQ(target.visibility, 0);
    EXPECT_EQ(target.symbolLabel, 1);
}

TEST_F(DisplayPropertiesTest, CopiesHaveNoOwnerAndNotifyNobody) {
    Atom owner;
    ModelDisplayProperties& own = owner.GetDisplayProperties();
    own.visibility = 0;
    // Gives the original an override, so that the null in the copy shows it was left behind.
    own.SetOverride(ModelDisplayProperties());

    ModelDisplayProperties copy(own);
    EXPECT_EQ(copy.GetOwner(), nullptr);
    EXPECT_EQ(copy.GetOverride(), nullptr);
    EXPECT_EQ(copy.visibility, 0);
    observer.changed.clear();
    copy.SetColor(1, 2, 3);
    copy = own;
    EXPECT_TRUE(observer.changed.empty());

    // Assignment into an owned record notifies its owner; SetColor leaves default and applied alone.
    own.SetColor(4, 5, 6);
    EXPECT_EQ(own.color, (RGBBytes{4, 5, 6}));
    EXPECT_EQ(own.defaultColor, (RGBBytes{}));
    EXPECT_FALSE(own.colorApplied);
    own = copy;
    // One notice comes from SetColor and one from the assignment; the changes to the ownerless
    // copy added none.
    EXPECT_EQ(observer.changed, (std::vector<ModelObject*>{&owner, &owner}));
}

TEST_F(DisplayPropertiesTest, SetOverrideReusesOneRecord) {
    ModelDisplayProperties record;
    ModelDisplayProperties first;
    first.displayMode = 3;
    ModelDisplayProperties* made = record.SetOverride(first);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->displayMode, 3);
    EXPECT_EQ(made->GetOwner(), nullptr);

    ModelDisplayProperties second;
    second.displayMode = 5;
    // The existing override is overwritten in place, so a pointer from an earlier call stays
    // usable and sees the new values.
    EXPECT_EQ(record.SetOverride(second), made);
    EXPECT_EQ(made->displayMode, 5);
    EXPECT_EQ(record.SetOverride(*made), made); // assigning the override to itself is harmless
}
