/*
 * Turns the fixed element rows into one shared lookup map, built on the first call.
 */
#include "exchange/xml/PLXMLElementTags.h"

const PLXMLElementTagMap& PLXMLElementTags() {
    static const PLXMLElementTagMap tags = [] {
        PLXMLElementTagMap map;
        for (const PLXMLElementTagRow& row : PLXMLElementTagRows())
            map.emplace(row.name, row.tag);
        return map;
    }();
    return tags;
}
