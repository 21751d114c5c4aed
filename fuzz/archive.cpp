// The binary archive stream reading counts, strings and marks from arbitrary bytes, with and without a
// known remaining size.
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>

#include "hvutil/hvArchive.h"

namespace {

class BytesArchive : public hvArchive {
public:
    BytesArchive(const std::uint8_t* data, std::size_t size, bool knowsSize)
        : hvArchive(kReading), data_(data), size_(size), knowsSize_(knowsSize) {}
    void Write(const void*, std::size_t) override { throw std::logic_error("read only"); }
    void Read(void* out, std::size_t count) override {
        if (count > size_ - pos_) throw std::runtime_error("short read");
        if (count) std::memcpy(out, data_ + pos_, count);
        pos_ += count;
    }
    std::optional<std::uint64_t> RemainingBytes() const override {
        if (!knowsSize_) return std::nullopt;
        return size_ - pos_;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool knowsSize_;
};

void Walk(BytesArchive& ar) {
    try {
        for (int step = 0; step < 1000; ++step) {
            std::uint32_t op = ar.ReadCount() % 3;
            std::string text;
            if (op == 0) ar.ReadString(text);
            else if (op == 1) ar.Mark("atoms");
            else ar.ReadCount();
        }
    } catch (const std::exception&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    BytesArchive known(data, size, true);
    Walk(known);
    BytesArchive unknown(data, size, false);
    Walk(unknown);
    return 0;
}
