/*
 * Keeps directions around a centre in angular order, together with the parity of the permutation
 * that led there, so that a caller can relate the arrangement to the order in which the ligands
 * were added. Entries arrive through AddVector or AddAngle, Sort records the sense in m_direction,
 * and the gap, wedge and insertion methods then read neighbours by cyclic position in that sense.
 * They therefore need a sorted order, and a step that rearranges m_entries has to update m_parity
 * as well.
 */
#include "chemcore/molutil/mkAngularOrder.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <utility>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkCoordinateSource.h"
#include "chemcore/objects/mkGeometryBasics.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkSet.h"

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
constexpr double kPi = std::numbers::pi;
constexpr double kEps = 0.00017453292519943296; // 0.01 degree
constexpr double kRadiansPerDegree = 0.017453292519943295;

// Angle difference a - b in [0, 2 pi).
double Modulo(double a, double b) {
    return mkNormalizeAngle(a - b);
}

mkPoint2D CoordsOf(mkMolecule& molecule, mkCoordinateSource* source, int atom) {
    if (source) return source->GetCoords(atom);
    mkCoordinateSource_Mol own(&molecule);
    return own.GetCoords(atom);
}

} // namespace

mkAngularOrder::mkAngularOrder(mkMolecule& molecule, mkCoordinateSource* source, int centre, int direction,
                               const mkSet* filter) {
    Build(molecule, source, centre, direction, filter);
}

void mkAngularOrder::Build(mkMolecule& molecule, mkCoordinateSource* source, int centre, int,
                           const mkSet* filter) {
    m_centre = centre;
    m_parity = false;
    mkAdj* adj = molecule.GetAdj(kmkErrDest_Throw, kmkErrDest_Discard);
    // Without an adjacency, or with a centre out of range, no neighbour is added, but m_centre and
    // m_direction are still set.
    if (adj && centre >= 0 && centre < adj->GetNumAtoms()) {
        const mkPoint2D c = CoordsOf(molecule, source, centre);
        for (int k = 0; k < adj->GetNumNeighbors(centre); ++k) {
            const int n = adj->GetNeighbor(centre, k);
            if (filter && !filter->IsMember(n)) continue;
            const mkPoint2D p = CoordsOf(molecule, source, n);
            AddVector(n, p.x - c.x, p.y - c.y);
        }
    }
    Sort(centre, kClockwise);
}

void mkAngularOrder::BuildFromPairs(mkMolecule& molecule, mkCoordinateSource* source, int count,
                                    const int* fromAtoms, const int* toAtoms, int) {
    m_parity = false;
    for (int k = 0; k < count; ++k) {
        if (toAtoms[k] == -1) continue;
        const mkPoint2D from = CoordsOf(molecule, source, fromAtoms[k]);
        const mkPoint2D to = CoordsOf(molecule, source, toAtoms[k]);
        AddVector(toAtoms[k], to.x - from.x, to.y - from.y);
    }
    Sort(count > 0 ? fromAtoms[0] : -1, kClockwise);
}

// Exchange sort that flips m_parity at each swap, so the flag ends as the parity of the whole
// permutation. Clockwise, the angles 0.1, 2.0, 1.0 become 2.0, 0.1, 1.0 and then 2.0, 1.0, 0.1:
// two swaps, parity unchanged.
void mkAngularOrder::Sort(int centre, int direction) {
    m_centre = centre;
    m_direction = direction;
    const std::size_t n = m_entries.size();
    for (std::size_t i = 0; i + 1 < n; ++i) {
        for (std::size_t j = i + 1; j < n; ++j) {
            const double ai = m_entries[i].angle, aj = m_entries[j].angle;
            // Clockwise means descending angles and leaves ties in place; counterclockwise means
            // ascending angles and also exchanges ties, which counts towards the parity.
            const bool exchange = direction == kClockwise ? aj > ai : aj <= ai;
            if (!exchange) continue;
            std::swap(m_entries[i], m_entries[j]);
            m_parity = !m_parity;
        }
    }
}

void mkAngularOrder::AddAngle(int ligand, double angle) {
    const double a = mkNormalizeAngle(angle);
    // An entry given only by its angle gets a unit vector, so it enters GetMeanLength with length
    // 1.
    m_entries.push_back({ligand, a, std::cos(a), std::sin(a)});
}

void mkAngularOrder::AddVector(int ligand, double dx, double dy) {
    m_entries.push_back({ligand, mkNormalizeAngle(std::atan2(dy, dx)), dx, dy});
}

std::size_t mkAngularOrder::Wrap(int i) const {
    const int n = GetCount();
    // The remainder of a negative number is negative in C++, hence the second step: with n = 4,
    // position -1 gives (-1 + 4) % 4 = 3. The order must not be empty, since n is the divisor.
    return static_cast<std::size_t>(((i % n) + n) % n);
}

int mkAngularOrder::IndexOf(int ligand) const {
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].ligand == ligand) return static_cast<int>(i);
    return -1;
}

void mkAngularOrder::Rotate(int ligand, int position) {
    const int n = GetCount();
    const int r = IndexOf(ligand);
    if (r < 0 || n == 0) return;
    const int target = static_cast<int>(Wrap(position));
    if (r == target) return;
    // The shift s is brought into 0 to n - 1. With n = 4, moving position 3 to position 1 gives s
    // = 2, and entry 3 lands at (2 + 3) % 4 = 1.
    const int s = ((target - r) % n + n) % n;
    std::vector<Entry> moved(m_entries.size());
    for (int m = 0; m < n; ++m)
        moved[static_cast<std::size_t>((s + m) % n)] = m_entries[static_cast<std::size_t>(m)];
    m_entries.swap(moved);
    // A cyclic shift by s of n entries is a permutation of parity s * (n - 1).
    if ((s * (n - 1)) % 2 == 1) m_parity = !m_parity;
}

// Folds the difference into 0 to pi: for 10 and 350 degrees d is 340 degrees, and the result is
// 20.
double mkAngularOrder::AngleBetween(double a, double b) {
    double d = mkNormalizeAngle(b) - mkNormalizeAngle(a);
    if (d < 0.0) d += kTwoPi;
    if (d < kEps) return 0.0;
    if (d > kPi) return kTwoPi - d;
    return d;
}

double mkAngularOrder::GapAt(int i, int j) const {
    // Modulo measures counterclockwise, so the clockwise gap is the rest of the turn: from 90 to
    // 30 degrees x is 300 degrees and the gap 60.
    const double x = Modulo(GetAngle(j), GetAngle(i));
    return m_direction == kCounterclockwise ? x : kTwoPi - x;
}

double mkAngularOrder::GetGap(int ligandA, int ligandB, bool unsignedAngle) const {
    const int a = IndexOf(ligandA), b = IndexOf(ligandB);
    if (a < 0 || b < 0) return 0.0;
    if (unsignedAngle) return AngleBetween(GetAngle(a), GetAngle(b));
    return GapAt(a, b);
}

void mkAngularOrder::GetWedge(int k, double& start, double& end) const {
    const int m = static_cast<int>(Wrap(k));
    // In a clockwise order the next entry has the smaller angle, so the ends are exchanged to keep
    // start to end counterclockwise in both senses.
    if (m_direction == kClockwise) {
        start = GetAngle(m + 1);
        end = GetAngle(m);
    } else {
        start = GetAngle(m);
        end = GetAngle(m + 1);
    }
}

double mkAngularOrder::GetSpannedSector(int i) const {
    const double d = Modulo(GetAngle(i + 1), GetAngle(i - 1));
    // With two entries, i - 1 and i + 1 are the same position; the zero test makes the sector 0 in
    // both senses instead of a full turn clockwise.
    if (m_direction == kClockwise) return d == 0.0 ? 0.0 : kTwoPi - d;
    return d;
}

// Returns the position before the widest gap. A single entry gives 0 without a margin test. Three
// gaps of 120 degrees give -1 with a margin of 5, because the lead over the second gap is 0, but
// position 0 with a margin of 0.
int mkAngularOrder::FindLargestGap(double marginDegrees) const {
    const int n = GetCount();
    if (n == 0) return -1;
    if (n == 1) return 0;
    int best = 0;
    double largest = -1.0;
    std::vector<double> gaps(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        gaps[static_cast<std::size_t>(i)] = GapAt(i, (i + 1) % n);
        // Gaps equal but for rounding tie; the earliest wins.
        if (gaps[static_cast<std::size_t>(i)] > largest + 1e-9) {
            largest = gaps[static_cast<std::size_t>(i)];
            best = i;
        }
    }
    if (marginDegrees != 0.0) {
        double second = -1.0;
        for (int i = 0; i < n; ++i)
            if (i != best && gaps[static_cast<std::size_t>(i)] > second)
                second = gaps[static_cast<std::size_t>(i)];
        if (largest - second < marginDegrees * kRadiansPerDegree) return -1;
    }
    return best;
}

double mkAngularOrder::GetMeanLength() const {
    if (m_entries.empty()) return 1.0;
    double sum = 0.0;
    for (const Entry& e : m_entries)
        sum += std::sqrt(e.dx * e.dx + e.dy * e.dy);
    return sum / static_cast<double>(m_entries.size());
}

int mkAngularOrder::InsertBisector(int i, int j, int ligand) {
    const int n = GetCount();
    if (n == 0) return -1;
    i = static_cast<int>(Wrap(i));
    j = static_cast<int>(Wrap(j));
    // The positions must be cyclic neighbours; given in reverse they are exchanged, so that the
    // gap runs from i to j. With two entries both orders count as neighbours, and the order of the
    // arguments selects the gap.
    if (j != (i + 1) % n) std::swap(i, j);
    double length = GetMeanLength();
    if (length < 1e-50) length = 100.0;
    double d = Modulo(GetAngle(j), GetAngle(i));
    if (d < kEps) d = kTwoPi;
    double angle = mkNormalizeAngle(GetAngle(i) + d / 2.0);
    // In a clockwise order d spans the side away from the gap, so its bisector points the opposite
    // way and is turned by pi. With i at 90 and j at 30 degrees, d is 300, the bisector 240, and
    // the turned angle 60.
    if (m_direction == kClockwise) angle = mkNormalizeAngle(angle + kPi);
    // The gap after the last entry wraps to position 0; the new entry is appended there, which
    // leaves the parity alone.
    if (j == 0) j = n;
    Entry entry{ligand, angle, std::cos(angle) * length, std::sin(angle) * length};
    m_entries.insert(m_entries.begin() + j, entry);
    // The new entry came last and moved n - j places forward.
    if ((n - j) % 2 == 1) m_parity = !m_parity;
    return j;
}

int mkAngularOrder::AddImplicitLigand(int ligand, double marginDegrees) {
    const int n = GetCount();
    if (n == 0) {
        m_entries.push_back({ligand, 0.0, 1.0, 0.0});
        return 0;
    }
    if (n == 1) {
        double length = GetMeanLength();
        if (length < 1e-50) length = 100.0;
        // One ligand leaves no gap to compare, so the new direction is set 2 pi / 3, or 120
        // degrees, counterclockwise from it.
        const double angle = mkNormalizeAngle(GetAngle(0) + 2.0943951023931953);
        m_entries.push_back({ligand, angle, std::cos(angle) * length, std::sin(angle) * length});
        return 1;
    }
    const int g = FindLargestGap(marginDegrees);
    if (g < 0) return -1;
    return InsertBisector(g, (g + 1) % n, ligand);
}
