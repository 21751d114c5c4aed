// The MOPAC graph filter from the filter list: the text form and the binary form converted to it, the five
// wave-function chunks, and damaged or hostile files.
#include <gtest/gtest.h>

#include <cstring>

#include "fileio/filters/GPTFilter.h"
#include "model/records/ESCalcResults.h"
#include "platform/FourCC.h"
#include "platform/RealMatrix.h"
#include "tests/fileio/RecordFilterSupport.h"

namespace {

class GPTFilterTest : public recordtest::RecordFilterTest {
protected:
    void SetUp() override {
        RecordFilterTest::SetUp();
        gpt = &Filter("GPTFilter");
    }
    HVWFilter* gpt = nullptr;
};

std::string GraphSample(const char* name) {
    return fileiotest::ReadFile(fileiotest::DataPath(std::string("fileio/records/") + name));
}

// The chunks of a record as the wave function reads them.
void ExpectHydrogenChunks(const ModelFileRecord& r) {
    ASSERT_EQ(r.compound.CountChunks(), 5u);
    HVWMemIO io;
    ASSERT_EQ(r.compound.GetChunkIO(MakeFourCC("pEgV"), io), 0);
    RealMatrix vectors;
    ASSERT_EQ(vectors.Read(*io.GetStorage()), 0);
    EXPECT_EQ(vectors.rows, 2);
    EXPECT_EQ(vectors.values, (std::vector<double>{0.7071, 0.7071, 0.7071, -0.7071}));
    HVWMemIO zetas;
    ASSERT_EQ(r.compound.GetChunkIO(MakeFourCC("pZta"), zetas), 0);
    HVWPointList points;
    ASSERT_EQ(ReadPointArray(points, *zetas.GetStorage()), 0);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_DOUBLE_EQ(points[1].x, 1.2);
    HVWMemIO electrons;
    ASSERT_EQ(r.compound.GetChunkIO(MakeFourCC("p#- "), electrons), 0);
    std::int32_t count = 0;
    ASSERT_EQ(ReadLong(count, *electrons.GetStorage()), 0);
    EXPECT_EQ(count, 2);
}

TEST_F(GPTFilterTest, TextAndBinaryFormsGiveTheSameRecord) {
    ModelFileRecord text;
    ASSERT_EQ(ReadText(*gpt, GraphSample("hydrogen.gpt"), text), 0) << Error();
    EXPECT_EQ(text.symbols, (std::vector<std::string>{"H", "H"}));
    EXPECT_DOUBLE_EQ(text.positions[1].x, 0.74);
    EXPECT_TRUE(text.bondByProximity);
    ExpectHydrogenChunks(text);
    // The binary form: the exponent lines of its converted text begin with the element of the atomic number.
    const std::string binary = GraphSample("hydrogen_binary.gpt");
    HVWMemIO io;
    io.BeginRead(binary);
    std::string converted;
    ASSERT_TRUE(ConvertBinaryGraphToText(*io.GetStorage(), converted));
    EXPECT_NE(converted.find("\nH 1.2 0 0 1\n"), std::string::npos) << converted;
    ModelFileRecord fromBinary;
    ASSERT_EQ(ReadText(*gpt, binary, fromBinary), 0) << Error();
    EXPECT_EQ(fromBinary.symbols, text.symbols);
    ExpectHydrogenChunks(fromBinary);
    // Through the product's open: the two atoms, and the chunks become the model's calculation result with
    // its wave function.
    HVWDocument* document = Open(*gpt, binary);
    ASSERT_TRUE(document) << Error();
    EXPECT_EQ(Model(document).GetNumAtoms(), 2);
    ASSERT_EQ(Model(document).GetCalculationResults().Count(), 1u);
    EXPECT_NE(Model(document).GetCalculationResults().GetCurrent()->waveFunction, nullptr);

    // An element word with a charge; the element from the atomic number.
    std::string charged = GraphSample("hydrogen.gpt");
    charged.replace(charged.find("H 1.2"), 5, "N+1 1.2");
    ModelFileRecord n;
    ASSERT_EQ(ReadText(*gpt, charged, n), 0) << Error();
    EXPECT_EQ(n.charges[0], 1);
    EXPECT_EQ(n.symbols[0], "H");
    // A blank line in the eigenvectors leaves that value 0 and shifts nothing.
    std::string blank = GraphSample("hydrogen.gpt");
    blank.replace(blank.find(" 0.7071\n -0.7071"), 8, "\n");
    ModelFileRecord b;
    ASSERT_EQ(ReadText(*gpt, blank, b), 0) << Error();
    HVWMemIO vio;
    ASSERT_EQ(b.compound.GetChunkIO(MakeFourCC("pEgV"), vio), 0);
    RealMatrix v;
    ASSERT_EQ(v.Read(*vio.GetStorage()), 0);
    EXPECT_EQ(v.values, (std::vector<double>{0.7071, 0.7071, 0, -0.7071}));
}

TEST_F(GPTFilterTest, DamagedAndHostileFiles) {
    const std::string body = GraphSample("hydrogen.gpt").substr(GraphSample("hydrogen.gpt").find('\n'));
    const struct {
        std::string text;
        const char* error;
    } cases[] = {
        {" 0 3 4\n", "the number of atoms cannot be read because it is less than 1"},
        {" 2 -1 4\n", "the number of orbitals cannot be read because it is less than 0"},
        {" 2 3 x\n", "the number of electrons cannot be read because it is not an integer"},
        {" 2 10000 2" + body, "because of insufficient memory"},
        {" 2 2 2\n 0 0\n" + std::string(40, '\n'),
         "the z coordinate of atom 0 cannot be read because the line ends"},
        {" 2 2 2" + body.substr(0, body.find("H 1.2")) + "H 1.2 0 0 200000\n",
         "the atom type text number of atom 0"},
        {" 2 2 2" + body.substr(0, body.rfind(" 0.4")),
         "the text of overlaps cannot be read because the file ends"},
    };
    for (const auto& c : cases) {
        ModelFileRecord r;
        EXPECT_NE(ReadText(*gpt, c.text, r), 0) << c.text;
        EXPECT_NE(Error().find(c.error), std::string::npos) << c.text << ": " << Error();
    }
    // Binary files whose markers disagree, or that announce 20000 atoms, are read as text (and fail there).
    std::string bad = GraphSample("hydrogen_binary.gpt");
    bad[bad.size() - 1] ^= 1;
    std::string huge = GraphSample("hydrogen_binary.gpt");
    const std::int32_t atoms = 20000;
    std::memcpy(&huge[4], &atoms, 4);
    for (const std::string& bytes : {bad, huge}) {
        HVWMemIO io;
        io.BeginRead(bytes);
        std::string converted;
        EXPECT_FALSE(ConvertBinaryGraphToText(*io.GetStorage(), converted));
        ModelFileRecord r;
        EXPECT_NE(ReadText(*gpt, bytes, r), 0);
    }
    recordtest::EveryCutReadsOrFails(
        *gpt, GraphSample("hydrogen.gpt"),
        [](const ModelFileRecord& r, std::size_t cut) { EXPECT_EQ(r.compound.CountChunks(), 5u) << cut; });
}

} // namespace
