// Digests of a sample set stored from an earlier build, as "name<TAB>hex" lines ("#" lines are comments), and
// their comparison with the digests of this build.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace storeddigests {

using List = std::vector<std::pair<std::string, std::uint64_t>>;
using Map = std::map<std::string, std::uint64_t>;

// Prints this build's digests when the environment names the variable, to store them again after an intended
// change of results.
inline void PrintIfAsked(const char* variable, const List& digests) {
    if (!std::getenv(variable)) return;
    for (const auto& [name, digest] : digests)
        std::printf("%s\t%016llx\n", name.c_str(), (unsigned long long)digest);
}

// The digests stored in the named file of the test data's molecules; false when it cannot be read.
inline bool Read(const std::string& file, Map& out) {
    std::ifstream in(std::string(VERANTH_TEST_DATA) + "/molecules/" + file);
    if (!in) return false;
    for (std::string line; std::getline(in, line);) {
        const std::size_t tab = line.rfind('\t');
        if (line.empty() || line[0] == '#' || tab == std::string::npos) continue;
        out[line.substr(0, tab)] = std::stoull(line.substr(tab + 1), nullptr, 16);
    }
    return true;
}

struct Comparison {
    int differ = 0;
    int missing = 0;
};

// Reports the first ten digests that differ and the first ten that are not stored (but those the caller
// allows to be absent).
inline Comparison Compare(const List& digests, const Map& stored,
                          const std::function<bool(const std::string&)>& mayBeAbsent = {}) {
    Comparison c;
    for (const auto& [name, digest] : digests) {
        const auto it = stored.find(name);
        if (it == stored.end()) {
            if ((!mayBeAbsent || !mayBeAbsent(name)) && ++c.missing <= 10)
                ADD_FAILURE() << name << " not stored";
            continue;
        }
        if (it->second != digest && ++c.differ <= 10) ADD_FAILURE() << name << " differs";
    }
    return c;
}

} // namespace storeddigests
