// Constant templates of the standard residues of proteins and nucleic acids: three-character code, one-letter
// code, English name, SMILES of the free amino acid or of the nucleobase, and the bonds of the side chain or
// base by atom name. The macromolecule reader looks residue names up here to complete and bond residues.
//
// Topology text: four-character units, each a three-character atom name (blank-padded on the right, "*" for
// a prime) and a connector: "-" single bond to the next name, "=" double bond to the next name, "," no bond
// (the next name starts a new path from an atom already named). The last unit may end after its name or
// with one blank. The first name is the atom the side chain or base hangs on ("CA " or "C1*").
#pragma once

#include <string_view>

struct ResidueTemplate {
    char code[4]; // three characters and a terminating zero; nucleotides right-aligned ("  A")
    char letter;  // one-letter code; 0 marks the end row
    const char* name;
    const char* smiles;
    const char* topology;
};

// Rows of each table, not counting the end row.
constexpr int kAminoAcidTemplateCount = 20;
constexpr int kNucleotideTemplateCount = 5;
// A look-up reads at most this many rows of a table.
constexpr int kMaxTemplateRows = 50;

// Each table is closed by an end row (empty code, letter 0, empty texts).
extern const ResidueTemplate gAminoAcidTemplates[kAminoAcidTemplateCount + 1];
extern const ResidueTemplate gNucleotideTemplates[kNucleotideTemplateCount + 1];

// The row of a residue name, or null: only names of exactly three characters; a leading blank followed by
// "+" or "-" has that character turned into a blank (" +U" looks up "  U"), and so has a leading blank
// followed by "D" before a base letter (the DNA names of current files: " DA" looks up "  A"); the name is
// upper-cased; the amino acids are searched first, then the nucleotides, each up to its end row.
const ResidueTemplate* FindResidueTemplate(std::string_view residueName);

// The topology texts put in front of a template's own text: the backbone of an amino acid and of a
// nucleotide (sugar and phosphate).
extern const char* const kAminoAcidBackboneTopology;
extern const char* const kNucleotideBackboneTopology;

// The name that current files give the atom of a nucleotide template's three-character key, blank-padded
// into `alias`: a prime is written "'" ("C1*" is "C1'"), the phosphate oxygens "OP1" and "OP2" ("O1P",
// "O2P"), thymine's methyl carbon "C7" ("C5M"). False when the key has no other name.
bool NucleotideAtomAlias(std::string_view key, char (&alias)[3]);
