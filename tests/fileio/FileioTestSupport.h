// Shared pieces of the file-layer tests: a document, the caffeine reference, model snapshots to compare.
#pragma once

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "compat/text/Text.h"
#include "fileio/HVWFilter.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/ViewableModel.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "platform/FileIO.h"
#include "tests/support/FileBytes.h"

namespace fileiotest {

inline std::string DataPath(const std::string& name) {
    return std::string(VERANTH_TEST_DATA) + "/" + name;
}
inline std::string SamplePath(const std::string& name) {
    return std::string(VERANTH_TEST_DATA) + "/../../samples/" + name;
}

inline std::string ReadFile(const std::string& path) {
    return ReadFileBytes(path);
}

// The filter's file roads on a path, as the control's open and save commands use them.
inline ErrCode OpenFileWith(HVWFilter& filter, HVWDocument& document, const std::string& path) {
    HVWFileInfo file;
    if (ErrCode err = file.SetPath(kFileTypeText, compat::text::FromUtf8(path))) return err;
    return filter.OpenFile(document, file);
}
inline ErrCode SaveFileWith(HVWFilter& filter, HVWDocument& document, const std::string& path) {
    HVWFileInfo file, name;
    file.SetPath(kFileTypeText, compat::text::FromUtf8(path));
    name.SetPath(kFileTypeText, compat::text::FromUtf8(path));
    return filter.SaveDocumentToFileDefault(document, file, name, {});
}

// "symbol x y z" of every atom to 3 decimals, sorted: the structure independent of atom order.
inline std::vector<std::string> SortedPositions(const ViewableModel& model) {
    std::vector<std::string> out;
    for (const Atom* a : model.GetAtoms()) {
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "%s %.3f %.3f %.3f", a->GetSymbol().c_str(), a->GetXYZ().x,
                      a->GetXYZ().y, a->GetXYZ().z);
        out.push_back(buffer);
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct RefAtom {
    std::string symbol;
    int charge;
    double x, y, z;
};
struct RefBond {
    int a, b, order;
};
struct Reference {
    std::vector<RefAtom> atoms;
    std::vector<RefBond> bonds;
};

// tests/data/caffeine_rdkit.tsv.
inline Reference Caffeine() {
    Reference r;
    std::ifstream in(DataPath("caffeine_rdkit.tsv"));
    std::string line, section;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "atoms" || first == "bonds") {
            section = first;
            continue;
        }
        if (section == "atoms") {
            RefAtom a;
            words >> a.symbol >> a.charge >> a.x >> a.y >> a.z;
            r.atoms.push_back(a);
        } else {
            RefBond b{std::stoi(first) - 1, 0, 0};
            words >> b.b >> b.order;
            --b.b;
            r.bonds.push_back(b);
        }
    }
    return r;
}

class TestDocument : public HVWDocument {};

// Everything a reader puts into a model that a re-read must give back.
struct Snapshot {
    std::vector<std::string> symbols;
    std::vector<int> serials;
    std::vector<double> coords;
    std::vector<double> charges;
    std::vector<std::vector<int>> bonds; // atom1, atom2, stored order, type code
    std::vector<std::vector<int>> display;
    bool operator==(const Snapshot&) const = default;
};

inline Snapshot Take(const ViewableModel& model) {
    Snapshot s;
    for (const Atom* a : model.GetAtoms()) {
        s.symbols.push_back(a->GetSymbol());
        s.serials.push_back(a->GetSerialNumber());
        for (double c : {a->GetXYZ().x, a->GetXYZ().y, a->GetXYZ().z})
            s.coords.push_back(c);
        s.charges.push_back(a->GetPartialCharge());
        const ModelDisplayProperties& d = const_cast<Atom*>(a)->GetDisplayProperties();
        s.display.push_back({d.visibility, d.symbolLabel, d.serialLabel, d.atomDots, d.atomSpheres,
                             d.colorApplied, d.color.red, d.color.green, d.color.blue});
    }
    for (const Bond* b : model.GetBonds())
        s.bonds.push_back({b->GetFirstAtom()->GetIndex(), b->GetSecondAtom()->GetIndex(), b->GetStoredOrder(),
                           b->GetBondType()});
    return s;
}

// Opens bytes through a filter into the document, as a file of that name would be.
inline ErrCode OpenBytes(HVWFilter& filter, HVWDocument& document, const std::string& bytes,
                         const std::string& name = "caffeine.vrt") {
    HVWMemIO io;
    io.BeginRead(bytes);
    io.GetStorage()->name = name;
    return filter.OpenStream(document, *io.GetStorage());
}

} // namespace fileiotest

#include <cstdio>
#include <unistd.h>

namespace fileiotest {

// Runs a peer program with `input` on its standard input (through a scratch file) and collects its standard
// output; false when the program cannot be run or exits with an error.
inline bool RunPeer(const std::string& command, const std::string& input, std::string& output) {
    char path[] = "/tmp/veranth-peer-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) return false;
    if (::write(fd, input.data(), input.size()) != static_cast<ssize_t>(input.size())) {
        ::close(fd);
        ::unlink(path);
        return false;
    }
    ::close(fd);
    const std::string full = command + " < " + path + " 2>/dev/null";
    std::FILE* pipe = ::popen(full.c_str(), "r");
    if (!pipe) {
        ::unlink(path);
        return false;
    }
    output.clear();
    char buffer[4096];
    std::size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int status = ::pclose(pipe);
    ::unlink(path);
    return status == 0;
}

// A Python 3 script for Debian's interpreter; false (the test skips) when the interpreter or a module the
// script imports is missing.
inline bool RunPython(const std::string& script, const std::string& input, std::string& output) {
    char path[] = "/tmp/veranth-peer-py-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) return false;
    const bool ok = ::write(fd, script.data(), script.size()) == static_cast<ssize_t>(script.size());
    ::close(fd);
    const bool ran = ok && RunPeer(std::string("/usr/bin/python3 ") + path, input, output);
    ::unlink(path);
    return ran;
}

// While it lives, no file of the process grows beyond `bytes`: a write past it fails as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
};

// A file that does not read, opened into a document holding the model of `good`, leaves that model as it was.
inline void ExpectFailedOpenLeavesTheModel(HVWFilter& filter, const std::string& good,
                                           const std::string& bad) {
    HVWDocument loaded;
    ASSERT_EQ(OpenFileWith(filter, loaded, good), 0);
    const std::vector<std::string> before = SortedPositions(*loaded.GetModelHolder().model);
    EXPECT_NE(OpenFileWith(filter, loaded, bad), 0);
    EXPECT_EQ(SortedPositions(*loaded.GetModelHolder().model), before) << "a model there is left as it was";
    loaded.Close();
}

// Saves that cannot be written, onto a full disk and onto a folder's path, fail and leave the target as it
// was, with no file beside it in `folder` (empty before).
inline void ExpectFailedSavesLeaveTheTarget(HVWFilter& filter, HVWDocument& document,
                                            const std::string& folder, const std::string& name) {
    const std::string target = folder + "/" + name;
    std::ofstream(target) << "old contents";
    {
        FileSizeLimit full(64);
        EXPECT_NE(SaveFileWith(filter, document, target), 0) << "a full disk";
    }
    EXPECT_EQ(ReadFile(target), "old contents");
    std::size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files += entry.is_regular_file();
    EXPECT_EQ(files, 1u) << "no file left beside the target";
    std::filesystem::remove(target);
    std::filesystem::create_directory(target);
    EXPECT_NE(SaveFileWith(filter, document, target), 0) << "a folder in the target's place";
    EXPECT_TRUE(std::filesystem::is_directory(target));
    std::filesystem::remove(target);
}

} // namespace fileiotest
