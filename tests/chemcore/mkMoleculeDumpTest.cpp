/*
 * Checks the text dump of a molecule by capturing it as a string and looking for exact rows,
 * headers and trailers. Most tests start from one small hand-built molecule with a deleted atom
 * slot, change a few fields and dump again; the perception tests use ring molecules read from
 * SMILES. The dump shows only analyses that the molecule already holds, so a test must request
 * them before dumping. Column spacing is part of what is checked, so a change in a column's width
 * breaks the expected strings. The last tests cover the legend, the number formatting and the byte
 * hash.
 */
#include "chemcore/objects/mkMoleculeDump.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <string>

#include "PerceptionTestSupport.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkOutput.h"
#include "tests/support/MiniSmiles.h"
#include "tests/support/ScopedCoreSeams.h"

namespace {

// The core output is shared by the process, so it is pointed at the local stream only for the
// dump. It must be attached elsewhere before the function returns, since the stream's buffer dies
// with it.
std::string DumpText(const mkMolecule& mol, int flags = 1) {
    std::stringstream text;
    mkCoreOutput().Attach(text.rdbuf());
    mol.Dump(flags, 5);
    mkCoreOutput().Attach(std::cerr.rdbuf());
    return text.str();
}

// The search resumes one character after each hit, so overlapping matches count: a run of 26
// dashes would hold the 25-dash separator twice.
std::size_t Count(const std::string& text, const std::string& piece) {
    std::size_t n = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

// C0 -> N1 dative, N1-C2, deleted slot 3, a lone O4 in a second fragment.
mkMolecule SmallMolecule() {
    mkMolecule mol;
    mol.AppendAtom(mkNewAtom(6, 0.0, 0.0, 0.0));
    mol.AppendAtom(mkNewAtom(7, 1.5, 0.0, 0.0));
    mol.AppendAtom(mkNewAtom(6, 3.0, 0.0, 0.0));
    mol.AppendAtom(mkNewAtom(6, 4.5, 0.0, 0.0));
    mol.AppendAtom(mkNewAtom(8, 9.0, 3.0, 0.0));
    mol.AppendBond(mkNewBond(0, 1, kmkOrderDative));
    mol.AppendBond(mkNewBond(1, 2, kmkOrderDouble));
    // Deleting empties the slot without renumbering, so the oxygen stays atom 4 until Compact
    // moves it to 3. Atom 3 has no bonds, so both bonds remain.
    mol.DeleteAtom(3);
    return mol;
}

TEST(mkMoleculeDump, TableWithoutPerception) {
    mkMolecule mol = SmallMolecule();
    const std::string text = DumpText(mol);
    // The header counts slots, not living atoms: five, although slot 3 is empty and prints as
    // NULL.
    EXPECT_TRUE(text.starts_with(
        "$Start_Structure_Dump (version 2)\n  5 atoms,  2 bonds.\nAtm Type RD  Attachments\n"))
        << text;
    EXPECT_NE(text.find(" 3  NULL\n"), std::string::npos) << text;
    // An attachment is a bond sign, the neighbour and the bond number in parentheses. The dative
    // bond reads > from its first atom and < from its second, and = marks the double bond.
    // Carbon's type is left blank.
    EXPECT_NE(text.find(" 0         >1(0)\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" 1   N     <0(0) =2(1)\n"), std::string::npos) << text;
    EXPECT_TRUE(text.ends_with("$End_Structure_Dump\n")) << text;
    // Without neighbourhood tables every atom is one fragment; with them the lone oxygen is a second one.
    EXPECT_EQ(Count(text, std::string(25, '-')), 0u);
    // The neighbourhood tables must be built after compacting, as the dump takes its fragments
    // from them. The oxygen then follows the separator as atom 3.
    mol.Compact();
    mol.GetAlf();
    EXPECT_EQ(Count(DumpText(mol), std::string(25, '-') + "\n  3   O  "), 1u) << DumpText(mol);
}

TEST(mkMoleculeDump, ColumnsAppearOnlyWithTheirData) {
    mkMolecule mol = SmallMolecule();
    mol.GetAtom(0)->m_charge = -2;
    mol.GetAtom(1)->m_radical = 1;
    mol.GetAtom(1)->m_labelHCount = 12;
    mol.GetAtom(2)->m_mass = 13;
    mol.GetAtom(2)->m_valenceOverride = 3;
    const std::string text = DumpText(mol);
    EXPECT_NE(text.find("Atm Type RDVI  + *Iso  Attachments\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" 0           -2      >1(0)\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" 1   N     #    *    <0(0) =2(1)\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" 2        3       13 =1(1)\n"), std::string::npos) << text;

    // Externally given stereo: the X column, and "!" in the bond lists.
    mol.GetAtom(2)->SetNonGSter(3);
    // The stored atom value 3 appears as ~ in the X column, and the stored bond value 2 follows
    // the bond number, as in 1!2.
    mol.GetBond(1)->SetNonGSter(2);
    const std::string external = DumpText(mol);
    EXPECT_NE(external.find("Atm Type RDVXI  + *Iso  Attachments\n"), std::string::npos) << external;
    EXPECT_NE(external.find("  2        3~       13 =1(1!2)\n"), std::string::npos) << external;

    // 120 slots: a leading blank in the header and three-digit numbers.
    mkMolecule large;
    for (int i = 0; i < 120; ++i)
        large.AppendAtom(mkNewAtom(6, 0.0, 0.0, 0.0));
    const std::string wide = DumpText(large);
    EXPECT_NE(wide.find("\n Atm Type RD"), std::string::npos);
    EXPECT_NE(wide.find("\n 119    "), std::string::npos) << wide.substr(0, 200);
}

TEST(mkMoleculeDump, NamesAndLabelsAreNeverFormats) {
    mkMolecule mol = SmallMolecule();
    // Both texts contain conversion specifiers. Used as a printf format they would read arguments
    // that were never passed, and %n would even write to memory; they must come out character for
    // character.
    mol.m_name = "%s%n%d";
    mol.GetAtom(0)->m_label = "%x%s";
    const std::string text = DumpText(mol);
    EXPECT_NE(text.find("Name = \"%s%n%d\"\n"), std::string::npos) << text;
    EXPECT_NE(text.find("{Label=\"%x%s\"}"), std::string::npos) << text;
}

TEST(mkMoleculeDump, CoordinatesRawNormalisedAndHashed) {
    mkMolecule mol = SmallMolecule();
    // These flags together give unscaled coordinates and the hash column. Flags of 0, used below,
    // give the normalised integers instead.
    const std::string raw = DumpText(mol, 2 | 8);
    EXPECT_NE(raw.find("Atm Type RD     X         Y     Hash   Attachments\n"), std::string::npos) << raw;
    EXPECT_NE(raw.find(" 1   N         1.50      0.00 FF80  <0(0)"), std::string::npos) << raw;
    // Normalised: the lowest coordinate goes to 0, the average bond length (1.5) to 10 units.
    const std::string normal = DumpText(mol, 0);
    EXPECT_EQ(normal.find("Coords:"), std::string::npos) << normal;
    // The two bonds are 1.5 long, so the scale is 10 / 1.5 = 6.666667 and atom 2 at x = 3 is
    // printed as 20. The lowest x and y are already 0 here, and no Coords line appears.
    EXPECT_NE(normal.find(" 2           20    0 =1(1)"), std::string::npos) << normal;
    // The empty slot 3 has to be skipped. After the shift the lowest x is -1, so the oxygen at x =
    // 8, y = 3 becomes (8 + 1) * 6.666667 = 60 and 3 * 6.666667 = 20.
    for (int i = 0; i < mol.GetNA(); ++i)
        if (mol.GetAtom(i)) mol.AtomXYZ(i).x -= 1.0;
    const std::string shifted = DumpText(mol, 0);
    EXPECT_NE(shifted.find("Coords: X' = (X + 1.) * 6.666667; Y' = (Y + 0.) * 6.666667\n"), std::string::npos)
        << shifted;
    EXPECT_NE(shifted.find("  4   O       60   20\n"), std::string::npos) << shifted;
}

TEST(mkMoleculeDump, PerceptionColumnsAndTautomerTrailer) {
    // The formula line's SMILES come from the linear notations, a seam of the core: none written here.
    ScopedCoreSeams seams;
    seams.Seams().moleculeToSmiles = [](mkMolecule&, int) { return std::string(); };
    mkMolecule mol = minismiles::Molecule("O=C1C=CC=CN1");
    mol.GetPercep();
    mol.GetRingInfo();
    mol.GetStereo();
    mol.GetTautomerAnalysis(false);
    const std::string text = DumpText(mol);
    EXPECT_NE(text.find("  7 atoms,  7 bonds. HasStereo={A:F/B:"), std::string::npos) << text;
    EXPECT_NE(text.find("Atm Type RDSH  Attachments\n"), std::string::npos) << text;
    // R marks a ring atom. The last attachment is the ring closure to atom 6, the seventh bond and
    // therefore number 6.
    EXPECT_NE(text.find("  1      R    =0(0) -2(1) -6(6)\n"), std::string::npos) << text;
    // The 1 in the H column is the hydrogen on the ring nitrogen.
    EXPECT_NE(text.find("  6   N  R  1 -5(5) -1(6)\n"), std::string::npos) << text;
    // The tautomer section comes after the end marker, so text that stops there does not include
    // it.
    EXPECT_NE(text.find("$End_Structure_Dump\nTautomeric Analysis:\n   m_bsCyclicallyAlternating: "),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\n   There are 1 tautomeric regions:\n      ["), std::string::npos) << text;
}

TEST(mkMoleculeDump, DelocalisedAtomsFromTheValenceCache) {
    mkMolecule benzene = minismiles::Molecule("c1ccccc1");
    // All six ring bonds are written with ~ rather than as alternating single and double bonds.
    // The R, D and hydrogen entries are still missing here and appear only once the perceptions
    // below have been requested.
    EXPECT_NE(DumpText(benzene).find("Atm Type RD  Attachments\n  0         ~1(0) ~5(5)\n"),
              std::string::npos)
        << DumpText(benzene);
    // The dump builds none of the perceptions it shows.
    EXPECT_FALSE(benzene.HasPercep());
    EXPECT_FALSE(benzene.HasRingInfo());
    benzene.GetPercep();
    benzene.GetRingInfo();
    const std::string text = DumpText(benzene);
    // Without a stereo perception the graphical column is there; benzene's atoms have no graphical stereo.
    EXPECT_NE(text.find("Atm Type RDGH  Attachments\n  0      RD 1 ~1(0) ~5(5)\n"), std::string::npos)
        << text;
}

TEST(mkMoleculeDump, LegendAtMostOncePerProcess) {
    mkMolecule mol = SmallMolecule();
    const std::string both = DumpText(mol, 1 | 4) + DumpText(mol, 1 | 4);
    // At most one, not exactly one, because an earlier dump in the same process may already have
    // printed the legend. After these two dumps the third must be without it in either case.
    EXPECT_LE(Count(both, "Explanation of the following table:\n"), 1u);
    EXPECT_EQ(Count(DumpText(mol, 1 | 4), "Explanation"), 0u);
}

TEST(mkMoleculeDump, RealTextsAndByteHash) {
    // Plain notation drops trailing zeros but keeps the point. The size picks the form: 0.0001 is
    // still plain, 1e-5 turns scientific, and 1e-12 is so small that it prints as zero. The
    // scientific form rounds to six decimals.
    const std::pair<double, const char*> reals[] = {{1.5, "1.5"},
                                                    {100.0, "100."},
                                                    {0.0, "0."},
                                                    {1e-12, "0."},
                                                    {-2.25, "-2.25"},
                                                    {0.0001, "0.0001"},
                                                    {12345.678, "1.234568E+04"},
                                                    {1e-5, "1.000000E-05"}};
    for (const auto& [value, text] : reals)
        EXPECT_EQ(mkFormatReal(value), text) << value;
    const unsigned char bytes[] = {1, 0, 0, 0, 2};
    // The first four bytes form one little-endian word, 1. The leftover byte is mixed in
    // separately by shifting the hash 13 bits: 8192 ^ 2 = 8194. A last argument of 0 means that no
    // modulus is applied.
    EXPECT_EQ(mkByteHash(bytes, 5, 0), (1u << 13) ^ 2u);
    EXPECT_EQ(mkByteHash(bytes, 4, 0), 1u);
    const unsigned char ff[] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    // The second word is mixed in after rotating the hash left by 5 bits. All ones stay all ones
    // under rotation, so the exclusive or with the second word gives 0, and the modulus leaves
    // that unchanged.
    EXPECT_EQ(mkByteHash(ff, 8, 0x10000), ((0xFFFFFFFFu >> 27) ^ (0xFFFFFFFFu << 5) ^ 0xFFFFFFFFu) % 0x10000);
}

} // namespace
