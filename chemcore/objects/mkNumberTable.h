// Numbering tables and number maps: how atom and bond numbers move when a molecule is compacted,
// reordered or merged. A table's entry i is the new number of old number i (-1 = gone); a map holds
// old -> new pairs for some numbers only.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

class mkSet;

using mkNumberMap = std::map<std::int32_t, std::int32_t>;
using mkNumberTable = std::vector<std::int32_t>;

// Writes start, start + 1, ... into every entry.
void mkFillSequential(mkNumberTable& table, std::int32_t start = 0);
// The set of table[m] for every member m with an entry other than -1 (members beyond the table are
// dropped), of `size` bits (the source set's size when negative).
mkSet mkMapSet(const mkSet& set, const mkNumberTable& table, int size = -1);
// The set of the map's values of the members found in the map; members not found, or mapped to -1, are
// dropped.
mkSet mkMapSetByMap(const mkSet& set, const mkNumberMap& map);
// In place: each member found in the map with a value other than -1 takes that value; others stay.
void mkRenumberSetByMap(mkSet& set, const mkNumberMap& map);
// A number other than -1 found in the map becomes its value; any other number is returned unchanged.
std::int32_t mkRenumberByMap(std::int32_t number, const mkNumberMap& map);
// The set of the table's entries other than -1.
mkSet mkTableValueSet(const mkNumberTable& table);
// Moves `value` to the front of an ordering table (values below it go up by one, it becomes 0) or to the
// back (values above it go down by one, it becomes the table's length - 1).
void mkMoveInOrderTable(mkNumberTable& table, std::int32_t value, bool toFront);
// Replaces the table by one of the same length whose entry i is table[order[i]] when order[i] is a valid
// index of the table, else `fill`.
void mkPermuteTable(mkNumberTable& table, const mkNumberTable& order, std::int32_t fill = -1);
