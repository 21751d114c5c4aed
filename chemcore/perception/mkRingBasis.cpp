/*
 * Performs Gaussian elimination over GF(2) on bond sets. Rows stand in increasing order of pivot,
 * which lets Reduce settle a vector in one pass and find the place of a new row on the way. The
 * XORs applied to vectors during elimination are applied to the label sets too, so a row can be
 * traced back to its inputs. ReplaceInput upsets the pivot order and therefore ends in Normalize.
 */
#include "chemcore/perception/mkRingBasis.h"

#include "chemcore/perception/mkRingInfo.h"

void mkRingBasis::Row::XorWith(const Row& other) {
    vector.XorWith(other.vector);
    labels.XorWith(other.labels);
    pivot = vector.Next(-1);
}

void mkRingBasis::Row::Swap(Row& other) {
    std::swap(pivot, other.pivot);
    std::swap(labels, other.labels);
    std::swap(vector, other.vector);
}

mkRingBasis::mkRingBasis(bool backSubstitution) : m_backSubstitution(backSubstitution) {}

mkRingBasis::mkRingBasis(mkRingInfo& rings, const mkSet* ringSet, bool backSubstitution)
    : m_backSubstitution(backSubstitution) {
    // A null ringSet selects the basis rings; the bound on r skips numbers beyond the ring list.
    const mkSet& members = ringSet ? *ringSet : rings.m_basisRings;
    for (int r = members.Next(-1); r >= 0 && r < rings.GetRingCount(); r = members.Next(r))
        Insert(r, rings.GetRingBonds(r));
}

bool mkRingBasis::Reduce(int mode, int label, const mkSet& vector, mkSet* combination) {
    mkSet v(vector);
    mkSet local;
    mkSet& L = combination ? *combination : local;
    // Clears the caller's combination at the start, whatever the outcome.
    L.ResetSize(GetRowCount());
    int d = v.Next(-1);
    std::size_t position = 0;
    for (const Row& q : m_rows) {
        if (q.pivot < d) {
            ++position;
            continue;
        }
        // Pivots increase, so no later row can cancel d, and position is where the new row
        // belongs. With pivots 2, 5, 9 and row 5 = {5, 8}, the vector {5, 7} becomes {7, 8} and
        // goes in at position 2.
        if (q.pivot > d) break;
        v.XorWith(q.vector);
        L.XorWith(q.labels);
        // Both held d as their lowest member, so what is left lies above it.
        d = v.Next(d);
        if (d < 0) return false;
        ++position;
    }
    if (mode != 0) {
        // The new row is the input XOR the rows used, so its own label joins theirs, in the
        // caller's combination too.
        L.SetMember(label);
        Row row;
        row.labels = L;
        row.vector = std::move(v);
        row.pivot = d;
        m_rows.insert(m_rows.begin() + static_cast<std::ptrdiff_t>(position), std::move(row));
        if (m_backSubstitution) BackSubstitute(static_cast<int>(position));
    }
    return true;
}

void mkRingBasis::BackSubstitute(int k) {
    Row& row = m_rows[static_cast<std::size_t>(k)];
    const int p = row.pivot;
    // Going upwards matters: XORing in a row can bring in pivots of later rows, which the loop has
    // yet to reach. Row k is finished before it is XORed into the earlier ones.
    for (std::size_t i = static_cast<std::size_t>(k) + 1; i < m_rows.size(); ++i)
        if (row.vector.IsMember(m_rows[i].pivot)) row.XorWith(m_rows[i]);
    for (std::size_t i = 0; i < static_cast<std::size_t>(k); ++i)
        if (m_rows[i].vector.IsMember(p)) m_rows[i].XorWith(row);
}

void mkRingBasis::BackSubstituteAll() {
    for (int k = 0; k < GetRowCount(); ++k)
        BackSubstitute(k);
}

int mkRingBasis::ReplaceInput(int label, const mkSet& change) {
    for (Row& row : m_rows) {
        if (!row.labels.IsMember(label)) continue;
        // When change is the input's own vector, this XOR cancels its share of the row.
        row.vector.XorWith(change);
        row.labels.SetMember(label, false);
        row.pivot = row.vector.Next(-1);
    }
    return Normalize();
}

int mkRingBasis::Normalize() {
    int removed = 0;
    for (std::size_t i = 0; i < m_rows.size();) {
        if (m_rows[i].vector.IsEmpty()) {
            // The next row moves into slot i, so i stays.
            m_rows.erase(m_rows.begin() + static_cast<std::ptrdiff_t>(i));
            ++removed;
            continue;
        }
        // Every row keeps its pivot as the lowest member of its vector (-1 when empty).
        int e = m_rows[i].pivot;
        for (std::size_t j = i + 1; j < m_rows.size(); ++j) {
            const int f = m_rows[j].pivot;
            if (f < 0) continue;
            if (f < e) {
                m_rows[i].Swap(m_rows[j]);
                e = f;
            } else if (f == e) {
                Row& row = m_rows[j];
                // Two rows with one pivot: {3, 5} and {3, 8} leave {3, 5} and {5, 8}. A row that
                // cancels completely gets pivot -1 and is erased when i reaches it.
                row.vector.XorWith(m_rows[i].vector);
                row.labels.XorWith(m_rows[i].labels);
                row.pivot = row.vector.Next(f);
            }
        }
        ++i;
    }
    if (m_backSubstitution) BackSubstituteAll();
    return removed;
}
