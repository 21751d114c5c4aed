// Structure texts of hostile size: a V3000 table with tens of thousands of collection lines, an SMD file
// with thousands of structures and a SMILES chain of marked cumulated centres are read within a generous
// limit and give the results their parts give; InChI texts of megabyte layers are refused at once.
// Each read runs in a child process that is ended when it passes the limit; the SMD read is also held to
// a bound on the memory it asks for, which grows with the text.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <new>
#include <sstream>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "MDLTestSupport.h"
#include "exchange/base/TextLineEnd.h"
#include "exchange/drawing/PLXDocument.h"
#include "formats/linear/SMILESParser.h"
#include "formats/text/CTText.h"
#include "formats/text/InChI.h"
#include "tests/support/Budget.h"
#include "tests/support/SmdSample.h"

// Every byte asked of operator new in this program, so that a test can bound what a step allocates.
namespace {
std::atomic<std::size_t> gAllocatedBytes{0};
}

// Every plain, array and nothrow form is replaced, so that no block is ever freed by a form that did not
// allocate it (a sanitizer's own operator new would otherwise meet this free()).
namespace {
void* CountedAllocation(std::size_t size) noexcept {
    gAllocatedBytes += size;
    return std::malloc(size ? size : 1);
}
} // namespace

void* operator new(std::size_t size) {
    if (void* block = CountedAllocation(size)) return block;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* block = CountedAllocation(size)) return block;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocation(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return CountedAllocation(size);
}
void operator delete(void* block) noexcept {
    std::free(block);
}
void operator delete[](void* block) noexcept {
    std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    std::free(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}
void operator delete[](void* block, const std::nothrow_t&) noexcept {
    std::free(block);
}

namespace {
// Whether `work` returns true in a child process within `seconds` of processor time (the limit grows under
// the sanitizers, as their checks slow every step alike), whatever else the machine is doing.
bool FinishesWithin(double seconds, const std::function<bool()>& work) {
    return testsupport::RunWithin({0, static_cast<unsigned>(seconds)}, work) == "ok";
}

constexpr double kLimitSeconds = 20.0;

// A V3000 molfile of two atoms whose collection block has `lines` lines naming `names` collections in
// turn: line i names collection i % names with atom 1 in the first round of names, atom 2 in the second.
std::string CollectionsText(int lines, int names) {
    std::string text =
        "name\n  test\n\n  0  0  0     0  0              0 V3000\nM  V30 BEGIN CTAB\n"
        "M  V30 COUNTS 2 1 0 0 0\nM  V30 BEGIN ATOM\nM  V30 1 C 0 0 0 0\nM  V30 2 C 1.5 0 0 0\n"
        "M  V30 END ATOM\nM  V30 BEGIN BOND\nM  V30 1 1 1 2\nM  V30 END BOND\n"
        "M  V30 BEGIN COLLECTION\n";
    for (int i = 0; i < lines; ++i)
        text += "M  V30 S" + std::to_string(i % names + 1) + " ATOMS=(1 " +
                std::to_string(i / names % 2 + 1) + ")\n";
    return text + "M  V30 END COLLECTION\nM  V30 END CTAB\nM  END\n";
}

bool CollectionsRead(const std::string& text, int lines, int names) {
    const MDLMolFile file = ReadMolText(text);
    if (file.m_collections.size() != std::size_t(names)) return false;
    const std::set<std::int32_t> atoms =
        lines > names ? std::set<std::int32_t>{1, 2} : std::set<std::int32_t>{1};
    for (std::size_t i = 0; i < file.m_collections.size(); ++i)
        if (file.m_collections[i].m_name != "S" + std::to_string(i + 1) ||
            file.m_collections[i].m_atomSet != atoms)
            return false;
    return true;
}

TEST(StructureTextBounds, ManyV3000Collections) {
    // Lines of one name join in one collection, however many names there are.
    EXPECT_TRUE(CollectionsRead(CollectionsText(6, 3), 6, 3));
    EXPECT_TRUE(CollectionsRead(CollectionsText(40000, 20000), 40000, 20000));
    // Each line a collection of its own: about 5 MB.
    const int lines = 200000;
    const std::string text = CollectionsText(lines, lines);
    EXPECT_GT(text.size(), 5000000u);
    EXPECT_TRUE(FinishesWithin(kLimitSeconds, [&] { return CollectionsRead(text, lines, lines); }));
}

using smdsample::SMDText;

bool SMDRead(const std::string& text, int structures) {
    std::istringstream in(text);
    const CTTextReader record(in, CTTextReader::kSMD, '\n');
    if (record.m_atoms.size() != std::size_t(2 * structures) ||
        record.m_bonds.size() != std::size_t(structures))
        return false;
    for (std::size_t a = 0; a < record.m_atoms.size(); ++a)
        if (record.m_atoms[a].m_number != std::int32_t(a + 1) ||
            std::abs(record.m_atoms[a].m_x - a / 1000.0) > 1e-9 ||
            record.m_atoms[a].m_symbol != (a % 2 ? "O" : "C"))
            return false;
    for (std::size_t b = 0; b < record.m_bonds.size(); ++b)
        if (record.m_bonds[b].m_atom1 != std::int32_t(2 * b + 1) ||
            record.m_bonds[b].m_atom2 != std::int32_t(2 * b + 2))
            return false;
    return true;
}

TEST(StructureTextBounds, ManySMDStructures) {
    EXPECT_TRUE(SMDRead(SMDText(3), 3));
    const int structures = 4999; // the most the atom limit of 10000 lets through
    const std::string text = SMDText(structures);
    EXPECT_TRUE(FinishesWithin(kLimitSeconds, [&] { return SMDRead(text, structures); }));
    // The records grow with the text: the memory asked for stays a small multiple of the text's size.
    const std::size_t before = gAllocatedBytes;
    EXPECT_TRUE(SMDRead(text, structures));
    EXPECT_LT(gAllocatedBytes - before, 32 * text.size());
}
TEST(StructureTextBounds, LongChainOfMarkedCumulatedCentres) {
    // "FC=[C@]=[C@]=...=CCl": every centre's ligands are the bonds at the chain's two ends, each end's
    // implicit hydrogen as -1 (after the atom each end is written after), the far pair turned by "@".
    // About 300 KB.
    const int centres = 50000;
    std::string text = "FC";
    for (int i = 0; i < centres; ++i)
        text += "=[C@]";
    text += "=CCl";
    EXPECT_TRUE(FinishesWithin(kLimitSeconds, [&] {
        SMILESParser graph(text);
        const std::vector<int> ends{0, -1, static_cast<int>(graph.m_bonds.size()) - 1, -1};
        for (int i = 2; i < centres + 2; i += 997)
            if (graph.m_atoms[static_cast<std::size_t>(i)].m_stereoLigands != ends) return false;
        return true;
    }));
}

TEST(StructureTextBounds, LongInChILayersAreRefusedWithTheirReason) {
    // A 1.25 MB connection layer and an 887 KB isotope layer: the library would take many seconds on them.
    std::string connections = "InChI=1S/C200000H400002/c1-2";
    for (int i = 3; connections.size() < 1250000; ++i)
        connections += "-" + std::to_string(i);
    std::string isotopes = "InChI=1S/CH4/h1H4/i1+1";
    while (isotopes.size() < 887000)
        isotopes += ",1+1";
    for (const std::string* text : {&connections, &isotopes}) {
        EXPECT_TRUE(FinishesWithin(kLimitSeconds, [&] {
            std::string reason;
            std::unique_ptr<PLXDocument> document(InChIToPLXDocument(*text, &reason));
            return !document && reason.find("longer than the 65536 bytes read") != std::string::npos &&
                   InChIKeyFromInChI(*text).empty();
        }));
    }
}
} // namespace
