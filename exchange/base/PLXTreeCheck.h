// Checks over an exchange object tree that the converters to molecules use: whether a tree is sound, and
// which outer bond a bond at an external connection point of an abbreviation's content stands for. Both only
// read the tree.
#pragma once

#include <cstdint>
#include <set>

class PLXBond;
class PLXObject;

// Objects already checked during one walk, by identity.
using PLXVisitedSet = std::set<const PLXObject*>;

// True when the object and everything below it is sound: no negative ID, every child's parent is the object,
// no two node or bond children of one parent share a non-zero ID, and a bond's end nodes are sound too. A
// null object is not sound; any exception during the walk makes the answer false. `visited` is shared by the
// recursive calls; pass none to use a set of the walk's own.
bool PLXValidateTree(const PLXObject* object, PLXVisitedSet* visited = nullptr);

// The ID of the outermost bond that `bond` stands for: the i-th bond at an external connection point of a
// fragment that is a node's content stands for that node's i-th bond (in the node's bond ordering when it
// names one, else in the order of its bonds), and so on outward. The bond's own ID when it stands for none.
std::uint32_t PLXOuterBondID(const PLXBond& bond);
