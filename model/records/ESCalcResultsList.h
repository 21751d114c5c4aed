// The ordered list of a model's calculation results and the index of the current one, whose surfaces are
// drawn and offered to the user. The list owns its results. Changing the current result, inserting and
// removing results are undoable through the owning model's undo system while it records.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "model/records/ESCalcResults.h"
#include "model/undo/UndoAddRemoveObject.h"

class SimpleModel;
class ViewableModel;

class ESCalcResultsList {
public:
    ESCalcResultsList() = default;
    ESCalcResultsList(const ESCalcResultsList&) = delete;
    ESCalcResultsList& operator=(const ESCalcResultsList&) = delete;
    ~ESCalcResultsList();

    // The owning model, kept when it is a ViewableModel (null otherwise); it gives access to the undo system.
    void SetOwner(SimpleModel* model);
    void SetModel(SimpleModel* model) { SetOwner(model); }
    ViewableModel* GetOwner() const { return owner_; }

    // The current result; an index outside the list makes the last result current (or none for an empty
    // list).
    ESCalcResults* GetCurrent() const;
    // Null for an index outside the list.
    ESCalcResults* At(std::int64_t index) const;
    // Makes the result at `index` current (undoably); an index outside the list or the current one changes
    // nothing. Returns the current index.
    std::int32_t SetCurrent(std::int32_t index);
    // Inserts before the element at `index` (appends for a negative index or one beyond the count), without
    // moving the current index; -1 for a null result. Returns the index used.
    std::int32_t Insert(std::int32_t index, std::unique_ptr<ESCalcResults> result);
    // Removes the result at `index`: the undo action owns it while the model records, else it is deleted.
    bool Remove(std::int32_t index);
    // Removes every result; returns the current index (-1).
    std::int32_t Clear();
    // Invalidates the geometry of the four surfaces of the result at `index` (-1: the current one) without
    // redisplaying them.
    void InvalidateCurrentSurfaces(std::int32_t index);
    void HideSurfaces(std::int32_t index) { InvalidateCurrentSurfaces(index); }
    // Makes no result current (the model does this after edits that leave the results stale).
    void ClearCurrent() {
        current_ = -1;
        ++changes_;
    }

    std::int32_t GetCurrentIndex() const { return current_; }
    std::size_t Count() const { return results_.size(); }
    bool Empty() const { return results_.empty(); }
    // Counts every change of the list or of its current result; drawing rebuilds its surfaces on a change.
    std::uint64_t GetChangeCount() const { return changes_; }

private:
    mutable std::int32_t current_ = -1; // GetCurrent moves an index outside the list onto the last result
    std::vector<std::unique_ptr<ESCalcResults>> results_;
    ViewableModel* owner_ = nullptr;
    std::uint64_t changes_ = 0;
};

// Undoes a change of the current result: executing makes the saved index current again.
class UndoChangESCRID : public ActionMeta3D {
public:
    explicit UndoChangESCRID(ViewableModel* model);
    std::unique_ptr<ActionMeta> Execute() override;
    std::unique_ptr<ActionMeta> CreateInverse() override;

private:
    ViewableModel* m_model;
    std::int32_t m_index;
};

// Undoes an insertion (added) or a removal of a result at an index. A removal record owns its result.
class UndoAddRemoveESCR : public UndoAddRemoveObject<ESCalcResults> {
public:
    // Takes the result at `index` of the model's list.
    UndoAddRemoveESCR(ViewableModel* model, std::int32_t index, bool added);
    UndoAddRemoveESCR(ViewableModel* model, ESCalcResults* result, std::int32_t index, bool added);
    std::unique_ptr<ActionMeta> CreateInverse() override;
    void AddObject(ESCalcResults* result) override;
    void RemoveObject(ESCalcResults* result) override;

private:
    std::int32_t m_index;
};
