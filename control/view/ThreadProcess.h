// A long task on a worker thread while a modal dialog (template 758) shows its status line and progress and
// offers Cancel. The dialog polls what the task shares and never waits on it for longer than one poll
// period; cancelling only raises a flag that the task reads and answers in its own time.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

class ThreadProcess {
public:
    using Task = std::int32_t (*)(void* userData, ThreadProcess& process);

    static constexpr int kTemplateId = 758;
    static constexpr int kStatusLine = 1244;
    static constexpr int kProgressBar = 1243;
    static constexpr std::uint32_t kPollMs = 200;
    // What RunModal answers when the worker thread cannot be started or the dialog cannot be shown.
    static constexpr std::int32_t kCannotStart = -2;

    ThreadProcess(Task task, std::u16string caption, bool cancellable);
    ThreadProcess(const ThreadProcess&) = delete;
    ThreadProcess& operator=(const ThreadProcess&) = delete;

    // Runs the task on a new thread under the dialog and returns its result once it has ended; -1 without
    // a task, kCannotStart when the thread or the dialog cannot be made (the task then has not run).
    std::int32_t RunModal(void* userData);

    // For the task.
    void SetStatusText(std::u16string_view text);
    void SetProgressPos(std::int32_t position) { progress_ = position; }
    bool IsCancelled() const { return cancelled_; }

    // For the dialog: the pending status text, emptied (empty when nothing new).
    std::u16string TakeStatusText();
    std::int32_t GetProgressPos() const { return progress_; }
    bool IsRunning() const { return running_; }
    void RequestCancel() { cancelled_ = true; }
    bool IsCancellable() const { return cancellable_; }
    const std::u16string& GetCaption() const { return caption_; }
    // Waits at most one poll period for the worker to end.
    void WaitForPoll();

private:
    void ThreadMain();

    Task task_;
    std::atomic<bool> cancelled_{false};
    std::u16string caption_;
    std::atomic<bool> running_{false};
    std::mutex textLock_;
    std::u16string pendingText_;
    std::atomic<std::int32_t> progress_{0};
    bool cancellable_;
    std::atomic<std::int32_t> result_{0};
    void* userData_ = nullptr;
};
