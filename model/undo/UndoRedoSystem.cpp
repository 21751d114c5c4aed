/*
 * Gathers actions in one open command while brackets are nested and moves it to the undo stack
 * when the outermost bracket closes. Undo and redo execute the command at the back of one stack
 * and put its inverse at the back of the other, so the back is the newest and the front the
 * oldest.
 */
#include "model/undo/UndoRedoSystem.h"

UndoRedoSystem::~UndoRedoSystem() {
    Clear();
}

bool UndoRedoSystem::BeginCommand(const std::string& name) {
    // Tests the old depth and stores the new one: a nested call takes the depth from 1 to 2, and
    // its name is ignored.
    if (m_depth++ != 0) return false;
    ClearRedo();
    m_openCommand = std::make_unique<UndoCommand>(name);
    return true;
}

bool UndoRedoSystem::EndCommand(bool merge) {
    if (m_depth > 0) --m_depth;
    if (m_depth > 0) return false;
    // Merging needs the flag from both the previous close and this one, so the first command of a
    // mergeable run gets its own entry and later ones of the same name can join it. After a Clear
    // inside the bracket the command is null, which both branches accept.
    if (m_merge && merge)
        MergeOrPush(std::move(m_openCommand));
    else
        PushCommand(std::move(m_openCommand));
    m_merge = merge;
    m_openCommand.reset();
    return true;
}

bool UndoRedoSystem::PushCommand(std::unique_ptr<UndoCommand> command) {
    if (!command || command->IsEmpty()) return false;
    const std::size_t limit = m_limit > 0 ? static_cast<std::size_t>(m_limit) : 0;
    // Makes room before the push: with 20 stored and a limit of 20, 20 - 20 + 1 = 1 is dropped. A
    // limit of 0 or less empties the stack, and the new command is still kept.
    if (m_undoStack.size() >= limit) DropOldestUndo(m_undoStack.size() - limit + 1);
    m_undoStack.push_back(std::move(command));
    return true;
}

bool UndoRedoSystem::MergeOrPush(std::unique_ptr<UndoCommand> command) {
    if (!command) return false;
    if (m_undoStack.empty() || m_undoStack.back()->GetName() != command->GetName())
        return PushCommand(std::move(command));
    m_undoStack.back()->Append(*command);
    return false;
}

void UndoRedoSystem::DropOldestUndo(std::size_t n) {
    InUndoScope scope(m_inUndo);
    for (; n > 0 && !m_undoStack.empty(); --n) {
        // Moved out first, so the command has left the deque by the time its actions are destroyed
        // at the end of the pass.
        std::unique_ptr<UndoCommand> oldest = std::move(m_undoStack.front());
        m_undoStack.pop_front();
    }
}

void UndoRedoSystem::ClearRedo() {
    while (!m_redoStack.empty()) {
        std::unique_ptr<UndoCommand> oldest = std::move(m_redoStack.front());
        m_redoStack.pop_front();
    }
}

void UndoRedoSystem::Clear() {
    DropOldestUndo(m_undoStack.size());
    ClearRedo();
    m_recordingOn = true;
    m_openCommand.reset();
}

void UndoRedoSystem::DiscardHistory() {
    // DropOldestUndo sets the flag only for itself; this outer scope also covers ClearRedo and the
    // truncation.
    InUndoScope scope(m_inUndo);
    DropOldestUndo(m_undoStack.size());
    ClearRedo();
    if (m_openCommand) m_openCommand->Truncate(0);
}

void UndoRedoSystem::Undo(int n) {
    InUndoScope scope(m_inUndo);
    for (; n > 0 && !m_undoStack.empty(); --n) {
        // If Execute throws, both stacks are as they were before this step.
        std::unique_ptr<UndoCommand> inverse = m_undoStack.back()->Execute();
        m_redoStack.push_back(std::move(inverse));
        m_undoStack.pop_back();
    }
}

void UndoRedoSystem::Redo(int n) {
    InUndoScope scope(m_inUndo);
    for (; n > 0 && !m_redoStack.empty(); --n) {
        std::unique_ptr<UndoCommand> inverse = m_redoStack.back()->Execute();
        // Take the executed command off first: PushCommand may drop old undo commands but never touches
        // the redo stack, so the back is still this command.
        m_redoStack.pop_back();
        PushCommand(std::move(inverse));
    }
}

std::string UndoRedoSystem::GetUndoName() const {
    return m_undoStack.empty() ? std::string() : m_undoStack.back()->GetName();
}

std::string UndoRedoSystem::GetRedoName() const {
    return m_redoStack.empty() ? std::string() : m_redoStack.back()->GetName();
}

// Pairs with TruncateOpenCommand: a count noted earlier, passed there, drops just the actions
// recorded since.
std::size_t UndoRedoSystem::GetOpenActionCount() const {
    return m_openCommand ? m_openCommand->GetActionCount() : 0;
}

void UndoRedoSystem::TruncateOpenCommand(std::size_t count) {
    if (m_openCommand) m_openCommand->Truncate(count);
}

bool UndoRedoSystem::RecordAction(std::unique_ptr<ActionMeta> action) {
    if (!action || !IsRecording()) return false;
    m_openCommand->AddAction(std::move(action));
    return true;
}
