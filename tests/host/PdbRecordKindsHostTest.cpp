// The record kind of PDB atoms (ATOM or HETATM) through the control a page hosts: a save keeps the kind the
// file gave each residue, compared with gemmi's reading of the source, record by record.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/host/HostFixture.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PeerShell.h"

namespace {

class PdbRecordKindsHost : public HostFixture {
protected:
    PdbRecordKindsHost() : HostFixture(VERANTH_CONTROL_LIBRARY) {}

    // gemmi's reading of a PDB file: a line "kind chain number residue atom" for every atom of its first
    // model, sorted (a save may write the waters after the chains).
    std::string GemmiKinds(const std::string& path) {
        const std::string script = dir_ + "/gemmi_kinds.py";
        std::ofstream(script) << "import sys, gemmi\ns = gemmi.read_structure(sys.argv[1])\n"
                                 "print('\\n'.join(sorted('%s %s %s %s %s' % ('HETATM' if r.het_flag == 'H' "
                                 "else 'ATOM', c.name, r.seqid, r.name, a.name) for c in s[0] for r in c "
                                 "for a in r)))\n";
        return peershell::Shell("/usr/bin/python3 " + peershell::Quoted(script) + " " +
                                peershell::Quoted(path));
    }
    // The file saved by a page whose SRC is the bytes, in the MIME type's format.
    std::string Saved(const std::string& name, const std::string& bytes, const std::string& mime,
                      const std::string& as) {
        const std::string saved = dir_ + "/" + as;
        std::filesystem::remove(saved);
        EXPECT_EQ(RunPath(WriteSrcPage(dir_, name, bytes), {"--save", saved, mime}), 0) << err.str();
        return saved;
    }
};

// A ligand written as ATOM records (00T_ideal) is saved as ATOM records, the same ligand as HETATM records
// as HETATM, and a protein with its ligands and waters (1DRF) keeps its mix; the ligand keeps its kind
// through an XML model document too.
TEST_F(PdbRecordKindsHost, ASaveKeepsTheRecordKindsOfTheFile) {
    if (GemmiKinds("/dev/null").find("No module") != std::string::npos) GTEST_SKIP() << "gemmi is missing";
    for (const char* file : {"00T_ideal.pdb", "00T_ideal_het.pdb", "1DRF.pdb"}) {
        SCOPED_TRACE(file);
        const std::string source = std::string(VERANTH_OUTSIDE_DATA) + "/pdb/" + file;
        const std::string bytes = ReadFileBytes(source);
        if (bytes.empty()) GTEST_SKIP() << "the outside files are missing";
        const std::string theirs = GemmiKinds(source);
        ASSERT_NE(theirs.find(" N"), std::string::npos) << theirs.substr(0, 200);
        EXPECT_EQ(GemmiKinds(Saved(file, bytes, "chemical/x-pdb", "saved.pdb")), theirs);
        if (std::string(file) != "00T_ideal.pdb") continue;
        const std::string document = ReadFileBytes(Saved(file, bytes, "chemical/x-vrxml", "saved.vrxml"));
        EXPECT_EQ(GemmiKinds(Saved("again.vrxml", document, "chemical/x-pdb", "again.pdb")), theirs);
    }
}

// A model built from SMILES keeps no record kind and is written as a ligand, as HETATM records.
TEST_F(PdbRecordKindsHost, AModelFromSmilesIsWrittenAsHetatmRecords) {
    const std::string saved =
        ReadFileBytes(Saved("alanine.smi", "CC(N)C(=O)O alanine\n", "chemical/x-pdb", "a.pdb"));
    EXPECT_NE(saved.find("\nHETATM    1 "), std::string::npos) << saved;
    EXPECT_EQ(saved.find("\nATOM  "), std::string::npos) << saved;
}

} // namespace
