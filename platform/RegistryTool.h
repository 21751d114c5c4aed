// Typed access to the control's settings keys in the registry: one key at a time below the product key of
// the current user, optionally also read-only below the local machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "compat/registry/Registry.h"
#include "platform/StorageRecord.h"

// "Halvorne\Veranth ActiveX Control\11.0": the version key path of the default product.
std::u16string GetDefaultVersionKeyPath();

class RegistryTool {
public:
    // Empty names give "Veranth ActiveX Control". With `readMachineKey`, OpenKey also opens the same path
    // read-only below the local machine.
    RegistryTool(bool readMachineKey = false, std::u16string_view applicationName = {},
                 std::u16string_view productName = {});
    virtual ~RegistryTool();
    RegistryTool(const RegistryTool&) = delete;
    RegistryTool& operator=(const RegistryTool&) = delete;

    const std::u16string& GetApplicationName() const { return applicationName; }
    std::u16string GetVersionKeyPath() const; // "Halvorne\" + product + "\11.0"
    std::u16string GetProductKeyPath() const; // "Software\" + GetVersionKeyPath()
    const std::u16string& GetCurrentKeyPath() const { return currentKeyPath; }

    // Closes the open keys, then opens `path` below the current user (creating it unless `readOnly`) and,
    // with the machine key allowed, below the local machine. True when at least one key opened.
    bool OpenKey(std::u16string_view path, bool readOnly);
    bool OpenSection(std::u16string_view section, bool readOnly);
    bool CloseKeys();

    // Reads: true, with the destination set, only when the value exists in the right form; otherwise the
    // destination is left alone. Reads go to the machine key while `readFromMachine` is set.
    bool QueryDWord(std::u16string_view name, std::uint32_t& raw); // REG_DWORD of exactly 4 bytes
    bool ReadInt(std::u16string_view name, std::int32_t& value);
    bool ReadBool(std::u16string_view name, bool& value);          // non-zero is true
    bool ReadByte(std::u16string_view name, std::uint8_t& value);  // low 8 bits
    bool ReadShort(std::u16string_view name, std::int16_t& value); // low 16 bits
    bool ReadFloat(std::u16string_view name, double& value);       // the bits of an IEEE single
    bool ReadString(std::u16string_view name,
                    std::u16string& text); // REG_SZ of any length, up to its first zero

    // Writes go to the user key only.
    bool SetValue(std::u16string_view name, std::uint32_t type, const void* data, std::size_t size);
    bool WriteDWord(std::u16string_view name, std::uint32_t value);
    bool WriteInt(std::u16string_view name, std::int32_t value);
    bool WriteString(std::u16string_view name, std::u16string_view text);

    // Colours (0x00BBGGRR), points and rectangles as sub-keys of named numbers below the current key. Each
    // is false only when the sub-key cannot be opened.
    bool WriteColorKey(std::u16string_view name, std::uint32_t colour);
    bool ReadColorKey(std::u16string_view name, std::uint32_t& colour);
    bool WritePointKey(std::u16string_view name, const HVWPoint& point);
    bool ReadPointKey(std::u16string_view name, HVWPoint& point);
    bool WriteRectKey(std::u16string_view name, const HVWRect& rect);
    bool ReadRectKey(std::u16string_view name, HVWRect& rect);
    // Entry i (from 1) is the colour sub-key "%3d" of i inside the sub-key `name`.
    bool WriteColorList(std::u16string_view name, const std::uint32_t* colours, std::size_t count);
    bool ReadColorList(std::u16string_view name, std::uint32_t* colours, std::size_t count);

    // Set by callers that read the machine's value after the user's.
    bool readFromMachine = false;

private:
    std::u16string SubKeyPath(std::u16string_view name) const;
    bool Query(std::u16string_view name, compat::reg::Value& value);

    std::u16string currentKeyPath;
    std::u16string applicationName;
    std::u16string productName;
    compat::reg::Key userKey;
    bool readMachineKey = false;
    compat::reg::Key machineKey;
};
