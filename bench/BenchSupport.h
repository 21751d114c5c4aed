// Small helpers shared by the benchmark programs: a wall clock, a peer command timed as a whole, and one
// line of output per measurement so that every benchmark prints the same shape.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "hvutil/TextUtil.h"

namespace bench {

// Seconds since an arbitrary start, from a monotonic clock.
inline double Now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Runs a shell command given by the benchmark itself (never from input) and returns its wall time in
// seconds, or a negative value when it could not run or failed.
inline double TimeCommand(const std::string& command) {
  const double start = Now();
  const int rc = std::system(command.c_str());
  const double elapsed = Now() - start;
  return rc == 0 ? elapsed : -1.0;
}

// Runs a Python script of the benchmark itself (never from input) with Debian's /usr/bin/python3 (where
// RDKit lives) and reads its one line of output, "<count> <seconds>". The seconds, or a negative value when
// the peer could not run.
inline double PeerPythonSeconds(const std::string& script, const char* tag, int& count) {
  const std::string path = std::string("/tmp/veranth-bench-") + tag + ".py";
  if (FILE* f = std::fopen(path.c_str(), "w")) {
    std::fputs(script.c_str(), f);
    std::fclose(f);
  } else {
    return -1;
  }
  FILE* pipe = popen(("/usr/bin/python3 " + path + " 2>/dev/null").c_str(), "r");
  if (!pipe) return -1;
  char line[256] = {};
  const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
  const int status = pclose(pipe);
  std::remove(path.c_str());
  if (!read || status != 0) return -1;
  const std::string text(line);
  const std::size_t blank = text.find(' ');
  std::string secondsText = blank == std::string::npos ? "" : text.substr(blank + 1);
  while (!secondsText.empty() && (secondsText.back() == '\n' || secondsText.back() == '\r')) secondsText.pop_back();
  double seconds = -1;
  if (blank == std::string::npos || !hv::ScanStrict(text.substr(0, blank), count) || !hv::ScanStrict(secondsText, seconds))
    return -1;
  return seconds;
}

// Prints "label: ours X s, peer Y s (name), ratio R"; a missing peer figure (negative) prints as such.
inline void Report(const char* label, double ours, double peer, const char* peerName) {
  if (peer > 0)
    std::printf("%-40s ours %10.4f s   %-18s %10.4f s   ratio %.2f\n", label, ours, peerName, peer, ours / peer);
  else
    std::printf("%-40s ours %10.4f s   %-18s (not available)\n", label, ours, peerName);
  std::fflush(stdout);
}

}  // namespace bench
