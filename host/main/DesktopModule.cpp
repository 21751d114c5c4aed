// The module of the host's desktop windows: the toolkit's desktop backend behind two entry points of C
// linkage.
#include "host/main/DesktopModule.h"

#include "compat/ui/desktop/Desktop.h"

extern "C" {

__attribute__((visibility("default"))) bool VeranthDesktopStart(int* argc, char** argv) {
    return compat::ui::desktop::Start(*argc, argv);
}

__attribute__((visibility("default"))) void VeranthDesktopStop() {
    compat::ui::desktop::Stop();
}

} // extern "C"
