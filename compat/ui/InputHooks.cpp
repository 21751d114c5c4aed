/*
 * Keeps the hooks in a map keyed by a rising id, so a message reaches them in the order they were
 * added. Notifying walks a copied list of ids, which lets hooks come and go during the walk.
 */
#include "compat/ui/InputHooks.h"

#include <map>
#include <vector>

namespace compat::ui {

namespace {
std::map<int, InputHook>& Hooks() {
    static std::map<int, InputHook> hooks;
    return hooks;
}
int gNextHookId = 0;
} // namespace

int AddInputHook(InputHook hook) {
    const int id = ++gNextHookId;
    Hooks()[id] = std::move(hook);
    return id;
}

void RemoveInputHook(int id) {
    Hooks().erase(id);
}

void NotifyInputHooks(unsigned message, std::uintptr_t wParam, int screenX, int screenY) {
    std::vector<int> ids;
    for (const auto& [id, hook] : Hooks())
        ids.push_back(id);
    for (int id : ids) {
        // A hook run earlier in this walk may have removed this one, so the id is looked up again.
        const auto it = Hooks().find(id);
        if (it == Hooks().end()) continue;
        const InputHook hook = it->second; // the hook may remove itself
        hook(message, wParam, screenX, screenY);
    }
}

} // namespace compat::ui
