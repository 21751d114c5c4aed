/*
 * Two plain counters track live objects and locks; every increment needs its matching decrement,
 * or CanUnloadModule keeps answering false.
 */
#include "control/module/ModuleCounts.h"

namespace veranth {
namespace {
std::int64_t gObjects = 0;
std::int64_t gLocks = 0;
} // namespace

void ObjectCreated() {
    ++gObjects;
}
void ObjectDestroyed() {
    --gObjects;
}
void LockModule() {
    ++gLocks;
}
void UnlockModule() {
    --gLocks;
}
std::int64_t LiveObjectCount() {
    return gObjects;
}
bool CanUnloadModule() {
    return gObjects == 0 && gLocks == 0;
}

} // namespace veranth
