// Growth of the symmetry classes, the canonical code and the molfile write in the number of identical
// copies of one large molecule with 3D coordinates in one structure (the asymmetric unit of a crystal
// with several copies of a protein): the kinase of aurka_protein_2c6e.pdb (rdkit-data, 4,334 atoms with
// its hydrogens) read by RDKit and written once as a V3000 molfile, which both sides read untimed; each
// side then joins 1, 2, 4 and 10 copies of it, each copy moved 60 A along x, into one molecule and times
//   classes     ours: the symmetry classes (mkSymmetry at level 13, modes 0); RDKit: CanonicalRankAtoms
//               with breakTies=False;
//   code        ours: the canonical code (classes, every tie broken, the code written); RDKit:
//               CanonicalRankAtoms with breakTies=True (it writes no code);
//   molfile     ours: the V2000/V3000 molfile with its parity column (the symmetry classes decide which
//               centres are stereogenic), from a fresh molecule; RDKit: MolToMolBlock.
// Both sides find stereo from the coordinates while reading (RDKit assigns it from 3D). Each side prints
// the classes (or distinct ranks) it found and the characters it wrote; the sides alternate from round to
// round, the best round of each is reported with the growth exponent over the copies.
// `bench_symmetry_copies ours [copies]` runs our side alone once (for profiling).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkCanonicalCode.h"
#include "chemcore/perception/mkSymmetry.h"
#include "formats/FormatCoreHooks.h"
#include "formats/mdl/MDLConnTab.h"
#include "formats/mdl/MDLMoleculeConversion.h"

namespace {

constexpr int kRounds = 3;
const int kCopies[] = {1, 2, 4, 10};
constexpr std::size_t kJobs = sizeof kCopies / sizeof kCopies[0];
constexpr const char* kProtein = "/usr/share/RDKit/Contrib/CalcLigRMSD/data/aurka_protein_2c6e.pdb";

// The protein as a molfile, written by RDKit once; empty when it cannot be written.
std::string WriteMolfile() {
    return bench::PeerWrittenFile("veranth_bench_aurka.mol",
                                  "import sys\nfrom rdkit import Chem\n"
                                  "m = Chem.MolFromPDBFile(sys.argv[1], removeHs=False)\n"
                                  "Chem.MolToMolFile(m, sys.argv[2], forceV3000=True)\n",
                                  kProtein);
}

std::string PeerScript() {
    return R"py(
import sys, time
from rdkit import Chem, RDLogger
from rdkit.Geometry import Point3D
RDLogger.DisableLog('rdApp.*')
base = Chem.MolFromMolFile(sys.argv[1], removeHs=False)
def copies(k):
    m = Chem.Mol(base)
    for i in range(1, k):
        c = Chem.Mol(base)
        conf = c.GetConformer()
        for a in range(c.GetNumAtoms()):
            p = conf.GetAtomPosition(a)
            conf.SetAtomPosition(a, Point3D(p.x + 60.0 * i, p.y, p.z))
        m = Chem.CombineMols(m, c)
    Chem.AssignStereochemistryFrom3D(m)
    return m
words = []
for k in [int(x) for x in sys.argv[2].split(',')]:
    m = copies(k)
    t = time.perf_counter(); ranks = list(Chem.CanonicalRankAtoms(m, breakTies=False)); classes = time.perf_counter() - t
    found = len(set(ranks))
    m = copies(k)
    t = time.perf_counter(); ranks = list(Chem.CanonicalRankAtoms(m, breakTies=True)); code = time.perf_counter() - t
    m = copies(k)
    t = time.perf_counter(); block = Chem.MolToMolBlock(m); molfile = time.perf_counter() - t
    words += ['%.5g' % classes, str(found), '%.5g' % code, str(len(set(ranks))), '%.5g' % molfile, str(len(block))]
print(' '.join(words))
)py";
}

// k copies of the molecule, each moved 60 A along x from the one before.
std::unique_ptr<mkMolecule> Copies(const mkMolecule& base, int k) {
    auto out = std::make_unique<mkMolecule>(base);
    for (int i = 1; i < k; ++i) {
        mkMolecule copy(base);
        for (int a = 0; a < copy.GetNA(); ++a)
            if (copy.GetAtom(a)) copy.AtomXYZ(a).x += 60.0 * i;
        out->AddFragment(copy, 0, nullptr, nullptr, nullptr, 0);
    }
    return out;
}

struct Figures {
    double classes = -1, code = -1, molfile = -1;
    long found = 0, ranks = 0, chars = 0;
};

void Keep(Figures& best, const Figures& f) {
    auto keep = [](double& b, double s) {
        if (s >= 0 && (b < 0 || s < b)) b = s;
    };
    keep(best.classes, f.classes);
    keep(best.code, f.code);
    keep(best.molfile, f.molfile);
    best.found = f.found;
    best.ranks = f.ranks;
    best.chars = f.chars;
}

Figures Ours(const mkMolecule& base, int k) {
    Figures f;
    {
        std::unique_ptr<mkMolecule> mol = Copies(base, k);
        f.classes = bench::TimeOf([&] {
            mkSymmetry* s = mol->GetSymmetry(0, 13);
            std::set<int> classes;
            for (int a = 0; a < mol->GetNA(); ++a)
                classes.insert(s->GetAtomClass(a));
            f.found = static_cast<long>(classes.size());
        });
    }
    {
        std::unique_ptr<mkMolecule> mol = Copies(base, k);
        f.code = bench::TimeOf([&] {
            mkCanonicalCode code(mol.get(), 0, nullptr, nullptr, 0, nullptr, 7);
            f.ranks = static_cast<long>(code.GetText().size());
        });
    }
    {
        std::unique_ptr<mkMolecule> mol = Copies(base, k);
        std::string text;
        f.molfile =
            bench::TimeOf([&] { text = MDLMolFile::FromMolecule(*mol).WriteText(kMDLExportOptions); });
        f.chars = static_cast<long>(text.size());
    }
    return f;
}

std::unique_ptr<mkMolecule> ReadBase(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const MDLMolFile file(in, false, '\n');
    return std::unique_ptr<mkMolecule>(MolFileToMolecule(&file, kmkErrDest_Throw));
}

double Exponent(double t1, double tk, int k) {
    return t1 > 0 && tk > 0 ? std::log(tk / t1) / std::log(static_cast<double>(k)) : 0;
}

} // namespace

int main(int argc, char** argv) {
    InstallFormatCoreHooks();
    const std::string path = WriteMolfile();
    if (path.empty()) {
        std::printf("symmetry_copies: RDKit could not write the molfile of %s\n", kProtein);
        return 1;
    }
    const std::unique_ptr<mkMolecule> base = ReadBase(path);
    if (argc > 1 && std::strcmp(argv[1], "ours") == 0) {
        const int k = argc > 2 ? std::atoi(argv[2]) : 2;
        const Figures f = Ours(*base, k);
        std::printf(
            "%d copies (%d atoms): classes %.4f s (%ld), code %.4f s (%ld characters), molfile %.4f s "
            "(%ld characters)\n",
            k, base->GetNA() * k, f.classes, f.found, f.code, f.ranks, f.molfile, f.chars);
        return 0;
    }
    std::vector<Figures> ours(kJobs), peer(kJobs);
    std::string jobs;
    for (int k : kCopies)
        jobs += (jobs.empty() ? "" : ",") + std::to_string(k);
    const std::string script = PeerScript();
    auto ourRound = [&] {
        for (std::size_t i = 0; i < kJobs; ++i)
            Keep(ours[i], Ours(*base, kCopies[i]));
    };
    auto peerRound = [&] {
        const std::vector<std::string> words = bench::PeerPythonLine(script, "'" + path + "' " + jobs);
        if (words.size() != 6 * kJobs) return;
        for (std::size_t i = 0; i < kJobs; ++i) {
            Figures f;
            std::int64_t found = 0, ranks = 0, chars = 0;
            if (!hv::ScanStrict(words[6 * i], f.classes) || !hv::ScanStrict(words[6 * i + 1], found) ||
                !hv::ScanStrict(words[6 * i + 2], f.code) || !hv::ScanStrict(words[6 * i + 3], ranks) ||
                !hv::ScanStrict(words[6 * i + 4], f.molfile) || !hv::ScanStrict(words[6 * i + 5], chars))
                return;
            f.found = static_cast<long>(found);
            f.ranks = static_cast<long>(ranks);
            f.chars = static_cast<long>(chars);
            Keep(peer[i], f);
        }
    };
    bench::Alternate(kRounds, ourRound, peerRound);
    std::printf("%s, %d atoms a copy; best of %d alternating rounds; reading and joining untimed\n", kProtein,
                base->GetNA(), kRounds);
    for (std::size_t i = 0; i < kJobs; ++i) {
        const std::string label = std::to_string(kCopies[i]) + " cop" + (kCopies[i] == 1 ? "y" : "ies");
        std::printf(
            "%s: ours %ld classes, code %ld characters, molfile %ld characters; RDKit %ld classes, %ld "
            "ranks, molfile %ld characters\n",
            label.c_str(), ours[i].found, ours[i].ranks, ours[i].chars, peer[i].found, peer[i].ranks,
            peer[i].chars);
        bench::Report((label + " classes").c_str(), ours[i].classes, peer[i].classes,
                      "RDKit CanonicalRankAtoms(breakTies=False)");
        bench::Report((label + " canonical code").c_str(), ours[i].code, peer[i].code,
                      "RDKit CanonicalRankAtoms(breakTies=True)");
        bench::Report((label + " molfile").c_str(), ours[i].molfile, peer[i].molfile, "RDKit MolToMolBlock");
    }
    const std::size_t last = kJobs - 1;
    std::printf(
        "growth exponent over 1 to %d copies: classes ours %.2f RDKit %.2f, code ours %.2f RDKit %.2f, "
        "molfile ours %.2f RDKit %.2f\n",
        kCopies[last], Exponent(ours[0].classes, ours[last].classes, kCopies[last]),
        Exponent(peer[0].classes, peer[last].classes, kCopies[last]),
        Exponent(ours[0].code, ours[last].code, kCopies[last]),
        Exponent(peer[0].code, peer[last].code, kCopies[last]),
        Exponent(ours[0].molfile, ours[last].molfile, kCopies[last]),
        Exponent(peer[0].molfile, peer[last].molfile, kCopies[last]));
    return 0;
}
