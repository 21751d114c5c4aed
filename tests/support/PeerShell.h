// Runs peer tools (ImageMagick, ffprobe, ghostscript, Inkscape) from tests: a command's output, and whether
// a tool is installed.
#pragma once

#include <cstdio>
#include <string>

namespace peershell {

// Runs a command through the shell and answers what it printed on standard output and error, without the
// trailing line breaks and blanks.
inline std::string Shell(const std::string& command) {
    std::string out;
    if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p))
            out += buf;
        ::pclose(p);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' '))
        out.pop_back();
    return out;
}

inline bool HaveTool(const std::string& name) {
    return Shell("command -v " + name).find(name) != std::string::npos;
}

// A path quoted for the shell.
inline std::string Quoted(const std::string& path) {
    std::string q = "'";
    for (char c : path)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

} // namespace peershell
