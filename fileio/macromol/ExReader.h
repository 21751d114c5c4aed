// The reading interface of the macromolecule text formats and their line-reader base: detects the line
// ending of the input, reads it line by line (at most 255 characters a line), keeps the line number, an
// error text and a log of warnings, and fills a fresh macromolecule.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fileio/coreio/vrtMkmolRead.h"
#include "fileio/macromol/ExMacroMol.h"
#include "platform/ReadReport.h"

class IReader {
public:
    virtual ~IReader() = default;
    virtual ExMacroMol* Read(ExMacroMol* target) = 0;
    virtual bool ReadLine(std::string& out) = 0;
    // A new macromolecule read by Read; null (nothing kept) when the read fails.
    std::unique_ptr<ExMacroMol> ReadMacroMol();
};

class ExReader : public IReader {
public:
    // Longest line the reader takes, without its line end (a reader may allow longer ones, see maxLine).
    static constexpr std::size_t kMaxLine = 255;

    explicit ExReader(std::istream& input) : stream(input), guard(input) {}
    ~ExReader() override = default;

    // Detects the line ending and records the target; null (with the reason in the error text) when no
    // line ending can be found or there is no target.
    ExMacroMol* Read(ExMacroMol* target) override;
    // The next line without its line end (a CR before an LF is dropped too). False for a line longer than
    // maxLine characters or a stream failure; true with an empty text at the end of the data.
    bool ReadLine(std::string& out) override;

    // The reason followed by the place where the read stopped (the line and its text), or empty when
    // nothing failed.
    std::string GetErrorText() const;
    // The reason alone, and the place: the line read last and its text (none at the end of the data).
    const std::string& GetErrorReason() const { return errorText; }
    ReadPlace GetErrorPlace() const;
    std::string GetMessageLog() const { return messageLog; }
    // The warnings the user is shown: what the read left out or changed of what the file says, each with
    // its line ("line 40: ..."). The log holds them too.
    const std::vector<std::string>& GetNotes() const { return notes; }
    int GetLineNumber() const { return lineNumber; }

protected:
    // Adds "line <n>: <text>" to the notes and "Line <n>: <text>" to the log.
    void AddNote(const std::string& text);

    // ReadLine into the reader's own buffer: the view holds until the next read. A line shorter than
    // padTo is padded with blanks to that length.
    bool ReadLineView(std::string_view& out, std::size_t padTo = 0);

    // '\n' or '\r', or 0 when neither ends a line within the first maxLine + 1 characters.
    char DetectLineEnding();

    std::istream& stream;
    int lineNumber = 0;
    std::string errorText;
    std::string messageLog;
    std::vector<std::string> notes;
    IOStateBackup guard;
    ExMacroMol* target = nullptr;
    char lineEnd = '\n';
    std::size_t maxLine = kMaxLine;
    std::vector<char> lineBuffer;
    std::size_t lastLineLength = 0; // of the line in the buffer, without its padding
};

// The key of an unordered pair of indices: the smaller, widened with its sign, times 2^32 plus the larger.
std::int64_t BondedPairKey(int a, int b);
