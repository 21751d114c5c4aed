// The editor opening a 50 MB XML file (built from shared-mime-info's freedesktop.org.xml) until its element
// tree is ready, beside "xmllint --noout" on the same file. With a display the real windows are used, else
// the headless ones.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "BenchSupport.h"
#include "compat/text/Text.h"
#include "compat/ui/Toolkit.h"
#include "compat/ui/desktop/Desktop.h"
#include "markwell/EditorApp.h"

int main(int argc, char** argv) {
    const char* source = "/usr/share/mime/packages/freedesktop.org.xml";
    std::ifstream in(source, std::ios::binary);
    if (!in) {
        std::printf("markwell_open: %s is missing (shared-mime-info)\n", source);
        return 0;
    }
    std::ostringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    const std::size_t open = text.find('>', text.find("<mime-info")) + 1;
    const std::size_t close = text.rfind("</mime-info>");
    const std::string body = text.substr(open, close - open);
    char folder[] = "/tmp/veranth-bench-XXXXXX";
    if (!::mkdtemp(folder)) return 1;
    const std::string path = std::string(folder) + "/big.xml";
    {
        std::ofstream out(path, std::ios::binary);
        out << text.substr(0, open);
        for (std::size_t written = open; written < (50u << 20); written += body.size()) out << body;
        out << text.substr(close);
    }
    const bool windows = std::getenv("DISPLAY") && compat::ui::desktop::Start(argc, argv);
    ::setenv("XDG_RUNTIME_DIR", folder, 1);
    double ours = -1;
    {
        markwell::EditorApp app;
        if (app.InitInstance({})) {
            const double start = bench::Now();
            if (app.OpenDocumentFile(compat::text::FromUtf8(path))) ours = bench::Now() - start;
            app.CloseAll();
        }
        app.ExitInstance();
    }
    if (windows) compat::ui::desktop::Stop();
    const double peer = bench::TimeCommand("xmllint --noout '" + path + "'");
    bench::Report(windows ? "open 50 MB to tree ready (windows)" : "open 50 MB to tree ready (headless)", ours, peer,
                  "xmllint --noout");
    std::filesystem::remove_all(folder);
    return 0;
}
