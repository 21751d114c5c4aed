/*
 * Runs a group of undo actions in reverse and collects their inverses, so that one step can be
 * undone and redone.
 */
#include "model/undo/UndoCommand.h"

UndoCommand::~UndoCommand() {
    while (!m_actions.empty())
        m_actions.pop_back();
}

void UndoCommand::AddAction(std::unique_ptr<ActionMeta> action) {
    if (action) m_actions.push_back(std::move(action));
}

void UndoCommand::Append(UndoCommand& other) {
    if (&other == this) return;
    for (auto& action : other.m_actions)
        m_actions.push_back(std::move(action));
    other.m_actions.clear();
}

std::unique_ptr<UndoCommand> UndoCommand::Execute() {
    auto inverse = std::make_unique<UndoCommand>(m_name);
    while (!m_actions.empty()) {
        // Actions A, B, C run as C, B, A and their inverses are stored in that order, so executing
        // the result replays A, B, C.
        inverse->AddAction(m_actions.back()->Execute());
        m_actions.pop_back();
    }
    return inverse;
}

void UndoCommand::Truncate(std::size_t count) {
    while (m_actions.size() > count)
        m_actions.pop_back();
}
