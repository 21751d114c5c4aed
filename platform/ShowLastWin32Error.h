// Shows the text with the system's message for the last error, in a message box.
#pragma once

#include <string>

// "text: message" when the system has a message for the last error, else the text alone; caption "Error",
// information icon, no owner.
void ShowLastWin32Error(const std::u16string& text);
