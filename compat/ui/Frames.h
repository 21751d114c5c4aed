// Top-level windows of the user-interface stand-in: frames with menus, tool bars, status bars and command
// routing; the multiple-document frames and their dockable panes; modal dialogs; the modeless find and
// replace dialog. Menus and accelerators keep the platform's command numbering.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "compat/ui/MessageBox.h"
#include "compat/ui/Widgets.h"

namespace compat::ui {

enum class MenuKind { Normal, Check, Radio, Separator, Popup };

struct MenuItem {
    MenuKind kind = MenuKind::Normal;
    int id = 0;
    std::u16string text; // "&" marks the mnemonic; "\t" starts the shortcut text
    std::string image;
    std::vector<MenuItem> items; // of a popup
};

// The menu bar: its top-level popups.
struct MenuBarSpec {
    std::vector<MenuItem> popups;
};

// What an update handler says of a command.
struct CommandState {
    bool enabled = true;
    bool checked = false;
    bool operator==(const CommandState&) const = default;
};
// Answers nothing for a command that no handler takes (its menu items and buttons are then disabled).
using UpdateHandler = std::function<std::optional<CommandState>(int id)>;

// Keys of accelerators: letters and digits as their upper-case character, the others by these codes.
constexpr int kKeyDelete = 0x2E;
constexpr int kKeyInsert = 0x2D;
constexpr int kKeyBack = 0x08;
constexpr int kKeyEscape = 0x1B;
constexpr int kKeyF1 = 0x70; // F1 to F12 follow
struct Accelerator {
    bool ctrl = false, shift = false, alt = false;
    int key = 0;
    int command = 0;
};

class Frame : public Widget {
public:
    using Widget::Widget;
    virtual void SetMenuBar(const MenuBarSpec& menus) { menus_ = menus; }
    const MenuBarSpec& Menus() const { return menus_; }
    // The index of the last top-level popup (the first is not examined) with this caption; -1 when none.
    int FindMenu(const std::u16string& caption) const;
    // Replaces the items of a top-level popup.
    virtual void SetMenuItems(int index, const std::vector<MenuItem>& items);
    virtual ToolBar* CreateToolBar();
    virtual StatusBar* CreateStatusBar(int panes);
    ToolBar* GetToolBar() const { return toolBar_; }
    StatusBar* GetStatusBar() const { return statusBar_; }
    virtual void ShowToolBar(bool show);
    virtual void ShowStatusBar(bool show);
    bool ToolBarShown() const;
    bool StatusBarShown() const;
    virtual void SetAccelerators(const std::vector<Accelerator>& table) { accelerators_ = table; }
    const std::vector<Accelerator>& Accelerators() const { return accelerators_; }
    virtual void Activate() {}
    // Puts the frame above the other windows without giving it the keyboard.
    virtual void Raise() {}
    // Minimises the frame, or shows it maximised (a frame that covers the screen keeps its rectangle).
    virtual void Minimize() { minimized_ = true; }
    virtual void Maximize() { minimized_ = false; }
    bool IsMinimized() const override { return minimized_; }
    // Accepts files dropped from the desktop (onDropFiles).
    virtual void AcceptFiles(bool accept) { acceptsFiles_ = accept; }
    bool AcceptsFiles() const { return acceptsFiles_; }

    // Routes a command as a menu, tool bar or accelerator would: onCommand answers whether it was handled.
    bool Command(int id) { return onCommand && onCommand(id); }
    std::optional<CommandState> UpdateCommand(int id) {
        return onUpdateCommand ? onUpdateCommand(id) : std::nullopt;
    }

    std::function<bool(int id)> onCommand;
    UpdateHandler onUpdateCommand;
    // A request to close: true lets it close (the handler then destroys the frame).
    std::function<bool()> onClose;
    std::function<void(const std::vector<std::u16string>&)> onDropFiles;

private:
    MenuBarSpec menus_;
    ToolBar* toolBar_ = nullptr;
    StatusBar* statusBar_ = nullptr;
    std::vector<Accelerator> accelerators_;
    bool acceptsFiles_ = false;
    bool minimized_ = false;

protected:
    void SetBars(ToolBar* toolBar, StatusBar* statusBar) {
        if (toolBar) toolBar_ = toolBar;
        if (statusBar) statusBar_ = statusBar;
    }
};

// Frames that are no document windows: one that covers the primary screen without caption or border and
// stays above other windows, and small floating tool windows with a caption that stay above their owner.
// Screen: over the whole screen without a border; Tool: a tool window with a caption only; Window: a
// program's own top-level window with caption, border and close box.
enum class FrameStyle { Screen, Tool, Window };

class MdiChildFrame;

// A pane that docks at a side of its frame, floats or hides; its contents are made with it as the parent.
class DockPane : public Widget {
public:
    using Widget::Widget;
    // The pane's own close button: a request that the program answers (it hides the pane or not).
    std::function<void()> onCloseButton;
};

enum class DockSide { Left, Right, Top, Bottom };

class MdiParentFrame : public Frame {
public:
    using Frame::Frame;
    virtual MdiChildFrame* ActiveChild() const;
    virtual DockPane* CreateDockPane(const std::u16string& title, DockSide side, Size size);
    virtual void ShowDockPane(DockPane* pane, bool show);

    // For the headless toolkit and the backends: activation.
    void SetActiveChild(MdiChildFrame* child);
    void ForgetChild(MdiChildFrame* child);
    void AddChild(MdiChildFrame* child) { children_.push_back(child); }

private:
    std::vector<MdiChildFrame*> children_;
    MdiChildFrame* active_ = nullptr;
};

class MdiChildFrame : public Frame {
public:
    MdiChildFrame(Toolkit& toolkit, MdiParentFrame* parent, int id);
    ~MdiChildFrame() override;
    MdiParentFrame* ParentFrame() const { return parentFrame_; }
    void Activate() override;
    // Activation changes: true when the frame becomes the active child, false when it stops being it.
    std::function<void(bool active)> onActivate;

private:
    MdiParentFrame* parentFrame_;
};

// A modal dialog. Its controls are made with it (or its pages) as the parent; pressing a button raises
// onCommand with the button's id.
class DialogWindow : public Widget {
public:
    DialogWindow(Toolkit& toolkit, Widget* owner, bool resizable);
    bool Resizable() const { return resizable_; }
    // Runs the dialog until it ends: onInit first, then the user's (or a script's) actions.
    virtual int RunModal();
    virtual void EndModal(int code);
    bool Ended() const { return ended_; }
    int EndCode() const { return endCode_; }
    Widget* Owner() const { return owner_; }
    virtual void SetMinSize(Size size) { minSize_ = size; }
    Size MinSize() const { return minSize_; }
    // Presses the button with the id (a script's or the user's action): onCommand answers whether it took
    // the command; OK and Cancel not taken end the dialog with their id.
    void Press(int id);

    std::function<void()> onInit;
    std::function<bool(int id)> onCommand;

protected:
    void ResetRun() {
        ended_ = false;
        endCode_ = 0;
    }

private:
    Widget* owner_;
    bool resizable_;
    bool ended_ = false;
    int endCode_ = 0;
    Size minSize_;
};

// The modeless find and replace dialog.
class FindReplaceDialog : public Widget {
public:
    FindReplaceDialog(Toolkit& toolkit, Widget* owner, bool replace)
        : Widget(toolkit, nullptr, 0), owner_(owner), replace_(replace) {}
    bool IsReplace() const { return replace_; }
    Widget* Owner() const { return owner_; }
    virtual std::u16string FindText() const { return findText; }
    virtual std::u16string ReplaceText() const { return replaceText; }
    virtual bool MatchCase() const { return matchCase; }
    virtual bool SearchDown() const { return down; }

    enum class Action { FindNext, Replace, ReplaceAll, Close };
    // A press of one of the dialog's buttons.
    void Act(Action action) {
        if (onAction) onAction(action);
    }
    std::function<void(Action)> onAction;

    // The dialog's fields (the headless dialog's state; a desktop dialog reads its own).
    std::u16string findText, replaceText;
    bool matchCase = false, down = true;

private:
    Widget* owner_;
    bool replace_;
};

} // namespace compat::ui
