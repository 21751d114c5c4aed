// Edit-text payloads of any kind parsed in the three forms (RTF text, little-endian and big-endian binary).
// The first byte chooses the form; short binary payloads end in "Unexpected end of file.".
#include <cstdint>
#include <string>

#include "formats/sketch/MDLSketchEditText.h"

namespace {
class Context : public EditTextContext {
public:
    std::int32_t FontIndexByName(const std::string& name) override { return name.empty() ? -1 : 1; }
    std::int32_t ColorIndex(std::int32_t, std::int32_t, std::int32_t) override { return 4; }
    void UseMacCodePage() override {}
    PLXFontStyle CaptionStyle() const override { return {}; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    Context context;
    EditTextParse result;
    const int mode = data[0] % 3;
    try {
        ParseEditText(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), mode, context, 0,
                      result);
    } catch (const ffBinaryError&) {
    }
    return 0;
}
