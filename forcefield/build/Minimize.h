// A general unconstrained minimiser: a memoryless quasi-Newton method (BFGS with the last step only) with a
// cubic-interpolation line search. It knows nothing of chemistry; the subclass gives the function value and
// gradient and may watch the progress.
#pragma once

class vrtMinimize {
public:
    // The ends of a run, as handed to Message (0 to 2 give no message).
    enum State {
        kDescending = 0,
        kStarted = 1,
        kRestartedSearch = 3,
        kBelowMinimumError = 4,
        kBelowMinimumGradient = 5,
        kInterpolationError = 7,
        kLineSearchFailed = 9,
        kInsignificantChange = 10,
        kObjectiveRose = 12,
        kWideAngle = 15,
        kInvalidValues = 16,
        kIterationLimit = 24,
    };

    // The objective and its gradient at `values`; 0 on success, any other code ends the run with it.
    virtual int Evaluate(const double* values, double* gradient, int n, double& objective) = 0;
    virtual void AcceptPoint(int n, const double* values, const double* gradient, double objective);
    // True when the objective or a gradient component is NaN.
    virtual bool IsInvalid(double objective, const double* gradient, int n);
    virtual void Report(int iteration, double objective, double rmsGradient, int reportInt, double rmsMove,
                        double reportDouble);
    virtual void Message(int iteration, const char* prefix, const char* reason);
    virtual void EndIteration();

    // Minimises in place from `values`. `minimumError` below 0 disables the objective test;
    // `maximumIterations` 0 means no limit. `iterationCount` is 1 at the start and grows by 1 per accepted
    // step. Returns 0 on a normal end, 1 when a trial point had a NaN component, 2 when `stop` was found set,
    // or Evaluate's error code.
    int Minimize(int n, double* values, double minimumError, double minimumRmsGradient, int maximumIterations,
                 int& iterationCount, int reportInt, double reportDouble, const unsigned char* stop,
                 double* finalObjective);

    // The texts of a run's end, null for the states that give no message.
    static const char* MessagePrefix(int state);
    static const char* MessageReason(int state);

protected:
    ~vrtMinimize() = default;

private:
    struct Work;
    int LineSearch(Work& w, double* x, double f0, double previousObjective, double s0, int& evaluations,
                   int& state, double& objectiveOut);
};
