// Text line reader and token scanners over arbitrary bytes.
#include <cstdint>
#include <string>

#include "platform/FileIO.h"
#include "platform/TextLineReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    HVWMemIO io;
    io.BeginRead(std::string_view(reinterpret_cast<const char*>(data), size));
    // The call names no record, so the state it resets is not held by io; resetting before the
    // first line keeps one input from depending on the one before.
    ResetTextLineReader();
    char buffer[kTextLineBufferSize];
    for (int line = 0; line < 10000; ++line) {
        char* lineEnd = nullptr;
        if (ReadTextLine(*io.GetStorage(), std::span<char, kTextLineBufferSize>(buffer), lineEnd) != 0) break;
        const char* cursor = buffer;
        std::string word;
        std::int32_t i = 0;
        double d = 0;
        IsBlankOrCommentLine(buffer, lineEnd);
        ReadWordToken(cursor, lineEnd, word);
        ReadIntToken(cursor, lineEnd, i);
        ReadDoubleToken(cursor, lineEnd, d);
        // Eight bytes are few enough for ordinary words to exceed, which puts the size limit
        // passed below to work.
        char small[8];
        ReadWordToken(cursor, lineEnd, small, sizeof small);
    }
    return 0;
}
