// The stereo analyses installed for one test, with a stand-in for the delocalisation perception that reads
// the bonds' perceived-delocalised flags (the fixture's aromatic bonds); everything is put back afterwards.
// Also small readers of descriptors and builders of drawn molecules.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "chemcore/cip/cipDescriptorAnalysis.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkNicknameExpansion.h"
#include "chemcore/objects/mkPerceptionHooks.h"
#include "chemcore/objects/mkStereoCarry.h"
#include "chemcore/stereo/mkStereoInputs.h"
#include "chemcore/stereo/mkStereoInstall.h"
#include "tests/support/FlaggedDelocalization.h"

class ScopedStereo {
public:
    explicit ScopedStereo(bool flaggedDelocalization = true)
        : m_perception(mkGetPerceptionHooks()), m_carry(mkGetStereoCarryHooks()),
          m_nickname(mkGetNicknameStereoHooks()), m_inputs(mkGetStereoInputHooks()) {
        mkInstallStereo();
        if (flaggedDelocalization) mkGetStereoInputHooks().perceivedDelocalizedBonds = &FlaggedDelocalizedBonds;
    }
    ~ScopedStereo() {
        mkGetPerceptionHooks() = m_perception;
        mkGetStereoCarryHooks() = m_carry;
        mkGetNicknameStereoHooks() = m_nickname;
        mkGetStereoInputHooks() = m_inputs;
    }
    ScopedStereo(const ScopedStereo&) = delete;
    ScopedStereo& operator=(const ScopedStereo&) = delete;

private:
    mkPerceptionHooks m_perception;
    mkStereoCarryHooks m_carry;
    mkNicknameStereoHooks m_nickname;
    mkStereoInputHooks m_inputs;
};

// The descriptors of a fresh analysis without the parentheses, by atom and by bond ("R", "s", "Z", ...).
struct Descriptors {
    std::map<int, std::string> atoms;
    std::map<int, std::string> bonds;
};

inline Descriptors DescriptorsOf(mkMolecule& molecule) {
    molecule.InvalidatePerception();
    cipDescriptorAnalysis analysis(&molecule);
    Descriptors d;
    auto strip = [](const std::string& text) { return text.size() == 3 ? text.substr(1, 1) : text; };
    for (int a = 0; a < molecule.GetNA(); ++a)
        if (auto t = analysis.GetAtomDescriptorText(a); !t.empty()) d.atoms[a] = strip(t);
    for (int b = 0; b < molecule.GetNB(); ++b)
        if (auto t = analysis.GetBondDescriptorText(b); !t.empty()) d.bonds[b] = strip(t);
    return d;
}

// A drawn atom and bond for hand-built molecules.
struct DrawnAtom {
    int element;
    double x, y, z;
    int charge = 0;
};
struct DrawnBond {
    int a, b, order;
    int wedge = 0; // graphical stereo code, a the narrow end
};

inline void BuildDrawing(mkMolecule& mol, const std::vector<DrawnAtom>& atoms, const std::vector<DrawnBond>& bonds) {
    mol.Clear();
    for (const DrawnAtom& a : atoms) {
        mkAtom* atom = mkNewAtom(a.element, a.x, a.y, a.z);
        atom->m_charge = a.charge;
        mol.AppendAtom(atom);
    }
    for (const DrawnBond& b : bonds) {
        mkBond* bond = mkNewBond(b.a, b.b, b.order);
        bond->m_gstereo = b.wedge;
        mol.AppendBond(bond);
    }
}

// A set of bond (or atom) numbers.
inline mkSet SetOfBonds(std::initializer_list<int> members) {
    mkSet set(-1);
    for (int m : members)
        set.SetMember(m);
    return set;
}
