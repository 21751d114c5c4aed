// The module's single application object, its once-per-process start-up and the process-wide state that
// start-up makes: instance handle, platform and version, fill patterns, hover region, the filter list and
// font tables (through the modules that own them), the main menu and main window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compat/resources/ResourceTable.h"
#include "compat/ui/Window.h"
#include "control/docview/ControlDocument.h"
#include "platform/ErrorCodes.h"

// The model library's start-up as the control runs it: the force-field parameter set of the data folder,
// with every table that cannot be read shown to the user once.
void StartModelLibrary();

// What start-up runs beyond the control's own steps (tests put their own in its place).
struct StartupHooks {
    // The model library's one-time work beyond the periodic table and the field tables: data folder,
    // force-field parameter tables.
    void (*initModelLibrary)() = &StartModelLibrary;
};
StartupHooks& GetStartupHooks();

// The process-wide state start-up records.
struct HoverRegion {
    compat::ui::Rect rect; // empty (0, 0, 0, 0) at start-up; the view sets it to its screen rectangle
    bool Contains(int x, int y) const {
        return x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
    }
};

struct ModuleState {
    void* instance = nullptr;
    std::int32_t platformCode = 0; // 1 for the family with the full system interface, as here
    std::int32_t osMajor = 0;
    std::int32_t osMinor = 0;
    std::int32_t fillPatterns = 0; // "SPAT" 1, 2, 3 ... loaded up to the first gap
    HoverRegion hoverRegion;
    bool hoverRegionMade = false;
    bool filterListBuilt = false;
    bool fontTablesBuilt = false;
    compat::ui::WindowHandle mainWindow = compat::ui::kNoWindow;
};
ModuleState& GetModuleState();

// The module start-up: instance, decimal separator, platform and version, fill patterns, hover region,
// filter list, font tables (with the drawing layer's text measurer and font lookup); 0 or an error code.
ErrCode VrtStartup(void* instance);

class OrpluginApp {
public:
    static OrpluginApp& Get();

    // Runs InitInstance once; false when it failed (then every later call fails too, until ExitInstance).
    bool EnsureInitialized();
    bool IsInitialized() const { return initialized_; }

    bool InitInstance();
    bool InitRegistry();
    // The once-per-process model-library start-up run by every control's window creation; does its work
    // once until ExitInstance.
    bool InitControlModule();
    int ExitInstance();

    std::unique_ptr<ControlDocument> CreateDocument();
    // The main menu (resource "MENU" 128), null until InitControlModule has loaded it.
    const compat::res::ResourceEntry* GetMainMenu() const { return mainMenu_; }
    bool IsModelLibraryReady() const { return modelLibraryReady_; }

    void AddDocument(ControlDocument* document);
    void RemoveDocument(ControlDocument* document);
    const std::vector<ControlDocument*>& GetOpenDocuments() const { return documents_; }

    // The application's commands: 57664 About (shows the About window that the user interface installs),
    // 35081 the version text, 35082 Send Feedback. False for any other command.
    bool OnCommand(std::uint32_t id);
    static void SetAboutHandler(std::function<void()> handler);
    // "Veranth ActiveX Control 11.0 June 21, 2007".
    static std::u16string VersionText();
    // The framework's registry key: "Halvorne\Veranth ActiveX Control\11.0".
    static std::u16string MakeProductRegistryKey();
    const std::u16string& GetRegistryKey() const { return registryKey_; }

    ~OrpluginApp();

private:
    OrpluginApp() = default;
    bool initialized_ = false;
    bool failed_ = false;
    bool modelLibraryReady_ = false;
    const compat::res::ResourceEntry* mainMenu_ = nullptr;
    std::vector<ControlDocument*> documents_;
    std::u16string registryKey_;
};
