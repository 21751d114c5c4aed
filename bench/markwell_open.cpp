// The editor opening a 50 MB XML file (built from shared-mime-info's freedesktop.org.xml) until its element
// tree is ready, beside "xmllint --noout" on the same file (its start-up, a few ms, inside its figure). With
// a display the real windows are used, else the headless ones. The sides alternate over three rounds; the
// best round of each is reported, with the elements each side read.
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

namespace {

// Start tags in a piece of the file (comments and declarations aside).
std::size_t CountElements(const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1))
        if (at + 1 < text.size() && text[at + 1] != '/' && text[at + 1] != '!' && text[at + 1] != '?')
            ++count;
    return count;
}

} // namespace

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
        for (std::size_t written = open; written < (50u << 20); written += body.size())
            out << body;
        out << text.substr(close);
    }
    const bool windows = std::getenv("DISPLAY") && compat::ui::desktop::Start(argc, argv);
    ::setenv("XDG_RUNTIME_DIR", folder, 1);
    const std::size_t elements =
        CountElements(text.substr(0, open)) +
        CountElements(body) * (((50u << 20) - open + body.size() - 1) / body.size()) +
        CountElements(text.substr(close));
    auto ours = [&] {
        double seconds = -1;
        markwell::EditorApp app;
        if (app.InitInstance({})) {
            const double start = bench::Now();
            if (app.OpenDocumentFile(compat::text::FromUtf8(path))) seconds = bench::Now() - start;
            app.CloseAll();
        }
        app.ExitInstance();
        return seconds;
    };
    auto peer = [&] { return bench::TimeCommand("xmllint --noout '" + path + "'"); };
    double best = -1, peerBest = -1;
    bench::Alternate(3, ours, peer, best, peerBest);
    if (windows) compat::ui::desktop::Stop();
    std::printf("%zu bytes, %zu elements in the file; each side parses all of it into a tree (xmllint then "
                "frees it), best of 3 alternating rounds\n",
                static_cast<std::size_t>(std::filesystem::file_size(path)), elements);
    bench::Report(windows ? "open 50 MB to tree ready (windows)" : "open 50 MB to tree ready (headless)",
                  best, peerBest, "xmllint --noout");
    std::filesystem::remove_all(folder);
    return 0;
}
