// The canonical order and the canonical code: header, criteria and version characters bit for bit, atom,
// bond and constraint records, the traversal of pieces and their order, reaction component bits, text
// form; on the molecules of rdkit-data codes that do not depend on the numbering and tell apart what RDKit's
// SMILES tell apart; tautomers that share the tautomeric code.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "PerceptionTestSupport.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkConstraint.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkReaction.h"
#include "chemcore/perception/mkCanonicalCode.h"
#include "chemcore/perception/mkCanonicalOrder.h"
#include "chemcore/perception/mkSymmetry.h"
#include "mkMoleculeTestSupport.h"
#include "platform/Encodings.h"
#include "tests/support/Budget.h"
#include "tests/support/MiniSmiles.h"

namespace {

std::string Bits(const std::vector<std::uint8_t>& bytes, int n) {
    std::string t;
    for (int k = 0; k < n; ++k)
        t += (bytes[static_cast<std::size_t>(k / 8)] >> (7 - k % 8)) & 1 ? '1' : '0';
    return t;
}

std::string PieceBits(const mkBitString& piece) {
    const int n = piece.bytes.empty() ? 0 : (static_cast<int>(piece.bytes.size()) - 1) * 8 + piece.tail;
    return Bits(piece.bytes, n);
}

// The bits of the only piece of a molecule's code, after the two count fields.
std::string RecordBits(const char* smiles, std::int32_t modes = 0, int version = 0) {
    mkMolecule mol = minismiles::Molecule(smiles);
    mkCanonicalCode code(&mol, modes, nullptr, nullptr, static_cast<std::int16_t>(version), nullptr, 7);
    EXPECT_EQ(code.m_pieces.size(), 1u) << smiles;
    return code.m_pieces.empty() ? "" : PieceBits(code.m_pieces[0]).substr(16);
}

// The molecule with its atoms and bonds in a random order.
void Renumber(const mkMolecule& mol, mkMolecule& out, std::mt19937& rng) {
    std::vector<int> atoms(static_cast<std::size_t>(mol.GetNA())),
        bonds(static_cast<std::size_t>(mol.GetNB()));
    for (std::size_t i = 0; i < atoms.size(); ++i)
        atoms[i] = static_cast<int>(i);
    for (std::size_t i = 0; i < bonds.size(); ++i)
        bonds[i] = static_cast<int>(i);
    std::shuffle(atoms.begin(), atoms.end(), rng);
    std::shuffle(bonds.begin(), bonds.end(), rng);
    out.Clear();
    out.SetNumAtoms(mol.GetNA());
    for (int i = 0; i < mol.GetNA(); ++i)
        out.PutAtom(atoms[static_cast<std::size_t>(i)], mol.GetAtom(i)->Clone());
    for (int b : bonds) {
        mkBond* copy = mol.GetBond(b)->Clone();
        copy->m_iatm1 = atoms[static_cast<std::size_t>(copy->m_iatm1)];
        copy->m_iatm2 = atoms[static_cast<std::size_t>(copy->m_iatm2)];
        out.AppendBond(copy);
    }
}

} // namespace

TEST(mkCanonicalCodeHeaderTest, HeadersCriteriaAndVersionCharacters) {
    struct Case {
        std::uint16_t version;
        std::int32_t criteria, flags, pieces;
        std::string bits;
    };
    for (const Case& c : std::vector<Case>{
             // Version 13, directives 7: version, two flags, piece count (2, 3), criteria after it, no
             // constraints.
             {13, 0, 7, 0,
              "001101"
              "0"
              "0"
              "100"
              "00"
              "0"},
             {13, 0x41E, 7, 1,
              "001101"
              "00"
              "101"
              "01"
              "0"},
             {13, 0x410, 6, 1,
              "00"
              "101"
              "10"
              "0"},
             {13, 0x20000, 7, 1,
              "001101"
              "00"
              "101"
              "11"
              "01"
              "00000000000000100000000000000000"
              "0"},
             {12, 0x20000, 7, 1,
              "001100"
              "00"
              "101"
              "11"
              "0000000000"
              "0"},
             // From version 14: the directive byte and the criteria before the flags.
             {14, 0, 7, 1,
              "001110"
              "00000111"
              "00"
              "00"
              "101"
              "0"},
         }) {
        mkCodeHeader header;
        header.m_version = c.version;
        header.m_criteria = c.criteria;
        header.m_directives = 7;
        header.m_pieceCount = c.pieces;
        mkStreamPacker p;
        header.Write(p, c.flags);
        const int n = p.GetBitPosition();
        EXPECT_EQ(Bits(p.DataAsVector(true), n), c.bits) << c.version << " " << c.criteria;
    }
    // Constraints present: two more bits 1, 0.
    mkCodeHeader constrained;
    constrained.m_version = 13;
    constrained.m_hasConstraints = true;
    mkStreamPacker p;
    constrained.Write(p, 0);
    EXPECT_EQ(Bits(p.DataAsVector(true), p.GetBitPosition()), "00"
                                                              "1"
                                                              "00"
                                                              "00"
                                                              "1"
                                                              "1"
                                                              "0");

    EXPECT_EQ(mkCodeVersionCharacter(12), '-');
    EXPECT_EQ(mkCodeVersionCharacter(13), '.');
    EXPECT_EQ(mkCodeVersionCharacter(14), '/');
    EXPECT_EQ(mkCodeVersionCharacter(2), '#'); // raised past the double quote

    // Bad directives below version 14 are corrected; 255 and 7 silently.
    std::int32_t directives = 0x30;
    mkCodeHeader h;
    EXPECT_TRUE(h.CheckParams(12, directives, kmkErrDest_Discard));
    EXPECT_EQ(directives, 0);
    directives = 2;
    mkErr* complaint = nullptr;
    EXPECT_FALSE(h.CheckParams(13, directives, mkHolderDest(complaint)));
    EXPECT_EQ(directives, 7);
    ASSERT_NE(complaint, nullptr);
    EXPECT_EQ(complaint->m_message, "Bad mkCodeHeader params#2");
    mkDeleteError(&complaint);
}

TEST(mkCanonicalCodeHeaderTest, Base64AgainstRfc4648) {
    for (auto [data, text] : std::vector<std::pair<std::string, std::string>>{{"", ""},
                                                                              {"f", "Zg=="},
                                                                              {"fo", "Zm8="},
                                                                              {"foo", "Zm9v"},
                                                                              {"foob", "Zm9vYg=="},
                                                                              {"fooba", "Zm9vYmE="},
                                                                              {"foobar", "Zm9vYmFy"}}) {
        std::string out;
        Base64Encode(data, out, false, 0);
        EXPECT_EQ(out, text) << data;
    }
}

TEST(mkCanonicalCodeTest, AtomAndBondRecords) {
    struct Case {
        const char* smiles;
        std::int32_t modes;
        std::string atom; // the first atom's record
    };
    for (const Case& c : std::vector<Case>{
             {"C", 0,
              "00"
              "0"
              "0"},
             {"[NH4+]", 0,
              "01"
              "0"
              "1"
              "1001"
              "00"
              "0"
              "0"
              "1"},
             {"Cl", 0,
              "11"
              "00010001"
              "0"
              "0"},
             {"Cl", kmkEquivAtomType,
              "00"
              "0"},
             {"[NH9]", 0,
              "01"
              "1"
              "111"
              "0"},
             {"[13CH4]", 0,
              "00"
              "0"
              "1"
              "1000"
              "00"
              "1"
              "00001101"
              "0"
              "0"
              "1"},
             {"[13CH4]", kmkEquivIsotopy,
              "00"
              "0"
              "0"},
         }) {
        const std::string bits = RecordBits(c.smiles, c.modes);
        EXPECT_EQ(bits.substr(0, c.atom.size()), c.atom) << c.smiles;
        EXPECT_EQ(bits.substr(c.atom.size()), "00") << c.smiles << ": the two empty stereo sections";
    }

    // A chain walked from one end: every link bit 0; bond records 001 for single bonds.
    EXPECT_EQ(RecordBits("CCC"), "0000"
                                 "0000"
                                 "0"
                                 "001"
                                 "0000"
                                 "0"
                                 "001"
                                 "00");
    // Benzene at version 13: aromatic bonds written as 6 (110), the closure from atom 0 to atom 5.
    EXPECT_EQ(RecordBits("C1=CC=CC=C1"), std::string("0000") +
                                             "0000"
                                             "0"
                                             "110" +
                                             "0000"
                                             "0"
                                             "110" +
                                             "0000"
                                             "0"
                                             "110" +
                                             "0000"
                                             "0"
                                             "110" +
                                             "0000"
                                             "0"
                                             "110" +
                                             "000"
                                             "101"
                                             "110" +
                                             "00");
    // A triple bond in the delocalised bond set keeps its code; a branch point returns to the atom waiting
    // on the stack with an explicit link.
    EXPECT_EQ(RecordBits("C#C"), "0000"
                                 "0000"
                                 "0"
                                 "011"
                                 "00");
    const std::string branch = RecordBits("CC(C)C");
    EXPECT_NE(branch.find("1"
                          "01"),
              std::string::npos)
        << branch;

    // A query atom under Generics ends its record with the plain bit, without the type and query fields.
    mkMolecule query = minismiles::Molecule("C");
    query.ReplaceAtom(0, new mkQueryAtom(6));
    mkCanonicalCode generic(&query, kmkEquivGenerics, nullptr, nullptr, 0, nullptr, 7);
    mkCanonicalCode notGeneric(&query, 0, nullptr, nullptr, 0, nullptr, 7);
    const std::string g = PieceBits(generic.m_pieces[0]).substr(16),
                      q = PieceBits(notGeneric.m_pieces[0]).substr(16);
    EXPECT_EQ(g, q.substr(0, g.size() - 3) + "1"
                                             "00");
    EXPECT_EQ(q.substr(g.size() - 3, 5), "0"
                                         "0010"); // plain bit 0, object type 2
}

TEST(mkCanonicalCodeTest, TableAndText) {
    // Version 13: the version in 6 bits at the head, byte counts before byte-aligned pieces; the text has
    // the version character and a header without the version.
    mkMolecule mol = minismiles::Molecule("CCO.C");
    mkCanonicalCode code(&mol, 0, nullptr, nullptr, 0, nullptr, 7);
    ASSERT_EQ(code.m_pieces.size(), 2u);
    EXPECT_EQ(Bits(code.m_serCt, 6), "001101");
    EXPECT_EQ(code.GetText().substr(0, 1), ".");
    EXPECT_LT(code.m_pieces[0].bytes.size(), code.m_pieces[1].bytes.size()); // fewer bytes first
    // Version 14: pieces follow bit for bit and each piece's text carries its tail byte.
    mkCanonicalCode v14(&mol, 0, nullptr, nullptr, 14, nullptr, 7);
    const std::string text = v14.GetText();
    EXPECT_EQ(text[0], '/');
    std::string decoded;
    const auto open = text.find('<'), close = text.find('>');
    Base64Decode(text.substr(open + 1, close - open - 1), decoded, false);
    ASSERT_FALSE(decoded.empty());
    EXPECT_EQ(static_cast<int>(static_cast<unsigned char>(decoded.back())), v14.m_pieces[0].tail);

    // No atoms: an empty code and an empty text.
    mkMolecule empty;
    mkCanonicalCode none(&empty, 0, nullptr, nullptr, 0, nullptr, 7);
    EXPECT_TRUE(none.IsEmpty());
    EXPECT_TRUE(none.m_serCt.empty());
    EXPECT_EQ(none.GetText(), "");

    // Two identical fragments give identical records next to each other; fragment order does not matter.
    mkMolecule ab = minismiles::Molecule("CCO.CN"), ba = minismiles::Molecule("CN.CCO");
    mkCanonicalCode cab(&ab, 0, nullptr, nullptr, 0, nullptr, 7),
        cba(&ba, 0, nullptr, nullptr, 0, nullptr, 7);
    EXPECT_EQ(cab.m_serCt, cba.m_serCt);
}

TEST(mkCanonicalCodeTest, Constraints) {
    mkMolecule mol = minismiles::Molecule("CCCCCCCC");
    mkConstraint c(-13);
    c.m_basis[0] = 7;
    c.m_basis[1] = 3;
    c.m_rangeLow = 1.5;
    c.m_rangeHigh = 2.0;
    mol.m_constraints.push_back(c);
    mkCanonicalCode code(&mol, 0, nullptr, nullptr, 0, nullptr, 7);
    ASSERT_FALSE(code.IsEmpty());
    EXPECT_TRUE(code.m_hasConstraints);
    // One constraint: the count 0 in (3, 2), kind 3 in 3 bits, the lower new atom number first.
    const std::string bits = PieceBits(code.m_constraintSection);
    const int a1 = code.m_newAtom[3], a2 = code.m_newAtom[7];
    std::string expected = "100"
                           "011";
    for (int v : {std::min(a1, a2), std::max(a1, a2)})
        for (int k = 2; k >= 0; --k)
            expected += (v >> k) & 1 ? '1' : '0';
    EXPECT_EQ(bits.substr(0, expected.size()), expected);
    EXPECT_EQ(code.GetText().back(), ']');

    // A kind beyond the record's kind field is refused: no code.
    mol.m_constraints.push_back(mkConstraint(-17));
    mkCanonicalCode refused(&mol, 0, nullptr, nullptr, 0, nullptr, 7);
    EXPECT_TRUE(refused.IsEmpty());
}

TEST(mkCanonicalCodeTest, CanonicalOrder) {
    mkMolecule mol = minismiles::Molecule("OCC(N)C");
    mkCanonicalOrder order(&mol, 0, nullptr, nullptr, 0, true);
    ASSERT_TRUE(order.m_computed);
    EXPECT_TRUE(order.Compute());
    for (std::size_t k = 0; k < order.m_atomOrder.size(); ++k)
        EXPECT_EQ(order.m_atomRank[order.m_atomOrder[k]], static_cast<int>(k));
    for (std::size_t k = 0; k < order.m_bondOrder.size(); ++k)
        EXPECT_EQ(order.m_bondRank[static_cast<std::size_t>(order.m_bondOrder[k])], static_cast<int>(k));
    // Atoms outside the subset rank after it, in atom number order; bonds likewise.
    const mkSet subset = SetOf({1, 2, 3}, 5);
    mkCanonicalOrder part(&mol, 0, &subset, nullptr, 0, true);
    EXPECT_EQ(part.m_atomOrder.size(), 3u);
    EXPECT_EQ(part.m_atomRank[0], 3);
    EXPECT_EQ(part.m_atomRank[4], 4);
    EXPECT_EQ(part.m_bondOrder.size(), 2u);
    EXPECT_EQ(part.m_bondRank[0], 2);
    EXPECT_EQ(part.m_bondRank[3], 3);
}

// The canonical order of a whole molecule reads the symmetry the molecule keeps, the object its stereo
// analysis reads too (level 0 is level 13, and the reaction-centre mode changes nothing outside a
// reaction), so that a code perceives the symmetry once; over a subset, or in a reaction where that mode
// counts, it perceives its own.
TEST(mkCanonicalCodeTest, CanonicalOrderReadsTheMoleculesSymmetry) {
    mkMolecule mol = minismiles::Molecule("N[C@@H](Cc1ccccc1)C(=O)N[C@@H](C)C(=O)O");
    mkCanonicalOrder order(&mol, 0, nullptr, nullptr, 0, true);
    ASSERT_TRUE(order.m_computed);
    ASSERT_NE(mol.GetStereo(), nullptr);
    EXPECT_EQ(order.GetSymmetry(), mol.GetSymmetry(kmkEquivReactionCenters, 0));
    EXPECT_EQ(order.GetSymmetry(), mol.GetSymmetry(0, 13));
    EXPECT_EQ(order.GetModes(), 0);
    EXPECT_NE(mol.GetSymmetry(kmkEquivAtomStereo, 13), order.GetSymmetry());
    const mkSet subset = SetOf({0, 1, 2, 3}, mol.GetNA());
    mkCanonicalOrder part(&mol, 0, &subset, nullptr, 0, true);
    ASSERT_TRUE(part.m_computed);
    EXPECT_NE(part.GetSymmetry(), order.GetSymmetry());

    mkReaction reaction;
    mkMolecule a = minismiles::Molecule("CCO"), b = minismiles::Molecule("CC=O");
    reaction.AddComponent(a, 0, nullptr, nullptr, nullptr, 0, true, false, false);
    reaction.AddComponent(b, 0, nullptr, nullptr, nullptr, 0, false, true, false);
    mkCanonicalOrder reactionOrder(&reaction, 0, nullptr, nullptr, 0, true);
    ASSERT_TRUE(reactionOrder.m_computed);
    EXPECT_EQ(reactionOrder.GetSymmetry(), reaction.GetSymmetry(0, 13));
    EXPECT_NE(reactionOrder.GetSymmetry(), reaction.GetSymmetry(kmkEquivReactionCenters, 13));
}

TEST(mkCanonicalCodeTest, ReactionComponentBits) {
    mkReaction reaction;
    mkMolecule a = minismiles::Molecule("CCO"), b = minismiles::Molecule("CC=O");
    reaction.AddComponent(a, 0, nullptr, nullptr, nullptr, 0, true, false, false);
    reaction.AddComponent(b, 0, nullptr, nullptr, nullptr, 0, false, true, false);
    mkCanonicalCode code(&reaction, 0, nullptr, nullptr, 0, nullptr, 7);
    EXPECT_TRUE(code.m_isReaction);
    EXPECT_EQ(code.m_componentBits, (std::vector<bool>{false, true, false}));
    // With an empty product side the final bit is 1.
    mkReaction half;
    half.AddComponent(a, 0, nullptr, nullptr, nullptr, 0, true, false, false);
    half.m_pendingArrow = true;
    mkCanonicalCode halfCode(&half, 0, nullptr, nullptr, 0, nullptr, 7);
    EXPECT_EQ(halfCode.m_componentBits, (std::vector<bool>{false, true}));
}

TEST(mkCanonicalCodeTest, TautomersShareTheTautomericCode) {
    for (auto [a, b] : std::vector<std::pair<const char*, const char*>>{
             {"2-pyridone", "2-hydroxypyridine"}, {"4-methylimidazole", "5-methylimidazole"}}) {
        mkMolecule ma, mb;
        perceptiontest::Build(perceptiontest::Named(a), ma);
        perceptiontest::Build(perceptiontest::Named(b), mb);
        mkCanonicalCode ta(&ma, kmkEquivTautomeric, nullptr, nullptr, 14, nullptr, 7);
        mkCanonicalCode tb(&mb, kmkEquivTautomeric, nullptr, nullptr, 14, nullptr, 7);
        EXPECT_EQ(ta.GetText(), tb.GetText()) << a;
        mkCanonicalCode pa(&ma, 0, nullptr, nullptr, 14, nullptr, 7),
            pb(&mb, 0, nullptr, nullptr, 14, nullptr, 7);
        EXPECT_NE(pa.GetText(), pb.GetText()) << a;
    }
}

// Every molecule of rdkit-data under 20 random renumberings keeps its code byte for byte, and molecules
// with different non-isomeric SMILES of RDKit have different codes.
TEST(mkCanonicalCodeTest, RenumberingAndDistinctness) {
    std::mt19937 rng(20);
    std::map<std::vector<std::uint8_t>, std::string> smilesOf;
    int checked = 0;
    for (const moltable::Molecule& table : perceptiontest::RingData()) {
        mkMolecule mol;
        perceptiontest::Build(table, mol);
        mkCanonicalCode code(&mol, 0, nullptr, nullptr, 0, nullptr, 7);
        ASSERT_FALSE(code.IsEmpty()) << table.name;
        // The sanitizer build, many times slower, tries fewer numberings of every molecule.
        const int numberings = testsupport::UnderAddressSanitizer() ? 3 : 20;
        for (int k = 0; k < numberings; ++k) {
            mkMolecule other;
            Renumber(mol, other, rng);
            mkCanonicalCode again(&other, 0, nullptr, nullptr, 0, nullptr, 7);
            ASSERT_EQ(again.m_serCt, code.m_serCt)
                << table.name << " (" << table.source << ") renumbering " << k;
        }
        const std::string& smiles = table.answers.at("smiles").at(0);
        auto [it, added] = smilesOf.emplace(code.m_serCt, smiles);
        EXPECT_TRUE(added || it->second == smiles) << it->second << " and " << smiles << " share a code";
        ++checked;
    }
    EXPECT_EQ(checked, 2092);
}

// Stereo in the code: the molecules of the stereo fixture (drawn with RDKit's wedges, or in 3D) keep their
// codes under renumbering; mirror images of chiral molecules and the two forms of a double bond differ,
// and agree once atom and bond stereo are not used.
TEST(mkCanonicalCodeTest, StereoCodes) {
    static const perceptiontest::Molecules stereo = moltable::LoadFile(moltable::DataFile("stereo.tsv"));
    std::mt19937 rng(7);
    std::map<std::string, std::vector<std::uint8_t>> byName;
    for (const moltable::Molecule& table : stereo) {
        mkMolecule mol;
        moltable::Build(table, mol);
        mkCanonicalCode code(&mol, 0, nullptr, nullptr, 0, nullptr, 7);
        for (int k = 0; k < 5; ++k) {
            mkMolecule other;
            Renumber(mol, other, rng);
            mkCanonicalCode again(&other, 0, nullptr, nullptr, 0, nullptr, 7);
            ASSERT_EQ(again.m_serCt, code.m_serCt) << table.name << " renumbering " << k;
        }
        byName[table.name] = code.m_serCt;
    }
    EXPECT_NE(byName.at("(E)-but-2-ene"), byName.at("(Z)-but-2-ene"));
    EXPECT_NE(byName.at("trans-1,4-dimethylcyclohexane"), byName.at("cis-1,4-dimethylcyclohexane"));
    EXPECT_NE(byName.at("(2R,3r,4S)-pentane-2,3,4-triol"), byName.at("(2R,3s,4S)-pentane-2,3,4-triol"));
    for (const char* name : {"L-alanine", "(R)-bromochlorofluoromethane", "D-glucose"}) {
        for (const moltable::Molecule& table : stereo) {
            if (table.name != name) continue;
            mkMolecule mol, mirror;
            moltable::Build(table, mol);
            moltable::Build(table, mirror);
            for (int a = 0; a < mirror.GetNA(); ++a)
                mirror.GetAtom(a)->m_xyz.x = -mirror.GetAtom(a)->m_xyz.x;
            mkCanonicalCode left(&mol, 0, nullptr, nullptr, 0, nullptr, 7),
                right(&mirror, 0, nullptr, nullptr, 0, nullptr, 7);
            EXPECT_NE(left.m_serCt, right.m_serCt) << name;
            const std::int32_t noStereo = kmkEquivAtomStereo | kmkEquivBondStereo;
            mkCanonicalCode l2(&mol, noStereo, nullptr, nullptr, 0, nullptr, 7),
                r2(&mirror, noStereo, nullptr, nullptr, 0, nullptr, 7);
            EXPECT_EQ(l2.m_serCt, r2.m_serCt) << name;
        }
    }
}
