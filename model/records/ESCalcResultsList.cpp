/*
 * Keeps a model's calculation results in an ordered, owning list with a current position, and
 * makes changes to it undoable. Insert, Remove and SetCurrent record an undo action while the
 * owning model is recording; those actions later call the same methods to replay the change. A
 * removed result passes to the undo side during recording or replay and is destroyed otherwise.
 */
#include "model/records/ESCalcResultsList.h"

#include "model/containers/ViewableModel.h"

namespace {

bool Records(const ViewableModel* owner) {
    return owner && owner->IsRecordingUndo();
}

} // namespace

ESCalcResultsList::~ESCalcResultsList() {
    // Destroying the list records nothing: the model that owns it is going away.
    owner_ = nullptr;
    // With no owner, Remove neither records nor releases, so the results are destroyed here.
    Clear();
}

void ESCalcResultsList::SetOwner(SimpleModel* model) {
    // A model that is not a ViewableModel gives a null owner, and changes then go unrecorded.
    owner_ = dynamic_cast<ViewableModel*>(model);
}

ESCalcResults* ESCalcResultsList::GetCurrent() const {
    if (current_ >= 0 && static_cast<std::size_t>(current_) < results_.size())
        return results_[static_cast<std::size_t>(current_)].get();
    if (!results_.empty()) {
        // Even this const lookup stores the fallback: with three results and position -1, it
        // becomes 2, with no undo record or change count.
        current_ = static_cast<std::int32_t>(results_.size()) - 1;
        return results_.back().get();
    }
    current_ = -1;
    return nullptr;
}

ESCalcResults* ESCalcResultsList::At(std::int64_t index) const {
    if (index < 0 || static_cast<std::uint64_t>(index) >= results_.size()) return nullptr;
    return results_[static_cast<std::size_t>(index)].get();
}

std::int32_t ESCalcResultsList::SetCurrent(std::int32_t index) {
    if (results_.empty()) current_ = -1;
    // An index outside the list leaves the selection alone, so -1 cannot deselect while results
    // remain.
    if (index < 0 || static_cast<std::size_t>(index) >= results_.size() || index == current_) return current_;
    // Must precede the assignment, because the action's constructor reads the old position from
    // this list.
    if (Records(owner_)) owner_->RecordUndo(std::make_unique<UndoChangESCRID>(owner_));
    current_ = index;
    ++changes_;
    return current_;
}

std::int32_t ESCalcResultsList::Insert(std::int32_t index, std::unique_ptr<ESCalcResults> result) {
    if (!result) return -1;
    if (index < 0 || static_cast<std::size_t>(index) > results_.size())
        index = static_cast<std::int32_t>(results_.size());
    ESCalcResults* inserted = result.get();
    results_.insert(results_.begin() + index, std::move(result));
    ++changes_;
    if (Records(owner_))
        owner_->RecordUndo(std::make_unique<UndoAddRemoveESCR>(owner_, inserted, index, true));
    return index;
}

bool ESCalcResultsList::Remove(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= results_.size()) return false;
    std::unique_ptr<ESCalcResults> removed = std::move(results_[static_cast<std::size_t>(index)]);
    results_.erase(results_.begin() + index);
    ++changes_;
    if (Records(owner_)) {
        // The removal record owns the result from now on.
        owner_->RecordUndo(std::make_unique<UndoAddRemoveESCR>(owner_, removed.release(), index, false));
    } else if (owner_ && owner_->IsReplayingUndo()) {
        // An undo or a redo removes it: the inverse action being built holds it.
        (void)removed.release();
    }
    // Removing the selected last entry moves the selection back: with three results and position
    // 2, two remain and 1 is selected. Emptying the list gives -1.
    if (index == current_ && static_cast<std::size_t>(current_) >= results_.size())
        SetCurrent(static_cast<std::int32_t>(results_.size()) - 1);
    return true;
}

std::int32_t ESCalcResultsList::Clear() {
    // Going backwards keeps the indices still to be removed valid.
    for (std::int32_t i = static_cast<std::int32_t>(results_.size()) - 1; i >= 0; --i)
        Remove(i);
    return SetCurrent(-1);
}

void ESCalcResultsList::InvalidateCurrentSurfaces(std::int32_t index) {
    // Here -1 means the stored position, without GetCurrent's fallback to the last result.
    ESCalcResults* result = index == -1 ? (current_ >= 0 ? At(current_) : nullptr) : At(index);
    if (result) result->InvalidateSurfaces(false);
}

// ---- Undo actions ----

UndoChangESCRID::UndoChangESCRID(ViewableModel* model)
    : m_model(model), m_index(model ? model->GetCalculationResults().GetCurrentIndex() : -1) {}

std::unique_ptr<ActionMeta> UndoChangESCRID::CreateInverse() {
    return std::make_unique<UndoChangESCRID>(m_model);
}

std::unique_ptr<ActionMeta> UndoChangESCRID::Execute() {
    // Built before the switch, so that it captures the position to return to.
    std::unique_ptr<ActionMeta> inverse = CreateInverse();
    if (m_model) m_model->GetCalculationResults().SetCurrent(m_index);
    return inverse;
}

// Looks the result up by index, so it must still be in the list; Remove passes the pointer
// instead.
UndoAddRemoveESCR::UndoAddRemoveESCR(ViewableModel* model, std::int32_t index, bool added)
    : UndoAddRemoveObject<ESCalcResults>(model, model ? model->GetCalculationResults().At(index) : nullptr,
                                         added),
      m_index(index) {}

UndoAddRemoveESCR::UndoAddRemoveESCR(ViewableModel* model, ESCalcResults* result, std::int32_t index,
                                     bool added)
    : UndoAddRemoveObject<ESCalcResults>(model, result, added), m_index(index) {}

std::unique_ptr<ActionMeta> UndoAddRemoveESCR::CreateInverse() {
    return std::make_unique<UndoAddRemoveESCR>(m_model, m_object, m_index, !m_added);
}

void UndoAddRemoveESCR::AddObject(ESCalcResults* result) {
    if (!m_model) return;
    // Ownership returns from the undo side to the list.
    m_model->GetCalculationResults().Insert(m_index, std::unique_ptr<ESCalcResults>(result));
}

void UndoAddRemoveESCR::RemoveObject(ESCalcResults*) {
    if (m_model) m_model->GetCalculationResults().Remove(m_index);
}
