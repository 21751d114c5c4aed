// markwell: the XML editor on the desktop. "markwell [file.xml]"
#include <cstdio>
#include <vector>

#include "compat/text/Text.h"
#include "compat/ui/Toolkit.h"
#include "compat/ui/desktop/Desktop.h"
#include "markwell/EditorApp.h"

int main(int argc, char** argv) {
    if (!compat::ui::desktop::Start(argc, argv)) return 1;
    // The program speaks Chinese: the toolkit's buttons (是, 否, 取消) follow it where the system has the
    // locale.
    compat::ui::desktop::UseLanguage("zh_CN");
    std::vector<std::u16string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.push_back(compat::text::FromUtf8(argv[i]));
    int code = 0;
    {
        markwell::EditorApp app;
        if (app.InitInstance(arguments)) code = compat::ui::Tk().Run();
        app.ExitInstance();
    }
    compat::ui::desktop::Stop();
    return code;
}
