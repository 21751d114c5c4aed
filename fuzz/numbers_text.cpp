// Number parsers, the tokenizer and set lists over arbitrary text.
#include <cstdint>
#include <string>

#include "hvutil/SetVector.h"
#include "hvutil/TextUtil.h"
#include "hvutil/Tokenizer.h"

// Feeds one input to the number parsers, then to the tokenizer and the set-list parser, ignoring
// what they return. The string keeps embedded NULs, but the calls given c_str() get only a
// pointer, without the length.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    int i = 0;
    double d = 0;
    std::int64_t l = 0;
    hv::ScanNumber(text, i);
    hv::ScanNumber(text, d);
    hv::ScanStrict(text, l);
    hv::TryParseInt(text, &i);
    hv::TryParseDouble(text, &d);
    hv::ParseIntOrHex(text.c_str(), &i, true);
    hv::IsNumber(text.c_str(), true, true);

    hv::hvTokenizer tokens(text, ",; \t", 0);
    tokens.SetQuotes("\"'", "\"'");
    std::string token;
    for (int n = 0; n < 100000 && tokens.NextToken(token); ++n) {
    }

    hvSetVector set;
    set.Parse(text, true);
    return 0;
}
