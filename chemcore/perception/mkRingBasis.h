// A basis of bond-set vectors over GF(2) (addition is the symmetric difference) in row echelon form, each
// row remembering the labels of the input vectors it was combined from. It tells whether a ring is
// independent of the rings kept so far and, if not, which kept rings XOR to it.
#pragma once

#include <vector>

#include "chemcore/objects/mkSet.h"

class mkRingInfo;

class mkRingBasis {
public:
    struct Row {
        int pivot = -1; // lowest member of the vector; -1 when empty
        mkSet labels;   // labels of the input vectors whose XOR this row is
        mkSet vector;   // bond numbers

        // this := this XOR other (vector and labels); the pivot follows.
        void XorWith(const Row& other);
        void Swap(Row& other);
    };

    // The rings of ringSet (every basis ring of the result when null), in increasing ring number, inserted
    // under their ring numbers.
    mkRingBasis(mkRingInfo& rings, const mkSet* ringSet, bool backSubstitution);
    explicit mkRingBasis(bool backSubstitution);

    int GetRowCount() const { return static_cast<int>(m_rows.size()); }
    const Row& GetRow(int i) const { return m_rows[static_cast<std::size_t>(i)]; }

    // Reduces the vector by the rows in pivot order; the labels used go to `combination` (when given).
    // False when the vector reduced to nothing (it is the XOR of rows); true when it is independent, and
    // then, unless mode is 0, it becomes a new row carrying `label`.
    bool Reduce(int mode, int label, const mkSet& vector, mkSet* combination);
    bool Insert(int label, const mkSet& vector) { return Reduce(1, label, vector, nullptr); }
    bool InsertWithCombination(int label, const mkSet& vector, mkSet& combination) {
        return Reduce(1, label, vector, &combination);
    }
    // True when the vector is a XOR of rows; combination then names the input vectors.
    bool IsInSpan(const mkSet& vector, mkSet* combination) { return !Reduce(0, -1, vector, combination); }
    // Takes one input vector out: every row built from `label` gets `change` XORed in and loses the label;
    // then Normalize. Returns the rows removed.
    int ReplaceInput(int label, const mkSet& change);
    // Drops empty rows and restores the pivot order; returns the rows removed.
    int Normalize();
    void BackSubstitute(int k);
    void BackSubstituteAll();
    void Clear() { m_rows.clear(); }

private:
    std::vector<Row> m_rows;
    bool m_backSubstitution;
};
