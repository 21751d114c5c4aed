// Small helpers shared by the benchmark programs: a wall clock, a peer command timed as a whole, and one
// line of output per measurement so that every benchmark prints the same shape.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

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

// Prints "label: ours X s, peer Y s (name), ratio R"; a missing peer figure (negative) prints as such.
inline void Report(const char* label, double ours, double peer, const char* peerName) {
  if (peer > 0)
    std::printf("%-40s ours %10.4f s   %-18s %10.4f s   ratio %.2f\n", label, ours, peerName, peer, ours / peer);
  else
    std::printf("%-40s ours %10.4f s   %-18s (not available)\n", label, ours, peerName);
  std::fflush(stdout);
}

}  // namespace bench
