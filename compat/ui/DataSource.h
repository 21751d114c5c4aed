// What a paste or a drop reads from: numbered formats (the standard ones and names registered for the
// process), each holding a block of bytes, and for a drop of files the dropped file names. The clipboard and
// the data object of a drag both offer it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace compat::ui {

class DataSource {
public:
    virtual ~DataSource() = default;
    virtual bool IsFormatAvailable(std::uint32_t format) const = 0;
    virtual std::optional<std::string> GetData(std::uint32_t format) const = 0;
    // The formats offered, where the source can list them (a drag's data can; the clipboard is asked).
    virtual std::vector<std::uint32_t> Formats() const { return {}; }
    // The file names a drop of files carries (CF_HDROP); none for other data.
    virtual std::vector<std::string> DroppedFiles() const { return {}; }
};

} // namespace compat::ui
