/*
 * Turns the unordered atom and bond sets of one ring into a cyclic sequence and walks a cursor
 * around it. BuildOrder does the ordering, and the constructor then puts the cursor on the first
 * element. Cursor moves go through SetCursor, which keeps the position and the previous, current
 * and next elements in step. The variant with angles adds arrays of bonds, vectors and directions
 * where entry i belongs to the step from atom i to atom i + 1, so reversing or rotating the order
 * must rearrange them too.
 */
#include "chemcore/perception/mkRingTransit.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAlf.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkGeometryBasics.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkOutput.h"
#include "chemcore/perception/mkRingInfo.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kEqualDirections = 0.00017453292519943296; // 0.01 degree
// Five degrees short of a straight line, so a corner that bends slightly inward still passes
// IsConvex.
constexpr double kConvexAngle = 3.0543261909900767;         // 175 degrees
constexpr double kDegreesPerRadian = 57.29577951308232;

[[noreturn]] void ThrowBadRing() {
    throw std::runtime_error("mkRT/MT/Bad ring");
}

// The atoms next to `atom` along the ring's bonds.
mkSet RingNeighbours(mkAlf& alf, const mkSet& ringBonds, int atom) {
    // The atoms of the ring bonds at `atom` include `atom` itself, so it has to be taken out
    // afterwards.
    mkSet out = alf.GetBondAtoms(alf.GetAtomBondSet(atom).Intersection(ringBonds));
    out.SetMember(atom, false);
    return out;
}

// Whether the first step from the lowest atom goes to `lo` when walking counterclockwise: the direction of
// u (to lo) is strictly smaller than that of w (to hi); both point up from the lowest atom.
bool CounterclockwiseTakesLo(double ux, double uy, double wx, double wy) {
    // The tests compare angles from 0 to 180 degrees without trigonometry. With w at 0 degrees
    // nothing is strictly smaller; after that, u at 0 degrees wins.
    if (wx >= 0.0 && wy == 0.0) return false;
    if (ux >= 0.0 && uy == 0.0) return true;
    if (uy > 0.0) {
        if (wy <= 0.0) return true;
        // On opposite sides of the vertical, or with one vector on it, the one further right has
        // the smaller angle: u = (1, 1) and w = (-1, 1) give -1 < 1, so true. Within one quadrant
        // the slope grows with the angle: u = (1, 1) and w = (1, 2) give 2 > 1, also true.
        if (ux == 0.0 || wx == 0.0 || (ux < 0.0) != (wx < 0.0)) return wx < ux;
        return wy / wx > uy / ux;
    }
    return false;
}

// Fills the positions the walk could not reach (a ring with a chord) with the ring's remaining atoms in
// increasing order, so that the order always holds each atom once.
void CompleteOrder(std::vector<int>& order, const mkSet& atoms) {
    mkSet unused(atoms);
    for (int a : order)
        if (a >= 0) unused.SetMember(a, false);
    for (int& a : order) {
        if (a >= 0) continue;
        a = unused.Next(-1);
        unused.SetMember(a, false);
    }
}

} // namespace

mkRingTransit::mkRingTransit(mkMolecule* molecule, int ring, int kind, int orientation)
    : m_molecule(molecule), m_ring(ring), m_orientation(orientation), m_kind(kind) {
    // The size must be set before MoveTo, because SetCursor wraps indexes by it. An empty order
    // leaves the cursor elements at -1.
    BuildOrder(molecule, ring, m_order, kind, orientation);
    m_size = static_cast<int>(m_order.size());
    if (m_size > 0) MoveTo(m_order[0]);
}

mkRingTransit::~mkRingTransit() = default;

void mkRingTransit::BuildOrder(mkMolecule* molecule, int ring, std::vector<int>& order, int kind,
                               int orientation) {
    mkRingInfo& rings = *molecule->GetRingInfo();
    mkAlf& alf = *molecule->GetAlf();
    const mkSet& A = rings.GetRingAtoms(ring);
    const mkSet& B = rings.GetRingBonds(ring);
    const int n = A.Count();
    order.assign(static_cast<std::size_t>(n), -1);
    // The walks below write positions 1 and n - 1 as two different neighbours, which takes at
    // least three atoms.
    if (n < 3) {
        CompleteOrder(order, A);
    } else if (orientation == kTopological) {
        order[0] = A.Next(-1);
        const mkSet first = RingNeighbours(alf, B, order[0]);
        order[1] = first.Next(-1);
        // Both neighbours of the start are placed at once, one at each end, so the loop fills only
        // positions 2 to n - 2; a three-membered ring is already complete here.
        order[static_cast<std::size_t>(n - 1)] = first.Next(order[1]);
        for (int i = 2; i <= n - 2; ++i) {
            mkSet next = RingNeighbours(alf, B, order[static_cast<std::size_t>(i - 1)]);
            // Taking out the atom the walk came from leaves the way forward. At a dead end the
            // break leaves -1 in the remaining positions for CompleteOrder.
            next.SetMember(order[static_cast<std::size_t>(i - 2)], false);
            order[static_cast<std::size_t>(i)] = next.Next(-1);
            if (order[static_cast<std::size_t>(i)] < 0) break;
        }
    } else {
        int lowest = -1;
        // The strict comparison gives a tie in y to the lowest atom index.
        for (int a = A.Next(-1); a >= 0; a = A.Next(a))
            if (lowest < 0 || molecule->GetAtom(a)->m_xyz.y < molecule->GetAtom(lowest)->m_xyz.y) lowest = a;
        order[0] = lowest;
        // Neighbours within the ring's atom set can include one across a bond that is not a ring
        // bond; with more than two, only those along ring bonds count.
        mkSet N = alf.GetNeighborAtomSet(lowest).Intersection(A);
        if (N.Count() > 2) N = RingNeighbours(alf, B, lowest);
        const int lo = N.Next(-1);
        const int hi = N.Next(lo);
        const Point3D& p0 = molecule->GetAtom(lowest)->m_xyz;
        bool takeLo = false;
        if (lo >= 0 && hi >= 0) {
            const Point3D& pu = molecule->GetAtom(lo)->m_xyz;
            const Point3D& pw = molecule->GetAtom(hi)->m_xyz;
            takeLo = CounterclockwiseTakesLo(pu.x - p0.x, pu.y - p0.y, pw.x - p0.x, pw.y - p0.y);
            // Negating the choice also covers equal directions: counterclockwise then takes `hi`
            // and clockwise `lo`, so the two walks still start opposite ways.
            if (orientation == kClockwise) takeLo = !takeLo;
        }
        order[1] = takeLo ? lo : hi;
        order[static_cast<std::size_t>(n - 1)] = takeLo ? hi : lo;
        for (int i = 0; i + 2 <= n - 2 && order[static_cast<std::size_t>(i + 1)] >= 0; ++i) {
            const int ai = order[static_cast<std::size_t>(i)];
            mkSet candidates = alf.GetNeighborAtomSet(order[static_cast<std::size_t>(i + 1)]).Intersection(A);
            candidates.SetMember(ai, false);
            // More than one candidate means that the atom at i + 1 has further neighbours among
            // the ring's atoms. Those that also neighbour the atom at i are dropped, counting only
            // its ring bonds if it has more than two neighbours, and the lowest one left is taken.
            if (candidates.Count() > 1) {
                if (molecule->GetAdj()->GetNumNeighbors(ai) > 2)
                    candidates.RemoveAll(alf.GetBondAtoms(alf.GetAtomBondSet(ai).Intersection(B)));
                else
                    candidates.RemoveAll(alf.GetNeighborAtomSet(ai));
            }
            order[static_cast<std::size_t>(i + 2)] = candidates.Next(-1);
        }
    }
    CompleteOrder(order, A);
    // Bonds are looked up from the finished atom order: entry i joins atoms i and i + 1, and the
    // last entry closes the ring. In a six-membered ring entry 5 joins atoms 5 and 0.
    if (kind != kBonds) return;
    mkAdj& adj = *molecule->GetAdj();
    std::vector<int> bonds(order.size(), -1);
    for (std::size_t i = 0; i < order.size(); ++i)
        bonds[i] = adj.FindBond(order[i], order[(i + 1) % order.size()]);
    order.swap(bonds);
}

int mkRingTransit::At(int i, int steps) const {
    // The remainder of a negative number is negative in C++, hence the second wrap: with size 6,
    // one step back from 0 gives -1, then 5. The size must not be zero.
    const int k = ((i + steps) % m_size + m_size) % m_size;
    return m_order[static_cast<std::size_t>(k)];
}

// The position must lie in 0 to m_size - 1; it is used as an index without wrapping.
void mkRingTransit::SetCursor(int position) {
    m_position = position;
    m_current = m_order[static_cast<std::size_t>(position)];
    m_previous = At(position, -1);
    m_next = At(position, 1);
}

void mkRingTransit::MoveTo(int element) {
    // The size test matters for an empty order, where m_current is -1: a request for -1 must throw
    // and not pass as already reached.
    if (m_size > 0 && element == m_current) return;
    const auto found = std::find(m_order.begin(), m_order.end(), element);
    // A failed move keeps the cursor as it was, so later reads stay inside the order.
    if (found == m_order.end()) ThrowBadRing();
    SetCursor(static_cast<int>(found - m_order.begin()));
}

void mkRingTransit::Advance() {
    if (m_size == 0) return;
    SetCursor((m_position + 1) % m_size);
}

int mkRingTransit::GetPosition(int element) const {
    if (m_size > 0 && element == m_current) return m_position;
    const auto found = std::find(m_order.begin(), m_order.end(), element);
    // An absent element gives the same 0 as the first one, so a caller that must tell them apart
    // has to check membership itself.
    return found == m_order.end() ? 0 : static_cast<int>(found - m_order.begin());
}

void mkRingTransit::Reverse() {
    std::reverse(m_order.begin(), m_order.end());
    // The element under the cursor keeps its two neighbours but they change sides, and its index
    // is mirrored: with size 6, position 1 becomes 4.
    std::swap(m_previous, m_next);
    if (m_size > 0) m_position = m_size - m_position - 1;
    if (m_orientation == kClockwise)
        m_orientation = kCounterclockwise;
    else if (m_orientation == kCounterclockwise)
        m_orientation = kClockwise;
}

void mkRingTransit::StartAt(int element) {
    MoveTo(element);
    if (m_position == 0) return;
    // Rotation leaves the cyclic neighbours unchanged, so only the position needs resetting.
    std::rotate(m_order.begin(), m_order.begin() + m_position, m_order.end());
    m_position = 0;
}

void mkRingTransit::Dump() {
    if (m_size == 0) return;
    const int remembered = m_current;
    MoveTo(m_order[0]);
    mkOutput& out = mkCoreOutput();
    out.Printf("Index   Prev  Cur  Next\n");
    // After m_size steps the cursor has wrapped back to the start; MoveTo then restores the
    // remembered element.
    for (int i = 0; i < m_size; ++i) {
        out.Printf("%4d %6d %5d %4d\n", i, m_previous, m_current, m_next);
        Advance();
    }
    MoveTo(remembered);
}

// ---------------------------------------------------------------------------------------------------------

mkRingTransit_WithAngles::mkRingTransit_WithAngles(mkMolecule* molecule, int ring, int orientation)
    : mkRingTransit(molecule, ring, kAtoms, orientation) {
    const auto n = static_cast<std::size_t>(m_size);
    m_bonds.assign(n, 0);
    m_directions.assign(n, 0.0);
    m_vectors.assign(n, Point3D());
    molecule->GetAdj();
    for (std::size_t i = 0; i < n; ++i) {
        const Point3D& from = molecule->GetAtom(m_order[i])->m_xyz;
        const Point3D& to = molecule->GetAtom(m_order[(i + 1) % n])->m_xyz;
        m_vectors[i] = to - from;
        m_directions[i] = mkNormalizeAngle(std::atan2(m_vectors[i].y, m_vectors[i].x));
    }
    const mkSet& B = molecule->GetRingInfo()->GetRingBonds(ring);
    for (int b = B.Next(-1); b >= 0; b = B.Next(b)) {
        const mkBond* bond = molecule->GetBond(b);
        const int p = GetPosition(bond->m_iatm1);
        const int q = GetPosition(bond->m_iatm2);
        // Relies on ring bonds joining neighbouring positions. The bond between the last and first
        // positions fits neither test and goes to n - 1: with n = 6, positions 5 and 0 store it at
        // 5.
        if (p + 1 == q)
            m_bonds[static_cast<std::size_t>(p)] = b;
        else if (p == q + 1)
            m_bonds[static_cast<std::size_t>(q)] = b;
        else
            m_bonds[n - 1] = b;
    }
}

mkRingTransit_WithAngles::~mkRingTransit_WithAngles() = default;

double mkRingTransit_WithAngles::BackDirection(int position) const {
    // The step arriving at a position is stored one entry earlier; adding pi turns it to point
    // back to the previous atom.
    const int k = ((position - 1) % m_size + m_size) % m_size;
    return mkAngleSum(m_directions[static_cast<std::size_t>(k)], kPi);
}

double mkRingTransit_WithAngles::GetAngle(int position) const {
    const int i = (position % m_size + m_size) % m_size;
    // Which side is measured depends on the walk: a corner of a square gives 270 degrees
    // counterclockwise and 90 clockwise.
    double d = mkAngleDifference(m_directions[static_cast<std::size_t>(i)], BackDirection(i));
    if (d < kEqualDirections) d = kTwoPi;
    return mkNormalizeAngle(d);
}

double mkRingTransit_WithAngles::GetBisector(int position) const {
    const int i = (position % m_size + m_size) % m_size;
    const double back = BackDirection(i);
    const double next = mkNormalizeAngle(m_directions[static_cast<std::size_t>(i)]);
    double d = mkAngleDifference(next, back);
    // Nearly equal directions count as a full turn, so the bisector points away from both bonds:
    // both at 90 degrees give 90 + 180 = 270. Ordinarily, back at 0 and next at 120 give 60.
    if (d < kEqualDirections) d = kTwoPi;
    return mkNormalizeAngle(back + d / 2.0);
}

double mkRingTransit_WithAngles::GetPrevDirection() const {
    return BackDirection(m_position);
}

// Meaningful for a counterclockwise walk, where GetAngle measures the outer side; a square walked
// clockwise has angles of 90 and fails. An empty ring passes.
bool mkRingTransit_WithAngles::IsConvex() const {
    for (int i = 0; i < m_size; ++i)
        if (GetAngle(i) < kConvexAngle) return false;
    return true;
}

double mkRingTransit_WithAngles::GetAngleAt(int index) const {
    if (m_size == 0) return 0.0;
    // This is the stored direction of the outgoing bond in the plane, not the corner angle that
    // GetAngle returns.
    return m_directions[static_cast<std::size_t>((index % m_size + m_size) % m_size)];
}

bool mkRingTransit_WithAngles::IsTurnBelow(int position, double x) const {
    if (m_size == 0) return false;
    return GetAngle(position) < kPi - x;
}

// Shifts the per-position arrays only, not m_order, so the caller must move the order to match. k
// must not be negative.
void mkRingTransit_WithAngles::RotateLeft(int k) {
    if (m_size == 0) return;
    k %= m_size;
    std::rotate(m_bonds.begin(), m_bonds.begin() + k, m_bonds.end());
    std::rotate(m_vectors.begin(), m_vectors.begin() + k, m_vectors.end());
    std::rotate(m_directions.begin(), m_directions.begin() + k, m_directions.end());
}

void mkRingTransit_WithAngles::Reverse() {
    mkRingTransit::Reverse();
    const int n = m_size;
    for (int i = 0; i < n / 2; ++i) {
        const auto a = static_cast<std::size_t>(i);
        const auto b = static_cast<std::size_t>(n - 1 - i);
        std::swap(m_bonds[a], m_bonds[b]);
        const Point3D va = m_vectors[a];
        // Each step is now walked the other way, so its vector is negated and its direction turned
        // by pi along with the swap.
        m_vectors[a] = Point3D(-m_vectors[b].x, -m_vectors[b].y, -m_vectors[b].z);
        m_vectors[b] = Point3D(-va.x, -va.y, -va.z);
        const double da = m_directions[a];
        m_directions[a] = mkAngleSum(m_directions[b], kPi);
        m_directions[b] = mkAngleSum(da, kPi);
    }
    // The middle entry of an odd ring is its own partner, which the swap loop skips, but it still
    // has to be turned.
    if (n % 2 == 1) {
        const auto mid = static_cast<std::size_t>(n / 2);
        m_vectors[mid] = Point3D(-m_vectors[mid].x, -m_vectors[mid].y, -m_vectors[mid].z);
        m_directions[mid] = mkAngleSum(m_directions[mid], kPi);
    }
    // Mirroring alone leaves each step one place late. For four atoms, bonds b0 to b3 become b3 b2
    // b1 b0, while the reversed atoms a3 a2 a1 a0 need b2 b1 b0 b3.
    RotateLeft(1);
}

void mkRingTransit_WithAngles::StartAt(int atom) {
    MoveTo(atom);
    // The offset must be saved before the base call resets the position to 0. An atom outside the
    // ring throws in MoveTo, before the order or arrays change.
    const int k = m_position;
    mkRingTransit::StartAt(atom);
    RotateLeft(k);
}

void mkRingTransit_WithAngles::Dump() {
    if (m_size == 0) return;
    const int remembered = m_current;
    MoveTo(m_order[0]);
    mkOutput& out = mkCoreOutput();
    out.Printf("Index    PrevAt  CurAt  NextAt   PrevBd  NextBd    PrevAng  NextAng\n");
    for (int i = 0; i < m_size; ++i) {
        const int before = ((m_position - 1) % m_size + m_size) % m_size;
        out.Printf("%4d %8d %7d %6d %7d %8d %10d %8d\n", i, m_previous, m_current, m_next,
                   m_bonds[static_cast<std::size_t>(before)], m_bonds[static_cast<std::size_t>(m_position)],
                   static_cast<int>(std::lround(GetPrevDirection() * kDegreesPerRadian)),
                   static_cast<int>(
                       std::lround(m_directions[static_cast<std::size_t>(m_position)] * kDegreesPerRadian)));
        Advance();
    }
    MoveTo(remembered);
}
