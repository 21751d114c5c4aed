// The sample page's movie beside its snapshot, both through the host as a page's script takes them: the
// control of samples/index.html (caffeine, 400 x 400) written as an AVI movie (GetData video/x-msvideo: 151
// frames of 200 x 200, a turn at 48 dots per inch, uncompressed) and, on the other side, one snapshot of the
// same page. Both sides start the host, load the page and its model; the movie's figure less the
// snapshot's is the cost of its frames, which the goal keeps under one second. The sides alternate over
// three rounds and the best of each is kept. ffprobe then reads the movie back: its codec, size and frames.
#include <cstdio>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "BenchSupport.h"

namespace {

// The first line a command prints; empty when it fails.
std::string FirstLine(const std::string& command) {
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return {};
    char buffer[512] = {};
    const bool read = std::fgets(buffer, sizeof buffer, pipe) != nullptr;
    const int rc = pclose(pipe);
    if (!read || rc != 0) return {};
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    return line;
}

} // namespace

int main() {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("veranth-bench-movie-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // The host finds the control through a registry of its own.
    const std::string env = "VERANTH_REGISTRY_DIR='" + (folder / "registry").string() + "' ";
    const std::string host = env + "'" VERANTH_HOST_PROGRAM "' ";
    if (bench::TimeCommand(host + "--register '" VERANTH_CONTROL_LIBRARY "' >/dev/null") < 0) {
        std::fprintf(stderr, "sample_movie: the control cannot be registered\n");
        return 1;
    }
    const std::string page = "'" VERANTH_SOURCE_DIR "/samples/index.html' ";
    const std::string avi = (folder / "index.avi").string(), png = (folder / "index.png").string();
    const std::string movie = host + page + "--save '" + avi + "' video/x-msvideo >/dev/null";
    const std::string snapshot = host + page + "--snapshot '" + png + "' >/dev/null";

    double movieBest = -1, snapshotBest = -1;
    const auto keep = [](double& best, double t) {
        if (t >= 0 && (best < 0 || t < best)) best = t;
    };
    for (int round = 0; round < 3; ++round) {
        if (round % 2 == 0) {
            keep(movieBest, bench::TimeCommand(movie));
            keep(snapshotBest, bench::TimeCommand(snapshot));
        } else {
            keep(snapshotBest, bench::TimeCommand(snapshot));
            keep(movieBest, bench::TimeCommand(movie));
        }
    }
    if (movieBest < 0 || snapshotBest < 0) {
        std::fprintf(stderr, "sample_movie: the host failed on the sample page\n");
        std::filesystem::remove_all(folder);
        return 1;
    }
    const std::string probe = FirstLine("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                        "stream=codec_name,width,height,nb_read_frames -of csv=p=0 '" +
                                        avi + "' 2>/dev/null");
    std::printf("movie: %ju bytes; ffprobe (codec, width, height, frames decoded): %s\n",
                static_cast<std::uintmax_t>(std::filesystem::file_size(avi)),
                probe.empty() ? "(unreadable)" : probe.c_str());
    std::printf("snapshot: %ju bytes of PNG\n", static_cast<std::uintmax_t>(std::filesystem::file_size(png)));
    std::printf("%-34s movie %8.3f s   snapshot %8.3f s   frames cost %.3f s (goal under 1 s)\n",
                "sample page, 151 frames 200 x 200", movieBest, snapshotBest, movieBest - snapshotBest);
    std::filesystem::remove_all(folder);
    return 0;
}
