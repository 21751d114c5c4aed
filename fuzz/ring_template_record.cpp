// The ring-template record reader over arbitrary bytes. The first byte, less one, is the offset of the
// record (-1 to 254); the rest is the templates file. The working molecule is an oxane ring. A record that
// is read gave every atom a finite position; a record that is refused left every atom where it was.
#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "forcefield/build/RingTemplate.h"
#include "hvutil/PeriodicTable.h"

namespace {

std::unique_ptr<mkMolecule> Oxane() {
    auto m = std::make_unique<mkMolecule>();
    for (int element : {6, 6, 6, 8, 6, 6})
        m->AppendAtom(mkNewAtom(element, 0.0, 0.0, 0.0));
    for (int i = 0; i < 6; ++i)
        m->AppendBond(mkNewBond(i, (i + 1) % 6, 1));
    return m;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static vrtRingTemplate* store = [] {
        hv::gPeriodicTable->EnsureLoaded();
        return new vrtRingTemplate("", "");
    }();
    if (size == 0) return 0;
    store->SetWorkingMolecule(Oxane());
    const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
    const bool read = store->ReadTemplateBytes(file, static_cast<std::int64_t>(data[0]) - 1);
    const mkMolecule& m = *store->GetWorkingMolecule();
    if (m.GetNA() != 6) __builtin_trap();
    for (int a = 0; a < m.GetNA(); ++a) {
        const Point3D& p = m.GetAtom(a)->GetXYZ();
        if (read && !(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z))) __builtin_trap();
        if (!read && (p.x != 0.0 || p.y != 0.0 || p.z != 0.0)) __builtin_trap();
    }
    return 0;
}
