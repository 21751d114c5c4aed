/*
 * Moves the display, movie and building settings between the model's records and named values in
 * registry sections, and fills the global switches from two more sections.
 * LoadModelDisplaySettings and SaveModelDisplaySettings are the entry points; they call one loader
 * or saver per section. Four display values live in the model's display properties instead of the
 * settings record, so they travel through a DefaultDisplayValues that is filled before the section
 * is read or written. Each loader and its saver must use the same value names and stored forms.
 * The global switches are one shared object for the whole program.
 */
#include "model/ModelDisplaySettings.h"

#include <bit>

#include "model/ModelDisplayProperties.h"
#include "model/ViewableModel.h"
#include "model/VrtPort.h"
#include "platform/FileIO.h"
#include "platform/PreferenceSettings.h"
#include "platform/RegistryTool.h"

namespace {

// These section names and the value names used below are the stored format. Changing one, even the
// spelling of "Cylindar Color", would cut the program off from settings saved earlier.
constexpr std::u16string_view kDisplaySection = u"General\\Model Display";
constexpr std::u16string_view kMovieSection = u"General\\Movie Control";
constexpr std::u16string_view kBuildingSection = u"Building";
constexpr std::u16string_view kDebugSection = u"General\\Debug";
constexpr std::u16string_view kGlobalSection = u"General\\Global";

// Stored forms: 16-bit and byte values are stored as 32-bit numbers and read back as
// their low bits; booleans as 0 or 1; reals as the bits of an IEEE single.
void Read16(RegistryTool& reg, std::u16string_view name, std::int16_t& value) {
    reg.ReadShort(name, value);
}
void Read8(RegistryTool& reg, std::u16string_view name, std::uint8_t& value) {
    reg.ReadByte(name, value);
}
void ReadFlag(RegistryTool& reg, std::u16string_view name, std::uint8_t& value) {
    // The flag has no initial value, so it may be used only when ReadBool reports success. On
    // failure the caller's value stays as it was.
    bool flag;
    if (reg.ReadBool(name, flag)) value = flag ? 1 : 0;
}
void ReadFlag(RegistryTool& reg, std::u16string_view name, bool& value) {
    reg.ReadBool(name, value);
}
void Read32(RegistryTool& reg, std::u16string_view name, std::int32_t& value) {
    reg.ReadInt(name, value);
}
// The overload is picked by the field's signedness, so changing a field's type also changes the
// registry call that reads it.
void Read32(RegistryTool& reg, std::u16string_view name, std::uint32_t& value) {
    reg.QueryDWord(name, value);
}
void ReadReal(RegistryTool& reg, std::u16string_view name, double& value) {
    reg.ReadFloat(name, value);
}

// Smaller integer types widen to 32 bits on the way in. A 16-bit -1 is stored as 0xFFFFFFFF, and
// its low 16 bits give -1 again on reading.
void WriteNumber(RegistryTool& reg, std::u16string_view name, std::int32_t value) {
    reg.WriteInt(name, value);
}
void WriteFlag(RegistryTool& reg, std::u16string_view name, bool value) {
    reg.WriteInt(name, value ? 1 : 0);
}
// The value is narrowed to single precision first, so digits beyond about seven are lost. 1.0 is
// stored as 0x3F800000, and 0.1 comes back as the single nearest to it.
void WriteReal(RegistryTool& reg, std::u16string_view name, double value) {
    reg.WriteDWord(name, std::bit_cast<std::uint32_t>(static_cast<float>(value)));
}

} // namespace

// Replaces the whole record with a freshly built default one and then puts back the fields that
// must survive. A new field that should outlast a reset needs both a copy before the assignment
// and a restore after it.
void ModelDisplaySettings::SetDefaults() {
    // The fields left alone here keep what the record holds: the model window, the background picture with
    // its offset and file, and the cylinder colour.
    const HVWRect window = currentModelWindow;
    // Copies are needed for the picture and the strings, since the assignment below overwrites the
    // originals. The copies can then be moved back, as nothing else uses them.
    BackgroundPicture picture = backgroundPicture;
    const HVWPoint offset = backgroundPictureOffset;
    std::u16string file = backgroundPictureFile;
    const std::uint32_t cylinder = cylindarColor;
    // The model extent and the colour property name survive the reset as well.
    const double extent = modelExtent;
    std::string property = colorPropertyName;

    *this = ModelDisplaySettings(DefaultsTag{});
    // This has to follow the assignment, which would otherwise overwrite the result of the font
    // lookup.
    labelFont = IsFontAvailable(u"Times New Roman");

    currentModelWindow = window;
    backgroundPicture = std::move(picture);
    backgroundPictureOffset = offset;
    backgroundPictureFile = std::move(file);
    cylindarColor = cylinder;
    modelExtent = extent;
    colorPropertyName = std::move(property);
}

// The switches are created on the first call and live until the program ends, so callers may keep
// the reference.
GlobalDisplaySwitches& GetGlobalDisplaySwitches() {
    static GlobalDisplaySwitches switches;
    return switches;
}

void ResetGlobalDisplaySwitches() {
    // Assigning in place keeps the same object, so references handed out earlier see the reset
    // values.
    GetGlobalDisplaySwitches() = GlobalDisplaySwitches();
}

// Fills the settings record and the four values in d from the display section. When the section
// cannot be opened it returns false before either has been touched.
bool LoadDisplaySection(ModelDisplaySettings& s, DefaultDisplayValues& d) {
    RegistryTool reg(false, u"", u"");
    if (!reg.OpenSection(kDisplaySection, true)) return false;

    reg.ReadColorKey(u"Background Color", s.backgroundColor);
    Read32(reg, u"Background Shape", s.backgroundShape);
    reg.ReadColorKey(u"Background Shape Color", s.backgroundShapeColor);
    Read32(reg, u"Background Picture Align", s.backgroundPictureAlign);
    reg.ReadPointKey(u"Background Picture Offset", s.backgroundPictureOffset);
    Read8(reg, u"Background Picture Alpha", s.backgroundPictureAlpha);
    reg.ReadString(u"Background Picture File", s.backgroundPictureFile);
    reg.ReadColorKey(u"Background Picture TransColor", s.backgroundPictureTransColor);
    ReadFlag(reg, u"Background Picture Transparent", s.backgroundPictureTransparent);
    // The order of the conditions matters: the file is looked for only when a name is set, loaded
    // only when it exists, and given a transparent colour only after a successful load. The colour
    // and the transparency flag must therefore be read before this point.
    if (!s.backgroundPictureFile.empty() && FileExists(s.backgroundPictureFile) &&
        s.backgroundPicture.Load(s.backgroundPictureFile) && s.backgroundPictureTransparent)
        s.backgroundPicture.SetTransparentColor(s.backgroundPictureTransColor);

    Read16(reg, u"Atom Scale", s.atomScale);
    ReadFlag(reg, u"Color By Depth", s.colorByDepth);
    Read32(reg, u"Color By Type", s.colorByType);
    // Only 0 to 5 are accepted: 5 stays, while 6 or -1 becomes 1.
    if (s.colorByType < 0 || s.colorByType > 5) s.colorByType = 1;
    reg.ReadColorKey(u"Cylindar Color", s.cylindarColor);
    reg.ReadColorKey(u"Helix Color", s.helixColor);
    reg.ReadColorKey(u"Ribbon Color", s.ribbonColor);
    reg.ReadColorKey(u"Nucleo Color", s.nucleoColor);
    reg.ReadColorKey(u"Sheets Color", s.sheetsColor);
    // The count of 3 must agree with the one in SaveDisplaySection and with the room in
    // boundColor.
    reg.ReadColorList(u"Bound Color", s.boundColor, 3);
    reg.ReadColorKey(u"Turn Color", s.turnColor);
    reg.ReadRectKey(u"Current Model Window", s.currentModelWindow);
    Read16(reg, u"Depth Ratio", s.depthRatio);
    reg.ReadColorKey(u"Fade Color", s.fadeColor);
    ReadFlag(reg, u"Fade Edges", s.fadeEdges);
    reg.ReadColorKey(u"Highlighted Color", s.highlightedColor);
    ReadFlag(reg, u"Include Footer", s.includeFooter);
    // An absent "Model Type" counts as out of range.
    std::int32_t modelType = -1;
    Read32(reg, u"Model Type", modelType);
    Read32(reg, u"Ligands Model Type", s.ligandsModelType);
    Read32(reg, u"Solvent Model Type", s.solventModelType);
    // A stored 7 is kept, while 8, -1 or an absent value gives 2. The mode the caller put in d is
    // therefore not a fallback here; it is replaced in each case. The limit also lets
    // LoadModelDisplaySettings narrow the mode to 8 bits without loss.
    d.modelType = (modelType < 0 || modelType > 7) ? 2 : modelType;
    Read16(reg, u"Next Serial #", s.nextSerial);
    // Read as a byte and not as a flag, so values other than 0 and 1 survive; the saver writes it
    // as a number to match.
    Read8(reg, u"Show Stereo View", s.showStereoView);
    Read16(reg, u"Print Scale", s.printScale);
    ReadReal(reg, u"Range Z", s.rangeZ);
    Read16(reg, u"Scale Factor", s.scaleFactor);
    ReadFlag(reg, u"Shade By Depth", s.shadeByDepth);
    ReadFlag(reg, u"Shade By Type", s.shadeByType);
    // This value goes to d and not to the record, as do the symbol label and user label flags
    // further down. The caller passes them on to the model's display properties.
    ReadFlag(reg, u"Show VDW Dots", d.showVdwDots);
    Read16(reg, u"Stereo offset", s.stereoOffset);
    Read16(reg, u"Stereo Separation", s.stereoSeparation);
    ReadFlag(reg, u"Show Symbol Label", d.showSymbolLabel);
    ReadFlag(reg, u"User Label #", d.userLabelNumber);
    ReadFlag(reg, u"Vary By Depth", s.varyByDepth);
    Read16(reg, u"VDW Dot Density", s.vdwDotDensity);
    Read16(reg, u"Width Multiple", s.widthMultiple);
    Read16(reg, u"Label Font", s.labelFont);
    Read16(reg, u"Label Font Size", s.labelFontSize);
    reg.ReadColorKey(u"Label Color", s.labelColor);
    ReadFlag(reg, u"Depth Fading", s.depthFading);
    ReadFlag(reg, u"Perspective", s.perspective);
    ReadReal(reg, u"Field of View", s.fieldOfView);
    ReadFlag(reg, u"Model Axes", s.modelAxes);
    ReadFlag(reg, u"View Axes", s.viewAxes);
    Read32(reg, u"Hydrogen Atom Display", s.hydrogenAtomDisplay);
    Read32(reg, u"Hydrogen Bond Display", s.hydrogenBondDisplay);
    Read32(reg, u"Lone Pair Display", s.lonePairDisplay);
    ReadFlag(reg, u"Residue Label Display", s.residueLabelDisplay);
    ReadFlag(reg, u"Display Delocalized Systems", s.displayDelocalizedSystems);
    Read32(reg, u"Atom Sphere", s.atomSphere);
    Read32(reg, u"Dot Surface", s.dotSurface);
    return true;
}

// Writes the values that LoadDisplaySection reads, in the same order and with matching forms. The
// picture itself is not stored, only its file name and attributes, so a later load depends on that
// file still being there.
bool SaveDisplaySection(const ModelDisplaySettings& s, const DefaultDisplayValues& d) {
    RegistryTool reg(false, u"", u"");
    if (!reg.OpenSection(kDisplaySection, false)) return false;

    reg.WriteColorKey(u"Background Color", s.backgroundColor);
    WriteNumber(reg, u"Background Shape", s.backgroundShape);
    reg.WriteColorKey(u"Background Shape Color", s.backgroundShapeColor);
    WriteNumber(reg, u"Background Picture Align", s.backgroundPictureAlign);
    reg.WritePointKey(u"Background Picture Offset", s.backgroundPictureOffset);
    WriteNumber(reg, u"Background Picture Alpha", s.backgroundPictureAlpha);
    reg.WriteString(u"Background Picture File", s.backgroundPictureFile);
    reg.WriteColorKey(u"Background Picture TransColor", s.backgroundPictureTransColor);
    // The comparison with 0 turns any nonzero byte into true, so the stored number is exactly 0 or
    // 1.
    WriteFlag(reg, u"Background Picture Transparent", s.backgroundPictureTransparent != 0);
    WriteNumber(reg, u"Atom Scale", s.atomScale);
    WriteFlag(reg, u"Color By Depth", s.colorByDepth != 0);
    WriteNumber(reg, u"Color By Type", s.colorByType);
    reg.WriteColorKey(u"Cylindar Color", s.cylindarColor);
    reg.WriteColorKey(u"Helix Color", s.helixColor);
    reg.WriteColorKey(u"Ribbon Color", s.ribbonColor);
    reg.WriteColorKey(u"Nucleo Color", s.nucleoColor);
    reg.WriteColorKey(u"Sheets Color", s.sheetsColor);
    reg.WriteColorList(u"Bound Color", s.boundColor, 3);
    reg.WriteColorKey(u"Turn Color", s.turnColor);
    reg.WriteRectKey(u"Current Model Window", s.currentModelWindow);
    WriteNumber(reg, u"Depth Ratio", s.depthRatio);
    reg.WriteColorKey(u"Fade Color", s.fadeColor);
    WriteFlag(reg, u"Fade Edges", s.fadeEdges != 0);
    reg.WriteColorKey(u"Highlighted Color", s.highlightedColor);
    WriteFlag(reg, u"Include Footer", s.includeFooter != 0);
    // The mode is written without a range check; the limit of 0 to 7 is applied on loading.
    WriteNumber(reg, u"Model Type", d.modelType);
    WriteNumber(reg, u"Ligands Model Type", s.ligandsModelType);
    WriteNumber(reg, u"Solvent Model Type", s.solventModelType);
    WriteNumber(reg, u"Next Serial #", s.nextSerial);
    WriteNumber(reg, u"Show Stereo View", s.showStereoView);
    WriteNumber(reg, u"Print Scale", s.printScale);
    WriteReal(reg, u"Range Z", s.rangeZ);
    WriteNumber(reg, u"Scale Factor", s.scaleFactor);
    WriteFlag(reg, u"Shade By Depth", s.shadeByDepth != 0);
    WriteFlag(reg, u"Shade By Type", s.shadeByType != 0);
    WriteFlag(reg, u"Show VDW Dots", d.showVdwDots);
    WriteNumber(reg, u"Stereo offset", s.stereoOffset);
    WriteNumber(reg, u"Stereo Separation", s.stereoSeparation);
    WriteFlag(reg, u"Show Symbol Label", d.showSymbolLabel);
    WriteFlag(reg, u"User Label #", d.userLabelNumber);
    WriteFlag(reg, u"Vary By Depth", s.varyByDepth != 0);
    WriteNumber(reg, u"VDW Dot Density", s.vdwDotDensity);
    WriteNumber(reg, u"Width Multiple", s.widthMultiple);
    WriteNumber(reg, u"Label Font", s.labelFont);
    WriteNumber(reg, u"Label Font Size", s.labelFontSize);
    reg.WriteColorKey(u"Label Color", s.labelColor);
    WriteFlag(reg, u"Depth Fading", s.depthFading != 0);
    WriteFlag(reg, u"Perspective", s.perspective != 0);
    WriteReal(reg, u"Field of View", s.fieldOfView);
    WriteFlag(reg, u"Model Axes", s.modelAxes != 0);
    WriteFlag(reg, u"View Axes", s.viewAxes != 0);
    WriteNumber(reg, u"Hydrogen Atom Display", s.hydrogenAtomDisplay);
    WriteNumber(reg, u"Hydrogen Bond Display", s.hydrogenBondDisplay);
    WriteNumber(reg, u"Lone Pair Display", s.lonePairDisplay);
    WriteFlag(reg, u"Residue Label Display", s.residueLabelDisplay != 0);
    WriteFlag(reg, u"Display Delocalized Systems", s.displayDelocalizedSystems != 0);
    // These two are written as plain 32-bit numbers and skip the signed conversion in WriteNumber.
    reg.WriteDWord(u"Atom Sphere", s.atomSphere);
    reg.WriteDWord(u"Dot Surface", s.dotSurface);
    return true;
}

// A section that cannot be opened leaves the record untouched and gives false, which
// LoadModelDisplaySettings ignores, so the model goes on with the values it has.
bool LoadMovieSettings(MovieSettings& movie) {
    RegistryTool reg(false, u"", u"");
    if (!reg.OpenSection(kMovieSection, true)) return false;
    Read16(reg, u"Frame Increment", movie.frameIncrement);
    Read16(reg, u"Replay Speed", movie.replaySpeed);
    ReadFlag(reg, u"Track In Black", movie.trackInBlack);
    ReadFlag(reg, u"Playback Mode", movie.playbackMode);
    return true;
}

bool SaveMovieSettings(const MovieSettings& movie) {
    RegistryTool reg(false, u"", u"");
    if (!reg.OpenSection(kMovieSection, false)) return false;
    WriteNumber(reg, u"Frame Increment", movie.frameIncrement);
    WriteNumber(reg, u"Replay Speed", movie.replaySpeed);
    WriteFlag(reg, u"Track In Black", movie.trackInBlack != 0);
    WriteFlag(reg, u"Playback Mode", movie.playbackMode != 0);
    return true;
}

// Works like LoadMovieSettings. The options read here steer later building: ApplyAtomLabel takes
// its automatic rectifying, cleanup and centring from the building options.
bool LoadBuildingSettings(BuildingOptions& building) {
    RegistryTool reg(false, u"", u"");
    if (!reg.OpenSection(kBuildingSection, true)) return false;
    ReadFlag(reg, u"Auto Apply Standards", building.autoApplyStandards);
    ReadFlag(reg, u"Auto Center", building.autoCenter);
    ReadFlag(reg, u"Auto Cleanup", building.autoCleanup);
    ReadFlag(reg, u"Auto Rectify", building.autoRectify);
    Read16(reg, u"Bond Prox", building.bondProx);
    return true;
}

bool SaveBuildingSettings(const BuildingOptions& building) {
    RegistryTool reg(false, u"", u"");
    if (!reg.OpenSection(kBuildingSection, false)) return false;
    WriteFlag(reg, u"Auto Apply Standards", building.autoApplyStandards != 0);
    WriteFlag(reg, u"Auto Center", building.autoCenter != 0);
    WriteFlag(reg, u"Auto Cleanup", building.autoCleanup != 0);
    WriteFlag(reg, u"Auto Rectify", building.autoRectify != 0);
    WriteNumber(reg, u"Bond Prox", building.bondProx);
    return true;
}

// Reads the debug section, which is optional, and then the global section, which alone decides the
// result. The print preference is set before either is opened, so it holds even when the result is
// false.
bool LoadDebugSettings() {
    // This build runs as a system of the NT family, on which high-resolution printing is always used.
    GetPreferenceSettings()->highResolutionPrint = true;

    GlobalDisplaySwitches& g = GetGlobalDisplaySwitches();
    {
        // The inner block closes the scope of this registry tool before the one for the next
        // section is made.
        RegistryTool reg(false, u"", u"");
        if (reg.OpenSection(kDebugSection, true)) {
            ReadFlag(reg, u"Debug Screen Coordinates", g.debugScreenCoordinates);
            ReadFlag(reg, u"Debug OpenGL Driver", g.debugOpenGLDriver);
        }
    }
    RegistryTool reg(false, u"", u"");
    if (!reg.OpenSection(kGlobalSection, true)) return false;
    ReadReal(reg, u"Print Scale mm/A", g.printScaleMmPerA);
    ReadFlag(reg, u"Always Print Using White Background", g.alwaysPrintUsingWhiteBackground);
    // Read a second time on purpose of order: a value here replaces the one from the debug
    // section. With 1 stored there and 0 here, the switch ends as 0.
    ReadFlag(reg, u"Debug Screen Coordinates", g.debugScreenCoordinates);
    return true;
}

// Loads all sections into the model. Each section stands alone: if one cannot be opened, the
// others are still read.
void LoadModelDisplaySettings(ViewableModel& model) {
    LoadDebugSettings();
    ModelDisplayProperties* props = model.GetDisplayProperties();
    DefaultDisplayValues defaults;
    if (props) {
        // The present property values go in first, so that the flags start from the model's own
        // state and not from the initial values of DefaultDisplayValues.
        defaults.modelType = props->displayMode;
        defaults.showVdwDots = props->atomDots == ModelDisplayProperties::kShown;
        defaults.showSymbolLabel = props->symbolLabel == ModelDisplayProperties::kShown;
        defaults.userLabelNumber = props->serialLabel == ModelDisplayProperties::kShown;
    }
    // The load runs even without display properties, since the settings record is filled by the
    // same call; only the four extra values are then dropped. If the section cannot be opened, the
    // properties stay unchanged and the owner is not notified.
    if (LoadDisplaySection(model.GetDisplaySettings(), defaults) && props) {
        props->displayMode = static_cast<std::int8_t>(defaults.modelType);
        // The owner is told after each single change, so it sees the properties in intermediate
        // states, such as the new display mode with the old dots.
        props->NotifyOwner();
        props->atomDots = defaults.showVdwDots ? 1 : 0;
        props->NotifyOwner();
        props->symbolLabel = defaults.showSymbolLabel ? 1 : 0;
        props->NotifyOwner();
        props->serialLabel = defaults.userLabelNumber ? 1 : 0;
        props->NotifyOwner();
    }
    LoadMovieSettings(model.GetMovieSettings());
    LoadBuildingSettings(model.GetBuildingOptionsRecord());
}

// The counterpart of LoadModelDisplaySettings for the display, movie and building sections; the
// debug and global switches are not written. A model without display properties stores the initial
// values of DefaultDisplayValues for the four extra settings.
void SaveModelDisplaySettings(ViewableModel& model) {
    DefaultDisplayValues defaults;
    if (const ModelDisplayProperties* props = model.GetDisplayProperties()) {
        defaults.modelType = props->displayMode;
        defaults.showVdwDots = props->atomDots == ModelDisplayProperties::kShown;
        defaults.showSymbolLabel = props->symbolLabel == ModelDisplayProperties::kShown;
        defaults.userLabelNumber = props->serialLabel == ModelDisplayProperties::kShown;
    }
    SaveDisplaySection(model.GetDisplaySettings(), defaults);
    SaveMovieSettings(model.GetMovieSettings());
    SaveBuildingSettings(model.GetBuildingOptionsRecord());
}
