// Edmonds' augmenting paths with blossoms, run from one free vertex at a time, over a graph whose edges and
// vertices leave as a search decides them; every change is logged so that a decision can be undone.
#include "hvutil/mkPerfectMatching.h"

#include <algorithm>

// Drops all edges and decisions, so the edges must be added again afterwards. The work arrays only
// get their size here; each search fills them anew.
void mkPerfectMatching::Reset(int vertices) {
    const auto n = static_cast<std::size_t>(vertices);
    m_edges.clear();
    m_adjacent.assign(n, {});
    m_mate.assign(n, -1);
    m_gone.assign(n, 0);
    m_log.clear();
    m_marks.clear();
    m_parent.assign(n, -1);
    m_base.assign(n, 0);
    m_used.assign(n, 0);
    m_blossom.assign(n, 0);
    m_seen.assign(n, 0);
    m_queue.clear();
    m_queue.reserve(n);
}

// Ids need not arrive in order: if the first one added is 5, slots 0 to 4 are filled with edges
// whose u is -1, which HasEdge rejects. The id must not be negative.
void mkPerfectMatching::AddEdge(int id, int u, int v) {
    if (static_cast<std::size_t>(id) >= m_edges.size()) m_edges.resize(static_cast<std::size_t>(id) + 1);
    m_edges[static_cast<std::size_t>(id)] = {u, v, false};
    m_adjacent[static_cast<std::size_t>(u)].emplace_back(v, id);
    m_adjacent[static_cast<std::size_t>(v)].emplace_back(u, id);
}

// The first loop pairs free neighbours greedily to save searches; the second mends what is left.
// The greedy pass looks at neither the out nor the gone flags, so it belongs before the first
// decision.
bool mkPerfectMatching::Complete() {
    const int n = static_cast<int>(m_mate.size());
    for (int v = 0; v < n; ++v) {
        if (m_mate[static_cast<std::size_t>(v)] >= 0) continue;
        for (auto [to, id] : m_adjacent[static_cast<std::size_t>(v)])
            if (m_mate[static_cast<std::size_t>(to)] < 0) {
                m_mate[static_cast<std::size_t>(v)] = to;
                m_mate[static_cast<std::size_t>(to)] = v;
                break;
            }
    }
    // A free vertex from which no augmenting path starts cannot be covered by augmenting from
    // other vertices later, so the first failure settles the answer.
    for (int v = 0; v < n; ++v)
        if (m_mate[static_cast<std::size_t>(v)] < 0 && !Augment(v)) return false;
    // The matching found here is the ground state: its changes are dropped so that no later
    // rollback reaches behind it.
    m_log.clear();
    return true;
}

// Changes made after Complete must go through here, since Rollback restores only what was logged.
void mkPerfectMatching::SetMate(int v, int mate) {
    int& slot = m_mate[static_cast<std::size_t>(v)];
    m_log.push_back({kMate, v, slot});
    slot = mate;
}

// On the square 0-1-2-3 matched as 0-1 and 2-3, excluding 0-1 frees 0 and 1; the search from 0
// finds the path 0-3-2-1 and leaves 0-3 and 1-2 matched.
bool mkPerfectMatching::Exclude(int id) {
    const std::size_t mark = m_log.size();
    if (HasEdge(id)) {
        Edge& e = m_edges[static_cast<std::size_t>(id)];
        if (!e.out) {
            m_log.push_back({kEdgeOut, id, 0});
            e.out = true;
            // If the ends have gone they are settled by a forced edge, and nothing needs mending.
            // Mates are vertices, not edge ids, so with parallel edges the search may match the
            // same two ends again through the other edge.
            if (!m_gone[static_cast<std::size_t>(e.u)] && m_mate[static_cast<std::size_t>(e.u)] == e.v) {
                // The ends were matched by this edge: they need another way, an alternating cycle through it.
                SetMate(e.u, -1);
                SetMate(e.v, -1);
                if (!Augment(e.u)) {
                    Rollback(mark);
                    return false;
                }
            }
        }
    }
    // A mark is pushed even when nothing changed, so that each accepted call pairs with exactly
    // one Undo.
    m_marks.push_back(mark);
    return true;
}

bool mkPerfectMatching::Force(int id) {
    if (!HasEdge(id)) return false;
    const Edge e = m_edges[static_cast<std::size_t>(id)];
    if (e.out || m_gone[static_cast<std::size_t>(e.u)] || m_gone[static_cast<std::size_t>(e.v)]) return false;
    const std::size_t mark = m_log.size();
    const int u2 = m_mate[static_cast<std::size_t>(e.u)], v2 = m_mate[static_cast<std::size_t>(e.v)];
    // The ends must be gone before the search below, or its path could run through them and break
    // the forced pair.
    for (int v : {e.u, e.v}) {
        m_log.push_back({kGone, v, 0});
        m_gone[static_cast<std::size_t>(v)] = 1;
    }
    if (u2 != e.v) {
        // The ends' former partners are left free; one augmenting path between them mends the matching.
        SetMate(e.u, e.v);
        SetMate(e.v, e.u);
        SetMate(u2, -1);
        SetMate(v2, -1);
        // Only u2 and v2 are free now, so a path from u2 can end only at v2. On the square matched
        // as 0-1 and 2-3, forcing 0-3 frees 1 and 2, and the search joins them.
        if (!Augment(u2)) {
            Rollback(mark);
            return false;
        }
    }
    m_marks.push_back(mark);
    return true;
}

void mkPerfectMatching::Undo() {
    if (m_marks.empty()) return;
    Rollback(m_marks.back());
    m_marks.pop_back();
}

// Newest first, so that a vertex whose mate changed several times ends with its oldest value. The
// two flags need no old value: they are logged only when they go from clear to set.
void mkPerfectMatching::Rollback(std::size_t to) {
    while (m_log.size() > to) {
        const Change c = m_log.back();
        m_log.pop_back();
        switch (c.field) {
        case kMate:
            m_mate[static_cast<std::size_t>(c.index)] = c.old;
            break;
        case kGone:
            m_gone[static_cast<std::size_t>(c.index)] = 0;
            break;
        case kEdgeOut:
            m_edges[static_cast<std::size_t>(c.index)].out = false;
            break;
        }
    }
}

// Climbs from a to the root, marking the base of each blossom on the way, then climbs from b to
// the first marked one. The root is the only tree vertex without a mate, which ends the first
// climb.
int mkPerfectMatching::CommonBase(int a, int b) {
    std::fill(m_seen.begin(), m_seen.end(), 0);
    for (;;) {
        a = m_base[static_cast<std::size_t>(a)];
        m_seen[static_cast<std::size_t>(a)] = 1;
        if (m_mate[static_cast<std::size_t>(a)] < 0) break;
        a = m_parent[static_cast<std::size_t>(m_mate[static_cast<std::size_t>(a)])];
    }
    for (;;) {
        b = m_base[static_cast<std::size_t>(b)];
        if (m_seen[static_cast<std::size_t>(b)]) return b;
        b = m_parent[static_cast<std::size_t>(m_mate[static_cast<std::size_t>(b)])];
    }
}

// Walks one side of the odd cycle down to its base and marks the blossoms it meets. The parent
// links set here lead across the closing edge, so a later path can also run round the cycle the
// other way.
void mkPerfectMatching::MarkPath(int v, int base, int child) {
    while (m_base[static_cast<std::size_t>(v)] != base) {
        const int mate = m_mate[static_cast<std::size_t>(v)];
        m_blossom[static_cast<std::size_t>(m_base[static_cast<std::size_t>(v)])] = 1;
        m_blossom[static_cast<std::size_t>(m_base[static_cast<std::size_t>(mate)])] = 1;
        m_parent[static_cast<std::size_t>(v)] = child;
        child = mate;
        v = m_parent[static_cast<std::size_t>(mate)];
    }
}

// Breadth-first search from a free root, which alternates unmatched and matched edges. Mates
// change only once a path is found, so a failed search leaves the matching and the log as they
// were.
bool mkPerfectMatching::Augment(int root) {
    const int n = static_cast<int>(m_mate.size());
    std::fill(m_used.begin(), m_used.end(), 0);
    std::fill(m_parent.begin(), m_parent.end(), -1);
    for (int i = 0; i < n; ++i)
        m_base[static_cast<std::size_t>(i)] = i;
    m_queue.clear();
    m_used[static_cast<std::size_t>(root)] = 1;
    m_queue.push_back(root);
    for (std::size_t head = 0; head < m_queue.size(); ++head) {
        const int v = m_queue[head];
        for (auto [to, id] : m_adjacent[static_cast<std::size_t>(v)]) {
            const auto it = static_cast<std::size_t>(to);
            if (m_edges[static_cast<std::size_t>(id)].out || m_gone[it]) continue;
            if (m_base[static_cast<std::size_t>(v)] == m_base[it] ||
                m_mate[static_cast<std::size_t>(v)] == to)
                continue;
            // `to` is the root or was reached through its mate, so it lies at an even distance, as
            // v does, and the edge closes an odd cycle. With root 0, edges 0-1 and 0-2 and the
            // pair 1-2, vertex 2 is queued through 1, and edge 0-2 then shrinks all three into
            // base 0.
            if (to == root || (m_mate[it] >= 0 && m_parent[static_cast<std::size_t>(m_mate[it])] >= 0)) {
                // An odd cycle: shrink it into its base and go on from every vertex it brought in.
                const int base = CommonBase(v, to);
                std::fill(m_blossom.begin(), m_blossom.end(), 0);
                MarkPath(v, base, to);
                MarkPath(to, base, v);
                for (int i = 0; i < n; ++i) {
                    const auto ii = static_cast<std::size_t>(i);
                    if (m_gone[ii] || !m_blossom[static_cast<std::size_t>(m_base[ii])]) continue;
                    m_base[ii] = base;
                    if (!m_used[ii]) {
                        m_used[ii] = 1;
                        m_queue.push_back(i);
                    }
                }
            } else if (m_parent[it] < 0) {
                m_parent[it] = v;
                if (m_mate[it] < 0) {
                    // Flips the path back to the root, whose missing mate ends the loop. `next`
                    // must be read before SetMate overwrites it.
                    for (int u = to; u >= 0;) {
                        const int pu = m_parent[static_cast<std::size_t>(u)];
                        const int next = m_mate[static_cast<std::size_t>(pu)];
                        SetMate(u, pu);
                        SetMate(pu, u);
                        u = next;
                    }
                    return true;
                }
                m_used[static_cast<std::size_t>(m_mate[it])] = 1;
                m_queue.push_back(m_mate[it]);
            }
        }
    }
    return false;
}
