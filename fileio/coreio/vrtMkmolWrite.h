// The text forms of one chemistry-core molecule: MDL molfile (V2000 or V3000), SMILES, CML and InChI.
// Every form of a molecule with atoms is a non-empty text: a back-end that gives nothing is an error.
#pragma once

#include <string>

class mkMolecule;

class vrtMkmolWrite {
public:
    // The molecule is borrowed; it must outlive the writer. With `rethrowErrors` a failed conversion raises
    // std::runtime_error with the back-end's text, else it gives an empty text.
    vrtMkmolWrite(const mkMolecule* molecule, bool rethrowErrors)
        : m_molecule(molecule), m_rethrowErrors(rethrowErrors) {}

    // Version 2 gives V3000, anything else V2000. Header line 2 is the program line (ProgramLine).
    std::string ToMolfile(int version) const;
    std::string ToSMILES() const;
    // SMILES of a molecule that holds its hydrogens as atoms: the configurations are read with them in place
    // (their positions decide a centre whose other bonds lie nearly flat), the text gives them as counts.
    std::string ToSMILESHydrogensAsCounts() const;
    std::string ToCML() const;
    std::string ToInChI() const;

    // "  Veranth " then MMDDYYHHmm of the local time, then "3D".
    static std::string ProgramLine();

    // The error text of the last failed conversion (with `rethrowErrors` off); empty after a success.
    const std::string& GetLastError() const { return m_lastError; }

private:
    template <class Fn> std::string Guarded(const char* form, Fn&& convert) const;

    const mkMolecule* m_molecule;
    bool m_rethrowErrors;
    mutable std::string m_lastError;
};
