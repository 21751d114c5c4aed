// Parsing and writing the few thousand SMILES of the NCI file of rdkit-data beside RDKit (timed inside
// Python, without its start-up) and Open Babel, each comparison giving both sides the same work:
//   parse only           our parser into core molecules, against MolFromSmiles(sanitize=False);
//   parse and perceive   the same followed by our ring perception and aromatic rings on every molecule,
//                        against MolFromSmiles with its default sanitisation (rings, aromaticity, valences);
//   write                our writer over the molecules read, against MolToSmiles over RDKit's;
//   parse and write      ours, against Open Babel's library (its Python module, python3-openbabel) reading
//                        each SMILES into a molecule and writing it as SMILES, timed inside Python.
// The tokeniser alone (the graph without molecules) is printed without a peer: no peer offers that step.
// The sides alternate round by round and each prints what it did.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/perception/mkRingInfo.h"
#include "formats/FormatCoreHooks.h"
#include "formats/linear/LinearNotationWriter.h"
#include "formats/linear/SMILESParser.h"
#include "formats/linear/SMILESToMolecule.h"

namespace {
const char* kSmiles = "/usr/share/RDKit/Data/NCI/first_5K.smi";

constexpr int kRounds = 4;

struct Tally {
    std::int64_t molecules = 0, atoms = 0, rings = 0, aromaticRings = 0, characters = 0;
};

// One pass of RDKit: parse (sanitised or not), then write what it read.
const char* kPeerScript = R"(
import time
from rdkit import Chem, RDLogger
RDLogger.DisableLog('rdApp.*')
texts = [l.split()[0] for l in open("%s") if l.split()]
sanitize = %s
t = time.perf_counter(); mols = [Chem.MolFromSmiles(s, sanitize=sanitize) for s in texts]
parse = time.perf_counter() - t
mols = [m for m in mols if m]
for m in mols: m.UpdatePropertyCache(strict=False)
t = time.perf_counter(); out = [Chem.MolToSmiles(m) for m in mols]
write = time.perf_counter() - t
atoms = sum(m.GetNumAtoms() for m in mols)
rings = sum(m.GetRingInfo().NumRings() for m in mols) if sanitize else 0
arom = sum(1 for m in mols for r in m.GetRingInfo().BondRings() if all(m.GetBondWithIdx(b).GetIsAromatic() for b in r)) if sanitize else 0
print(parse, write, len(mols), atoms, rings, arom, sum(len(s) for s in out))
)";

// One pass of Open Babel's library: each SMILES read into a molecule, then written as SMILES; "seconds,
// molecules, atoms, characters written".
const char* kOpenBabelScript = R"(
import time
from openbabel import openbabel as ob
ob.obErrorLog.SetOutputLevel(0)
texts = [l.split()[0] for l in open("%s") if l.split()]
conv = ob.OBConversion()
conv.SetInAndOutFormats("smi", "smi")
t = time.perf_counter()
mols = []
for s in texts:
    m = ob.OBMol()
    if conv.ReadString(m, s):
        mols.append(m)
out = [conv.WriteString(m).strip() for m in mols]
elapsed = time.perf_counter() - t
print(elapsed, len(mols), sum(m.NumAtoms() for m in mols), sum(len(o) for o in out))
)";

bool RDKitPass(bool sanitize, double& parse, double& write, Tally& t) {
    char script[4096];
    std::snprintf(script, sizeof script, kPeerScript, kSmiles, sanitize ? "True" : "False");
    return bench::PeerPythonValues(script, parse, write, t.molecules, t.atoms, t.rings, t.aromaticRings,
                                   t.characters);
}

double OurParse(const std::vector<std::string>& texts, bool perceive,
                std::vector<std::unique_ptr<mkMolecule>>& molecules, Tally& t) {
    t = Tally();
    molecules.clear();
    return bench::TimeOf([&] {
        for (const std::string& text : texts) {
            mkMolecule* m = SMILESToMolecule(text, 0, nullptr, nullptr, kmkErrDest_Discard);
            if (!m) continue;
            molecules.emplace_back(m);
            ++t.molecules;
            t.atoms += m->GetNA();
            if (!perceive) continue;
            t.rings += m->GetRingInfo()->GetPerceivedRingCount();
            t.aromaticRings += m->GetPercep()->GetAromaticRings(kmkRingsPerceived).Count();
        }
    });
}

double OurWrite(const std::vector<std::unique_ptr<mkMolecule>>& molecules, Tally& t) {
    t.characters = 0;
    return bench::TimeOf([&] {
        for (const auto& m : molecules)
            t.characters +=
                static_cast<std::int64_t>(MoleculeToSMILES(m.get(), 0, kmkErrDest_Discard).size());
    });
}

void Print(const char* side, const Tally& t) {
    std::printf(
        "  %-6s %lld molecules, %lld atoms, %lld rings, %lld aromatic rings, %lld characters written\n", side,
        static_cast<long long>(t.molecules), static_cast<long long>(t.atoms), static_cast<long long>(t.rings),
        static_cast<long long>(t.aromaticRings), static_cast<long long>(t.characters));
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
    std::printf("%zu texts, %d rounds, sides alternating\n", texts.size(), kRounds);

    std::vector<std::unique_ptr<mkMolecule>> molecules;
    for (const bool perceive : {false, true}) {
        Tally ours, theirs;
        double parse = -1, write = -1, rdParse = -1, rdWrite = -1;
        bench::Alternate(
            kRounds,
            [&] {
                const double p = OurParse(texts, perceive, molecules, ours);
                const double w = OurWrite(molecules, ours);
                if (write < 0 || w < write) write = w;
                return p;
            },
            [&] {
                double p = -1, w = -1;
                if (!RDKitPass(perceive, p, w, theirs)) return -1.0;
                if (rdWrite < 0 || w < rdWrite) rdWrite = w;
                return p;
            },
            parse, rdParse);
        bench::Report(perceive ? "parse and perceive" : "parse only", parse, rdParse,
                      perceive ? "RDKit sanitised" : "RDKit unsanitised");
        bench::Report(perceive ? "write (molecules perceived)" : "write", write, rdWrite,
                      "RDKit MolToSmiles");
        Print("ours", ours);
        Print("RDKit", theirs);
    }

    std::int64_t graphAtoms = 0;
    const double graphOnly = bench::BestOf(kRounds, [&] {
        graphAtoms = 0;
        for (const std::string& text : texts) {
            try {
                graphAtoms += static_cast<std::int64_t>(SMILESParser(text).m_atoms.size());
            } catch (const std::exception&) {
            }
        }
    });
    bench::Report("tokenise into the graph only", graphOnly, -1, "(no peer step)");
    std::printf("  ours   %lld graph atoms\n", static_cast<long long>(graphAtoms));

    // Open Babel through its library, timed inside Python as RDKit is.
    char babelScript[4096];
    std::snprintf(babelScript, sizeof babelScript, kOpenBabelScript, kSmiles);
    Tally babel;
    double ourBoth = -1, babelBoth = -1;
    Tally both;
    bench::Alternate(
        kRounds,
        [&] {
            both = Tally();
            return OurParse(texts, false, molecules, both) + OurWrite(molecules, both);
        },
        [&] {
            double seconds = -1;
            return bench::PeerPythonValues(babelScript, seconds, babel.molecules, babel.atoms,
                                           babel.characters)
                       ? seconds
                       : -1.0;
        },
        ourBoth, babelBoth);
    bench::Report("parse and write", ourBoth, babelBoth, "Open Babel library");
    Print("ours", both);
    Print("Open Babel", babel);
    return 0;
}
