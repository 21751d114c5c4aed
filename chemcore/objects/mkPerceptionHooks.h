// Builders of the perception results that the molecule caches but that other parts of the core compute
// (delocalised systems, symmetry, stereo, tautomers, R-group tables, the structure dump). Each is
// empty until the part that owns the result installs it at start-up; while a builder is empty the request
// answers "not perceived" (null) and nothing is cached. Every installed builder comes with its deleter.
#pragma once

#include <cstdint>
#include <string>

class mkAdj;
class mkMolecule;
class mkPercep;
class mkSymmetry;
class mkGraphicalStereo;
class mkStereo;
class mkTautomerAnalysis;
class mkRGroupTable;

struct mkPerceptionHooks {
    // Delocalisation perception over a connection table.
    mkPercep* (*buildPercep)(mkAdj& table) = nullptr;
    void (*deletePercep)(mkPercep* percep) = nullptr;
    void (*rebindPercep)(mkPercep* percep, mkMolecule* molecule) = nullptr;
    // Symmetry classes held by the delocalisation perception.
    mkSymmetry* (*getSymmetry)(mkPercep& percep, std::int32_t modes, std::uint16_t level) = nullptr;

    // Stereo read from the drawing, built over the delocalisation perception.
    mkGraphicalStereo* (*buildGraphicalStereo)(mkMolecule& molecule, mkPercep* percep) = nullptr;
    void (*deleteGraphicalStereo)(mkGraphicalStereo* stereo) = nullptr;
    void (*rebindGraphicalStereo)(mkGraphicalStereo* stereo, mkMolecule* molecule) = nullptr;

    // Stereo perception of a molecule.
    mkStereo* (*buildStereo)(mkMolecule& molecule) = nullptr;
    void (*deleteStereo)(mkStereo* stereo) = nullptr;
    void (*rebindStereo)(mkStereo* stereo, mkMolecule* molecule) = nullptr;

    // Tautomer analysis: built for the molecule and run.
    mkTautomerAnalysis* (*buildTautomerAnalysis)(mkMolecule& molecule) = nullptr;
    void (*deleteTautomerAnalysis)(mkTautomerAnalysis* analysis) = nullptr;
    void (*rebindTautomerAnalysis)(mkTautomerAnalysis* analysis, mkMolecule* molecule) = nullptr;

    // R-group tables: an empty table, a copy, destruction.
    mkRGroupTable* (*newRGroupTable)() = nullptr;
    mkRGroupTable* (*copyRGroupTable)(const mkRGroupTable& source) = nullptr;
    void (*deleteRGroupTable)(mkRGroupTable* table) = nullptr;

    // What the dump asks of the linear notations and the formulas; without them it leaves out the formula
    // and SMILES line. The SMILES text with the option bits; out stays empty when it cannot be written.
    void (*moleculeToSmiles)(std::string& out, mkMolecule& molecule, int unused, int options) = nullptr;
    std::string (*formulaText)(mkMolecule& molecule, int flags) = nullptr;
};

// The process-wide builders (installed at start-up; tests may install and reset them).
mkPerceptionHooks& mkGetPerceptionHooks();

// Whether a hook asked for and not installed is an error. The product's start-up sets it once it has
// installed the core, so that a forgotten hook cannot answer "not perceived" or "nothing mapped" there;
// the core's own tests leave it clear to exercise the neutral answers.
void mkSetHooksRequired(bool required);
bool mkHooksRequired();
// Throws a core error naming the hook when hooks are required and `installed` is false.
void mkRequireHook(bool installed, const char* name);
