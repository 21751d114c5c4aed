// Secondary structure of a file of many models: the NMR entry 1D3Z (ubiquitin, 10 models of 1,231 atoms, as
// Debian's freesasa test data ships it) without its HELIX and SHEET records, read by the PDB filter as its
// first model alone, its 10 models, and its models written 10 times over (100 models), and the chains and
// secondary structure perceived from the model's residue groups again (the hydrogen-bond search of every
// model, then helices and bridges), then the secondary-structure step alone, and the search of the hydrogen
// bonds the view shows (all pairs of atoms). Prints the best of nine rounds in
// processor seconds, and per model: the cost grows with the number of models when each model's partners are
// searched in that model alone.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>

#include "BenchSupport.h"
#include "compat/text/Text.h"
#include "fileio/HVWFilter.h"
#include "fileio/filters/PDBFilter.h"
#include "forcefield/perception/PerceptionInstall.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/ViewableModel.h"
#include "model/geometry/HBondManager.h"
#include "model/groups/BioChain.h"
#include "model/groups/BioChainManager.h"
#include "model/groups/BioUnit.h"
#include "platform/FileIO.h"

namespace {

// The entry's header records and its models, `copies` times over as models numbered from 1 (1 model when
// `firstOnly`), written into the temporary folder; empty when the entry is not installed.
std::string Models(int copies, bool firstOnly) {
    std::ifstream in("/usr/share/freesasa/test-data/1d3z.pdb");
    if (!in) return {};
    std::vector<std::string> models;
    std::string line, header;
    bool inModel = false;
    while (std::getline(in, line)) {
        if (line.rfind("MODEL", 0) == 0) {
            models.emplace_back();
            inModel = true;
        } else if (line.rfind("ENDMDL", 0) == 0) {
            inModel = false;
        } else if (inModel) {
            models.back() += line + "\n";
        } else if (line.rfind("HELIX ", 0) != 0 && line.rfind("SHEET ", 0) != 0 &&
                   line.rfind("END", 0) != 0 && line.rfind("CONECT", 0) != 0 &&
                   line.rfind("MASTER", 0) != 0) {
            header += line + "\n";
        }
    }
    if (firstOnly) models.resize(1);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() /
        ("veranth_bench_1d3z_" + std::to_string(copies * models.size()) + ".pdb");
    std::ofstream out(path);
    out << header;
    int number = 0;
    for (int copy = 0; copy < copies; ++copy)
        for (const std::string& model : models) {
            char record[32];
            std::snprintf(record, sizeof record, "MODEL     %4d", ++number);
            out << record << "\n" << model << "ENDMDL\n";
        }
    out << "END\n";
    return path.string();
}

} // namespace

int main() {
    InstallModelPerception();
    InitFilterModule();
    auto* filter = dynamic_cast<PDBFilter*>(FindFilterByExtension(*GetFilterList(), u"pdb", nullptr));
    const struct {
        int copies;
        bool firstOnly;
    } sizes[] = {{1, true}, {1, false}, {10, false}};
    for (const auto& size : sizes) {
        const std::string path = Models(size.copies, size.firstOnly);
        if (path.empty() || !filter) {
            std::printf("secondary_structure_growth: freesasa's test data (1d3z.pdb) is not installed\n");
            return 0;
        }
        HVWDocument document;
        HVWFileInfo file;
        file.SetPath(kFileTypeText, compat::text::FromUtf8(path));
        if (filter->OpenFile(document, file) != 0) {
            std::printf("secondary_structure_growth: %s does not open\n", path.c_str());
            return 1;
        }
        ViewableModel& model = *document.GetModelHolder().model;
        BioChainManager* chains = model.GetBioChainManager();
        double best = -1, search = -1;
        for (int round = 0; round < 9; ++round) {
            chains->ClearChains();
            const double start = bench::ProcessorSeconds(RUSAGE_SELF);
            chains->BuildBiopolymers();
            const double seconds = bench::ProcessorSeconds(RUSAGE_SELF) - start;
            if (best < 0 || seconds < best) best = seconds;
        }
        // The secondary-structure step alone, on the chains perceived last (partners offered again give
        // the same lists).
        std::vector<AminoAcidUnit*> residues;
        for (BioChain* chain : chains->GetChains())
            for (std::int32_t i = 0; i < chain->GetCount(); ++i)
                if (auto* unit = dynamic_cast<AminoAcidUnit*>(chain->GetResidue(i))) residues.push_back(unit);
        for (int round = 0; round < 9; ++round) {
            const double start = bench::ProcessorSeconds(RUSAGE_SELF);
            chains->AssignSecondaryStructure(residues);
            const double seconds = bench::ProcessorSeconds(RUSAGE_SELF) - start;
            if (search < 0 || seconds < search) search = seconds;
        }
        // The hydrogen bonds the view shows, over all pairs of atoms.
        HBondManager* hbonds = model.GetHBondManager();
        double display = -1;
        for (int round = 0; round < 9; ++round) {
            const double start = bench::ProcessorSeconds(RUSAGE_SELF);
            hbonds->FindHBonds(HBondManager::kAllPairs);
            const double seconds = bench::ProcessorSeconds(RUSAGE_SELF) - start;
            if (display < 0 || seconds < display) display = seconds;
        }
        const int models = size.firstOnly ? 1 : 10 * size.copies;
        std::printf(
            "1D3Z, %3d models, %6zu atoms, %4zu residues: perception %.4f s (%.5f s a model), secondary "
            "structure %.4f s (%.5f s a model); displayed hydrogen bonds %.4f s (%.5f s a model, %zu bonds a "
            "model)\n",
            models, model.GetAtoms().size(), residues.size(), best, best / models, search, search / models,
            display, display / models, hbonds->GetHBonds().size() / static_cast<std::size_t>(models));
        document.Close();
        std::filesystem::remove(path);
    }
    return 0;
}
