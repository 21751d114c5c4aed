/*
 * Moves a model's display, movie and building settings between their records and the registry, and
 * fills the process-wide debug and print switches. The display, movie and building sections each
 * have one field-list template that runs with either SettingsReader or SettingsWriter, so a load
 * and a save go through the same value names. LoadModelDisplaySettings and
 * SaveModelDisplaySettings drive the section functions and carry four values between the display
 * section and the model's display properties in a DefaultDisplayValues record. Range checks and
 * picture loading follow the field list, since they need the values it has read.
 */
#include "model/display/ModelDisplaySettings.h"

#include <bit>

#include "model/containers/ViewableModel.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/display/VrtPort.h"
#include "platform/FileIO.h"
#include "platform/PreferenceSettings.h"
#include "platform/RegistryTool.h"

namespace {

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
// ReadBool fills a bool while these records keep bytes, so the value passes through a local. The
// byte is assigned only after a successful read: a failed one leaves it as it was, and the
// uninitialised local is not used.
void ReadFlag(RegistryTool& reg, std::u16string_view name, std::uint8_t& value) {
    bool flag;
    if (reg.ReadBool(name, flag)) value = flag ? 1 : 0;
}
void ReadFlag(RegistryTool& reg, std::u16string_view name, bool& value) {
    reg.ReadBool(name, value);
}
void Read32(RegistryTool& reg, std::u16string_view name, std::int32_t& value) {
    reg.ReadInt(name, value);
}
void Read32(RegistryTool& reg, std::u16string_view name, std::uint32_t& value) {
    reg.QueryDWord(name, value);
}
void ReadReal(RegistryTool& reg, std::u16string_view name, double& value) {
    reg.ReadFloat(name, value);
}

void WriteNumber(RegistryTool& reg, std::u16string_view name, std::int32_t value) {
    reg.WriteInt(name, value);
}
void WriteFlag(RegistryTool& reg, std::u16string_view name, bool value) {
    reg.WriteInt(name, value ? 1 : 0);
}
// Narrowing to a single loses digits. The default fieldOfView, pi / 4, is stored as the nearest
// single, so a record loaded back need not compare equal to the one that was saved.
void WriteReal(RegistryTool& reg, std::u16string_view name, double value) {
    reg.WriteDWord(name, std::bit_cast<std::uint32_t>(static_cast<float>(value)));
}

// The registry side of a settings transfer: each field is named once in the field lists below, which
// serve both the loading and the saving direction.
struct SettingsReader {
    // Held by reference, so the RegistryTool has to outlive the reader. The section functions
    // declare the tool first and the reader after it.
    RegistryTool& reg;
    void Color(std::u16string_view name, std::uint32_t& v) { reg.ReadColorKey(name, v); }
    void ColorList(std::u16string_view name, std::uint32_t* v, std::size_t n) {
        reg.ReadColorList(name, v, n);
    }
    void Point(std::u16string_view name, HVWPoint& v) { reg.ReadPointKey(name, v); }
    void Rect(std::u16string_view name, HVWRect& v) { reg.ReadRectKey(name, v); }
    void String(std::u16string_view name, std::u16string& v) { reg.ReadString(name, v); }
    // A non-const reference binds only to a field of exactly its type, so each width needs its own
    // overload here. The writer takes values and manages with one std::int32_t version, to which
    // 16-bit and byte fields widen without loss.
    void Number(std::u16string_view name, std::int16_t& v) { Read16(reg, name, v); }
    void Number(std::u16string_view name, std::uint8_t& v) { Read8(reg, name, v); }
    void Number(std::u16string_view name, std::int32_t& v) { Read32(reg, name, v); }
    void Number(std::u16string_view name, std::uint32_t& v) { Read32(reg, name, v); }
    void DWord(std::u16string_view name, std::uint32_t& v) { Read32(reg, name, v); }
    void Flag(std::u16string_view name, std::uint8_t& v) { ReadFlag(reg, name, v); }
    void Flag(std::u16string_view name, bool& v) { ReadFlag(reg, name, v); }
    void Real(std::u16string_view name, double& v) { ReadReal(reg, name, v); }
};

struct SettingsWriter {
    RegistryTool& reg;
    void Color(std::u16string_view name, std::uint32_t v) { reg.WriteColorKey(name, v); }
    void ColorList(std::u16string_view name, const std::uint32_t* v, std::size_t n) {
        reg.WriteColorList(name, v, n);
    }
    void Point(std::u16string_view name, const HVWPoint& v) { reg.WritePointKey(name, v); }
    void Rect(std::u16string_view name, const HVWRect& v) { reg.WriteRectKey(name, v); }
    void String(std::u16string_view name, const std::u16string& v) { reg.WriteString(name, v); }
    void Number(std::u16string_view name, std::int32_t v) { WriteNumber(reg, name, v); }
    void DWord(std::u16string_view name, std::uint32_t v) { reg.WriteDWord(name, v); }
    // Accepts byte and bool fields alike and stores any nonzero value as 1, so a byte holding 2
    // comes back as 1.
    void Flag(std::u16string_view name, std::int32_t v) { WriteFlag(reg, name, v != 0); }
    void Real(std::u16string_view name, double v) { WriteReal(reg, name, v); }
};

// The fields of the display section, in registry order. S and D are the records, const when saving.
template <class IO, class S, class D> void DisplayFields(IO& io, S& s, D& d) {
    io.Color(u"Background Color", s.backgroundColor);
    io.Number(u"Background Shape", s.backgroundShape);
    io.Color(u"Background Shape Color", s.backgroundShapeColor);
    io.Number(u"Background Picture Align", s.backgroundPictureAlign);
    io.Point(u"Background Picture Offset", s.backgroundPictureOffset);
    io.Number(u"Background Picture Alpha", s.backgroundPictureAlpha);
    // Transfers the file name alone. LoadDisplaySection opens the picture once the whole list has
    // been read.
    io.String(u"Background Picture File", s.backgroundPictureFile);
    io.Color(u"Background Picture TransColor", s.backgroundPictureTransColor);
    io.Flag(u"Background Picture Transparent", s.backgroundPictureTransparent);
    io.Number(u"Atom Scale", s.atomScale);
    io.Flag(u"Color By Depth", s.colorByDepth);
    io.Number(u"Color By Type", s.colorByType);
    // The quoted text is the key under which existing values are stored. Correcting the spelling
    // would cut the program off from values already saved under this name.
    io.Color(u"Cylindar Color", s.cylindarColor);
    io.Color(u"Helix Color", s.helixColor);
    io.Color(u"Ribbon Color", s.ribbonColor);
    io.Color(u"Nucleo Color", s.nucleoColor);
    io.Color(u"Sheets Color", s.sheetsColor);
    // The count must match the length of boundColor. The array is passed as a bare pointer, so a
    // larger number would run past its end.
    io.ColorList(u"Bound Color", s.boundColor, 3);
    io.Color(u"Turn Color", s.turnColor);
    io.Rect(u"Current Model Window", s.currentModelWindow);
    io.Number(u"Depth Ratio", s.depthRatio);
    io.Color(u"Fade Color", s.fadeColor);
    io.Flag(u"Fade Edges", s.fadeEdges);
    io.Color(u"Highlighted Color", s.highlightedColor);
    io.Flag(u"Include Footer", s.includeFooter);
    // Goes to d, as do the dot and label flags further down, so the caller has to copy these four
    // to and from the display properties itself.
    io.Number(u"Model Type", d.modelType);
    io.Number(u"Ligands Model Type", s.ligandsModelType);
    io.Number(u"Solvent Model Type", s.solventModelType);
    io.Number(u"Next Serial #", s.nextSerial);
    // A number although the field is a byte: it holds modes 0 to 3, and Flag would turn 2 and 3
    // into 1.
    io.Number(u"Show Stereo View", s.showStereoView);
    io.Number(u"Print Scale", s.printScale);
    io.Real(u"Range Z", s.rangeZ);
    io.Number(u"Scale Factor", s.scaleFactor);
    io.Flag(u"Shade By Depth", s.shadeByDepth);
    io.Flag(u"Shade By Type", s.shadeByType);
    io.Flag(u"Show VDW Dots", d.showVdwDots);
    io.Number(u"Stereo offset", s.stereoOffset);
    io.Number(u"Stereo Separation", s.stereoSeparation);
    io.Flag(u"Show Symbol Label", d.showSymbolLabel);
    io.Flag(u"User Label #", d.userLabelNumber);
    io.Flag(u"Vary By Depth", s.varyByDepth);
    io.Number(u"VDW Dot Density", s.vdwDotDensity);
    io.Number(u"Width Multiple", s.widthMultiple);
    io.Number(u"Label Font", s.labelFont);
    io.Number(u"Label Font Size", s.labelFontSize);
    io.Color(u"Label Color", s.labelColor);
    io.Flag(u"Depth Fading", s.depthFading);
    io.Flag(u"Perspective", s.perspective);
    io.Real(u"Field of View", s.fieldOfView);
    io.Flag(u"Model Axes", s.modelAxes);
    io.Flag(u"View Axes", s.viewAxes);
    io.Number(u"Hydrogen Atom Display", s.hydrogenAtomDisplay);
    io.Number(u"Hydrogen Bond Display", s.hydrogenBondDisplay);
    io.Number(u"Lone Pair Display", s.lonePairDisplay);
    io.Flag(u"Residue Label Display", s.residueLabelDisplay);
    io.Flag(u"Display Delocalized Systems", s.displayDelocalizedSystems);
    // The two four-character codes are full 32-bit patterns, so they are written as unsigned words
    // and not through the signed Number.
    io.DWord(u"Atom Sphere", s.atomSphere);
    io.DWord(u"Dot Surface", s.dotSurface);
}

template <class IO, class M> void MovieFields(IO& io, M& m) {
    io.Number(u"Frame Increment", m.frameIncrement);
    io.Number(u"Replay Speed", m.replaySpeed);
    io.Flag(u"Track In Black", m.trackInBlack);
    io.Flag(u"Playback Mode", m.playbackMode);
}

template <class IO, class B> void BuildingFields(IO& io, B& b) {
    io.Flag(u"Auto Apply Standards", b.autoApplyStandards);
    io.Flag(u"Auto Center", b.autoCenter);
    io.Flag(u"Auto Cleanup", b.autoCleanup);
    io.Flag(u"Auto Rectify", b.autoRectify);
    io.Number(u"Bond Prox", b.bondProx);
}

} // namespace

// Saves the kept fields, overwrites the whole record and puts them back. The replacement is built
// with the DefaultsTag constructor, which applies just the member initialisers; the public default
// constructor calls this method, so using it here would recurse without end. A new field that must
// survive a reset needs both a copy before the assignment and a restore after it.
void ModelDisplaySettings::SetDefaults() {
    // The fields left alone here keep what the record holds: the model window, the background picture with
    // its offset and file, and the cylinder colour.
    const HVWRect window = currentModelWindow;
    BackgroundPicture picture = backgroundPicture;
    const HVWPoint offset = backgroundPictureOffset;
    std::u16string file = backgroundPictureFile;
    const std::uint32_t cylinder = cylindarColor;
    // The extent and the ramp are kept as well: they describe the atoms and their property
    // colouring, and neither can be read back from the registry.
    const double extent = modelExtent;
    ColorRamp ramp = atomPropertyRamp;

    *this = ModelDisplaySettings(DefaultsTag{});
    // The initialiser can give only 0, because the font number has to be looked up at run time. It
    // stays 0 when no font lookup has been installed by then.
    labelFont = IsFontAvailable(u"Times New Roman");

    currentModelWindow = window;
    backgroundPicture = std::move(picture);
    backgroundPictureOffset = offset;
    backgroundPictureFile = std::move(file);
    cylindarColor = cylinder;
    modelExtent = extent;
    atomPropertyRamp = std::move(ramp);
}

// The switches are constructed on the first call and live until the program ends, so callers may
// keep the reference.
GlobalDisplaySwitches& GetGlobalDisplaySwitches() {
    static GlobalDisplaySwitches switches;
    return switches;
}

// Assigns into the existing object, so references obtained earlier stay valid and see the default
// values.
void ResetGlobalDisplaySwitches() {
    GetGlobalDisplaySwitches() = GlobalDisplaySwitches();
}

// Returns before touching either record if the section does not open. Otherwise the stored values
// are read over the current ones, the picture is loaded, and the two modes are forced into range.
bool LoadDisplaySection(ModelDisplaySettings& s, DefaultDisplayValues& d) {
    RegistryTool reg(false, u"", u"");
    if (!reg.OpenSection(kDisplaySection, true)) return false;

    // An absent "Model Type" counts as out of range.
    d.modelType = -1;
    SettingsReader reader{reg};
    DisplayFields(reader, s, d);
    // The tests run from left to right, so Load is tried only for a named file that exists, and
    // the transparent colour is set only on a picture that has just loaded. With an empty name or
    // a missing file the record keeps the picture it had.
    if (!s.backgroundPictureFile.empty() && FileExists(s.backgroundPictureFile) &&
        s.backgroundPicture.Load(s.backgroundPictureFile) && s.backgroundPictureTransparent)
        s.backgroundPicture.SetTransparentColor(s.backgroundPictureTransColor);
    // Mode 6 is refused as well, since the ramp it draws with is not stored in the registry: a
    // saved 6 comes back as 1. The test also applies to a value that was already in the record and
    // had no stored counterpart.
    if (s.colorByType < 0 || s.colorByType > 5) s.colorByType = 1;
    // The -1 set before reading ends here if nothing replaced it, so an absent value gives 2 and
    // not the mode the caller passed in.
    if (d.modelType < 0 || d.modelType > 7) d.modelType = 2;
    return true;
}

// The const parameters make DisplayFields deduce const records, which the writer accepts because
// it takes values and const references. Of the background picture, the file name and drawing
// options are saved, not the image.
bool SaveDisplaySection(const ModelDisplaySettings& s, const DefaultDisplayValues& d) {
    RegistryTool reg(false, u"", u"");
    if (!reg.OpenSection(kDisplaySection, false)) return false;
    SettingsWriter writer{reg};
    DisplayFields(writer, s, d);
    return true;
}

// Stored numbers are taken as they are, without a range check, so users of frameIncrement and
// replaySpeed cannot rely on limits being applied here.
bool LoadMovieSettings(MovieSettings& movie) {
    RegistryTool reg(false, u"", u"");
    if (!reg.OpenSection(kMovieSection, true)) return false;
    SettingsReader reader{reg};
    MovieFields(reader, movie);
    return true;
}

bool SaveMovieSettings(const MovieSettings& movie) {
    RegistryTool reg(false, u"", u"");
    if (!reg.OpenSection(kMovieSection, false)) return false;
    SettingsWriter writer{reg};
    MovieFields(writer, movie);
    return true;
}

// As with the movie section, bondProx is not checked against a range; the four options come back
// as 0 or 1.
bool LoadBuildingSettings(BuildingOptions& building) {
    RegistryTool reg(false, u"", u"");
    if (!reg.OpenSection(kBuildingSection, true)) return false;
    SettingsReader reader{reg};
    BuildingFields(reader, building);
    return true;
}

bool SaveBuildingSettings(const BuildingOptions& building) {
    RegistryTool reg(false, u"", u"");
    if (!reg.OpenSection(kBuildingSection, false)) return false;
    SettingsWriter writer{reg};
    BuildingFields(writer, building);
    return true;
}

// The print preference is set before any section is opened, so it holds even when the result is
// false. The debug section is optional and does not affect the result.
bool LoadDebugSettings() {
    // This build runs as a system of the NT family, on which high-resolution printing is always used.
    GetPreferenceSettings()->highResolutionPrint = true;

    GlobalDisplaySwitches& g = GetGlobalDisplaySwitches();
    {
        // The inner block destroys this tool before the one for the global section is created.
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
    // Read a second time on purpose of order: where both sections hold the value, this later one
    // wins. With 1 under Debug and 0 under Global the switch ends up false.
    ReadFlag(reg, u"Debug Screen Coordinates", g.debugScreenCoordinates);
    return true;
}

// The display properties may be null; the settings record is then still loaded, and the four
// property values are dropped. The flags start from the model's current state, so a flag absent
// from the registry keeps it.
void LoadModelDisplaySettings(ViewableModel& model) {
    LoadDebugSettings();
    ModelDisplayProperties* props = model.GetDisplayProperties();
    DefaultDisplayValues defaults;
    if (props) {
        defaults.modelType = props->displayMode;
        defaults.showVdwDots = props->atomDots == ModelDisplayProperties::kShown;
        defaults.showSymbolLabel = props->symbolLabel == ModelDisplayProperties::kShown;
        defaults.userLabelNumber = props->serialLabel == ModelDisplayProperties::kShown;
    }
    // Nothing is written back if the section did not open. After a successful load modelType lies
    // in 0 to 7, so the cast to std::int8_t cannot lose anything.
    if (LoadDisplaySection(model.GetDisplaySettings(), defaults) && props) {
        props->displayMode = static_cast<std::int8_t>(defaults.modelType);
        // The owner is notified after each field, so during this first call it sees the new
        // displayMode beside the old dot and label states.
        props->NotifyOwner();
        props->atomDots = defaults.showVdwDots ? 1 : 0;
        props->NotifyOwner();
        props->symbolLabel = defaults.showSymbolLabel ? 1 : 0;
        props->NotifyOwner();
        props->serialLabel = defaults.userLabelNumber ? 1 : 0;
        props->NotifyOwner();
    }
    // The results are ignored on purpose of independence: a missing section leaves its own record
    // alone and does not stop the next one.
    LoadMovieSettings(model.GetMovieSettings());
    LoadBuildingSettings(model.GetBuildingOptionsRecord());
}

// Without display properties the initial values of DefaultDisplayValues are saved: mode 2 and all
// three flags off. The debug and print switches are not written back, and a section that fails to
// open does not keep the others from being saved.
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
