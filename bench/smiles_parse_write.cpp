// Parsing and writing the few thousand SMILES of the NCI file of rdkit-data: our parser into core molecules
// (and into the bare graph) and our writer beside RDKit's MolFromSmiles and MolToSmiles, measured inside
// Python, and Open Babel's "obabel -ismi ... -osmi" over the whole file (parse and write together).
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "chemcore/objects/mkMolecule.h"
#include "formats/FormatCoreHooks.h"
#include "formats/linear/LinearNotationWriter.h"
#include "formats/linear/SMILESParser.h"
#include "formats/linear/SMILESToMolecule.h"

namespace {
const char* kSmiles = "/usr/share/RDKit/Data/NCI/first_5K.smi";

constexpr int kRounds = 3;

const char* kPeerScript = R"(
import time
from rdkit import Chem, RDLogger
RDLogger.DisableLog('rdApp.*')
texts = [l.split()[0] for l in open("%s") if l.split()]
parse = write = 1e9
for _ in range(%d):
    t = time.perf_counter(); mols = [Chem.MolFromSmiles(s) for s in texts]
    parse = min(parse, time.perf_counter() - t)
    mols = [m for m in mols if m]
    t = time.perf_counter(); out = [Chem.MolToSmiles(m) for m in mols]
    write = min(write, time.perf_counter() - t)
print(parse, write, len(mols))
)";

// RDKit's best passes for parsing and for writing, and the molecules it read.
bool RDKitSeconds(double& parse, double& write, int& count) {
    char script[2048];
    std::snprintf(script, sizeof script, kPeerScript, kSmiles, kRounds);
    return bench::PeerPythonValues(script, parse, write, count) && count > 0;
}
} // namespace

int main() {
    // The product's path: the conversions with the core's stereo perception, rings and reactions.
    InstallFormatCoreHooks();
    std::ifstream in(kSmiles);
    if (!in) {
        std::printf("smiles_parse_write: %s missing (rdkit-data)\n", kSmiles);
        return 1;
    }
    std::vector<std::string> texts;
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) texts.push_back(line.substr(0, line.find_first_of(" \t")));

    std::vector<std::unique_ptr<mkMolecule>> molecules;
    const double parse = bench::BestOf(kRounds, [&] {
        molecules.clear();
        for (const std::string& text : texts)
            if (mkMolecule* m = SMILESToMolecule(text, 0, nullptr, nullptr, kmkErrDest_Discard)) molecules.emplace_back(m);
    });
    std::size_t graphAtoms = 0;
    const double graphOnly = bench::BestOf(kRounds, [&] {
        graphAtoms = 0;
        for (const std::string& text : texts) {
            try {
                graphAtoms += SMILESParser(text).m_atoms.size();
            } catch (const std::exception&) {
            }
        }
    });
    std::size_t characters = 0;
    const double write = bench::BestOf(kRounds, [&] {
        characters = 0;
        for (const auto& m : molecules) characters += MoleculeToSMILES(m.get(), 0, kmkErrDest_Discard).size();
    });
    std::printf("%zu texts, %zu read into molecules (%zu graph atoms), %zu characters written\n", texts.size(),
                molecules.size(), graphAtoms, characters);

    double rdParse = -1, rdWrite = -1;
    int rdCount = 0;
    if (!RDKitSeconds(rdParse, rdWrite, rdCount)) rdParse = rdWrite = -1;
    bench::Report("parse SMILES into molecules", parse, rdParse, "RDKit");
    bench::Report("parse SMILES into the graph only", graphOnly, rdParse, "RDKit");
    bench::Report("write SMILES", write, rdWrite, "RDKit");
    const double babel = bench::TimeCommand(std::string("obabel -ismi '") + kSmiles + "' -osmi -O /dev/null -e >/dev/null 2>&1");
    bench::Report("parse and write (Open Babel: whole run)", parse + write, babel, "Open Babel");
    return 0;
}
