// The background of the dialogs' required inputs: the system window colour with the bits
// 0x220033 flipped (pale green on a white window), as the main window's required fields.
#pragma once

#include "kit/events.h"
#include "platform/system.h"

inline kit::TColor RequiredTint() { return platform::getSysColor(platform::COLOR_WINDOW) ^ 0x220033; }
