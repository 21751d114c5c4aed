// Drag and drop of the user-interface stand-in: a data object that a drag carries, drop targets registered
// on windows, a drop source that decides whether a drag goes on, and the drag itself. A drop reaches the
// topmost registered target under its point, entered, moved over and dropped on as the system does. The
// headless backend carries a drag along a path that tests script; the desktop backend delivers files dropped
// from other programs onto a drawing area through DropOnWindow.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "compat/ui/DataSource.h"
#include "compat/ui/Widgets.h"
#include "compat/ui/Window.h"

namespace compat::ui {

// Drop effects.
constexpr std::uint32_t kDropEffectNone = 0, kDropEffectCopy = 1, kDropEffectMove = 2, kDropEffectLink = 4;

// The data of a drag: blocks by format, and dropped file names.
class DataObject : public DataSource {
public:
    void SetData(std::uint32_t format, std::string bytes) { data_[format] = std::move(bytes); }
    void SetFiles(std::vector<std::string> files) { files_ = std::move(files); }
    void Empty() {
        data_.clear();
        files_.clear();
    }
    bool IsFormatAvailable(std::uint32_t format) const override;
    std::optional<std::string> GetData(std::uint32_t format) const override;
    std::vector<std::string> DroppedFiles() const override { return files_; }
    std::vector<std::uint32_t> Formats() const override;

private:
    std::map<std::uint32_t, std::string> data_;
    std::vector<std::string> files_;
};

class DropTarget {
public:
    virtual ~DropTarget() = default;
    // The effect a drop at the client point would have (kDropEffectNone refuses it).
    virtual std::uint32_t OnDragEnter(WindowHandle window, const DataSource& data, Point client) = 0;
    virtual std::uint32_t OnDragOver(WindowHandle window, const DataSource& data, Point client) = 0;
    virtual void OnDragLeave(WindowHandle window) { (void)window; }
    // True when the data was taken.
    virtual bool OnDrop(WindowHandle window, const DataSource& data, Point client) = 0;
};

// Registers (null revokes) the window's drop target.
void RegisterDropTarget(WindowHandle window, DropTarget* target);
DropTarget* GetDropTarget(WindowHandle window);

enum class DragDecision { Continue, Drop, Cancel };

class DropSource {
public:
    virtual ~DropSource() = default;
    // The standard decision: Escape cancels; the drop button released drops.
    virtual DragDecision QueryContinueDrag(bool escapePressed, bool buttonDown);
};

// One step of a scripted headless drag: the pointer over a window's client point, with the drop button
// still down or released, and whether Escape was pressed.
struct DragStep {
    WindowHandle window = kNoWindow;
    Point client{0, 0};
    bool buttonDown = true;
    bool escape = false;
};
// The path the next headless drag takes (consumed by it); without one a drag ends cancelled at once, or runs
// as the desktop's drag when the desktop backend has installed one.
void ScriptDrag(std::vector<DragStep> path);

// The desktop's drag of the data from the start window, until it is dropped or cancelled; answers the effect.
using SystemDragRunner = std::uint32_t (*)(const DataSource& data, std::uint32_t allowedEffects,
                                           WindowHandle startWindow);
void SetSystemDragRunner(SystemDragRunner runner);

// What the last drag carried: its formats with their data, its dropped files and the effects it allowed.
struct DragRecord {
    std::map<std::uint32_t, std::string> data;
    std::vector<std::string> files;
    std::uint32_t allowedEffects = kDropEffectNone;
};
const DragRecord& LastDrag();

// Runs a drag of the data from the source: the pointer goes along its path, each target under it entered
// and moved over, until the source drops or cancels. The drag begins only once the pointer has left the
// start window (a release before that drops nothing). Answers the effect of the drop (none when cancelled or
// refused).
std::uint32_t DoDragDrop(const DataSource& data, std::uint32_t allowedEffects, DropSource& source,
                         WindowHandle startWindow = kNoWindow);

// A drop at a client point of a window, as another program's drag ends there: the topmost registered target
// among the window and its descendants whose rectangle holds the point is entered and dropped on. Answers
// whether a target took the data.
bool DropOnWindow(WindowHandle window, Point client, const DataSource& data);
// The effect a drop at the client point would have, as that target answers while the pointer moves over it.
std::uint32_t DragOverWindow(WindowHandle window, Point client, const DataSource& data);

// Data dragged from another program (files from a file manager, a model from another view) onto a drawing
// area of the desktop goes to the area's handler: while the pointer moves over the area it is asked for the
// effect a drop there would have (`drop` false; the data is not read yet), and at the drop it answers the
// effect of taking the data (none when it did not). An empty handler removes it.
using FileDropHandler = std::function<std::uint32_t(Point client, const DataSource& data, bool drop)>;
void SetFileDropHandler(const DrawingArea* area, FileDropHandler handler);
// What makes an area take drops from other programs once it has a handler (the desktop backend installs it;
// headless areas need none).
using FileDropAcceptor = void (*)(const DrawingArea* area);
void SetFileDropAcceptor(FileDropAcceptor acceptor);
// False when the area has no handler or it did not take the data.
bool DeliverDroppedFiles(const DrawingArea* area, Point client, const std::vector<std::string>& files);
bool DeliverDroppedData(const DrawingArea* area, Point client, const DataSource& data);
// The effect a drop at the point would have: none without a handler.
std::uint32_t DragOverArea(const DrawingArea* area, Point client);

// Formats given by name that drop targets of the desktop take from other programs besides files (a drag
// offers them by these names).
void AddDroppableFormat(std::uint32_t format);
std::vector<std::uint32_t> DroppableFormats();

// No targets, no handlers, no scripted path, no record of a drag.
void ResetDragDrop();

} // namespace compat::ui
