/*
 * Decodes one tagged chunk into a StoredModelTable and then hands the entries to the model's group
 * hierarchy or measurement list. Decoding finishes before the model is touched, so a damaged table
 * changes nothing. The model's atoms must already exist, because the decoder is given their count
 * and the entries refer to them by index.
 */
#include "model/records/ApplyStoredTable.h"

#include <vector>

#include "model/containers/ConnectionTable.h"
#include "model/containers/ViewableModel.h"
#include "model/geometry/MeasurementList.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/records/Compound.h"
#include "model/records/ModelFileRecord.h"
#include "platform/FileIO.h"
#include "platform/FourCC.h"
#include "platform/StoredModelTable.h"

ErrCode ApplyStoredTable(ConnectionTable& model, std::uint32_t tableCode, std::int32_t atomIndexOffset,
                         const Compound& store) {
    HVWMemIO io;
    // Every failure to open the chunk counts as a model without that table.
    if (store.GetChunkIO(tableCode, io) != 0) return 0;
    StoredModelTable table;
    if (ErrCode err =
            ReadStoredModelTable(*io.GetStorage(), tableCode, atomIndexOffset, model.GetNumAtoms(), table))
        return err;
    if (!table.read) return 0;

    if (tableCode == MakeFourCC("GRUP")) {
        std::vector<ModelFileResidue> residues;
        residues.reserve(table.groups.size());
        for (StoredGroupEntry& g : table.groups) {
            ModelFileResidue r;
            r.residueName = std::move(g.name);
            r.residueNumber = std::move(g.residueNumber);
            r.chainId = std::move(g.chainId);
            r.atoms = std::move(g.atoms);
            residues.push_back(std::move(r));
        }
        if (ModelGroupHierarchy* hierarchy = model.GetGroupHierarchy())
            hierarchy->BuildResidueGroups(residues);
    } else if (tableCode == MakeFourCC("cMSR")) {
        if (!dynamic_cast<ViewableModel*>(&model)) return 0;
        MeasurementList& list = model.GetMeasurements();
        for (const StoredMeasurementEntry& m : table.measurements) {
            Atom* a[4] = {nullptr, nullptr, nullptr, nullptr};
            // A negative index leaves its slot null, so an entry of two or three atoms passes
            // nulls for the rest.
            for (int k = 0; k < 4; ++k)
                if (m.atoms[k] >= 0) a[k] = model.GetAtom(m.atoms[k]);
            if (!a[0] || !a[1]) continue; // incomplete: the list would refuse it
            list.Add(model, a[0], a[1], a[2], a[3], false);
            // The record is looked up by the same four slots; a target or value absent from the
            // table leaves what the record already holds.
            if (MeasurementRecord* record = list.Find(a[0], a[1], a[2], a[3])) {
                if (m.target) record->target = *m.target;
                if (m.value) record->value = *m.value;
            }
        }
    }
    return 0;
}
