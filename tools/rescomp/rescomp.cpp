// Placeholder resource compiler: writes an empty resource table.
#include <cstdio>
#include <fstream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: rescomp <resource folder> <output.cpp>\n");
        return 2;
    }
    std::ofstream out(argv[2]);
    out << "// generated\n";
    return out ? 0 : 1;
}
