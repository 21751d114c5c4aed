// The control's application-wide preferences, read from the registry section "Preference", and the lookup of
// its named data folders.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct PreferenceSettings {
    PreferenceSettings(); // the defaults
    bool operator==(const PreferenceSettings&) const = default;

    // Pictures, calculation and files.
    bool imageTransparentCopy = true;     // "Image Transparent Copy"
    std::int32_t imageDpiCopy = 96;       // "Image Dpi Copy"
    std::int32_t imageOlePictureType = 1; // "Image OLE Picture Type"
    bool imageOleAlphaBlend = true;       // "Image OLE AlphaBlend"
    std::int32_t imageOlePictureSize = 0; // "Image OLE Picture Size"
    std::u16string calculationOutputPath; // "Calculation Output Path"
    bool surfaceMultipleSurface = false;  // "Surface Multiple Surface"
    bool calcOnlyForVisibleAtoms = false; // "Calc Only For Visible Atoms"
    bool fileUseLastLocation = true;      // "File Use Last Location"
    std::u16string fileLastLocation;      // "File Last Location": the documents folder with a trailing "\"
    bool fileLastType = true;             // "File Last Type" (the flag)
    std::u16string fileUseLastType;       // "File Use Last Type" (the text)

    // Structure exchange, graphics and window.
    bool plxIncludeHydrogens = false;  // "PLX Include Hydrogens"
    bool plxConvertInto2D = false;     // "PLX Convert into 2D"
    std::int32_t plxSynch = 1;         // "PLX Synch"
    bool plxSynchCleanup = true;       // "PLX Synch Cleanup"
    bool hardwareAcceleration = true;  // "Hardware Acceleration"; false with Internet Explorer 7 or later
    bool useRefreshBuffer = true;      // "Use Refresh Buffer"
    bool alphaBlending = true;         // "Alpha Blending"
    bool highResolutionPrint = false;  // "High Resolution Print"
    bool hardwareStereo = false;       // "Hardware Stereo"
    std::int32_t guiXpStyle = 5;       // "GUI Xp Style"
    bool guiRotateInWireFrame = false; // "GUI Rotate in Wire Frame"
    bool guiShowRotationZone = false;  // "GUI Show Rotation Zone"
    std::int32_t guiRotationZoneWidth = 10;    // "GUI Rotation Zone Width"
    bool guiTabbedWindow = true;               // "GUI Tabbed Window"
    bool guiSlidingWindow = true;              // "GUI Sliding Window"
    bool guiSlidingAnimation = true;           // "GUI Sliding Animation"
    bool guiShowOutputBox = true;              // "GUI Show Ouput Box"
    bool dededEdaruruzOpenNewFragments = true; // "DededEdaruruz Open New Fragments"
    bool dededEdaruruzShowBond = false;        // "DededEdaruruz Show Bond"

    // Energy chart; colours are 0x00BBGGRR.
    std::uint32_t chartHighEnergyColor = 0xFFFFFF; // "Chart High Energy Color"
    std::uint32_t chartLowEnergyColor = 0;         // "Chart Low Energy Color"
    std::uint32_t chartBackgroundColor = 0xFFFFFF; // "Chart Backgroup Color"
    std::uint32_t chartCoordinatesColor = 0;       // "Chart Coordinates Color"
    std::uint32_t chartLabelColor = 0;             // "Chart Label Color"
    std::int32_t chartResolution = 5;              // "Chart Resolution"
    bool chartOptimize = false;                    // "Chart Optimize"
    double chartGradient = 0.5;                    // "Chart Gradient" (an IEEE single)

    // Pop-up information and building.
    bool popupShow = true;                         // "Popup Show"
    bool popupCartesian = false;                   // "Popup Cartesian"
    bool popupAtomType = true;                     // "Popup Atom Type"
    bool popupInternalCoordinates = false;         // "Popup Internal Coordinates"
    bool popupMeasurement = true;                  // "Popup Measurement"
    bool popupBondLength = true;                   // "Popup Bond Length"
    bool popupBondOrder = false;                   // "Popup Bond Order"
    bool showMM2BondOrder = false;                 // "Show MM2 Bond Order"
    bool showAtomProperties = false;               // "Show Atom Properties"
    bool popupPartialCharge = false;               // "Popup Partial Charge"
    bool popupGroupName = false;                   // "Popup Group Name"
    std::u16string popupFontName = u"DejaVu Sans"; // "Popup Font Name"
    std::int32_t popupFontSize = 10;               // "Popup Font Size"
    std::uint32_t popupFontColor = 0;              // "Popup Font Color"
    std::uint32_t popupBackgroundColor = 0xFFFFFF; // "Popup Background Color"
    bool buildingAtomType = true;                  // "Buidling Atom Type"
    bool buildingRectify = true;                   // "Buidling Rectify"
    bool buildingStandardMeasurement = true;       // "Buidling Standard Measurement"
    bool buildingFitToWindow = true;               // "Buidling Fit-To-Window"
    bool buildingDetectConjugatedSys = true;       // "Buidling Dectect Conjugated Sys"
    std::int32_t buildingBondProximate = 10;       // "Buidling Bond Proximate"

    // Not stored.
    bool savePictureTransparent = true;
    bool savePictureFlag2 = true;
    std::int32_t savePictureDpi = 96; // the TIFF writer uses 300 instead
    std::int32_t savePictureDpi2 = 192;
    std::int32_t savePictureQuality = 95;
    std::u16string itemsFolder; // with a trailing "\"; set when the preferences are read
    std::u16string extraText;
};

// The process-wide record, built with its defaults on first use.
PreferenceSettings* GetPreferenceSettings();
// For tests: the record back to its defaults and the cached items folder forgotten.
void ResetPreferenceSettings();

// Fills `settings` from the section "Preference"; a missing or malformed value keeps what is there.
void LoadPreferenceSettings(PreferenceSettings& settings);

// The folder of a named data folder, without a trailing "\", or empty when it cannot be found.
std::u16string GetDataFolder(std::u16string_view name, bool askUser);
// The folder of the control's items ("Vrt Items"), cached for the process.
std::u16string GetItemsFolder(bool askUser);
std::u16string GetModuleFolder();
std::u16string GetDocumentsFolder();
// The text of the machine's "SOFTWARE\Microsoft\Internet Explorer" value "Version"; empty when missing.
std::u16string GetInternetExplorerVersion();
// Asks the user for the folder of `name`; the chosen existing folder without trailing "\", or empty.
std::u16string AskForFolder(std::u16string_view name);

std::u16string EnsureTrailingBackslash(std::u16string_view path);
// Drops one trailing "\", then keeps everything up to and including the last "\"; empty when there is none.
std::u16string ParentFolder(std::u16string_view path);
