// slatepen: the screen-annotation program on the desktop. "slatepen"; F12 ends it.
#include <cstdio>

#include "compat/ui/Toolkit.h"
#include "compat/ui/desktop/Desktop.h"
#include "slatepen/MainFrame.h"

int main(int argc, char** argv) {
    slatepen::X11Desktop desktop;
    std::string error;
    if (!desktop.Open(error)) {
        std::fprintf(stderr, "slatepen: %s\n", error.c_str());
        return 1;
    }
    if (!compat::ui::desktop::Start(argc, argv)) return 1;
    // The program speaks Chinese: the toolkit's buttons (确定, 取消) follow it where the system has the
    // locale.
    compat::ui::desktop::UseLanguage("zh_CN");
    int code = 0;
    {
        slatepen::CSlatepenApp app(desktop);
        if (app.InitInstance()) code = compat::ui::Tk().Run();
    }
    compat::ui::desktop::Stop();
    return code;
}
