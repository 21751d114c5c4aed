// Runs one piece of work in a forked child under limits on the address space it may add and on the processor
// time it may use, so that a test can show that hostile input costs little whatever the machine's load. The
// work returns true when its own checks passed; nothing it does reaches the parent but the outcome.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <new>
#include <string>

extern "C" int __asan_address_is_poisoned(void const volatile* address) __attribute__((weak));

namespace testsupport {

struct Budget {
    std::uint64_t memoryBytes = 0; // address space the work may add to the process's own; 0: no limit
    unsigned cpuSeconds = 0;       // processor time the work may use; 0: no limit
};

// True in the address-sanitizer build, whose allocator keeps its own books and reserves terabytes of shadow
// memory: an address-space limit cannot tell that apart from the work's own, so there only the
// processor-time limit applies. The tests' own sources are compiled there without the sanitizers' checks (and
// to the same objects as in the main build), so the program asks at run time whether the sanitizer's run-time
// is linked in: one of its interface functions, declared weak, then has an address.
inline bool UnderAddressSanitizer() {
    return &__asan_address_is_poisoned != nullptr;
}
inline bool AddressSpaceLimitsWork() {
    return !UnderAddressSanitizer();
}

inline std::uint64_t CurrentAddressSpace() {
    unsigned long pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lu", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
}

// "ok", or "failed" (the work's checks), "out of memory", "out of processor time", "threw", "crashed".
template <class Work> std::string RunWithin(const Budget& budget, Work&& work) {
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) return "cannot fork";
    if (pid == 0) {
        if (budget.memoryBytes && AddressSpaceLimitsWork()) {
            const rlim_t limit = static_cast<rlim_t>(CurrentAddressSpace() + budget.memoryBytes);
            const rlimit as{limit, limit};
            ::setrlimit(RLIMIT_AS, &as);
        }
        if (budget.cpuSeconds) {
            // The sanitizer's checks slow every step by a like factor: the limit grows with them, and still
            // tells growth out of bounds from the work's own.
            const rlim_t seconds = budget.cpuSeconds * (UnderAddressSanitizer() ? 4u : 1u);
            const rlimit cpu{seconds, seconds + 1};
            ::setrlimit(RLIMIT_CPU, &cpu);
        }
        int code = 4;
        try {
            code = work() ? 0 : 1;
        } catch (const std::bad_alloc&) {
            code = 3;
        } catch (...) {
            code = 4;
        }
        ::_exit(code);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    if (WIFSIGNALED(status)) {
        if (WTERMSIG(status) == SIGXCPU || WTERMSIG(status) == SIGKILL) return "out of processor time";
        return "crashed (signal " + std::to_string(WTERMSIG(status)) + ")";
    }
    switch (WEXITSTATUS(status)) {
    case 0:
        return "ok";
    case 1:
        return "failed";
    case 3:
        return "out of memory";
    default:
        return "threw";
    }
}

} // namespace testsupport
