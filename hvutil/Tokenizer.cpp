/*
 * Cuts a stored line into tokens, one per successful NextToken call, with m_pos carrying the read
 * position from call to call. A call passes over leading skip characters, then scans to a
 * delimiter outside quotes, copying plain stretches and quoted sections into the token and noting
 * the sections' ranges in m_spans. Those ranges decide afterwards whether the token was one quoted
 * section whose quotes come off. Changing the delimiters, skip set or quotes between calls affects
 * only the tokens still to come.
 */
#include "hvutil/Tokenizer.h"

#include <algorithm>

namespace hv {

hvTokenizer::hvTokenizer(std::string text, const char* delimiters, int flags)
    : m_text(std::move(text)), m_flags(flags), m_delimiters(delimiters ? delimiters : ", \t\r\n") {
    if (!(flags & kNoQuotes)) {
        m_openQuotes = "\"'";
        m_closeQuotes = "\"'";
    }
}

void hvTokenizer::SetQuotes(std::string_view open, std::string_view close) {
    // Cutting both to one length keeps an index found in m_openQuotes valid in m_closeQuotes.
    const std::size_t n = std::min(open.size(), close.size());
    m_openQuotes = open.substr(0, n);
    m_closeQuotes = close.substr(0, n);
}

std::size_t hvTokenizer::OpenQuoteIndex(char c) const {
    return m_openQuotes.find(c);
}

void hvTokenizer::SkipSkipSet() {
    if (m_skip.empty()) return;
    while (m_pos < m_text.size() && IsSkip(m_text[m_pos]))
        ++m_pos;
}

void hvTokenizer::TrimSkipRight(std::string& token) const {
    std::size_t n = token.size();
    while (n > 0 && IsSkip(token[n - 1]))
        --n;
    token.resize(n);
}

bool hvTokenizer::NextToken(std::string& token, char* delimiter, char* quote) {
    // The error text lasts only until the next call, so read it right after a false result; false
    // with an empty error text means the line has ended.
    m_error.clear();
    if (delimiter) *delimiter = 0;
    if (quote) *quote = 0;
    SkipSkipSet();
    token.clear();
    const std::size_t len = m_text.size();
    if (m_pos >= len) return false;

    for (;;) {
        // One token: scan from its start.
        const std::size_t begin = m_pos;
        m_tokenStart = m_pos;
        m_spans.clear();
        char quoteOut = 0;
        if (delimiter) *delimiter = 0;
        std::size_t i = m_pos;
        for (;;) {
            if (i >= len) {
                token.append(m_text, m_tokenStart, len - m_tokenStart);
                m_pos = len;
                break;
            }
            const char c = m_text[i];
            const std::size_t q = OpenQuoteIndex(c);
            // A character that is both delimiter and opening quote ends a token already begun, but
            // opens a section when it stands first. Without that exception, the scan resumed at it
            // would yield empty tokens and never move on.
            if (IsDelimiter(c) && !(q != std::string::npos && i == begin)) {
                token.append(m_text, m_tokenStart, i - m_tokenStart);
                if (q != std::string::npos) {
                    m_pos = i; // the quote opens the next token
                    if (delimiter) *delimiter = c;
                } else {
                    // A run of skip characters between delimiters counts as the one delimiter that
                    // follows it ("a , b" ends "a" at the ",").
                    std::size_t j = i;
                    while (IsSkip(m_text[j]) && j + 1 < len && IsDelimiter(m_text[j + 1]) &&
                           OpenQuoteIndex(m_text[j + 1]) == std::string::npos)
                        ++j;
                    if (delimiter) *delimiter = m_text[j];
                    m_pos = j + 1;
                }
                TrimSkipRight(token);
                break;
            }
            if (q != std::string::npos) {
                const char close = m_closeQuotes[q];
                std::string section(1, c);
                std::size_t j = i + 1;
                bool closed = false;
                while (j < len) {
                    if (m_text[j] == close) {
                        // A doubled closing quote collapses to one, so "a""b" builds the
                        // five-character section "a"b".
                        if (!(m_flags & kNoDoubledQuotes) && j + 1 < len && m_text[j + 1] == close) {
                            section += close;
                            j += 2;
                            continue;
                        }
                        closed = true;
                        break;
                    }
                    section += m_text[j++];
                }
                if (!closed) {
                    if (m_flags & kLenientQuotes) {
                        ++i; // an ordinary character
                        continue;
                    }
                    m_error = std::string("Unmatched ") + c + " at \"" + m_text.substr(i, 8) + "\"";
                    m_pos = len;
                    token.clear();
                    return false;
                }
                section += close;
                // The plain text before the quote must be copied first, because the span offsets
                // count from token.size(): in a"b,c"d the "a" goes in, then the section gets the
                // span 1 to 6.
                token.append(m_text, m_tokenStart, i - m_tokenStart);
                m_spans.emplace_back(token.size(), token.size() + section.size());
                token += section;
                i = j + 1;
                m_tokenStart = i;
                continue;
            }
            ++i;
        }

        // A token that is one quoted section loses its quotes.
        if (!(m_flags & kKeepQuotes)) {
            // Only a section covering the entire token qualifies: "a" has span 0 to 3 and size 3
            // and becomes a, while "a"b has size 4 and keeps its quotes.
            while (!m_spans.empty() && m_spans.back().first == 0 && m_spans.back().second == token.size() &&
                   token.size() >= 2) {
                if (quoteOut == 0) quoteOut = token[0];
                token = token.substr(1, token.size() - 2);
                m_spans.pop_back();
                for (auto& span : m_spans) {
                    span.first = span.first > 0 ? span.first - 1 : 0;
                    span.second = span.second > 0 ? span.second - 1 : 0;
                }
            }
        }
        // Removing the quotes can expose skip characters at the end, so these are trimmed too;
        // leading ones from inside the quotes stay.
        TrimSkipRight(token);

        if (!token.empty() || !(m_flags & kSkipEmpty)) {
            // The first and last characters are kept as they are, so a token of one or two has
            // nothing to strip.
            if ((m_flags & kStripInnerSkip) && token.size() > 2) {
                std::string inner;
                for (std::size_t k = 1; k + 1 < token.size(); ++k)
                    if (!IsSkip(token[k])) inner += token[k];
                token = token.front() + inner + token.back();
            }
            if (quote) *quote = quoteOut;
            return true;
        }
        // Only an empty token gets here, so the next pass can append to it without clearing.
        SkipSkipSet();
        if (m_pos >= len) return false;
    }
}

} // namespace hv
