#include "model/records/ModelFileRecord.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "hvutil/PeriodicTable.h"
#include "hvutil/Timer.h"
#include "model/building/ElementCharges.h"
#include "model/containers/SharedRoutines.h"
#include "parameters/ParameterSet.h"

namespace {

constexpr double kDegreesPerRadian = 57.29577951308232;

bool IsLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool KnownSymbol(const std::string& s) {
    if (FindElementRecord(s)) return true;
    if (!hv::gPeriodicTable) return false;
    hv::gPeriodicTable->EnsureLoaded();
    return hv::gPeriodicTable->GetAtomicNumber(s) > 0;
}

bool IsAromaticCode(std::uint8_t code) {
    return code == 4 || code == 5;
}

Point3D Unit(const Point3D& v) {
    const double n = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return n > 1e-10 ? Point3D(v.x / n, v.y / n, v.z / n) : Point3D(0, 0, 0);
}
double Dot(const Point3D& u, const Point3D& v) {
    return u.x * v.x + u.y * v.y + u.z * v.z;
}
Point3D Scale(const Point3D& v, double s) {
    return Point3D(v.x * s, v.y * s, v.z * s);
}
double Length(const Point3D& v) {
    return std::sqrt(Dot(v, v));
}

// The dihedral p-a-b-c in degrees.
double Dihedral(const Point3D& p, const Point3D& a, const Point3D& b, const Point3D& c) {
    const Point3D b1 = a - p, b2 = b - a, b3 = c - b;
    const Point3D n1 = Cross(b1, b2), n2 = Cross(b2, b3);
    const Point3D m = Cross(n1, Unit(b2));
    return std::atan2(Dot(m, n2), Dot(n1, n2)) * kDegreesPerRadian;
}

} // namespace

// --- symbols, charges, bond orders ---

void ModelFileRecord::SymbolsFromTypeTexts(std::int32_t start, std::int32_t end) {
    if (end < 0 || end > atomCount) end = atomCount;
    if (start < 0) start = 0;
    if (symbols.size() < static_cast<std::size_t>(atomCount))
        symbols.resize(static_cast<std::size_t>(atomCount));
    for (std::int32_t i = start; i < end; ++i) {
        std::string& symbol = symbols[static_cast<std::size_t>(i)];
        if (!symbol.empty()) continue;
        std::string text = static_cast<std::size_t>(i) < typeTexts.size()
                               ? typeTexts[static_cast<std::size_t>(i)]
                               : std::string();
        std::size_t n = 0;
        while (n < text.size() && IsLetter(text[n]))
            ++n;
        text.resize(n);
        if (!text.empty() && KnownSymbol(text))
            symbol = text;
        else if (text == "LP")
            symbol = "Lp";
        if (symbol.empty()) symbol = "Du";
    }
}

void ModelFileRecord::FormalChargesFromBonds() {
    const auto n = static_cast<std::size_t>(std::max(atomCount, 0));
    charges.assign(n, 0.0);
    std::vector<int> halfUnits(n, 0);
    auto nonReal = [&](std::int32_t i) {
        if (i < 0 || static_cast<std::size_t>(i) >= symbols.size()) return false;
        const std::string& s = symbols[static_cast<std::size_t>(i)];
        return s == "Du" || s == "Lp";
    };
    for (std::int32_t k = 0; k < bondCount; ++k) {
        if (static_cast<std::size_t>(k) >= bondAtoms1.size() ||
            static_cast<std::size_t>(k) >= bondAtoms2.size())
            break;
        const std::int32_t u = bondAtoms1[static_cast<std::size_t>(k)],
                           v = bondAtoms2[static_cast<std::size_t>(k)];
        if (u < 0 || v < 0 || u >= atomCount || v >= atomCount || nonReal(u) || nonReal(v)) continue;
        const std::uint8_t code =
            static_cast<std::size_t>(k) < bondOrders.size() ? bondOrders[static_cast<std::size_t>(k)] : 1;
        const int half = IsAromaticCode(code) ? 3 : 2 * code;
        halfUnits[static_cast<std::size_t>(u)] += half;
        halfUnits[static_cast<std::size_t>(v)] += half;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::string symbol = i < symbols.size() ? symbols[i] : std::string();
        charges[i] = GuessFormalCharge(symbol, halfUnits[i] / 2);
    }
}

// The element's usual valence for choosing which aromatic atoms take a double bond; 0: not decided here.
int AromaticValence(const std::string& symbol) {
    if (symbol == "C" || symbol == "Si") return 4;
    if (symbol == "N" || symbol == "P" || symbol == "B") return 3;
    if (symbol == "O" || symbol == "S" || symbol == "Se" || symbol == "Te") return 2;
    return 0;
}

// Each aromatic system in which the atoms with a free valence (every bond counted single) can be paired off
// along aromatic bonds gets that pairing as its double bonds: a pyrrole's N-H, a furan's O and a uracil's C=O
// carbon take none, so no charge is invented. A system with no such pairing (or one the bounded search does
// not settle) is left aromatic for the search that follows.
void ModelFileRecord::SolveAromaticSystemsByValence(const std::vector<std::vector<std::size_t>>& atomBonds,
                                                    std::size_t nBonds) {
    const std::size_t nAtoms = atomBonds.size();
    auto other = [&](std::size_t k, std::size_t a) {
        return static_cast<std::size_t>(bondAtoms1[k] == static_cast<std::int32_t>(a) ? bondAtoms2[k]
                                                                                      : bondAtoms1[k]);
    };
    std::vector<char> needs(nAtoms, 0), seen(nAtoms, 0);
    for (std::size_t a = 0; a < nAtoms; ++a) {
        const int valence = AromaticValence(a < symbols.size() ? symbols[a] : std::string());
        bool aromatic = false, multiple = false;
        for (std::size_t k : atomBonds[a]) {
            aromatic = aromatic || IsAromaticCode(bondOrders[k]);
            multiple = multiple || bondOrders[k] == 2 || bondOrders[k] == 3;
        }
        // An atom with a double or triple bond of its own (a C=O carbon) takes no aromatic double bond; any
        // other has a free valence when its bonds, each counted single, leave one.
        needs[a] = aromatic && !multiple && valence > static_cast<int>(atomBonds[a].size());
    }
    std::vector<std::int64_t> partner(nAtoms, -1); // the bond of the atom's double bond
    for (std::size_t seed = 0; seed < nAtoms; ++seed) {
        if (seen[seed] || !needs[seed]) continue;
        // The system: atoms joined to the seed through aromatic bonds.
        std::vector<std::size_t> system{seed}, order;
        seen[seed] = 1;
        bool decidable = true;
        for (std::size_t i = 0; i < system.size(); ++i) {
            const std::size_t a = system[i];
            if (needs[a]) order.push_back(a);
            if (AromaticValence(a < symbols.size() ? symbols[a] : std::string()) == 0) decidable = false;
            for (std::size_t k : atomBonds[a])
                if (IsAromaticCode(bondOrders[k]) && !seen[other(k, a)]) {
                    seen[other(k, a)] = 1;
                    system.push_back(other(k, a));
                }
        }
        if (!decidable || order.size() % 2 != 0) continue;
        // Depth first over the atoms in order: the first one without a partner takes the next aromatic bond
        // to an atom without one; a dead end undoes the latest choice.
        struct Frame {
            std::size_t pos, next;
            std::int64_t bond;
        };
        std::vector<Frame> frames;
        const std::size_t limit = 64 * (order.size() + 16);
        std::size_t steps = 0, pos = 0;
        bool solved = false;
        for (;;) {
            while (pos < order.size() && partner[order[pos]] >= 0)
                ++pos;
            if (pos == order.size()) {
                solved = true;
                break;
            }
            frames.push_back({pos, 0, -1});
            bool extended = false;
            while (!frames.empty() && ++steps <= limit) {
                Frame& f = frames.back();
                const std::size_t a = order[f.pos];
                if (f.bond >= 0) {
                    partner[a] = partner[other(static_cast<std::size_t>(f.bond), a)] = -1;
                    f.bond = -1;
                }
                for (; f.next < atomBonds[a].size(); ++f.next) {
                    const std::size_t k = atomBonds[a][f.next];
                    const std::size_t b = other(k, a);
                    if (!IsAromaticCode(bondOrders[k]) || !needs[b] || partner[b] >= 0) continue;
                    partner[a] = partner[b] = static_cast<std::int64_t>(k);
                    f.bond = static_cast<std::int64_t>(k);
                    ++f.next;
                    break;
                }
                if (f.bond >= 0) {
                    pos = f.pos + 1;
                    extended = true;
                    break;
                }
                frames.pop_back();
            }
            if (!extended) break;
        }
        if (solved) {
            for (std::size_t a : system)
                for (std::size_t k : atomBonds[a])
                    if (k < nBonds && IsAromaticCode(bondOrders[k]))
                        bondOrders[k] = partner[a] == static_cast<std::int64_t>(k) ? 2 : 1;
        } else {
            for (std::size_t a : order)
                partner[a] = -1;
        }
    }
}

// The bonds of each atom (indices of the bond lists), of the first `nBonds` bonds that every per-bond list
// holds; bonds naming no atom of the record are left out.
static std::vector<std::vector<std::size_t>> BondsOfAtoms(const ModelFileRecord& record,
                                                          std::size_t& nBonds) {
    const auto nAtoms = static_cast<std::size_t>(std::max(record.atomCount, 0));
    nBonds =
        std::min<std::size_t>({static_cast<std::size_t>(std::max(record.bondCount, 0)),
                               record.bondOrders.size(), record.bondAtoms1.size(), record.bondAtoms2.size()});
    std::vector<std::vector<std::size_t>> atomBonds(nAtoms);
    for (std::size_t k = 0; k < nBonds; ++k) {
        const std::int32_t u = record.bondAtoms1[k], v = record.bondAtoms2[k];
        if (u < 0 || v < 0 || static_cast<std::size_t>(u) >= nAtoms || static_cast<std::size_t>(v) >= nAtoms)
            continue;
        atomBonds[static_cast<std::size_t>(u)].push_back(k);
        atomBonds[static_cast<std::size_t>(v)].push_back(k);
    }
    return atomBonds;
}

bool ModelFileRecord::KekulizeBonds(std::uint32_t limitMs, std::string* error) {
    const auto nAtoms = static_cast<std::size_t>(std::max(atomCount, 0));
    std::size_t nBonds = 0;
    const std::vector<std::vector<std::size_t>> atomBonds = BondsOfAtoms(*this, nBonds);
    auto valid = [&](std::size_t k) {
        const std::int32_t u = bondAtoms1[k], v = bondAtoms2[k];
        return u >= 0 && v >= 0 && static_cast<std::size_t>(u) < nAtoms &&
               static_cast<std::size_t>(v) < nAtoms;
    };
    SolveAromaticSystemsByValence(atomBonds, nBonds);
    // Each aromatic system is searched depth first from its first bond: a bond next to a double bond is
    // single, any other tries double, then single. The search keeps one frame per decided bond on an explicit
    // stack, so large systems cannot exhaust the call stack, and it stops after `limitMs` of processor time.
    struct Frame {
        std::size_t pos, entryLength, bond;
        std::uint8_t saved, options[2];
        int count, next;
    };
    hvTimer clock(hvTimer::kProcessTime);
    clock.Start();
    std::size_t steps = 0;
    bool expired = false;
    // 1: every bond of the system decided; 0: no form exists; -1: out of time (the system is left as it was).
    auto solve = [&](std::vector<std::size_t>& list) -> int {
        std::vector<Frame> stack;
        std::size_t pos = 0;
        for (;;) {
            if (++steps % 1024 == 0 && limitMs > 0 && clock.GetElapsed() >= limitMs) {
                for (auto f = stack.rbegin(); f != stack.rend(); ++f)
                    bondOrders[f->bond] = f->saved;
                expired = true;
                return -1;
            }
            while (pos < list.size() && !IsAromaticCode(bondOrders[list[pos]]))
                ++pos;
            if (pos >= list.size()) return 1;
            Frame f{pos, list.size(), list[pos], bondOrders[list[pos]], {2, 1}, 2, 0};
            bool neighbourDouble = false;
            int singles[2] = {0, 0};
            const std::int32_t ends[2] = {bondAtoms1[f.bond], bondAtoms2[f.bond]};
            for (int e = 0; e < 2; ++e) {
                for (std::size_t other : atomBonds[static_cast<std::size_t>(ends[e])]) {
                    if (other == f.bond) continue;
                    const std::uint8_t code = bondOrders[other];
                    if (IsAromaticCode(code))
                        list.push_back(other);
                    else if (code == 1)
                        ++singles[e];
                    else if (code == 2)
                        neighbourDouble = true;
                }
            }
            if (neighbourDouble) {
                f.options[0] = 1;
                f.count = singles[0] > 1 || singles[1] > 2 ? 0 : 1;
            }
            stack.push_back(f);
            // The next untried choice of the innermost frame; frames out of choices are undone.
            for (;;) {
                if (stack.empty()) return 0;
                Frame& top = stack.back();
                if (top.next < top.count) {
                    bondOrders[top.bond] = top.options[top.next++];
                    pos = top.pos + 1;
                    break;
                }
                bondOrders[top.bond] = top.saved;
                list.resize(top.entryLength);
                stack.pop_back();
            }
        }
    };
    for (std::size_t k = 0; k < nBonds && !expired; ++k) {
        if (!IsAromaticCode(bondOrders[k]) || !valid(k)) continue;
        std::vector<std::size_t> list{k};
        solve(list);
    }
    if (expired && error)
        *error = "The aromatic bonds could not be given single and double orders within " +
                 std::to_string(limitMs) + " ms of processor time; they are left aromatic";
    return !expired;
}

void ModelFileRecord::DoubleBondsForOpenValences() {
    const auto nAtoms = static_cast<std::size_t>(std::max(atomCount, 0));
    std::size_t nBonds = 0;
    const std::vector<std::vector<std::size_t>> atomBonds = BondsOfAtoms(*this, nBonds);
    auto other = [&](std::size_t k, std::size_t a) {
        return static_cast<std::size_t>(bondAtoms1[k] == static_cast<std::int32_t>(a) ? bondAtoms2[k]
                                                                                      : bondAtoms1[k]);
    };
    auto symbol = [&](std::size_t a) { return a < symbols.size() ? symbols[a] : std::string(); };
    // The sum of the atom's bond orders; -1 while one of its bonds is still aromatic.
    auto orderSum = [&](std::size_t a) {
        int sum = 0;
        for (std::size_t k : atomBonds[a]) {
            if (IsAromaticCode(bondOrders[k]) || bondOrders[k] > 3) return -1;
            sum += bondOrders[k];
        }
        return sum;
    };
    auto usualValence = [](const std::string& s) {
        if (s == "C") return 4;
        if (s == "N") return 3;
        if (s == "O" || s == "S") return 2;
        return 0;
    };
    auto open = [&](std::size_t a) {
        const int sum = orderSum(a), valence = usualValence(symbol(a));
        return sum < 0 || valence == 0 || atomBonds[a].empty() ? 0 : std::max(valence - sum, 0);
    };
    auto hasDouble = [&](std::size_t a) {
        for (std::size_t k : atomBonds[a])
            if (bondOrders[k] == 2) return true;
        return false;
    };
    // 1. Each system of atoms with a free valence, joined through bonds to such atoms and to atoms with a
    // double bond, has its double bonds placed again by pairing off its atoms' free valences; a system
    // with no pairing keeps its bonds.
    std::vector<char> unsaturated(nAtoms, 0), seen(nAtoms, 0);
    bool anyOpen = false;
    for (std::size_t a = 0; a < nAtoms; ++a) {
        unsaturated[a] = usualValence(symbol(a)) > 0 && (open(a) > 0 || hasDouble(a));
        anyOpen = anyOpen || open(a) > 0;
    }
    if (!anyOpen) return;
    // Every system's bonds are made aromatic and solved at once; a system left unsolved gets its bonds back.
    std::vector<std::vector<std::size_t>> systems; // the bonds of each system
    std::vector<std::uint8_t> saved(bondOrders.begin(),
                                    bondOrders.begin() + static_cast<std::ptrdiff_t>(nBonds));
    std::vector<char> taken(nBonds, 0);
    for (std::size_t seed = 0; seed < nAtoms; ++seed) {
        if (seen[seed] || open(seed) == 0) continue;
        std::vector<std::size_t> system{seed}, bonds;
        seen[seed] = 1;
        for (std::size_t i = 0; i < system.size(); ++i)
            for (std::size_t k : atomBonds[system[i]]) {
                const std::size_t b = other(k, system[i]);
                if (!unsaturated[b] || !unsaturated[system[i]] || bondOrders[k] > 2 || taken[k]) continue;
                taken[k] = 1;
                bonds.push_back(k);
                if (!seen[b]) {
                    seen[b] = 1;
                    system.push_back(b);
                }
            }
        if (!bonds.empty()) systems.push_back(std::move(bonds));
    }
    for (const std::vector<std::size_t>& bonds : systems)
        for (std::size_t k : bonds)
            bondOrders[k] = 4;
    if (!systems.empty()) SolveAromaticSystemsByValence(atomBonds, nBonds);
    for (const std::vector<std::size_t>& bonds : systems) {
        bool solved = true;
        for (std::size_t k : bonds)
            solved = solved && !IsAromaticCode(bondOrders[k]);
        if (!solved)
            for (std::size_t k : bonds)
                bondOrders[k] = saved[k];
    }
    // 2. Two bonded atoms both left with free valences (the carbon of a carbon dioxide or a ketene, an
    // alkyne's or a nitrile's atoms): the bond takes what both can give, up to a triple bond.
    for (std::size_t k = 0; k < nBonds; ++k) {
        const std::int32_t u = bondAtoms1[k], v = bondAtoms2[k];
        if (u < 0 || v < 0 || static_cast<std::size_t>(u) >= nAtoms ||
            static_cast<std::size_t>(v) >= nAtoms || u == v || bondOrders[k] < 1 || bondOrders[k] > 2)
            continue;
        const int more = std::min({open(static_cast<std::size_t>(u)), open(static_cast<std::size_t>(v)),
                                   3 - static_cast<int>(bondOrders[k])});
        if (more > 0) bondOrders[k] = static_cast<std::uint8_t>(bondOrders[k] + more);
    }
    // 3. A free terminal oxygen or sulfur: a double bond to its nitrogen of three single bonds (one per
    // nitrogen: the nitro group's N+ and O-), or to a phosphorus below five or a sulfur of three or more
    // bonds below six.
    for (std::size_t a = 0; a < nAtoms; ++a) {
        if ((symbol(a) != "O" && symbol(a) != "S") || atomBonds[a].size() != 1 || open(a) == 0) continue;
        const std::size_t k = atomBonds[a].front();
        const std::size_t c = other(k, a);
        const std::string centre = symbol(c);
        const int sum = orderSum(c);
        const std::size_t degree = atomBonds[c].size();
        const bool takes = (centre == "N" && degree == 3 && sum == 3) ||
                           (centre == "P" && sum >= 0 && sum < 5) ||
                           (centre == "S" && degree >= 3 && sum >= 0 && sum < 6);
        if (takes && bondOrders[k] == 1) bondOrders[k] = 2;
    }
    // 4. A carbon left with a free valence beside a nitrogen of three single bonds: the double bond goes to
    // that nitrogen, which becomes the cation.
    for (std::size_t a = 0; a < nAtoms; ++a) {
        if (symbol(a) != "C" || open(a) == 0) continue;
        for (std::size_t k : atomBonds[a]) {
            const std::size_t b = other(k, a);
            if (symbol(b) == "N" && atomBonds[b].size() == 3 && orderSum(b) == 3 && bondOrders[k] == 1) {
                bondOrders[k] = 2;
                break;
            }
        }
    }
}

void ModelFileRecord::BondOrdersFromAtomTypes() {
    const auto nAtoms = static_cast<std::size_t>(std::max(atomCount, 0));
    const std::size_t nBonds = std::min<std::size_t>(
        {static_cast<std::size_t>(std::max(bondCount, 0)), bondAtoms1.size(), bondAtoms2.size()});
    auto count = [&](const std::vector<std::uint8_t>& list, std::size_t i) -> int {
        return i < list.size() ? list[i] : 0;
    };
    std::vector<int> P(nAtoms), T(nAtoms), NT(nAtoms, 0), ND(nAtoms, 0), NP(nAtoms, 0);
    std::vector<std::vector<std::size_t>> atomBonds(nAtoms);
    for (std::size_t i = 0; i < nAtoms; ++i) {
        P[i] = count(delocalizedCounts, i) + 2 * count(doubleCounts, i);
        T[i] = count(tripleCounts, i);
    }
    bondOrders.assign(static_cast<std::size_t>(std::max(bondCount, 0)), 1);
    std::vector<bool> usable(nBonds, false);
    for (std::size_t k = 0; k < nBonds; ++k) {
        const std::int32_t u = bondAtoms1[k], v = bondAtoms2[k];
        if (u < 0 || v < 0 || static_cast<std::size_t>(u) >= nAtoms || static_cast<std::size_t>(v) >= nAtoms)
            continue;
        usable[k] = true;
        bondOrders[k] = 255;
        atomBonds[static_cast<std::size_t>(u)].push_back(k);
        atomBonds[static_cast<std::size_t>(v)].push_back(k);
        for (auto [x, y] : {std::pair{u, v}, std::pair{v, u}}) {
            if (T[static_cast<std::size_t>(x)] > 0) ++NT[static_cast<std::size_t>(y)];
            if (P[static_cast<std::size_t>(x)] > 1) ++ND[static_cast<std::size_t>(y)];
            if (P[static_cast<std::size_t>(x)] > 0) ++NP[static_cast<std::size_t>(y)];
        }
    }
    auto neighbours = [&](std::size_t x, std::vector<int>& counter) {
        for (std::size_t k : atomBonds[x]) {
            const std::int32_t other =
                bondAtoms1[k] == static_cast<std::int32_t>(x) ? bondAtoms2[k] : bondAtoms1[k];
            --counter[static_cast<std::size_t>(other)];
        }
    };
    std::function<void(std::size_t, bool, std::int32_t)> assign = [&](std::size_t k, bool strict,
                                                                      std::int32_t from) {
        const auto u = static_cast<std::size_t>(bondAtoms1[k]), v = static_cast<std::size_t>(bondAtoms2[k]);
        bool decided = true;
        if (T[u] > 0 && T[v] > 0) {
            if (strict && T[u] < NT[u] && T[v] < NT[v]) {
                decided = false;
            } else {
                bondOrders[k] = 3;
                for (std::size_t x : {u, v})
                    if (--T[x] == 0) neighbours(x, NT);
            }
        } else if (P[u] > 1 && P[v] > 1) {
            if (strict && P[u] / 2 < ND[u] && P[v] / 2 < ND[v]) {
                decided = false;
            } else {
                bondOrders[k] = 2;
                for (std::size_t x : {u, v}) {
                    P[x] -= 2;
                    if (P[x] < 2) {
                        neighbours(x, ND);
                        if (P[x] == 0) neighbours(x, NP);
                    }
                }
            }
        } else if (P[u] >= 1 && P[v] >= 1) {
            if (strict && P[u] < NP[u] && P[v] < NP[v]) {
                decided = false;
            } else {
                bondOrders[k] = 4;
                for (std::size_t x : {u, v}) {
                    P[x] -= 1;
                    if (P[x] == 1) neighbours(x, ND);
                    if (P[x] == 0) neighbours(x, NP);
                }
            }
        } else {
            bondOrders[k] = 1;
        }
        if (!decided) return;
        for (std::size_t x : {u, v}) {
            if (static_cast<std::int32_t>(x) == from) continue;
            for (std::size_t other : atomBonds[x])
                if (bondOrders[other] == 255) assign(other, strict, static_cast<std::int32_t>(x));
        }
    };
    for (bool strict : {true, false})
        for (std::size_t k = 0; k < nBonds; ++k)
            if (usable[k] && bondOrders[k] == 255) assign(k, strict, -1);
}

// --- positions from internal coordinates ---

Point3D PositionFromZMatrixEntry(const ModelFileRecord& record, const ZMatrixEntry& entry) {
    auto at = [&](std::int32_t i) -> Point3D {
        return (i >= 0 && static_cast<std::size_t>(i) < record.positions.size())
                   ? record.positions[static_cast<std::size_t>(i)]
                   : Point3D(0, 0, 0);
    };
    if (entry.distanceAtom == -2) return Point3D(0, 0, 0);
    const Point3D a = at(entry.distanceAtom);
    if (entry.distance < 0.00389) return a;
    if (entry.angleAtom == -2) return a + Point3D(0, entry.distance, 0);
    const Point3D b = at(entry.angleAtom);
    if (entry.thirdAtom == -2) {
        const Point3D provisional = a + Point3D(0, entry.distance, 0);
        return PlaceByInternalCoordinates(entry.distance, entry.angle, a, Dihedral(provisional, a, b, a), 0,
                                          a, b);
    }
    return PlaceByInternalCoordinates(entry.distance, entry.angle, at(entry.thirdAtom), entry.third,
                                      entry.kind, a, b);
}

Point3D PlaceByInternalCoordinates(double distance, double angle, const Point3D& c, double third,
                                   std::int32_t kind, const Point3D& a, const Point3D& b) {
    const Point3D ab = b - a;
    if (Length(ab) <= 1e-10) return a + Point3D(distance, 0, 0);
    const double theta = angle / kDegreesPerRadian;
    const Point3D u = Unit(ab);
    if (std::abs(std::sin(theta)) <= 0.00389) return a + Scale(u, std::cos(theta) > 0 ? distance : -distance);

    const Point3D cb = c - b;
    const Point3D collinearTest = Cross(Unit(cb), u);
    const bool collinear = std::abs(collinearTest.x) <= 0.00389 && std::abs(collinearTest.y) <= 0.00389 &&
                           std::abs(collinearTest.z) <= 0.00389;
    Point3D perpendicular;
    if (collinear) {
        // No plane from C: take any direction perpendicular to A-B; a second angle becomes a dihedral of 0.
        const Point3D trial = std::abs(u.x) < 0.9 ? Point3D(1, 0, 0) : Point3D(0, 1, 0);
        perpendicular = Unit(Cross(u, trial));
        if (kind != 0) {
            kind = 0;
            third = 0;
        }
    }
    if (kind == 0) {
        // Torsion placement about A-B from C (the dihedral p-a-b-c is the dihedral c-b-a-p).
        const Point3D bc = Scale(u, -1.0); // from B towards A
        const Point3D n = collinear ? perpendicular : Unit(Cross(b - c, bc));
        const Point3D m = Cross(n, bc);
        const double phi = third / kDegreesPerRadian;
        const Point3D dir = Scale(bc, -std::cos(theta)) + Scale(m, std::sin(theta) * std::cos(phi)) +
                            Scale(n, std::sin(theta) * std::sin(phi));
        return a + Scale(dir, distance);
    }
    // Two bond angles at A: towards B (angle) and towards C (third).
    const Point3D vu = u;
    const Point3D vv = Unit(c - a);
    double second = third;
    const double cab = AngleAtVertex(c, a, b);
    if (angle + second + cab > 360.0) second = 360.0 - angle - cab;
    const double cosUV = Dot(vu, vv);
    const double sin2 = std::max(1e-12, 1.0 - cosUV * cosUV);
    const double c1 = std::cos(theta), c2 = std::cos(second / kDegreesPerRadian);
    const double alpha = (c1 - c2 * cosUV) / sin2;
    const double beta = (c2 - c1 * cosUV) / sin2;
    const Point3D w = Unit(Cross(vu, vv));
    Point3D inPlane = Scale(vu, alpha) + Scale(vv, beta);
    double rest = 1.0 - Dot(inPlane, inPlane);
    if (rest < 0) rest = 0;
    double sign = kind > 0 ? 1.0 : -1.0;
    if (kind != 1 && kind != -1 && kind != 2) sign = -sign;
    Point3D dir = inPlane + Scale(w, sign * std::sqrt(rest));
    return a + Scale(Unit(dir), distance);
}
