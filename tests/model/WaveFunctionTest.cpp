/*
 * Checks how a semi-empirical wave function gets its orbitals, occupations and density matrices,
 * and how it survives being stored. Electron counts are turned into occupation lists, which
 * together with the eigenvector rows give the density and spin density matrices. The same object
 * is also filled from a keyed XML tree, from the chunks of a compound and from a binary stream;
 * each route is tested with good input and with input it must refuse. Small matrices are worked
 * out by hand, while the density matrices are also compared with Psi4 reference data, where the
 * trace with the overlap must equal the electron count.
 */
#include "model/records/WaveFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "OneHydrogenWave.h"
#include "hvutil/XmlDoc.h"
#include "model/records/Compound.h"
#include "platform/FileIO.h"
#include "platform/StorageRecord.h"
#include "tests/support/Psi4Reference.h"

namespace {

// Values are stored column by column, so element (0, 1) of a 2 x 2 matrix sits at index 0 + 1 * 2
// = 2. The index is not checked here, so r and c must lie inside the matrix.
double At(const RealMatrix& m, int r, int c) {
    return m.values[static_cast<std::size_t>(r + c * m.rows)];
}

// Lets a test write a matrix in reading order although RealMatrix stores columns. The list should
// hold n * n values: more would write past the storage.
RealMatrix Square(int n, std::initializer_list<double> byRows) {
    RealMatrix m(n, n);
    m.Allocate();
    int k = 0;
    for (double v : byRows) {
        // k / n is the row and k % n the column. With n = 2 the second value has k = 1, hence row
        // 0, column 1, and lands at index 2.
        m.values[static_cast<std::size_t>(k / n + (k % n) * n)] = v;
        ++k;
    }
    return m;
}

// Owns the parsed document, so the node returned by Root() may be used only while this object
// lives. A parse error is recorded with EXPECT because gtest's ASSERT macros cannot be used in a
// constructor.
struct KeyedTree {
    CXmlDoc doc;
    explicit KeyedTree(const std::string& xml) {
        std::istringstream in(xml);
        EXPECT_TRUE(doc.Load(in)) << doc.GetErrorText();
    }
    const CXmlNode& Root() const { return *doc.GetRoot(); }
};

// Two atoms and two orbitals; `extra` goes inside the element.
std::string TwoOrbitalTree(const std::string& alpha, const std::string& overlap,
                           const std::string& extra = "") {
    // The six zeta numbers are three for each of the two atoms. Vectors and overlap need 2 x 2 = 4
    // numbers each, which the failing cases break on purpose.
    return "<wf atoms=\"2\" orbitals=\"2\" electrons=\"2\"><an>1 1</an><zetas>1.2 0 0 1.2 0 0</zetas>"
           "<alpha electrons=\"1\">" +
           alpha + "</alpha>" + extra + "<overlap>" + overlap + "</overlap></wf>";
}

TEST(WaveFunctionTest, OccupationsAndFrontierOrbitalsFollowTheElectronCount) {
    struct Case {
        int electrons, orbitals;
        std::vector<double> alpha;
        int homo, lumo;
    };
    // The frontier indices count from 1, so 0 means that no orbital is occupied. Nine electrons
    // give four pairs and a single one in the fifth orbital, which still counts as the highest
    // occupied.
    const Case cases[] = {
        {10, 8, {2, 2, 2, 2, 2, 0, 0, 0}, 5, 6},
        {9, 8, {2, 2, 2, 2, 1, 0, 0, 0}, 5, 6},
        {12, 4, {2, 2, 2, 2}, 4, 4}, // more electrons than the orbitals hold: stops at the orbital count
        {0, 3, {0, 0, 0}, 0, 1},
    };
    for (const Case& c : cases) {
        WaveFunction wave;
        wave.numElectrons = c.electrons;
        wave.numOrbitals = c.orbitals;
        wave.SetOccupationsFromCounts(false);
        wave.SetFrontierOrbitals();
        EXPECT_EQ(wave.alphaOccupation, c.alpha) << c.electrons;
        // In the closed-shell form alpha carries both electrons of a pair, and beta is a
        // full-length list of zeros, not an empty one.
        EXPECT_EQ(wave.betaOccupation, std::vector<double>(static_cast<std::size_t>(c.orbitals), 0.0));
        EXPECT_EQ(wave.homoIndex, c.homo) << c.electrons;
        EXPECT_EQ(wave.lumoIndex, c.lumo) << c.electrons;
    }
    WaveFunction open;
    open.numOrbitals = 3;
    open.numAlphaElectrons = 2;
    // Five beta electrons for three orbitals: each spin orbital takes one, so the list fills up at
    // three ones and the other two electrons find no place.
    open.numBetaElectrons = 5;
    open.SetOccupationsFromCounts(true);
    EXPECT_EQ(open.alphaOccupation, (std::vector<double>{1, 1, 0}));
    EXPECT_EQ(open.betaOccupation, (std::vector<double>{1, 1, 1}));
}

TEST(WaveFunctionTest, KeyedTreeGivesOrbitalsAndMultipliesByTheOverlap) {
    // Identity overlap: the coefficients stay; orbital i's list comes first.
    KeyedTree plain(
        TwoOrbitalTree("<eigens>-0.5 0.25</eigens><vectors>0.6 0.8 0.8 -0.6</vectors>", "1 0 0 1"));
    SemiEmpirical wave;
    ASSERT_TRUE(wave.ReadKeyed(plain.Root()));
    EXPECT_EQ(wave.numAtoms, 2);
    EXPECT_EQ(wave.atomicNumbers, (std::vector<std::int32_t>{1, 1}));
    ASSERT_EQ(wave.zetaExponents.size(), 2u);
    EXPECT_EQ(wave.alphaEigenvalues, (std::vector<double>{-0.5, 0.25}));
    EXPECT_DOUBLE_EQ(At(wave.alphaEigenvectors, 0, 1), 0.8);
    EXPECT_DOUBLE_EQ(At(wave.alphaEigenvectors, 1, 0), 0.8);
    EXPECT_DOUBLE_EQ(At(wave.alphaEigenvectors, 1, 1), -0.6);
    // Two electrons in orbital 0: P(i, j) = 2 c(0, i) c(0, j).
    EXPECT_DOUBLE_EQ(At(wave.densityMatrix, 0, 1), 2 * 0.6 * 0.8);
    // Orbital 0 of the matrix is number 1 here, because the frontier indices count from 1.
    EXPECT_EQ(wave.homoIndex, 1);
    EXPECT_FALSE(wave.isOpenShell);

    // Another overlap: new (i, j) = sum over k of old (i, k) x overlap (k, j).
    KeyedTree overlap(TwoOrbitalTree("<vectors>1 2 3 4</vectors>", "1 0.5 0.5 1"));
    // The rows {1, 2} and {3, 4} become {2, 2.5} and {5, 5.5}. This tree has no eigens element at
    // all, and the read must still succeed.
    SemiEmpirical multiplied;
    ASSERT_TRUE(multiplied.ReadKeyed(overlap.Root()));
    EXPECT_DOUBLE_EQ(At(multiplied.alphaEigenvectors, 0, 0), 1 + 2 * 0.5);
    EXPECT_DOUBLE_EQ(At(multiplied.alphaEigenvectors, 0, 1), 1 * 0.5 + 2);
    EXPECT_DOUBLE_EQ(At(multiplied.alphaEigenvectors, 1, 0), 3 + 4 * 0.5);
    // Eigenvalues one short are left out; the rest still reads.
    EXPECT_TRUE(multiplied.alphaEigenvalues.empty());
}

TEST(WaveFunctionTest, KeyedTreeWithBetaOrbitalsIsOpenShellAndIsNotMultiplied) {
    KeyedTree tree(
        TwoOrbitalTree("<eigens>-1 1</eigens><vectors>1 0 0 1</vectors>", "1 0.5 0.5 1",
                       "<beta electrons=\"1\"><eigens>-0.9 1.1</eigens><vectors>0 1 1 0</vectors></beta>"));
    SemiEmpirical wave;
    ASSERT_TRUE(wave.ReadKeyed(tree.Root()));
    EXPECT_TRUE(wave.isOpenShell);
    // A multiplication would have given 1 * 0.5 + 0 * 1 = 0.5 here.
    EXPECT_DOUBLE_EQ(At(wave.alphaEigenvectors, 0, 1), 0.0); // not multiplied by the overlap
    EXPECT_EQ(wave.betaEigenvalues, (std::vector<double>{-0.9, 1.1}));
    // One alpha electron in basis function 0, one beta electron in basis function 1.
    EXPECT_DOUBLE_EQ(At(wave.densityMatrix, 0, 0), 1.0);
    EXPECT_DOUBLE_EQ(At(wave.densityMatrix, 1, 1), 1.0);
    // Spin density is alpha minus beta: 1 - 0 in the first basis function and 0 - 1 in the second,
    // while the total density above adds the two.
    EXPECT_DOUBLE_EQ(At(wave.spinDensityMatrix, 0, 0), 1.0);
    EXPECT_DOUBLE_EQ(At(wave.spinDensityMatrix, 1, 1), -1.0);
}

TEST(WaveFunctionTest, KeyedTreeWithMissingOrMiscountedListsFails) {
    const std::string good = "<vectors>1 0 0 1</vectors>";
    // Each tree breaks one requirement. In the case with -2 orbitals both lists hold four numbers,
    // which matches (-2) * (-2), so comparing the list length with the square would not be enough
    // to refuse it.
    const std::string cases[] = {
        "<wf atoms=\"2\" orbitals=\"2\"><zetas>1 0 0 1 0 0</zetas><alpha>" + good +
            "</alpha><overlap>1 0 0 1</overlap></wf>",
        "<wf atoms=\"3\" orbitals=\"2\"><an>1 2 x 3</an><zetas>1 0 0 1 0 0 1 0 0</zetas><alpha>" + good +
            "</alpha><overlap>1 0 0 1</overlap></wf>", // a letter ends the list: two numbers for three atoms
        TwoOrbitalTree("<vectors>1 0 0</vectors>", "1 0 0 1"),
        TwoOrbitalTree(good, "1 0 0"),
        "<wf atoms=\"1\" orbitals=\"-2\"><an>1</an><zetas>1 0 0</zetas><alpha><vectors>1 0 0 "
        "1</vectors></alpha>"
        "<overlap>1 0 0 1</overlap></wf>",
        "<wf atoms=\"1\" orbitals=\"1\"><an>1</an><zetas>1 0 0</zetas><overlap>1</overlap></wf>",
    };
    for (const std::string& xml : cases) {
        KeyedTree tree(xml);
        SemiEmpirical wave;
        EXPECT_FALSE(wave.ReadKeyed(tree.Root())) << xml;
    }
}

TEST(WaveFunctionTest, ChunksOfAnOpenShellWaveFunctionReadBack) {
    SemiEmpirical wave;
    wave.numAtoms = 2;
    wave.atomicNumbers = {8, 1};
    wave.zetaExponents = {Point3D(2.25, 2.25, 0), Point3D(1.24, 0, 0)};
    wave.numOrbitals = 2;
    wave.numElectrons = 3;
    // The beta count, the occupations and the open-shell flag are left unset. After reading they
    // must follow from the rest: 3 - 2 = 1 beta electron, and occupations {1, 1} and {1, 0}.
    wave.numAlphaElectrons = 2;
    wave.alphaEigenvectors = Square(2, {0.6, 0.8, 0.8, -0.6});
    wave.betaEigenvectors = Square(2, {1, 0, 0, 1});
    wave.alphaEigenvalues = {-0.7, 0.3};
    wave.betaEigenvalues = {-0.6, 0.4};
    wave.overlapMatrix = Square(2, {1, 0.2, 0.2, 1});
    wave.orderedPositions = 1;
    Compound compound;
    ASSERT_EQ(wave.WriteChunks(compound), 0);
    EXPECT_FALSE(compound.HasChunk(MakeFourCC("pOvl")));
    // The compound was empty before, so writing the chunks also has to set its atom count.
    EXPECT_EQ(compound.GetAtomCount(), 2);

    SemiEmpirical back;
    ASSERT_EQ(back.ReadChunks(compound), 0);
    EXPECT_EQ(back.atomicNumbers, wave.atomicNumbers);
    EXPECT_EQ(back.alphaEigenvectors.values, wave.alphaEigenvectors.values);
    EXPECT_EQ(back.betaEigenvectors.values, wave.betaEigenvectors.values);
    EXPECT_EQ(back.alphaEigenvalues, wave.alphaEigenvalues);
    EXPECT_EQ(back.betaEigenvalues, wave.betaEigenvalues);
    EXPECT_EQ(back.numElectrons, 3);
    EXPECT_EQ(back.numAlphaElectrons, 2);
    EXPECT_EQ(back.numBetaElectrons, 1);
    EXPECT_TRUE(back.overlapMatrix.values.empty()); // the overlap is not stored
    EXPECT_TRUE(back.isOpenShell);
    EXPECT_EQ(back.orderedPositions, 1);
    EXPECT_EQ(back.alphaOccupation, (std::vector<double>{1, 1}));
    EXPECT_EQ(back.betaOccupation, (std::vector<double>{1, 0}));
}

TEST(WaveFunctionTest, DamagedChunksAreRefused) {
    const SemiEmpirical wave = OneHydrogenWave();
    Compound good;
    ASSERT_EQ(wave.WriteChunks(good), 0);
    // Runs a writer against a memory stream and returns the bytes, so that a damaged chunk still
    // uses the real number encoding and only its content is wrong.
    auto bytes = [](auto write) {
        HVWMemIO io;
        io.BeginWrite();
        write(*io.GetStorage());
        return io.buffer;
    };
    struct Case {
        const char* what;
        std::uint32_t tag;
        std::string data; // empty: the chunk is removed
    };
    const Case cases[] = {
        {"no electron count", MakeFourCC("p#- "), ""},
        {"no eigenvectors", MakeFourCC("pEgV"), ""},
        {"eigenvectors not square", MakeFourCC("pEgV"), bytes([](HVWStorageRecord& r) {
             // A well-formed matrix whose only defect is its shape.
             RealMatrix m(1, 2);
             m.Allocate();
             m.Write(r);
         })},
        {"eigenvector counts beyond the bytes", MakeFourCC("pEgV"), bytes([](HVWStorageRecord& r) {
             // Announces 40000 * 40000 = 1.6 billion elements with no data behind them. The reader
             // must notice this and return an error.
             WriteLong(40000, r);
             WriteLong(40000, r);
         })},
        {"fewer eigenvalues than orbitals", MakeFourCC("pEgv"), std::string(4, '\0')},
        {"atomic numbers cut short", MakeFourCC("pAt#"), std::string(1, '\x01')},
        {"exponent count beyond the bytes", MakeFourCC("pZta"),
         bytes([](HVWStorageRecord& r) { WriteLong(1 << 30, r); })},
    };
    for (const Case& c : cases) {
        // Starts from a fresh copy, so that each case carries a single defect.
        Compound compound = good;
        if (c.data.empty())
            compound.RemoveChunk(c.tag);
        else
            compound.SetChunkData(c.tag, c.data);
        SemiEmpirical back;
        EXPECT_NE(back.ReadChunks(compound), 0) << c.what;
    }
    // All chunks are intact here; only the compound's own atom count is impossible.
    Compound negative = good;
    negative.SetAtomCount(-3);
    SemiEmpirical back;
    EXPECT_NE(back.ReadChunks(negative), 0);
}

TEST(WaveFunctionTest, StreamFormReadsBackAndRefusesNewerVersions) {
    SemiEmpirical wave;
    wave.numAtoms = 1;
    wave.atomicNumbers = {6};
    wave.zetaExponents = {Point3D(1.6, 1.6, 0)};
    wave.numOrbitals = 1;
    wave.numElectrons = 2;
    wave.alphaEigenvectors = Square(1, {1});
    // Unlike the chunks, the stream form keeps the overlap matrix, so it is expected back below.
    wave.overlapMatrix = Square(1, {1});
    wave.orderedPositions = 1;
    HVWMemIO io;
    io.BeginWrite();
    ASSERT_EQ(wave.WriteStream(*io.GetStorage()), 0);
    const std::string stored = io.buffer;

    HVWMemIO in;
    in.BeginRead(stored);
    SemiEmpirical back;
    ASSERT_EQ(back.ReadStream(*in.GetStorage()), 0);
    EXPECT_EQ(back.atomicNumbers, wave.atomicNumbers);
    EXPECT_EQ(back.overlapMatrix.values, wave.overlapMatrix.values);
    EXPECT_EQ(back.orderedPositions, 1);

    std::string newer = stored;
    // The first byte belongs to the version, and raising it must give the version error rather
    // than a general failure.
    newer[0] = 1;
    HVWMemIO v1;
    v1.BeginRead(newer);
    EXPECT_EQ(SemiEmpirical().ReadStream(*v1.GetStorage()), ErrBadVersion());
    // Tries every proper prefix, from no bytes up to all but the last. The full length is left out
    // because it reads successfully.
    for (std::size_t cut = 0; cut < stored.size(); ++cut) {
        HVWMemIO shortIn;
        shortIn.BeginRead(stored.substr(0, cut));
        EXPECT_NE(SemiEmpirical().ReadStream(*shortIn.GetStorage()), 0) << cut;
    }
}

// Psi4's coefficients (columns of its matrix are orbitals) as eigenvector rows.
RealMatrix EigenvectorsOf(const Psi4Matrix& c) {
    // The result is transposed: one row per orbital, one column per basis function. Its row count
    // is c.columns, which is therefore the stride in the index below.
    RealMatrix m(c.columns, c.rows);
    m.Allocate();
    for (int basis = 0; basis < c.rows; ++basis)
        for (int orbital = 0; orbital < c.columns; ++orbital)
            m.values[static_cast<std::size_t>(orbital + basis * c.columns)] = c.At(basis, orbital);
    return m;
}

// Sums p(i, k) * s(k, i), which gives the number of electrons when p is a density matrix. Both
// matrices must be square and of the same size.
double TraceOfProduct(const RealMatrix& p, const Psi4Matrix& s) {
    double trace = 0;
    for (int i = 0; i < s.rows; ++i)
        for (int k = 0; k < s.rows; ++k)
            trace += At(p, i, k) * s.At(k, i);
    return trace;
}

TEST(WaveFunctionTest, DensityMatricesOfPsi4CoefficientsHoldTheElectrons) {
    // Closed shell water: P = sum of 2 c c over the five occupied orbitals, trace(P S) = 10.
    const Psi4Reference water = Psi4Reference::Load("water");
    const Psi4Matrix& c = water.matrices.at("alpha_coefficients");
    const Psi4Matrix& s = water.matrices.at("overlap");
    SemiEmpirical closed;
    closed.numOrbitals = c.columns;
    closed.numElectrons = water.counts.at("electrons");
    closed.alphaEigenvectors = EigenvectorsOf(c);
    // Occupations have to be set before the density matrix is built, since they decide how much
    // each orbital contributes.
    closed.SetOccupationsFromCounts(false);
    ASSERT_EQ(closed.BuildDensityMatrix(), 0);
    // Recomputes one element directly from the Psi4 coefficients; ten electrons fill the five
    // lowest orbitals with two each.
    double expected01 = 0;
    for (int k = 0; k < 5; ++k)
        expected01 += 2 * c.At(0, k) * c.At(1, k);
    EXPECT_NEAR(At(closed.densityMatrix, 0, 1), expected01, 1e-12);
    EXPECT_NEAR(TraceOfProduct(closed.densityMatrix, s), 10.0, 1e-8);
    closed.SetFrontierOrbitals();
    EXPECT_EQ(closed.homoIndex, water.counts.at("homo"));

    // The open-shell cation: five alpha and four beta electrons, one unpaired.
    const Psi4Reference cation = Psi4Reference::Load("water_cation");
    SemiEmpirical open;
    open.numOrbitals = cation.matrices.at("alpha_coefficients").columns;
    open.numElectrons = cation.counts.at("electrons");
    open.numAlphaElectrons = cation.counts.at("alpha_electrons");
    open.numBetaElectrons = cation.counts.at("beta_electrons");
    open.alphaEigenvectors = EigenvectorsOf(cation.matrices.at("alpha_coefficients"));
    open.betaEigenvectors = EigenvectorsOf(cation.matrices.at("beta_coefficients"));
    open.SetOccupationsFromCounts(true);
    ASSERT_EQ(open.BuildDensityMatrix(), 0);
    ASSERT_EQ(open.BuildSpinDensityMatrix(), 0);
    // The total density holds 5 + 4 = 9 electrons, and the spin density 5 - 4 = 1.
    EXPECT_NEAR(TraceOfProduct(open.densityMatrix, cation.matrices.at("overlap")), 9.0, 1e-8);
    EXPECT_NEAR(TraceOfProduct(open.spinDensityMatrix, cation.matrices.at("overlap")), 1.0, 1e-8);

    // A matrix that is not orbitals x orbitals is refused instead of read past.
    SemiEmpirical wrong = closed;
    // Only the declared column count shrinks; the values and occupations stay valid, so the shape
    // is the only reason to refuse.
    wrong.alphaEigenvectors.columns -= 1;
    EXPECT_NE(wrong.BuildDensityMatrix(), 0);
}

} // namespace
