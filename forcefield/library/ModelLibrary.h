// The model library's once-per-process start-up: the parameter set of the control's data folder.
#pragma once

// Creates the control's process-wide parameter set for the data folder of the control's settings ("Vrt
// Items", found in the settings or beside the program, never asked for); its tables read their files on first
// use, the ring-template index is read at once. A second call does nothing until ResetModelLibrary.
void InitModelLibrary();
// Forgets the start-up and deletes the parameter set (tests, the module's exit).
void ResetModelLibrary();
