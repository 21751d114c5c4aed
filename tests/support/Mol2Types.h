// The SYBYL atom types a Mol2 text gives its atoms, for tests that compare them.
#pragma once

#include <sstream>
#include <string>
#include <vector>

// The type column of each ATOM line of a Mol2 text.
inline std::vector<std::string> Mol2Types(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    bool atoms = false;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("@<TRIPOS>", 0) == 0) {
            atoms = line == "@<TRIPOS>ATOM";
            continue;
        }
        if (!atoms || line.empty()) continue;
        std::istringstream words(line);
        std::string field, type;
        for (int k = 0; k < 5; ++k)
            words >> field;
        words >> type;
        out.push_back(type);
    }
    return out;
}
