// The ring-template lookup over a block of the 2D-to-3D converter.
#include <cmath>
#include <map>
#include <vector>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkMolecule.h"
#include "forcefield/build/RingTemplate.h"
#include "forcefield/convert/ConverterAtom.h"
#include "forcefield/convert/Vrt2DStructureConverter.h"
#include "hvutil/Point3D.h"

namespace {

// How far a template bond may lie from the ideal length of the bond it stands for. A template is the shape
// of one ring system with its bonds as written there; the same ring bonds can carry other lengths once the
// ring atoms bear other bonds (an exocyclic C=O makes a ring C-N an amide bond of 1.36 A where the saturated
// ring's template has 1.47 A; the force field's natural amide C-N is 1.385 A), and such a template does not
// fit. Strain moves the templates' own bonds by a few hundredths from their ideal lengths.
constexpr double kTemplateBondTolerance = 0.07;

// True when every bond inside the block, at the template positions `working` holds for its atoms (through
// `atomMap`, core atom to working atom), keeps its ideal length; false when an atom has no template position.
bool TemplateFitsBonds(Vrt2DStructureConverter& converter, int block, const std::vector<vrtAtom*>& atoms,
                       const mkMolecule& working, const std::map<int, int>& atomMap) {
    const auto position = [&](const vrtAtom* atom) -> const Point3D* {
        const auto it = atomMap.find(atom->index);
        const mkAtom* at = it == atomMap.end() ? nullptr : working.GetAtom(it->second);
        return at ? &at->GetXYZ() : nullptr;
    };
    for (const vrtAtom* atom : atoms) {
        const Point3D* p = position(atom);
        if (!p) return false;
        for (const vrtBond* bond : atom->bonds) {
            const vrtAtom* other = bond->Other(atom);
            if (!other || other->block != block) continue;
            const Point3D* q = position(other);
            if (!q || std::fabs(p->DistanceTo(*q) - converter.BondLength(bond)) > kTemplateBondTolerance)
                return false;
        }
    }
    return true;
}

// How far below the trigonal angle a template may close the ring angle at a trigonal atom of a ring of six
// or more atoms. The key of a template is the ring system's own atoms and bonds: cyclohexanone finds the
// template of cyclohexane, whose 111.6 degrees at the carbonyl carbon are 5 below what the force field
// relaxes it to (116.5); the ring-block optimiser builds such a ring from the atoms' types instead.
constexpr double kTrigonalTemplateTolerance = 6.0;

// True unless a trigonal carbon of a ring of six or more atoms, with two tetrahedral neighbours in the
// block, has a template angle more than the tolerance below 120 degrees. Smaller rings close their angles
// far below it whatever the types; a trigonal atom beside another is part of an unsaturated ring, whose
// templates are of that ring; a ring nitrogen bearing an aryl or acyl group keeps the saturated ring's
// angle (111-114 degrees relaxed).
bool TemplateFitsTrigonalAngles(int block, const std::vector<vrtAtom*>& atoms, const mkMolecule& working,
                                const std::map<int, int>& atomMap) {
    const auto position = [&](const vrtAtom* atom) -> const Point3D* {
        const auto it = atomMap.find(atom->index);
        const mkAtom* at = it == atomMap.end() ? nullptr : working.GetAtom(it->second);
        return at ? &at->GetXYZ() : nullptr;
    };
    std::vector<const vrtAtom*> inside;
    for (const vrtAtom* atom : atoms) {
        if (atom->ringSize < 6 || atom->symbol != "C" || !atom->HasPlanarGeometry()) continue;
        inside.clear();
        for (const vrtBond* bond : atom->bonds) {
            const vrtAtom* other = bond->Other(atom);
            if (other && other->block == block) inside.push_back(other);
        }
        if (inside.size() != 2 || inside[0]->HasPlanarGeometry() || inside[1]->HasPlanarGeometry()) continue;
        const Point3D *p = position(atom), *q = position(inside[0]), *r = position(inside[1]);
        if (!p || !q || !r) return false;
        const double angle = AngleBetweenVectors(*q - *p, *r - *p) * 57.29577951308232;
        if (angle < 120.0 - kTrigonalTemplateTolerance) return false;
    }
    return true;
}

} // namespace

bool vrtRingTemplate::ApplyTemplate(Vrt2DStructureConverter* converter, int block) {
    if (!converter || !converter->molecule || block < 0 ||
        block >= static_cast<int>(converter->blocks.size()))
        return false;
    const Vrt2DStructureConverter::ConverterBlock& record =
        converter->blocks[static_cast<std::size_t>(block)];
    std::vector<RingSystemAtom> ringSystem;
    ringSystem.reserve(record.atoms.size());
    for (const vrtAtom* atom : record.atoms) {
        RingSystemAtom entry;
        entry.coreAtom = atom->index;
        for (const vrtBond* bond : atom->bonds) {
            const vrtAtom* other = bond->Other(atom);
            if (!other || !bond->atom1 || !bond->atom2) continue;
            RingSystemBond b;
            b.key = bond->index;
            b.coreBond = bond->coreBond;
            b.atom1 = bond->atom1->index;
            b.atom2 = bond->atom2->index;
            b.inside = other->block == block;
            b.order = bond->GetOrder();
            entry.bonds.push_back(b);
        }
        ringSystem.push_back(std::move(entry));
    }
    std::map<int, int> atomMap;
    if (!FindTemplate(*converter->molecule, ringSystem, atomMap)) return false;
    mkMolecule* working = GetWorkingMolecule();
    if (!TemplateFitsBonds(*converter, block, record.atoms, *working, atomMap) ||
        !TemplateFitsTrigonalAngles(block, record.atoms, *working, atomMap))
        return false;
    for (vrtAtom* atom : record.atoms)
        atom->SetXYZ(working->GetAtom(atomMap.find(atom->index)->second)->GetXYZ());
    // A ring system with symmetries (an adamantane whose stereo centres owe their descriptors to substituents
    // the template does not know) maps onto its template by any of them, a mirroring one as likely as not:
    // the mirror image, the same shape, is taken when it meets more of the stereo centres at ring junctions.
    std::size_t junctions = 0, met = 0;
    for (vrtAtom* atom : record.atoms) {
        if (!converter->IsStereoCentre(atom)) continue;
        const vrtAtom* x[3] = {nullptr, nullptr, nullptr};
        Point3D p[3];
        int k = 0;
        for (const vrtBond* bond : atom->bonds) {
            const vrtAtom* other = bond->Other(atom);
            if (k < 3 && other && other->block == block) {
                x[k] = other;
                p[k++] = other->GetXYZ();
            }
        }
        if (k < 3) continue;
        ++junctions;
        if (converter->JunctionMeetsStereo(atom, x, atom->GetXYZ(), p)) ++met;
    }
    if (2 * met < junctions)
        for (vrtAtom* atom : record.atoms) {
            const Point3D q = atom->GetXYZ();
            atom->SetXYZ(q.x, q.y, -q.z);
        }
    return true;
}
