// The process-wide list of errors the user chose to stop seeing, keyed by the codes or templates of an
// error chain.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class mkErr;

class mkErrorSuppressions {
public:
    // The key of a chain: over its principal alone, else from its first to its last error that is not a
    // demoted principal. With a text-only error at either end the templates form the key; otherwise the
    // decimal code, or first code * 10000 + last code.
    static std::string Key(const mkErr* chain);

    // The id of the entry whose key equals the chain's key; 0 when none.
    int Lookup(const mkErr* chain) const;
    // The id of the entry with the chain's key; otherwise (unless lookupOnly, which answers 0) adds one,
    // notes it in the core log and returns the new id.
    int Add(const mkErr* chain, bool lookupOnly);

    const std::vector<std::pair<std::string, std::int32_t>>& Entries() const { return m_entries; }
    // Empties the list and restarts the ids at 1 (for tests).
    void Reset();

private:
    int Find(const std::string& key) const;

    std::vector<std::pair<std::string, std::int32_t>> m_entries;
    std::int32_t m_nextId = 1;
};

mkErrorSuppressions& mkGetErrorSuppressions();
