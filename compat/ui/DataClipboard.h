// The system clipboard as the control uses it: numbered formats (the standard ones and names registered
// for the process, the same number for the same name), each holding a block of bytes, opened for a window,
// emptied before a new set of data is put on it. The headless clipboard keeps the blocks in memory; tests
// can make opening or setting fail.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "compat/ui/DataSource.h"
#include "compat/ui/Window.h"

namespace compat::ui {

constexpr std::uint32_t CF_TEXT = 1;
constexpr std::uint32_t CF_METAFILEPICT = 3;
constexpr std::uint32_t CF_DIB = 8;
constexpr std::uint32_t CF_ENHMETAFILE = 14;
constexpr std::uint32_t CF_HDROP = 15;

class DataClipboard : public DataSource {
public:
    // The number of a named format, registered on first use (from 0xC000 up).
    std::uint32_t RegisterFormat(const std::string& name);
    // The name a format was registered under; empty for the standard formats and unknown numbers.
    std::string FormatName(std::uint32_t format) const;
    bool Open(WindowHandle owner);
    bool Close();
    bool Empty();          // while open
    bool SetData(std::uint32_t format, std::string bytes); // while open
    bool IsFormatAvailable(std::uint32_t format) const override;
    std::optional<std::string> GetData(std::uint32_t format) const override;
    bool IsOpen() const { return open_; }
    void Reset();

    // Failures a test asks for: the next Open, or every SetData, fails.
    bool failOpen = false;
    bool failSet = false;

private:
    std::map<std::string, std::uint32_t> names_;
    std::map<std::uint32_t, std::string> data_;
    bool open_ = false;
};

DataClipboard& SystemDataClipboard();

} // namespace compat::ui
