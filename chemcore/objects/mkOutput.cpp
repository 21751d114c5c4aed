/*
 * Writes diagnostic text to a stream buffer, indenting each line when its first text arrives. The
 * Put functions start with BeginWrite and then either write plainly or run the value through the
 * pending format by way of Printf, which ends in WriteText. WriteText splits at newlines between
 * WriteRaw and NewLine, and these share the line-start flag that decides when indentation is due.
 * A non-zero suppression count turns writes into no-ops.
 */
#include "chemcore/objects/mkOutput.h"

#include <cstdarg>
#include <cstring>

#include "chemcore/objects/mkFormat.h"

mkOutput::mkOutput() : m_stream(nullptr) {
    Attach(nullptr);
}

mkOutput::mkOutput(std::streambuf* buffer) : m_stream(nullptr) {
    Attach(buffer);
}

mkOutput::~mkOutput() {
    // Flushing may throw if the stream has exceptions enabled, and an exception must not leave a
    // destructor.
    try {
        Detach();
    } catch (...) {
    }
}

void mkOutput::Attach(std::streambuf* buffer) {
    m_suppressed = 0;
    m_indent = 0;
    m_flushMode = 0;
    m_atLineStart = true;
    m_format.clear();
    m_formatRest.clear();
    if (!buffer) {
        m_suppressed = 1;
        m_stream.rdbuf(nullptr);
        return;
    }
    m_stream.rdbuf(buffer);
    m_stream.clear();
}

void mkOutput::Detach() {
    if (!m_suppressed) {
        m_stream.flush();
        // The count stays above zero once the buffer is gone, so later writes stop at the
        // suppression test.
        m_suppressed = 1;
    }
    m_stream.rdbuf(nullptr);
}

bool mkOutput::BeginWrite() {
    if (m_suppressed) return false;
    if (!m_stream.good()) {
        // Clears an earlier stream error so that one failed write does not silence the output for
        // good. Without a buffer the bad bit stays set and the write is refused, even if the
        // suppression count has dropped to zero.
        m_stream.clear(m_stream.rdbuf() ? std::ios::goodbit : std::ios::badbit);
        if (!m_stream.good()) return false;
    }
    if (m_atLineStart) WriteIndentation();
    return true;
}

mkOutput& mkOutput::PutText(const char* text) {
    if (!BeginWrite()) return mkSilentOutput();
    if (!text) text = "";
    if (!m_format.empty()) {
        Printf(m_format.c_str(), text);
        // Each value uses up one conversion, so the queue moves on only after the value is
        // written.
        NextConversion();
        return *this;
    }
    WriteText(text, -1);
    AutoFlush();
    return *this;
}

namespace {

// A number through the pending format when one is set, else in decimal.
template <class T> mkOutput& PutNumber(mkOutput& out, T value) {
    if (!out.BeginWrite()) return mkSilentOutput();
    if (!out.m_format.empty()) {
        out.Printf(out.m_format.c_str(), value);
        out.NextConversion();
        return out;
    }
    // Digits hold no newline and BeginWrite has already indented, so the value can bypass
    // WriteText.
    out.GetStream() << value;
    out.AutoFlush();
    return out;
}

} // namespace

mkOutput& mkOutput::PutInt(int value) {
    return PutNumber(*this, value);
}

mkOutput& mkOutput::PutUInt(std::uint32_t value) {
    return PutNumber(*this, value);
}

mkOutput& mkOutput::PutChar(char c) {
    if (!BeginWrite()) return mkSilentOutput();
    if (!m_format.empty()) {
        Printf(m_format.c_str(), c);
        NextConversion();
        return *this;
    }
    // A newline has to go through NewLine, or the next line would miss its indentation.
    if (c == '\n')
        NewLine();
    else
        m_stream.put(c);
    AutoFlush();
    return *this;
}

void mkOutput::WriteText(const char* text, int length) {
    if (length == 0 || m_suppressed || !text) return;
    const std::size_t n = length < 0 ? std::strlen(text) : static_cast<std::size_t>(length);
    std::size_t start = 0;
    // "a\nb" becomes WriteRaw("a"), NewLine, WriteRaw("b"). After a trailing newline the loop ends
    // with the line-start flag set, leaving the indentation to the next write.
    while (start < n) {
        const void* hit = std::memchr(text + start, '\n', n - start);
        const std::size_t end = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text) : n;
        if (end > start) WriteRaw(text + start, static_cast<int>(end - start));
        if (!hit) break;
        NewLine();
        start = end + 1;
    }
}

void mkOutput::WriteRaw(const char* data, int length) {
    if (m_suppressed || length <= 0) return;
    if (m_atLineStart) WriteIndentation();
    m_stream.write(data, length);
    if (m_flushMode == 1) m_stream.flush();
}

void mkOutput::NewLine() {
    if (m_suppressed) return;
    m_stream.put('\n');
    m_atLineStart = true;
    if (m_flushMode == 0 || m_flushMode == 1) m_stream.flush();
}

void mkOutput::WriteIndentation() {
    if (!m_atLineStart) return;
    if (m_indent > 0) {
        for (int i = 0; i < m_indent; ++i)
            m_stream.put(' ');
    }
    // Cleared even when the indentation is zero or negative, since the line counts as started
    // either way.
    m_atLineStart = false;
}

mkOutput& mkOutput::Printf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    // The text is formatted in full first, so newlines that come from arguments also end lines and
    // get indentation.
    const std::string text = mkFormatV(format, arguments);
    va_end(arguments);
    // Lengths beyond int are written in pieces.
    std::size_t done = 0;
    while (done < text.size()) {
        const std::size_t piece = std::min<std::size_t>(text.size() - done, 1u << 30);
        WriteText(text.data() + done, static_cast<int>(piece));
        done += piece;
    }
    return *this;
}

void mkOutput::Flush() {
    if (!m_suppressed) m_stream.flush();
}

void mkOutput::AutoFlush() {
    if (m_flushMode == 1) Flush();
}

int mkFindFormatConversion(int start, std::string& text, bool unescape) {
    if (start < 0) start = 0;
    std::size_t i = static_cast<std::size_t>(start);
    while (i < text.size()) {
        if (text[i] != '%') {
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%') {
            if (unescape) {
                text.erase(i, 1);
                // Steps past the kept percent sign so it cannot pair with the next one: "%%%d"
                // becomes "%%d" and the result is 1.
                i += 1;
            } else {
                i += 2;
            }
            continue;
        }
        return static_cast<int>(i);
    }
    return -1;
}

// For "x=%d, y=%d\n", "x=" is written at once, the active piece becomes "%d, y=" and "%d\n" waits
// in m_formatRest. Literal text after a conversion thus goes out together with that conversion's
// value.
void mkOutput::SetFormat(const std::string& format) {
    if (m_suppressed) return;
    m_format.clear();
    m_formatRest.clear();
    if (format.empty()) return;
    std::string text = format;
    const int first = mkFindFormatConversion(0, text, true);
    const std::size_t literal = first < 0 ? text.size() : static_cast<std::size_t>(first);
    if (literal > 0) WriteText(text.data(), static_cast<int>(literal));
    if (first < 0) return;
    std::string rest = text.substr(static_cast<std::size_t>(first));
    // The search starts at 1 to pass the conversion at 0. Doubled percent signs stay doubled here
    // because Printf folds them later.
    const int next = mkFindFormatConversion(1, rest, false);
    if (next < 0) {
        m_format = std::move(rest);
    } else {
        m_format = rest.substr(0, static_cast<std::size_t>(next));
        m_formatRest = rest.substr(static_cast<std::size_t>(next));
    }
}

void mkOutput::NextConversion() {
    if (m_formatRest.empty()) {
        m_format.clear();
        return;
    }
    const int next = mkFindFormatConversion(1, m_formatRest, false);
    if (next < 0) {
        m_format = std::move(m_formatRest);
        m_formatRest.clear();
    } else {
        m_format = m_formatRest.substr(0, static_cast<std::size_t>(next));
        m_formatRest.erase(0, static_cast<std::size_t>(next));
    }
}

// The sum is not clamped: a negative total prints no spaces but is still counted, so opposite
// steps cancel out.
int mkOutput::Indent(int delta) {
    const int previous = m_indent;
    m_indent += delta;
    return previous;
}

mkIndenter::mkIndenter(int amount, mkOutput& output) {
    Set(amount, output);
}

mkIndenter::~mkIndenter() {
    // The step is undone by subtracting it, not by restoring a saved value, so nested steps may
    // end in any order. The output must outlive the indenter.
    if (!m_undone && m_output) m_output->Indent(-m_amount);
    m_undone = true;
}

void mkIndenter::Release() {
    if (m_undone) return;
    if (m_output) m_output->Indent(-m_amount);
    m_undone = true;
}

void mkIndenter::Set(int amount, mkOutput& output) {
    // Must come before the members are overwritten, as it needs the old amount and output to undo
    // the old step.
    Release();
    m_amount = amount;
    m_output = &output;
    if (amount != 0) {
        m_undone = false;
        output.Indent(amount);
    }
}
