// The chemistry core's diagnostic text output: a stream wrapper with an indentation written at every line
// start, a printf-style format consumed one conversion per written value, flush modes and a suppression
// count; and a scoped indentation step.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>

#include "chemcore/objects/mkObject.h"

class mkOutput : public mkObject {
public:
    // Without a stream: suppressed.
    mkOutput();
    explicit mkOutput(std::streambuf* buffer);
    ~mkOutput() override;
    mkOutput(const mkOutput&) = delete;
    mkOutput& operator=(const mkOutput&) = delete;

    // Binds the output to a stream buffer (null: suppressed) and resets indentation, flush mode, formats.
    void Attach(std::streambuf* buffer);
    // Flushes (unless suppressed), suppresses and lets go of the stream buffer.
    void Detach();

    // False when suppressed or when the stream cannot be repaired; else writes a due indentation.
    bool BeginWrite();

    // Write a value, through the active format piece when one is set. They return the output written to,
    // or the silent output when nothing can be written.
    mkOutput& PutText(const char* text);
    mkOutput& PutInt(int value);
    mkOutput& PutUInt(std::uint32_t value);
    mkOutput& PutChar(char c);

    // Writes the bytes; each newline ends a line. A negative length: up to the terminating zero.
    void WriteText(const char* text, int length = -1);
    // Writes bytes without looking at newlines (indentation first when due).
    void WriteRaw(const char* data, int length);
    void NewLine();
    void WriteIndentation();
    // printf-style write of any length; newlines in the result end lines. The format must be the
    // program's own: text from outside goes in as an argument of "%s".
    mkOutput& Printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Flush();
    void AutoFlush();

    // Sets the format of the next writes: its literal text before the first conversion is written at once.
    // An empty format switches formatting off.
    void SetFormat(const std::string& format);
    // Moves to the next conversion of the active format (clears it after the last).
    void NextConversion();
    // Same as NextConversion: kept for callers that advance the queue of pending formats.
    void FlushPending() { NextConversion(); }

    // Adds delta to the indentation; returns the previous value.
    int Indent(int delta);

    bool IsSuppressed() const { return m_suppressed != 0; }
    // Raise or lower the suppression count.
    void Suppress() { ++m_suppressed; }
    void Unsuppress() {
        if (m_suppressed > 0) --m_suppressed;
    }
    const std::string& GetPendingFormat() const { return m_format; }
    std::ostream& GetStream() { return m_stream; }

    bool m_atLineStart = true;
    std::int32_t m_indent = 0;
    std::string m_formatRest;
    std::string m_format;
    // 0: flush at every line end; 1: after every write; other values: only on request.
    std::int32_t m_flushMode = 0;
    std::int32_t m_suppressed = 0;

private:
    std::ostream m_stream;
};

// Position of the first conversion ("%" not followed by "%"; a "%" at the very end counts) at or after
// start, -1 when none. With unescape, every "%%" passed over becomes "%" in the text.
int mkFindFormatConversion(int start, std::string& text, bool unescape);

// The process-wide outputs: the core output over the standard error stream, and the silent output that
// has no stream and swallows every write.
mkOutput& mkCoreOutput();
mkOutput& mkSilentOutput();

// A scoped indentation step.
class mkIndenter {
public:
    mkIndenter(int amount, mkOutput& output);
    virtual ~mkIndenter();
    virtual void Release();
    mkIndenter(const mkIndenter&) = delete;
    mkIndenter& operator=(const mkIndenter&) = delete;

    // Releases the current step, then indents `output` by amount (nothing for 0).
    void Set(int amount, mkOutput& output);

private:
    std::int32_t m_amount = 0;
    mkOutput* m_output = nullptr;
    bool m_undone = true;
};
