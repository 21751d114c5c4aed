// ISIS sketches that grow (n, 10n, 100n atoms in one chain): written from an exchange document in the binary
// and the text form, read back and converted into a document again. No peer reads or writes sketches (Open
// Babel and RDKit have no such format), so the figures stand alone: the time per thousand atoms should stay
// flat as the sketch grows.
#include <cstdio>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/drawing/PLXPage.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXFragment.h"
#include "exchange/structure/PLXNode.h"
#include "formats/sketch/MDLSketchObj.h"
#include "formats/sketch/PLXToSketch.h"
#include "formats/sketch/SketchToPLX.h"
#include "hvutil/PeriodicTable.h"

namespace {
std::unique_ptr<PLXDocument> Chain(int atoms) {
    auto document = std::make_unique<PLXDocument>(0);
    auto page = std::make_unique<PLXPage>(1);
    auto fragment = std::make_unique<PLXFragment>(2);
    std::uint32_t id = 3;
    PLXNode* previous = nullptr;
    for (int i = 0; i < atoms; ++i) {
        auto node = std::make_unique<PLXNode>(id++);
        node->element = i % 7 == 0 ? 8 : 6;
        node->SetPosition((i % 200) * 65536 * 10, (i / 200) * 65536 * 10);
        PLXNode* current = node.get();
        fragment->AddChild(std::move(node));
        if (previous) {
            auto bond = std::make_unique<PLXBond>(id++);
            bond->Connect(previous, current);
            fragment->AddChild(std::move(bond));
        }
        previous = current;
    }
    page->AddChild(std::move(fragment));
    document->AddChild(std::move(page));
    return document;
}
} // namespace

int main() {
    hv::gPeriodicTable->EnsureLoaded();
    const int base = 500;
    for (int kind : {kSketchLittleEndian, kSketchText}) {
        for (int atoms : {base, 10 * base, 100 * base}) {
            const std::unique_ptr<PLXDocument> document = Chain(atoms);
            std::string bytes;
            const double write = bench::BestOf(3, [&] { bytes = WriteSketchOfDocument(*document, kind); });
            std::size_t nodes = 0;
            const double read = bench::BestOf(3, [&] {
                const MDLSketchFile sketch(bytes);
                const std::unique_ptr<PLXDocument> again = SketchToPLXDocument(sketch);
                nodes = again->GetChildrenByTag(kPLXPageTag).first->second->children.size();
            });
            std::printf("sketch %s %6d atoms (%8zu bytes): write %.2f ms, read and convert %.2f ms; "
                        "per 1000 atoms %.3f / %.3f ms\n",
                        kind == kSketchText ? "text  " : "binary", atoms, bytes.size(), write * 1e3,
                        read * 1e3, write * 1e6 / atoms, read * 1e6 / atoms);
            if (nodes == 0) return 1;
        }
    }
    return 0;
}
