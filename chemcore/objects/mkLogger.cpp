/*
 * Sends logged text to several outputs through one stream buffer. Errors pass the filters first,
 * then each message is written and synced on its own; the sync offers it to the callbacks and then
 * to the outputs.
 */
#include "chemcore/objects/mkLogger.h"

#include <memory>

#include "chemcore/objects/mkErr.h"

void mkOStreamFork_streambuf::RemoveOutput(std::streambuf* output) {
    // Delivers pending text while the output is still attached; it comes before the search because
    // syncing can itself erase outputs.
    pubsync();
    for (auto it = m_outputs.begin(); it != m_outputs.end(); ++it) {
        if (*it == output) {
            m_outputs.erase(it);
            return;
        }
    }
}

void mkOStreamFork_streambuf::Reset() {
    str(std::string());
    m_outputs.clear();
    m_callbacks.clear();
}

int mkOStreamFork_streambuf::sync() {
    std::string text = str();
    if (text.empty()) return 0;
    // Emptied before the callbacks run, so that text is not delivered twice and anything a
    // callback writes waits for the next sync.
    str(std::string());
    for (const auto& [callback, user] : m_callbacks) {
        callback(text, user);
        // A callback that empties the text ends its delivery.
        if (text.empty()) return 0;
    }
    const auto size = static_cast<std::streamsize>(text.size());
    for (std::size_t i = 0; i < m_outputs.size();) {
        if (m_outputs[i]->sputn(text.data(), size) == size) {
            m_outputs[i]->pubsync();
            ++i;
        } else {
            // An output that takes less than the whole text is dropped; i stays, as the next
            // output has moved into its place.
            m_outputs.erase(m_outputs.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    return 0;
}

void mkLoggerClass::LogError(mkErr* chain) {
    if (!IsValid()) return;
    flush();
    // Filters receive the address of chain, so they can replace it, and one returning false stops
    // the logging.
    for (std::size_t i = 0; i < m_filters.size(); ++i)
        if (!m_filters[i](&chain, m_filterValues[i])) return;
    std::string indentation;
    for (const mkErr* e = chain; e; e = e->m_next) {
        *this << "$>" << indentation << e->m_message << '\n';
        rdbuf()->pubsync();
        indentation += "...";
        // An error linked to itself would otherwise loop forever.
        if (e->m_next == e) break;
    }
}

void mkLoggerClass::LogAtLevel(int level, const char* format, va_list arguments) {
    std::unique_ptr<mkErr> error(mkErr::FromFormatV(format, arguments));
    error->m_severity = level;
    LogError(error.get());
}

void mkLoggerClass::Printf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    LogAtLevel(3, format, arguments);
    va_end(arguments);
}

void mkLoggerClass::Warnf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    LogAtLevel(2, format, arguments);
    va_end(arguments);
}

void mkLoggerClass::Infof(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    LogAtLevel(1, format, arguments);
    va_end(arguments);
}

// Both lists grow together, since LogError pairs them by index.
void mkLoggerClass::AddFilter(Filter filter, std::int32_t value) {
    m_filters.push_back(filter);
    m_filterValues.push_back(value);
}

void mkLoggerClass::Reset() {
    m_filters.clear();
    m_filterValues.clear();
    Fork().Reset();
    clear();
}
