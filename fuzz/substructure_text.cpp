// A substructure's stored model over arbitrary text, as the table's "Model" cell holds it: every record
// read refers to atoms the substructure holds, and writing it out reads back to the same lists.
#include <cstdint>
#include <sstream>
#include <string>

#include "forcefield/library/Substructure.h"

namespace {

bool InRange(std::int16_t atom, int atoms, bool noneAllowed) {
    return (noneAllowed && atom == -1) || (atom >= 0 && atom < atoms);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CSubstructure s;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    if (!s.ReadFromStream(in)) return 0;
    const int atoms = s.GetNumAtoms();
    if (s.atomPositions.size() != s.atomSymbols.size()) __builtin_trap();
    for (const SubstructureBond& b : s.bonds)
        if (!InRange(b.atom1, atoms, false) || !InRange(b.atom2, atoms, false)) __builtin_trap();
    for (const AttachmentPoint& p : s.attachmentPoints)
        if (!InRange(p.atom, atoms, false)) __builtin_trap();
    for (const AttachmentCoordinates& c : s.attachmentCoordinates)
        for (std::int16_t atom : {c.attachedAtom, c.angleAtom, c.thirdAtom, c.otherAtom})
            if (!InRange(atom, atoms, true)) __builtin_trap();
    for (const AtomCharge& q : s.atomCharges)
        if (!InRange(q.atom, atoms, false) || q.charge == 0.0) __builtin_trap();
    s.GetAttachmentValence();

    std::ostringstream out;
    if (!s.WriteToStream(out)) return 0; // a symbol that is not UTF-8 text
    CSubstructure again;
    std::istringstream back(out.str());
    if (!again.ReadFromStream(back)) __builtin_trap();
    if (again.atomSymbols != s.atomSymbols || again.bonds != s.bonds ||
        again.attachmentPoints != s.attachmentPoints || again.atomCharges.size() != s.atomCharges.size())
        __builtin_trap();
    return 0;
}
