// Reading a large PDB entry: the chains of entry 6C83 of rdkit-data (4,937 atoms) written eight times as
// models (about 40,000 atoms) into the temporary folder, read
//   to the macromolecule tree   our PDB reader with residue bonding, against gemmi's read_structure (timed
//                               inside Python, without its start-up);
//   to the document             the tree turned into the XML model document (the import);
//   to the model                the PDB filter's whole read (tree, XML model document, model; the model's
//                               teardown after it is not timed), against the same gemmi figure and Open
//                               Babel's PDB reading of the file (obabel to no output, less the same command
//                               over an empty PDB file: its start-up and plug-in loading taken out).
// The goals: the tree within 1.5 times gemmi's read, the model within 3 times. The sides alternate, ours
// first in even rounds and the peers first in odd ones; the best round of each is reported, and each side
// prints the atoms it read. With the argument "ours" only our side runs, once (for profiling); a number after
// it sets how many models the file holds.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "BenchSupport.h"
#include "chemcore/mkCoreInstall.h"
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
    const std::filesystem::path path = std::filesystem::temp_directory_path() / ("veranth_bench_6c83x" + std::to_string(models) + ".pdb");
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
        char model[16];
        std::snprintf(model, sizeof model, "MODEL     %4d", m);
        out << model << "\n" << atoms << "ENDMDL\n";
    }
    out << "END\n";
    return path.string();
}

} // namespace

int main(int argc, char** argv) {
    // "ours [models]": our side once, without peers (for profiling and for growth: 80 or 800 models are 10
    // and 100 times the usual file).
    const bool oursOnly = argc > 1 && std::string(argv[1]) == "ours";
    const int models = oursOnly && argc > 2 ? std::max(1, std::atoi(argv[2])) : kModels;
    const std::string path = LargeEntry(models);
    if (path.empty()) {
        std::printf("pdb_read: rdkit-data is not installed\n");
        return 0;
    }
    mkInstallCore();
    InstallModelPerception();
    InitFilterModule();
    auto* filter = dynamic_cast<PDBFilter*>(FindFilterByExtension(*GetFilterList(), u"pdb", nullptr));
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    const std::string gemmi = "import time, gemmi\nt = time.perf_counter()\nst = gemmi.read_structure('" + path +
                              "')\nt = time.perf_counter() - t\nprint(sum(1 for m in st for c in m for r in c for a in r), t)\n";
    const std::filesystem::path empty = std::filesystem::temp_directory_path() / "veranth_bench_empty.pdb";
    std::ofstream(empty) << "END\n";
    auto obabel = [](const std::string& file) { return "obabel -ipdb '" + file + "' -onul >/dev/null 2>&1"; };
    double tree = -1, model = -1, peer = -1, babel = -1, document = -1;
    std::size_t treeAtoms = 0, modelAtoms = 0;
    int peerAtoms = 0;
    auto best = [](double& slot, double v) {
        if (v > 0 && (slot < 0 || v < slot)) slot = v;
    };
    auto ours = [&] {
        best(tree, bench::BestOf(1, [&] {
                 std::istringstream stream(text);
                 PDBReader reader(stream);
                 auto molecule = reader.ReadMacroMol();
                 treeAtoms = molecule ? CountSubtreeAtoms(*molecule) : 0;
             }));
        // The read alone: the document is closed after the clock stops, as gemmi's structure outlives its
        // timing.
        HVWDocument opened;
        best(model, bench::BestOf(1, [&] {
                 HVWFileInfo file;
                 file.SetPath(kFileTypeText, compat::text::FromUtf8(path));
                 if (filter && filter->OpenFile(opened, file) == 0)
                     modelAtoms = opened.GetModelHolder().model->GetAtoms().size();
             }));
        opened.Close();
        best(document, bench::BestOf(1, [&] {
                 std::istringstream stream(text);
                 MacroMolImport import(stream, "chemical/x-pdb", false, false);
             }));
    };
    auto peers = [&] {
        best(peer, bench::PeerPythonSeconds(gemmi, peerAtoms));
        const double whole = bench::TimeCommand(obabel(path));
        const double startUp = bench::TimeCommand(obabel(empty.string()));
        if (whole > 0 && startUp > 0) best(babel, whole - startUp);
    };
    if (oursOnly) {
        ours();
        std::printf("ours: tree %.3f s, document %.3f s, model %.3f s; atoms: tree %zu, model %zu\n", tree, document,
                    model, treeAtoms, modelAtoms);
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
    bench::Report("PDB 8 x 6C83, read to the tree", tree, peer, "gemmi");
    bench::Report("PDB 8 x 6C83, read to the document", document, peer, "gemmi");
    bench::Report("PDB 8 x 6C83, read to the model", model, peer, "gemmi");
    bench::Report("PDB 8 x 6C83, read to the model", model, babel, "Open Babel");
    std::printf("atoms: tree %zu, model %zu, gemmi %d (Open Babel reports none)\n", treeAtoms, modelAtoms, peerAtoms);
    std::printf("goals: tree / gemmi %.2f (at most 1.5), model / gemmi %.2f (at most 3)\n", tree / peer, model / peer);
    return 0;
}
