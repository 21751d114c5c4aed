// A model stored in a compound: which chunks a model writes and what each holds, the reader of the view and
// display chunks, the model's saved views, and the building of a model's atoms, bonds and records from a
// compound. The atom and bond chunks are decoded by the compound's own accessors (model/Compound.h).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/containers/ViewableModel.h"
#include "platform/ErrorCodes.h"

class Atom;
class Bond;
class Compound;
class HVWMemIO;
class HVWStorageRecord;
struct AttachmentEntry;
struct AttachmentGeometry;

// The saved views of a model: keyed byte strings, kept in the model's view data record.
class HVWViewData : public ViewDataRecord {
public:
    void Add(std::uint32_t key, const HVWMemIO& data);
    void Add(std::uint32_t key, std::string data);
    std::uint32_t GetKey(std::size_t i) const { return i < keys.size() ? keys[i] : 0; }
    ErrCode GetData(std::size_t i, HVWMemIO& io) const;
    // 'XFnd' when no entry has the key.
    ErrCode Find(std::uint32_t key, HVWMemIO& io) const;
    void Remove(std::uint32_t key);
    ErrCode Write(HVWStorageRecord& stream) const;
    ErrCode Read(HVWStorageRecord& stream);

    std::uint32_t byteOrderTag = 0x444E4957;
    std::vector<std::uint32_t> keys;
    std::vector<std::string> data;
};

std::uint32_t DisplayModeToTag(std::int32_t code);
std::int32_t TagToDisplayMode(std::uint32_t tag);

// What a save takes from the model: the saved atoms (by model index order), the saved bonds, each model
// atom's saved position (-2 when not saved), the attachment entries and (mode 1) the constraint records.
struct CompoundSaveLists {
    std::vector<Atom*> atoms;
    std::vector<Bond*> bonds;
    std::vector<std::int32_t> positionMap;
    std::vector<AttachmentEntry> attachments;
    std::vector<AttachmentGeometry> constraints;
};

// Mode 0 the whole model (absolute coordinates), mode 1 the selection (relative to its centroid), other
// modes atoms and bonds only.
ErrCode CollectForSave(ViewableModel& model, std::int32_t mode, bool includeHelpers,
                       CompoundSaveLists& lists);
// The atom, bond and per-atom chunks; on any error the compound is emptied.
ErrCode WriteConnectionTableToCompound(ViewableModel& model, Compound& compound, std::int32_t mode,
                                       bool includeHelpers, bool excludeDisplay, std::int32_t flag);
// The above, then (unless excludeDisplay) the view and display chunks.
ErrCode WriteToCompound(ViewableModel& model, Compound& compound, std::int32_t mode, bool includeHelpers,
                        bool excludeDisplay, std::int32_t flag);
// The view and display chunks into the model; registered as the compound's ReadViewSettings.
ErrCode ReadCompoundViewSettings(const Compound& compound, ViewableModel& model, bool pasting);

// Builds the compound's atoms, bonds, serial numbers, internal coordinates, groups, measurements and the
// model's own records into the model, and keeps the chunks nothing consumed. Atoms and bonds made before a
// failure are removed again: a failed build leaves the model as it was.
ErrCode BuildModelFromCompound(ViewableModel& model, const Compound& compound);

// The model's saved views, as the view and display reader left them (null when there are none).
HVWViewData* GetModelViewData(ViewableModel& model);
