#include "compat/ui/DataClipboard.h"

namespace compat::ui {

std::uint32_t DataClipboard::RegisterFormat(const std::string& name) {
    const auto [it, added] = names_.emplace(name, static_cast<std::uint32_t>(0xC000 + names_.size()));
    (void)added;
    return it->second;
}

std::string DataClipboard::FormatName(std::uint32_t format) const {
    for (const auto& [name, number] : names_)
        if (number == format) return name;
    return {};
}

bool DataClipboard::Open(WindowHandle) {
    if (open_ || failOpen) {
        failOpen = false;
        return false;
    }
    open_ = true;
    return true;
}

bool DataClipboard::Close() {
    if (!open_) return false;
    open_ = false;
    return true;
}

bool DataClipboard::Empty() {
    if (!open_) return false;
    data_.clear();
    return true;
}

bool DataClipboard::SetData(std::uint32_t format, std::string bytes) {
    if (!open_ || failSet) return false;
    data_[format] = std::move(bytes);
    return true;
}

bool DataClipboard::IsFormatAvailable(std::uint32_t format) const { return data_.count(format) != 0; }

std::optional<std::string> DataClipboard::GetData(std::uint32_t format) const {
    const auto it = data_.find(format);
    if (it == data_.end()) return std::nullopt;
    return it->second;
}

void DataClipboard::Reset() {
    data_.clear();
    open_ = false;
    failOpen = failSet = false;
}

DataClipboard& SystemDataClipboard() {
    static DataClipboard clipboard;
    return clipboard;
}

} // namespace compat::ui
