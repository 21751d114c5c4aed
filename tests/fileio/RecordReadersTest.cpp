// Every record-based reader of the chemistry-program formats, through the filter list: a sample reads the
// same with LF, CR and CR LF line ends and with its lines stretched to 255, 256 and 100,000 characters; and a
// damaged file opened into a model that already holds atoms leaves that model as it was.
#include <gtest/gtest.h>

#include "tests/fileio/RecordFilterSupport.h"

namespace {

// A table of cases, one for each filter class name, drives both tests, which look the filter up by
// that name in the list the fixture installs. The first test reads a sample straight into a record
// and uses its text summary as the reference for rewritten forms of the same sample. The second
// goes through a whole document, opening the refused text over a model that is already filled and
// comparing structures before and after.
struct ReaderSampleCase {
    const char* className;
    std::string sample;  // LF line ends
    std::string damaged; // a text the reader refuses
};

// Integer division rounds down, and the cut ignores line ends, so the text may stop in the middle
// of a line.
std::string FirstHalf(const std::string& text) {
    return text.substr(0, text.size() / 2);
}

std::string ReaderSample(const char* name) {
    std::string text = fileiotest::ReadFile(fileiotest::DataPath(std::string("fileio/records/") + name));
    std::string lf;
    // Dropping every CR keeps the samples to bare LF; otherwise turning LF into CR LF later would
    // give CR CR LF.
    for (char c : text)
        if (c != '\r') lf += c;
    return lf;
}

const std::vector<ReaderSampleCase>& ReaderCases() {
    // Declared ahead of the table because the table's last entry uses it. Both are function
    // statics, so the sample files are read once, on the first call.
    static const std::string fchk = fileiotest::ReadFile(fileiotest::DataPath("calc/water.fchk"));
    // The inline damaged texts each break one thing: Cart1 announces 4 atoms but lists 2, Gaussian
    // refers to atom 7 of 3, GAMESS and MOPAC have a word where a number belongs, and Mol2 bonds
    // atom 1 to itself.
    static const std::vector<ReaderSampleCase> cases = {
        {"Cart1Filter",
         "4\nC 1 0.0 0.0 0.0 3 2 3 4\nO 2 1.2 0.0 0.0 7 1\nH 3 -0.55 0.94 0.0 5 1\nH 4 -0.55 -0.94 0.0 5 1\n",
         "4\nC 1 0.0 0.0 0.0 3 2 3 4\nO 2 1.2 0.0 0.0 7 1\n"},
        {"GaussianFilter", "#P HF\n\nwater\n\n0 1\nO\nH 1 0.96\nH 1 0.96 2 104.5\n\n",
         "#P HF\n\nwater\n\n0 1\nO\nH 1 0.96\nH 1 0.96 7 104.5\n\n"},
        {"GamessFilter",
         " $DATA\nwater\nC1\nO 8.0 0.0 0.0 0.1178\nH 1.0 0.0 0.7555 -0.4712\nH 1.0 0.0 -0.7555 -0.4712\n "
         "$END\n",
         " $DATA\nwater\nC1\nO 8.0 0.0 x 0.1178\n $END\n"},
        {"MOPACFilter", "AM1\nwater\n\nO\nH 0.96 1 0 0 0 0 1 0 0\nH 0.96 1 104.5 1 0 0 1 2 0\n",
         "AM1\nwater\n\nO\nH 0.96 1 0 0 0 0 1 0 0\nH zz 1 104.5 1 0 0 1 2 0\n"},
        {"SYBYLMol2Filter",
         "@<TRIPOS>MOLECULE\nwater\n3 2\nSMALL\nNO_CHARGES\n\n@<TRIPOS>ATOM\n1 O 0 0 0.1178 O.3\n2 H 0 "
         "0.7555 -0.4712 H\n"
         "3 H 0 -0.7555 -0.4712 H\n@<TRIPOS>BOND\n1 1 2 1\n2 1 3 1\n",
         "@<TRIPOS>MOLECULE\nwater\n3 2\nSMALL\nNO_CHARGES\n\n@<TRIPOS>ATOM\n1 O 0 0 0.1178 O.3\n2 H 0 "
         "0.7555 -0.4712 H\n"
         "3 H 0 -0.7555 -0.4712 H\n@<TRIPOS>BOND\n1 1 1 1\n"},
        {"AlchemyFilter", ReaderSample("formaldehyde.alc"), FirstHalf(ReaderSample("formaldehyde.alc"))},
        {"CCDBFilter", ReaderSample("water.ccd"), FirstHalf(ReaderSample("water.ccd"))},
        {"SYBYLMolFilter", ReaderSample("formaldehyde.sml"), FirstHalf(ReaderSample("formaldehyde.sml"))},
        {"MacroModelFilter", ReaderSample("formaldehyde.mcm"), FirstHalf(ReaderSample("formaldehyde.mcm"))},
        {"TinkerFilter(19)", ReaderSample("formaldehyde.xyz"), FirstHalf(ReaderSample("formaldehyde.xyz"))},
        {"InternalFilter", ReaderSample("ethane_part.int"), "\n1\n1 2 1.5\n"},
        {"GPTFilter", ReaderSample("hydrogen.gpt"), FirstHalf(ReaderSample("hydrogen.gpt"))},
        {"CubeFilter", ReaderSample("water.cube"), FirstHalf(FirstHalf(ReaderSample("water.cube")))},
        {"FChkFilter", fchk,
         "t\nSP\nNumber of Atoms                            I                4\n" +
             fchk.substr(fchk.find("Atomic numbers"))},
    };
    return cases;
}

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class RecordReadersTest : public recordtest::RecordFilterTest {};

// A record as comparable text: atoms with positions and the bonds.
std::string RecordSummary(const ModelFileRecord& r) {
    // The stream keeps its default precision of six significant digits, so smaller differences
    // between positions do not show.
    std::ostringstream out;
    out << r.atomCount << " atoms:";
    for (std::size_t k = 0; k < r.symbols.size(); ++k)
        out << " " << r.symbols[k];
    for (const Point3D& p : r.positions)
        out << " (" << p.x << " " << p.y << " " << p.z << ")";
    out << "; " << r.bondCount << " bonds:";
    // A bond without a stored order prints as -1, so a record that lost its orders differs from
    // one that has them, and the order list is not read past its end.
    for (std::int32_t b = 0; b < r.bondCount; ++b)
        out << " " << r.bondAtoms1[b] << "-" << r.bondAtoms2[b] << ":"
            << (b < static_cast<std::int32_t>(r.bondOrders.size()) ? int(r.bondOrders[b]) : -1);
    return out.str();
}

TEST_F(RecordReadersTest, LineEndsAndLongLinesReadTheSame) {
    for (const ReaderSampleCase& c : ReaderCases()) {
        SCOPED_TRACE(c.className);
        HVWFilter& filter = Filter(c.className);
        ModelFileRecord lf;
        ASSERT_EQ(ReadText(filter, c.sample, lf), 0) << Error();
        // Without this, two empty records would compare equal and the checks below would prove
        // nothing.
        ASSERT_GT(lf.atomCount, 0);
        for (const std::string& eol : {std::string("\r\n"), std::string("\r")}) {
            std::string other;
            for (char ch : c.sample)
                other += ch == '\n' ? eol : std::string(1, ch);
            ModelFileRecord r;
            ASSERT_EQ(ReadText(filter, other, r), 0) << Error();
            EXPECT_EQ(RecordSummary(r), RecordSummary(lf))
                << "line ends " << (eol.size() == 2 ? "CR LF" : "CR");
        }
        // Blank lines stay empty, and a line already at or over the width gets no padding, since
        // the min keeps the unsigned subtraction from wrapping. A 10-character line at width 255
        // gains 245 blanks.
        for (std::size_t width : {255u, 256u, 100000u}) {
            std::string wide;
            std::istringstream in(c.sample);
            for (std::string line; std::getline(in, line);)
                wide += line + (line.empty() ? "" : std::string(width - std::min(width, line.size()), ' ')) +
                        "\n";
            ModelFileRecord r;
            ASSERT_EQ(ReadText(filter, wide, r), 0) << width << ": " << Error();
            EXPECT_EQ(RecordSummary(r), RecordSummary(lf)) << width;
        }
    }
}

TEST_F(RecordReadersTest, ADamagedFileLeavesTheModelAsItWas) {
    for (const ReaderSampleCase& c : ReaderCases()) {
        SCOPED_TRACE(c.className);
        HVWFilter& filter = Filter(c.className);
        // Each case gets its own document holding the four atoms of the first sample, so one
        // filter's result cannot affect the next. The fixture closes and deletes it in TearDown.
        HVWDocument* document = Open(Filter("Cart1Filter"), ReaderCases().front().sample);
        ASSERT_TRUE(document) << Error();
        const recordtest::Structure before = recordtest::Take(Model(document), 6);
        HVWMemIO io;
        io.BeginRead(c.damaged);
        io.GetStorage()->name = "damaged";
        EXPECT_NE(filter.OpenStream(*document, *io.GetStorage()), 0) << c.damaged;
        // Structures are sorted texts rounded to six decimals, so this checks atoms, positions,
        // bonds and orders but not the atom order.
        EXPECT_EQ(recordtest::Take(Model(document), 6), before) << c.damaged;
    }
}

} // namespace
