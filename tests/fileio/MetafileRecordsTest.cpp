// The metafile stand-in: recorded enhanced and Windows metafiles walk back record by record, and metafiles
// that lie about their sizes, counts or comment lengths are refused whole, at every cut.
#include "compat/metafile/Metafile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

namespace mf = compat::metafile;

// A 3 x 2 24-bit packed DIB.
std::vector<std::uint8_t> SmallDib() {
    // Each row of three 24-bit pixels takes 9 bytes, padded to 12, so two rows after the 40-byte
    // header give 64 bytes. Fields left at zero mean uncompressed.
    std::vector<std::uint8_t> dib(40 + 12 * 2, 0);
    dib[0] = 40;
    dib[4] = 3;
    dib[8] = 2;
    dib[12] = 1;
    dib[14] = 24;
    return dib;
}

// Embedded zero bytes are kept, because the string is built from a range and not from a C string.
std::string Text(const std::vector<std::uint8_t>& b) {
    return std::string(b.begin(), b.end());
}

// The types seen before a refusal are still returned, so a caller that cares whether the walk
// succeeded must pass `ok`.
std::vector<std::uint32_t> Types(const std::string& m, bool enhanced, bool* ok = nullptr) {
    std::vector<std::uint32_t> types;
    const auto visit = [&](const mf::MetaRecord& r) { types.push_back(r.type); };
    const bool walked = enhanced ? mf::WalkEnhMetafile(m, visit) : mf::WalkMetafile(m, visit);
    if (ok) *ok = walked;
    return types;
}

// Overwrites four bytes in place, lowest byte first. The string must already reach at + 4, since
// nothing here grows it.
void Put32(std::string& m, std::size_t at, std::uint32_t v) {
    for (int k = 0; k < 4; ++k)
        m[at + static_cast<std::size_t>(k)] = static_cast<char>((v >> (8 * k)) & 0xFF);
}

TEST(MetafileRecords, RecordedEnhancedMetafilesWalkBack) {
    mf::EmfRecorder recorder(96, 96);
    recorder.Comment("VRNT12345");
    // The target is left, top, right, bottom with the last two exclusive: bottom 24 comes back as
    // the inclusive bound 23.
    ASSERT_TRUE(recorder.StretchDIBits({10, 20, 16, 24}, {0, 0, 3, 2}, SmallDib()));
    EXPECT_FALSE(recorder.AlphaBlend({0, 0, 3, 2}, {0, 0, 3, 2}, SmallDib())); // 24 bits carry no alpha
    const std::string m = Text(recorder.Finish());
    mf::EmfInfo info;
    std::string comment;
    ASSERT_TRUE(mf::WalkEnhMetafile(
        m,
        [&](const mf::MetaRecord& r) {
            // The text starts at byte 12, after the record's type, size and data length. Cutting
            // there keeps the padding, so nine characters come back as twelve bytes.
            if (r.type == mf::EMR_GDICOMMENT) comment = std::string(r.bytes.substr(12));
        },
        nullptr, &info));
    // The refused AlphaBlend must leave no record behind, which is why four records are expected.
    EXPECT_EQ(Types(m, true), (std::vector<std::uint32_t>{mf::EMR_HEADER, mf::EMR_GDICOMMENT,
                                                          mf::EMR_STRETCHDIBITS, mf::EMR_EOF}));
    EXPECT_EQ(comment, std::string("VRNT12345\0\0\0", 12)); // padded to four bytes
    EXPECT_EQ(info.records, 4u);
    EXPECT_EQ(info.bytes, m.size());
    EXPECT_EQ(info.bounds.left, 10);
    EXPECT_EQ(info.bounds.bottom, 23); // inclusive
    // The frame is in hundredths of a millimetre, 2540 to the inch: 16 * 2540 / 96 is 423 in whole
    // numbers, less one for the inclusive edge, 422.
    EXPECT_EQ(info.frame.right, 16 * 2540 / 96 - 1);
}

TEST(MetafileRecords, RecordedWindowsMetafilesWalkBackWithOrWithoutThePlaceableHeader) {
    mf::WmfRecorder recorder(3, 2);
    ASSERT_TRUE(recorder.Comment("hello"));
    // An escape record states its byte count in 16 bits, so 70000 cannot be stored. The refused
    // comment adds no record to the expected list.
    EXPECT_FALSE(recorder.Comment(std::string(70000, 'x')));
    ASSERT_TRUE(recorder.StretchDIB({0, 0, 3, 2}, {0, 0, 3, 2}, SmallDib()));
    const std::string m = Text(recorder.Finish());
    // The recorder writes the two window records itself, ahead of anything the test records.
    const std::vector<std::uint32_t> expected = {mf::META_SETWINDOWORG, mf::META_SETWINDOWEXT,
                                                 mf::META_ESCAPE, mf::META_STRETCHDIB, mf::META_EOF};
    EXPECT_EQ(Types(m, false), expected);
    // Only the key of the 22-byte header is filled in, and the same records must follow it.
    std::string placeable(22, '\0');
    Put32(placeable, 0, mf::kPlaceableKey);
    EXPECT_EQ(Types(placeable + m, false), expected);
    std::string data;
    mf::WalkMetafile(m, [&](const mf::MetaRecord& r) {
        std::string_view d;
        if (mf::MetafileComment(r, d)) data = std::string(d);
    });
    // The five characters come back without the byte that pads the record to a whole word.
    EXPECT_EQ(data, "hello");
}

TEST(MetafileRecords, LyingSizesCountsAndCommentLengthsAreRefused) {
    mf::EmfRecorder emf;
    emf.Comment("abcdefgh");
    const std::string e = Text(emf.Finish());
    struct Lie {
        const char* what;
        std::size_t at;
        std::uint32_t value;
    };
    // Offsets 40 to 52 lie in the header: signature, total bytes, record count. The first record
    // after the 108-byte header is the comment, so its size is at 108 + 4 = 112. Size 4 is a
    // multiple of four, so it tests the minimum alone.
    for (const Lie& lie : {Lie{"stated size beyond the data", 48, 100000}, Lie{"header size", 4, 7},
                           Lie{"record count", 52, 1}, Lie{"record size past the end", 112, 4000},
                           Lie{"record size not a multiple of four", 112, 22},
                           Lie{"record size below eight", 112, 4}, Lie{"signature", 40, 0}}) {
        SCOPED_TRACE(lie.what);
        std::string bad = e;
        Put32(bad, lie.at, lie.value);
        // Starts as the wrong answer, so the check passes only if the walk itself reports a
        // refusal.
        bool ok = true;
        Types(bad, true, &ok);
        EXPECT_FALSE(ok);
    }
    // Every cut is refused (the end record is missing, or the stated size exceeds the data).
    for (std::size_t cut = 0; cut < e.size(); ++cut) {
        bool ok = true;
        Types(e.substr(0, cut), true, &ok);
        EXPECT_FALSE(ok) << cut;
    }

    mf::WmfRecorder wmf(3, 2);
    wmf.Comment("abcdef");
    const std::string w = Text(wmf.Finish());
    // Sizes here count 16-bit words. The total is at byte 6 and the first record's size at 18,
    // right after the header; three words are the least, holding the size and the function.
    for (const Lie& lie :
         {Lie{"stated size beyond the data", 6, 100000}, Lie{"record size past the end", 18, 4000},
          Lie{"record size below three words", 18, 2}}) {
        SCOPED_TRACE(lie.what);
        std::string bad = w;
        Put32(bad, lie.at, lie.value);
        bool ok = true;
        Types(bad, false, &ok);
        EXPECT_FALSE(ok);
    }
    for (std::size_t cut = 0; cut < w.size(); ++cut) {
        bool ok = true;
        Types(w.substr(0, cut), false, &ok);
        EXPECT_FALSE(ok) << cut;
    }
    // A comment whose stated length runs past its record is no comment.
    std::string longer = w;
    const std::size_t escape = 18 + 10 + 10; // after the header and the window records
    // This is the low byte of the comment's byte count, after size, function and escape number. It
    // now claims 240 bytes where 6 were written, while the record's own size stays true, so the
    // walk succeeds.
    longer[escape + 8] = static_cast<char>(0xF0);
    bool ok = false;
    int comments = 0;
    ok = mf::WalkMetafile(longer, [&](const mf::MetaRecord& r) {
        std::string_view d;
        comments += mf::MetafileComment(r, d);
    });
    EXPECT_TRUE(ok);
    EXPECT_EQ(comments, 0);
}

} // namespace
