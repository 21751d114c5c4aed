// Opening chemists' files into models through the filters, beside RDKit and Open Babel:
//   SD set      the NCI SMILES file of rdkit-data written once by RDKit as an SD file with hydrogens and 3D
//               coordinates (ETKDGv3, into the temporary folder); ours opens it with the SD filter into one
//               model (a group per record); RDKit reads it with SDMolSupplier (sanitised, hydrogens kept);
//               Open Babel reads it (obabel -isdf ... -onul: the molfile into its molecule, with the stereo
//               perceived from the coordinates; rings and aromaticity wait until asked for), and reads it
//               asked for each molecule's aromatic bonds (--append abonds: rings and aromaticity perceived
//               as ours and RDKit's reading do). Ours: the molfile into a core molecule, rings, aromaticity
//               and valences perceived, atoms typed, the atoms and bonds made in the model, fragments and
//               a group per record with its data items; no 3D step on any side. Ours opens the file from
//               disk as the control does, the peers read theirs.
//   SMILES set  the same SMILES, each opened by the SMILES filter into a fresh model, which makes it 3D with
//               hydrogens (the 2D-to-3D conversion the control does); RDKit reads each, adds hydrogens and
//               embeds it (ETKDGv3); Open Babel runs obabel -ismi ... -h --gen3d -onul.
// Open Babel runs as a command on one OpenMP thread, timed less the same command over an empty file (its
// start-up); RDKit's passes are timed inside Python, without its start-up. Each side gets wall time and
// processor time (user and system; on a loaded machine the wall time also holds the time others took the
// processor). The sides take turns in a rotating order round by round, and each prints what it did:
// molecules read, atoms, failures. The first argument, when given, is the number of molecules (default: the
// whole file); a second, "sd" or "smiles", runs that set alone; a third, "ours", runs our side alone (for
// profiling). VERANTH_BENCH_ROUNDS gives more rounds, for steadier figures on a loaded machine.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "BenchSupport.h"
#include "compat/text/Text.h"
#include "compat/ui/HeadlessBackend.h"
#include "fileio/filters/SDFilter.h"
#include "fileio/filters/SMILESFilter.h"
#include "forcefield/convert/StructureConversionInstall.h"
#include "forcefield/library/SubstructureTable.h"
#include "forcefield/perception/PerceptionInstall.h"
#include "forcefield/typing/ModelAtomTyping.h"
#include "formats/FormatCoreHooks.h"
#include "hvutil/PeriodicTable.h"
#include "model/containers/ViewableModel.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/ModelGroup.h"
#include "parameters/ParameterSet.h"
#include "platform/FileIO.h"

namespace {

const char* kSmiles = "/usr/share/RDKit/Data/NCI/first_5K.smi";
constexpr int kRounds = 2; // VERANTH_BENCH_ROUNDS sets another count (1 to 20)

struct Tally {
    double processor = -1; // seconds of processor time of the pass; -1: not measured
    std::int64_t molecules = 0, atoms = -1, failures = 0;
    std::int64_t notFlat =
        -1; // molecules whose atoms do not all lie in one plane z = constant; -1: not looked at
};

void Print(const char* side, const Tally& t) {
    std::printf("  %-34s %lld molecules, ", side, static_cast<long long>(t.molecules));
    if (t.atoms >= 0)
        std::printf("%lld atoms, ", static_cast<long long>(t.atoms));
    else
        std::printf("atoms not reported, ");
    std::printf("%lld failures", static_cast<long long>(t.failures));
    if (t.notFlat >= 0) std::printf(", %lld of them not flat", static_cast<long long>(t.notFlat));
    std::printf("\n");
}

// The SD file of the first `count` SMILES with hydrogens and 3D coordinates, written once by RDKit; empty
// when it cannot be written.
std::string NciSd3D(const std::string& smiles, int count) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("veranth_bench_nci3d_" + std::to_string(count) + ".sdf");
    if (std::filesystem::exists(path)) return path.string();
    const std::string script = "import sys\nfrom rdkit import Chem, RDLogger\nfrom rdkit.Chem import "
                               "AllChem\nRDLogger.DisableLog('rdApp.*')\n"
                               "w = Chem.SDWriter(sys.argv[2] + '.part')\n"
                               "for line in open(sys.argv[1]).readlines()[:int(sys.argv[3])]:\n"
                               "    parts = line.split()\n"
                               "    m = Chem.MolFromSmiles(parts[0]) if parts else None\n"
                               "    if m is None: continue\n"
                               "    m = Chem.AddHs(m)\n"
                               "    p = AllChem.ETKDGv3(); p.randomSeed = 42\n"
                               "    try:\n"
                               "        if AllChem.EmbedMolecule(m, p) != 0: continue\n"
                               "    except RuntimeError: continue\n"
                               "    m.SetProp('_Name', parts[1] if len(parts) > 1 else '')\n"
                               "    w.write(m)\n"
                               "w.close()\n"
                               "import os\nos.rename(sys.argv[2] + '.part', sys.argv[2])\n";
    const std::filesystem::path scriptPath =
        std::filesystem::temp_directory_path() / "veranth_bench_nci3d.py";
    std::ofstream(scriptPath) << script;
    const std::string command = "/usr/bin/python3 '" + scriptPath.string() + "' '" + smiles + "' '" +
                                path.string() + "' " + std::to_string(count);
    if (std::system(command.c_str()) != 0) return {};
    return path.string();
}

// A fresh model as the control opens files into: hydrogens added where missing.
std::unique_ptr<ViewableModel> FreshModel() {
    auto model = std::make_unique<ViewableModel>();
    model->GetBuildingOptionsRecord().autoRectify = true;
    return model;
}

// The wall seconds of the pass, its processor seconds into `processor`.
template <class Pass> double Measure(Pass&& pass, double& processor) {
    const double before = bench::ProcessorSeconds(RUSAGE_SELF);
    const double seconds = bench::TimeOf(pass);
    processor = bench::ProcessorSeconds(RUSAGE_SELF) - before;
    return seconds;
}

std::int64_t RecordGroups(ViewableModel& model) {
    std::vector<ModelObject*> found;
    model.GetGroupHierarchy()->GetRoot()->CollectMatching(found, MolGroupExportF(), false, false);
    return static_cast<std::int64_t>(found.size());
}

double OurSdPass(const std::string& path, std::int64_t records, Tally& t) {
    t = Tally();
    std::unique_ptr<ViewableModel> model = FreshModel();
    SDFilter filter;
    // The file is opened from disk as the control opens it, as the peers read theirs from the page cache.
    HVWFileInfo file;
    if (file.SetPath(kFileTypeText, compat::text::FromUtf8(path)) != 0 || file.Open(false) != 0) return -1;
    const double seconds = Measure(
        [&] {
            if (file.BeginRead() == 0) filter.ReadModel(*model, *file.GetStorage(), nullptr);
        },
        t.processor);
    file.EndIO();
    file.Close(false);
    t.molecules = RecordGroups(*model);
    t.atoms = model->GetNumAtoms();
    t.failures = records - t.molecules;
    compat::ui::Headless().Reset(); // the message naming records left out, if any
    return seconds;
}

double OurSmilesPass(const std::vector<std::string>& lines, Tally& t) {
    t = Tally();
    t.atoms = t.notFlat = 0;
    SMILESFilter filter;
    filter.detectFormat = 0;
    return Measure(
        [&] {
            for (const std::string& line : lines) {
                std::unique_ptr<ViewableModel> model = FreshModel();
                HVWMemIO io;
                io.BeginRead(line);
                const bool ok =
                    filter.ReadModel(*model, *io.GetStorage(), nullptr) == 0 && model->GetNumAtoms() > 0;
                bool finite = ok, flat = true;
                for (int i = 0; finite && i < model->GetNumAtoms(); ++i) {
                    const Point3D& p = model->GetAtom(i)->GetXYZ();
                    finite = std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
                    if (std::fabs(p.z - model->GetAtom(0)->GetXYZ().z) > 1e-3) flat = false;
                }
                if (finite) {
                    ++t.molecules;
                    if (!flat) ++t.notFlat;
                    t.atoms += model->GetNumAtoms();
                } else {
                    ++t.failures;
                }
            }
        },
        t.processor);
}

// RDKit's pass of a script that prints its seconds, processor seconds, molecules, atoms and failures.
double RDKitPass(const std::string& script, Tally& t) {
    double seconds = -1;
    t = Tally();
    return bench::PeerPythonValues(script, seconds, t.processor, t.molecules, t.atoms, t.failures) ? seconds
                                                                                                   : -1;
}

double RDKitSdPass(const std::string& path, Tally& t) {
    const std::string script =
        "import time\nfrom rdkit import Chem, RDLogger\nRDLogger.DisableLog('rdApp.*')\n"
        "t = time.perf_counter(); c = time.process_time()\n"
        "read = list(Chem.SDMolSupplier('" +
        path +
        "', removeHs=False))\n"
        "s = time.perf_counter() - t; c = time.process_time() - c\n"
        "mols = [m for m in read if m is not None]\n"
        "print(s, c, len(mols), sum(m.GetNumAtoms() for m in mols), len(read) - len(mols))\n";
    return RDKitPass(script, t);
}

double RDKitSmilesPass(const std::string& path, Tally& t) {
    const std::string script = "import time\nfrom rdkit import Chem, RDLogger\nfrom rdkit.Chem import "
                               "AllChem\nRDLogger.DisableLog('rdApp.*')\n"
                               "texts = [l.strip() for l in open('" +
                               path +
                               "') if l.strip()]\n"
                               "ok = atoms = fail = 0\n"
                               "t = time.perf_counter(); c = time.process_time()\n"
                               "for s in texts:\n"
                               "    m = Chem.MolFromSmiles(s)\n"
                               "    if m is None:\n"
                               "        fail += 1\n"
                               "        continue\n"
                               "    m = Chem.AddHs(m)\n"
                               "    p = AllChem.ETKDGv3(); p.randomSeed = 42\n"
                               "    try:\n"
                               "        placed = AllChem.EmbedMolecule(m, p) == 0\n"
                               "    except RuntimeError:\n"
                               "        placed = False\n"
                               "    if not placed:\n"
                               "        fail += 1\n"
                               "        continue\n"
                               "    ok += 1; atoms += m.GetNumAtoms()\n"
                               "s = time.perf_counter() - t; c = time.process_time() - c\n"
                               "print(s, c, ok, atoms, fail)\n";
    return RDKitPass(script, t);
}

// Open Babel's run of the arguments (given by the benchmark itself) with its count of molecules converted.
double BabelPass(const std::string& arguments, Tally& t) {
    t = Tally();
    const std::string command = "OMP_NUM_THREADS=1 timeout 3600 obabel " + arguments + " -onul 2>&1";
    const double processorBefore = bench::ProcessorSeconds(RUSAGE_CHILDREN);
    const double start = bench::Now();
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    std::string output;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    const int status = ::pclose(pipe);
    const double wall = bench::Now() - start;
    const double processor = bench::ProcessorSeconds(RUSAGE_CHILDREN) - processorBefore;
    // Less its start-up: the same command over an empty file.
    const double emptyBefore = bench::ProcessorSeconds(RUSAGE_CHILDREN);
    const double seconds =
        wall - bench::TimeCommand("OMP_NUM_THREADS=1 obabel -ismi /dev/null -onul >/dev/null 2>&1");
    t.processor = processor - (bench::ProcessorSeconds(RUSAGE_CHILDREN) - emptyBefore);
    const std::size_t at = output.rfind(" molecule");
    if (status != 0 || at == std::string::npos) return -1;
    std::size_t from = output.find_last_not_of("0123456789", at - 1);
    from = from == std::string::npos ? 0 : from + 1;
    t.molecules = std::atoll(output.substr(from, at - from).c_str());
    return seconds;
}

// Each side's best wall and best processor seconds; negative: never ran.
struct Best {
    std::vector<double> wall, processor;
};

bool oursOnly = false; // the peers' turns left out

// Rounds in which the sides take turns in a rotating order; each keeps its best times. A side's pass
// returns its wall seconds (negative when it could not run) and leaves its processor seconds in its tally.
void TakeTurns(int rounds, const std::vector<std::function<double()>>& sides,
               const std::vector<const Tally*>& tallies, Best& best) {
    best.wall.assign(sides.size(), -1);
    best.processor.assign(sides.size(), -1);
    auto keep = [](double& kept, double seconds) {
        if (seconds >= 0 && (kept < 0 || seconds < kept)) kept = seconds;
    };
    for (int round = 0; round < rounds; ++round)
        for (std::size_t k = 0; k < sides.size(); ++k) {
            const std::size_t side = (k + static_cast<std::size_t>(round)) % sides.size();
            if (oursOnly && side != 0) continue;
            const double seconds = sides[side]();
            if (seconds < 0) continue;
            keep(best.wall[side], seconds);
            keep(best.processor[side], tallies[side]->processor);
        }
}

// A fourth side, when given, is Open Babel asked for perception as well.
void Report(const char* label, const Best& best) {
    auto line = [&](const char* kind, const std::vector<double>& b) {
        std::printf("%-12s %-9s ours %8.3f s   RDKit %8.3f s   Open Babel %8.3f s", label, kind, b[0], b[1],
                    b[2]);
        if (b.size() > 3) std::printf("   Open Babel perceiving %8.3f s", b[3]);
        if (b[0] > 0 && b[1] > 0 && b[2] > 0)
            std::printf("   ratio to RDKit %.2f, to Open Babel %.2f", b[0] / b[1], b[0] / b[2]);
        if (b.size() > 3 && b[0] > 0 && b[3] > 0) std::printf(", to Open Babel perceiving %.2f", b[0] / b[3]);
        std::printf("\n");
    };
    line("wall", best.wall);
    line("processor", best.processor);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    std::ifstream in(kSmiles);
    if (!in) {
        std::printf("open_formats: %s missing (rdkit-data)\n", kSmiles);
        return 1;
    }
    int count = 1 << 30;
    if (argc > 1) count = std::max(1, std::atoi(argv[1]));
    const std::string only = argc > 2 ? argv[2] : "";
    oursOnly = argc > 3 && std::string(argv[3]) == "ours";
    int rounds = kRounds;
    if (const char* text = std::getenv("VERANTH_BENCH_ROUNDS")) rounds = std::clamp(std::atoi(text), 1, 20);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line) && static_cast<int>(lines.size()) < count;)
        if (!line.empty()) lines.push_back(line.substr(0, line.find_first_of(" \t")));
    count = static_cast<int>(lines.size());
    const std::string subset = "/tmp/veranth_bench_open_formats.smi";
    {
        std::ofstream out(subset);
        for (const std::string& line : lines)
            out << line << "\n";
    }
    const std::string sd = NciSd3D(kSmiles, count);
    if (sd.empty()) {
        std::printf("open_formats: the 3D SD file could not be written (RDKit, Debian's python3-rdkit)\n");
        return 1;
    }
    std::int64_t records = 0;
    {
        std::ifstream sdIn(sd, std::ios::binary);
        for (std::string line; std::getline(sdIn, line);)
            records += line.rfind("$$$$", 0) == 0;
    }

    hv::gPeriodicTable->EnsureLoaded();
    InstallFormatCoreHooks();
    InstallModelPerception();
    InstallModelAtomTyping();
    InstallStructureConversion();
    CqvParamters::Initialize(VERANTH_DATA_FOLDER, false, CreateVrtParameters);
    compat::ui::Headless().Reset();
    std::printf("%d SMILES of %s; SD file %s of %lld records; %d rounds, sides taking turns\n", count,
                kSmiles, sd.c_str(), static_cast<long long>(records), rounds);

    Tally ours, rdkit, babel, babelPerceiving;
    Best best;
    if (only != "smiles") {
        TakeTurns(rounds,
                  {[&] { return OurSdPass(sd, records, ours); }, [&] { return RDKitSdPass(sd, rdkit); },
                   [&] { return BabelPass("-isdf '" + sd + "'", babel); },
                   [&] { return BabelPass("-isdf '" + sd + "' --append abonds", babelPerceiving); }},
                  {&ours, &rdkit, &babel, &babelPerceiving}, best);
        Report("SD set", best);
        Print("ours (SD filter into one model)", ours);
        Print("RDKit SDMolSupplier", rdkit);
        Print("Open Babel -isdf", babel);
        Print("Open Babel -isdf --append abonds", babelPerceiving);
    }
    if (only == "sd") return 0;

    TakeTurns(rounds,
              {[&] { return OurSmilesPass(lines, ours); }, [&] { return RDKitSmilesPass(subset, rdkit); },
               [&] { return BabelPass("-ismi '" + subset + "' -h --gen3d", babel); }},
              {&ours, &rdkit, &babel}, best);
    Report("SMILES set", best);
    Print("ours (SMILES filter, 3D with H)", ours);
    Print("RDKit + AddHs + ETKDGv3", rdkit);
    Print("Open Babel -h --gen3d", babel);
    return 0;
}
