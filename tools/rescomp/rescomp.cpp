// rescomp <resource folder> <output.cpp>: compiles every *.rsc file below the folder (in path order) into the
// resource table. Malformed input fails with "file:line: message" and leaves no output behind.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "tools/rescomp/ResourceCompiler.h"

namespace fs = std::filesystem;

// Turns a folder of .rsc files into one generated C++ file. All sources are parsed into a single
// ResourceSet, which is checked and emitted only once complete, so entries from different files
// are checked against each other. Exit code 2 means wrong arguments, and 1 any exception caught on
// the way.
int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: rescomp <resource folder> <output.cpp>\n");
        return 2;
    }
    const fs::path folder = argv[1];
    const fs::path output = argv[2];
    std::error_code ec;
    fs::remove(output, ec);
    try {
        std::vector<fs::path> files;
        for (fs::recursive_directory_iterator it(folder), end; it != end; ++it)
            if (it->is_regular_file() && it->path().extension() == ".rsc") files.push_back(it->path());
        // Directory iteration order is unspecified, so sorting keeps the table the same from run
        // to run.
        std::sort(files.begin(), files.end());

        rescomp::ResourceSet set;
        for (const auto& file : files) {
            std::ifstream in(file, std::ios::binary);
            std::ostringstream text;
            text << in.rdbuf();
            // A file that could not be opened ends up here; an empty one sets only the fail bit of
            // `text` and is parsed as empty text.
            if (!in && !in.eof()) throw std::runtime_error(file.string() + ": cannot be read");
            rescomp::ParseResources(text.str(), file.string(), set);
        }
        rescomp::CheckDuplicates(set);
        const std::string table = rescomp::EmitTable(set);

        if (output.has_parent_path()) fs::create_directories(output.parent_path());
        fs::path temp = output;
        temp += ".tmp";
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out << table;
            // Closing flushes the buffer, so a late write error still shows in the test below.
            out.close();
            if (!out) throw std::runtime_error(temp.string() + ": cannot be written");
        }
        fs::rename(temp, output);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
