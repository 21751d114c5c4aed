// An input stream over bytes held elsewhere, read in place: the positioning of a string stream (tellg,
// seekg from the start, the current place or the end) without copying the bytes. The bytes must outlive
// the stream and stay unchanged while it reads them.
#pragma once

#include <istream>
#include <streambuf>
#include <string_view>

class ByteViewBuffer : public std::streambuf {
public:
    explicit ByteViewBuffer(std::string_view bytes) {
        char* begin = const_cast<char*>(bytes.data()); // only ever read
        setg(begin, begin, begin + bytes.size());
    }

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir from, std::ios_base::openmode which) override {
        if (!(which & std::ios_base::in)) return pos_type(off_type(-1));
        const off_type size = egptr() - eback();
        off_type base = 0;
        if (from == std::ios_base::cur)
            base = gptr() - eback();
        else if (from == std::ios_base::end)
            base = size;
        const off_type target = base + offset;
        if (target < 0 || target > size) return pos_type(off_type(-1));
        setg(eback(), eback() + target, egptr());
        return pos_type(target);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }
};

namespace detail {
// Holds the buffer so that it is made before the stream that reads from it.
struct ByteViewStreamBase {
    explicit ByteViewStreamBase(std::string_view bytes) : buffer(bytes) {}
    ByteViewBuffer buffer;
};
} // namespace detail

class ByteViewStream : private detail::ByteViewStreamBase, public std::istream {
public:
    explicit ByteViewStream(std::string_view bytes)
        : detail::ByteViewStreamBase(bytes), std::istream(&buffer) {}
};
