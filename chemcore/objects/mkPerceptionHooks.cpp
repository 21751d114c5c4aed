#include "chemcore/objects/mkPerceptionHooks.h"

mkPerceptionHooks& mkGetPerceptionHooks() {
    static mkPerceptionHooks hooks;
    return hooks;
}
