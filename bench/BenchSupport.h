// Small helpers shared by the benchmark programs: a wall clock, the best of timed rounds, a peer command
// timed as a whole, and one line of output per measurement so that every benchmark prints the same shape.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "hvutil/TextUtil.h"

namespace bench {

// Seconds since an arbitrary start, from a monotonic clock.
inline double Now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Processor seconds (user and system) used so far by this process (RUSAGE_SELF) or by its ended children
// (RUSAGE_CHILDREN).
inline double ProcessorSeconds(int who) {
    rusage usage{};
    getrusage(who, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_usec);
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A value of this process's status file, in KiB (VmRSS, VmHWM); -1 when missing.
inline long StatusKiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(key) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
    return -1;
}

// A text field of a set file and where it stands ("file:line").
struct ColumnEntry {
    std::string text, where;
};

// The first field of each line (after `skip` tab-separated fields, up to a blank) of a text file; '#' lines
// are notes.
inline std::vector<ColumnEntry> ReadColumn(const std::string& path, int skip) {
    std::vector<ColumnEntry> out;
    std::ifstream in(path);
    int lineNo = 0;
    for (std::string line; std::getline(in, line);) {
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string field;
        for (int k = 0; k <= skip; ++k)
            std::getline(fields, field, '\t');
        if (const auto blank = field.find(' '); blank != std::string::npos) field.resize(blank);
        if (!field.empty())
            out.push_back({field, path.substr(path.rfind('/') + 1) + ":" + std::to_string(lineNo)});
    }
    return out;
}

// The shortest of `rounds` timed calls of pass(), in seconds; prepare() runs before each call, untimed.
template <class Prepare, class Pass> double BestOf(int rounds, Prepare&& prepare, Pass&& pass) {
    double best = -1;
    for (int round = 0; round < rounds; ++round) {
        prepare();
        const double start = Now();
        pass();
        const double elapsed = Now() - start;
        if (best < 0 || elapsed < best) best = elapsed;
    }
    return best;
}

template <class Pass> double BestOf(int rounds, Pass&& pass) {
    return BestOf(
        rounds, [] {}, pass);
}

// Runs a shell command given by the benchmark itself (never from input) and returns its wall time in
// seconds, or a negative value when it could not run or failed.
inline double TimeCommand(const std::string& command) {
    const double start = Now();
    const int rc = std::system(command.c_str());
    const double elapsed = Now() - start;
    return rc == 0 ? elapsed : -1.0;
}

// The blank-separated words of one line.
inline std::vector<std::string> LineWords(const char* line) {
    std::vector<std::string> words;
    std::string word;
    for (const char* c = line; *c; ++c) {
        if (*c == ' ' || *c == '\t' || *c == '\n' || *c == '\r') {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += *c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// `script` written to a fresh file of the temporary folder with the suffix ".py"; its path, or empty.
inline std::string ScratchScript(const std::string& script) {
    char path[] = "/tmp/veranth-bench-XXXXXX.py";
    const int fd = mkstemps(path, 3);
    if (fd < 0) return {};
    FILE* f = fdopen(fd, "w");
    if (!f) {
        close(fd);
        std::remove(path);
        return {};
    }
    std::fputs(script.c_str(), f);
    std::fclose(f);
    return path;
}

// Runs a Python script of the benchmark itself (never from input) with Debian's /usr/bin/python3 (where
// RDKit lives), with the benchmark's own `arguments` (never input), and returns the blank-separated words of
// its first output line; empty when the peer could not run or failed.
inline std::vector<std::string> PeerPythonLine(const std::string& script, const std::string& arguments = "") {
    const std::string path = ScratchScript(script);
    if (path.empty()) return {};
    FILE* pipe =
        popen((std::string("/usr/bin/python3 ") + path + " " + arguments + " 2>/dev/null").c_str(), "r");
    std::vector<std::string> words;
    if (pipe) {
        char line[4096] = {};
        const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
        if (pclose(pipe) == 0 && read) words = LineWords(line);
    }
    std::remove(path.c_str());
    return words;
}

// Runs a PyMOL script of the benchmark itself in PyMOL's own program with its window on a virtual X server
// (xvfb-run), where PyMOL draws through OpenGL (Mesa's llvmpipe on the processor, the renderer ours uses)
// instead of ray tracing as it does without a window. The script leaves its values in the string `result`;
// the words of that string, or empty when the peer could not run (no xvfb-run, no pymol) or failed.
inline std::vector<std::string> PeerPyMolWindowLine(const std::string& script) {
    char out[] = "/tmp/veranth-bench-XXXXXX.txt";
    const int fd = mkstemps(out, 4);
    if (fd < 0) return {};
    close(fd);
    const std::string path =
        ScratchScript(script + "\nwith open('" + out + "', 'w') as f:\n    f.write(result)\ncmd.quit()\n");
    std::vector<std::string> words;
    if (!path.empty() &&
        std::system(("xvfb-run -a /usr/bin/python3 -m pymol -q " + path + " > /dev/null 2>&1").c_str()) ==
            0) {
        std::ifstream in(out);
        std::string line;
        if (std::getline(in, line)) words = LineWords(line.c_str());
    }
    if (!path.empty()) std::remove(path.c_str());
    std::remove(out);
    return words;
}

// The same for a script that prints one line of values: its words read in order into `values`; false when
// the peer could not run or the line holds other than exactly those values.
template <class... Values> bool ScanWords(const std::vector<std::string>& words, Values&... values) {
    if (words.size() != sizeof...(Values)) return false;
    std::size_t next = 0;
    return (hv::ScanStrict(words[next++], values) && ...);
}

template <class... Values>
bool PeerPythonValuesWith(const std::string& script, const std::string& arguments, Values&... values) {
    return ScanWords(PeerPythonLine(script, arguments), values...);
}

template <class... Values> bool PeerPythonValues(const std::string& script, Values&... values) {
    return PeerPythonValuesWith(script, "", values...);
}

// The same for a PyMOL script run with its window (PeerPyMolWindowLine).
template <class... Values> bool PeerPyMolWindowValues(const std::string& script, Values&... values) {
    return ScanWords(PeerPyMolWindowLine(script), values...);
}

// The same for a script that prints "<count> <seconds>": the seconds, or a negative value when the peer
// could not run.
inline double PeerPythonSeconds(const std::string& script, int& count) {
    double seconds = -1;
    return PeerPythonValues(script, count, seconds) ? seconds : -1;
}

// A file that a peer's script of the benchmark itself writes once into the temporary folder under `name`
// (the script gets `input` and the file's path as its two arguments); its path, or empty when it cannot be
// written.
inline std::string PeerWrittenFile(const std::string& name, const std::string& script,
                                   const std::string& input) {
    const std::filesystem::path path = std::filesystem::temp_directory_path() / name;
    if (std::filesystem::exists(path)) return path.string();
    const std::filesystem::path scriptPath = std::filesystem::temp_directory_path() / (name + ".py");
    std::ofstream(scriptPath) << script;
    const std::string command =
        "/usr/bin/python3 '" + scriptPath.string() + "' '" + input + "' '" + path.string() + "'";
    if (std::system(command.c_str()) != 0) return {};
    return path.string();
}

// The SD file of the NCI SMILES file of rdkit-data (2D coordinates, the SMILES as a data item), written
// once by RDKit into the temporary folder; empty when it cannot be written.
inline std::string NciSdFile() {
    return PeerWrittenFile("veranth_bench_nci5k.sdf",
                           "import sys\nfrom rdkit import Chem, RDLogger\nfrom rdkit.Chem import "
                           "AllChem\nRDLogger.DisableLog('rdApp.*')\n"
                           "w = Chem.SDWriter(sys.argv[2])\n"
                           "for line in open(sys.argv[1]):\n"
                           "    parts = line.split()\n"
                           "    m = Chem.MolFromSmiles(parts[0]) if parts else None\n"
                           "    if m is None: continue\n"
                           "    AllChem.Compute2DCoords(m)\n"
                           "    m.SetProp('_Name', parts[1] if len(parts) > 1 else '')\n"
                           "    m.SetProp('SMILES', parts[0])\n"
                           "    w.write(m)\n"
                           "w.close()\n",
                           "/usr/share/RDKit/Data/NCI/first_5K.smi");
}

// The best times of two sides doing the same work, measured in `rounds` rounds whose order alternates
// (ours first, then the peer first, ...), so that neither side always runs on a warmer machine. Each pass
// returns its seconds, negative when it could not run; a side that never ran keeps a negative best.
template <class Ours, class Peer>
void Alternate(int rounds, Ours&& ours, Peer&& peer, double& ourBest, double& peerBest) {
    ourBest = peerBest = -1;
    auto keep = [](double& best, double seconds) {
        if (seconds >= 0 && (best < 0 || seconds < best)) best = seconds;
    };
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            keep(ourBest, ours());
            keep(peerBest, peer());
        } else {
            keep(peerBest, peer());
            keep(ourBest, ours());
        }
    }
}

// The seconds of one call of pass().
template <class Pass> double TimeOf(Pass&& pass) {
    const double start = Now();
    pass();
    return Now() - start;
}

// Reads a peer's line of (seconds, count) pairs, one pair per job, keeping each job's best seconds (a
// negative best: none yet) and its count; false, with nothing kept, when the line holds anything else.
inline bool KeepBestPairs(const std::vector<std::string>& words, std::vector<double>& best,
                          std::vector<std::int64_t>& counts) {
    if (words.size() != 2 * best.size() || counts.size() != best.size()) return false;
    std::vector<double> seconds(best.size());
    std::vector<std::int64_t> read(best.size());
    for (std::size_t i = 0; i < best.size(); ++i)
        if (!hv::ScanStrict(words[2 * i], seconds[i]) || !hv::ScanStrict(words[2 * i + 1], read[i]))
            return false;
    for (std::size_t i = 0; i < best.size(); ++i) {
        if (best[i] < 0 || seconds[i] < best[i]) best[i] = seconds[i];
        counts[i] = read[i];
    }
    return true;
}

// Runs `rounds` rounds of both sides, ours first in even rounds and the peer first in odd ones.
template <class Ours, class Peer> void Alternate(int rounds, Ours&& ours, Peer&& peer) {
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            ours();
            peer();
        } else {
            peer();
            ours();
        }
    }
}

// The end of a peer script whose loop (body indented four spaces) has molecule `m` and its clock started at
// `t`: RDKit kekulises m, and the seconds and the double bonds placed (-1 where it gives up) join `words`,
// which the script prints as one line after the loop.
inline const char* const kRdkitKekulizeTail = R"(    try:
        Chem.Kekulize(m, clearAromaticFlags=True)
        ok = True
    except Exception:
        ok = False
    elapsed = time.perf_counter() - t
    doubles = sum(1 for b in m.GetBonds() if b.GetBondType() == Chem.BondType.DOUBLE) if ok else -1
    words += ['%.6f' % elapsed, str(doubles)]
print(' '.join(words))
)";

// Prints "label: ours X s, peer Y s (name), ratio R"; a missing peer figure (negative) prints as such.
inline void Report(const char* label, double ours, double peer, const char* peerName) {
    if (peer > 0)
        std::printf("%-40s ours %10.4f s   %-18s %10.4f s   ratio %.2f\n", label, ours, peerName, peer,
                    ours / peer);
    else
        std::printf("%-40s ours %10.4f s   %-18s (not available)\n", label, ours, peerName);
    std::fflush(stdout);
}

} // namespace bench
