// The editor opening a 50 MB XML file (built from shared-mime-info's freedesktop.org.xml) until its element
// tree is ready, beside "xmllint --noout" (a tree built and freed) and "xmllint --stream" (the reader, no
// tree) on the same file, their start-up (a few ms) inside their figures. Each side runs in a process of its
// own each round, as a user opens the file: ours is this program started again to open the file once and
// say what the open took (its start-up outside the figure), so that no round finds a heap that an earlier
// round grew (the editor's instance lock also stays with its process). With a display the real windows
// are used, else the headless ones. The three sides take turns over five rounds, each round in another
// order; the best and the median round of each are reported in wall and in processor seconds (user and
// system: ours from its open, xmllint's from its ended process), with the elements in the file.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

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

double Median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// The child's part: opens `path` once in a new editor and prints the wall and processor seconds it took.
int OpenOnce(int argc, char** argv, const char* path) {
    const bool windows = std::getenv("DISPLAY") && compat::ui::desktop::Start(argc, argv);
    int status = 1;
    {
        markwell::EditorApp editor;
        if (editor.InitInstance({})) {
            const double cpu = bench::ProcessorSeconds(RUSAGE_SELF), start = bench::Now();
            const bool ok = editor.OpenDocumentFile(compat::text::FromUtf8(path)) != nullptr;
            const double wall = bench::Now() - start, processor = bench::ProcessorSeconds(RUSAGE_SELF) - cpu;
            if (ok) {
                std::printf("%.6f %.6f\n", wall, processor);
                status = 0;
            }
            std::fflush(stdout);
            editor.CloseAll();
            editor.ExitInstance();
        }
    }
    if (windows) compat::ui::desktop::Stop();
    return status;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--open-once") == 0) return OpenOnce(1, argv, argv[2]);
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
    const bool windows = std::getenv("DISPLAY") != nullptr;
    ::setenv("XDG_RUNTIME_DIR", folder, 1);
    const std::size_t elements =
        CountElements(text.substr(0, open)) +
        CountElements(body) * (((50u << 20) - open + body.size() - 1) / body.size()) +
        CountElements(text.substr(close));
    // Each side's wall and processor seconds, a pair for each round that succeeded.
    struct Side {
        const char* name;
        std::string command;
        std::vector<double> walls = {}, processors = {};
    };
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    Side sides[] = {
        {"ours", "'" + self + "' --open-once '" + path + "'"},
        {"xmllint --noout", "xmllint --noout '" + path + "'"},
        {"xmllint --stream", "xmllint --stream --noout '" + path + "'"},
    };
    const int kRounds = 5;
    for (int round = 0; round < kRounds; ++round)
        for (int k = 0; k < 3; ++k) {
            Side& side = sides[(round + k) % 3];
            double wall = -1, processor = -1;
            if (&side == &sides[0]) {
                FILE* child = ::popen(side.command.c_str(), "r");
                if (!child) continue;
                const bool read = std::fscanf(child, "%lf %lf", &wall, &processor) == 2;
                if (::pclose(child) != 0 || !read) {
                    std::printf("markwell_open: the editor did not open the file in round %d\n", round + 1);
                    continue;
                }
            } else {
                const double cpu = bench::ProcessorSeconds(RUSAGE_CHILDREN), start = bench::Now();
                if (std::system(side.command.c_str()) != 0) continue;
                wall = bench::Now() - start;
                processor = bench::ProcessorSeconds(RUSAGE_CHILDREN) - cpu;
            }
            side.walls.push_back(wall);
            side.processors.push_back(processor);
        }
    std::printf(
        "%zu bytes, %zu elements in the file; ours and --noout parse all of it into a tree (xmllint "
        "then frees it), --stream reads it without one; best and median of %d rounds (ours %zu, --noout %zu, "
        "--stream %zu done), sides in turn, each in a new process\n",
        static_cast<std::size_t>(std::filesystem::file_size(path)), elements, kRounds, sides[0].walls.size(),
        sides[1].walls.size(), sides[2].walls.size());
    const char* label =
        windows ? "open 50 MB to tree ready (windows)" : "open 50 MB to tree ready (headless)";
    auto best = [](const std::vector<double>& values) {
        return values.empty() ? -1 : *std::min_element(values.begin(), values.end());
    };
    for (int peer = 1; peer < 3; ++peer) {
        const Side& ours = sides[0];
        const Side& theirs = sides[peer];
        bench::Report(label, best(ours.walls), best(theirs.walls), theirs.name);
        bench::Report("  processor seconds", best(ours.processors), best(theirs.processors), theirs.name);
        bench::Report("  median wall", Median(ours.walls), Median(theirs.walls), theirs.name);
        bench::Report("  median processor", Median(ours.processors), Median(theirs.processors), theirs.name);
    }
    std::filesystem::remove_all(folder);
    return 0;
}
