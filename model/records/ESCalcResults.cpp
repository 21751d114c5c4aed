#include "model/records/ESCalcResults.h"

#include "platform/StorageRecord.h"

namespace {
ESCalcResultsFactory gResultsFactory = nullptr;
SemiEmpiricalFactory gSemiEmpiricalFactory = nullptr;
}  // namespace

ErrCode SemiEmpirical::ReadFromCompound(const Compound&) { return 0; }

ESCalcResults::ESCalcResults(SimpleModel* owner) : model(owner) {}

ESCalcResults::ESCalcResults(SimpleModel* owner, std::string resultName, std::unique_ptr<WaveFunction> wave)
    : model(owner), name(std::move(resultName)), waveFunction(std::move(wave)) {}

ESCalcResults::~ESCalcResults() = default;

ErrCode ESCalcResults::Read(HVWStorageRecord& record) {
    std::string text;
    if (ErrCode err = ReadLengthPrefixedString(record, text)) return err;
    name = std::move(text);
    return 0;
}

ErrCode ESCalcResults::Write(HVWStorageRecord& record, std::int32_t) const {
    return WriteLengthPrefixedString(record, name);
}

void ESCalcResults::FitToModelAtoms() {}

void ESCalcResults::MapToModelAtoms() {}

void ESCalcResults::InvalidateSurfaces(bool reapply) {
    for (auto& surface : surfaces)
        if (surface) surface->InvalidateGeometry(reapply);
}

std::int32_t ESCalcResultsList::SetCurrent(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= results_.size() || index == current_) return current_;
    current_ = index;
    ++changes_;
    return current_;
}

ESCalcResults* ESCalcResultsList::GetCurrent() const {
    if (results_.empty()) return nullptr;
    if (current_ < 0 || static_cast<std::size_t>(current_) >= results_.size()) return results_.back().get();
    return results_[static_cast<std::size_t>(current_)].get();
}

void ESCalcResultsList::Insert(std::int32_t position, std::unique_ptr<ESCalcResults> result) {
    if (!result) return;
    ++changes_;
    if (position < 0 || static_cast<std::size_t>(position) > results_.size()) {
        results_.push_back(std::move(result));
        return;
    }
    results_.insert(results_.begin() + position, std::move(result));
    if (current_ >= position) ++current_;
}

bool ESCalcResultsList::Remove(std::int32_t index) {
    if (index < 0 || static_cast<std::size_t>(index) >= results_.size()) return false;
    results_.erase(results_.begin() + index);
    ++changes_;
    if (current_ == index)
        current_ = -1;
    else if (current_ > index)
        --current_;
    return true;
}

void ESCalcResultsList::HideSurfaces(std::int32_t index) {
    ESCalcResults* result = index == -1 ? GetCurrent() : At(static_cast<std::size_t>(index));
    if (index < -1 || !result) return;
    result->InvalidateSurfaces(false);
}

void SetESCalcResultsFactory(ESCalcResultsFactory factory) { gResultsFactory = factory; }
void SetSemiEmpiricalFactory(SemiEmpiricalFactory factory) { gSemiEmpiricalFactory = factory; }

std::unique_ptr<ESCalcResults> MakeESCalcResults(SimpleModel* model, std::string name,
                                                 std::unique_ptr<WaveFunction> waveFunction) {
    if (gResultsFactory) return gResultsFactory(model, std::move(name), std::move(waveFunction));
    return std::make_unique<ESCalcResults>(model, std::move(name), std::move(waveFunction));
}

std::unique_ptr<SemiEmpirical> MakeSemiEmpirical() {
    if (gSemiEmpiricalFactory) return gSemiEmpiricalFactory();
    return std::make_unique<SemiEmpirical>();
}
