// The shared small routines: file times as local date and time texts, and the angle at a vertex.
#include "model/containers/SharedRoutines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>

namespace {

std::u16string Local(std::time_t t, const char* format) {
    std::tm local{};
    localtime_r(&t, &local);
    char text[128];
    const std::size_t n = std::strftime(text, sizeof text, format, &local);
    return std::u16string(text, text + n);
}

TEST(SharedRoutinesTest, FileTimesFormatAsLocalDateAndTime) {
    using compat::clock::FileTime;
    const std::uint64_t perSecond = compat::clock::kFileTimeUnitsPerSecond;
    const std::time_t noon = 1700000000; // 2023-11-14 22:13:20 UTC
    const FileTime stamp = FileTime::FromUnits(compat::clock::kFileTimeUnixEpoch + noon * perSecond);
    EXPECT_EQ(FormatFileTimeDate(stamp), Local(noon, "%x"));
    EXPECT_EQ(FormatFileTimeTime(stamp), Local(noon, "%X"));
    // A zero file time (1601) is before 1900: it shows as calendar time 0.
    EXPECT_EQ(FormatFileTimeDate(FileTime{}), Local(0, "%x"));
    EXPECT_EQ(FormatFileTimeTime(FileTime{}), Local(0, "%X"));
    compat::clock::FileTime now;
    GetCurrentFileTime(now);
    EXPECT_GT(now.Units(), stamp.Units());
}

TEST(SharedRoutinesTest, AngleAtVertex) {
    const Point3D v(1, 1, 1);
    struct Case {
        Point3D a, b;
        double degrees;
    } cases[] = {
        {{2, 1, 1}, {1, 2, 1}, 90.0},
        {{0, 1, 1}, {3, 1, 1}, 180.0}, // collinear with v between
        {{1, 1, 1}, {3, 1, 1}, 0.0},   // an arm of no length
        // Collinear where rounding takes the cosine to -1.0000000000000002.
        {{5.392705915848752, -7.338802033359023, 0.08533658557529789},
         {-1.2998784251449282, 5.365926437024293, 1.4788881143886705},
         180.0},
        {{2, 1, 1}, {3, 1, 1}, 0.0},
    };
    for (const Case& c : cases) {
        const double got = AngleAtVertex(c.a, v, c.b);
        EXPECT_FALSE(std::isnan(got));
        EXPECT_NEAR(got, c.degrees, 1e-6) << c.degrees;
    }
}

} // namespace
