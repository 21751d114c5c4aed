// Small molecules with coordinates, wedges and stored stereo built from the bytes, run through the graphical
// stereo, the perceived stereo (over the delocalisation perception and the symmetry) and the descriptor
// analysis. Byte layout: atom count, then per atom element index, charge, x, y, z (signed, in sixteenths),
// stored stereo; bond count, then per bond two atom indices, order, wedge code, flags (bit 0: the stored
// delocalised mark, bits 1-2: stored stereo); a last byte sets molecule flags (bit 0: open valences).
#include <cstddef>
#include <cstdint>
#include <exception>

#include "chemcore/cip/cipDescriptorAnalysis.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/stereo/mkGraphicalStereo.h"
#include "chemcore/stereo/mkStereo.h"

namespace {

class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_at >= m_size; }
    std::uint8_t Next() { return m_at < m_size ? m_data[m_at++] : 0; }
    int Signed() { return static_cast<std::int8_t>(Next()); }

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

const int kElements[] = {1, 6, 6, 6, 7, 8, 9, 15, 16, 17, 35, 14, 26, 11, 229, 228, 5, 34, 0, 255};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Bytes in(data, size);
    mkMolecule mol;
    const int atoms = in.Next() % 25;
    for (int i = 0; i < atoms && !in.Empty(); ++i) {
        const int element = kElements[in.Next() % (sizeof kElements / sizeof kElements[0])];
        const int charge = in.Signed() % 4;
        const double x = in.Signed() / 16.0, y = in.Signed() / 16.0, z = in.Signed() / 16.0;
        mkAtom* atom = mkNewAtom(element, x, y, z);
        atom->m_charge = charge;
        atom->SetNonGSter(in.Next() % 4);
        mol.AppendAtom(atom);
    }
    const int bonds = in.Next() % 41;
    for (int k = 0; k < bonds && !in.Empty() && atoms > 0; ++k) {
        const int a = in.Next() % atoms, b = in.Next() % atoms;
        mkBond* bond = mkNewBond(a, b, in.Next() % 8);
        bond->m_gstereo = in.Next() % 11;
        const int flags = in.Next();
        if (flags & 1) bond->BondFlags |= kmkBondMstDeloc;
        bond->SetNonGSter((flags >> 1) & 3);
        mol.AppendBond(bond);
    }
    if (in.Next() & 1) mol.MolFlags |= kmkMolHasOpenValences;
    try {
        if (mkGraphicalStereo* g = mol.GetGraphicalStereo()) {
            for (int i = 0; i < mol.GetNA(); ++i)
                (void)g->GetAtomValue(i);
        }
        if (mkStereo* s = mol.GetStereo()) {
            for (int i = 0; i < mol.GetNB(); ++i)
                (void)s->GetBondDescriptor(i);
        }
        cipDescriptorAnalysis analysis(&mol);
        for (int i = 0; i < mol.GetNA(); ++i)
            (void)analysis.GetAtomDescriptorText(i);
        for (int i = 0; i < mol.GetNB(); ++i)
            (void)analysis.GetBondDescriptorText(i);
    } catch (const mkErr2&) {
        // A structure the connection table refuses (a bond to itself, two bonds between one pair).
    }
    return 0;
}
