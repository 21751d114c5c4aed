// The rule-based atom typer on the whole peer sets (cdk2.sdf's 47 molecules and the first 500 NCI SMILES with
// hydrogens, written by tools/forcefield/typer_peers.py at run time): agreement with RDKit's MMFF94 and Open
// Babel's Sybyl types through the mapping tables of tests/data, with the mismatches listed. Then typing with
// perception on the 500 NCI molecules beside RDKit's MMFF94 typing (MMFFGetMoleculeProperties, which
// perceives its own aromaticity): ours perceives each core molecule (Kekule orders) anew, writes the smallest
// ring of every atom and the delocalised bonds into the model and runs the model's atom-type assignment; the
// sides alternate; the agreement of the types so perceived follows (the core shares no charges over
// carboxylates and nitro groups). Last, typing of growing chains (n, 10 n, 100 n atoms): the cost per atom
// stays flat. Run RDKit with Debian's /usr/bin/python3.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/perception/mkRingInfo.h"
#include "forcefield/typing/ModelAtomTyping.h"
#include "forcefield/typing/VrtOldAtomTypeSetter.h"
#include "parameters/ParameterSet.h"
#include "tests/support/TyperPeers.h"

namespace {

constexpr int kRounds = 5;

const char* kPeerScript = R"(
import time
from rdkit import Chem, RDLogger
from rdkit.Chem import AllChem
RDLogger.DisableLog("rdApp.*")
mols = []
for line in open("/usr/share/RDKit/Data/NCI/first_5K.smi"):
    if len(mols) >= 500: break
    m = Chem.MolFromSmiles(line.split()[0])
    if m is not None: mols.append(Chem.AddHs(m))
start = time.perf_counter()
typed = 0
for m in mols:
    p = AllChem.MMFFGetMoleculeProperties(m)
    if p is not None: typed += 1
print(typed, time.perf_counter() - start)
)";

// The core molecule's perception written into the model: the smallest ring through each atom and the
// delocalised bonds (the core keeps the table's bonds in table order, as the model does); no shared charges.
void Perceive(mkMolecule& mol, ViewableModel& model) {
    mol.InvalidatePerception();
    mkRingInfo* rings = mol.GetRingInfo();
    std::vector<int> smallest(model.GetAtoms().size(), 0);
    for (int r = 0; r < rings->GetRingCount(); ++r) {
        const int size = rings->GetRingSize(r);
        const mkSet& atoms = rings->GetRingAtoms(r);
        for (int a = atoms.Next(); a >= 0; a = atoms.Next(a)) {
            int& s = smallest.at(static_cast<std::size_t>(a));
            if (s == 0 || size < s) s = size;
        }
    }
    for (std::size_t a = 0; a < smallest.size(); ++a) {
        model.GetAtoms()[a]->SetRingSize(smallest[a]);
        model.GetAtoms()[a]->SetPartialCharge(0.0); // the core shares no charges
    }
    const mkSet& deloc = mol.GetPercep()->m_bsDelocalized;
    for (std::size_t b = 0; b < model.GetBonds().size(); ++b)
        model.GetBonds()[b]->SetDelocalized(deloc.IsMember(static_cast<int>(b)));
}

struct Entry {
    moltable::Molecule table;
    std::unique_ptr<ViewableModel> model;
    std::unique_ptr<mkMolecule> core;
};

// A chain of `units` amide units, -CH2-C(=O)-NH-, with hydrogens: six atoms a unit.
std::unique_ptr<ViewableModel> AmideChain(int units) {
    auto model = std::make_unique<ViewableModel>();
    auto atom = [&](const char* symbol) {
        Atom* a = model->CreateAtom();
        a->SetSymbol(symbol);
        a->SetFormalCharge(0);
        return a;
    };
    Atom* previous = nullptr;
    for (int u = 0; u < units; ++u) {
        Atom* c = atom("C");
        Atom* carbonyl = atom("C");
        Atom* o = atom("O");
        Atom* n = atom("N");
        if (previous) model->CreateBond(previous, c);
        model->CreateBond(c, carbonyl);
        model->CreateBond(carbonyl, o)->SetOrder(2);
        model->CreateBond(carbonyl, n);
        model->CreateBond(c, atom("H"));
        model->CreateBond(n, atom("H"));
        previous = n;
    }
    return model;
}

} // namespace

int main(int argc, char** argv) {
    const std::string path =
        argc > 1 ? argv[1] : (std::filesystem::temp_directory_path() / "veranth_typer_peers.txt").string();
    const std::string write =
        "/usr/bin/python3 '" VERANTH_SOURCE_DIR "/tools/forcefield/typer_peers.py' all '" + path + "'";
    if (argc <= 1 && std::system(write.c_str()) != 0) {
        std::fprintf(stderr, "could not write the peer tables\n");
        return 1;
    }
    CqvParamters::Initialize(VERANTH_SOURCE_DIR "/data", true, nullptr);
    InstallModelAtomTyping();
    typerpeers::KeptPerception perception;
    const auto mmff = typerpeers::LoadMap(VERANTH_SOURCE_DIR "/tests/data/typer_mmff_map.tsv");
    const auto sybyl = typerpeers::LoadMap(VERANTH_SOURCE_DIR "/tests/data/typer_sybyl_map.tsv");

    std::vector<Entry> entries;
    for (moltable::Molecule& table : moltable::LoadFile(path)) {
        Entry e{std::move(table), nullptr, std::make_unique<mkMolecule>()};
        e.model = typerpeers::BuildModel(e.table);
        // The core gets the Kekule orders alone: its perception finds the delocalised bonds itself.
        moltable::Molecule kekule = e.table;
        kekule.bonds.columns[static_cast<std::size_t>(kekule.bonds.Column("arom"))] = "table_arom";
        moltable::Build(kekule, *e.core);
        entries.push_back(std::move(e));
    }
    typerpeers::Tally all, cdk2, nci;
    double mostSteps = 0; // the typer's steps per atom, most of any molecule
    for (Entry& e : entries) {
        e.model->AssignAtomTypes();
        const double steps = static_cast<double>(gBuildingAtomTypeTable->GetOldTypeSetter()->GetStepsTaken());
        mostSteps = std::max(mostSteps, steps / static_cast<double>(e.model->GetAtoms().size()));
        typerpeers::Compare(e.table, *e.model, mmff, sybyl, all);
        typerpeers::Compare(e.table, *e.model, mmff, sybyl, e.table.source == "cdk2.sdf" ? cdk2 : nci);
    }
    std::printf("cdk2.sdf: %s\n", typerpeers::Report(cdk2).c_str());
    std::printf("NCI 500: %s\n", typerpeers::Report(nci).c_str());
    const std::string both = typerpeers::Report(all);
    std::printf("both sets: %s", both.substr(0, both.find("MMFF94 mismatches")).c_str());
    std::printf("typer steps per atom: at most %.1f in one molecule (budget %llu an atom)\n\n", mostSteps,
                static_cast<unsigned long long>(VrtOldAtomTypeSetter::StepBudget(1) -
                                                VrtOldAtomTypeSetter::StepBudget(0)));

    int atoms = 0, typed = 0;
    double ours = -1, peer = -1;
    bench::Alternate(
        kRounds,
        [&] {
            atoms = typed = 0;
            const double start = bench::Now();
            for (Entry& e : entries) {
                if (e.table.source == "cdk2.sdf") continue;
                Perceive(*e.core, *e.model);
                e.model->AssignAtomTypes();
                for (const Atom* a : e.model->GetAtoms()) {
                    ++atoms;
                    if (a->GetAtomType()) ++typed;
                }
            }
            return bench::Now() - start;
        },
        [&] {
            int count = 0;
            double seconds = -1;
            return bench::PeerPythonValues(kPeerScript, count, seconds) ? seconds : -1.0;
        },
        ours, peer);
    std::printf("500 NCI molecules, %d atoms, %d typed: %.3f ms a molecule (RDKit %.3f)\n", atoms, typed,
                ours * 2.0, peer * 2.0);
    bench::Report("typing with perception, 500 NCI molecules", ours, peer, "RDKit MMFF94 typing");
    typerpeers::Tally perceived;
    for (Entry& e : entries)
        if (e.table.source != "cdk2.sdf") typerpeers::Compare(e.table, *e.model, mmff, sybyl, perceived);
    const std::string report = typerpeers::Report(perceived);
    std::printf("NCI 500 with the core's rings and delocalised bonds (no shared charges): %s\n",
                report.substr(0, report.find("MMFF94 mismatches")).c_str());

    for (const int units : {1000, 10000, 100000}) {
        auto chain = AmideChain(units);
        const double seconds = bench::BestOf(3, [&] { chain->AssignAtomTypes(); });
        std::printf("amide chain of %d atoms: %.4f s, %.1f ns an atom\n", 6 * units, seconds,
                    1e9 * seconds / (6.0 * units));
    }
    DestroyParameterSet();
    return 0;
}
