// The byte form of core molecules and reactions read from arbitrary bytes, with and without a known
// remaining size. A load either fails and leaves the molecule empty, or gives a molecule whose byte form
// reads back to the same bytes.
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkReaction.h"
#include "hvutil/hvArchive.h"

namespace {

std::string Store(mkMolecule& mol) {
    hvMemoryArchive out(hvArchive::kWriting);
    mol.Serialize(out);
    return out.Bytes();
}

void Read(const std::uint8_t* data, std::size_t size, bool knowsSize) {
    const bool reaction = size > 0 && (data[0] & 1) != 0;
    hvMemoryArchive archive(hvArchive::kReading, size > 0 ? data + 1 : data, size > 0 ? size - 1 : 0,
                            knowsSize);
    std::unique_ptr<mkMolecule> mol(reaction ? new mkReaction : new mkMolecule);
    try {
        mol->Serialize(archive);
    } catch (const std::exception&) {
        if (mol->GetNA() != 0 || mol->GetNB() != 0 || !mol->m_constraints.empty()) std::abort();
        return;
    }
    const std::string first = Store(*mol);
    std::unique_ptr<mkMolecule> again(reaction ? new mkReaction : new mkMolecule);
    hvMemoryArchive in(hvArchive::kReading, first);
    again->Serialize(in);
    if (Store(*again) != first || in.Position() != first.size()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Read(data, size, true);
    Read(data, size, false);
    return 0;
}
