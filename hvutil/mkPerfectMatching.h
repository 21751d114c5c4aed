// A perfect matching of a general graph kept up to date while a depth-first search decides its edges one by
// one: an edge is taken out (it will not be in the matching) or forced in (its two ends leave the graph
// matched to each other). Each decision keeps a perfect matching of what remains when one exists, by one
// augmenting-path search over blossoms, and is refused, changing nothing, when none does; so a search that
// asks before it decides never enters a branch that cannot be completed. Decisions are undone in the
// reverse order they were made.
#pragma once

#include <utility>
#include <vector>

class mkPerfectMatching {
public:
    // An empty graph of `vertices` vertices.
    void Reset(int vertices);
    // Edge `id` joins u and v; ids that name no edge may be decided too (excluding one changes nothing,
    // forcing one is refused).
    void AddEdge(int id, int u, int v);
    // Finds a perfect matching of the whole graph; false when it has none.
    bool Complete();

    bool HasEdge(int id) const {
        return id >= 0 && id < static_cast<int>(m_edges.size()) &&
               m_edges[static_cast<std::size_t>(id)].u >= 0;
    }
    // The edge leaves the graph; false (nothing changed) when no perfect matching is left without it.
    bool Exclude(int id);
    // The edge's ends are matched to each other and leave the graph; false (nothing changed) when an end has
    // left already or the rest has no perfect matching.
    bool Force(int id);
    // Undoes the last decision that was not refused (nothing when none is left).
    void Undo();

private:
    struct Edge {
        int u = -1, v = -1;
        bool out = false;
    };
    enum Field { kMate, kGone, kEdgeOut };
    struct Change {
        Field field;
        int index;
        int old;
    };

    void SetMate(int v, int mate);
    bool Augment(int root);
    int CommonBase(int a, int b);
    void MarkPath(int v, int base, int child);
    void Rollback(std::size_t to);

    std::vector<Edge> m_edges;
    std::vector<std::vector<std::pair<int, int>>> m_adjacent; // (neighbour, edge id)
    std::vector<int> m_mate;
    std::vector<char> m_gone;
    std::vector<Change> m_log;
    std::vector<std::size_t> m_marks;
    // Work arrays of the augmenting-path search.
    std::vector<int> m_parent, m_base, m_queue;
    std::vector<char> m_used, m_blossom, m_seen;
};
