#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "fileio/ByteViewStream.h"
#include "platform/FileIO.h"

namespace {

// The stream over bytes in place answers every step a reader takes as a string stream over a copy does:
// lines, positions, seeks from each end, seeks outside the bytes, reading past the end and starting again.
TEST(ByteViewStreamTest, ReadsAndSeeksAsAStringStreamDoes) {
    const std::string text = "first line\r\nsecond\n\n$$$$\nlast without end";
    ByteViewStream view(text);
    std::istringstream copy(text);
    auto same = [&](const char* step) {
        SCOPED_TRACE(step);
        EXPECT_EQ(view.good(), copy.good());
        EXPECT_EQ(view.eof(), copy.eof());
        EXPECT_EQ(view.fail(), copy.fail());
        EXPECT_EQ(static_cast<long long>(view.tellg()), static_cast<long long>(copy.tellg()));
    };
    std::string a, b;
    for (int k = 0; k < 3; ++k) {
        std::getline(view, a);
        std::getline(copy, b);
        EXPECT_EQ(a, b);
        same("getline");
    }
    const std::streampos mark = view.tellg();
    EXPECT_EQ(view.rdbuf()->sgetc(), copy.rdbuf()->sgetc());
    struct Seek {
        long long offset;
        std::ios_base::seekdir from;
    };
    for (const Seek& s :
         {Seek{3, std::ios_base::beg}, Seek{2, std::ios_base::cur}, Seek{-4, std::ios_base::end},
          Seek{0, std::ios_base::end}, Seek{-1, std::ios_base::beg}, Seek{1, std::ios_base::end}}) {
        view.clear();
        copy.clear();
        view.seekg(s.offset, s.from);
        copy.seekg(s.offset, s.from);
        same("seekg");
        view.clear();
        copy.clear();
        EXPECT_EQ(view.get(), copy.get());
    }
    view.clear();
    copy.clear();
    view.seekg(mark);
    copy.seekg(mark);
    while (std::getline(copy, b)) {
        ASSERT_TRUE(std::getline(view, a));
        EXPECT_EQ(a, b);
    }
    EXPECT_FALSE(std::getline(view, a));
    same("past the end");
    view.clear();
    copy.clear();
    view.seekg(0);
    copy.seekg(0);
    same("back to the start");
    EXPECT_EQ(view.get(), 'f');
}

// Bytes of a memory storage are read in place as Read would take them: the storage then has none left.
TEST(ByteViewStreamTest, AMemoryStorageHandsOutItsBytesInPlace) {
    HVWMemIO io;
    io.BeginRead("0123456789");
    auto* storage = dynamic_cast<MemIOStorage*>(io.GetStorage());
    ASSERT_NE(storage, nullptr);
    std::string head;
    ASSERT_EQ(storage->Read(head, 2), 0);
    const std::string_view rest = storage->ReadInPlace(100);
    EXPECT_EQ(rest, "23456789");
    EXPECT_EQ(static_cast<const void*>(rest.data()), static_cast<const void*>(io.buffer.data() + 2));
    std::int64_t left = -1;
    ASSERT_EQ(storage->GetRemaining(left), 0);
    EXPECT_EQ(left, 0);
    storage->Rewind();
    EXPECT_EQ(storage->ReadInPlace(4), "0123");
}

} // namespace
