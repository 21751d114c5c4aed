// One reversible change of the model or its view. Executing an action applies the change it describes and
// hands back a new action that reverses what was just done; the caller owns that inverse.
#pragma once

#include <memory>

class ViewableModel;

class ActionMeta {
public:
    ActionMeta() = default;
    ActionMeta(const ActionMeta&) = delete;
    ActionMeta& operator=(const ActionMeta&) = delete;
    virtual ~ActionMeta() = default;

    // Applies the change and returns an action that reverses it (may be null only when nothing can be
    // reversed).
    virtual std::unique_ptr<ActionMeta> Execute() = 0;
    // Returns a new action that captures the current state of the same object; changes nothing.
    virtual std::unique_ptr<ActionMeta> CreateInverse() = 0;
};

// Base of every action of the 3D model. Each derived action keeps, as its first field, the ViewableModel it
// acts on.
class ActionMeta3D : public ActionMeta {};
