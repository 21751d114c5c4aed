// The chemistry-program formats beside Open Babel on the whole peer sets (the pubchem set and cdk2 of
// rdkit-data), both ways, for every format both read and write: Alchemy, MacroModel, Tinker XYZ, SYBYL Mol2,
// Gaussian input (which Open Babel only writes, Cartesian and as a z-matrix), GAMESS input and MOPAC input.
//   theirs -> ours  Open Babel writes each molecule of the sets as one file of the format (untimed); ours
//                   reads every file through the filter of the filter list into a record; the atoms
//                   (elements, positions within the format's precision) and, where the format has them,
//                   the bonds are compared with the molfile's; a z-matrix is placed by building the model
//                   and compared by its interatomic distances.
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
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "compat/fs/Fs.h"
#include "compat/text/Text.h"
#include "fileio/FilterReadWrite.h"
#include "fileio/HVWFilter.h"
#include "forcefield/library/SubstructureTable.h"
#include "forcefield/perception/PerceptionInstall.h"
#include "forcefield/typing/ModelAtomTyping.h"
#include "hvutil/PeriodicTable.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/PartModel.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "model/records/ModelFileRecord.h"
#include "parameters/ParameterSet.h"
#include "platform/ErrorCodes.h"
#include "platform/FileIO.h"
#include "platform/TextLineReader.h"

namespace {

namespace fs = std::filesystem;

const char* const kSets[] = {"/usr/share/RDKit/Projects/DbCLI/testData/pubchem.200.sdf",
                             "/usr/share/RDKit/Contrib/Fastcluster/testdata/cdk2.sdf"};

struct Molecule {
    std::vector<std::string> symbols;
    std::vector<Point3D> positions;
    std::vector<std::array<int, 3>> bonds; // 0-based atoms, order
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
        for (int k = 0; k < 4 && std::getline(in, line); ++k) {
        }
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
            m.bonds.push_back({std::atoi(line.substr(0, 3).c_str()) - 1,
                               std::atoi(line.substr(3, 3).c_str()) - 1,
                               std::atoi(line.substr(6, 3).c_str())});
        out.emplace_back(record, m);
    }
    return out;
}

// Why the atoms (and with `bonds` the bonds, orders left aside) differ from the reference; empty when they
// agree.
std::string Difference(const Molecule& reference, const std::vector<std::string>& symbols,
                       const std::vector<Point3D>& positions, const std::vector<std::array<int, 3>>& bondList,
                       double tolerance, bool bonds) {
    char text[256];
    if (symbols.size() != reference.symbols.size() || positions.size() != reference.positions.size()) {
        std::snprintf(text, sizeof text, "%zu atoms (%zu positions) for %zu", symbols.size(),
                      positions.size(), reference.symbols.size());
        return text;
    }
    for (std::size_t i = 0; i < symbols.size(); ++i)
        if (symbols[i] != reference.symbols[i]) {
            std::snprintf(text, sizeof text, "atom %zu is %s for %s", i + 1, symbols[i].c_str(),
                          reference.symbols[i].c_str());
            return text;
        }
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const Point3D d = positions[i] - reference.positions[i];
        const double off = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        if (off > tolerance) {
            std::snprintf(text, sizeof text, "atom %zu (%s) %.6f A off", i + 1, symbols[i].c_str(), off);
            return text;
        }
    }
    if (!bonds) return {};
    auto key = [](const std::vector<std::array<int, 3>>& list) {
        std::vector<std::pair<int, int>> pairs;
        for (const auto& b : list)
            pairs.emplace_back(std::min(b[0], b[1]), std::max(b[0], b[1]));
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    };
    const auto ours = key(bondList), theirs = key(reference.bonds);
    if (ours == theirs) return {};
    std::vector<std::pair<int, int>> missing, extra;
    std::set_difference(theirs.begin(), theirs.end(), ours.begin(), ours.end(), std::back_inserter(missing));
    std::set_difference(ours.begin(), ours.end(), theirs.begin(), theirs.end(), std::back_inserter(extra));
    std::string out =
        std::to_string(missing.size()) + " bonds missing, " + std::to_string(extra.size()) + " extra";
    for (const auto& [u, v] : missing)
        out += " -" + std::to_string(u + 1) + "-" + std::to_string(v + 1);
    for (const auto& [u, v] : extra)
        out += " +" + std::to_string(u + 1) + "-" + std::to_string(v + 1);
    return out;
}

HVWFilter* ListFilter(std::string_view className) {
    for (HVWFilter* f : *GetFilterList())
        if (className == f->GetClassName()) return f;
    return nullptr;
}

struct Format {
    const char* className;
    const char* babel; // Open Babel's format name
    const char* extension;
    double tolerance; // the format's precision, angstrom
    bool bonds;
    // Open Babel reads our files of the format (its Gaussian input is write-only, and its Gaussian z-matrix
    // reader does not take the Cartesian lines we write)
    bool babelReads = true;
    const char* readBack =
        nullptr; // Open Babel's name of the format ours writes, when it differs (a z-matrix)
};

// The same molecule up to a rigid motion: every interatomic distance within the tolerance (z-matrices place
// the atoms in a frame of their own). Empty when they agree, else the worst pair.
std::string DifferenceByDistances(const Molecule& reference, const Molecule& m, double tolerance) {
    if (m.symbols != reference.symbols)
        return Difference(reference, m.symbols, reference.positions, {}, tolerance, false);
    auto d = [](const Point3D& a, const Point3D& b) {
        const Point3D v = a - b;
        return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    };
    double worst = 0;
    std::size_t wi = 0, wj = 0;
    for (std::size_t i = 0; i < m.positions.size(); ++i)
        for (std::size_t j = 0; j < i; ++j) {
            const double off = std::fabs(d(m.positions[i], m.positions[j]) -
                                         d(reference.positions[i], reference.positions[j]));
            if (off > worst) worst = off, wi = i, wj = j;
        }
    if (worst <= tolerance) return {};
    char text[160];
    std::snprintf(text, sizeof text, "distance %zu-%zu (%s-%s) %.6f A off", wj + 1, wi + 1,
                  m.symbols[wj].c_str(), m.symbols[wi].c_str(), worst);
    return text;
}

} // namespace

// Arguments: [-v] [class name]: the one filter to run; -v lists every molecule that fails or differs with the
// reason, and keeps the files in the work folder.
int main(int argc, char** argv) {
    bool verbose = false;
    std::string only;
    for (int a = 1; a < argc; ++a)
        (std::string(argv[a]) == "-v" ? verbose = true, std::string() : only = argv[a]);
    std::vector<std::pair<std::string, Molecule>> molecules;
    for (const char* set : kSets)
        for (auto& m : Molfiles(ReadAll(set)))
            molecules.push_back(std::move(m));
    if (molecules.empty() || std::system("command -v obabel >/dev/null 2>&1") != 0) {
        std::printf("record_formats: rdkit-data or Open Babel is not installed\n");
        return 0;
    }
    const std::string dataFolder = VERANTH_DATA_FOLDER;
    compat::fs::SetModuleFolderOverride(compat::text::FromUtf8(dataFolder.substr(0, dataFolder.rfind('/'))));
    CqvParamters::Initialize(dataFolder, true, CreateVrtParameters);
    InstallModelPerception();
    InstallModelAtomTyping();
    InitFilterModule();
    hv::gPeriodicTable->EnsureLoaded();

    const fs::path work = fs::temp_directory_path() / "veranth_bench_record_formats";
    fs::remove_all(work);
    fs::create_directories(work);
    std::string sdf;
    for (const auto& m : molecules)
        sdf += m.first + "$$$$\n";
    std::ofstream(work / "sets.sdf") << sdf;
    std::printf("record_formats: %zu molecules of the pubchem and cdk2 sets\n", molecules.size());

    const Format formats[] = {{"AlchemyFilter", "alc", "alc", 1e-3, true},
                              {"MacroModelFilter", "mmod", "mmod", 1e-4, true},
                              {"TinkerFilter(19)", "txyz", "txyz", 1e-4, true},
                              {"SYBYLMol2Filter", "mol2", "mol2", 1e-4, true},
                              {"GaussianFilter", "gjf", "gjf", 1e-4, false, false},
                              {"GaussianFilter", "gzmat", "gjc", 0.03, false, false},
                              {"GamessFilter", "inp", "inp", 1e-4, false},
                              {"MOPACFilter", "mopcrt", "mop", 1e-3, false, true, "mopin"}};
    for (const Format& f : formats) {
        HVWFilter* filter = ListFilter(f.className);
        if (!filter || (!only.empty() && only != f.className)) continue;
        const fs::path dir = work / f.babel;
        fs::create_directories(dir);
        // Theirs, one file per molecule (m1, m2, ...).
        const std::string write = "obabel -isdf '" + (work / "sets.sdf").string() + "' -o" + f.babel +
                                  " -O '" + (dir / "m").string() + "." + f.extension + "' -m >/dev/null 2>&1";
        std::system(write.c_str());
        std::vector<std::string> texts;
        for (std::size_t i = 0; i < molecules.size(); ++i)
            texts.push_back(ReadAll((dir / ("m" + std::to_string(i + 1) + "." + f.extension)).string()));
        std::size_t read = 0, agree = 0;
        const double ours = bench::BestOf(2, [&] {
            read = 0;
            for (const std::string& text : texts) {
                ModelFileRecord r;
                HVWMemIO io;
                io.BeginRead(text);
                ResetTextLineReader();
                if (filter->ReadRecord(r, *io.GetStorage()) == 0) ++read;
            }
        });
        // Agreement, untimed: a z-matrix is placed by building the model, and compared by its distances.
        for (std::size_t i = 0; i < texts.size(); ++i) {
            ModelFileRecord r;
            HVWMemIO io;
            io.BeginRead(texts[i]);
            ResetTextLineReader();
            std::string why;
            if (filter->ReadRecord(r, *io.GetStorage()) != 0) {
                why = "not read: " + GetStoredError().text;
            } else if (!r.zMatrix.empty()) {
                HVWDocument document;
                Molecule placed;
                if (NewPartModelForView(&document) == 0) {
                    ViewableModel& model = *document.GetModelHolder().model;
                    BuildingOptions options = model.GetBuildingOptions();
                    options.autoRectify = 0;
                    if (BuildModelFromRecord(model, options, r) == 0)
                        for (const Atom* a : model.GetAtoms()) {
                            placed.symbols.push_back(a->GetSymbol());
                            placed.positions.push_back(a->GetXYZ());
                        }
                    document.Close();
                }
                why = placed.symbols.empty()
                          ? "its z-matrix builds no model"
                          : DifferenceByDistances(molecules[i].second, placed, f.tolerance);
            } else {
                std::vector<std::array<int, 3>> bonds;
                for (std::int32_t b = 0; b < r.bondCount; ++b)
                    bonds.push_back({r.bondAtoms1[b], r.bondAtoms2[b], 0});
                why = Difference(molecules[i].second, r.symbols, r.positions, bonds, f.tolerance, f.bonds);
            }
            if (why.empty())
                ++agree;
            else if (verbose)
                std::printf("    theirs -> ours m%zu: %s\n", i + 1, why.c_str());
        }
        const std::string first = (dir / ("m1." + std::string(f.extension))).string();
        const double start =
            bench::TimeCommand("obabel -i" + std::string(f.babel) + " '" + first + "' -onul >/dev/null 2>&1");
        const double all = !f.babelReads
                               ? -1
                               : bench::TimeCommand("obabel -i" + std::string(f.babel) + " '" + dir.string() +
                                                    "'/m*." + f.extension + " -onul >/dev/null 2>&1");
        std::printf("  %-18s theirs -> ours: %zu read, %zu agree of %zu; ours %.3f s, ", f.className, read,
                    agree, texts.size(), ours);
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
            if (BuildModelFromRecord(model, options, r) == 0 &&
                WriteDocumentToString(document, *filter, bytes) == 0) {
                std::ofstream(back / ("m" + std::to_string(i + 1) + "." + f.extension), std::ios::binary)
                    << bytes;
                ++written;
            }
            document.Close();
        }
        std::size_t agreeBack = 0, readBack = 0;
        for (std::size_t i = 0; i < molecules.size(); ++i) {
            const fs::path file = back / ("m" + std::to_string(i + 1) + "." + f.extension);
            if (!fs::exists(file)) continue;
            const fs::path out = back / ("m" + std::to_string(i + 1) + ".sdf");
            std::system(("obabel -i" + std::string(f.readBack ? f.readBack : f.babel) + " '" + file.string() +
                         "' -osdf -O '" + out.string() + "' >/dev/null 2>&1")
                            .c_str());
            const auto parsed = Molfiles(ReadAll(out.string()));
            if (parsed.empty()) {
                if (verbose) std::printf("    ours -> theirs m%zu: not read\n", i + 1);
                continue;
            }
            ++readBack;
            const Molecule& m = parsed.front().second;
            const std::string why = f.readBack ? DifferenceByDistances(molecules[i].second, m, f.tolerance)
                                               : Difference(molecules[i].second, m.symbols, m.positions,
                                                            m.bonds, f.tolerance, f.bonds);
            if (why.empty())
                ++agreeBack;
            else if (verbose)
                std::printf("    ours -> theirs m%zu: %s\n", i + 1, why.c_str());
        }
        std::printf("  %-18s ours -> theirs: %zu written, %zu read by Open Babel, %zu agree\n", f.className,
                    written, readBack, agreeBack);
    }
    if (verbose)
        std::printf("record_formats: the files are kept in %s\n", work.string().c_str());
    else
        fs::remove_all(work);
    return 0;
}
