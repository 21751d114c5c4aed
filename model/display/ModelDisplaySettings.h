// The display, movie and building settings a model starts with, and the process-wide debug and print
// switches, with their registry sections "General\Model Display", "General\Movie Control", "Building",
// "General\Debug" and "General\Global". Colours are 0x00BBGGRR.
#pragma once

#include <cstdint>
#include <numbers>
#include <string>

#include "grids/ColorRamp.h"
#include "model/display/BackgroundPicture.h"
#include "platform/FourCC.h"
#include "platform/StorageRecord.h"

class ViewableModel;

constexpr std::uint32_t MakeColorRef(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
    return red | (static_cast<std::uint32_t>(green) << 8) | (static_cast<std::uint32_t>(blue) << 16);
}

// How the model is drawn. Each stored field is named after its registry value.
struct ModelDisplaySettings {
    ModelDisplaySettings() { SetDefaults(); }
    // Every field back to its default, except the model window, the background picture with its offset and
    // file, the cylinder colour and the atom-property colour ramp.
    void SetDefaults();
    bool operator==(const ModelDisplaySettings&) const = default;

    std::int16_t atomScale = 25;        // "Atom Scale"
    std::int16_t widthMultiple = 30;    // "Width Multiple"
    std::int16_t depthRatio = 1;        // "Depth Ratio"
    std::uint8_t varyByDepth = 0;       // "Vary By Depth"
    std::int32_t solventModelType = -1; // "Solvent Model Type"
    std::int32_t ligandsModelType = 1;  // "Ligands Model Type" (ball and stick)
    std::uint8_t shadeByType = 0;       // "Shade By Type"
    std::uint8_t shadeByDepth = 0;      // "Shade By Depth"
    std::uint8_t backgroundEffects = 1; // not stored; while 0 no background shape or picture is drawn
    std::int16_t scaleFactor = 0;       // "Scale Factor"
    std::int16_t vdwDotDensity = 50;    // "VDW Dot Density"
    double rangeZ = 2.0;                // "Range Z"
    HVWRect currentModelWindow;         // "Current Model Window"
    std::uint8_t showStereoView = 0;    // "Show Stereo View": 0 off, 1 pairs, 2 pairs mirrored, 3 red/blue
    std::int16_t viewCount = 1;         // not stored; 2 for a stereo view
    std::int16_t stereoOffset = 50;     // "Stereo offset"
    std::int32_t colorByType = 1;       // "Color By Type": 0 mono, 1 element, 2 group, 3 charge, 4 chain,
                                        // 5 depth, 6 atom property
    std::uint8_t colorByDepth = 0;      // "Color By Depth"
    std::int16_t printScale = 0;        // "Print Scale"
    std::int16_t nextSerial = 1;        // "Next Serial #"
    std::uint32_t backgroundColor = MakeColorRef(0, 128, 255);  // "Background Color"
    std::uint32_t backgroundShapeColor = MakeColorRef(0, 0, 0); // "Background Shape Color"
    std::int32_t backgroundShape = 10;                          // "Background Shape"
    BackgroundPicture backgroundPicture;                        // loaded from "Background Picture File"
    std::int32_t backgroundPictureAlign = 0;                    // "Background Picture Align"
    HVWPoint backgroundPictureOffset;                           // "Background Picture Offset"
    std::uint8_t backgroundPictureAlpha = 255;                  // "Background Picture Alpha"
    std::u16string backgroundPictureFile;                       // "Background Picture File"
    std::uint8_t backgroundPictureTransparent = 0;              // "Background Picture Transparent"
    std::uint32_t backgroundPictureTransColor =
        MakeColorRef(255, 255, 255);                            // "Background Picture TransColor"
    std::uint8_t printFlag = 1;                                 // not stored
    std::uint32_t fadeColor = MakeColorRef(0, 0, 0);            // "Fade Color"
    std::uint8_t fadeEdges = 0;                                 // "Fade Edges"
    std::uint8_t includeFooter = 0;                             // "Include Footer"
    std::uint32_t boundColor[3] = {0, 0, 0};                    // "Bound Color", sub-keys "  1" to "  3"
    std::int16_t stereoSeparation = 5;                          // "Stereo Separation"
    std::uint32_t turnColor = MakeColorRef(192, 87, 255);       // "Turn Color"
    std::uint32_t helixColor = MakeColorRef(128, 87, 255);      // "Helix Color"
    std::uint32_t sheetsColor = MakeColorRef(36, 0, 192);       // "Sheets Color"
    std::uint32_t cylindarColor = MakeColorRef(0, 0, 0);        // "Cylindar Color"
    std::uint32_t ribbonColor = MakeColorRef(220, 220, 220);    // "Ribbon Color"
    std::uint32_t nucleoColor = MakeColorRef(0, 192, 192);      // "Nucleo Color"
    std::uint32_t highlightedColor = MakeColorRef(255, 255, 0); // "Highlighted Color"
    std::int16_t labelFont = 0;                       // "Label Font": the font number of "Times New Roman"
    std::int16_t labelFontSize = 12;                  // "Label Font Size"
    std::int16_t outlineLabelThreshold = 40;          // not stored
    std::uint32_t labelColor = MakeColorRef(0, 0, 0); // "Label Color"
    std::uint8_t depthFading = 0;                     // "Depth Fading"
    std::uint8_t perspective = 0;                     // "Perspective"
    double fieldOfView = std::numbers::pi / 4;        // "Field of View", radians
    std::uint8_t modelAxes = 0;                       // "Model Axes"
    std::uint8_t viewAxes = 0;                        // "View Axes"
    std::uint32_t atomSphere = MakeFourCC("pVDW");    // "Atom Sphere"
    std::uint32_t dotSurface = MakeFourCC("pVDW");    // "Dot Surface"
    std::int32_t hydrogenAtomDisplay = 2;             // "Hydrogen Atom Display": 0 hide, 1 polar only, 2 all
    std::int32_t hydrogenBondDisplay = 0;       // "Hydrogen Bond Display": 0 hide, 1 intermolecular, 2 all
    std::int32_t lonePairDisplay = 1;           // "Lone Pair Display": 0 hide, 1 show
    std::uint8_t residueLabelDisplay = 0;       // "Residue Label Display"
    std::uint8_t extraFlag = 0;                 // not stored
    std::uint8_t displayDelocalizedSystems = 1; // "Display Delocalized Systems"

    // Not stored in the registry: the model extent (twice the largest distance of an atom from the origin)
    // and the colouring by atom property of colour mode 6 (the property column by name and qualifier, the
    // spectrum and the value range).
    double modelExtent = 0.0;
    ColorRamp atomPropertyRamp;

private:
    struct DefaultsTag {};
    explicit ModelDisplaySettings(DefaultsTag) {}
};

// "General\Movie Control".
struct MovieSettings {
    void SetDefaults() { *this = MovieSettings(); }
    bool operator==(const MovieSettings&) const = default;

    std::uint8_t trackInBlack = 0;    // "Track In Black"
    std::int16_t frameIncrement = 20; // "Frame Increment"
    std::int16_t replaySpeed = 30;    // "Replay Speed"
    std::uint8_t playbackMode = 1;    // "Playback Mode"
};
using MovieControlOptions = MovieSettings;

// "Building": the four option bytes (0 automatic rectification, 1 automatic clean-up of atom types, 2
// automatic standard geometry, 3 automatic centring) and the bond proximity in per cent.
struct BuildingOptions {
    void SetDefaults() { *this = BuildingOptions(); }
    bool operator==(const BuildingOptions&) const = default;

    std::uint8_t autoRectify = 1;        // "Auto Rectify"
    std::uint8_t autoCleanup = 1;        // "Auto Cleanup"
    std::uint8_t autoApplyStandards = 1; // "Auto Apply Standards"
    std::uint8_t autoCenter = 1;         // "Auto Center"
    std::int16_t bondProx = 10;          // "Bond Prox"
};

// Process-wide switches of "General\Debug" and "General\Global", read by drawing and printing.
struct GlobalDisplaySwitches {
    bool debugScreenCoordinates = false;         // "Debug Screen Coordinates"
    bool debugOpenGLDriver = false;              // "Debug OpenGL Driver"
    double printScaleMmPerA = 0.0;               // "Print Scale mm/A"; 0 fits the page
    bool alwaysPrintUsingWhiteBackground = true; // "Always Print Using White Background"
};
GlobalDisplaySwitches& GetGlobalDisplaySwitches();
void ResetGlobalDisplaySwitches(); // for tests

// The values of "General\Model Display" that belong to the model's own display properties.
struct DefaultDisplayValues {
    std::int32_t modelType = 2;   // "Model Type": display mode
    bool showVdwDots = false;     // "Show VDW Dots"
    bool showSymbolLabel = false; // "Show Symbol Label"
    bool userLabelNumber = false; // "User Label #"
};

// Reads "General\Model Display" into the records; an absent or malformed value keeps the record's value,
// except "Color By Type" (outside 0 to 5 becomes 1) and "Model Type" (absent or outside 0 to 7 becomes 2).
// False when the section does not open (then nothing changes).
bool LoadDisplaySection(ModelDisplaySettings& settings, DefaultDisplayValues& defaults);
// Writes every value of "General\Model Display"; false when the section does not open for writing.
bool SaveDisplaySection(const ModelDisplaySettings& settings, const DefaultDisplayValues& defaults);

bool LoadMovieSettings(MovieSettings& movie);
bool SaveMovieSettings(const MovieSettings& movie);
bool LoadBuildingSettings(BuildingOptions& building);
bool SaveBuildingSettings(const BuildingOptions& building);
// Reads "General\Debug" and "General\Global" into the process-wide switches; true when "General\Global"
// opened.
bool LoadDebugSettings();

// The model-level entry points: the display section into the model's settings record and default display
// properties, then its movie and building records (these also when the display section is missing).
void LoadModelDisplaySettings(ViewableModel& model);
void SaveModelDisplaySettings(ViewableModel& model);
