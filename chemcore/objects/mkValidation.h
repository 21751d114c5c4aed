// Structure checks of the core objects: the context every atom, bond and constraint check receives, the
// option bits of molecule validation, and the checks of the kinds that keep no check of their own.
#pragma once

#include <cstdint>

#include "chemcore/objects/mkErr.h"

class mkAtom;
class mkConstraint;
class mkMolecule;

// Option bits of mkMolecule::Validate (also handed to every check through the context).
inline constexpr std::uint32_t kmkValidateStorage = 0x1;    // query features are a failure
inline constexpr std::uint32_t kmkValidateRebuild = 0x4;    // drop the connection table first
inline constexpr std::uint32_t kmkValidateRepair = 0x8;     // repairs are allowed
inline constexpr std::uint32_t kmkValidateHoles = 0x10;     // the table also reports empty slots
inline constexpr std::uint32_t kmkValidateNoBinding = 0x80; // skip the superatom binding checks
inline constexpr std::uint32_t kmkValidateRooting = 0x100;  // unrooted superatoms go through rooting

// What a check works on. A check delivers at most one error into `errors` and stops there; it repairs
// only when `repair` is set, and every repair sets the patched flag.
struct mkValidationContext {
    mkValidationContext() = default;
    mkValidationContext(std::uint32_t flagWord, mkMolecule* mol, bool mayRepair, bool* patchedFlag)
        : flags(flagWord), molecule(mol), repair(mayRepair), patched(patchedFlag) {}
    mkValidationContext(const mkValidationContext&) = delete;
    mkValidationContext& operator=(const mkValidationContext&) = delete;
    // Whatever is left in the holder is deleted with the context.
    ~mkValidationContext() { ClearErrors(); }

    // The destination value of the holder.
    mkErrDest ErrorDest() { return mkHolderDest(errors); }
    bool HasErrors() const { return errors != nullptr; }
    void ClearErrors() { mkDeleteError(&errors); }
    void SetPatched() {
        if (patched) *patched = true;
    }

    std::uint32_t flags = 0;
    mkMolecule* molecule = nullptr; // null: checks that need the molecule are skipped
    bool repair = false;
    mkErr* errors = nullptr;
    bool* patched = nullptr;
};

// Check of one constraint of the context's molecule (it needs the molecule for its atom numbers). The
// result matters after an error: true when the constraint was repaired.
bool mkValidateConstraint(mkValidationContext& context, mkConstraint& constraint);

// The checks of the delocalised-system, variable-attachment and geometry atoms, run by mkAtom::Validate
// for those kinds after the common checks; same result rule.
bool mkValidateDelocAtom(mkValidationContext& context, mkAtom& atom, int number);
bool mkValidateVarAttachAtom(mkValidationContext& context, mkAtom& atom, int number);
bool mkValidateGeom3d(mkValidationContext& context, mkAtom& atom, int number);

// The one-letter symbol of a graphical stereo code ("?" for a code without one); with lowerCase the
// wedge letters of codes 1, 2 and 6 are given in lower case.
char mkGStereoLetter(std::int32_t code, bool lowerCase);
