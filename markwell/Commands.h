// Command routing of the editor: every window that takes commands answers, for a command id, whether it has
// a handler; asked to update it tells the command's state, asked to run it runs it.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "compat/ui/Frames.h"

namespace markwell {

struct CommandContext {
    bool update = false;            // an update query rather than the command itself
    compat::ui::CommandState state; // set by the handler of an update query
};

class CommandTarget {
public:
    virtual ~CommandTarget() = default;
    // True when this target has a handler for the command (and ran it, or answered its state).
    virtual bool OnCmdMsg(int id, CommandContext& ctx) = 0;
};

// Answers a command with a handler: its state for an update query, else it runs.
inline bool Handle(CommandContext& ctx, bool enabled, const std::function<void()>& run,
                   bool checked = false) {
    if (ctx.update)
        ctx.state = {enabled, checked};
    else if (enabled)
        run();
    return true;
}

// An update handler over a target, for popup menus: the target's answer, or nothing for a command it does
// not take.
inline compat::ui::UpdateHandler UpdatesOf(CommandTarget& target) {
    return [&target](int id) -> std::optional<compat::ui::CommandState> {
        CommandContext ctx{true, {}};
        if (!target.OnCmdMsg(id, ctx)) return std::nullopt;
        return ctx.state;
    };
}

// Runs a command on a target (a popup menu's choice).
inline void RunCommand(CommandTarget& target, int id) {
    if (id == 0) return;
    CommandContext ctx{false, {}};
    target.OnCmdMsg(id, ctx);
}

// What a page or view needs of the windows around it: the notification to its frame and to the program's
// main window (the edit-menu notification: 623 and a menu id), and the frame's status text.
struct PageContext {
    std::function<void(int wParam, int lParam)> notifyFrame;
    std::function<void(int wParam, int lParam)> notifyMain;
    std::function<void(const std::u16string&)> setStatus;
};

} // namespace markwell
