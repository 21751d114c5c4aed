// One chemistry-core molecule read from structure data of any accepted MIME type: the SMILES attempt, the
// MIME-typed structure import, the exchange-document conversion and the clean-up of the result. Callers
// take the molecule and add it to a model through the model's core-molecule import.
#pragma once

#include <cstdint>
#include <ios>
#include <istream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class mkMolecule;

// The error of a failed read with `rethrowErrors` set: the reader's message, and where the fault is when the
// reader knows it (1-based line number, 0 when unknown, and a copy of the line).
class vrtMkmolReadError : public std::runtime_error {
public:
    vrtMkmolReadError(const std::string& message, std::int32_t lineNumber = 0, std::string lineText = {})
        : std::runtime_error(message), m_lineNumber(lineNumber), m_lineText(std::move(lineText)) {}
    std::int32_t GetLineNumber() const { return m_lineNumber; }
    const std::string& GetLineText() const { return m_lineText; }

private:
    std::int32_t m_lineNumber;
    std::string m_lineText;
};

// Puts a stream back where it was when the guard was made, whatever happened in between (nothing when the
// stream was already at its end then).
class IOStateBackup {
public:
    explicit IOStateBackup(std::istream& stream);
    virtual ~IOStateBackup();
    IOStateBackup(const IOStateBackup&) = delete;
    IOStateBackup& operator=(const IOStateBackup&) = delete;

private:
    std::istream& m_stream;
    bool m_atEnd;
    std::streampos m_position;
};

class vrtMkmolRead {
public:
    // Reads the text (any bytes) trying every accepted MIME type.
    vrtMkmolRead(std::string_view text, bool rethrowErrors);
    // Reads the data as the one MIME type given.
    vrtMkmolRead(std::string_view data, std::string_view mimeType, bool rethrowErrors);
    virtual ~vrtMkmolRead();
    vrtMkmolRead(const vrtMkmolRead&) = delete;
    vrtMkmolRead& operator=(const vrtMkmolRead&) = delete;

    // The accepted MIME types in the order they are tried (30 entries).
    static const std::vector<std::string>& AcceptedMimeTypes();
    static bool IsSMILESType(std::string_view mimeType);
    // True for the types whose data list every bond of the structure (the MDL molfile and reaction
    // formats, SMILES): atoms they leave unbonded are not bonded by distance afterwards.
    static bool ListsEveryBond(std::string_view mimeType);

    void ReadByMimeType(std::istream& stream);
    void ReadWithMimeTypes(std::istream& stream, const std::vector<std::string>& mimeTypes);

    // The molecule read, handed over to the caller; null when nothing was read.
    mkMolecule* TakeMolecule();
    const mkMolecule* GetMolecule() const { return m_molecule.get(); }
    // The MIME type whose reader gave the molecule; empty when nothing was read.
    const std::string& GetMimeRead() const { return m_mimeRead; }
    // What that reader left out of the data, each with its line (ReadNote).
    const std::vector<std::string>& GetNotes() const { return m_notes; }
    void Clear();

private:
    // Reads the rest of the stream as SMILES (only when it is one line, when asked); the stream is put back
    // afterwards.
    void ReadSMILES(std::istream& stream, bool onlySingleLine);
    void ConvertAndClean(std::unique_ptr<mkMolecule> molecule);

    std::unique_ptr<mkMolecule> m_molecule;
    bool m_rethrowErrors;
    bool m_onlySMILES = false; // the read is of the SMILES type alone
    std::string m_mimeRead;
    std::vector<std::string> m_notes;
};
