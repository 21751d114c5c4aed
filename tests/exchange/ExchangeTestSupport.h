// Helpers of the exchange tests: byte builders in either byte order and binary round trips.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "exchange/base/PLXBinary.h"
#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/drawing/PLXDocument.h"

namespace plxtest {

// True when the outside XML parser (xmllint) is installed.
inline bool HaveXmllint() {
    return std::system("command -v xmllint >/dev/null 2>&1") == 0;
}

// xmllint's verdict on the text: "" when well-formed, else its messages. Each call uses its own temporary
// files, so tests running in parallel do not share them.
inline std::string XmllintErrors(const std::string& text) {
    std::string path = std::string(P_tmpdir) + "/plxlint_XXXXXX";
    const int fd = mkstemp(path.data());
    if (fd < 0) return "cannot make a temporary file";
    close(fd);
    std::ofstream(path, std::ios::binary) << text;
    const std::string errors = path + ".err";
    const int status = std::system(("xmllint --noout --nonet '" + path + "' 2>'" + errors + "'").c_str());
    std::stringstream messages;
    messages << std::ifstream(errors).rdbuf();
    std::remove(path.c_str());
    std::remove(errors.c_str());
    return status == 0 ? "" : "xmllint: " + messages.str();
}

// Expects the text to be well-formed XML for xmllint; skips the test when xmllint is not installed.
#define PLXTEST_EXPECT_WELL_FORMED(text)                                                                     \
    do {                                                                                                     \
        if (!::plxtest::HaveXmllint()) GTEST_SKIP() << "xmllint not found";                                  \
        EXPECT_EQ(::plxtest::XmllintErrors(text), "");                                                       \
    } while (0)

// Builds binary exchange data by hand, little- or big-endian.
struct Bytes {
    bool big = false;
    std::string data;

    Bytes& U8(std::uint8_t v) {
        data.push_back(static_cast<char>(v));
        return *this;
    }
    Bytes& U16(std::uint16_t v) {
        if (big) return U8(v >> 8).U8(v & 0xFF);
        return U8(v & 0xFF).U8(v >> 8);
    }
    Bytes& U32(std::uint32_t v) {
        if (big) return U16(v >> 16).U16(v & 0xFFFF);
        return U16(v & 0xFFFF).U16(v >> 16);
    }
    Bytes& Raw(const std::string& s) {
        data += s;
        return *this;
    }
    // The file header in this byte order, then the root document's tag and ID.
    Bytes& Header(std::uint32_t rootID = 0) {
        Raw("VjPL0100");
        if (big)
            U8(1).U8(2).U8(3).U8(4);
        else
            U8(4).U8(3).U8(2).U8(1);
        Raw(std::string(10, '\0'));
        return U16(0x8000).U32(rootID);
    }
    // An attribute frame header (short form).
    Bytes& Attr(std::uint16_t tag, std::uint16_t length) { return U16(tag).U16(length); }
};

inline std::string WriteBinary(const PLXDocument& doc) {
    PLXStringDataSink sink;
    WritePLXDocument(&doc, sink);
    return sink.data;
}

inline std::unique_ptr<PLXDocument> ReadBinary(const std::string& bytes) {
    PLXMemoryDataSource source(bytes);
    return ReadPLXDocument(source, true);
}

} // namespace plxtest
