// The host's start-up, first picture and peak memory beside PyMOL's (Debian's, from /usr/bin/python3). Both
// sides run as whole processes and are timed from the start of the process to its end, since the start-up
// is the work measured here (the other benchmarks time a peer after its start-up):
// - start-up: `veranthhost --help` (the host and what it links loaded, the help text built from the
//   control's tables) against Python importing PyMOL's `cmd`;
// - first picture: the sample page (caffeine, ball and stick, 400 x 400) drawn to a PNG file (`--snapshot`:
//   the control registered, its module loaded, the model read and drawn by OpenGL on the processor) against
//   PyMOL loading the same atoms (a molfile the host writes once, untimed) as sticks and quarter spheres and
//   writing a 400 x 400 PNG file (`png`, which without a window ray traces);
// - load and save: the sample page saved as a molfile against PyMOL loading and saving the same molfile.
// Ten rounds, the sides alternating; the median and the best of each side's wall time and peak resident
// memory, and the shared objects each side's process started (counted once from the loader's record).
// `bench_host_startup [HOST CONTROL]` measures another build's program and control module (an older one,
// for figures before and after a change) instead of this build's.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "BenchSupport.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Sample {
    double seconds = -1;
    double mib = -1; // peak resident memory
};

// The process's environment with `extra` (NAME=value entries) added.
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& extra) {
    std::vector<std::string> env(extra);
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings)
        out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

// Runs `argv` with `env`, its output into `output`; its wall time and peak memory, negative when it failed.
Sample Spawn(std::vector<std::string> argv, std::vector<std::string> env, const std::string& output) {
    std::vector<char*> args = Pointers(argv), envp = Pointers(env);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const double start = bench::Now();
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    Sample sample;
    if (spawned != 0) return sample;
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return sample;
    sample.seconds = bench::Now() - start;
    sample.mib = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return sample;
}

// The shared objects the process of `argv` started, from the loader's record (LD_DEBUG=files).
int StartedObjects(const std::vector<std::string>& argv, const std::vector<std::string>& extra,
                   const fs::path& folder) {
    const fs::path records = folder / "loader";
    fs::remove_all(records);
    fs::create_directories(records);
    std::vector<std::string> more(extra);
    more.push_back("LD_DEBUG=files");
    more.push_back("LD_DEBUG_OUTPUT=" + (records / "ld").string());
    if (Spawn(argv, EnvironmentWith(more), (folder / "objects.out").string()).seconds < 0) return -1;
    int count = 0;
    for (const auto& entry : fs::directory_iterator(records)) {
        std::ifstream in(entry.path());
        for (std::string line; std::getline(in, line);)
            count += line.find("calling init: ") != std::string::npos;
    }
    return count;
}

double Median(std::vector<double> values) {
    if (values.empty()) return -1;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Best(const std::vector<double>& values) {
    return values.empty() ? -1 : *std::min_element(values.begin(), values.end());
}

// "width x height" of a PNG file, from its header.
std::string PngSize(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char header[24] = {};
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return "(no picture)";
    auto word = [&](int at) {
        return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
    };
    return std::to_string(word(16)) + " x " + std::to_string(word(20));
}

// The first line of a file that starts with `prefix`, less the prefix; "?" when there is none.
std::string LineAfter(const fs::path& path, const std::string& prefix) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
        if (line.starts_with(prefix)) return line.substr(prefix.size());
    return "?";
}

// What the host prints for the step Atoms.Count.
constexpr const char* kAtoms = "Atoms.Count = ";

struct Job {
    const char* name;
    std::vector<std::string> ours, peer;
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 1 && argc != 3) {
        std::fprintf(stderr, "usage: bench_host_startup [HOST CONTROL]\n");
        return 2;
    }
    const fs::path folder =
        fs::temp_directory_path() / ("veranth-bench-startup-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const std::vector<std::string> registry{"VERANTH_REGISTRY_DIR=" + (folder / "registry").string()};
    const std::vector<std::string> env = EnvironmentWith(registry);
    const std::string host = argc == 3 ? argv[1] : VERANTH_HOST_PROGRAM;
    const std::string control = argc == 3 ? argv[2] : VERANTH_CONTROL_LIBRARY;
    const std::string page = VERANTH_SOURCE_DIR "/samples/index.html";
    const std::string python = "/usr/bin/python3";
    const fs::path molfile = folder / "caffeine.mol";
    if (Spawn({host, "--register", control}, env, (folder / "register.out").string()).seconds < 0 ||
        Spawn({host, page, "--save", molfile.string(), "chemical/x-mdl-molfile"}, env,
              (folder / "molfile.out").string())
                .seconds < 0) {
        std::fprintf(stderr, "host_startup: the control cannot be registered or the sample page saved\n");
        fs::remove_all(folder);
        return 1;
    }
    const std::string load =
        "from pymol import cmd\ncmd.feedback('disable', 'all', 'everything')\ncmd.load('" + molfile.string() +
        "', 'm')\n";
    const std::string ourPng = (folder / "ours.png").string(), peerPng = (folder / "peer.png").string();
    const std::vector<Job> jobs = {
        {"start-up", {host, "--help"}, {python, "-c", "from pymol import cmd"}},
        {"first picture",
         {host, page, "--snapshot", ourPng, "Atoms.Count"},
         {python, "-c",
          load +
              "cmd.hide('everything')\ncmd.show('sticks')\ncmd.show('spheres')\n"
              "cmd.set('sphere_scale', 0.25)\ncmd.set('stick_radius', 0.1)\ncmd.zoom('m')\n"
              "cmd.png('" +
              peerPng + "', width=400, height=400)\nprint(cmd.count_atoms('m'))\n"}},
        {"load and save",
         {host, page, "--save", (folder / "ours.mol").string(), "chemical/x-mdl-molfile", "Atoms.Count"},
         {python, "-c",
          load + "cmd.save('" + (folder / "peer.mol").string() + "', 'm')\nprint(cmd.count_atoms('m'))\n"}},
    };
    std::printf("whole processes, start-up included on both sides; 10 rounds, sides alternating\n");
    std::printf("ours: %s with %s\n", host.c_str(), control.c_str());
    for (const Job& job : jobs) {
        std::vector<double> ourSeconds, ourMib, peerSeconds, peerMib;
        auto keep = [](const Sample& s, std::vector<double>& seconds, std::vector<double>& mib) {
            if (s.seconds < 0) return;
            seconds.push_back(s.seconds);
            mib.push_back(s.mib);
        };
        const std::string ourOut = (folder / "ours.out").string(), peerOut = (folder / "peer.out").string();
        for (int round = 0; round < 10; ++round) {
            if (round % 2 == 0) keep(Spawn(job.ours, env, ourOut), ourSeconds, ourMib);
            keep(Spawn(job.peer, env, peerOut), peerSeconds, peerMib);
            if (round % 2 == 1) keep(Spawn(job.ours, env, ourOut), ourSeconds, ourMib);
        }
        const int ourObjects = StartedObjects(job.ours, registry, folder);
        const int peerObjects = StartedObjects(job.peer, registry, folder);
        std::printf("== %s\n", job.name);
        if (job.name == std::string("first picture"))
            std::printf("ours: %s PNG, %s atoms; PyMOL: %s PNG, %s atoms\n", PngSize(ourPng).c_str(),
                        LineAfter(ourOut, kAtoms).c_str(), PngSize(peerPng).c_str(),
                        LineAfter(peerOut, "").c_str());
        else if (job.name == std::string("load and save"))
            std::printf("ours: %ju bytes of molfile, %s atoms; PyMOL: %ju bytes of molfile, %s atoms\n",
                        static_cast<std::uintmax_t>(fs::file_size(folder / "ours.mol")),
                        LineAfter(ourOut, kAtoms).c_str(),
                        static_cast<std::uintmax_t>(fs::file_size(folder / "peer.mol")),
                        LineAfter(peerOut, "").c_str());
        if (ourSeconds.empty() || peerSeconds.empty()) {
            std::printf("%s: a side failed (ours %zu runs, PyMOL %zu runs)\n", job.name, ourSeconds.size(),
                        peerSeconds.size());
            continue;
        }
        std::printf("%-14s wall median  ours %7.3f s   PyMOL %7.3f s   ratio %.2f   (best %.3f / %.3f)\n",
                    job.name, Median(ourSeconds), Median(peerSeconds),
                    Median(ourSeconds) / Median(peerSeconds), Best(ourSeconds), Best(peerSeconds));
        std::printf("%-14s peak memory  ours %7.1f MiB PyMOL %7.1f MiB ratio %.2f   (best %.1f / %.1f)\n",
                    job.name, Median(ourMib), Median(peerMib), Median(ourMib) / Median(peerMib), Best(ourMib),
                    Best(peerMib));
        std::printf("%-14s shared objects started: ours %d, PyMOL %d\n", job.name, ourObjects, peerObjects);
        std::fflush(stdout);
    }
    fs::remove_all(folder);
    return 0;
}
