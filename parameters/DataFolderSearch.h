// Where the data folder is when no parameter set has named one: the registry's records of the products that
// install it, tried in a fixed order.
#pragma once

#include <string>

enum class RegistryRoot { CurrentUser, LocalMachine, ClassesRoot };

// gDataFolder when set; else the "Vrt Items" preference of the control's and the desktop program's keys
// (user, then machine), else "Vrt Items" in the desktop program's folder; empty when none is an existing
// folder.
std::string GetDataFolder();
// The desktop modelling program's folder: the suite's install root + "Veranth", else the folder of the
// program registered for "Veranth.Document"; empty when neither exists.
std::string GetDesktopProgramFolder();
// The suite's "InstallRoot" (user, then machine); empty when it names no existing folder.
std::string GetSuiteInstallRoot();
// The folder of the local server registered for the ProgID, following "AutoConvertTo" links (a class met
// twice ends the chain); empty when there is none or it does not exist.
std::string GetProgramFolderFromProgID(const char* progID);
// The value as 8-bit text; empty when the key or value cannot be read or the text has 255 bytes or more.
std::string ReadRegistryString(RegistryRoot root, const char* subKey, const char* valueName);
// True for an existing folder (a single trailing backslash ignored, except after a drive letter).
bool IsExistingFolder(const std::string& path);
