/*
 * Connects the core to R-group tables by assigning lambdas to its perception hooks and its R-group
 * operations. The hooks make, copy and delete whole tables, while the operations forward to the
 * table's own methods and helpers. No state is kept here: each assignment replaces the entry
 * before it.
 */
#include "chemcore/rgroup/mkRGroupInstall.h"

#include "chemcore/objects/mkCompare.h"
#include "chemcore/objects/mkPerceptionHooks.h"
#include "chemcore/objects/mkRGroupOps.h"
#include "chemcore/rgroup/mkRGroup.h"

void mkInstallRGroups() {
    mkPerceptionHooks& hooks = mkGetPerceptionHooks();
    // Tables come from new and go through the delete below, so the three hooks must change
    // together.
    hooks.newRGroupTable = [] { return new mkRGroupTable(); };
    hooks.copyRGroupTable = [](const mkRGroupTable& source) { return new mkRGroupTable(source); };
    hooks.deleteRGroupTable = [](mkRGroupTable* table) { delete table; };

    mkRGroupOps& ops = mkGetRGroupOps();
    ops.numGroups = [](const mkRGroupTable& table) { return table.GetNumGroups(); };
    ops.groupName = [](const mkRGroupTable& table, int group) { return table.GetName(group); };
    ops.findGroup = [](const mkRGroupTable& table, const std::string& name) {
        return table.FindRGroup(name);
    };
    ops.clashingGroups = [](const mkRGroupTable& table, const mkRGroupTable& into, mkSet& out) {
        // The numbers in the result are those of the first table, not of the target.
        out = mkRGroupTieClashSet(table, into);
    };
    // The group number is ignored: the new name follows the pattern of group 0.
    ops.newGroupName = [](const mkRGroupTable& table, const mkRGroupTable& into, int) {
        return table.MakeUniqueName(&into);
    };
    ops.renameGroup = [](mkRGroupTable& table, int group, const std::string& name) {
        table.Rename(table.GetName(group), name);
    };
    ops.merge = [](mkRGroupTable& into, mkRGroupTable& from, bool takeOver) { into.Merge(from, takeOver); };
    ops.validate = [](const mkRGroupTable& table, const mkMolecule* molecule, mkErrDest errors) {
        return table.Validate(molecule, errors);
    };
    ops.serialize = [](mkRGroupTable& table, hvArchive& archive) { table.Serialize(archive); };
    ops.compare = [](mkRGroupTable& first, mkRGroupTable& second, mkCompareContext& context) {
        const int result = first.CompareMembers(second, &context);
        // The first nonzero result stays in the context; later ones are only returned.
        if (result != 0 && context.m_result == 0) context.m_result = result;
        return result;
    };
    ops.dump = [](const mkRGroupTable& table, int limit) { table.Dump(limit); };
}
