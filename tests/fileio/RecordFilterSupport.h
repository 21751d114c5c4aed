// Shared pieces of the tests of the record-based text filters: the filter list with the typing and
// perception the product installs, reading text into a record or a document, writing a document back,
// models compared by their atoms and bonds, and the peer tools (Open Babel) run on text.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "compat/text/Text.h"
#include "fileio/FilterReadWrite.h"
#include "fileio/HVWFilter.h"
#include "forcefield/library/SubstructureTable.h"
#include "forcefield/perception/PerceptionInstall.h"
#include "forcefield/typing/ModelAtomTyping.h"
#include "hvutil/PeriodicTable.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/PartModel.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/records/ModelFileRecord.h"
#include "parameters/ParameterSet.h"
#include "platform/ErrorCodes.h"
#include "platform/FileIO.h"
#include "platform/TextLineReader.h"
#include "tests/fileio/FileioTestSupport.h"
#include "tests/support/BuildFolders.h"
#include "tests/support/ScratchRegistry.h"

namespace recordtest {

// A model as element, position and bond lists, independent of atom order: atoms "symbol x y z" rounded to
// `decimals`, bonds "symbol-symbol:order" of the sorted atom texts, both sorted.
struct Structure {
    std::vector<std::string> atoms;
    std::vector<std::string> bonds;
    bool operator==(const Structure&) const = default;
};

inline std::string AtomText(const std::string& symbol, double x, double y, double z, int decimals) {
    char buffer[128];
    auto clean = [](double v) { return std::fabs(v) < 1e-9 ? 0.0 : v; };
    std::snprintf(buffer, sizeof buffer, "%s %.*f %.*f %.*f", symbol.c_str(), decimals, clean(x), decimals,
                  clean(y), decimals, clean(z));
    return buffer;
}

// The structure of a model; `orders` false leaves bond orders out (formats without them).
inline Structure Take(const ViewableModel& model, int decimals, bool orders = true) {
    Structure s;
    std::vector<std::string> texts;
    for (const Atom* a : model.GetAtoms())
        texts.push_back(AtomText(a->GetSymbol(), a->GetXYZ().x, a->GetXYZ().y, a->GetXYZ().z, decimals));
    for (const Bond* b : model.GetBonds()) {
        std::string u = texts[static_cast<std::size_t>(b->GetFirstAtom()->GetIndex())];
        std::string v = texts[static_cast<std::size_t>(b->GetSecondAtom()->GetIndex())];
        if (v < u) std::swap(u, v);
        s.bonds.push_back(u + "|" + v + (orders ? ":" + std::to_string(b->GetOrder()) : ""));
    }
    s.atoms = texts;
    std::sort(s.atoms.begin(), s.atoms.end());
    std::sort(s.bonds.begin(), s.bonds.end());
    return s;
}

// Runs Open Babel on the text: `from` and `to` are its format names; false (the caller skips) without the
// program. The text is given as a file (Open Babel's Mol2 reader does not take CR LF text from its input).
inline bool Babel(const std::string& from, const std::string& to, const std::string& input,
                  std::string& output, const std::string& options = "") {
    if (std::system("command -v obabel >/dev/null 2>&1") != 0) return false;
    char path[] = "/tmp/veranth-babel-XXXXXX";
    const int fd = ::mkstemp(path);
    if (fd < 0) return false;
    const bool written = ::write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size());
    ::close(fd);
    const bool ran = written && fileiotest::RunPeer(
                                    "obabel -i" + from + " " + path + " -o" + to + " " + options, "", output);
    ::unlink(path);
    return ran;
}

// A molecule as a V2000 molfile gives it (the reference of the peer checks).
struct Molecule {
    std::vector<std::string> symbols;
    std::vector<Point3D> positions;
    std::vector<int> charges;
    struct BondEntry {
        int a, b, order; // 0-based atoms
    };
    std::vector<BondEntry> bonds;
};

// The first molfile of the text (V2000 atom and bond blocks, "M  CHG" lines).
inline Molecule ParseMolfile(const std::string& text) {
    Molecule m;
    std::istringstream in(text);
    std::string line;
    for (int k = 0; k < 3; ++k)
        std::getline(in, line);
    std::getline(in, line);
    const int atoms = std::atoi(line.substr(0, 3).c_str()), bonds = std::atoi(line.substr(3, 3).c_str());
    for (int i = 0; i < atoms && std::getline(in, line); ++i) {
        std::istringstream words(line);
        Point3D p;
        std::string symbol;
        words >> p.x >> p.y >> p.z >> symbol;
        m.symbols.push_back(symbol);
        m.positions.push_back(p);
        m.charges.push_back(0);
    }
    for (int b = 0; b < bonds && std::getline(in, line); ++b)
        m.bonds.push_back({std::atoi(line.substr(0, 3).c_str()) - 1, std::atoi(line.substr(3, 3).c_str()) - 1,
                           std::atoi(line.substr(6, 3).c_str())});
    while (std::getline(in, line) && line.rfind("M  END", 0) != 0) {
        if (line.rfind("M  CHG", 0) != 0) continue;
        std::istringstream words(line.substr(6));
        int n = 0;
        words >> n;
        for (int k = 0; k < n; ++k) {
            int atom = 0, charge = 0;
            words >> atom >> charge;
            if (atom >= 1 && atom <= atoms) m.charges[static_cast<std::size_t>(atom - 1)] = charge;
        }
    }
    return m;
}

// The first `count` records of an SD file.
inline std::vector<std::string> SdRecords(const std::string& path, std::size_t count) {
    std::vector<std::string> out;
    const std::string text = fileiotest::ReadFile(path);
    std::size_t at = 0;
    while (out.size() < count && at < text.size()) {
        const std::size_t end = text.find("$$$$", at);
        if (end == std::string::npos) break;
        out.push_back(text.substr(at, end - at));
        at = text.find('\n', end);
        at = at == std::string::npos ? text.size() : at + 1;
    }
    return out;
}

const char* const kPubchemSet = "/usr/share/RDKit/Projects/DbCLI/testData/pubchem.200.sdf";
const char* const kCdk2Set = "/usr/share/RDKit/Contrib/Fastcluster/testdata/cdk2.sdf";

// The peer sample of the record filters' tests: the first four molecules of the pubchem set and the first
// three of cdk2.
inline std::vector<std::string> PeerSampleRecords() {
    std::vector<std::string> records = SdRecords(kPubchemSet, 4);
    const std::vector<std::string> cdk2 = SdRecords(kCdk2Set, 3);
    records.insert(records.end(), cdk2.begin(), cdk2.end());
    return records;
}

// A model made from the molecule through a file record, as a reader would make it: atoms, positions,
// charges and bonds with their orders.
inline ErrCode ModelFromMolecule(ViewableModel& model, const Molecule& m) {
    ModelFileRecord r;
    r.atomCount = static_cast<std::int32_t>(m.symbols.size());
    r.symbols = m.symbols;
    r.positions = m.positions;
    for (int q : m.charges)
        r.charges.push_back(q);
    r.chargesAreFormal = 1;
    for (const Molecule::BondEntry& b : m.bonds) {
        r.bondAtoms1.push_back(b.a);
        r.bondAtoms2.push_back(b.b);
        r.bondOrders.push_back(static_cast<std::uint8_t>(b.order == 4 ? 5 : b.order));
    }
    r.bondCount = static_cast<std::int32_t>(m.bonds.size());
    BuildingOptions options = model.GetBuildingOptions();
    options.autoRectify = 0;
    return BuildModelFromRecord(model, options, r);
}

// The differences between a model (or a molecule) and the reference, atom by atom in order: symbols and
// positions within `tolerance`; with `distancesOnly` the positions are compared through all interatomic
// distances (placement free, as a z-matrix gives it). Empty when they agree.
inline std::string CompareAtoms(const Molecule& reference, const std::vector<std::string>& symbols,
                                const std::vector<Point3D>& positions, double tolerance,
                                bool distancesOnly = false) {
    std::ostringstream out;
    if (symbols.size() != reference.symbols.size()) {
        out << symbols.size() << " atoms for " << reference.symbols.size();
        return out.str();
    }
    auto distance = [](const Point3D& a, const Point3D& b) {
        return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
    };
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        if (symbols[i] != reference.symbols[i])
            out << "atom " << i + 1 << " " << symbols[i] << " for " << reference.symbols[i] << "; ";
        if (!distancesOnly && distance(positions[i], reference.positions[i]) > tolerance)
            out << "atom " << i + 1 << " moved " << distance(positions[i], reference.positions[i]) << "; ";
        if (distancesOnly)
            for (std::size_t j = 0; j < i; ++j) {
                const double d = distance(positions[i], positions[j]),
                             e = distance(reference.positions[i], reference.positions[j]);
                if (std::fabs(d - e) > tolerance) {
                    out << "distance " << j + 1 << "-" << i + 1 << " " << d << " for " << e << "; ";
                    break;
                }
            }
    }
    return out.str();
}

inline std::string CompareAtoms(const Molecule& reference, const ViewableModel& model, double tolerance,
                                bool distancesOnly = false) {
    std::vector<std::string> symbols;
    std::vector<Point3D> positions;
    for (const Atom* a : model.GetAtoms()) {
        symbols.push_back(a->GetSymbol());
        positions.push_back(a->GetXYZ());
    }
    return CompareAtoms(reference, symbols, positions, tolerance, distancesOnly);
}

// The bonds as sorted "a-b:order" texts (orders 1, 2, 3; aromatic and delocalised bonds as "a" unless
// `kekule` keeps what is given).
inline std::vector<std::string> BondTexts(const std::vector<Molecule::BondEntry>& bonds, bool withOrders) {
    std::vector<std::string> out;
    for (const Molecule::BondEntry& b : bonds)
        out.push_back(std::to_string(std::min(b.a, b.b) + 1) + "-" + std::to_string(std::max(b.a, b.b) + 1) +
                      (withOrders ? ":" + std::to_string(b.order) : ""));
    std::sort(out.begin(), out.end());
    return out;
}

inline std::vector<Molecule::BondEntry> ModelBonds(const ViewableModel& model) {
    std::vector<Molecule::BondEntry> out;
    for (const Bond* b : model.GetBonds())
        out.push_back({b->GetFirstAtom()->GetIndex(), b->GetSecondAtom()->GetIndex(), b->GetOrder()});
    return out;
}

// The scratch registry folder (dir_) also takes the files a test writes.
class RecordFilterTest : public ScratchRegistryTest {
public:
    static ErrCode ReadText(HVWFilter& filter, const std::string& text, ModelFileRecord& record) {
        HVWMemIO io;
        io.BeginRead(text);
        io.GetStorage()->name = "test";
        ResetTextLineReader();
        return filter.ReadRecord(record, *io.GetStorage());
    }

protected:
    void SetUp() override {
        ScratchRegistryTest::SetUp();
        // The tables and hooks of the product's start-up: elements, atom types, perception and typing.
        CqvParamters::Initialize(testsupport::DataFolder(), true, CreateVrtParameters);
        InstallModelPerception();
        InstallModelAtomTyping();
        ASSERT_EQ(InitFilterModule(), 0);
        hv::gPeriodicTable->EnsureLoaded();
    }
    void TearDown() override {
        for (HVWDocument* d : documents_) {
            d->Close();
            delete d;
        }
        ShutdownFilterModule();
        DestroyParameterSet();
        ScratchRegistryTest::TearDown();
    }

    // The filter of the list whose class name is `className`.
    HVWFilter& Filter(const std::string& className) {
        for (HVWFilter* f : *GetFilterList())
            if (className == f->GetClassName()) return *f;
        ADD_FAILURE() << "no filter " << className;
        return *GetFilterList()->front();
    }
    template <class F> F& FilterAs(const std::string& className) {
        F* f = dynamic_cast<F*>(&Filter(className));
        EXPECT_NE(f, nullptr) << className << " is not of the expected class";
        return *f;
    }

    // A new document read from the bytes as the control opens a file of that name; null when the read fails
    // (the stored error says why).
    HVWDocument* Open(HVWFilter& filter, const std::string& bytes, const std::string& name = "test") {
        auto* document = new HVWDocument();
        documents_.push_back(document);
        if (fileiotest::OpenBytes(filter, *document, bytes, name) != 0) return nullptr;
        return document;
    }
    static ViewableModel& Model(HVWDocument* document) { return *document->GetModelHolder().model; }
    // The document written by the filter as GetData writes it; empty with a test failure on an error.
    static std::string Write(HVWFilter& filter, HVWDocument* document) {
        std::string bytes;
        const ErrCode err = WriteDocumentToString(*document, filter, bytes);
        EXPECT_EQ(err, 0) << GetStoredError().text;
        return bytes;
    }
    // The stored message, with the blank that the reason texts' leading blank doubles after "because" single.
    static std::string Error() {
        std::string text = GetStoredError().text;
        for (std::size_t at = text.find("because  "); at != std::string::npos;
             at = text.find("because  ", at))
            text.erase(at + 7, 1);
        return text;
    }

    // The peer sample both ways through Open Babel's `format`: its text of each molecule read by the filter,
    // and the filter's text of the molecule (built from the molfile) read by Open Babel, each with the
    // molecule's atoms within `tolerance` (`distancesOnly`: by interatomic distances, for z-matrices) and,
    // with `bonds`, its bonds. `theirs` false leaves out the first direction (formats Open Babel only
    // reads). False, with nothing checked, without Open Babel.
    bool PeerBothWays(HVWFilter& filter, const std::string& format, double tolerance, bool bonds,
                      bool theirs = true, bool distancesOnly = false) {
        std::string probe;
        if (!Babel("smi", "sdf", "C\n", probe)) return false;
        for (const std::string& molfile : PeerSampleRecords()) {
            const Molecule reference = ParseMolfile(molfile);
            if (theirs) {
                std::string text;
                EXPECT_TRUE(Babel("sdf", format, molfile + "$$$$\n", text)) << format;
                ModelFileRecord r;
                EXPECT_EQ(ReadText(filter, text, r), 0) << GetStoredError().text << "\n" << text;
                if (r.zMatrix.empty()) {
                    EXPECT_EQ(CompareAtoms(reference, r.symbols, r.positions, tolerance, distancesOnly), "")
                        << text;
                }
                std::vector<Molecule::BondEntry> read;
                for (std::int32_t b = 0; b < r.bondCount; ++b)
                    read.push_back({r.bondAtoms1[b], r.bondAtoms2[b], 0});
                if (bonds) EXPECT_EQ(BondTexts(read, false), BondTexts(reference.bonds, false)) << text;
            }
            auto* document = new HVWDocument();
            documents_.push_back(document);
            EXPECT_EQ(NewPartModelForView(document), 0);
            EXPECT_EQ(ModelFromMolecule(Model(document), reference), 0) << GetStoredError().text;
            const std::string written = Write(filter, document);
            std::string back;
            EXPECT_TRUE(Babel(format, "sdf", written, back)) << written;
            const Molecule read = ParseMolfile(back);
            EXPECT_EQ(CompareAtoms(reference, read.symbols, read.positions, tolerance, distancesOnly), "")
                << written;
            if (bonds) EXPECT_EQ(BondTexts(read.bonds, false), BondTexts(reference.bonds, false)) << written;
        }
        return true;
    }

    std::vector<HVWDocument*> documents_;
};

// Every cut of the text at a line end or inside a line either reads (then `check` may look at the record)
// or fails with a stored message that names a line, an atom, a bond or the end of the data.
template <class Check> void EveryCutReadsOrFails(HVWFilter& filter, const std::string& text, Check check) {
    for (std::size_t cut = 0; cut < text.size(); ++cut) {
        ModelFileRecord record;
        const ErrCode err = RecordFilterTest::ReadText(filter, text.substr(0, cut), record);
        if (err == 0) {
            check(record, cut);
            continue;
        }
        const std::string message = GetStoredError().text;
        if (err == kErrStored)
            EXPECT_TRUE(message.find("Line Number") != std::string::npos ||
                        message.find("atom") != std::string::npos ||
                        message.find("bond") != std::string::npos ||
                        message.find("variable") != std::string::npos)
                << "cut " << cut << ": " << message;
    }
}

} // namespace recordtest
