// The text of "veranthhost --help": how to call the host, the page keys the control reads and the members
// a step can reach, taken from the control's own tables.
#pragma once

#include <string>

std::string HostHelpText();
