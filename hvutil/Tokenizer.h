// Splits one line of 8-bit text into tokens at delimiter characters, with quoted sections.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hv {

class hvTokenizer {
public:
    enum Flags : int {
        kSkipEmpty = 1,         // empty tokens are skipped instead of returned
        kNoQuotes = 2,          // no quote pairs are set up
        kNoDoubledQuotes = 4,   // a doubled closing quote inside a section is not one literal quote
        kKeepQuotes = 8,        // a token that is one quoted section keeps its quotes
        kStripInnerSkip = 0x20, // skip-set characters inside the token are removed
        kLenientQuotes = 0x40,  // an unmatched opening quote is an ordinary character, not an error
    };

    // `delimiters` null gives ", \t\r\n". The skip set starts as " "; the quote pairs as double quote
    // and apostrophe, each closing itself (none with kNoQuotes).
    hvTokenizer(std::string text, const char* delimiters, int flags);
    virtual ~hvTokenizer() = default;

    void SetDelimiters(std::string_view delimiters) { m_delimiters = delimiters; }
    // Characters skipped before a token and trimmed after it.
    void SetSkipSet(std::string_view skip) { m_skip = skip; }
    // Pair i is (open[i], close[i]); only as many pairs as the shorter text has.
    void SetQuotes(std::string_view open, std::string_view close);

    // The next token; `delimiter` receives the character that ended it (0 at the end of the text) and
    // `quote` the opening quote when the token was one quoted section whose quotes were removed (else 0).
    // False at the end of the text, or on an unmatched quote (GetErrorText then tells where).
    bool NextToken(std::string& token, char* delimiter = nullptr, char* quote = nullptr);

    const std::string& GetErrorText() const { return m_error; }

private:
    bool IsSkip(char c) const { return m_skip.find(c) != std::string::npos; }
    bool IsDelimiter(char c) const { return m_delimiters.find(c) != std::string::npos; }
    std::size_t OpenQuoteIndex(char c) const;
    void SkipSkipSet();
    void TrimSkipRight(std::string& token) const;

    std::string m_text;
    std::size_t m_pos = 0;
    std::size_t m_tokenStart = 0;
    std::vector<std::pair<std::size_t, std::size_t>> m_spans; // quoted sections, relative to the token
    int m_flags;
    std::string m_skip = " ";
    std::string m_delimiters;
    std::string m_openQuotes;
    std::string m_closeQuotes;
    std::string m_error;
};

} // namespace hv
