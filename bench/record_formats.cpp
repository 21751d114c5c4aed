// The chemistry-program formats beside Open Babel on the whole peer sets (the pubchem set and cdk2 of
// rdkit-data), both ways, for every format both read and write: Alchemy, MacroModel, Tinker XYZ, SYBYL Mol2,
// Gaussian input (which Open Babel only writes), GAMESS input and MOPAC input.
//   theirs -> ours  Open Babel writes each molecule of the sets as one file of the format (untimed); ours
//                   reads every file through the filter of the filter list into a record; the atoms
//                   (elements, positions within the format's precision) and, where the format has them,
//                   the bonds are compared with the molfile's.
//   ours -> theirs  ours writes each molecule (built from its molfile) through the filter; Open Babel reads
//                   the files back into one SD file, whose molecules are compared the same way.
// The read times of both sides are printed: ours over the files in memory, Open Babel's `obabel -i<format>
// <files> -onul` less the same command over one file (its start-up). Each side prints molecules read,
// agreeing and differing.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "chemcore/mkCoreInstall.h"
#include "compat/fs/Fs.h"
#include "compat/text/Text.h"
#include "fileio/FilterReadWrite.h"
#include "fileio/HVWFilter.h"
#include "forcefield/params/ParameterSet.h"
#include "forcefield/params/SubstructureTable.h"
#include "forcefield/perception/PerceptionInstall.h"
#include "forcefield/typing/ModelAtomTyping.h"
#include "hvutil/PeriodicTable.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/PartModel.h"
#include "model/containers/ViewableModel.h"
#include "model/records/ModelFileRecord.h"
#include "platform/FileIO.h"
#include "platform/TextLineReader.h"

namespace {

namespace fs = std::filesystem;

const char* const kSets[] = {"/usr/share/RDKit/Projects/DbCLI/testData/pubchem.200.sdf",
                             "/usr/share/RDKit/Contrib/Fastcluster/testdata/cdk2.sdf"};

struct Molecule {
    std::vector<std::string> symbols;
    std::vector<Point3D> positions;
    std::vector<std::array<int, 3>> bonds;  // 0-based atoms, order
};

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The molfiles of an SD text, each with its molecule.
std::vector<std::pair<std::string, Molecule>> Molfiles(const std::string& text) {
    std::vector<std::pair<std::string, Molecule>> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find("$$$$", at);
        if (end == std::string::npos) break;
        const std::string record = text.substr(at, end - at);
        at = text.find('\n', end);
        at = at == std::string::npos ? text.size() : at + 1;
        std::istringstream in(record);
        std::string line;
        for (int k = 0; k < 4 && std::getline(in, line); ++k) {}
        if (line.size() < 6) continue;
        Molecule m;
        const int atoms = std::atoi(line.substr(0, 3).c_str()), bonds = std::atoi(line.substr(3, 3).c_str());
        for (int i = 0; i < atoms && std::getline(in, line); ++i) {
            std::istringstream words(line);
            Point3D p;
            std::string symbol;
            words >> p.x >> p.y >> p.z >> symbol;
            m.symbols.push_back(symbol);
            m.positions.push_back(p);
        }
        for (int b = 0; b < bonds && std::getline(in, line); ++b)
            m.bonds.push_back({std::atoi(line.substr(0, 3).c_str()) - 1, std::atoi(line.substr(3, 3).c_str()) - 1,
                               std::atoi(line.substr(6, 3).c_str())});
        out.emplace_back(record, m);
    }
    return out;
}

// Whether the atoms (and with `bonds` the bonds, orders left aside) agree with the reference.
bool Agrees(const Molecule& reference, const std::vector<std::string>& symbols, const std::vector<Point3D>& positions,
            const std::vector<std::array<int, 3>>& bondList, double tolerance, bool bonds) {
    if (symbols != reference.symbols || positions.size() != reference.positions.size()) return false;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const Point3D d = positions[i] - reference.positions[i];
        if (std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) > tolerance) return false;
    }
    if (!bonds) return true;
    auto key = [](const std::vector<std::array<int, 3>>& list) {
        std::vector<std::pair<int, int>> pairs;
        for (const auto& b : list) pairs.emplace_back(std::min(b[0], b[1]), std::max(b[0], b[1]));
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    };
    return key(bondList) == key(reference.bonds);
}

HVWFilter* ListFilter(std::string_view className) {
    for (HVWFilter* f : *GetFilterList())
        if (className == f->GetClassName()) return f;
    return nullptr;
}

struct Format {
    const char* className;
    const char* babel;      // Open Babel's format name
    const char* extension;
    double tolerance;       // the format's precision, angstrom
    bool bonds;
    bool babelReads = true;  // Open Babel reads the format (its Gaussian input is write-only)
    const char* readBack = nullptr;  // Open Babel's name of the format ours writes, when it differs (a z-matrix)
};

// The same molecule up to a rigid motion: every interatomic distance within the tolerance (z-matrices place
// the atoms in a frame of their own).
bool AgreesByDistances(const Molecule& reference, const Molecule& m, double tolerance) {
    if (m.symbols != reference.symbols) return false;
    auto d = [](const Point3D& a, const Point3D& b) {
        const Point3D v = a - b;
        return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    };
    for (std::size_t i = 0; i < m.positions.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            if (std::fabs(d(m.positions[i], m.positions[j]) - d(reference.positions[i], reference.positions[j])) > tolerance)
                return false;
    return true;
}

} // namespace

// The first argument, when given, is the class name of the one filter to run.
int main(int argc, char** argv) {
    std::vector<std::pair<std::string, Molecule>> molecules;
    for (const char* set : kSets)
        for (auto& m : Molfiles(ReadAll(set))) molecules.push_back(std::move(m));
    if (molecules.empty() || std::system("command -v obabel >/dev/null 2>&1") != 0) {
        std::printf("record_formats: rdkit-data or Open Babel is not installed\n");
        return 0;
    }
    const std::string dataFolder = VERANTH_DATA_FOLDER;
    compat::fs::SetModuleFolderOverride(compat::text::FromUtf8(dataFolder.substr(0, dataFolder.rfind('/'))));
    CqvParamters::Initialize(dataFolder, true, CreateVrtParameters);
    mkInstallCore();
    InstallModelPerception();
    InstallModelAtomTyping();
    InitFilterModule();
    hv::gPeriodicTable->EnsureLoaded();

    const fs::path work = fs::temp_directory_path() / "veranth_bench_record_formats";
    fs::remove_all(work);
    fs::create_directories(work);
    std::string sdf;
    for (const auto& m : molecules) sdf += m.first + "$$$$\n";
    std::ofstream(work / "sets.sdf") << sdf;
    std::printf("record_formats: %zu molecules of the pubchem and cdk2 sets\n", molecules.size());

    const Format formats[] = {{"AlchemyFilter", "alc", "alc", 1e-3, true},     {"MacroModelFilter", "mmod", "mmod", 1e-4, true},
                              {"TinkerFilter(19)", "txyz", "txyz", 1e-4, true}, {"SYBYLMol2Filter", "mol2", "mol2", 1e-4, true},
                              {"GaussianFilter", "gjf", "gjf", 1e-4, false, false},   {"GamessFilter", "inp", "inp", 1e-4, false},
                              {"MOPACFilter", "mopcrt", "mop", 1e-3, false, true, "mopin"}};
    for (const Format& f : formats) {
        HVWFilter* filter = ListFilter(f.className);
        if (!filter || (argc > 1 && std::string(argv[1]) != f.className)) continue;
        const fs::path dir = work / f.babel;
        fs::create_directories(dir);
        // Theirs, one file per molecule (m1, m2, ...).
        const std::string write = "obabel -isdf '" + (work / "sets.sdf").string() + "' -o" + f.babel + " -O '" +
                                  (dir / "m").string() + "." + f.extension + "' -m >/dev/null 2>&1";
        std::system(write.c_str());
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < molecules.size(); ++i) texts.push_back(ReadAll((dir / ("m" + std::to_string(i + 1) + "." + f.extension)).string()));
        std::size_t read = 0, agree = 0;
        const double ours = bench::BestOf(2, [&] {
            read = agree = 0;
            for (std::size_t i = 0; i < texts.size(); ++i) {
                ModelFileRecord r;
                HVWMemIO io;
                io.BeginRead(texts[i]);
                ResetTextLineReader();
                if (filter->ReadRecord(r, *io.GetStorage()) != 0) continue;
                ++read;
                std::vector<std::array<int, 3>> bonds;
                for (std::int32_t b = 0; b < r.bondCount; ++b) bonds.push_back({r.bondAtoms1[b], r.bondAtoms2[b], 0});
                if (r.zMatrix.empty() && Agrees(molecules[i].second, r.symbols, r.positions, bonds, f.tolerance, f.bonds)) ++agree;
            }
        });
        const std::string first = (dir / ("m1." + std::string(f.extension))).string();
        const double start = bench::TimeCommand("obabel -i" + std::string(f.babel) + " '" + first + "' -onul >/dev/null 2>&1");
        const double all = !f.babelReads ? -1 : bench::TimeCommand("obabel -i" + std::string(f.babel) + " '" + dir.string() + "'/m*." + f.extension +
                                              " -onul >/dev/null 2>&1");
        std::printf("  %-18s theirs -> ours: %zu read, %zu agree of %zu; ours %.3f s, ", f.className, read, agree,
                    texts.size(), ours);
        if (all >= 0 && start >= 0)
            std::printf("Open Babel %.3f s\n", all - start);
        else
            std::printf("Open Babel's read not timed (it does not read the format, or failed)\n");

        // Ours, read back by Open Babel.
        if (!f.babelReads) continue;
        const fs::path back = work / (std::string(f.babel) + "_ours");
        fs::create_directories(back);
        std::size_t written = 0;
        for (std::size_t i = 0; i < molecules.size(); ++i) {
            HVWDocument document;
            if (NewPartModelForView(&document) != 0) continue;
            ModelFileRecord r;
            const Molecule& m = molecules[i].second;
            r.atomCount = static_cast<std::int32_t>(m.symbols.size());
            r.symbols = m.symbols;
            r.positions = m.positions;
            r.charges.assign(m.symbols.size(), 0);
            for (const auto& b : m.bonds) {
                r.bondAtoms1.push_back(b[0]);
                r.bondAtoms2.push_back(b[1]);
                r.bondOrders.push_back(static_cast<std::uint8_t>(b[2] == 4 ? 5 : b[2]));
            }
            r.bondCount = static_cast<std::int32_t>(m.bonds.size());
            ViewableModel& model = *document.GetModelHolder().model;
            BuildingOptions options = model.GetBuildingOptions();
            options.autoRectify = 0;
            std::string bytes;
            if (BuildModelFromRecord(model, options, r) == 0 && WriteDocumentToString(document, *filter, bytes) == 0) {
                std::ofstream(back / ("m" + std::to_string(i + 1) + "." + f.extension), std::ios::binary) << bytes;
                ++written;
            }
            document.Close();
        }
        std::size_t agreeBack = 0, readBack = 0;
        for (std::size_t i = 0; i < molecules.size(); ++i) {
            const fs::path file = back / ("m" + std::to_string(i + 1) + "." + f.extension);
            if (!fs::exists(file)) continue;
            const fs::path out = back / ("m" + std::to_string(i + 1) + ".sdf");
            std::system(("obabel -i" + std::string(f.readBack ? f.readBack : f.babel) + " '" + file.string() + "' -osdf -O '" + out.string() +
                         "' >/dev/null 2>&1").c_str());
            const auto parsed = Molfiles(ReadAll(out.string()));
            if (parsed.empty()) continue;
            ++readBack;
            const Molecule& m = parsed.front().second;
            if (f.readBack ? AgreesByDistances(molecules[i].second, m, f.tolerance)
                           : Agrees(molecules[i].second, m.symbols, m.positions, m.bonds, f.tolerance, f.bonds))
                ++agreeBack;
        }
        std::printf("  %-18s ours -> theirs: %zu written, %zu read by Open Babel, %zu agree\n", f.className, written, readBack,
                    agreeBack);
    }
    fs::remove_all(work);
    return 0;
}
