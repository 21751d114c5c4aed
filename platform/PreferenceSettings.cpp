/*
 * Holds the process's single preference record, fills it from the registry and finds the data
 * folders on disk. A new record already takes some defaults from the machine: the documents folder
 * and the browser version. LoadPreferenceSettings then overlays the stored values and finishes
 * with the items folder, whose search may put a dialog before the user. GetItemsFolder and
 * GetDataFolder call each other: the first caches what the second finds for the items name, and
 * the second uses the items folder as a landmark for other names.
 */
#include "platform/PreferenceSettings.h"

#include <cstdint>

#include "compat/fs/Fs.h"
#include "platform/FileIO.h"
#include "platform/RegistryTool.h"

namespace {

constexpr std::u16string_view kPreferenceSection = u"Preference";
constexpr std::u16string_view kItemsFolderName = u"Vrt Items";

PreferenceSettings& Instance() {
    static PreferenceSettings settings;
    return settings;
}

std::u16string& ItemsFolderCache() {
    static std::u16string folder;
    return folder;
}

// The leading integer of a text, as the runtime's atoi reads it (blanks, a sign, digits); 0 when none.
long LeadingInteger(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        // Nine digits at most are taken, which keeps the value inside a 32-bit long; later digits
        // are passed over, so "1234567890" gives 123456789.
        if (value < 100000000) value = value * 10 + (text[i] - u'0');
    }
    return negative ? -value : value;
}

} // namespace

PreferenceSettings::PreferenceSettings() {
    fileLastLocation = EnsureTrailingBackslash(GetDocumentsFolder());
    std::u16string version = GetInternetExplorerVersion();
    // A version such as "9.0" gives 9 and turns acceleration off, while "6.0" leaves it on. A
    // stored "Hardware Acceleration" replaces this default on loading.
    if (!version.empty() && LeadingInteger(version) >= 7) hardwareAcceleration = false;
}

PreferenceSettings* GetPreferenceSettings() {
    return &Instance();
}

void ResetPreferenceSettings() {
    // Assigning into the existing object keeps its address, so pointers handed out by
    // GetPreferenceSettings stay valid and see the defaults.
    Instance() = PreferenceSettings();
    ItemsFolderCache().clear();
}

void LoadPreferenceSettings(PreferenceSettings& s) {
    RegistryTool tool(false, u"", u"");
    // The section is opened read-only, so loading does not create it; when it cannot be opened the
    // record stays as it is, itemsFolder included. The read results below are ignored because a
    // failed read leaves its field alone.
    if (!tool.OpenSection(kPreferenceSection, true)) return;

    tool.ReadBool(u"Image Transparent Copy", s.imageTransparentCopy);
    tool.ReadInt(u"Image Dpi Copy", s.imageDpiCopy);
    tool.ReadInt(u"Image OLE Picture Type", s.imageOlePictureType);
    tool.ReadBool(u"Image OLE AlphaBlend", s.imageOleAlphaBlend);
    tool.ReadInt(u"Image OLE Picture Size", s.imageOlePictureSize);
    tool.ReadString(u"Calculation Output Path", s.calculationOutputPath);
    tool.ReadBool(u"Surface Multiple Surface", s.surfaceMultipleSurface);
    tool.ReadBool(u"Calc Only For Visible Atoms", s.calcOnlyForVisibleAtoms);
    tool.ReadBool(u"File Use Last Location", s.fileUseLastLocation);
    tool.ReadString(u"File Last Location", s.fileLastLocation);
    // The flag is stored as a DWORD and the text as a string, so swapping these two similar names
    // would make both reads fail on the type and keep the old values.
    tool.ReadBool(u"File Last Type", s.fileLastType);
    tool.ReadString(u"File Use Last Type", s.fileUseLastType);

    tool.ReadBool(u"PLX Include Hydrogens", s.plxIncludeHydrogens);
    tool.ReadBool(u"PLX Convert into 2D", s.plxConvertInto2D);
    tool.ReadInt(u"PLX Synch", s.plxSynch);
    tool.ReadBool(u"PLX Synch Cleanup", s.plxSynchCleanup);
    tool.ReadBool(u"Hardware Acceleration", s.hardwareAcceleration);
    tool.ReadBool(u"Use Refresh Buffer", s.useRefreshBuffer);
    tool.ReadBool(u"Alpha Blending", s.alphaBlending);
    tool.ReadBool(u"High Resolution Print", s.highResolutionPrint);
    tool.ReadBool(u"Hardware Stereo", s.hardwareStereo);
    tool.ReadInt(u"GUI Xp Style", s.guiXpStyle);
    tool.ReadBool(u"GUI Rotate in Wire Frame", s.guiRotateInWireFrame);
    tool.ReadBool(u"GUI Show Rotation Zone", s.guiShowRotationZone);
    tool.ReadInt(u"GUI Rotation Zone Width", s.guiRotationZoneWidth);
    tool.ReadBool(u"GUI Tabbed Window", s.guiTabbedWindow);
    tool.ReadBool(u"GUI Sliding Window", s.guiSlidingWindow);
    tool.ReadBool(u"GUI Sliding Animation", s.guiSlidingAnimation);
    tool.ReadBool(u"GUI Show Ouput Box", s.guiShowOutputBox);
    tool.ReadBool(u"DededEdaruruz Open New Fragments", s.dededEdaruruzOpenNewFragments);
    tool.ReadBool(u"DededEdaruruz Show Bond", s.dededEdaruruzShowBond);

    tool.QueryDWord(u"Chart High Energy Color", s.chartHighEnergyColor);
    tool.QueryDWord(u"Chart Low Energy Color", s.chartLowEnergyColor);
    tool.QueryDWord(u"Chart Backgroup Color", s.chartBackgroundColor);
    tool.QueryDWord(u"Chart Coordinates Color", s.chartCoordinatesColor);
    tool.QueryDWord(u"Chart Label Color", s.chartLabelColor);
    tool.ReadInt(u"Chart Resolution", s.chartResolution);
    tool.ReadBool(u"Chart Optimize", s.chartOptimize);
    tool.ReadFloat(u"Chart Gradient", s.chartGradient);

    tool.ReadBool(u"Popup Show", s.popupShow);
    tool.ReadBool(u"Popup Cartesian", s.popupCartesian);
    tool.ReadBool(u"Popup Atom Type", s.popupAtomType);
    tool.ReadBool(u"Popup Internal Coordinates", s.popupInternalCoordinates);
    tool.ReadBool(u"Popup Measurement", s.popupMeasurement);
    tool.ReadBool(u"Popup Bond Length", s.popupBondLength);
    tool.ReadBool(u"Popup Bond Order", s.popupBondOrder);
    tool.ReadBool(u"Show MM2 Bond Order", s.showMM2BondOrder);
    tool.ReadBool(u"Show Atom Properties", s.showAtomProperties);
    tool.ReadBool(u"Popup Partial Charge", s.popupPartialCharge);
    tool.ReadBool(u"Popup Group Name", s.popupGroupName);
    tool.ReadString(u"Popup Font Name", s.popupFontName);
    tool.ReadInt(u"Popup Font Size", s.popupFontSize);
    tool.QueryDWord(u"Popup Font Color", s.popupFontColor);
    tool.QueryDWord(u"Popup Background Color", s.popupBackgroundColor);
    tool.ReadBool(u"Buidling Atom Type", s.buildingAtomType);
    tool.ReadBool(u"Buidling Rectify", s.buildingRectify);
    tool.ReadBool(u"Buidling Standard Measurement", s.buildingStandardMeasurement);
    tool.ReadBool(u"Buidling Fit-To-Window", s.buildingFitToWindow);
    tool.ReadBool(u"Buidling Dectect Conjugated Sys", s.buildingDetectConjugatedSys);
    tool.ReadInt(u"Buidling Bond Proximate", s.buildingBondProximate);

    s.itemsFolder = EnsureTrailingBackslash(GetItemsFolder(true));
}

std::u16string GetDataFolder(std::u16string_view name, bool askUser) {
    {
        // The block ends the tool's life, and so closes its keys, before the search goes on to a
        // dialog or a second tool.
        RegistryTool tool(true, u"", u"");
        if (tool.OpenSection(kPreferenceSection, true)) {
            std::u16string path;
            // The user's entry wins over the machine's, and an entry naming a folder that is gone
            // is passed over.
            if (tool.ReadString(name, path) && DirectoryExists(path)) return path;
            tool.readFromMachine = true;
            bool found = tool.ReadString(name, path) && DirectoryExists(path);
            tool.readFromMachine = false;
            if (found) return path;
        }
    }
    // The items folder itself skips this step, since GetItemsFolder calls back here with that name
    // and would recurse without end.
    if (name != kItemsFolderName) {
        std::u16string items = GetItemsFolder(true);
        std::u16string parent = items.empty() ? std::u16string() : ParentFolder(items);
        if (!parent.empty()) {
            // ParentFolder keeps the last backslash, so items in "C:\Data\Vrt Items" give
            // "C:\Data\" and the name follows directly.
            std::u16string candidate = parent + std::u16string(name);
            if (DirectoryExists(candidate)) return candidate;
        }
    }
    std::u16string module = GetModuleFolder();
    if (!module.empty()) {
        std::u16string candidate = EnsureTrailingBackslash(module) + std::u16string(name);
        if (DirectoryExists(candidate)) return candidate;
    }
    if (!askUser) return {};
    std::u16string chosen = AskForFolder(name);
    if (chosen.empty()) return {};
    RegistryTool writer(false, u"", u"");
    // Opening for writing creates the section if needed. The choice goes under the user's key,
    // where the next lookup tries first; if the write fails, the folder is still returned for this
    // call.
    if (writer.OpenSection(kPreferenceSection, false)) writer.WriteString(name, chosen);
    return chosen;
}

std::u16string GetItemsFolder(bool askUser) {
    std::u16string& cache = ItemsFolderCache();
    // The cached folder is checked on disk at each call, so one deleted or renamed meanwhile is
    // searched for again.
    if (!DirectoryExists(cache)) cache = GetDataFolder(kItemsFolderName, askUser);
    return cache;
}

std::u16string GetModuleFolder() {
    std::u16string folder;
    if (compat::fs::ModuleFolder(folder) != 0) return {};
    return folder;
}

std::u16string GetDocumentsFolder() {
    return compat::fs::DocumentsFolder();
}

std::u16string GetInternetExplorerVersion() {
    RegistryTool tool(true, u"", u"");
    if (!tool.OpenKey(u"SOFTWARE\\Microsoft\\Internet Explorer", true)) return {};
    // The key counts as open if either hive has it; reading is then directed to the machine's, and
    // a missing value leaves the text empty.
    tool.readFromMachine = true;
    std::u16string version;
    tool.ReadString(u"Version", version);
    return version;
}

std::u16string AskForFolder(std::u16string_view name) {
    std::u16string prompt = u"Please specify the folder of \"" + std::u16string(name) + u"\":";
    HVWFileInfo target;
    if (ChooseFolder(target, nullptr, prompt) != 0) return {};
    std::u16string folder = target.GetFolderPath();
    if (!folder.empty() && folder.back() == u'\\') folder.pop_back();
    // Stripping may have left nothing, hence the second empty test. A leading backslash turns down
    // network paths such as "\\server\share" and paths without a drive.
    if (folder.empty() || folder.front() == u'\\' || !DirectoryExists(folder)) return {};
    return folder;
}

std::u16string EnsureTrailingBackslash(std::u16string_view path) {
    std::u16string out(path);
    if (!out.empty() && out.back() != u'\\') out += u'\\';
    return out;
}

std::u16string ParentFolder(std::u16string_view path) {
    // "C:\Data\Items\" loses its last backslash first and gives "C:\Data\"; without that step the
    // folder would be returned as its own parent.
    if (!path.empty() && path.back() == u'\\') path.remove_suffix(1);
    std::size_t pos = path.rfind(u'\\');
    if (pos == std::u16string_view::npos) return {};
    return std::u16string(path.substr(0, pos + 1));
}
