/*
 * Starts the module in two stages and holds the process-wide state. EnsureInitialized runs the
 * first stage once: it loads the preferences, then VrtStartup installs the services, the filters
 * and rendering, recording progress in the shared ModuleState. InitControlModule is the second
 * stage, which finds the main menu, sets the view class and loads the tables and the model
 * library. The application object also lists the open documents and answers a few application
 * commands.
 */
#include "control/module/OrpluginApp.h"
#include "control/ui/AboutBox.h"
#include "control/ui/Feedback.h"
#include "control/ui/FileDialogs.h"

#include <sys/utsname.h>

#include <algorithm>

#include "compat/resources/Resources.h"
#include "compat/text/Text.h"
#include "compat/ui/MessageBox.h"
#include "compat/ui/Timers.h"
#include "control/module/ModuleServices.h"
#include "control/view/PartModelView.h"
#include "fileio/HVWFilter.h"
#include "forcefield/library/ModelLibrary.h"
#include "hvutil/PeriodicTable.h"
#include "model/containers/ConnectionTableAtomLabels.h"
#include "parameters/ParameterSet.h"
#include "platform/Alerts.h"
#include "platform/DecimalSeparator.h"
#include "platform/FieldRegistry.h"
#include "platform/FourCC.h"
#include "platform/PreferenceSettings.h"
#include "render/DrawingPort.h"
#include "render/RenderStartup.h"

namespace {

constexpr std::uint32_t kMenuType = MakeFourCC("MENU");
constexpr std::uint16_t kMainMenuId = 128;

std::function<void()> gAboutHandler;

// Takes the leading two numbers of the kernel release: "5.15.0-91" gives major 5 and minor 15.
// Parsing stops at the first number not followed by a dot, so "6-test" sets the major number only.
void ReadOsVersion(ModuleState& state) {
    state.platformCode = 1;
    utsname names{};
    if (::uname(&names) != 0) return;
    std::int32_t* parts[2] = {&state.osMajor, &state.osMinor};
    const char* p = names.release;
    for (std::int32_t* part : parts) {
        std::int32_t value = 0;
        // The bound stops a long run of digits at six places, at most 999999, so the 32-bit value
        // cannot overflow.
        while (*p >= '0' && *p <= '9' && value < 100000)
            value = value * 10 + (*p++ - '0');
        *part = value;
        if (*p != '.') break;
        ++p;
    }
}

void ShowTableFailure(const std::string& message) {
    ShowMessageBox(GetModuleState().mainWindow, compat::text::Widen(message), u"", compat::ui::MB_OK, 0);
}

} // namespace

void StartModelLibrary() {
    // The reporter is set before loading so that a table failing during InitModelLibrary can
    // already show its message.
    SetTableFailureReporter(&ShowTableFailure);
    InitModelLibrary();
}

StartupHooks& GetStartupHooks() {
    static StartupHooks hooks;
    return hooks;
}

ModuleState& GetModuleState() {
    static ModuleState state;
    return state;
}

// Runs the start-up steps in order and returns the first error from the filters or rendering; the
// flags in ModuleState then show how far it came.
ErrCode VrtStartup(void* instance) {
    ModuleState& state = GetModuleState();
    state.instance = instance;
    SetDecimalSeparator('.');
    ReadOsVersion(state);
    state.fillPatterns = LoadAllPatterns();
    // Whatever the platform reports, the hover region, the filter list and the font tables are built.
    state.hoverRegion = HoverRegion();
    state.hoverRegionMade = true;
    InstallModuleServices();
    if (const ErrCode err = InitFilterModule()) return err;
    state.filterListBuilt = true;
    // The documents' Open and Save As dialogs list the filters just built.
    InstallFileDialogs();
    InstallAboutBox();
    if (const ErrCode err = StartRendering()) return err;
    state.fontTablesBuilt = true;
    return 0;
}

OrpluginApp& OrpluginApp::Get() {
    static OrpluginApp app;
    return app;
}

OrpluginApp::~OrpluginApp() {
    // ExitInstance runs only after a successful start, but the filter module is shut down in
    // either case, since start-up may have failed after the filters were built.
    if (initialized_) ExitInstance();
    // The module is unloaded: what start-up made for the process goes with it.
    ShutdownFilterModule();
}

// A failure is remembered, so later calls answer false at once and the error is not reported
// again; ExitInstance clears both flags and allows a new attempt.
bool OrpluginApp::EnsureInitialized() {
    if (initialized_) return true;
    if (failed_) return false;
    initialized_ = InitInstance();
    failed_ = !initialized_;
    return initialized_;
}

bool OrpluginApp::InitInstance() {
    LoadPreferenceSettings(*GetPreferenceSettings());
    return InitRegistry();
}

std::u16string OrpluginApp::MakeProductRegistryKey() {
    return u"Halvorne\\Veranth ActiveX Control\\11.0";
}

bool OrpluginApp::InitRegistry() {
    registryKey_ = MakeProductRegistryKey();
    if (const ErrCode err = VrtStartup(this)) {
        ReportErrorCode(err);
        return false;
    }
    return true;
}

bool OrpluginApp::InitControlModule() {
    if (modelLibraryReady_) return true;
    mainMenu_ = compat::res::Find(kMenuType, kMainMenuId);
    // Without the menu resource nothing below has run and the ready flag stays false, so the next
    // call tries again.
    if (!mainMenu_) return false;
    // Must be set before the model library hook runs, because ShowTableFailure uses this window as
    // the owner of its message box.
    GetModuleState().mainWindow = FrameworkMainWindow();
    SetViewClass(&MakePartModelView);
    hv::gPeriodicTable->EnsureLoaded();
    InitFieldTables();
    RegisterModelColumnServices();
    // The hook is optional; with none set, the module still counts as ready.
    if (const StartupHooks& hooks = GetStartupHooks(); hooks.initModelLibrary) hooks.initModelLibrary();
    modelLibraryReady_ = true;
    return true;
}

int OrpluginApp::ExitInstance() {
    modelLibraryReady_ = false;
    initialized_ = false;
    failed_ = false;
    mainMenu_ = nullptr;
    return 0;
}

std::unique_ptr<ControlDocument> OrpluginApp::CreateDocument() {
    return std::make_unique<ControlDocument>();
}

// The list holds plain pointers and does not own the documents, so a document must be removed
// before it is destroyed.
void OrpluginApp::AddDocument(ControlDocument* document) {
    documents_.push_back(document);
}

// Removes every entry equal to the pointer; one that is not listed changes nothing.
void OrpluginApp::RemoveDocument(ControlDocument* document) {
    documents_.erase(std::remove(documents_.begin(), documents_.end(), document), documents_.end());
}

void OrpluginApp::SetAboutHandler(std::function<void()> handler) {
    gAboutHandler = std::move(handler);
}

std::u16string OrpluginApp::VersionText() {
    return u"Veranth ActiveX Control 11.0 June 21, 2007";
}

// True means the command was recognised, even when nothing visible follows: 57664 is taken with no
// handler set.
bool OrpluginApp::OnCommand(std::uint32_t id) {
    switch (id) {
    case 57664:
        if (gAboutHandler) gAboutHandler();
        return true;
    case 35081:
        VersionText(); // composed, and shown nowhere
        return true;
    case 35082:
        SendFeedback();
        return true;
    default:
        return false;
    }
}
