// The ligands of a centre arranged by the direction in which they leave it in the drawing plane, with the
// parity of the permutation that the arrangement applied. Angles are radians counterclockwise from +x in
// [0, 2 pi).
#pragma once

#include <cstdint>
#include <vector>

class mkCoordinateSource;
class mkMolecule;
class mkSet;

class mkAngularOrder {
public:
    struct Entry {
        std::int32_t ligand = -1; // an atom number, or -1 for an implicit ligand
        double angle = 0.0;       // normalised
        double dx = 0.0;          // the direction vector
        double dy = 0.0;
    };

    static constexpr int kClockwise = 1;
    static constexpr int kCounterclockwise = 2;

    mkAngularOrder() = default;
    // The neighbours of the centre (those of the filter when one is given), sorted clockwise. A null source
    // reads the molecule's own coordinates.
    mkAngularOrder(mkMolecule& molecule, mkCoordinateSource* source, int centre, int direction,
                   const mkSet* filter = nullptr);
    void Build(mkMolecule& molecule, mkCoordinateSource* source, int centre, int direction,
               const mkSet* filter = nullptr);
    // The directions from each from-atom to its to-atom (to-atoms -1 are left out), sorted clockwise; the
    // centre becomes the first from-atom.
    void BuildFromPairs(mkMolecule& molecule, mkCoordinateSource* source, int count, const int* fromAtoms,
                        const int* toAtoms, int direction);

    void Sort(int centre, int direction);
    void AddAngle(int ligand, double angle);
    void AddVector(int ligand, double dx, double dy);
    // Shifts the entries cyclically so that the ligand (which must be present) stands at the position.
    void Rotate(int ligand, int position);
    // A direction for a new ligand in the widest gap; its position, or -1 when no gap is clearly widest.
    int AddImplicitLigand(int ligand, double marginDegrees);
    // Inserts a new entry between the neighbouring positions i and j; returns its position.
    int InsertBisector(int i, int j, int ligand);

    int FindLargestGap(double marginDegrees) const;
    // The angle from ligand A to ligand B in the order's sense, or the unsigned angle between them.
    double GetGap(int ligandA, int ligandB, bool unsignedAngle) const;
    // The gap after position k as (counterclockwise start, end).
    void GetWedge(int k, double& start, double& end) const;
    double GetMeanLength() const;

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    int IndexOf(int ligand) const;
    // Positions are taken modulo the count (from minus the count up).
    int GetLigand(int i) const { return m_entries[Wrap(i)].ligand; }
    double GetAngle(int i) const { return m_entries[Wrap(i)].angle; }
    const Entry& GetEntry(int i) const { return m_entries[Wrap(i)]; }
    // The angle from entry i - 1 to entry i + 1 swept in the order's sense.
    double GetSpannedSector(int i) const;

    // The unsigned angle between two directions, 0 below the tolerance.
    static double AngleBetween(double a, double b);

    std::int32_t m_centre = -1;
    std::vector<Entry> m_entries;
    std::int32_t m_direction = 0;
    bool m_parity = false;

private:
    std::size_t Wrap(int i) const;
    // The gap from position i to position j in the order's sense.
    double GapAt(int i, int j) const;
};
