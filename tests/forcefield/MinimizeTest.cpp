/*
 * Runs a minimiser on functions whose minima are known and checks where it stops, what it returns
 * and which message it gives. A small subclass feeds it a callback that fills the gradient and
 * returns the objective, and records evaluations, accepted objective values and the closing
 * message. Each run starts from a point array that also receives the result. The tests cover
 * convergence, each stopping limit on its own, and runs cut short by a flag, an error code or a
 * NaN objective.
 */
#include "forcefield/build/Minimize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using Function = std::function<double(const double*, double*, int)>;

// A minimiser over a given function that records the end of its run and every accepted point.
class Probe final : public vrtMinimize {
public:
    explicit Probe(Function f) : f_(std::move(f)) {}
    int Evaluate(const double* values, double* gradient, int n, double& objective) override {
        ++evaluations;
        // The first evaluation always succeeds, so the code in failWith comes up during the run
        // and not at the starting point.
        if (failWith != 0 && evaluations > 1) return failWith;
        objective = f_(values, gradient, n);
        return 0;
    }
    void AcceptPoint(int, const double*, const double*, double objective) override {
        accepted.push_back(objective);
    }
    void Message(int iteration, const char* prefix, const char* reason) override {
        // Prefix and reason are joined with nothing between them; the expected texts in the tests
        // are built the same way.
        text = std::string(prefix) + reason;
        lastIteration = iteration;
    }
    int evaluations = 0;
    int failWith = 0;
    int lastIteration = 0;
    std::vector<double> accepted;
    std::string text;

private:
    Function f_;
};

// At the start (-1.2, 1), a = 2.2 and b = -0.44, so the value is 4.84 + 19.36 = 24.2 and the
// gradient is (-215.6, -88).
double Rosenbrock(const double* x, double* g, int) {
    const double a = 1.0 - x[0], b = x[1] - x[0] * x[0];
    g[0] = -2.0 * a - 400.0 * x[0] * b;
    g[1] = 200.0 * b;
    return a * a + 100.0 * b * b;
}

// An ill-conditioned quadratic in five variables with its minimum at (1, 2, 3, 4, 5).
double Quadratic(const double* x, double* g, int n) {
    double f = 0.0;
    for (int i = 0; i < n; ++i) {
        // For n = 5 the curvatures k are 1, 5, 9, 13 and 17; k * e is the exact derivative of the
        // term 0.5 * k * e * e.
        const double k = 1.0 + 4.0 * i, e = x[i] - (i + 1);
        f += 0.5 * k * e * e;
        g[i] = k * e;
    }
    return f;
}

const std::string kNormal = "Minimization terminated normally because ";

// Compares the whole text with the three ordinary endings, so a run that ended on invalid values
// does not pass.
bool EndsNormally(const std::string& text) {
    for (int state :
         {vrtMinimize::kBelowMinimumError, vrtMinimize::kBelowMinimumGradient, vrtMinimize::kIterationLimit})
        if (text == std::string(vrtMinimize::MessagePrefix(state)) + vrtMinimize::MessageReason(state))
            return true;
    return false;
}

TEST(MinimizeTest, ReachesTheMinimaOfRosenbrockAndAQuadratic) {
    struct Case {
        const char* name;
        Function f;
        std::vector<double> start, minimum;
    } cases[] = {
        {"Rosenbrock", Rosenbrock, {-1.2, 1.0}, {1.0, 1.0}},
        {"Rosenbrock far", Rosenbrock, {3.0, -2.0}, {1.0, 1.0}},
        {"quadratic", Quadratic, {0, 0, 0, 0, 0}, {1, 2, 3, 4, 5}},
        {"quadratic far", Quadratic, {-40, 30, 9, -7, 100}, {1, 2, 3, 4, 5}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        Probe probe(c.f);
        std::vector<double> x = c.start;
        int iterations = 0;
        double last = -1.0;
        const unsigned char stop = 0;
        const int n = static_cast<int>(x.size());
        EXPECT_EQ(probe.Minimize(n, x.data(), 1e-10, 1e-5, 2000, iterations, 18, 64.0, &stop, &last), 0);
        EXPECT_TRUE(EndsNormally(probe.text)) << probe.text;
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(x[i], c.minimum[i], 1e-4);
        // Both functions are 0 at their minimum, so the final objective must be close to 0 as
        // well.
        EXPECT_LT(last, 1e-6);
        EXPECT_EQ(probe.lastIteration, iterations);
        // One accepted point per step after the first.
        EXPECT_EQ(static_cast<int>(probe.accepted.size()), iterations - 1);
    }
}

// Each case leaves one limit able to end the run. The objective is a sum of squares, so it cannot
// fall below -1, and no gradient size is below 0. The cases with a maximum of 0 iterations must
// still end on their own limit, so 0 must not stop the run at once.
TEST(MinimizeTest, EndsOnEachLimitWithItsMessage) {
    struct Case {
        const char* name;
        double minError, minGradient;
        int maxIterations;
        int state;
    } cases[] = {
        {"error", 0.5, 0.0, 0, vrtMinimize::kBelowMinimumError},
        {"gradient", -1.0, 1.0, 0, vrtMinimize::kBelowMinimumGradient},
        {"iterations", -1.0, 0.0, 3, vrtMinimize::kIterationLimit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Probe probe(Rosenbrock);
        double x[] = {-1.2, 1.0};
        int iterations = 0;
        EXPECT_EQ(probe.Minimize(2, x, c.minError, c.minGradient, c.maxIterations, iterations, 0, 0.0,
                                 nullptr, nullptr),
                  0);
        EXPECT_EQ(probe.text,
                  std::string(vrtMinimize::MessagePrefix(c.state)) + vrtMinimize::MessageReason(c.state));
        if (c.maxIterations) {
            EXPECT_EQ(iterations, c.maxIterations);
        }
    }
}

TEST(MinimizeTest, StopsOnTheFlagAnErrorCodeOrAValueThatCannotBeComputed) {
    double x[] = {-1.2, 1.0};
    int iterations = 0;
    {
        Probe probe(Rosenbrock);
        const unsigned char stop = 1;
        // A flag set beforehand ends the run with 2 after the single evaluation at the start, and
        // no message is sent.
        EXPECT_EQ(probe.Minimize(2, x, 0.0, 0.0, 0, iterations, 0, 0.0, &stop, nullptr), 2);
        EXPECT_EQ(probe.evaluations, 1);
        EXPECT_TRUE(probe.text.empty());
    }
    {
        Probe probe(Rosenbrock);
        probe.failWith = 7;
        // A non-zero code from Evaluate must come back unchanged as the result of Minimize.
        EXPECT_EQ(probe.Minimize(2, x, 0.0, 0.0, 0, iterations, 0, 0.0, nullptr, nullptr), 7);
    }
    // Beyond x = 0.5 the objective is NaN: the run ends in state 16 at the last point it could compute.
    Probe probe([](const double* v, double* g, int n) {
        // The gradient is filled in even where the value becomes NaN. The minimum has v[0] = 1,
        // beyond the 0.5 border, so descent from 0 leads towards the region that cannot be
        // computed.
        const double f = Quadratic(v, g, n);
        return v[0] > 0.5 ? std::numeric_limits<double>::quiet_NaN() : f;
    });
    double y[] = {0, 0, 0, 0, 0};
    // The result is 0 here too, so only the message tells this ending from a normal one.
    EXPECT_EQ(probe.Minimize(5, y, 0.0, 0.0, 100, iterations, 0, 0.0, nullptr, nullptr), 0);
    EXPECT_EQ(probe.text, std::string(vrtMinimize::MessagePrefix(vrtMinimize::kInvalidValues)) +
                              vrtMinimize::MessageReason(vrtMinimize::kInvalidValues));
    for (double v : y)
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_LE(y[0], 0.5);
}

} // namespace
