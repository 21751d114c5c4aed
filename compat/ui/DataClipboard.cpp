/*
 * Keeps numbered blocks in memory and, when a system store is set, passes them on in one publish
 * at Close, while reads go to the store instead of the memory. Open clears the changed flag and
 * Empty and SetData set it, so opening and closing without a change publishes nothing.
 */
#include "compat/ui/DataClipboard.h"

namespace compat::ui {

std::uint32_t DataClipboard::RegisterFormat(const std::string& name) {
    // The number comes from the map's size before insertion: the first name gets 0xC000, the
    // second 0xC001. A known name keeps its old number because emplace leaves an existing entry
    // alone.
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
    changed_ = false;
    return true;
}

bool DataClipboard::Close() {
    if (!open_) return false;
    // Cleared before publishing, so the clipboard is closed even when the store refuses.
    open_ = false;
    if (!store_ || !changed_) return true;
    // What was set goes to the system clipboard as one offer, each format under its system name.
    std::map<std::string, std::string> blocks;
    std::string name;
    for (const auto& [format, bytes] : data_)
        if (SystemName(format, name)) blocks[name] = bytes;
    return store_->Publish(blocks);
}

bool DataClipboard::Empty() {
    if (!open_) return false;
    data_.clear();
    changed_ = true;
    return true;
}

bool DataClipboard::SetData(std::uint32_t format, std::string bytes) {
    if (!open_ || failSet) return false;
    data_[format] = std::move(bytes);
    changed_ = true;
    return true;
}

bool DataClipboard::SystemName(std::uint32_t format, std::string& name) const {
    name = format == CF_TEXT ? std::string() : FormatName(format);
    return format == CF_TEXT || !name.empty();
}

bool DataClipboard::IsFormatAvailable(std::uint32_t format) const {
    std::string name;
    // Blocks in data_ do not count here until Close publishes them.
    if (store_) return SystemName(format, name) && store_->Offers(name);
    return data_.count(format) != 0;
}

std::optional<std::string> DataClipboard::GetData(std::uint32_t format) const {
    if (store_) {
        std::string name;
        if (!SystemName(format, name)) return std::nullopt;
        return store_->Fetch(name);
    }
    const auto it = data_.find(format);
    if (it == data_.end()) return std::nullopt;
    return it->second;
}

void DataClipboard::Reset() {
    // Registered names and the store survive, so format numbers already handed out stay valid.
    data_.clear();
    open_ = changed_ = false;
    failOpen = failSet = false;
}

DataClipboard& SystemDataClipboard() {
    static DataClipboard clipboard;
    return clipboard;
}

} // namespace compat::ui
