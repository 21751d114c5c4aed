// The core log: an output stream that collects text and, at each flush, hands it to text callbacks and
// then copies it to the attached stream buffers; logged errors pass filter callbacks first.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "chemcore/objects/mkObject.h"

class mkErr;

class mkOStreamFork_streambuf : public std::basic_stringbuf<char> {
public:
    // A text callback may change the text; once it is empty, later callbacks and the outputs are skipped.
    using TextCallback = void (*)(std::string& text, void* user);

    mkOStreamFork_streambuf() : std::basic_stringbuf<char>(std::ios::out) {}

    // Outputs are not owned; an output that stops accepting text is dropped.
    void AddOutput(std::streambuf* output) { m_outputs.push_back(output); }
    // Syncs first, then removes the first matching entry.
    void RemoveOutput(std::streambuf* output);
    void AddTextCallback(TextCallback callback, void* user) { m_callbacks.emplace_back(callback, user); }
    const std::vector<std::streambuf*>& Outputs() const { return m_outputs; }
    void Reset();

protected:
    int sync() override;

private:
    std::vector<std::streambuf*> m_outputs;
    std::vector<std::pair<TextCallback, void*>> m_callbacks;
};

class mkOstreamFork : public std::ostream, public mkObject {
public:
    mkOstreamFork() : std::ostream(nullptr) { rdbuf(&m_buffer); }
    mkOStreamFork_streambuf& Fork() { return m_buffer; }

private:
    mkOStreamFork_streambuf m_buffer;
};

class mkLoggerClass : public mkOstreamFork {
public:
    // A filter gets the address of the error pointer and its user value; false stops the error.
    using Filter = bool (*)(mkErr** error, std::int32_t value);

    // Writes each error of the chain as "$>", an indentation ("..." more for each error) and the message.
    void LogError(mkErr* chain);
    // Logs a temporary error built from the printf format at the given level.
    void LogAtLevel(int level, const char* format, va_list arguments);
    void Printf(const char* format, ...) __attribute__((format(printf, 2, 3))); // level 3
    void Warnf(const char* format, ...) __attribute__((format(printf, 2, 3)));  // level 2
    void Infof(const char* format, ...) __attribute__((format(printf, 2, 3)));  // level 1

    void AddFilter(Filter filter, std::int32_t value);
    // Forgets filters, callbacks, outputs and collected text (for tests).
    void Reset();

private:
    std::vector<Filter> m_filters;
    std::vector<std::int32_t> m_filterValues;
};

// The process-wide core log.
mkLoggerClass& mkCoreLog();
