/*
 * Runs a task on a worker thread while the calling thread shows a modal dialog. The two sides meet
 * in the ThreadProcess object: the task writes status text under a mutex and progress as an
 * atomic, and the dialog's idle step copies both into its controls. Cancelling travels the other
 * way, as a flag the task has to read. RunModal starts the worker before the dialog and joins it
 * before returning the result.
 */
#include "control/view/ThreadProcess.h"

#include <chrono>
#include <system_error>
#include <thread>

#include "compat/ui/Dialog.h"
#include "compat/ui/MessageBox.h"

namespace {

// The dialog's poll step: each tick copies what the task shared, and ends the dialog once the worker has.
class ThreadProcessDialog : public compat::ui::DialogHandler {
public:
    explicit ThreadProcessDialog(ThreadProcess& process) : process_(process) {}

    void OnInit(compat::ui::Dialog& dialog) override {
        dialog.caption = process_.GetCaption();
        if (compat::ui::Control* cancel = dialog.FindControl(compat::ui::IDCANCEL))
            cancel->enabled = process_.IsCancellable();
    }
    bool OnIdle(compat::ui::Dialog& dialog) override {
        process_.WaitForPoll();
        // Checked before the copying below, so a status text set just before the task returns may
        // never be shown.
        if (!process_.IsRunning()) {
            dialog.End(compat::ui::IDOK);
            return false;
        }
        const std::u16string text = process_.TakeStatusText();
        if (!text.empty())
            if (compat::ui::Control* status = dialog.FindControl(ThreadProcess::kStatusLine))
                status->text = text;
        if (compat::ui::Control* bar = dialog.FindControl(ThreadProcess::kProgressBar)) {
            const std::int32_t position = process_.GetProgressPos();
            // Writes only on a change: polls reading 10, 10 and 20 with the bar at 0 update it
            // twice.
            if (bar->position != position) {
                bar->position = position;
                ++barUpdates;
            }
        }
        return true;
    }
    bool WorksWhileShown() const override { return true; }
    // Cancel, Escape and the close box: the flag only; the dialog stays until the task returns.
    void OnCommand(compat::ui::Dialog&, int id) override {
        if (id == compat::ui::IDCANCEL && process_.IsCancellable()) process_.RequestCancel();
    }

    int barUpdates = 0;

private:
    ThreadProcess& process_;
};

} // namespace

ThreadProcess::ThreadProcess(Task task, std::u16string caption, bool cancellable)
    : task_(task), caption_(std::move(caption)), cancellable_(cancellable) {}

void ThreadProcess::SetStatusText(std::u16string_view text) {
    // A newer text replaces one not yet taken, so of three texts set within one poll only the
    // third is shown.
    const std::lock_guard<std::mutex> lock(textLock_);
    pendingText_.assign(text);
}

std::u16string ThreadProcess::TakeStatusText() {
    const std::lock_guard<std::mutex> lock(textLock_);
    std::u16string text;
    text.swap(pendingText_);
    return text;
}

void ThreadProcess::WaitForPoll() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kPollMs);
    // Short sleeps let a finished task end the wait within about 5 ms instead of the full 200.
    while (running_ && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void ThreadProcess::ThreadMain() {
    result_ = task_ ? task_(userData_, *this) : -1;
    running_ = false;
}

std::int32_t ThreadProcess::RunModal(void* userData) {
    result_ = 0;
    progress_ = 0;
    cancelled_ = false;
    userData_ = userData;
    std::thread worker;
    // Set before the thread starts: set afterwards, it could overwrite the false of a quick task
    // and the dialog would never end.
    running_ = true;
    try {
        worker = std::thread(&ThreadProcess::ThreadMain, this);
    } catch (const std::system_error&) {
        running_ = false;
        return kCannotStart;
    }
    ThreadProcessDialog dialog(*this);
    const int shown = compat::ui::RunModalDialog(kTemplateId, compat::ui::kNoWindow, dialog);
    // The dialog ends only after the worker has; without a dialog the task is asked to stop and waited for.
    if (shown < 0) cancelled_ = true;
    // After the join the task no longer uses userData, so the caller may release it.
    worker.join();
    if (shown < 0) return kCannotStart;
    return result_;
}
