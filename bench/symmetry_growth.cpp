// Growth of the symmetry classes and the canonical order beside RDKit's CanonicalRankAtoms on the same
// graphs, both sides from a built molecule (building untimed):
// - long chains ("C" x n, 5,000 to 80,000 atoms): the classes without tie breaks against breakTies=False,
//   and the canonical code (classes, tie breaks and the code) against breakTies=True. RDKit builds its
//   chains atom by atom (its SMILES parser takes minutes on "C" x 5,000) and, its ranking growing as n^2,
//   runs up to 20,000 atoms only (about 75 s a ranking at 40,000 here);
// - many stereocentres ("C[C@@H](F)" x n, 100 to 10,000 units, from SMILES on both sides, perception
//   untimed): the classes against breakTies=False, the canonical code against breakTies=True, and the
//   SMILES write (our writer with its stereo perception, whose symmetry classes decide the centres) against
//   MolToSmiles. RDKit's parse, untimed, grows fast (16 s at 1,000 units): its side stops there;
// - peptides (poly-L-phenylalanine, 10 to 10,000 residues, from SMILES on both sides, perception
//   untimed): the canonical code against breakTies=True; RDKit reads them unsanitised with its rings found
//   by FastFindRings (its sanitised reading takes minutes past 1,000 residues, with the same ranks);
// - shapes where the tie breaks dominate (a large ring, many identical fragments, a chain carrying two
//   equal methyls on every other atom, a square lattice, a closed sheet of six-rings): the canonical ranks
//   (classes and every tie break) against breakTies=True. These graphs are written to a file that the peer
//   reads, so both sides rank the very same atoms and bonds; rings and aromaticity are perceived untimed on
//   both sides (RDKit sanitises the molecule, ours builds its delocalisation perception).
// Each side reports the number of distinct classes or ranks (or characters) it found; the sides alternate
// from round to round, and each series prints its growth exponent per step.
// `symmetry_growth ours KIND N` runs one job of ours alone in this process (processor seconds and peak
// memory, for profiling): KIND classes or code on "C" x N, scattered-classes or scattered-code on that chain
// numbered in a shuffled order, stereo-classes, stereo-code or stereo-write on N units of C[C@@H](F) (or of
// the SMILES given after N);
// `symmetry_growth peptides` runs the peptide series alone;
// `symmetry_growth dump FILE...` prints, per molecule of SMILES or SD files, everything the symmetry decides
// (classes under two modes and three levels with each class's members, the canonical ranks, the canonical
// code and the SMILES written), for comparing two builds.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkCanonicalCode.h"
#include "chemcore/perception/mkCanonicalOrder.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/perception/mkSymmetry.h"
#include "formats/FormatCoreHooks.h"
#include "formats/linear/LinearNotationWriter.h"
#include "formats/linear/SMILESToMolecule.h"
#include "formats/mdl/MDLConnTab.h"
#include "formats/mdl/MDLMoleculeConversion.h"
#include "hvutil/PeriodicTable.h"
#include "tests/support/MiniSmiles.h"

namespace {

constexpr int kRounds = 3;

// ---------------------------------------------------------------------------------------------------------
// Chains: ours from SMILES, RDKit's atom by atom

const char* kChainScript = R"(
import time
from rdkit import Chem
def chain(n):
    m = Chem.RWMol()
    for _ in range(n):
        m.AddAtom(Chem.Atom(6))
    for i in range(n - 1):
        m.AddBond(i, i + 1, Chem.BondType.SINGLE)
    m = m.GetMol()
    Chem.SanitizeMol(m)
    return m
words = []
for n, ties in ((5000, False), (10000, False), (20000, False), (40000, False), (80000, False),
                (5000, True), (10000, True), (20000, True), (40000, True), (80000, True)):
    if n > 20000:
        words += ['-1', '0']
        continue
    m = chain(n)
    t = time.perf_counter()
    ranks = list(Chem.CanonicalRankAtoms(m, breakTies=ties))
    words += [str(time.perf_counter() - t), str(len(set(ranks)))]
print(' '.join(words))
)";

struct ChainJob {
    int atoms;
    bool ties;
};
const ChainJob kChainJobs[] = {{5000, false}, {10000, false}, {20000, false}, {40000, false}, {80000, false},
                               {5000, true},  {10000, true},  {20000, true},  {40000, true},  {80000, true}};

// The classes of a built molecule (or, with ties, its canonical code): seconds, and the distinct classes
// (or the code's length); the processor seconds into `processor` when given.
double TimeClassesOrCode(mkMolecule& mol, bool ties, std::size_t& found, double* processor) {
    const double start = bench::Now();
    const double startProcessor = bench::ProcessorSeconds(RUSAGE_SELF);
    if (ties) {
        mkCanonicalCode code(&mol, 0, nullptr, nullptr, 0, nullptr, 7);
        found = code.GetText().size();
    } else {
        mkSymmetry* s = mol.GetSymmetry(0, 13);
        std::set<int> classes;
        for (int a = 0; a < mol.GetNA(); ++a)
            classes.insert(s->GetAtomClass(a));
        found = classes.size();
    }
    if (processor) *processor = bench::ProcessorSeconds(RUSAGE_SELF) - startProcessor;
    return bench::Now() - start;
}

// Our side of one chain job, as TimeClassesOrCode.
double OursChain(const ChainJob& job, std::size_t& found, double* processor = nullptr) {
    mkMolecule mol = minismiles::Molecule(std::string(static_cast<std::size_t>(job.atoms), 'C'));
    return TimeClassesOrCode(mol, job.ties, found, processor);
}

// ---------------------------------------------------------------------------------------------------------
// Many stereocentres, from SMILES on both sides

const int kStereoUnits[] = {100, 300, 1000, 3000, 10000};
constexpr std::size_t kStereoSizes = sizeof kStereoUnits / sizeof kStereoUnits[0];
constexpr int kPeerStereoUnits = 1000;
// Per size: classes, code, write.
constexpr int kStereoKinds = 3;

const char* kStereoScript = R"(
import time
from rdkit import Chem
words = []
for n in (100, 300, 1000, 3000, 10000):
    if n > 1000:
        words += ['-1', '0'] * 3
        continue
    m = Chem.MolFromSmiles('C[C@@H](F)' * n)
    for ties in (False, True):
        t = time.perf_counter()
        ranks = list(Chem.CanonicalRankAtoms(m, breakTies=ties))
        words += [str(time.perf_counter() - t), str(len(set(ranks)))]
    t = time.perf_counter()
    text = Chem.MolToSmiles(m)
    words += [str(time.perf_counter() - t), str(len(text))]
print(' '.join(words))
)";

// Our side of one stereo job of `units` units and kind 0 (classes), 1 (code) or 2 (write): seconds, and
// the classes, code characters or SMILES characters.
double OursStereoUnits(int units, std::size_t kind, std::size_t& found, const char* unit = "C[C@@H](F)") {
    std::string text;
    for (int k = 0; k < units; ++k)
        text += unit;
    std::unique_ptr<mkMolecule> mol(SMILESToMolecule(text, 0, nullptr, nullptr, kmkErrDest_Throw));
    mol->GetPercep();
    const double start = bench::Now();
    switch (kind) {
    case 0: {
        mkSymmetry* s = mol->GetSymmetry(0, 13);
        std::set<int> classes;
        for (int a = 0; a < mol->GetNA(); ++a)
            classes.insert(s->GetAtomClass(a));
        found = classes.size();
        break;
    }
    case 1: {
        mkCanonicalCode code(mol.get(), 0, nullptr, nullptr, 0, nullptr, 7);
        found = code.GetText().size();
        break;
    }
    default:
        found = MoleculeToSMILES(mol.get(), 0, kmkErrDest_Discard).size();
    }
    return bench::Now() - start;
}

// Our side of one stereo job (size index * 3 + kind).
double OursStereo(std::size_t job, std::size_t& found) {
    return OursStereoUnits(kStereoUnits[job / kStereoKinds], job % kStereoKinds, found);
}

// ---------------------------------------------------------------------------------------------------------
// Peptides: poly-L-phenylalanine, one marked centre and one benzene ring (a tied pair of ortho and of meta
// carbons, one tie break) per residue

const char* kPeptideUnit = "N[C@@H](Cc1ccccc1)C(=O)";
const int kPeptideResidues[] = {10, 100, 1000, 5000, 10000};
constexpr std::size_t kPeptideSizes = sizeof kPeptideResidues / sizeof kPeptideResidues[0];

// RDKit's sanitised reading of these peptides grows as n^2 (its ring search takes 2.2 s at 1,000 residues,
// its stereo assignment 113 s): it reads them unsanitised, with the property cache and FastFindRings, which
// give the ranks of the sanitised reading (the same ranks and SMILES up to 300 residues). Its ranking grows
// as n^2 (22 s at 5,000 residues): its side stops there.
const char* kPeptideScript = R"(
import time
from rdkit import Chem
words = []
for n in (10, 100, 1000, 5000, 10000):
    if n > 5000:
        words += ['-1', '0']
        continue
    m = Chem.MolFromSmiles('N[C@@H](Cc1ccccc1)C(=O)' * n, sanitize=False)
    m.UpdatePropertyCache(strict=False)
    Chem.FastFindRings(m)
    t = time.perf_counter()
    ranks = list(Chem.CanonicalRankAtoms(m, breakTies=True))
    words += [str(time.perf_counter() - t), str(len(set(ranks)))]
print(' '.join(words))
)";

// The growth from one size to the next as "n^e" (e = d log t / d log n); "n/a" when a time is missing.
std::string Exponent(double t1, double t2, double n1, double n2) {
    if (t1 <= 0 || t2 <= 0) return "n/a";
    char text[32];
    std::snprintf(text, sizeof text, "n^%.2f", std::log(t2 / t1) / std::log(n2 / n1));
    return text;
}

// ---------------------------------------------------------------------------------------------------------
// Tie-breaking shapes, as carbon graphs with single bonds

struct Graph {
    std::string name;
    int atoms = 0;
    std::vector<std::pair<int, int>> bonds;
};

Graph Ring(int n) {
    Graph g{"ring of " + std::to_string(n), n, {}};
    for (int i = 0; i < n; ++i)
        g.bonds.emplace_back(i, (i + 1) % n);
    return g;
}

Graph Fragments(int n) {
    return Graph{std::to_string(n) + " methanes", n, {}};
}

// A chain of k quaternary carbons joined by CH2 groups, each quaternary carbon carrying two methyls (their
// order is a tie break of its own): 4k atoms.
Graph TwinMethyls(int k) {
    Graph g{"twin-methyl chain, " + std::to_string(4 * k) + " atoms", 4 * k, {}};
    for (int i = 0; i < k; ++i) {
        const int q = 4 * i;
        g.bonds.emplace_back(q, q + 1);
        g.bonds.emplace_back(q, q + 2);
        g.bonds.emplace_back(q, q + 3);
        if (i + 1 < k) g.bonds.emplace_back(q + 3, q + 4);
    }
    return g;
}

Graph Lattice(int side) {
    Graph g{"square lattice " + std::to_string(side) + " x " + std::to_string(side), side * side, {}};
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int a = y * side + x;
            if (x + 1 < side) g.bonds.emplace_back(a, a + 1);
            if (y + 1 < side) g.bonds.emplace_back(a, a + side);
        }
    return g;
}

// Six-rings closed on themselves (a honeycomb on a torus, as a brick wall): every atom has three neighbours
// and every atom looks like every other.
Graph ClosedSheet(int width, int height) {
    Graph g{"closed six-ring sheet, " + std::to_string(width * height) + " atoms", width * height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int a = y * width + x;
            g.bonds.emplace_back(a, y * width + (x + 1) % width);
            if ((x + y) % 2 == 0) g.bonds.emplace_back(a, ((y + 1) % height) * width + x);
        }
    return g;
}

std::vector<Graph> Shapes() {
    std::vector<Graph> shapes;
    // Rings and twin-methyl chains of 4,000 atoms as well: their tie-break numbers more classes than a
    // round's word holds, and the rounds from there order by class and neighbour sum apart.
    for (int n : {500, 1000, 2000, 4000})
        shapes.push_back(Ring(n));
    for (int n : {1250, 2500, 5000})
        shapes.push_back(Fragments(n));
    for (int k : {125, 250, 500, 1000})
        shapes.push_back(TwinMethyls(k));
    for (int side : {22, 32, 45})
        shapes.push_back(Lattice(side));
    for (const auto& [w, h] : {std::pair{28, 18}, std::pair{40, 26}, std::pair{56, 36}})
        shapes.push_back(ClosedSheet(w, h));
    return shapes;
}

mkMolecule Build(const Graph& g) {
    hv::gPeriodicTable->EnsureLoaded();
    mkMolecule mol;
    for (int a = 0; a < g.atoms; ++a) {
        mkAtom* atom = mkNewAtom(6, 0, 0, 0);
        atom->m_xyz = Point3D(a, 0, 0);
        mol.AppendAtom(atom);
    }
    for (const auto& [a, b] : g.bonds)
        mol.AppendBond(mkNewBond(a, b, 1));
    return mol;
}

// A chain of n carbons whose atoms are numbered in a shuffled order (a fixed seed): neighbours along the
// chain lie far apart in the numbering.
Graph ScatteredChain(int n) {
    Graph g{"chain of " + std::to_string(n) + " in scattered order", n, {}};
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        order[static_cast<std::size_t>(i)] = i;
    std::mt19937 random(20261228);
    std::shuffle(order.begin(), order.end(), random);
    for (int i = 0; i + 1 < n; ++i)
        g.bonds.emplace_back(order[static_cast<std::size_t>(i)], order[static_cast<std::size_t>(i) + 1]);
    return g;
}

// Our side of a scattered chain: seconds for the classes (or, with ties, the canonical code), and the
// distinct classes (or the code's length); the processor seconds into `processor` when given.
double OursScattered(int n, bool ties, std::size_t& found, double* processor = nullptr) {
    mkMolecule mol = Build(ScatteredChain(n));
    return TimeClassesOrCode(mol, ties, found, processor);
}

// The peer's reading of a graph line (the atom count, then the bonds as pairs): a sanitised RDKit molecule.
const char* kGraphPython = R"(
from rdkit import Chem, RDLogger
RDLogger.DisableLog('rdApp.*')
def carbon_graph(line):
    values = [int(v) for v in line.split()]
    m = Chem.RWMol()
    for _ in range(values[0]):
        m.AddAtom(Chem.Atom(6))
    for k in range(1, len(values), 2):
        m.AddBond(values[k], values[k + 1], Chem.BondType.SINGLE)
    m = m.GetMol()
    Chem.SanitizeMol(m)
    return m
)";

// Writes the graphs for the peer, one line each (the benchmark's own data, never input).
void WriteGraphs(const std::filesystem::path& path, const std::vector<Graph>& graphs) {
    std::ofstream out(path);
    for (const Graph& g : graphs) {
        out << g.atoms;
        for (const auto& [a, b] : g.bonds)
            out << ' ' << a << ' ' << b;
        out << '\n';
    }
}

// The peer reads the graphs from `path`, one a line.
std::string ShapeScript(const std::string& path) {
    return std::string(kGraphPython) + R"(
import time
words = []
for line in open(')" +
           path + R"('):
    m = carbon_graph(line)
    t = time.perf_counter()
    ranks = list(Chem.CanonicalRankAtoms(m, breakTies=True))
    words += [str(time.perf_counter() - t), str(len(set(ranks)))]
print(' '.join(words))
)";
}

// Our side of one shape: seconds for the canonical ranks, and their number of distinct values.
double OursShape(const Graph& g, std::size_t& found) {
    mkMolecule mol = Build(g);
    mol.GetPercep();
    const double start = bench::Now();
    mkCanonicalOrder order(&mol, 0, nullptr, nullptr, 0, true);
    const double elapsed = bench::Now() - start;
    found = order.m_computed ? std::set<int>(order.m_atomRank.begin(), order.m_atomRank.end()).size() : 0;
    return elapsed;
}

// ---------------------------------------------------------------------------------------------------------
// Chains numbered in scattered order beside the same chains in order: each job of ours runs in a child
// process of its own (`ours KIND N`), for its processor seconds and peak memory; RDKit ranks the scattered
// graph (from a file) in a process of its own per size, and reports its processor seconds and peak memory
// (the interpreter and RDKit's import included).

const int kScatteredSizes[] = {800, 8000, 80000};
constexpr int kPeerScatteredLimit = 8000;

struct Measure {
    double seconds = -1;
    long kib = -1;
};

// One job of ours in a child process: what it printed of its processor time and peak memory.
Measure OursInChild(const char* self, const std::string& kind, int n) {
    Measure m;
    FILE* pipe = popen((std::string(self) + " ours " + kind + " " + std::to_string(n)).c_str(), "r");
    if (!pipe) return m;
    char line[1024] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    if (pclose(pipe) != 0 || !read) return m;
    const char* colon = std::strstr(line, ": ");
    const char* peak = std::strstr(line, "peak ");
    if (colon) m.seconds = std::atof(colon + 2);
    if (peak) m.kib = std::atol(peak + 5);
    return m;
}

// After kGraphPython: the file's graph ranked both ways, then the peak memory.
const char* kScatteredScript = R"(
import resource, sys, time
m = carbon_graph(open(sys.argv[1]).read())
words = []
for ties in (False, True):
    t = time.process_time()
    ranks = list(Chem.CanonicalRankAtoms(m, breakTies=ties))
    words += [str(time.process_time() - t), str(len(set(ranks)))]
words.append(str(resource.getrusage(resource.RUSAGE_SELF).ru_maxrss))
print(' '.join(words))
)";

void ScatteredSeries(const char* self) {
    constexpr std::size_t kSizes = sizeof kScatteredSizes / sizeof kScatteredSizes[0];
    const char* kinds[4] = {"classes", "scattered-classes", "code", "scattered-code"};
    Measure ours[kSizes][4];
    double peerSeconds[kSizes][2];
    long peerKib[kSizes];
    std::size_t peerRanks[kSizes][2] = {};
    for (std::size_t i = 0; i < kSizes; ++i) {
        peerSeconds[i][0] = peerSeconds[i][1] = -1;
        peerKib[i] = -1;
    }
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "veranth_bench_scattered_chain.txt";
    auto ourRound = [&] {
        for (std::size_t i = 0; i < kSizes; ++i)
            for (int k = 0; k < 4; ++k) {
                const Measure m = OursInChild(self, kinds[k], kScatteredSizes[i]);
                Measure& best = ours[i][k];
                if (m.seconds >= 0 && (best.seconds < 0 || m.seconds < best.seconds))
                    best.seconds = m.seconds;
                if (m.kib >= 0 && (best.kib < 0 || m.kib < best.kib)) best.kib = m.kib;
            }
    };
    auto peerRound = [&] {
        for (std::size_t i = 0; i < kSizes && kScatteredSizes[i] <= kPeerScatteredLimit; ++i) {
            WriteGraphs(path, {ScatteredChain(kScatteredSizes[i])});
            const std::vector<std::string> words =
                bench::PeerPythonLine(std::string(kGraphPython) + kScatteredScript, path.string());
            if (words.size() != 5) continue;
            for (int t = 0; t < 2; ++t) {
                double seconds = 0;
                std::int64_t count = 0;
                if (!hv::ScanStrict(words[static_cast<std::size_t>(2 * t)], seconds) ||
                    !hv::ScanStrict(words[static_cast<std::size_t>(2 * t + 1)], count))
                    continue;
                if (peerSeconds[i][t] < 0 || seconds < peerSeconds[i][t]) peerSeconds[i][t] = seconds;
                peerRanks[i][t] = static_cast<std::size_t>(count);
            }
            std::int64_t kib = 0;
            if (hv::ScanStrict(words[4], kib) && (peerKib[i] < 0 || kib < peerKib[i])) peerKib[i] = kib;
        }
    };
    bench::Alternate(kRounds, ourRound, peerRound);
    std::filesystem::remove(path);
    std::printf(
        "C x n numbered in order and in scattered order: ours, each job in a child process (processor s, "
        "peak KiB of the process, building untimed); RDKit ranking the scattered chain (processor s, peak "
        "KiB with the interpreter), up to %d atoms\n",
        kPeerScatteredLimit);
    for (std::size_t i = 0; i < kSizes; ++i) {
        for (int k = 0; k < 4; ++k)
            std::printf("C x %d, %-17s ours %8.4f s %8ld KiB\n", kScatteredSizes[i], kinds[k],
                        ours[i][k].seconds, ours[i][k].kib);
        std::printf(
            "C x %d, RDKit scattered  breakTies=False %8.4f s (%zu ranks), breakTies=True %8.4f s (%zu "
            "ranks), %ld KiB\n",
            kScatteredSizes[i], peerSeconds[i][0], peerRanks[i][0], peerSeconds[i][1], peerRanks[i][1],
            peerKib[i]);
    }
    for (std::size_t i = 0; i + 1 < kSizes; ++i)
        for (int k = 0; k < 4; ++k)
            std::printf("  growth %s C x %d to %d: ours %s%s\n", kinds[k], kScatteredSizes[i],
                        kScatteredSizes[i + 1],
                        Exponent(ours[i][k].seconds, ours[i + 1][k].seconds, kScatteredSizes[i],
                                 kScatteredSizes[i + 1])
                            .c_str(),
                        k % 2 == 1 ? (", RDKit " + Exponent(peerSeconds[i][k / 2], peerSeconds[i + 1][k / 2],
                                                            kScatteredSizes[i], kScatteredSizes[i + 1]))
                                         .c_str()
                                   : "");
}

// Best times over alternating rounds of a list of jobs whose peer prints "seconds count" per job.
template <class Ours>
void Compare(std::size_t count, Ours&& ours, const std::string& peerScript, std::vector<double>& ourBest,
             std::vector<double>& peerBest, std::vector<std::size_t>& found,
             std::vector<std::size_t>& peerFound) {
    ourBest.assign(count, -1);
    peerBest.assign(count, -1);
    found.assign(count, 0);
    peerFound.assign(count, 0);
    auto ourRound = [&] {
        for (std::size_t i = 0; i < count; ++i) {
            const double t = ours(i, found[i]);
            if (ourBest[i] < 0 || t < ourBest[i]) ourBest[i] = t;
        }
    };
    auto peerRound = [&] {
        const std::vector<std::string> words = bench::PeerPythonLine(peerScript);
        if (words.size() != 2 * count) return;
        for (std::size_t i = 0; i < count; ++i) {
            double t = 0;
            std::int64_t n = 0;
            if (!hv::ScanStrict(words[2 * i], t) || !hv::ScanStrict(words[2 * i + 1], n)) return;
            if (peerBest[i] < 0 || t < peerBest[i]) peerBest[i] = t;
            peerFound[i] = static_cast<std::size_t>(n);
        }
    };
    for (int round = 0; round < kRounds; ++round) {
        if (round % 2 == 0) {
            ourRound();
            peerRound();
        } else {
            peerRound();
            ourRound();
        }
    }
}

// The peptide series, both sides.
void PeptideSeries() {
    std::vector<double> ours, peer;
    std::vector<std::size_t> found, peerFound;
    Compare(
        kPeptideSizes,
        [](std::size_t i, std::size_t& n) {
            return OursStereoUnits(kPeptideResidues[i], 1, n, kPeptideUnit);
        },
        kPeptideScript, ours, peer, found, peerFound);
    std::printf("%s x n from SMILES, perception untimed on both sides (ours: rings and aromaticity; RDKit: "
                "the property cache and FastFindRings, its sanitised reading taking minutes past 1,000 "
                "residues); RDKit up to 5,000 residues\n",
                kPeptideUnit);
    for (std::size_t i = 0; i < kPeptideSizes; ++i) {
        std::printf("peptide x %d, canonical code vs CanonicalRankAtoms(breakTies=True): ours %zu code "
                    "characters, RDKit %zu distinct ranks\n",
                    kPeptideResidues[i], found[i], peerFound[i]);
        bench::Report(("peptide code x " + std::to_string(kPeptideResidues[i])).c_str(), ours[i], peer[i],
                      "RDKit");
    }
    for (std::size_t i = 0; i + 1 < kPeptideSizes; ++i) {
        const int a = kPeptideResidues[i], b = kPeptideResidues[i + 1];
        std::printf("  growth peptide code x %d to %d: ours %s, RDKit %s\n", a, b,
                    Exponent(ours[i], ours[i + 1], a, b).c_str(),
                    Exponent(peer[i], peer[i + 1], a, b).c_str());
    }
}

// One chain job of ours alone: processor and wall seconds, peak resident memory. Kinds "classes" and
// "code" number the chain in order, "scattered-classes" and "scattered-code" in a shuffled order;
// "stereo-classes", "stereo-code" and "stereo-write" take N units of C[C@@H](F).
int OursAlone(const char* kind, int atoms, const char* unit) {
    if (std::strncmp(kind, "stereo-", 7) == 0) {
        const char* which = kind + 7;
        const std::size_t k = std::strcmp(which, "classes") == 0 ? 0
                              : std::strcmp(which, "code") == 0  ? 1
                                                                 : 2;
        std::size_t found = 0;
        const double startProcessor = bench::ProcessorSeconds(RUSAGE_SELF);
        const double wall = OursStereoUnits(atoms, k, found, unit);
        std::printf("%s x %d, %s: %.4f processor s (parse included), %.4f wall s (parse untimed), peak "
                    "%ld KiB, %zu found\n",
                    unit, atoms, which, bench::ProcessorSeconds(RUSAGE_SELF) - startProcessor, wall,
                    bench::StatusKiB("VmHWM"), found);
        return 0;
    }
    if (std::strncmp(kind, "scattered-", 10) == 0) {
        const bool ties = std::strcmp(kind + 10, "code") == 0;
        std::size_t found = 0;
        double processor = 0;
        const double wall = OursScattered(atoms, ties, found, &processor);
        std::printf(
            "C x %d numbered in scattered order, %s: %.4f processor s, %.4f wall s (building untimed), "
            "peak %ld KiB, %zu %s\n",
            atoms, ties ? "canonical code" : "symmetry classes", processor, wall, bench::StatusKiB("VmHWM"),
            found, ties ? "code characters" : "classes");
        return 0;
    }
    const ChainJob job{atoms, std::strcmp(kind, "code") == 0};
    std::size_t found = 0;
    double processor = 0;
    const double wall = OursChain(job, found, &processor);
    std::printf("C x %d, %s: %.4f processor s, %.4f wall s (building untimed), peak %ld KiB, %zu %s\n", atoms,
                job.ties ? "canonical code" : "symmetry classes", processor, wall, bench::StatusKiB("VmHWM"),
                found, job.ties ? "code characters" : "classes");
    return 0;
}

// Everything the symmetry decides of one molecule, on one line.
void DumpMolecule(mkMolecule& mol, const std::string& name) {
    std::string line = name + " atoms " + std::to_string(mol.GetNA());
    for (std::int32_t modes : {0, kmkEquivAtomStereo | kmkEquivBondStereo})
        for (int level : {12, 13, 14}) {
            mol.InvalidatePerception();
            mkSymmetry* s = mol.GetSymmetry(modes, static_cast<std::uint16_t>(level));
            line += " | " + std::to_string(modes) + "/" + std::to_string(level);
            if (!s || !s->IsPerceived()) {
                line += " none";
                continue;
            }
            mkSet members;
            for (int a = 0; a < mol.GetNA(); ++a) {
                line += " " + std::to_string(s->GetAtomClass(a)) + "{";
                s->GetAtomClassMembers(members, a);
                line += std::to_string(members.Size()) + ":";
                for (int b = members.Next(-1); b >= 0; b = members.Next(b))
                    line += std::to_string(b) + ",";
                line += "}";
            }
            for (const mkSet* set : {&s->GetNonStereoAtoms(), &s->GetNonStereoBonds()}) {
                line += " ns";
                for (int b = set->Next(-1); b >= 0; b = set->Next(b))
                    line += " " + std::to_string(b);
            }
        }
    mol.InvalidatePerception();
    {
        mkCanonicalOrder order(&mol, 0, nullptr, nullptr, 0, true);
        line += " | ranks " + std::to_string(order.m_computed ? 1 : 0);
        for (std::int32_t r : order.m_atomRank)
            line += " " + std::to_string(r);
        line += " bonds";
        for (std::int32_t r : order.m_bondRank)
            line += " " + std::to_string(r);
    }
    mol.InvalidatePerception();
    line += " | code " + mkCanonicalCode(&mol, 0, nullptr, nullptr, 0, nullptr, 7).GetText();
    mol.InvalidatePerception();
    line += " | smiles " + MoleculeToSMILES(&mol, 0, kmkErrDest_Discard);
    std::printf("%s\n", line.c_str());
}

// Each molecule of SMILES files (one a line: its first word, or its second when the first does not
// read) and of molfiles and SD files (by extension).
int Dump(int count, char** paths) {
    for (int i = 0; i < count; ++i) {
        const std::string path = paths[i];
        std::ifstream in(path, std::ios::binary);
        auto endsWith = [&](const char* tail) {
            const std::size_t n = std::strlen(tail);
            return path.size() > n && path.compare(path.size() - n, n, tail) == 0;
        };
        const bool sd = endsWith(".sdf") || endsWith(".mol");
        std::string line, record;
        int index = 0;
        auto dumpOne = [&](auto&& make) {
            const std::string name = path + ":" + std::to_string(++index);
            try {
                std::unique_ptr<mkMolecule> mol(make());
                if (mol)
                    DumpMolecule(*mol, name);
                else
                    std::printf("%s unread\n", name.c_str());
            } catch (...) {
                std::printf("%s failed\n", name.c_str());
            }
        };
        auto dumpRecord = [&] {
            dumpOne([&] {
                std::istringstream text(record);
                const MDLMolFile file(text, false, '\n');
                return MolFileToMolecule(&file, kmkErrDest_Throw);
            });
            record.clear();
        };
        while (std::getline(in, line)) {
            if (!sd) {
                // Some files put the name first: the second word is tried when the first does not read.
                std::istringstream words(line);
                std::string first, second;
                words >> first >> second;
                if (first.empty()) continue;
                dumpOne([&] {
                    try {
                        return SMILESToMolecule(first, 0, nullptr, nullptr, kmkErrDest_Throw);
                    } catch (...) {
                        if (second.empty()) throw;
                        return SMILESToMolecule(second, 0, nullptr, nullptr, kmkErrDest_Throw);
                    }
                });
                continue;
            }
            if (line.rfind("$$$$", 0) != 0) {
                record += line + "\n";
                continue;
            }
            dumpRecord();
        }
        // A molfile, or an SD file without its last "$$$$".
        if (record.find_first_not_of(" \r\n") != std::string::npos) dumpRecord();
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    InstallFormatCoreHooks();
    if (argc > 3 && std::strcmp(argv[1], "ours") == 0)
        return OursAlone(argv[2], std::atoi(argv[3]), argc > 4 ? argv[4] : "C[C@@H](F)");
    if (argc > 2 && std::strcmp(argv[1], "dump") == 0) return Dump(argc - 2, argv + 2);
    if (argc > 1 && std::strcmp(argv[1], "peptides") == 0) {
        PeptideSeries();
        return 0;
    }
    std::vector<double> ours, peer;
    std::vector<std::size_t> found, peerFound;

    constexpr std::size_t kChains = sizeof kChainJobs / sizeof kChainJobs[0];
    Compare(
        kChains, [](std::size_t i, std::size_t& n) { return OursChain(kChainJobs[i], n); }, kChainScript,
        ours, peer, found, peerFound);
    std::printf("best of %d alternating rounds; building untimed on both sides\n", kRounds);
    for (std::size_t i = 0; i < kChains; ++i) {
        const ChainJob& job = kChainJobs[i];
        std::printf("C x %d, %s: ours %zu %s, RDKit %zu distinct ranks\n", job.atoms,
                    job.ties ? "canonical code vs CanonicalRankAtoms(breakTies=True)"
                             : "symmetry classes vs CanonicalRankAtoms(breakTies=False)",
                    found[i], job.ties ? "code characters" : "classes", peerFound[i]);
        const std::string label = std::string(job.ties ? "canonical code C x " : "symmetry classes C x ") +
                                  std::to_string(job.atoms);
        bench::Report(label.c_str(), ours[i], peer[i], "RDKit");
    }
    for (std::size_t i = 0; i + 1 < kChains; ++i) {
        const ChainJob &a = kChainJobs[i], &b = kChainJobs[i + 1];
        if (a.ties != b.ties) continue;
        std::printf("  growth %s C x %d to %d: ours %s, RDKit %s\n", a.ties ? "code" : "classes", a.atoms,
                    b.atoms, Exponent(ours[i], ours[i + 1], a.atoms, b.atoms).c_str(),
                    Exponent(peer[i], peer[i + 1], a.atoms, b.atoms).c_str());
    }

    ScatteredSeries(argv[0]);

    const std::size_t stereoJobs = kStereoSizes * kStereoKinds;
    Compare(stereoJobs, OursStereo, kStereoScript, ours, peer, found, peerFound);
    std::printf(
        "C[C@@H](F) x n from SMILES, perception untimed on both sides; RDKit up to %d units (its parse "
        "grows past a minute beyond)\n",
        kPeerStereoUnits);
    const char* kinds[kStereoKinds] = {"classes vs CanonicalRankAtoms(breakTies=False)",
                                       "canonical code vs CanonicalRankAtoms(breakTies=True)",
                                       "SMILES write vs MolToSmiles"};
    const char* shortKinds[kStereoKinds] = {"classes", "code", "write"};
    for (std::size_t i = 0; i < stereoJobs; ++i) {
        const int units = kStereoUnits[i / kStereoKinds];
        std::printf("C[C@@H](F) x %d, %s: ours %zu, RDKit %zu\n", units, kinds[i % kStereoKinds], found[i],
                    peerFound[i]);
        const std::string label =
            "stereo " + std::string(shortKinds[i % kStereoKinds]) + " x " + std::to_string(units);
        bench::Report(label.c_str(), ours[i], peer[i], "RDKit");
    }
    for (std::size_t i = 0; i + kStereoKinds < stereoJobs; ++i) {
        const int a = kStereoUnits[i / kStereoKinds], b = kStereoUnits[i / kStereoKinds + 1];
        std::printf("  growth stereo %s x %d to %d: ours %s, RDKit %s\n", shortKinds[i % kStereoKinds], a, b,
                    Exponent(ours[i], ours[i + kStereoKinds], a, b).c_str(),
                    Exponent(peer[i], peer[i + kStereoKinds], a, b).c_str());
    }

    PeptideSeries();

    // The graphs go to the peer as numbers only (the benchmark's own data, never input).
    const std::vector<Graph> shapes = Shapes();
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / "veranth_bench_symmetry_shapes.txt";
    WriteGraphs(path, shapes);
    Compare(
        shapes.size(), [&](std::size_t i, std::size_t& n) { return OursShape(shapes[i], n); },
        ShapeScript(path.string()), ours, peer, found, peerFound);
    std::filesystem::remove(path);
    std::printf("canonical ranks with every tie broken vs CanonicalRankAtoms(breakTies=True); rings and "
                "aromaticity perceived untimed on both sides\n");
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        std::printf("%s (%zu bonds): ours %zu, RDKit %zu distinct ranks\n", shapes[i].name.c_str(),
                    shapes[i].bonds.size(), found[i], peerFound[i]);
        bench::Report(("ranks, " + shapes[i].name).c_str(), ours[i], peer[i], "RDKit");
    }
    return 0;
}
