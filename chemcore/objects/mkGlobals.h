// The process-wide state of the chemistry core: element classes, switches, the non-interactive count and
// the flag that suspends structure validation. One instance, built at load (mkGetGlobals).
#pragma once

#include <cstdint>

#include "chemcore/objects/mkSet.h"
#include "chemcore/perception/mkDrawingDefaults.h"

class mkGlobals {
public:
    mkGlobals();
    virtual ~mkGlobals();
    mkGlobals(const mkGlobals&) = delete;
    mkGlobals& operator=(const mkGlobals&) = delete;

    // While not 0 the core never asks the user (no message boxes; automatic answers).
    std::int32_t m_nonInteractive = 0;
    // Element classes over element numbers (pseudo elements 220 to 245 included where listed).
    mkSet m_halogens;               // F, Cl, Br, I, At (112 bits)
    mkSet m_metals;                 // metals and the generic metal 224
    mkSet m_queryElements;          // pseudo elements that make an atom a generic (query) atom
    mkSet m_alkaliTransitionMetals; // the metals without Be Mg Al Ca Ga Ge Sr In Sn Sb Ba Pb Bi Po Ra
    mkSet m_heteroElements;         // N, O, F, P, S, Cl, Br, I (112 bits)
    bool m_rankSpecialStereoMarks = false;
    bool m_drawingStereoPass1 = true;
    bool m_drawingStereoPass2 = true;
    bool m_drawingStereoPass3 = true;
    bool m_sp3EnvironmentOption = false;
    // The connection-table writer carries query features into files only when set.
    bool m_writeQueryFeatures = false;
    mkDrawingDefaults m_drawingStyle;
    // Errors whose answer is remembered still reach the core log when set.
    bool m_logSuppressedErrors = false;
    // While set, molecule and reaction validation succeed at once (set for a scope with ValueRestorer).
    bool m_validationSuspended = false;
    // A stamp taken when the globals are built; cached analyses made under another stamp are rebuilt.
    std::int32_t m_perceptionGeneration = 1;
};

mkGlobals& mkGetGlobals();

// The memory-pressure hook: a test and the object that installed it. The first install wins.
using mkMemoryPressureTest = bool (*)();
// Installs the default test (physical memory in use above 80 percent); a second install does nothing.
void mkInstallMemoryPressureHook();
// The installed test, null before the install.
mkMemoryPressureTest mkGetMemoryPressureTest();
// The default test.
bool mkIsMemoryLow();

// The structure hook of an embedding application: called with (molecule, operation code, set, set, address
// of a real, extra), it returns a replacement molecule (owned by the caller) or null. Nothing in the system
// installs one.
class mkMolecule;
using mkStructureHookFn = mkMolecule* (*)(mkMolecule* molecule, int operation, const mkSet* first,
                                          const mkSet* second, double* value, void* extra);
extern mkStructureHookFn mkStructureHook;
