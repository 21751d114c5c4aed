/*
 * Carries drags and drops to registered targets, all kept with the other drag data in one shared
 * state. DoDragDrop walks a scripted path of pointer steps, or hands the drag to an installed
 * runner when no path is waiting; DropOnWindow and DragOverWindow answer for a single point.
 * Drawing areas go another way: their handlers are looked up by the area's pointer, with no search
 * of the window tree. ScriptDrag must come before the drag that is to use its path, because that
 * drag takes the path away.
 */
#include "compat/ui/DragDrop.h"

#include <algorithm>
#include <optional>

#include "compat/ui/Windows.h"

namespace compat::ui {

namespace {

struct DragDropState {
    // The target pointers are kept, not owned: a target must be revoked before it is destroyed, or
    // the next drag over its window would call through a dangling pointer.
    std::map<WindowHandle, DropTarget*> targets;
    std::vector<DragStep> path;
    std::map<const DrawingArea*, FileDropHandler> fileHandlers;
    FileDropAcceptor acceptor = nullptr;
    SystemDragRunner runner = nullptr;
    DragRecord last;
    std::vector<std::uint32_t> droppable;
};

DragDropState& State() {
    static DragDropState state;
    return state;
}

// The registered target under a screen point: the deepest window holding it, children top first.
WindowHandle TargetWindowAt(WindowHandle window, Point screen) {
    const std::optional<Rect> r = Windows().ScreenRect(window);
    const WindowState* w = Windows().Find(window);
    // Right and bottom edges lie outside: a window from 0 to 10 holds x = 9 but not x = 10.
    // Failing here also rules out the children, so a child is never found under a hidden parent or
    // beyond its parent's rectangle.
    if (!r || !w || !w->visible || screen.x < r->left || screen.x >= r->right || screen.y < r->top ||
        screen.y >= r->bottom)
        return kNoWindow;
    // A child that holds the point but has no target in its subtree answers kNoWindow, so the
    // search goes on to the children behind it and at last to this window.
    for (WindowHandle child : Windows().Children(window))
        if (WindowHandle found = TargetWindowAt(child, screen)) return found;
    return State().targets.count(window) ? window : kNoWindow;
}

Point ToClient(WindowHandle window, Point screen) {
    const std::optional<Rect> r = Windows().ScreenRect(window);
    return r ? Point{screen.x - r->left, screen.y - r->top} : screen;
}

Point ToScreen(WindowHandle window, Point client) {
    const std::optional<Rect> r = Windows().ScreenRect(window);
    return r ? Point{client.x + r->left, client.y + r->top} : client;
}

} // namespace

bool DataObject::IsFormatAvailable(std::uint32_t format) const {
    return data_.count(format) != 0;
}

std::vector<std::uint32_t> DataObject::Formats() const {
    // The map is sorted by key, so the formats come out in ascending order, whatever order they
    // were set in.
    std::vector<std::uint32_t> formats;
    for (const auto& [format, bytes] : data_)
        formats.push_back(format);
    return formats;
}

std::optional<std::string> DataObject::GetData(std::uint32_t format) const {
    const auto it = data_.find(format);
    // A missing format answers nullopt, which differs from a format that is present with no bytes.
    if (it == data_.end()) return std::nullopt;
    return it->second;
}

void RegisterDropTarget(WindowHandle window, DropTarget* target) {
    if (target)
        State().targets[window] = target;
    else
        State().targets.erase(window);
}

DropTarget* GetDropTarget(WindowHandle window) {
    const auto it = State().targets.find(window);
    return it == State().targets.end() ? nullptr : it->second;
}

DragDecision DropSource::QueryContinueDrag(bool escapePressed, bool buttonDown) {
    // Escape is tested first, so a step with Escape pressed and the button released cancels
    // instead of dropping.
    if (escapePressed) return DragDecision::Cancel;
    return buttonDown ? DragDecision::Continue : DragDecision::Drop;
}

void ScriptDrag(std::vector<DragStep> path) {
    State().path = std::move(path);
}

void SetSystemDragRunner(SystemDragRunner runner) {
    State().runner = runner;
}

const DragRecord& LastDrag() {
    return State().last;
}

void AddDroppableFormat(std::uint32_t format) {
    std::vector<std::uint32_t>& formats = State().droppable;
    if (std::find(formats.begin(), formats.end(), format) == formats.end()) formats.push_back(format);
}

std::vector<std::uint32_t> DroppableFormats() {
    return State().droppable;
}

std::uint32_t DoDragDrop(const DataSource& data, std::uint32_t allowedEffects, DropSource& source,
                         WindowHandle startWindow) {
    // The path is moved out before any callback runs, so a target or source that calls ScriptDrag
    // sets up the next drag and cannot change the steps being walked here.
    std::vector<DragStep> path = std::move(State().path);
    State().path.clear();
    DragRecord& last = State().last;
    last = DragRecord();
    // The record is filled before the drag starts, so LastDrag shows the data even when the drag
    // is cancelled or goes to the runner.
    for (std::uint32_t format : data.Formats())
        if (std::optional<std::string> bytes = data.GetData(format)) last.data[format] = std::move(*bytes);
    last.files = data.DroppedFiles();
    last.allowedEffects = allowedEffects;
    // A scripted path wins over the runner. With neither, the loop below has no steps and the
    // answer is kDropEffectNone.
    if (path.empty() && State().runner)
        return State().runner(data, allowedEffects, startWindow) & allowedEffects;
    WindowHandle over = kNoWindow;
    std::uint32_t effect = kDropEffectNone;
    bool begun = startWindow == kNoWindow;
    for (const DragStep& step : path) {
        const Point screen = ToScreen(step.window, step.client);
        if (!begun) {
            const std::optional<Rect> r = Windows().ScreenRect(startWindow);
            const bool inside =
                r && screen.x >= r->left && screen.x < r->right && screen.y >= r->top && screen.y < r->bottom;
            // Neither the source nor a target is asked about steps inside the start window. Once
            // the pointer has left, `begun` stays true and a return to that window is treated like
            // any other step.
            if (inside && (step.escape || !step.buttonDown)) return kDropEffectNone;
            if (inside) continue;
            begun = true;
        }
        // The step's own window when it has a target, else the target under the point in its tree.
        WindowHandle target = GetDropTarget(step.window) ? step.window : TargetWindowAt(step.window, screen);
        if (target != over) {
            // The old target is left before the new one is entered. It is looked up again because
            // it may have been revoked since the last step.
            if (over)
                if (DropTarget* t = GetDropTarget(over)) t->OnDragLeave(over);
            over = target;
            effect =
                over ? GetDropTarget(over)->OnDragEnter(over, data, ToClient(over, screen)) : kDropEffectNone;
        } else if (over) {
            effect = GetDropTarget(over)->OnDragOver(over, data, ToClient(over, screen));
        }
        // Effects are bits: a target answering copy and move (3) when only copy (1) is allowed
        // gives 1, while move alone (2) gives 0 and a release then drops nothing.
        effect &= allowedEffects;
        // The source decides after the target has seen the pointer, so it can see a return to its own view.
        const DragDecision decision = source.QueryContinueDrag(step.escape, step.buttonDown);
        if (decision == DragDecision::Continue) continue;
        DropTarget* t = over ? GetDropTarget(over) : nullptr;
        if (decision == DragDecision::Cancel || !t || effect == kDropEffectNone) {
            // A target that was entered but gets no drop is told that the drag left it, so it can
            // clear what it showed.
            if (t) t->OnDragLeave(over);
            return kDropEffectNone;
        }
        // The answer is the effect from this step's enter or move; OnDrop only says whether the
        // data was taken.
        return t->OnDrop(over, data, ToClient(over, screen)) ? effect : kDropEffectNone;
    }
    // The path ran out while the source still wanted to continue, which ends the drag like a
    // cancel.
    if (over)
        if (DropTarget* t = GetDropTarget(over)) t->OnDragLeave(over);
    return kDropEffectNone;
}

bool DropOnWindow(WindowHandle window, Point client, const DataSource& data) {
    const Point screen = ToScreen(window, client);
    const WindowHandle target = TargetWindowAt(window, screen);
    DropTarget* t = target ? GetDropTarget(target) : nullptr;
    if (!t) return false;
    const Point at = ToClient(target, screen);
    // The target is entered first, as it would be in a full drag, and a refusal there ends with a
    // leave in place of OnDrop.
    if (t->OnDragEnter(target, data, at) == kDropEffectNone) {
        t->OnDragLeave(target);
        return false;
    }
    return t->OnDrop(target, data, at);
}

std::uint32_t DragOverWindow(WindowHandle window, Point client, const DataSource& data) {
    const Point screen = ToScreen(window, client);
    const WindowHandle target = TargetWindowAt(window, screen);
    DropTarget* t = target ? GetDropTarget(target) : nullptr;
    // Only OnDragOver is called, with no enter or leave around it, so the target must be able to
    // answer without having been entered.
    return t ? t->OnDragOver(target, data, ToClient(target, screen)) : kDropEffectNone;
}

void SetFileDropAcceptor(FileDropAcceptor acceptor) {
    State().acceptor = acceptor;
}

void SetFileDropHandler(const DrawingArea* area, FileDropHandler handler) {
    if (!handler) {
        State().fileHandlers.erase(area);
        return;
    }
    // This must be read before the assignment below, which creates the entry. The acceptor runs
    // when an area gains a handler, not when one handler replaces another.
    const bool first = State().fileHandlers.count(area) == 0;
    State().fileHandlers[area] = std::move(handler);
    if (first && State().acceptor) State().acceptor(area);
}

bool DeliverDroppedFiles(const DrawingArea* area, Point client, const std::vector<std::string>& files) {
    DataObject data;
    data.SetFiles(files);
    return DeliverDroppedData(area, client, data);
}

bool DeliverDroppedData(const DrawingArea* area, Point client, const DataSource& data) {
    const auto it = State().fileHandlers.find(area);
    return it != State().fileHandlers.end() && it->second(client, data, true) != kDropEffectNone;
}

std::uint32_t DragOverArea(const DrawingArea* area, Point client) {
    const auto it = State().fileHandlers.find(area);
    return it == State().fileHandlers.end() ? kDropEffectNone : it->second(client, DataObject(), false);
}

// The runner, the acceptor and the droppable formats are left in place.
void ResetDragDrop() {
    State().targets.clear();
    State().path.clear();
    State().fileHandlers.clear();
    State().last = DragRecord();
}

} // namespace compat::ui
