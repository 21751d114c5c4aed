// Element lists of query atoms: when a list is long enough to be written by the elements it leaves out,
// which elements those are, and the text of a list.
#pragma once

#include <string>

class mkSet;

// More than 108 members. Computes and caches the set's member count.
bool mkIsLargeElementList(mkSet& list);
// The element numbers 1 to 218 that the list does not allow (X, M and Q in the list allow their classes).
mkSet mkGetExcludedElements(const mkSet& list);
// The symbols of the list, comma-separated; a long list as "NOT " and its excluded elements when allowed.
std::string mkElementListText(mkSet& list, bool allowNot, bool brackets);
