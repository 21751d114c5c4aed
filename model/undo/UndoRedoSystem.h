// The undo and redo stacks of a model: named commands, nested brackets, merging of repeated commands and the
// in-undo flag that model code reads while stored commands are replayed.
//
// Recording pattern: BeginCommand(name); before each change, when IsRecording(), build the action that
// captures the state about to be lost and hand it to RecordAction; make the change; EndCommand(merge).
//
// Whenever the group hierarchy (or anything else the stored actions point into) is replaced or freed, its
// owner calls DiscardHistory() first: stored actions hold plain pointers to groups, atoms and bonds and would
// otherwise act on freed objects at the next undo or redo.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

#include "model/undo/ActionMeta.h"
#include "model/undo/UndoCommand.h"

class UndoRedoSystem {
public:
    static constexpr int kDefaultLimit = 20;

    UndoRedoSystem() = default;
    UndoRedoSystem(const UndoRedoSystem&) = delete;
    UndoRedoSystem& operator=(const UndoRedoSystem&) = delete;
    // Runs Clear, then frees both stacks.
    virtual ~UndoRedoSystem();

    // Undoes up to n commands (newest first); each inverse goes to the redo stack as it is.
    virtual void Undo(int n);
    // Redoes up to n commands; each inverse goes through PushCommand.
    virtual void Redo(int n);

    // Opens a command at depth 0 (clearing the redo stack first); nested calls only count. True only for
    // the outermost call.
    bool BeginCommand(const std::string& name);
    // Closes one level; at depth 0 pushes (or merges) the open command. True when the outermost level closed.
    bool EndCommand(bool merge);
    // Pushes a command on the undo stack, dropping the oldest beyond the limit. Null or empty: false (an
    // empty command is destroyed).
    bool PushCommand(std::unique_ptr<UndoCommand> command);
    // Appends the command's actions to the newest command when that has the same name (false), otherwise
    // pushes it.
    bool MergeOrPush(std::unique_ptr<UndoCommand> command);
    // Destroys the n oldest undo commands with the in-undo flag set.
    void DropOldestUndo(std::size_t n);
    // Destroys every redo command, oldest first.
    void ClearRedo();
    // Drops all undo and redo commands, sets recording on and destroys the open command (depth unchanged).
    void Clear();
    // Drops all undo and redo commands and every action of the open command, with the in-undo flag set; the
    // open command itself stays open (empty), so an edit in progress goes on recording what follows.
    void DiscardHistory();

    std::string GetUndoName() const;
    std::string GetRedoName() const;
    std::size_t GetOpenActionCount() const;
    // Destroys the actions of the open command beyond its first count.
    void TruncateOpenCommand(std::size_t count);

    // Recording on and a command open.
    bool IsRecording() const { return m_recordingOn && m_openCommand != nullptr; }
    // Appends the action to the open command when recording (true); otherwise destroys it (false). Null
    // records nothing.
    bool RecordAction(std::unique_ptr<ActionMeta> action);

    bool IsInUndo() const { return m_inUndo; }
    void SetInUndo(bool inUndo) { m_inUndo = inUndo; }
    bool IsRecordingOn() const { return m_recordingOn; }
    void SetRecordingOn(bool on) { m_recordingOn = on; }
    int GetLimit() const { return m_limit; }
    void SetLimit(int limit) { m_limit = limit; }
    int GetDepth() const { return m_depth; }
    bool GetMergeFlag() const { return m_merge; }
    std::size_t GetUndoCount() const { return m_undoStack.size(); }
    std::size_t GetRedoCount() const { return m_redoStack.size(); }
    const UndoCommand* GetOpenCommand() const { return m_openCommand.get(); }

protected:
    // Sets the in-undo flag for its lifetime and restores the previous value, also when an exception passes.
    class InUndoScope {
    public:
        explicit InUndoScope(bool& flag) : m_flag(flag), m_saved(flag) { m_flag = true; }
        ~InUndoScope() { m_flag = m_saved; }
        InUndoScope(const InUndoScope&) = delete;
        InUndoScope& operator=(const InUndoScope&) = delete;

    private:
        bool& m_flag;
        bool m_saved;
    };

    bool m_inUndo = false;
    std::deque<std::unique_ptr<UndoCommand>> m_undoStack;
    std::deque<std::unique_ptr<UndoCommand>> m_redoStack;
    std::unique_ptr<UndoCommand> m_openCommand;
    int m_limit = kDefaultLimit;
    bool m_recordingOn = true;
    int m_depth = 0;
    bool m_merge = false;
};

// The undo system a ViewableModel owns: refreshes its model after every undo and redo.
class UndoRedoSys3D : public UndoRedoSystem {
public:
    UndoRedoSys3D() = default;
    explicit UndoRedoSys3D(ViewableModel* model) : m_model(model) {}

    void Undo(int n) override;
    void Redo(int n) override;

    ViewableModel* GetModel() const { return m_model; }
    void SetModel(ViewableModel* model) { m_model = model; }

private:
    ViewableModel* m_model = nullptr;
};
