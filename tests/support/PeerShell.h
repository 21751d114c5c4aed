// Runs peer tools (ImageMagick, ffprobe, ghostscript, Inkscape) from tests: a command's output, and whether
// a tool is installed.
#pragma once

#include <cstdio>
#include <string>

#include <sys/wait.h>

namespace peershell {

// Runs a command through the shell and answers what it printed on standard output and error, without the
// trailing line breaks and blanks; `status`, when given, receives its exit status (-1 when it did not run).
inline std::string Shell(const std::string& command, int* status = nullptr) {
    std::string out;
    if (status) *status = -1;
    if (FILE* p = ::popen((command + " 2>&1").c_str(), "r")) {
        char buf[512];
        while (std::fgets(buf, sizeof buf, p))
            out += buf;
        const int ended = ::pclose(p);
        if (status && WIFEXITED(ended)) *status = WEXITSTATUS(ended);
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
