// Stereo descriptors beside RDKit's rdCIPLabeler on the stereo fixture's molecules (rdkit-data SD files and
// textbook cases), in two jobs whose sides alternate from round to round:
// - assignment: ours assigns descriptors to molecules whose drawing is already perceived; RDKit runs
//   AssignCIPLabels on molecules it has already read;
// - with perception: ours perceives the drawing's stereo anew and then assigns; RDKit starts from copies
//   whose chiral tags and double-bond stereo were cleared (untimed) and finds them again from the drawing
//   (AssignStereochemistryFrom3D for 3D records; AssignChiralTypesFromBondDirs, DetectBondStereochemistry
//   and AssignStereochemistry for 2D ones, whose wedges it keeps) before AssignCIPLabels.
// Each side prints the atom and bond descriptors it found. RDKit runs with Debian's /usr/bin/python3.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "chemcore/cip/cipDescriptorAnalysis.h"
#include "tests/support/MoleculeTable.h"

namespace {

constexpr int kRounds = 5;

// One round of both RDKit jobs: "molecules, then seconds, atom and bond labels of each job".
const char* kPeerScript = R"(
import os, sys, time
sys.path.insert(0, "%s/tools/samples")
import molecule_tables as t
from rdkit import Chem, RDLogger
from rdkit.Chem import rdCIPLabeler
RDLogger.DisableLog('rdApp.*')
mols = [m for _, _, m, _, _, _, _ in t.textbook_molecules()]
for path, kind in t.STEREO_SOURCES:
    mols += [m for m in Chem.SDMolSupplier(os.path.join(t.DATA, path), removeHs=False) if m is not None]
def labels(ms):
    return (sum(1 for m in ms for a in m.GetAtoms() if a.HasProp('_CIPCode')),
            sum(1 for m in ms for b in m.GetBonds() if b.HasProp('_CIPCode')))
def cleared(m):
    m = Chem.Mol(m)
    conf = m.GetConformer()
    if not conf.Is3D():
        Chem.WedgeMolBonds(m, conf)
    for a in m.GetAtoms():
        a.SetChiralTag(Chem.ChiralType.CHI_UNSPECIFIED)
    for b in m.GetBonds():
        b.SetStereo(Chem.BondStereo.STEREONONE)
    return m
read = [Chem.Mol(m) for m in mols]
start = time.perf_counter()
for m in read:
    rdCIPLabeler.AssignCIPLabels(m)
assignment = time.perf_counter() - start
fresh = [cleared(m) for m in mols]
start = time.perf_counter()
for m in fresh:
    if m.GetConformer().Is3D():
        Chem.AssignStereochemistryFrom3D(m)
    else:
        Chem.AssignChiralTypesFromBondDirs(m)
        Chem.DetectBondStereochemistry(m)
        Chem.AssignStereochemistry(m, cleanIt=True, force=True)
    rdCIPLabeler.AssignCIPLabels(m)
whole = time.perf_counter() - start
print(len(mols), assignment, *labels(read), whole, *labels(fresh))
)";

struct Counts {
    std::int64_t atoms = 0;
    std::int64_t bonds = 0;
};

// Our descriptors of every molecule, read from one analysis each.
Counts Describe(const std::vector<std::unique_ptr<mkMolecule>>& molecules) {
    Counts found;
    for (auto& mol : molecules) {
        cipDescriptorAnalysis analysis(mol.get());
        for (int a = 0; a < mol->GetNA(); ++a)
            found.atoms += !analysis.GetAtomDescriptorText(a).empty();
        for (int b = 0; b < mol->GetNB(); ++b)
            found.bonds += !analysis.GetBondDescriptorText(b).empty();
    }
    return found;
}

} // namespace

int main() {
    const std::vector<std::unique_ptr<mkMolecule>> molecules = moltable::BuildAll("stereo.tsv");
    char script[8192];
    std::snprintf(script, sizeof script, kPeerScript, VERANTH_SOURCE_DIR);

    Counts assigned, perceived, peerAssigned, peerPerceived;
    int peerCount = 0;
    double assignment = -1, whole = -1, peerAssignment = -1, peerWhole = -1;
    auto keep = [](double& best, double seconds) {
        if (seconds >= 0 && (best < 0 || seconds < best)) best = seconds;
    };
    auto ours = [&] {
        // Assignment alone: the drawing's stereo perceived beforehand, untimed.
        for (auto& mol : molecules) {
            mol->InvalidatePerception();
            mol->GetGraphicalStereo();
        }
        keep(assignment, bench::TimeOf([&] { assigned = Describe(molecules); }));
        for (auto& mol : molecules)
            mol->InvalidatePerception();
        keep(whole, bench::TimeOf([&] { perceived = Describe(molecules); }));
    };
    auto peer = [&] {
        double a = -1, w = -1;
        if (!bench::PeerPythonValues(script, peerCount, a, peerAssigned.atoms, peerAssigned.bonds, w,
                                     peerPerceived.atoms, peerPerceived.bonds))
            return;
        keep(peerAssignment, a);
        keep(peerWhole, w);
    };
    bench::Alternate(kRounds, ours, peer);
    std::printf("%zu molecules (RDKit read %d), best of %d alternating rounds\n", molecules.size(), peerCount,
                kRounds);
    auto counts = [](const char* job, const Counts& ours, const Counts& peer) {
        std::printf("%s: ours %lld atom and %lld bond descriptors, RDKit %lld and %lld\n", job,
                    static_cast<long long>(ours.atoms), static_cast<long long>(ours.bonds),
                    static_cast<long long>(peer.atoms), static_cast<long long>(peer.bonds));
    };
    counts("assignment", assigned, peerAssigned);
    bench::Report("stereo descriptors (assignment)", assignment, peerAssignment, "RDKit CIP labeler");
    counts("with perception", perceived, peerPerceived);
    bench::Report("stereo descriptors (with perception)", whole, peerWhole,
                  "RDKit stereo from drawing + CIP");
    return 0;
}
