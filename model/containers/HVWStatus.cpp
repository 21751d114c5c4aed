#include "model/containers/HVWStatus.h"

#include "compat/clock/Clock.h"
#include "compat/resources/Resources.h"
#include "platform/IndexedStrings.h"

namespace {

HVWStatus*& Top() {
    static HVWStatus* top = nullptr;
    return top;
}

} // namespace

HVWStatus::HVWStatus(bool delay) : below_(Top()), createdMs_(compat::clock::SteadyMs()), delay_(delay) {
    Top() = this;
}

HVWStatus::~HVWStatus() {
    // Windows are destroyed in the reverse order of their making; one destroyed out of order is unlinked.
    HVWStatus** link = &Top();
    while (*link && *link != this)
        link = &(*link)->below_;
    if (*link) *link = below_;
}

HVWStatus* HVWStatus::Current() {
    return Top();
}

void HVWStatus::SetMaximum(std::int32_t maximum) {
    maximum_ = maximum;
}

void HVWStatus::Advance() {
    ++position_;
    if (!shown_ && (!delay_ || compat::clock::SteadyMs() - createdMs_ >= kShowDelayMs)) shown_ = true;
}

void HVWStatus::SetTextFromString(std::int32_t id, std::int32_t index) {
    std::u16string text;
    if (TryLoadIndexedString(text, id, index) == 0) {
        text_ = std::move(text);
    } else if (id >= 0 && id <= 0xFFFF) {
        if (auto entry = compat::res::LoadString(static_cast<std::uint16_t>(id))) text_ = *entry;
    }
}
