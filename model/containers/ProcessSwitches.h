// The three process-wide switches a host plug-in turns on through the control's SetControlParameter. They
// start off, are never turned off again and hold for every control of the process: the document's clearing
// reads the first two, the structure builder the first and the 2D-to-3D converter the third.
#pragma once

struct ProcessSwitches {
    bool suppressResetOrientationOnPutData = false; // "SuppressResetOrientationOnPutData"
    bool suppressResetDisplayModeOnPutData = false; // "SuppressResetDisplayModeOnPutData"
    bool checkConversionQuality = false;            // "CheckConversionQuality"
};

ProcessSwitches& GetProcessSwitches();
void ResetProcessSwitches(); // for tests
