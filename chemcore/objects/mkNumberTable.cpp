/*
 * Applies old-to-new numberings, held as dense tables or sparse maps, to sets, single numbers and
 * other tables. The set functions and the permutation build a separate result, so a number already
 * moved is not looked up again.
 */
#include "chemcore/objects/mkNumberTable.h"

#include "chemcore/objects/mkSet.h"

void mkFillSequential(mkNumberTable& table, std::int32_t start) {
    for (auto& entry : table)
        entry = start++;
}

mkSet mkMapSet(const mkSet& set, const mkNumberTable& table, int size) {
    mkSet result(size < 0 ? static_cast<int>(set.Size()) : size);
    for (int m = set.Next(-1); m >= 0; m = set.Next(m)) {
        // Stopping here, not skipping, relies on Next handing out members in rising order.
        if (static_cast<std::size_t>(m) >= table.size()) break;
        const std::int32_t to = table[static_cast<std::size_t>(m)];
        if (to >= 0) result.SetMember(to);
    }
    return result;
}

mkSet mkMapSetByMap(const mkSet& set, const mkNumberMap& map) {
    mkSet result(static_cast<int>(set.Size()));
    for (int m = set.Next(-1); m >= 0; m = set.Next(m)) {
        auto it = map.find(m);
        if (it != map.end() && it->second >= 0) result.SetMember(it->second);
    }
    return result;
}

void mkRenumberSetByMap(mkSet& set, const mkNumberMap& map) {
    if (set.IsEmpty() || map.empty()) return;
    mkSet result(static_cast<int>(set.Size()));
    for (int m = set.Next(-1); m >= 0; m = set.Next(m)) {
        auto it = map.find(m);
        // With 1 -> 2 and 2 -> 3, the set {1, 2} becomes {2, 3}; writing into the set being walked
        // would carry 1 on to 3.
        result.SetMember(it != map.end() && it->second != -1 ? it->second : m);
    }
    set.Copy(result);
}

std::int32_t mkRenumberByMap(std::int32_t number, const mkNumberMap& map) {
    if (number == -1) return number;
    auto it = map.find(number);
    // Unlike the set version above, a mapped value of -1 is returned as it is.
    return it != map.end() ? it->second : number;
}

mkSet mkTableValueSet(const mkNumberTable& table) {
    mkSet result(static_cast<int>(table.size()));
    for (std::int32_t value : table)
        if (value >= 0) result.SetMember(value);
    return result;
}

// For {0, 1, 2, 3}, moving 2 to the front gives {1, 2, 0, 3}, and moving 1 to the back gives {0,
// 3, 1, 2}. Entries of -1 stay -1 for a non-negative value.
void mkMoveInOrderTable(mkNumberTable& table, std::int32_t value, bool toFront) {
    const auto last = static_cast<std::int32_t>(table.size()) - 1;
    for (auto& entry : table) {
        if (entry == value)
            entry = toFront ? 0 : last;
        else if (toFront && entry >= 0 && entry < value)
            ++entry;
        else if (!toFront && entry > value)
            --entry;
    }
}

// Table {5, 6, 7} with order {2, -1, 0} and fill -1 becomes {7, -1, 5}.
void mkPermuteTable(mkNumberTable& table, const mkNumberTable& order, std::int32_t fill) {
    mkNumberTable result(table.size(), fill);
    for (std::size_t i = 0; i < result.size() && i < order.size(); ++i) {
        const std::int32_t from = order[i];
        if (from >= 0 && static_cast<std::size_t>(from) < table.size())
            result[i] = table[static_cast<std::size_t>(from)];
    }
    table.swap(result);
}
