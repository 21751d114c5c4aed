// The chemistry core's seams saved for one test and put back afterwards, starting from none set: a core test
// sets stand-ins for the libraries above the core, which it does not link. Also the check of a missing seam
// and the dump line that shows the SMILES seam's answer.
#pragma once

#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "chemcore/objects/mkCoreSeams.h"
#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkOutput.h"

class ScopedCoreSeams {
public:
    ScopedCoreSeams() : m_saved(mkGetCoreSeams()) { mkGetCoreSeams() = mkCoreSeams(); }
    ~ScopedCoreSeams() { mkGetCoreSeams() = m_saved; }
    ScopedCoreSeams(const ScopedCoreSeams&) = delete;
    ScopedCoreSeams& operator=(const ScopedCoreSeams&) = delete;

    mkCoreSeams& Seams() { return mkGetCoreSeams(); }

private:
    mkCoreSeams m_saved;
};

// Expects the call to fail with the core error that names the seam.
template <class Call> void ExpectMissingSeam(const char* seam, Call&& call) {
    try {
        call();
        ADD_FAILURE() << "no error for the missing seam " << seam;
    } catch (const mkErr2& e) {
        ASSERT_NE(e.GetError(), nullptr);
        EXPECT_NE(e.GetError()->m_message.find(std::string("seam ") + seam), std::string::npos)
            << e.GetError()->m_message;
    }
}

// The formula line of the molecule's structure dump (written once its stereo is perceived), which ends in the
// SMILES the seam gives; the whole dump when it has none.
inline std::string DumpFormulaLine(const mkMolecule& molecule) {
    std::stringbuf text;
    mkCoreOutput().Attach(&text);
    try {
        molecule.Dump(1, 5);
    } catch (...) {
        mkCoreOutput().Detach();
        throw;
    }
    mkCoreOutput().Detach();
    const std::string dump = text.str();
    const std::size_t line = dump.find("{MF=");
    return line == std::string::npos ? dump : dump.substr(line, dump.find('\n', line) - line);
}
