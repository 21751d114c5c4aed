// What merging and checking a molecule's R-group table asks of the table. The code that owns R-group
// tables installs these operations at start-up; while they are not installed a table counts as having no
// groups (nothing is merged) and passes its check.
#pragma once

#include <string>

#include "chemcore/objects/mkErr.h"

class hvArchive;
class mkMolecule;
class mkRGroupTable;
class mkSet;
struct mkCompareContext;

struct mkRGroupOps {
    int (*numGroups)(const mkRGroupTable& table) = nullptr;
    std::string (*groupName)(const mkRGroupTable& table, int group) = nullptr;
    // The group's number, -1 when none has the name.
    int (*findGroup)(const mkRGroupTable& table, const std::string& name) = nullptr;
    // The groups of `table` that need new names before they are merged into `into`.
    void (*clashingGroups)(const mkRGroupTable& table, const mkRGroupTable& into, mkSet& out) = nullptr;
    // A name used by no group of the table.
    std::string (*newGroupName)(const mkRGroupTable& table, int group) = nullptr;
    void (*renameGroup)(mkRGroupTable& table, int group, const std::string& name) = nullptr;
    // Adds the groups of `from`, taking them over (leaving `from` without them) or copying them.
    void (*merge)(mkRGroupTable& into, mkRGroupTable& from, bool takeOver) = nullptr;
    // The table's own check against the molecule; its error goes to the destination.
    bool (*validate)(const mkRGroupTable& table, const mkMolecule* molecule, mkErrDest errors) = nullptr;
    // The table's byte form, both directions; without it a molecule holding a table can be neither stored
    // nor loaded (an error).
    void (*serialize)(mkRGroupTable& table, hvArchive& archive) = nullptr;
    // The groups compared through the context; without it two tables count as equal.
    int (*compare)(mkRGroupTable& first, mkRGroupTable& second, mkCompareContext& context) = nullptr;
    // The table's dump to the core output with the caller's argument; without it nothing is written.
    void (*dump)(const mkRGroupTable& table, int argument) = nullptr;
};

mkRGroupOps& mkGetRGroupOps();
