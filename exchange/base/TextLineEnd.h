// The line end of the structure text writers (molfiles, SD records and the connection-table texts): one
// process-wide text, carriage return and line feed unless a caller sets another. A writer that needs other
// line ends for one write holds a TextLineEnd::Scope, which puts the previous text back when it ends.
#pragma once

#include <string>

class TextLineEnd {
public:
    // A copy of the current text.
    static std::string Get();
    static void Set(std::string lineEnd);

    // Sets a text for the lifetime of the object and restores the previous one afterwards, also when an
    // exception leaves the write.
    class Scope {
    public:
        explicit Scope(std::string lineEnd) : m_previous(Get()) { Set(std::move(lineEnd)); }
        ~Scope() { Set(std::move(m_previous)); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        std::string m_previous;
    };
};
