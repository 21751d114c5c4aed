// The editor opening a 50 MB XML file (built from shared-mime-info's freedesktop.org.xml) until its element
// tree is ready, beside "xmllint --noout" (a tree built and freed) and "xmllint --stream" (the reader, no
// tree) on the same file, their start-up (a few ms) inside their figures. With a display the real windows
// are used, else the headless ones. The three sides take turns over five rounds, each round in another
// order; the best round of each is reported in wall and in processor seconds (user and system: ours from
// the process, xmllint's from its ended process), with the elements in the file.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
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
    // Each side's best wall and processor seconds.
    struct Side {
        const char* name;
        std::function<bool()> run;
        double wall = -1, processor = -1;
    };
    markwell::EditorApp* app = nullptr;
    Side sides[] = {
        {"ours", [&] { return app->OpenDocumentFile(compat::text::FromUtf8(path)) != nullptr; }},
        {"xmllint --noout", [&] { return std::system(("xmllint --noout '" + path + "'").c_str()) == 0; }},
        {"xmllint --stream",
         [&] { return std::system(("xmllint --stream --noout '" + path + "'").c_str()) == 0; }},
    };
    const int kRounds = 5;
    for (int round = 0; round < kRounds; ++round)
        for (int k = 0; k < 3; ++k) {
            Side& side = sides[(round + k) % 3];
            const bool mine = &side == &sides[0];
            markwell::EditorApp editor;
            if (mine) {
                if (!editor.InitInstance({})) continue;
                app = &editor;
            }
            const int who = mine ? RUSAGE_SELF : RUSAGE_CHILDREN;
            const double cpu = bench::ProcessorSeconds(who), start = bench::Now();
            const bool ok = side.run();
            const double wall = bench::Now() - start, processor = bench::ProcessorSeconds(who) - cpu;
            if (mine) {
                editor.CloseAll();
                editor.ExitInstance();
                app = nullptr;
            }
            if (!ok) continue;
            if (side.wall < 0 || wall < side.wall) side.wall = wall;
            if (side.processor < 0 || processor < side.processor) side.processor = processor;
        }
    if (windows) compat::ui::desktop::Stop();
    std::printf("%zu bytes, %zu elements in the file; ours and --noout parse all of it into a tree (xmllint "
                "then frees it), --stream reads it without one; best of %d rounds, sides in turn\n",
                static_cast<std::size_t>(std::filesystem::file_size(path)), elements, kRounds);
    const char* label =
        windows ? "open 50 MB to tree ready (windows)" : "open 50 MB to tree ready (headless)";
    for (int peer = 1; peer < 3; ++peer) {
        bench::Report(label, sides[0].wall, sides[peer].wall, sides[peer].name);
        bench::Report("  processor seconds", sides[0].processor, sides[peer].processor, sides[peer].name);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
