/*
 * Checks how a model's calculation results travel through a Compound's tagged chunks, in the
 * current list form and in the older form of separate wave function chunks. Most tests fill a
 * Compound in memory, with WriteModelData or chunk by chunk through Bytes, hand it to
 * ReadModelData or ImportSemiEmpiricalResult, and then inspect both the result list and the chunks
 * left over, since a successful read takes its chunks out. The damage tests cut or alter the same
 * bytes and expect an error and a bounded list. The last test needs no storage: it covers showing
 * atoms and clearing the model.
 */
#include <gtest/gtest.h>

#include <string>

#include "ModelSetTestModel.h"
#include "model/containers/SimpleModel.h"
#include "platform/FileIO.h"
#include "platform/StorageRecord.h"

namespace {

class TestSimpleModel : public TestModelOf<SimpleModel> {
public:
    // Counts and then still runs the base version, so the counter shows that a read reached the
    // fitting step without changing what that step does.
    void FitCalculationResult(ESCalcResults* result) override {
        ++fits;
        SimpleModel::FitCalculationResult(result);
    }
    int fits = 0;
};

// Counts the geometry invalidations that arrive with reapply false; calls with true pass
// uncounted. The counter is borrowed and must outlive the surface, which lets several copies add
// to one total.
class CountingSurface : public DrawnSurface {
public:
    explicit CountingSurface(int* calls) : m_calls(calls) {}
    void InvalidateGeometry(bool reapply) override {
        if (!reapply) ++*m_calls;
    }

private:
    int* m_calls;
};

// The chunks that a successful read of the older form has to take out of the compound. The last
// tag ends in a space, which belongs to its four characters.
constexpr std::uint32_t kOlderChunks[] = {MakeFourCC("pEgV"), MakeFourCC("pBEV"), MakeFourCC("pOvl"),
                                          MakeFourCC("pZta"), MakeFourCC("pAt#"), MakeFourCC("p#- ")};

// Runs write against an in-memory record and returns the bytes it produced, so a test can put
// hand-made content, valid or damaged, into a chunk.
template <class Writer> std::string Bytes(Writer write) {
    HVWMemIO io;
    io.BeginWrite();
    write(*io.GetStorage());
    return io.buffer;
}

class SimpleModelTest : public ::testing::Test {
protected:
    static void AddResults(TestSimpleModel& model, std::initializer_list<const char*> names) {
        // A fatal assertion leaves only this helper and not the calling test, so a failed add
        // shows up again in the caller's own checks.
        for (const char* name : names)
            ASSERT_EQ(model.AddCalculationResult(nullptr, name, -1), 0);
    }
    // The older single-result form: the chunks of a semi-empirical wave function of two hydrogen atoms
    // with its overlap matrix.
    static void AddOlderChunks(Compound& compound) {
        SemiEmpirical wave;
        wave.numAtoms = 2;
        wave.atomicNumbers = {1, 1};
        wave.zetaExponents = {Point3D(1.2, 0, 0), Point3D(1.2, 0, 0)};
        wave.numElectrons = 2;
        // Two hydrogen atoms bring one basis function each, hence 2 x 2. The values form a
        // symmetric matrix, so row or column order makes no difference to them.
        wave.alphaEigenvectors = RealMatrix(2, 2);
        wave.alphaEigenvectors.values = {0.7, 0.7, 0.7, -0.7};
        ASSERT_EQ(wave.WriteChunks(compound), 0);
        RealMatrix overlap(2, 2);
        overlap.values = {1.0, 0.0, 0.0, 1.0};
        compound.SetChunkData(MakeFourCC("pOvl"), Bytes([&](HVWStorageRecord& r) { overlap.Write(r); }));
    }
};

TEST_F(SimpleModelTest, StoredResultsReloadWithTheSameCurrentResult) {
    // Index 0 is also what a reload falls back to without a pWs# chunk, so 1 and 2 are the cases
    // that prove the index was really stored.
    for (int current : {0, 1, 2}) {
        TestSimpleModel model;
        AddResults(model, {"first", "second", "third"});
        model.SetCurrentCalculationResult(current);
        Compound compound;
        ASSERT_EQ(model.WriteModelData(compound, 0), 0);
        ASSERT_TRUE(compound.HasChunk(MakeFourCC("pEsC")));
        ASSERT_TRUE(compound.HasChunk(MakeFourCC("pWs#")));

        TestSimpleModel reloaded;
        ASSERT_EQ(reloaded.ReadModelData(compound, 0), 0);
        const ESCalcResultsList& results = reloaded.GetCalculationResults();
        ASSERT_EQ(results.Count(), 3u);
        EXPECT_EQ(results.At(1)->name, "second");
        EXPECT_EQ(results.GetCurrentIndex(), current);
        EXPECT_EQ(results.GetCurrent()->name, model.GetCalculationResults().GetCurrent()->name);
        EXPECT_FALSE(compound.HasChunk(MakeFourCC("pEsC")));
        EXPECT_FALSE(compound.HasChunk(MakeFourCC("pWs#")));
    }
}

TEST_F(SimpleModelTest, ResultListWithoutCurrentChunkMakesTheFirstResultCurrent) {
    TestSimpleModel model;
    AddResults(model, {"one", "two"});
    Compound compound;
    ASSERT_EQ(model.WriteModelData(compound, 0), 0);
    // Without its index chunk the list must still load, and index 0 is expected rather than the -1
    // that an index out of range gives.
    compound.RemoveChunk(MakeFourCC("pWs#"));
    // The content is just a word, so the read has to drop this chunk without making sense of it.
    compound.SetChunkData(MakeFourCC("pMat"), "matrix");

    TestSimpleModel reloaded;
    ASSERT_EQ(reloaded.ReadModelData(compound, 0), 0);
    EXPECT_EQ(reloaded.GetCalculationResults().Count(), 2u);
    EXPECT_EQ(reloaded.GetCalculationResults().GetCurrentIndex(), 0);
    EXPECT_FALSE(compound.HasChunk(MakeFourCC("pMat")));
    EXPECT_EQ(compound.CountChunks(), 0u);
}

TEST_F(SimpleModelTest, OlderSemiEmpiricalChunksBecomeOneNamedResult) {
    struct Case {
        bool named;
        bool withKeywords;
        bool withCoordinates;
    };
    // The optional chunks are either all there or all absent; the wave function alone must be
    // enough for a result.
    for (const Case& c : {Case{true, true, true}, Case{false, false, false}}) {
        TestSimpleModel model;
        Compound compound;
        AddOlderChunks(compound);
        // The explicit length of 8 keeps the terminating zero after the seven characters, as a
        // plain literal would not. The expected name has seven, so the read has to drop the zero.
        if (c.named) compound.SetChunkData(MakeFourCC("pnam"), std::string("AM1 run\0", 8));
        if (c.withKeywords)
            compound.SetChunkData(MakeFourCC("comm"), Bytes([](HVWStorageRecord& r) {
                                      // A length comes before the text: 8 for the eight characters
                                      // of "PM3 1SCF".
                                      WriteLong(8, r);
                                      WriteStringBytes(r, "PM3 1SCF");
                                  }));
        if (c.withCoordinates)
            compound.SetChunkData(MakeFourCC("pAtC"), Bytes([](HVWStorageRecord& r) {
                                      // Three values for each of the two atoms. The last one,
                                      // -3.5, is looked for below as the z of the second atom.
                                      for (double v : {1.0, 2.0, 3.0, -1.0, -2.0, -3.5})
                                          WriteDouble(v, r);
                                  }));

        ASSERT_EQ(model.ReadModelData(compound, 0), 0);
        const ESCalcResultsList& results = model.GetCalculationResults();
        ASSERT_EQ(results.Count(), 1u);
        ESCalcResults* result = results.GetCurrent();
        EXPECT_EQ(result->name, c.named ? "AM1 run" : "");
        for (std::uint32_t tag : kOlderChunks)
            EXPECT_FALSE(compound.HasChunk(tag));

        const NamedProperty* keywords = result->Find("MOPACKeywords");
        // The property must exist exactly when the chunk did, so an import that adds empty
        // keywords fails too.
        ASSERT_EQ(keywords != nullptr, c.withKeywords);
        if (keywords) {
            EXPECT_EQ(keywords->data, "PM3 1SCF");
            EXPECT_EQ(keywords->valueType, MakeFourCC("TEXT"));
        }
        if (c.withCoordinates) {
            ASSERT_EQ(result->calcPositions.size(), 2u);
            EXPECT_EQ(result->calcPositions[1].z, -3.5);
            EXPECT_EQ(result->waveFunction->orderedPositions, 1);
            // The bound leaves open how often a read fits, as long as it does so once coordinates
            // are there.
            EXPECT_GE(model.fits, 1);
        } else {
            EXPECT_FALSE(result->HasAtomPositions());
        }
    }
}

TEST_F(SimpleModelTest, ImportWithoutTheResultChunksIsRefused) {
    TestSimpleModel model;
    Compound compound;
    AddOlderChunks(compound);
    // One required chunk less is enough to refuse the import. That pEgV is still present at the
    // end shows the refusal comes before any chunk is removed.
    compound.RemoveChunk(MakeFourCC("pZta"));
    EXPECT_EQ(model.ImportSemiEmpiricalResult(compound, "x", 0), 120);
    EXPECT_EQ(model.ReadModelData(compound, 0), 0); // not the older form: nothing read, nothing removed
    EXPECT_TRUE(model.GetCalculationResults().Empty());
    EXPECT_TRUE(compound.HasChunk(MakeFourCC("pEgV")));
}

TEST_F(SimpleModelTest, DamagedResultListsFailCleanly) {
    TestSimpleModel writer;
    AddResults(writer, {"alpha", "beta"});
    Compound stored;
    ASSERT_EQ(writer.WriteModelData(stored, 0), 0);
    std::string list;
    // The list bytes are cut up in the loop below, while the whole compound is kept and copied at
    // the end for the test of the index.
    ASSERT_EQ(stored.GetChunkData(MakeFourCC("pEsC"), list), 0);

    // Cut at every offset: always an error, never more results than were stored.
    for (std::size_t cut = 0; cut < list.size(); ++cut) {
        TestSimpleModel model;
        Compound compound;
        // With cut at 0 the chunk exists but is empty, and that has to be an error as well, not
        // the same as having no list.
        compound.SetChunkData(MakeFourCC("pEsC"), list.substr(0, cut));
        EXPECT_NE(model.ReadModelData(compound, 0), 0) << cut;
        // Results read before the cut may stay in the model, so the bound is the two stored ones
        // and not zero.
        EXPECT_LE(model.GetCalculationResults().Count(), 2u);
    }

    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"negative count", Bytes([](HVWStorageRecord& r) {
             // The header carries 0 here and in the next case, so the count is what must be turned
             // down. The third case is the reverse: a harmless count of 0 under a header of 1.
             WriteStorageHeader(r, 0);
             WriteLong(-1, r);
         })},
        {"count beyond the bytes", Bytes([](HVWStorageRecord& r) {
             WriteStorageHeader(r, 0);
             // The largest positive 32-bit count with no entry behind it: the read must fail on
             // the missing bytes and leave the list empty.
             WriteLong(0x7FFFFFFF, r);
         })},
        {"unknown version", Bytes([](HVWStorageRecord& r) {
             WriteStorageHeader(r, 1);
             WriteLong(0, r);
         })},
    };
    for (const Case& c : cases) {
        TestSimpleModel model;
        Compound compound;
        compound.SetChunkData(MakeFourCC("pEsC"), c.bytes);
        EXPECT_NE(model.ReadModelData(compound, 0), 0) << c.name;
        EXPECT_TRUE(model.GetCalculationResults().Empty()) << c.name;
    }

    // A current index outside the list leaves none chosen.
    TestSimpleModel model;
    Compound compound = stored;
    // The list itself is intact with indices 0 and 1, so the read succeeds and only the 7 is
    // ignored.
    compound.SetChunkData(MakeFourCC("pWs#"), Bytes([](HVWStorageRecord& r) { WriteLong(7, r); }));
    EXPECT_EQ(model.ReadModelData(compound, 0), 0);
    EXPECT_EQ(model.GetCalculationResults().GetCurrentIndex(), -1);
}

TEST_F(SimpleModelTest, DamagedOlderChunksFailCleanly) {
    struct Case {
        const char* name;
        std::uint32_t tag;
        std::string bytes;
    };
    // Each entry sets one optional chunk on top of a complete older set, so the wave function
    // itself can be read in every case.
    const Case cases[] = {
        {"keyword length beyond the chunk", MakeFourCC("comm"), Bytes([](HVWStorageRecord& r) {
             // Claims 1000 characters where three follow.
             WriteLong(1000, r);
             WriteStringBytes(r, "PM3");
         })},
        {"negative keyword length", MakeFourCC("comm"), Bytes([](HVWStorageRecord& r) { WriteLong(-4, r); })},
        {"truncated keyword length", MakeFourCC("comm"), std::string("\x01\x00", 2)},
        {"coordinates for one atom of two", MakeFourCC("pAtC"), Bytes([](HVWStorageRecord& r) {
             // One atom's worth of values, while the wave function has two atoms and needs six.
             for (double v : {1.0, 2.0, 3.0})
                 WriteDouble(v, r);
         })},
    };
    for (const Case& c : cases) {
        TestSimpleModel model;
        Compound compound;
        AddOlderChunks(compound);
        compound.SetChunkData(c.tag, c.bytes);
        EXPECT_NE(model.ImportSemiEmpiricalResult(compound, "x", 0), 0) << c.name;
        // The result stays in the list although the import reports an error. What must not stay is
        // a partly read set of positions.
        ASSERT_EQ(model.GetCalculationResults().Count(), 1u) << c.name;
        EXPECT_FALSE(model.GetCalculationResults().GetCurrent()->HasAtomPositions()) << c.name;
    }
}

TEST_F(SimpleModelTest, ClearingTheModelRemovesTheResultsAndShowingAtomsMarksSurfaces) {
    TestSimpleModel model;
    model.Build({"C", "O"}, {{0, 1}});
    AddResults(model, {"one", "two"});
    model.SetCurrentCalculationResult(0);
    int invalidated = 0;
    // Built at full size in one step, so the addresses taken below remain valid. All four copies
    // share the one counter.
    std::vector<CountingSurface> counting(4, CountingSurface(&invalidated));
    for (std::size_t k = 0; k < 4; ++k)
        model.GetCalculationResults().At(0)->surfaces[k] = &counting[k];
    // Gives ShowAllAtoms something to change. The atom is expected to go back to following its
    // parent, not to be forced to kShown.
    model.GetAtom(1)->GetDisplayProperties().visibility = ModelDisplayProperties::kHidden;
    model.ShowAllAtoms();
    EXPECT_EQ(invalidated, 4);
    EXPECT_EQ(model.GetAtom(1)->GetDisplayProperties().visibility, ModelDisplayProperties::kAsParent);

    // Runs while counting still exists, so no result is left pointing at destroyed surfaces when
    // the model, declared earlier, is destroyed after them.
    EXPECT_EQ(model.ClearAll(), 0);
    EXPECT_EQ(model.GetNumAtoms(), 0);
    EXPECT_TRUE(model.GetCalculationResults().Empty());
    EXPECT_EQ(model.GetCalculationResults().GetCurrentIndex(), -1);
}

} // namespace
