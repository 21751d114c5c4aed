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

#include "chemcore/mkCoreInstall.h"
#include "compat/text/Text.h"
#include "fileio/FilterReadWrite.h"
#include "fileio/HVWFilter.h"
#include "forcefield/perception/PerceptionInstall.h"
#include "forcefield/typing/ModelAtomTyping.h"
#include "hvutil/PeriodicTable.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/records/ModelFileRecord.h"
#include "platform/ErrorCodes.h"
#include "platform/FileIO.h"
#include "platform/TextLineReader.h"
#include "tests/fileio/FileioTestSupport.h"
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
    std::snprintf(buffer, sizeof buffer, "%s %.*f %.*f %.*f", symbol.c_str(), decimals, clean(x), decimals, clean(y),
                  decimals, clean(z));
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
        mkInstallCore();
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
        ScratchRegistryTest::TearDown();
    }

    // The filter of the list whose class name is `className`.
    HVWFilter& Filter(const std::string& className) {
        for (HVWFilter* f : *GetFilterList())
            if (className == f->GetClassName()) return *f;
        ADD_FAILURE() << "no filter " << className;
        return *GetFilterList()->front();
    }
    template <class F>
    F& FilterAs(const std::string& className) {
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
        for (std::size_t at = text.find("because  "); at != std::string::npos; at = text.find("because  ", at))
            text.erase(at + 7, 1);
        return text;
    }

    std::vector<HVWDocument*> documents_;
};

// Runs Open Babel on the text: `from` and `to` are its format names; false (the caller skips) without the
// program.
inline bool Babel(const std::string& from, const std::string& to, const std::string& input, std::string& output,
                  const std::string& options = "") {
    if (std::system("command -v obabel >/dev/null 2>&1") != 0) return false;
    return fileiotest::RunPeer("obabel -i" + from + " -o" + to + " " + options, input, output);
}

// Every cut of the text at a line end or inside a line either reads (then `check` may look at the record)
// or fails with a stored message that names a line, an atom, a bond or the end of the data.
template <class Check>
void EveryCutReadsOrFails(HVWFilter& filter, const std::string& text, Check check) {
    for (std::size_t cut = 0; cut < text.size(); ++cut) {
        ModelFileRecord record;
        const ErrCode err = RecordFilterTest::ReadText(filter, text.substr(0, cut), record);
        if (err == 0) {
            check(record, cut);
            continue;
        }
        const std::string message = GetStoredError().text;
        if (err == kErrStored)
            EXPECT_TRUE(message.find("Line Number") != std::string::npos || message.find("atom") != std::string::npos ||
                        message.find("bond") != std::string::npos)
                << "cut " << cut << ": " << message;
    }
}

} // namespace recordtest
