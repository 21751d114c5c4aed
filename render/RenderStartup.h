// What the drawing layer installs at start-up: the font tables, the model's hooks (text measurer, font
// lookup, background-picture loader) and the picture filters' rendering step. The current port is the port
// stack's. The fill patterns load on demand, or all at once through LoadAllPatterns (the control's start-up
// does).
#pragma once

#include "platform/ErrorCodes.h"

ErrCode StartRendering();
