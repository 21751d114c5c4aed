// Reading and writing an XML model document of 100,000 atoms and 100,000 bonds, with the read time beside
// xmllint's on the same file.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "BenchSupport.h"
#include "compat/text/Text.h"
#include "xmlmodel/VrxElements.h"
#include "xmlmodel/VrxMLParser.h"
#include "xmlmodel/VrxMLWriter.h"

namespace {

constexpr int kAtoms = 100000;

// One model of chains of carbon atoms in fragments of 1,000, each atom bonded to the one before it and the
// last of each fragment closing a ring, at random positions (a fixed seed, so every run writes the same
// file).
std::unique_ptr<VrxDocument> MakeDocument() {
    auto document = std::make_unique<VrxDocument>();
    auto model = std::make_unique<VrxModel>(1);
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(-50.0, 50.0);
    std::uint32_t id = 2;
    for (int first = 0; first < kAtoms; first += 1000) {
        auto fragment = std::make_unique<VrxFragment>(id++);
        fragment->groupName = "Chain " + std::to_string(first / 1000);
        const std::uint32_t firstAtom = id;
        for (int k = 0; k < 1000; ++k) {
            auto atom = std::make_unique<VrxAtom>(id++);
            atom->symbol = k % 7 == 0 ? "N" : "C";
            atom->atType = k % 7 == 0 ? "N.3" : "C.3";
            atom->userNum = static_cast<std::uint32_t>(first + k + 1);
            atom->cartCoords = Point3D(coordinate(random), coordinate(random), coordinate(random));
            atom->charge = (k % 5 - 2) * 0.125;
            fragment->AddChild(std::move(atom));
        }
        for (int k = 0; k < 1000; ++k) {
            auto bond = std::make_unique<VrxBond>(id++);
            bond->bondAtom1 = firstAtom + static_cast<std::uint32_t>(k);
            bond->bondAtom2 = firstAtom + static_cast<std::uint32_t>((k + 1) % 1000);
            bond->bondOrderType = k % 3 == 0 ? 13 : 0;
            bond->bondOrder = -1;
            fragment->AddChild(std::move(bond));
        }
        model->AddChild(std::move(fragment));
    }
    document->AddChild(std::move(model));
    return document;
}

} // namespace

int main() {
    const std::string path = std::string(P_tmpdir) + "/bench_vrxml_" + std::to_string(getpid()) + ".vrxml";

    double start = bench::Now();
    std::unique_ptr<VrxDocument> document = MakeDocument();
    const double build = bench::Now() - start;

    start = bench::Now();
    const std::string text = VrxMLDocumentText(*document);
    const double write = bench::Now() - start;

    start = bench::Now();
    if (SaveVrxMLDocument(compat::text::FromUtf8(path), *document) != 0) {
        std::fprintf(stderr, "could not save %s\n", path.c_str());
        return 1;
    }
    const double save = bench::Now() - start;
    document.reset();

    // The best of three reads, each from the file; ours and xmllint's alternate from round to round.
    double read = -1;
    std::size_t elements = 0;
    bool failed = false;
    double lint = -1;
    bench::Alternate(
        3,
        [&] {
            const double begin = bench::Now();
            std::ifstream in(path, std::ios::binary);
            VrxMLReadFailure failure;
            std::unique_ptr<VrxObject> root = ReadVrxMLDocument(in, &failure);
            const double elapsed = bench::Now() - begin;
            if (!root) {
                std::fprintf(stderr, "%s\n", failure.message.c_str());
                failed = true;
                return -1.0;
            }
            elements = root->children.begin()->second->children.size();
            return elapsed;
        },
        [&] { return bench::TimeCommand("xmllint --noout '" + path + "' 2>/dev/null"); }, read, lint);
    if (failed) return 1;
    std::remove(path.c_str());

    std::printf("document of %d atoms and %d bonds: %.1f MB of text, %zu fragments\n", kAtoms, kAtoms,
                text.size() / 1e6, elements);
    std::printf("%-40s ours %10.4f s\n", "build the element tree", build);
    std::printf("%-40s ours %10.4f s\n", "write the text in memory", write);
    std::printf("%-40s ours %10.4f s\n", "save the file", save);
    bench::Report("read the file into an element tree", read, lint, "xmllint --noout");
    return 0;
}
