/*
 * Drops measurements by atom identity: a record goes when one of its atom pointers equals the
 * given one.
 */
#include "model/MeasurementList.h"

#include <algorithm>

bool MeasurementRecord::RefersTo(const Atom* atom) const {
    return std::find(atoms.begin(), atoms.end(), atom) != atoms.end();
}

void MeasurementList::RemoveRecordsWith(const Atom* atom) {
    std::erase_if(records, [atom](const MeasurementRecord& record) { return record.RefersTo(atom); });
}
