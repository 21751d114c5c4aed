// Reading a large PDB entry: the chains of entry 6C83 of rdkit-data (4,937 atoms) written eight times as
// models (about 40,000 atoms) into a file of this run in the temporary folder, read
//   to the macromolecule tree   our PDB reader with residue bonding, against gemmi's read_structure (timed
//                               inside Python, without its start-up);
//   to the document             the file read to the tree and the tree turned into the XML model document
//                               (the import);
//   to the model                the PDB filter's whole read (tree, XML model document, model), against the
//                               same gemmi figure and Open Babel's PDB reading of the file (obabel to no
//                               output, less the same command over an empty PDB file: its start-up and
//                               plug-in loading taken out).
// The goals: the tree within 1.5 times gemmi's read, the model within 3 times. The sides alternate, ours
// first in even rounds and the peers first in odd ones; the best round of each is reported in processor
// seconds (user and system, as a loaded machine lengthens wall times; gemmi's from Python's process_time,
// Open Babel's from its ended process) and in wall seconds, and each side prints the atoms it read. Each of
// our passes opens and reads the file inside the clock, as gemmi's call does, and what it built is torn down
// after the clock stops, as gemmi's structure outlives its timing. A number as the first argument sets how
// many models the file holds (8 by default); with the argument "ours" only our side runs, once (for
// profiling), a number after it setting the models.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <sys/resource.h>
#include <unistd.h>

#include "BenchSupport.h"
#include "compat/text/Text.h"
#include "fileio/HVWFilter.h"
#include "fileio/filters/PDBFilter.h"
#include "fileio/macromol/MacroMolImport.h"
#include "fileio/macromol/PDBReader.h"
#include "forcefield/perception/PerceptionInstall.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/ViewableModel.h"
#include "platform/FileIO.h"

namespace {

constexpr int kRounds = 4;
constexpr int kModels = 8;

std::string LargeEntry(int models) {
    const char* source = "/usr/share/RDKit/Contrib/CalcLigRMSD/data/6c83.pdb";
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("veranth_bench_6c83x" + std::to_string(models) + "." + std::to_string(getpid()) + ".pdb");
    std::ifstream in(source);
    if (!in) return {};
    std::string header, atoms, line;
    while (std::getline(in, line)) {
        if (line.rfind("ATOM  ", 0) == 0 || line.rfind("HETATM", 0) == 0 || line.rfind("TER", 0) == 0)
            atoms += line + "\n";
        else if (line.rfind("HELIX ", 0) == 0 || line.rfind("SHEET ", 0) == 0 || line.rfind("HEADER", 0) == 0)
            header += line + "\n";
    }
    std::ofstream out(path);
    out << header;
    for (int m = 1; m <= models; ++m) {
        char model[32];
        std::snprintf(model, sizeof model, "MODEL     %4d", m);
        out << model << "\n" << atoms << "ENDMDL\n";
    }
    out << "END\n";
    return path.string();
}

} // namespace

namespace {

// The best wall and processor seconds of a side over the rounds.
struct Best {
    double wall = -1, processor = -1;
    void Take(double w, double p) {
        if (w > 0 && (wall < 0 || w < wall)) wall = w;
        if (p > 0 && (processor < 0 || p < processor)) processor = p;
    }
};

// The wall seconds of the pass and its processor seconds, into `best`.
template <class Pass> void Measure(Best& best, Pass&& pass) {
    const double processor = bench::ProcessorSeconds(RUSAGE_SELF);
    const double start = bench::Now();
    pass();
    const double wall = bench::Now() - start;
    best.Take(wall, bench::ProcessorSeconds(RUSAGE_SELF) - processor);
}

// A shell command of the benchmark's own (never input) timed as a whole: wall and processor seconds of the
// ended command; false when it failed.
bool TimeCommand(const std::string& command, double& wall, double& processor) {
    const double before = bench::ProcessorSeconds(RUSAGE_CHILDREN);
    wall = bench::TimeCommand(command);
    processor = bench::ProcessorSeconds(RUSAGE_CHILDREN) - before;
    return wall > 0;
}

void Report(const char* what, const Best& ours, const Best& peer, const char* peerName) {
    bench::Report((std::string(what) + ", processor").c_str(), ours.processor, peer.processor, peerName);
    bench::Report((std::string(what) + ", wall").c_str(), ours.wall, peer.wall, peerName);
}

} // namespace

int main(int argc, char** argv) {
    // "ours [models]": our side once, without peers (for profiling and for growth: 80 or 800 models are 10
    // and 100 times the usual file); "[models]": both sides on a file of that many models.
    const bool oursOnly = argc > 1 && std::string(argv[1]) == "ours";
    const char* modelsArgument = oursOnly ? (argc > 2 ? argv[2] : nullptr) : (argc > 1 ? argv[1] : nullptr);
    const int models = modelsArgument ? std::max(1, std::atoi(modelsArgument)) : kModels;
    const std::string path = LargeEntry(models);
    if (path.empty()) {
        std::printf("pdb_read: rdkit-data is not installed\n");
        return 0;
    }
    InstallModelPerception();
    InitFilterModule();
    auto* filter = dynamic_cast<PDBFilter*>(FindFilterByExtension(*GetFilterList(), u"pdb", nullptr));
    const std::string gemmi = "import time, gemmi\nt = time.perf_counter(); c = time.process_time()\n"
                              "st = gemmi.read_structure('" +
                              path +
                              "')\n"
                              "t = time.perf_counter() - t; c = time.process_time() - c\n"
                              "print(sum(1 for m in st for c in m for r in c for a in r), t, c)\n";
    const std::filesystem::path empty =
        std::filesystem::temp_directory_path() / ("veranth_bench_empty." + std::to_string(getpid()) + ".pdb");
    std::ofstream(empty) << "END\n";
    auto obabel = [](const std::string& file) { return "obabel -ipdb '" + file + "' -onul >/dev/null 2>&1"; };
    Best tree, model, document, peer, babel;
    std::size_t treeAtoms = 0, modelAtoms = 0;
    int peerAtoms = 0;
    auto ours = [&] {
        // Like gemmi's timed call: the file opened and read inside the clock, the structure still alive when
        // the clock stops (its teardown is not timed on either side).
        std::unique_ptr<ExMacroMol> molecule;
        Measure(tree, [&] {
            std::ifstream stream(path, std::ios::binary);
            PDBReader reader(stream);
            molecule = reader.ReadMacroMol();
        });
        treeAtoms = molecule ? CountSubtreeAtoms(*molecule) : 0;
        molecule.reset();
        // The read alone: the document is closed after the clock stops, as gemmi's structure outlives its
        // timing.
        HVWDocument opened;
        Measure(model, [&] {
            HVWFileInfo file;
            file.SetPath(kFileTypeText, compat::text::FromUtf8(path));
            if (filter && filter->OpenFile(opened, file) == 0)
                modelAtoms = opened.GetModelHolder().model->GetAtoms().size();
        });
        opened.Close();
        std::unique_ptr<MacroMolImport> import;
        Measure(document, [&] {
            std::ifstream stream(path, std::ios::binary);
            import = std::make_unique<MacroMolImport>(stream, "chemical/x-pdb", false, false);
        });
        import.reset();
    };
    auto peers = [&] {
        double wall = -1, processor = -1;
        if (bench::PeerPythonValues(gemmi, peerAtoms, wall, processor)) peer.Take(wall, processor);
        double startWall = -1, startProcessor = -1;
        if (TimeCommand(obabel(path), wall, processor) &&
            TimeCommand(obabel(empty.string()), startWall, startProcessor))
            babel.Take(wall - startWall, processor - startProcessor);
    };
    if (oursOnly) {
        ours();
        std::printf(
            "ours (processor): tree %.3f s, document %.3f s, model %.3f s; atoms: tree %zu, model %zu\n",
            tree.processor, document.processor, model.processor, treeAtoms, modelAtoms);
        std::filesystem::remove(empty);
        std::filesystem::remove(path);
        return 0;
    }
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2 == 0) {
            ours();
            peers();
        } else {
            peers();
            ours();
        }
    }
    std::filesystem::remove(empty);
    std::filesystem::remove(path);
    const std::string name = "PDB " + std::to_string(models) + " x 6C83";
    Report((name + ", read to the tree").c_str(), tree, peer, "gemmi");
    Report((name + ", read to the document").c_str(), document, peer, "gemmi");
    Report((name + ", read to the model").c_str(), model, peer, "gemmi");
    Report((name + ", read to the model").c_str(), model, babel, "Open Babel");
    std::printf("atoms: tree %zu, model %zu, gemmi %d (Open Babel reports none)\n", treeAtoms, modelAtoms,
                peerAtoms);
    std::printf("goals (processor): tree / gemmi %.2f (at most 1.5), model / gemmi %.2f (at most 3)\n",
                tree.processor / peer.processor, model.processor / peer.processor);
    return 0;
}
