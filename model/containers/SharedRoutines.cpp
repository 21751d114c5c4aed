/*
 * Converts file times to local text, refreshes a model after undo or redo, and measures angles.
 * The routines keep no state of their own. Both text functions share one formatter and differ only
 * in the format they pass.
 */
#include "model/containers/SharedRoutines.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "model/containers/ModelView.h"
#include "model/containers/ViewableModel.h"

namespace {

std::u16string FormatFileTime(const compat::clock::FileTime& time, const char* format) {
    const std::uint64_t units = time.Units();
    // Both values become signed before the subtraction, so a time five seconds before the Unix
    // epoch gives -5 instead of a huge unsigned number.
    const auto seconds =
        static_cast<long long>(units / compat::clock::kFileTimeUnitsPerSecond) -
        static_cast<long long>(compat::clock::kFileTimeUnixEpoch / compat::clock::kFileTimeUnitsPerSecond);
    std::time_t t = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (!localtime_r(&t, &local)) return {};
    // tm_year counts from 1900, so a negative value means an earlier year.
    if (local.tm_year < 0) {
        t = 0;
        if (!localtime_r(&t, &local)) return {};
    }
    char text[128];
    // strftime returns 0 when the text does not fit, which leaves the result empty.
    const std::size_t n = std::strftime(text, sizeof text, format, &local);
    std::u16string out;
    for (std::size_t i = 0; i < n; ++i)
        out += static_cast<char16_t>(static_cast<unsigned char>(text[i]));
    return out;
}

} // namespace

void GetCurrentFileTime(compat::clock::FileTime& time) {
    time = compat::clock::CurrentFileTime();
}

std::u16string FormatFileTimeDate(const compat::clock::FileTime& time) {
    return FormatFileTime(time, "%x");
}

std::u16string FormatFileTimeTime(const compat::clock::FileTime& time) {
    return FormatFileTime(time, "%X");
}

void RefreshAfterUndoRedo(ViewableModel* model) {
    if (!model) return;
    // Without an attached view only this step is skipped.
    if (ModelView* view = model->GetAttachedView()) view->CopyStateRecord();
    model->RefreshAfterChange();
    model->Redraw(true, true, true);
    model->OnDataChanged(true);
    model->UpdateMeasurements(true);
}

double AngleAtVertex(const Point3D& a, const Point3D& v, const Point3D& b) {
    const Point3D u = a - v, w = b - v;
    const double arms = std::sqrt(u.SquaredLength()) * std::sqrt(w.SquaredLength());
    if (arms == 0.0) return 0.0;
    // Unclamped, rounding could push the cosine just past 1, where acos gives NaN. Perpendicular
    // arms give cosine 0 and so 90 degrees.
    return std::acos(std::clamp(u.Dot(w) / arms, -1.0, 1.0)) * 360.0 / 6.283185307179586;
}
