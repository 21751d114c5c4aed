// The worker thread under its progress dialog: the task's result comes back, status and progress reach the
// dialog, Cancel only asks the task to stop, and a missing task is a failure.
#include "control/view/ThreadProcess.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "compat/ui/Dialog.h"
#include "compat/ui/HeadlessBackend.h"
#include "compat/ui/MessageBox.h"

namespace {

using compat::ui::Headless;

// Waits for the dialog's Cancel, at most a bounded number of rounds; 3 when cancelled, else 99.
std::int32_t UntilCancelled(ThreadProcess& process) {
    for (int round = 0; round < 20000; ++round) {
        if (process.IsCancelled()) return 3;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 99;
}

const compat::ui::Control* Find(const compat::ui::ShownDialog& shown, int id) {
    for (const compat::ui::Control& c : shown.controls)
        if (c.id == id) return &c;
    return nullptr;
}

class ThreadProcessTest : public ::testing::Test {
protected:
    void SetUp() override { Headless().Reset(); }
};

TEST_F(ThreadProcessTest, TheTasksResultComesBackAfterTheDialog) {
    struct Case {
        ThreadProcess::Task task;
        std::int32_t result;
    } cases[] = {
        {[](void* data, ThreadProcess&) -> std::int32_t { return *static_cast<int*>(data); }, 7},
        {nullptr, -1},
    };
    for (const Case& c : cases) {
        Headless().Reset();
        int data = 7;
        ThreadProcess process(c.task, u"Save AVI Movie", true);
        EXPECT_EQ(process.RunModal(&data), c.result);
        ASSERT_EQ(Headless().dialogs.size(), 1u) << "the dialog is shown even for a task that ends at once";
        EXPECT_EQ(Headless().dialogs[0].templateId, ThreadProcess::kTemplateId);
        EXPECT_EQ(Headless().dialogs[0].caption, u"Save AVI Movie");
        EXPECT_FALSE(process.IsRunning());
    }
}

TEST_F(ThreadProcessTest, CancelAsksTheTaskWhichDecidesWhenToStop) {
    // Two texts before the dialog looks: only the later is shown; the bar follows the position.
    auto task = [](void*, ThreadProcess& p) -> std::int32_t {
        p.SetStatusText(u"Creating frame 1 of 9");
        p.SetStatusText(u"Creating frame 2 of 9");
        p.SetProgressPos(22);
        return UntilCancelled(p);
    };
    Headless().answers.push_back({compat::ui::IDCANCEL, false, 3});
    Headless().answers.push_back({compat::ui::IDCANCEL, false, 1}); // pressed twice: still one flag
    ThreadProcess process(task, u"Process", true);
    EXPECT_EQ(process.RunModal(nullptr), 3);
    ASSERT_EQ(Headless().dialogs.size(), 1u);
    const compat::ui::Control* status = Find(Headless().dialogs[0], ThreadProcess::kStatusLine);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text, u"Creating frame 2 of 9");
    EXPECT_EQ(Find(Headless().dialogs[0], ThreadProcess::kProgressBar)->position, 22);
    EXPECT_TRUE(Find(Headless().dialogs[0], compat::ui::IDCANCEL)->enabled);

    // Not cancellable: the button is disabled, a press changes nothing and the task ends on its own.
    Headless().Reset();
    static std::atomic<int> rounds{0};
    auto counting = [](void*, ThreadProcess& p) -> std::int32_t {
        for (rounds = 0; rounds < 3; ++rounds) {
            p.SetProgressPos(rounds * 10);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return p.IsCancelled() ? 3 : 0;
    };
    Headless().answers.push_back({compat::ui::IDCANCEL, false, 0});
    ThreadProcess fixed(counting, u"Process", false);
    EXPECT_EQ(fixed.RunModal(nullptr), 0);
    EXPECT_FALSE(Find(Headless().dialogs[0], compat::ui::IDCANCEL)->enabled);
}

} // namespace
