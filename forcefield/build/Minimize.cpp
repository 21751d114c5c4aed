/*
 * Minimises a function of n variables in the caller's own array, repeating one cycle: choose a
 * unit direction, search along it, then test the new point for an end. Minimize builds the
 * direction from the last step and gradient change, falling back to steepest descent after a
 * failure. LineSearch moves the values themselves and reports its outcome through `state`, which
 * decides the next direction or the end of the run. Both share the Work arrays, so the gradient
 * there belongs to the last evaluated point, and the saved point must be stored before each
 * search.
 */
#include "forcefield/build/Minimize.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Shortest and longest first step of a line search, along the unit direction.
constexpr double kShortestStep = 0.004;
// Directions have unit length, so this caps how far the whole vector of variables moves in one
// forward step, in the variables' own units.
constexpr double kLongestStep = 0.5;
// A search direction this close to a right angle with the gradient is not used.
constexpr double kWidestAngleCosine = 0.035;
// A line search that still finds the objective falling after this many extrapolations takes where it stands.
constexpr int kMostExtrapolations = 200;
// Counted per bracket: a search that starts over once counts from zero again.
constexpr int kMostInterpolations = 8;

double Dot(const std::vector<double>& a, const std::vector<double>& b) {
    double s = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        s += a[i] * b[i];
    return s;
}

double Dot(const std::vector<double>& a, const double* b) {
    double s = 0.0;
    for (std::size_t i = 0; i < a.size(); ++i)
        s += a[i] * b[i];
    return s;
}

double Norm(const std::vector<double>& a) {
    return std::sqrt(Dot(a, a));
}

// Zero is opposite to nothing, so a slope of exactly zero does not count as a change of sign.
bool OppositeSigns(double a, double b) {
    return (a < 0.0 && b > 0.0) || (a > 0.0 && b < 0.0);
}

} // namespace

// The work arrays of one run: last step, last gradient change, gradient, direction, saved point and gradient.
struct vrtMinimize::Work {
    explicit Work(int n) : s(n), y(n), g(n), d(n), savedX(n), savedG(n) {}
    std::vector<double> s, y, g, d, savedX, savedG;
};

void vrtMinimize::AcceptPoint(int, const double*, const double*, double) {}

// Only NaN counts as invalid; an infinite objective passes.
bool vrtMinimize::IsInvalid(double objective, const double* gradient, int n) {
    if (std::isnan(objective)) return true;
    for (int i = 0; i < n; ++i)
        if (std::isnan(gradient[i])) return true;
    return false;
}

void vrtMinimize::Report(int, double, double, int, double, double) {}
void vrtMinimize::Message(int, const char*, const char*) {}
void vrtMinimize::EndIteration() {}

const char* vrtMinimize::MessagePrefix(int state) {
    switch (state) {
    case kBelowMinimumError:
    case kBelowMinimumGradient:
    case kInsignificantChange:
    case kIterationLimit:
        return "Minimization terminated normally because ";
    case kRestartedSearch:
    case kInterpolationError:
    case kLineSearchFailed:
    case kObjectiveRose:
    case kWideAngle:
    case kInvalidValues:
        return "Minimization terminated in error because ";
    default:
        return nullptr;
    }
}

const char* vrtMinimize::MessageReason(int state) {
    switch (state) {
    case kRestartedSearch:
        return "Restarting this iteration because ";
    case kBelowMinimumError:
        return "the error is less than the minimum error";
    case kBelowMinimumGradient:
        return "the gradient norm is less than the minimum gradient norm";
    case kInterpolationError:
        return "of an interpolation error";
    case kLineSearchFailed:
        return "of repeated or severe errors from the line search";
    case kInsignificantChange:
        return "of an insignificant change in the varying measurements";
    case kObjectiveRose:
        return "of an increase in the error function value";
    case kWideAngle:
        return "of a wide angle between gradient and search directions";
    case kInvalidValues:
        return "of an error in calculating the function or gradient values";
    case kIterationLimit:
        return "the maximum number of iterations were computed";
    default:
        return nullptr;
    }
}

// Evaluate gets `x` itself, not a copy, at every call, so a subclass may keep its state in that
// array. `n` must be positive, since the norms are divided by its root.
int vrtMinimize::Minimize(int n, double* x, double minimumError, double minimumRmsGradient,
                          int maximumIterations, int& iterationCount, int reportInt, double reportDouble,
                          const unsigned char* stop, double* finalObjective) {
    Work w(n);
    const double rootN = std::sqrt(static_cast<double>(n));
    auto stopped = [&] { return stop && *stop; };
    // Restores values and gradient without a new Evaluate, so the caller must reset `f` as well,
    // and whatever a subclass derived from the values still belongs to the undone point until the
    // next evaluation.
    auto restoreSaved = [&] {
        std::copy(w.savedX.begin(), w.savedX.end(), x);
        w.g = w.savedG;
    };

    iterationCount = 1;
    double f = 0.0;
    if (const int code = Evaluate(x, w.g.data(), n, f)) return code;
    // There is no earlier objective yet; this makes the first trial step |f| / |slope|. With f =
    // 10 and a slope of -50 it is 0.2, inside the step limits.
    double previous = f + std::fabs(f);
    // The objective at the saved point, given back with it when a step is undone.
    double savedF = f;
    Report(1, f, Norm(w.g) / rootN, reportInt, 0.0, reportDouble);
    if (stopped()) return 2;

    int state = kStarted;
    bool restarted = false;
    int result = 0;
    int failedSearches = 0;
    int evaluations = 1;
    for (;;) {
        if (stopped()) return 2;
        if (IsInvalid(f, w.g.data(), n)) {
            state = kInvalidValues;
            break;
        }
        // The direction: memoryless BFGS after a good step, steepest descent once after a failure.
        if (state == kDescending) {
            // The inverse BFGS update of a unit matrix, multiplied out so that no matrix is
            // stored. It divides by s.y, and the test for an unchanged gradient further down keeps
            // a zero `y` from getting here.
            const double sy = Dot(w.s, w.y);
            const double a = Dot(w.s, w.g) / sy;
            const double b = Dot(w.y, w.g) / sy;
            const double c = 1.0 + Dot(w.y, w.y) / sy;
            for (int i = 0; i < n; ++i)
                w.d[i] = a * w.y[i] - w.g[i] + b * w.s[i] - c * a * w.s[i];
            restarted = false;
        } else {
            // Still set when the failed step was itself steepest descent: no other direction is
            // left to try, so the run ends with the state of that failure.
            if (restarted) break;
            for (int i = 0; i < n; ++i)
                w.d[i] = -w.g[i];
            restarted = true;
        }
        const double length = Norm(w.d);
        if (length == 0.0) {
            state = kBelowMinimumGradient;
            break;
        }
        for (double& v : w.d)
            v /= length;
        const double slope = Dot(w.d, w.g);
        // The cosine 0.035 is about 88 degrees; uphill directions give a negative value and are
        // refused too. Steepest descent gives 1, so the retry passes.
        if (-slope / Norm(w.g) <= kWidestAngleCosine) {
            state = kWideAngle;
            continue;
        }

        std::copy(x, x + n, w.savedX.begin());
        w.savedG = w.g;
        savedF = f;
        state = kDescending;
        double next = f;
        // On success `x` and the gradient in `w` both stand at the point found, which the
        // differences for `s` and `y` below rely on.
        const int searched = LineSearch(w, x, f, previous, slope, evaluations, state, next);
        if (searched == 2) return 2;
        if (searched != 0) {
            result = searched;
            break;
        }
        if (state == kInvalidValues) {
            // The search met a point where the objective cannot be computed: the run ends where it stood.
            restoreSaved();
            f = savedF;
            break;
        }
        if (finalObjective) *finalObjective = next;
        ++iterationCount;
        previous = f;
        f = next;
        for (int i = 0; i < n; ++i) {
            w.s[i] = x[i] - w.savedX[i];
            w.y[i] = w.g[i] - w.savedG[i];
        }
        const double stepLength = Norm(w.s);
        const double gradientNorm = Norm(w.g);
        const double changeNorm = Norm(w.y);
        // Called before the tests below, so a subclass may be shown a point that is then undone.
        AcceptPoint(n, x, w.g.data(), f);
        Report(iterationCount, f, gradientNorm / rootN, reportInt, stepLength / rootN, reportDouble);
        EndIteration();

        if (minimumError >= 0.0 && f <= minimumError) {
            state = kBelowMinimumError;
            break;
        }
        if (gradientNorm / rootN <= minimumRmsGradient) {
            state = kBelowMinimumGradient;
            break;
        }
        // The count starts at 1 and undone steps count too: a limit of 10 allows nine searches.
        if (maximumIterations != 0 && iterationCount >= maximumIterations) {
            state = kIterationLimit;
            break;
        }
        // Failures in a row are tolerated at first: the first two go on to the checks below, the
        // third turns to steepest descent from where it stands, and the twentieth ends the run.
        // Any other outcome resets the count.
        if (state == kLineSearchFailed) {
            ++failedSearches;
            if (failedSearches == 3) continue;
            if (failedSearches >= 20) break;
        } else {
            failedSearches = 0;
            if (state == kInterpolationError) {
                // Here, as in the two cases below, `previous` equals the restored `f`, so the
                // steepest descent retry begins with the shortest step.
                restoreSaved();
                f = savedF;
                continue;
            }
        }
        if (stepLength < 0.00001 || changeNorm == 0.0) {
            restoreSaved();
            f = savedF;
            state = kInsignificantChange;
            continue;
        }
        if (previous < f) {
            restoreSaved();
            f = savedF;
            state = kObjectiveRose;
            continue;
        }
        // A search that succeeded after starting over still carries kRestartedSearch; without this
        // reset the next direction would be steepest descent.
        state = kDescending;
    }
    if (const char* prefix = MessagePrefix(state)) Message(iterationCount, prefix, MessageReason(state));
    return result;
}

// Steps forward along `d` until the minimum is bracketed, then narrows the bracket by cubic
// interpolation. A point is accepted when it lies below the left point and its slope is at most
// half of `s0`. Returns 0 with the outcome in `state`, 1 for a NaN component, or Evaluate's code.
// After an interpolation error `x` is left at a trial point, and Minimize puts the saved one back.
int vrtMinimize::LineSearch(Work& w, double* x, double f0, double previousObjective, double s0,
                            int& evaluations, int& state, double& objectiveOut) {
    const int n = static_cast<int>(w.d.size());
    std::vector<double>& d = w.d;
    // Moves x by t along d, from the last component to the first; false when a component becomes NaN.
    auto move = [&](double t) {
        for (int i = n - 1; i >= 0; --i) {
            x[i] += t * d[i];
            if (std::isnan(x[i])) return false;
        }
        return true;
    };
    // False with `code` still 0 means invalid values: the search then returns 0, and only `state`
    // tells Minimize of it.
    auto evaluate = [&](double& f, double& slope, int& code) {
        ++evaluations;
        code = Evaluate(x, w.g.data(), n, f);
        if (code != 0) return false;
        if (IsInvalid(f, w.g.data(), n)) {
            state = kInvalidValues;
            return false;
        }
        slope = Dot(d, w.g.data());
        return true;
    };

    // The last decrease over the present slope, both negative in a normal descent. The negated
    // comparison below also turns a NaN into the shortest step.
    double h = (f0 - previousObjective) / s0;
    if (!(h >= kShortestStep)) h = kShortestStep;
    if (h > kLongestStep) h = kLongestStep;
    double fL = f0, sL = s0, reference = f0;
    double fc = 0.0, sc = 0.0, fq = 0.0, sq = 0.0, q = 0.0;
    int interpolations = 0;
    int extrapolations = 0;
    int code = 0;
    bool extrapolate = true;
    for (;;) {
        if (extrapolate) {
            // Step forward from the left point.
            if (!move(h)) return 1;
            if (!evaluate(fc, sc, code)) return code;
            if (fc < fL) {
                if (std::fabs(sc) <= 0.5 * std::fabs(s0) || ++extrapolations >= kMostExtrapolations) {
                    objectiveOut = fc;
                    return 0;
                }
                if (!OppositeSigns(sL, sc)) {
                    // Still falling at least as steeply: double the step. Otherwise the decrease
                    // over the change in slope gives it, held between h and 4h: from 10 to 9.3
                    // with slopes -8 and -6 at h = 0.1, it is 0.7 / 2 = 0.35.
                    if (sL >= sc) {
                        h *= 2.0;
                    } else {
                        const double e = (fL - fc) / (sc - sL);
                        h = 4.0 * h < e ? 4.0 * h : std::max(h, e);
                    }
                    h = std::min(h, kLongestStep);
                    fL = fc;
                    sL = sc;
                    continue;
                }
            }
            // The objective no longer falls or the slope has changed sign, so a minimum is sought
            // between the two points; `x` stands at the right one.
            extrapolate = false;
        }

        // Cubic interpolation between the left point and the current point, h further on.
        const double z = 3.0 * (fc - fL) / h - sL - sc;
        const double discriminant = z * z - sL * sc;
        // The cubic through both points and slopes has no minimum.
        if (discriminant < 0.0) {
            state = kInterpolationError;
            objectiveOut = f0;
            return 0;
        }
        const double root = std::sqrt(discriminant);
        // The distance back from the current point to the cubic's minimum. With equal objectives,
        // slopes -2 and 2 and h = 2: z = 0, root = 2, and q = 2 * 4 / 8 = 1, the midpoint.
        q = h * (root + sc + z) / (sc - sL + 2.0 * root);
        if (!(q >= 0.0 && q <= h)) {
            state = kInterpolationError;
            objectiveOut = f0;
            return 0;
        }
        if (!move(-q)) return 1;
        if (!evaluate(fq, sq, code)) return code;
        if (std::fabs(sq) <= 0.5 * std::fabs(s0) && fq < fL) {
            objectiveOut = fq;
            return 0;
        }
        ++interpolations;
        bool leave = (fq > fL && fq > fc) || std::min(std::fabs(h - q), std::fabs(q)) < kShortestStep ||
                     interpolations >= kMostInterpolations;
        if (!leave) {
            // Picks the end that q replaces. With slopes of opposite sign at the ends, the change
            // of sign stays inside the bracket; otherwise q becomes the right end if its slope
            // turned or it is no lower than the left point.
            const bool qIsCurrent =
                OppositeSigns(sL, sc) ? OppositeSigns(sq, sL) : (OppositeSigns(sq, sL) || fL <= fq);
            if (qIsCurrent) {
                fc = fq;
                sc = sq;
                h -= q;
            } else {
                fL = fq;
                sL = sq;
                h = q;
                // The right end stays, so `x` must return to it: every interpolation starts from
                // `x` at the right point, `h` beyond the left.
                if (!move(q)) return 1;
            }
            continue;
        }

        // Leaving the interpolation: go on once more from the best of the three points, else give up.
        const double best = std::min({fL, fc, fq});
        if (reference < best) {
            state = kInterpolationError;
            objectiveOut = f0;
            return 0;
        }
        // Minimize clears the state before each search, so a search starts over only once.
        if (state == kRestartedSearch) {
            state = kLineSearchFailed;
            objectiveOut = best;
            return 0;
        }
        // x stands at the q point, h - q beyond the left point and q before the current one.
        double slope = sq;
        if (fL == best) {
            if (!move(-(h - q))) return 1;
            slope = sL;
        } else if (fc == best) {
            if (!move(q)) return 1;
            slope = sc;
        }
        // A tenth of the longer part: parts of 0.1 and 0.3 give 0.03.
        const double nextH = std::max(std::max(q, h - q) / 10.0, kShortestStep);
        // Uphill from the best point, so the search turns round; Minimize takes `s` from the
        // points, not from `d`, and is unaffected.
        if (slope > 0.0) {
            for (double& v : d)
                v = -v;
            slope = -slope;
        }
        state = kRestartedSearch;
        interpolations = 0;
        reference = best;
        fL = best;
        sL = slope;
        h = nextH;
        extrapolate = true;
    }
}
