// The system clipboard as the control uses it: numbered formats (the standard ones and names registered
// for the process, the same number for the same name), each holding a block of bytes, opened for a window,
// emptied before a new set of data is put on it. The headless clipboard keeps the blocks in memory; tests
// can make opening or setting fail. Where a desktop backend installs the system's clipboard behind it, what
// is set is put on the system clipboard when the clipboard is closed, and what is read comes from there, so
// that data passes to and from other programs.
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

// Blocks read from the system clipboard larger than this are refused (read as not there).
constexpr std::uint64_t kMaxClipboardBytes = std::uint64_t{1} << 30;

// The system clipboard as a desktop backend reaches it. Formats go by name: the registered name of a named
// format, "" for CF_TEXT (the desktop's text); other standard formats are not passed.
class SystemClipboardStore {
public:
    virtual ~SystemClipboardStore() = default;
    // Replaces what the system clipboard offers with these blocks; false when the system refused.
    virtual bool Publish(const std::map<std::string, std::string>& blocks) = 0;
    virtual bool Offers(const std::string& name) const = 0;
    // The block of that format, if offered and no larger than kMaxClipboardBytes.
    virtual std::optional<std::string> Fetch(const std::string& name) const = 0;
};

class DataClipboard : public DataSource {
public:
    // The number of a named format, registered on first use (from 0xC000 up).
    std::uint32_t RegisterFormat(const std::string& name);
    // The name a format was registered under; empty for the standard formats and unknown numbers.
    std::string FormatName(std::uint32_t format) const;
    bool Open(WindowHandle owner);
    bool Close();
    bool Empty();                                          // while open
    bool SetData(std::uint32_t format, std::string bytes); // while open
    bool IsFormatAvailable(std::uint32_t format) const override;
    std::optional<std::string> GetData(std::uint32_t format) const override;
    bool IsOpen() const { return open_; }
    void Reset();
    // The system clipboard behind this one (not owned); null keeps the blocks in memory only.
    void SetSystemStore(SystemClipboardStore* store) { store_ = store; }

    // Failures a test asks for: the next Open, or every SetData, fails.
    bool failOpen = false;
    bool failSet = false;

private:
    std::map<std::string, std::uint32_t> names_;
    std::map<std::uint32_t, std::string> data_;
    bool open_ = false;
    bool changed_ = false; // set or emptied since it was opened
    SystemClipboardStore* store_ = nullptr;
    // The system clipboard's name of a format; false for a format it does not take.
    bool SystemName(std::uint32_t format, std::string& name) const;
};

DataClipboard& SystemDataClipboard();

} // namespace compat::ui
