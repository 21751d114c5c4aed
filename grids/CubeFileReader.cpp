#include "grids/CubeFileReader.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>

#include "grids/DensityCube.h"
#include "hvutil/TextUtil.h"
#include "platform/ReadReport.h"

namespace {

// The lines of the text, then the values after them.
class CubeText {
public:
    explicit CubeText(std::string_view text) : text_(text) {}

    // The next line (at most 255 characters are looked at); false at the end of the text.
    bool NextLine(std::string_view& line) {
        if (pos_ >= text_.size()) return false;
        std::size_t end = text_.find_first_of("\r\n", pos_);
        if (end == std::string_view::npos) end = text_.size();
        line = text_.substr(pos_, std::min<std::size_t>(end - pos_, 255));
        pos_ = end;
        if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
        if (pos_ < text_.size() && text_[pos_] == '\n') ++pos_;
        ++lineNumber_;
        return true;
    }
    // The next whitespace-separated real of the rest; false at the end or at something else.
    bool NextValue(double& value) {
        const std::size_t used = hv::ScanNumber(text_.substr(pos_), value);
        if (used == 0) return false;
        pos_ += used;
        return true;
    }
    std::size_t Remaining() const { return text_.size() - pos_; }
    std::int64_t LineNumber() const { return lineNumber_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    std::int64_t lineNumber_ = 0;
};

// "%d %f %f %f": an integer and three reals at the start of the line.
bool ParseCountAndVector(std::string_view line, std::int32_t& count, double (&v)[3]) {
    int n = 0;
    std::size_t at = hv::ScanNumber(line, n);
    if (at == 0) return false;
    for (double& x : v) {
        const std::size_t used = hv::ScanNumber(line.substr(at), x);
        if (used == 0) return false;
        at += used;
    }
    count = n;
    return true;
}

bool Fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

} // namespace

void BlankSeparators(char* begin, char* end) {
    for (char* p = begin; p < end; ++p)
        if (*p == ',' || *p == '\t') *p = ' ';
}

bool ReadGaussianCubeText(std::string_view text, DensityCube* cubes, std::int32_t count, std::string* error,
                          std::string_view fileName) {
    if (!cubes || count < 1) return Fail(error, "no cube to read into");
    for (std::int32_t c = 0; c < count; ++c)
        cubes[c].Clear();
    CubeText in(text);
    std::string_view line;
    // A failure at the line read last, named with its text.
    auto failAt = [&](const std::string& message) {
        const auto number = static_cast<std::int32_t>(std::min<std::int64_t>(in.LineNumber(), INT32_MAX));
        return Fail(error, ReadErrorText(message, {std::string(fileName), number, std::string(line)}));
    };

    // Header: the first line that gives the atom count and the origin; at most five lines before it.
    std::int32_t atoms = 0;
    double origin[3] = {};
    for (int skipped = 0;; ++skipped) {
        if (skipped > 5 || !in.NextLine(line)) return Fail(error, "no header line (atom count and origin)");
        if (ParseCountAndVector(line, atoms, origin)) break;
    }
    const bool orbitals = atoms < 0;
    const std::int64_t atomCount = std::llabs(std::int64_t(atoms));

    // Axes: a grid along x, y and z, each step vector on its own axis; a negative count gives that axis in
    // angstrom. A skewed grid is refused: its points would be drawn in the wrong places.
    std::int32_t n[3] = {};
    double stepLength[3] = {};
    bool angstrom[3] = {};
    for (int axis = 0; axis < 3; ++axis) {
        double v[3];
        if (!in.NextLine(line) || !ParseCountAndVector(line, n[axis], v))
            return failAt("the axis line does not give a count and a vector");
        if (n[axis] == std::numeric_limits<std::int32_t>::min())
            return failAt("the axis has too many points");
        angstrom[axis] = n[axis] < 0;
        n[axis] = n[axis] < 0 ? -n[axis] : n[axis];
        for (int other = 0; other < 3; ++other)
            if (other != axis && v[other] != 0) return failAt("the grid's axes are not along x, y and z");
        stepLength[axis] = v[axis];
    }
    for (std::int64_t a = 0; a < atomCount; ++a)
        if (!in.NextLine(line)) return Fail(error, "the file ends within its atom lines");

    // Orbital files: the number of orbitals stored at each point.
    std::int64_t perPoint = 1;
    if (orbitals) {
        int stored = 0;
        if (!in.NextLine(line)) return failAt("no orbital count");
        std::size_t at = hv::ScanNumber(line, stored);
        if (at == 0) return failAt("no orbital count");
        if (stored < count) return failAt("the file stores fewer orbitals than asked for");
        perPoint = stored;
        // The orbital numbers follow the count, and may go on over further lines (ten to a line).
        std::int64_t listed = 0;
        for (double number = 0; listed < stored; ++listed) {
            const std::size_t used = hv::ScanNumber(line.substr(at), number);
            if (used == 0) break;
            at += used;
        }
        for (double number = 0; listed < stored; ++listed)
            if (!in.NextValue(number)) return failAt("the list of orbital numbers ends early");
    } else if (count > 1) {
        return Fail(error, "a density file stores one value per point");
    }

    // Sizes: a grid is refused before anything is allocated when it is larger than any cube may be or than
    // the rest of the text could hold (each value takes at least two characters).
    // An axis without points gives a grid without values, and would leave the value walk looping over the
    // other two axes for nothing. The product is formed in floating point first: three large counts overflow.
    if (double(n[0]) * n[1] * n[2] == 0) return Fail(error, "the grid has no points");
    if (double(n[0]) * n[1] * n[2] > double(kMaxCubeFilePoints))
        return Fail(error, "the grid of " + std::to_string(n[0]) + " x " + std::to_string(n[1]) + " x " +
                               std::to_string(n[2]) + " points is too large");
    const std::int64_t points = std::int64_t(n[0]) * n[1] * n[2];
    if (points * perPoint > static_cast<std::int64_t>(in.Remaining() / 2 + 1))
        return Fail(error, "the file ends before its " + std::to_string(points * perPoint) + " grid values");

    const double factor[3] = {angstrom[0] ? 1.0 : kBohrToAngstrom, angstrom[1] ? 1.0 : kBohrToAngstrom,
                              angstrom[2] ? 1.0 : kBohrToAngstrom};
    const Point3D o(origin[0] * factor[0], origin[1] * factor[0], origin[2] * factor[0]);
    const Point3D extent(stepLength[0] * factor[0] * n[0], stepLength[1] * factor[1] * n[1],
                         stepLength[2] * factor[2] * n[2]);
    for (std::int32_t c = 0; c < count; ++c)
        cubes[c].SetGeometry(o, extent, n[0], n[1], n[2]);

    // Values: x outermost, z innermost; the first `count` of the values at each point, in order.
    for (std::int32_t i = 0; i < n[0]; ++i)
        for (std::int32_t j = 0; j < n[1]; ++j)
            for (std::int32_t k = 0; k < n[2]; ++k)
                for (std::int64_t m = 0; m < perPoint; ++m) {
                    double v = 0;
                    if (!in.NextValue(v)) {
                        for (std::int32_t c = 0; c < count; ++c)
                            cubes[c].Clear();
                        return Fail(error, "the grid values end at point " + std::to_string(i) + ", " +
                                               std::to_string(j) + ", " + std::to_string(k));
                    }
                    if (m < count) cubes[m].At(i, j, k) = v;
                }
    return true;
}

bool ReadGaussianCube(const std::string& path, DensityCube* cubes, std::int32_t count, std::string* error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return Fail(error, "cannot open " + path);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return ReadGaussianCubeText(bytes.str(), cubes, count, error, path.substr(path.find_last_of("/\\") + 1));
}
