#include "model/geometry/HBondManager.h"

#include <cmath>
#include <limits>
#include <unordered_map>
#include <vector>

#include "model/containers/ModelObjectSet.h"
#include "model/containers/SharedRoutines.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelGroup.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

// Distance window (angstrom): outside [1.6, 2.5] no bond; outside the ideal window one grade weaker. The
// ideal limits are the doubles just below 1.75 and 2.35.
constexpr double kMinDistance = 1.6;
constexpr double kMaxDistance = 2.5;
constexpr double kIdealMinDistance = 1.7499999999999998;
constexpr double kIdealMaxDistance = 2.3499999999999996;

// Divides by the length only when it exceeds 1e-10.
Point3D Unit(Point3D v) {
    const double length = std::sqrt(v.SquaredLength());
    if (length > 1e-10) v.DivideBy(length);
    return v;
}

Point3D CrossOf(const Point3D& a, const Point3D& b) {
    Point3D out;
    a.Cross(b, out);
    return out;
}

// Angle between two vectors in degrees; 0 when either has length 0.
double AngleBetween(const Point3D& u, const Point3D& v) {
    const double lu = std::sqrt(u.SquaredLength());
    const double lv = std::sqrt(v.SquaredLength());
    if (lu == 0.0 || lv == 0.0) return 0.0;
    double c = u.Dot(v) / (lu * lv);
    if (c > 1.0) c = 1.0;
    if (c < -1.0) c = -1.0;
    return std::acos(c) * kDegreesPerRadian;
}

// The next neighbour that is a real atom, from bond position `from` on (advanced past it); null if none.
Atom* NextRealNeighbour(const Atom* atom, int& from) {
    for (; from < atom->GetNumBonds(); ++from) {
        Atom* other = atom->GetNeighbour(from);
        if (other && other->IsRealAtom()) {
            ++from;
            return other;
        }
    }
    return nullptr;
}

// In-plane angle from the frame's first axis and elevation out of the plane, of v = (x, y, z) in the
// frame (first, second, normal).
void FrameAngles(const Point3D& v, const Point3D& first, const Point3D& second, const Point3D& normal,
                 double& phi, double& psi) {
    const double x = v.Dot(first);
    const double y = v.Dot(second);
    const double z = v.Dot(normal);
    const double inPlane = std::sqrt(x * x + y * y);
    if (inPlane == 0.0) {
        // v along the normal has no in-plane direction: no in-plane limit applies to it.
        phi = std::numeric_limits<double>::quiet_NaN();
    } else {
        double c = x / inPlane;
        if (c > 1.0) c = 1.0;
        if (c < -1.0) c = -1.0;
        phi = std::acos(c) * kDegreesPerRadian;
    }
    psi = AngleBetween(Point3D(x, y, z), Point3D(x, y, 0.0));
}

// The donor of a hydrogen: its one neighbour, or with several bonds the first real neighbour.
Atom* DonorOf(const Atom* hydrogen) {
    const int bonds = hydrogen->GetNumBonds();
    if (bonds == 0) return nullptr;
    if (bonds == 1) return hydrogen->GetNeighbour(0);
    int from = 0;
    return NextRealNeighbour(hydrogen, from);
}

int CountRealNeighbourAtoms(const Atom* atom) {
    int count = 0;
    for (int i = 0; i < atom->GetNumBonds(); ++i) {
        const Atom* other = atom->GetNeighbour(i);
        if (other && other->IsRealAtom()) ++count;
    }
    return count;
}

// A nitrogen accepts when exactly two neighbours are real and one of its bonds is double or delocalised.
bool IsAcceptorNitrogen(const Atom* atom) {
    if (CountRealNeighbourAtoms(atom) != 2) return false;
    for (int b = 0; b < atom->GetNumBonds(); ++b) {
        const Bond* bond = atom->GetBond(b);
        if (bond && (bond->GetBondType() == kBondDouble || bond->GetBondType() == kBondDelocalized))
            return true;
    }
    return false;
}

} // namespace

HBondManager::HBondManager(ModelObjectSet* model)
    : m_model(model), m_hydrogenGrid(model), m_acceptorGrid(model) {}

HBondManager::~HBondManager() = default;

void HBondManager::FindHBonds(std::int32_t mode) {
    m_records.clear();
    if (!m_model) return;
    const bool intermolecular = mode == kIntermolecular;
    // The models of a file of several lie over one another: an atom's partners are searched in its own
    // model only, over the box of that model's atoms, so that no bond joins two models and each model costs
    // what it costs alone.
    std::vector<std::vector<Atom*>> models;
    std::unordered_map<const ModelGroup*, std::size_t> modelIndex;
    for (Atom* atom : m_model->GetAtoms()) {
        if (!atom) continue;
        const auto [at, added] = modelIndex.emplace(FindFileModelGroup(atom->GetParent()), models.size());
        if (added) models.emplace_back();
        models[at->second].push_back(atom);
    }
    for (const std::vector<Atom*>& atoms : models) {
        m_hydrogenGrid.Clear();
        m_acceptorGrid.Clear();
        if (models.size() > 1) SetBoundsFromAtoms(atoms, m_hydrogenGrid);
        m_hydrogenGrid.SetCellSize(kCellEdge);
        m_acceptorGrid.CopyGeometry(m_hydrogenGrid);
        SearchHBonds(atoms, intermolecular);
    }
    m_hydrogenGrid.Clear();
    m_acceptorGrid.Clear();
}

void HBondManager::SearchHBonds(const std::vector<Atom*>& atoms, bool intermolecular) {
    for (Atom* atom : atoms) {
        if (atom->IsHydrogen()) {
            Atom* donor = DonorOf(atom);
            if (!donor || !donor->IsRealAtom()) continue;
            if (!donor->IsNitrogen() && !donor->IsOxygen()) continue;
            for (const VrtGridNode* head : m_acceptorGrid.NeighboursAt(atom->GetXYZ())) {
                for (const VrtGridNode* node = head; node; node = node->nextInCell) {
                    auto* acceptor = static_cast<Atom*>(node->object);
                    if (intermolecular && acceptor->GetFragment() == atom->GetFragment()) continue;
                    TestHBond(donor, atom, acceptor);
                }
            }
            m_hydrogenGrid.AddTyped(atom);
        } else if (atom->IsOxygen() || atom->IsNitrogen()) {
            if (atom->IsNitrogen() && !IsAcceptorNitrogen(atom)) continue;
            // The neighbour buffer is refilled by every query, so the lists are walked before the next one.
            for (const VrtGridNode* head : m_hydrogenGrid.NeighboursAt(atom->GetXYZ())) {
                for (const VrtGridNode* node = head; node; node = node->nextInCell) {
                    auto* hydrogen = static_cast<Atom*>(node->object);
                    if (intermolecular && hydrogen->GetFragment() == atom->GetFragment()) continue;
                    // Only hydrogens with an N or O donor are gridded; the first neighbour is that donor
                    // whenever the hydrogen has one bond.
                    Atom* donor = hydrogen->GetNumBonds() > 0 ? hydrogen->GetNeighbour(0) : nullptr;
                    if (!donor) continue;
                    TestHBond(donor, hydrogen, atom);
                }
            }
            m_acceptorGrid.AddTyped(atom);
        }
    }
}

bool HBondManager::TestHBond(Atom* donor, Atom* hydrogen, Atom* acceptor) {
    if (!donor || !hydrogen || !acceptor) return false;
    const Point3D& h = hydrogen->GetXYZ();
    const Point3D& a = acceptor->GetXYZ();
    std::int32_t grade = 0;

    // 1. Distance hydrogen-acceptor. (Written so that NaN positions are rejected.)
    const double d = std::sqrt(h.SquaredDistanceTo(a));
    if (!(d >= kMinDistance && d <= kMaxDistance)) return false;
    if (d < kIdealMinDistance || d > kIdealMaxDistance) ++grade;

    // 2. Angle donor-hydrogen-acceptor.
    const double theta = AngleAtVertex(donor->GetXYZ(), h, a);
    if (!(theta >= 90.0)) return false;
    std::int32_t kind = HBondRecord::kDistanceAndAngle;
    if (theta < 140.0) ++grade;

    // 3. Geometry at the acceptor.
    const Point3D v = h - a;
    if (acceptor->IsNitrogen()) {
        int from = 0;
        Atom* n1 = NextRealNeighbour(acceptor, from);
        Atom* n2 = n1 ? NextRealNeighbour(acceptor, from) : nullptr;
        if (n1 && n2) {
            const Point3D u1 = Unit(n1->GetXYZ() - a);
            const Point3D u2 = Unit(n2->GetXYZ() - a);
            Point3D sum = u1 + u2;
            const Point3D b = Unit(Point3D(-sum.x, -sum.y, -sum.z));
            const Point3D n = Unit(CrossOf(u1, b));
            const Point3D m = CrossOf(n, b);
            kind = HBondRecord::kAcceptorGeometry;
            double phi = 0.0, psi = 0.0;
            FrameAngles(v, b, m, n, phi, psi);
            if (phi > 60.0) return false;
            if (phi > 35.0) ++grade;
            if (psi > 60.0) return false;
            if (psi > 40.0) ++grade;
        }
    } else if (acceptor->IsOxygen()) {
        const int realNeighbours = CountRealNeighbourAtoms(acceptor);
        if (realNeighbours == 1) {
            int from = 0;
            Atom* c = NextRealNeighbour(acceptor, from);
            Atom* x = nullptr;
            if (c) {
                for (int i = 0; i < c->GetNumBonds() && !x; ++i) {
                    Atom* other = c->GetNeighbour(i);
                    if (other && other != acceptor && other->IsRealAtom()) x = other;
                }
            }
            if (c && x) {
                const Point3D e = Unit(a - c->GetXYZ());
                const Point3D n = Unit(CrossOf(x->GetXYZ() - c->GetXYZ(), e));
                const Point3D m = CrossOf(n, e);
                kind = HBondRecord::kAcceptorGeometry;
                double phi = 0.0, psi = 0.0;
                FrameAngles(v, e, m, n, phi, psi);
                if (phi > 120.0) return false;
                if (phi > 95.0 || phi < 25.0) ++grade;
                if (psi > 65.0) return false;
                if (psi > 57.0) ++grade;
            }
        } else if (realNeighbours == 2) {
            int from = 0;
            Atom* n1 = NextRealNeighbour(acceptor, from);
            Atom* n2 = n1 ? NextRealNeighbour(acceptor, from) : nullptr;
            if (n1 && n2) {
                kind = HBondRecord::kAcceptorGeometry;
                const double alpha1 = AngleAtVertex(h, a, n1->GetXYZ());
                if (alpha1 < 25.0) return false;
                if (alpha1 < 74.5 || alpha1 > 144.5) ++grade;
                const double alpha2 = AngleAtVertex(h, a, n2->GetXYZ());
                if (alpha2 < 74.5) return false;
                if (alpha2 > 144.5) ++grade;
            }
        }
    }

    m_records.push_back(HBondRecord{hydrogen, acceptor, grade, kind});
    return true;
}
