// Drag and drop of the headless backend: a scripted drag enters, moves over and drops on the target under
// the pointer, begins only once it has left its start window, ends cancelled on Escape, on a refusing target
// or without a path; a drop onto a window goes to the deepest registered target under the point.
#include <gtest/gtest.h>

#include "compat/ui/DragDrop.h"
#include "compat/ui/HeadlessBackend.h"

namespace {

namespace ui = compat::ui;

struct Target : ui::DropTarget {
    std::uint32_t answer = ui::kDropEffectCopy;
    int enters = 0, overs = 0, leaves = 0, drops = 0;
    ui::Point lastPoint{-1, -1};
    std::uint32_t OnDragEnter(ui::WindowHandle, const ui::DataSource&, ui::Point p) override {
        ++enters;
        lastPoint = p;
        return answer;
    }
    std::uint32_t OnDragOver(ui::WindowHandle, const ui::DataSource&, ui::Point p) override {
        ++overs;
        lastPoint = p;
        return answer;
    }
    void OnDragLeave(ui::WindowHandle) override { ++leaves; }
    bool OnDrop(ui::WindowHandle, const ui::DataSource& data, ui::Point p) override {
        ++drops;
        lastPoint = p;
        return data.IsFormatAvailable(7) || !data.DroppedFiles().empty();
    }
};

class DragDrop : public ::testing::Test {
protected:
    void SetUp() override {
        ui::Headless().Reset();
        top = ui::Headless().AddWindow({0, 0, 400, 300});
        left = ui::Windows().Create(top, ui::WindowClass::Window, 1, {0, 0, 200, 300});
        right = ui::Windows().Create(top, ui::WindowClass::Window, 2, {200, 0, 400, 300});
        ui::RegisterDropTarget(right, &target);
        data.SetData(7, "bytes");
    }
    void TearDown() override {
        ui::ResetDragDrop();
        ui::Headless().Reset();
    }
    ui::WindowHandle top = ui::kNoWindow, left = ui::kNoWindow, right = ui::kNoWindow;
    Target target;
    ui::DataObject data;
    ui::DropSource source;
};

TEST_F(DragDrop, AScriptedDragDropsOnTheTargetUnderThePointer) {
    ui::ScriptDrag({{left, {10, 10}, true}, {top, {250, 50}, true}, {top, {260, 60}, false}});
    EXPECT_EQ(ui::DoDragDrop(data, ui::kDropEffectCopy, source, left), ui::kDropEffectCopy);
    EXPECT_EQ(target.enters, 1);
    EXPECT_EQ(target.overs, 1);
    EXPECT_EQ(target.drops, 1);
    EXPECT_EQ(target.lastPoint.x, 60) << "client points of the target";
    // Released before it left its start window: no drag at all.
    ui::ScriptDrag({{left, {10, 10}, false}});
    EXPECT_EQ(ui::DoDragDrop(data, ui::kDropEffectCopy, source, left), ui::kDropEffectNone);
    // Escape cancels; a refusing target takes nothing; no path ends at once.
    ui::ScriptDrag({{right, {5, 5}, true}, {right, {6, 6}, true, true}});
    EXPECT_EQ(ui::DoDragDrop(data, ui::kDropEffectCopy, source), ui::kDropEffectNone);
    target.answer = ui::kDropEffectNone;
    ui::ScriptDrag({{right, {5, 5}, false}});
    EXPECT_EQ(ui::DoDragDrop(data, ui::kDropEffectCopy, source), ui::kDropEffectNone);
    EXPECT_EQ(ui::DoDragDrop(data, ui::kDropEffectCopy, source), ui::kDropEffectNone);
    EXPECT_EQ(target.drops, 1);
    EXPECT_GE(target.leaves, 2);
}

TEST_F(DragDrop, ADropOntoAWindowFindsTheTargetUnderThePoint) {
    ui::DataObject files;
    files.SetFiles({"/tmp/a.mol"});
    EXPECT_TRUE(ui::DropOnWindow(top, {300, 20}, files));
    EXPECT_EQ(target.lastPoint.x, 100);
    EXPECT_FALSE(ui::DropOnWindow(top, {50, 20}, files)) << "no target on the left";
    ui::Windows().Show(right, false);
    EXPECT_FALSE(ui::DropOnWindow(top, {300, 20}, files)) << "a hidden window takes no drop";
    EXPECT_EQ(target.drops, 1);
}

} // namespace
