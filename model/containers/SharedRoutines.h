// Small routines that the document, the printed page header, the undo system and the hydrogen-bond test
// share: the current time as a file time and a file time as local date and time texts, the refresh of a
// model and its view after an undo or a redo, and the angle at the middle one of three points.
#pragma once

#include <string>

#include "compat/clock/Clock.h"
#include "hvutil/Point3D.h"

class ViewableModel;

// The current system time (UTC) as a FILETIME.
void GetCurrentFileTime(compat::clock::FileTime& time);

// The file time in local time as the locale's date ("%x") or time ("%X"); a year before 1900 shows as
// calendar time 0, and a time that cannot be converted gives the empty text.
std::u16string FormatFileTimeDate(const compat::clock::FileTime& time);
std::u16string FormatFileTimeTime(const compat::clock::FileTime& time);

// After each undo and redo: the view's state record, RefreshAfterChange, a full redraw with refocus, then the
// data-changed notification and the measurement values.
void RefreshAfterUndoRedo(ViewableModel* model);

// The angle a-v-b in degrees; 0 when an arm has no length. Rounding cannot take it out of 0 to 180.
double AngleAtVertex(const Point3D& a, const Point3D& v, const Point3D& b);
