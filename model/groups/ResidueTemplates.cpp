// Residue template tables. Data written for this library; each SMILES and each topology was checked against
// the public chemical component definitions of the wwPDB Chemical Component Dictionary (components ALA to
// VAL and the bases of A, G, C, T/DT and U): atom names follow the PDB format's names for those residues
// (primes written "*", thymine's methyl carbon "C5M" as in files of that naming), bond orders follow one
// Kekule form consistent with the SMILES.
#include "model/groups/ResidueTemplate.h"

#include <cstring>
#include <string>

const ResidueTemplate gAminoAcidTemplates[kAminoAcidTemplateCount + 1] = {
    {"ALA", 'A', "Alanine", "NC(C)C(O)=O", "CA -CB "},
    {"ARG", 'R', "Arginine", "NC(CCCNC(N)=N)C(O)=O", "CA -CB -CG -CD -NE -CZ =NH1,CZ -NH2"},
    {"ASN", 'N', "Asparagine", "NC(CC(N)=O)C(O)=O", "CA -CB -CG =OD1,CG -ND2"},
    {"ASP", 'D', "Aspartic acid", "NC(CC(O)=O)C(O)=O", "CA -CB -CG =OD1,CG -OD2"},
    {"CYS", 'C', "Cysteine", "NC(CS)C(O)=O", "CA -CB -SG "},
    {"GLN", 'Q', "Glutamine", "NC(CCC(N)=O)C(O)=O", "CA -CB -CG -CD =OE1,CD -NE2"},
    {"GLU", 'E', "Glutamic acid", "NC(CCC(O)=O)C(O)=O", "CA -CB -CG -CD =OE1,CD -OE2"},
    {"GLY", 'G', "Glycine", "NC([H])C(O)=O", ""},
    {"HIS", 'H', "Histidine", "NC(CC1=CNC=N1)C(O)=O", "CA -CB -CG -ND1=CE1-NE2-CD2=CG "},
    // The delta carbon of isoleucine is named "CD1".
    {"ILE", 'I', "Isoleucine", "NC(C(CC)C)C(O)=O", "CA -CB -CG1-CD1,CB -CG2"},
    {"LEU", 'L', "Leucine", "NC(CC(C)C)C(O)=O", "CA -CB -CG -CD1,CG -CD2"},
    {"LYS", 'K', "Lysine", "NC(CCCCN)C(O)=O", "CA -CB -CG -CD -CE -NZ "},
    {"MET", 'M', "Methionine", "NC(CCSC)C(O)=O", "CA -CB -CG -SD -CE "},
    {"PHE", 'F', "Phenylalanine", "NC(CC1=CC=CC=C1)C(O)=O", "CA -CB -CG =CD1-CE1=CZ -CE2=CD2-CG "},
    // The ring closes back to the backbone nitrogen.
    {"PRO", 'P', "Proline", "OC(C1CCCN1)=O", "CA -CB -CG -CD -N  "},
    {"SER", 'S', "Serine", "NC(CO)C(O)=O", "CA -CB -OG "},
    {"THR", 'T', "Threonine", "NC(C(C)O)C(O)=O", "CA -CB -OG1,CB -CG2"},
    // The ring carbon between CZ2 and CZ3 is named "CH2".
    {"TRP", 'W', "Tryptophan", "NC(CC1=CNC2=C1C=CC=C2)C(O)=O",
     "CA -CB -CG =CD1-NE1-CE2-CZ2=CH2-CZ3=CE3-CD2-CG ,CD2=CE2"},
    {"TYR", 'Y', "Tyrosine", "NC(CC1=CC=C(O)C=C1)C(O)=O", "CA -CB -CG =CD1-CE1=CZ -CE2=CD2-CG ,CZ -OH "},
    {"VAL", 'V', "Valine", "NC(C(C)C)C(O)=O", "CA -CB -CG1,CB -CG2"},
    {"", 0, "", "", ""},
};

const ResidueTemplate gNucleotideTemplates[kNucleotideTemplateCount + 1] = {
    {"  A", 'A', "Adenine", "NC1=NC=NC2=C1N=CN2",
     "C1*-N9 -C8 =N7 -C5 =C4 -N9 ,C4 -N3 =C2 -N1 =C6 -C5 ,C6 -N6 "},
    {"  G", 'G', "Guanine", "O=C1C2=C(NC=N2)N=C(N)N1",
     "C1*-N9 -C8 =N7 -C5 =C4 -N9 ,C4 -N3 =C2 -N1 -C6 -C5 ,C6 =O6 ,C2 -N2 "},
    {"  C", 'C', "Cytosine", "NC1=NC(NC=C1)=O", "C1*-N1 -C2 -N3 =C4 -C5 =C6 -N1 ,C2 =O2 ,C4 -N4 "},
    {"  T", 'T', "Thymine", "O=C1C(C)=CNC(N1)=O", "C1*-N1 -C2 -N3 -C4 -C5 =C6 -N1 ,C2 =O2 ,C4 =O4 ,C5 -C5M"},
    {"  U", 'U', "Uracil", "O=C(NC=C1)NC1=O", "C1*-N1 -C2 -N3 -C4 -C5 =C6 -N1 ,C2 =O2 ,C4 =O4 "},
    {"", 0, "", "", ""},
};

const char* const kAminoAcidBackboneTopology = "O  =C  -CA -N  ";
const char* const kNucleotideBackboneTopology =
    "P  -O5*-C5*-C4*-O4*-C1*-C2*-C3*-C4*,P  =O1P,P  -O2P,C2*-O2*,C3*-O3*";

namespace {

const ResidueTemplate* FindIn(const ResidueTemplate* table, const char* code) {
    for (int row = 0; row < kMaxTemplateRows && table[row].letter != 0; ++row)
        if (std::strcmp(table[row].code, code) == 0) return &table[row];
    return nullptr;
}

} // namespace

const ResidueTemplate* FindResidueTemplate(std::string_view residueName) {
    if (residueName.size() != 3) return nullptr;
    char code[4] = {residueName[0], residueName[1], residueName[2], 0};
    if (code[0] == ' ' && (code[1] == '+' || code[1] == '-')) code[1] = ' ';
    // ASCII upper-casing, independent of the process locale.
    for (int i = 0; i < 3; ++i)
        if (code[i] >= 'a' && code[i] <= 'z') code[i] = static_cast<char>(code[i] - 'a' + 'A');
    // A deoxynucleotide (" DA", " DT") uses its base's template; the missing O2' is only not bonded.
    if (code[0] == ' ' && code[1] == 'D' && code[2] != 0 && std::strchr("ACGTU", code[2])) code[1] = ' ';
    if (const ResidueTemplate* row = FindIn(gAminoAcidTemplates, code)) return row;
    return FindIn(gNucleotideTemplates, code);
}

bool NucleotideAtomAlias(std::string_view key, char (&alias)[3]) {
    for (std::size_t k = 0; k < 3; ++k)
        alias[k] = k < key.size() ? key[k] : ' ';
    const std::string text(alias, 3);
    if (text == "O1P" || text == "O2P") {
        alias[1] = 'P';
        alias[2] = text[1];
        return true;
    }
    if (text == "C5M") {
        alias[1] = '7';
        alias[2] = ' ';
        return true;
    }
    bool primed = false;
    for (char& c : alias)
        if (c == '*') c = '\'', primed = true;
    return primed;
}
