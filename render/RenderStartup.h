// What the drawing layer installs at start-up: the font tables and fill patterns, and the model's hooks
// (text measurer, font lookup, background-picture loader). The current port is the port stack's.
#pragma once

#include "platform/ErrorCodes.h"

ErrCode StartRendering();
