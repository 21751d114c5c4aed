// A walk once around one ring of a molecule's ring result, in topological order (from the lowest atom
// toward its lower ring neighbour) or geometric order (clockwise or counterclockwise in the xy plane from
// the ring atom with the smallest y), with a cursor on one element (an atom, or a bond for the bond kind).
// The variant with angles adds per position the bond to the next atom, its vector and its direction.
#pragma once

#include <vector>

#include "hvutil/Point3D.h"

class mkMolecule;

class mkRingTransit {
public:
    static constexpr int kAtoms = 0;
    static constexpr int kBonds = 1;
    static constexpr int kTopological = 0;
    static constexpr int kClockwise = 1;
    static constexpr int kCounterclockwise = 2;

    mkRingTransit(mkMolecule* molecule, int ring, int kind, int orientation);
    virtual ~mkRingTransit();
    mkRingTransit(const mkRingTransit&) = default;
    mkRingTransit& operator=(const mkRingTransit&) = default;

    // Reverses the walk; the cursor stays on its element and the orientation turns (0 stays 0).
    virtual void Reverse();
    // Rotates the order so that the element comes first and puts the cursor on it; throws
    // std::runtime_error("mkRT/MT/Bad ring") when it is not in the order, keeping the cursor.
    virtual void StartAt(int element);
    // The table of positions on the core output; the cursor comes back where it was.
    virtual void Dump();

    static void BuildOrder(mkMolecule* molecule, int ring, std::vector<int>& order, int kind,
                           int orientation);
    // Puts the cursor on the element; throws like StartAt.
    void MoveTo(int element);
    void Advance();
    // The cursor's position for the current element, else the element's position; 0 when absent.
    int GetPosition(int element) const;

    int GetPrevious() const { return m_previous; }
    int GetCurrent() const { return m_current; }
    // The ring atom before the cursor's position and the one at it.
    int GetPreviousAtom() const { return m_size > 0 ? At(m_position, -1) : -1; }
    int GetCurrentAtom() const { return m_size > 0 ? m_order[static_cast<std::size_t>(m_position)] : -1; }
    int GetNext() const { return m_next; }
    int GetRing() const { return m_ring; }
    int GetCursorPosition() const { return m_position; }
    int GetOrientation() const { return m_orientation; }
    int GetSize() const { return m_size; }
    int GetKind() const { return m_kind; }
    const std::vector<int>& GetOrder() const { return m_order; }

protected:
    void SetCursor(int position);
    // The element `steps` positions after position i (steps may be negative), wrapping.
    int At(int i, int steps) const;

    mkMolecule* m_molecule;
    int m_previous = -1;
    int m_current = -1;
    int m_next = -1;
    int m_ring;
    int m_position = 0;
    int m_orientation;
    int m_size = 0;
    std::vector<int> m_order;
    int m_kind;
};

class mkRingTransit_WithAngles : public mkRingTransit {
public:
    mkRingTransit_WithAngles(mkMolecule* molecule, int ring, int orientation);
    ~mkRingTransit_WithAngles() override;

    void Reverse() override;
    void StartAt(int atom) override;
    void Dump() override;

    // The angle at the atom of a position, swept counterclockwise from the bond toward the previous atom
    // to the bond toward the next one, in [0, 2 pi).
    double GetAngle(int position) const;
    double GetBisector(int position) const;
    // The direction from the current atom toward the previous one.
    double GetPrevDirection() const;
    // Every angle is at least 175 degrees.
    bool IsConvex() const;
    // The direction of the ring bond that leaves a position (the cursor's, or an index taken modulo the
    // size), and that of the bond arriving at the cursor's position, reversed.
    double GetCurrentAngle() const { return GetAngleAt(m_position); }
    double GetAngleAt(int index) const;
    double GetPreviousAngleReversed() const { return BackDirection(m_position); }
    // The turn at the position is below pi - x.
    bool IsTurnBelow(int position, double x) const;

    const std::vector<int>& GetBonds() const { return m_bonds; }
    const std::vector<double>& GetDirections() const { return m_directions; }
    const std::vector<Point3D>& GetVectors() const { return m_vectors; }

private:
    void RotateLeft(int k);
    // Direction toward the previous atom of a position.
    double BackDirection(int position) const;

    std::vector<int> m_bonds;
    std::vector<double> m_directions;
    std::vector<Point3D> m_vectors;
};
