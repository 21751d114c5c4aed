// What keeps the module loaded: its live objects (controls and automation objects) and the locks that hosts
// hold on its class factories. DllCanUnloadNow answers S_OK only when both are 0.
#pragma once

#include <cstdint>

namespace veranth {

void ObjectCreated();
void ObjectDestroyed();
void LockModule();
void UnlockModule();
std::int64_t LiveObjectCount();
bool CanUnloadModule();

} // namespace veranth
