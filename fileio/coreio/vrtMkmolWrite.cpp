/*
 * Turns one borrowed molecule into molfile, SMILES, CML or InChI text. Each conversion is a lambda
 * run by Guarded, which decides what counts as failure and whether it becomes an exception or an
 * empty text with a stored reason. CML and InChI go through an intermediate PLXDocument; the
 * molfile and SMILES forms are made from the molecule directly.
 */
#include "fileio/coreio/vrtMkmolWrite.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>

#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkMolecule.h"
#include "conversions/MoleculeToPLX.h"
#include "exchange/drawing/PLXDocument.h"
#include "fileio/coreio/CoreStructureImport.h"
#include "formats/linear/LinearNotationWriter.h"
#include "formats/mdl/DateStamp.h"
#include "formats/mdl/MDLConnTab.h"
#include "formats/text/CMLDocument.h"
#include "formats/text/InChI.h"

namespace {

std::string ErrorText(const std::exception& e) {
    // A core error's message is returned even when empty; Guarded then puts in its own wording.
    if (const auto* core = dynamic_cast<const mkErr2*>(&e); core && core->GetError())
        return core->GetError()->m_message;
    return e.what();
}

} // namespace

std::string vrtMkmolWrite::ProgramLine() {
    DateStamp now;
    GetCurrentDateStamp(now);
    char stamp[16];
    // The remainders keep each field to two digits, so the ten characters and the terminator fit
    // the buffer: year 2031 gives 31.
    std::snprintf(stamp, sizeof stamp, "%02d%02d%02d%02d%02d", now.month % 100, now.day % 100, now.year % 100,
                  now.hour % 100, now.minute % 100);
    return std::string("  Veranth ") + stamp + "3D";
}

template <class Fn> std::string vrtMkmolWrite::Guarded(const char* form, Fn&& convert) const {
    m_lastError.clear();
    // Without a molecule the result is empty and no error is recorded or thrown, even with
    // m_rethrowErrors set.
    if (!m_molecule) return {};
    std::string reason;
    try {
        std::string text = convert();
        // Empty text is a success only for a molecule of no atoms.
        if (!text.empty() || m_molecule->GetNA() == 0) return text;
        reason = "the writer gave no text";
    } catch (const std::exception& e) {
        reason = ErrorText(e);
        if (reason.empty()) reason = "the writer failed";
    }
    m_lastError = std::string("the molecule cannot be written as ") + form + ": " + reason;
    // Thrown after m_lastError is set, so the text stays readable; callers see std::runtime_error
    // whatever std::exception was caught.
    if (m_rethrowErrors) throw std::runtime_error(m_lastError);
    return {};
}

std::string vrtMkmolWrite::ToMolfile(int version) const {
    return Guarded("a molfile", [&] {
        MDLMolFile file = MDLMolFile::FromMolecule(*m_molecule);
        // A version of 3 becomes 1 here, so it gives V2000.
        file.SetOutputVersion(version == 2 ? 2 : 1);
        file.m_programLine = ProgramLine();
        return file.WriteText(kMDLExportOptions);
    });
}

std::string vrtMkmolWrite::ToSMILES() const {
    return Guarded("SMILES", [&] {
        // The writer reads the molecule's perception caches, so it takes a mutable molecule.
        return MoleculeToSMILES(const_cast<mkMolecule*>(m_molecule), 1, kmkErrDest_Throw);
    });
}

std::string vrtMkmolWrite::ToSMILESHydrogensAsCounts() const {
    return Guarded("SMILES", [&] {
        return MoleculeToSMILES(const_cast<mkMolecule*>(m_molecule), 1 | kSMILESFoldHydrogens,
                                kmkErrDest_Throw);
    });
}

std::string vrtMkmolWrite::ToCML() const {
    return Guarded("CML", [&] {
        // CML's 3D coordinates are the molecule's own, not those of a drawing on a page.
        const std::unique_ptr<PLXDocument> document =
            MoleculeToPLXDocument(*m_molecule, kMolToPLXMoleculeFrame);
        // Guarded turns this empty text into an error when the molecule has atoms.
        if (!document) return std::string();
        return CMLDocument(*document).GetText();
    });
}

std::string vrtMkmolWrite::ToInChI() const {
    return Guarded("InChI", [&] {
        const std::unique_ptr<PLXDocument> document = MoleculeToPLXDocument(*m_molecule);
        if (!document) return std::string();
        return PLXDocumentToInChI(*document);
    });
}
