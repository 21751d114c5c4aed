// Psi4's own numbers for a calculation fixture of tests/data/calc (written by make_psi4_fixtures.py): the
// electron counts, the HOMO number, the orbital energies in hartree, and the overlap matrix and orbital
// coefficients (row = basis function, column = orbital).
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

struct Psi4Matrix {
    int rows = 0, columns = 0;
    std::vector<double> values; // row by row
    double At(int r, int c) const { return values[static_cast<std::size_t>(r * columns + c)]; }
};

struct Psi4Reference {
    std::map<std::string, int> counts;
    std::map<std::string, std::vector<double>> vectors;
    std::map<std::string, Psi4Matrix> matrices;

    static std::string Path(const std::string& file) {
        return std::string(VERANTH_TEST_DATA) + "/calc/" + file;
    }

    static Psi4Reference Load(const std::string& name) {
        Psi4Reference ref;
        std::ifstream in(Path(name + ".ref"));
        EXPECT_TRUE(in.good()) << name;
        std::string line;
        while (std::getline(in, line)) {
            if (line.empty() || line[0] == '#') continue;
            std::istringstream words(line);
            std::string key;
            words >> key;
            int a = 0, b = -1;
            words >> a;
            if (words >> b) {
                Psi4Matrix m{a, b, std::vector<double>(static_cast<std::size_t>(a * b))};
                for (double& v : m.values)
                    in >> v;
                ref.matrices[key] = std::move(m);
                std::getline(in, line);
            } else if (key.find("energies") != std::string::npos) {
                std::vector<double> v(static_cast<std::size_t>(a));
                for (double& x : v)
                    in >> x;
                ref.vectors[key] = std::move(v);
                std::getline(in, line);
            } else {
                ref.counts[key] = a;
            }
        }
        return ref;
    }
};
