// A named group of undo actions: one step of the undo or redo stack.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>

#include "model/undo/ActionMeta.h"

class UndoCommand {
public:
    explicit UndoCommand(std::string name = {}) : m_name(std::move(name)) {}
    UndoCommand(const UndoCommand&) = delete;
    UndoCommand& operator=(const UndoCommand&) = delete;
    // Destroys the actions still held, last first.
    virtual ~UndoCommand();

    // Appends an action; the command owns it. A null action is ignored.
    void AddAction(std::unique_ptr<ActionMeta> action);
    // Moves every action of other to the end of this command, in their order; other is left empty.
    void Append(UndoCommand& other);
    // Runs the actions last to first, destroying each after it ran, and returns a command of the same name
    // that lists their inverses in the order they were produced.
    std::unique_ptr<UndoCommand> Execute();

    const std::string& GetName() const { return m_name; }
    std::size_t GetActionCount() const { return m_actions.size(); }
    bool IsEmpty() const { return m_actions.empty(); }
    // Destroys the actions beyond the first count, last first.
    void Truncate(std::size_t count);

private:
    std::deque<std::unique_ptr<ActionMeta>> m_actions;
    std::string m_name;
};
