// Where data may come from and how "data:" bodies decode.
#include <gtest/gtest.h>

#include <filesystem>

#include "ControlTestSupport.h"
#include "compat/text/Text.h"
#include "control/ctrl/DataUrl.h"
#include "control/ctrl/UrlPolicy.h"

namespace {

using Kind = UrlDecision::Kind;

// Each row resolves one address against a base page and names the expected kind and result. The
// pages on disk lie in the "site" folder of a temporary root, so "site" and what is below it is
// the allowed area and its parent is already outside.
TEST(UrlPolicy, WebDataAndFilesUnderTheDiskPagesFolderOnly) {
    char tmpl[] = "/tmp/veranth-page-XXXXXX";
    // mkdtemp writes the final name over the X characters, so tmpl has to be a writable array and
    // is read only after this call succeeded.
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string root = tmpl;
    // Only folders are created. None of the pages and data files named in the table exist, so a
    // LocalFile decision does not depend on the file being there.
    std::filesystem::create_directories(root + "/site/sub");
    const std::u16string page = compat::text::FromUtf8("file://" + root + "/site/index.html");
    const std::u16string pagePath = compat::text::FromUtf8(root + "/site/index.html");
    const std::u16string site = compat::text::FromUtf8(root + "/site");
    struct Case {
        const char* what;
        std::u16string url, base;
        Kind kind;
        std::u16string result; // web address or local path
    };
    // Paths are judged after their dots are resolved and not step by step: "sub/../../site/x.vrt"
    // goes through site/sub, site and the root, then back to site/x.vrt, and is accepted, while
    // "../secret.txt" ends in the root and is refused. Escapes are decoded for local paths, so
    // "a%20b.pdb" becomes "a b.pdb".
    const Case cases[] = {
        {"relative beside the page", u"caffeine.vrt", page, Kind::LocalFile, site + u"/caffeine.vrt"},
        {"relative below the page", u"sub/a%20b.pdb", page, Kind::LocalFile, site + u"/sub/a b.pdb"},
        {"page given as a path", u"sub/x.vrt", pagePath, Kind::LocalFile, site + u"/sub/x.vrt"},
        {"file address inside", u"file://" + site + u"/sub/x.vrt", page, Kind::LocalFile,
         site + u"/sub/x.vrt"},
        {"climbing out", u"../secret.txt", page, Kind::Refused, u""},
        {"climbing out and back in", u"sub/../../site/x.vrt", page, Kind::LocalFile, site + u"/x.vrt"},
        {"absolute path elsewhere", u"/etc/passwd", page, Kind::Refused, u""},
        {"file address elsewhere", u"file:///etc/passwd", page, Kind::Refused, u""},
        {"file address of another machine", u"file://server/share/x.vrt", page, Kind::Refused, u""},
        {"other scheme", u"ftp://example.org/x.pdb", page, Kind::Refused, u""},
        {"script scheme", u"javascript:alert(1)", page, Kind::Refused, u""},
        {"web address", u"https://example.org/m/x.pdb", page, Kind::Web, u"https://example.org/m/x.pdb"},
        {"relative to a web page", u"../data/x.pdb?v=1", u"http://example.org/a/b/page.html", Kind::Web,
         u"http://example.org/a/data/x.pdb?v=1"},
        {"rooted on a web page", u"/x.pdb", u"https://example.org/a/page.html", Kind::Web,
         u"https://example.org/x.pdb"},
        {"relative without a page", u"x.vrt", u"", Kind::Refused, u""},
        {"a rooted path on a web page stays on the web", u"/tmp/x.vrt", u"http://example.org/p.html",
         Kind::Web, u"http://example.org/tmp/x.vrt"},
        {"files without a page", u"/tmp/x.vrt", u"", Kind::Refused, u""},
        {"files beside a web page", u"file:///tmp/x.vrt", u"http://example.org/p.html", Kind::Refused, u""},
        {"data address", u"DATA:chemical/x-pdb,ATOM", page, Kind::Data, u"chemical/x-pdb,ATOM"},
        {"control characters", u"x\n.vrt", page, Kind::Refused, u""},
    };
    for (const Case& c : cases) {
        const UrlDecision d = ResolveDataUrl(c.url, c.base);
        EXPECT_EQ(d.kind, c.kind) << c.what;
        // Each kind delivers its result in a field of its own, and webUrl is UTF-8, so it is
        // converted for the comparison. A refused row has no result and falls back to the expected
        // one; its kind and reason are what is tested.
        const std::u16string result = c.kind == Kind::LocalFile ? d.localPath
                                      : c.kind == Kind::Web     ? compat::text::FromUtf8(d.webUrl)
                                      : c.kind == Kind::Data    ? d.dataBody
                                                                : c.result;
        EXPECT_EQ(result, c.result) << c.what;
        // Checked in both directions: an accepted address must leave the reason empty.
        EXPECT_EQ(d.reason.empty(), c.kind != Kind::Refused) << c.what << ": a refusal says why";
    }
    // A link inside the folder that points out of it is followed, and refused.
    std::filesystem::create_symlink("/etc", root + "/site/etc");
    // As written, the address is site/etc/passwd and lies inside the folder. A check of the text
    // alone would accept it; only resolving the link shows the real place.
    EXPECT_EQ(ResolveDataUrl(u"etc/passwd", page).kind, Kind::Refused);
    // remove_all deletes the link itself and does not go into /etc.
    std::filesystem::remove_all(root);
}

// Two steps: IsPdbEntryBody recognises the prefix and hands out what follows it, then
// PdbIdentifierOf cuts the identifier from that entry.
TEST(DataUrl, ProteinDatabankEntries) {
    std::u16string entry;
    EXPECT_TRUE(IsPdbEntryBody(u"PDBID=1CRN", entry));
    EXPECT_EQ(entry, u"1CRN");
    EXPECT_TRUE(IsPdbEntryBody(u"pdbid,1crn", entry));
    EXPECT_EQ(PdbIdentifierOf(entry), u"1crn") << "the identifier keeps its case";
    // "PDBID=" has 6 characters, "1CRN" 4, the colon 1 and "NOTCACHED" 9, which makes 20. The next
    // case is one letter shorter, 19, and still counts as an entry.
    EXPECT_FALSE(IsPdbEntryBody(u"PDBID=1CRN:NOTCACHED", entry)) << "20 characters are inline data";
    EXPECT_TRUE(IsPdbEntryBody(u"PDBID=1CRN:NOTCACHE", entry));
    EXPECT_EQ(PdbIdentifierOf(entry), u"1CRN") << "what follows the colon is not used";
    // The character after the prefix must be "=" or a comma.
    EXPECT_FALSE(IsPdbEntryBody(u"PDBIDX1CRN", entry));
    // An identifier is four ASCII letters or digits once outer spaces are gone; anything else
    // gives an empty string. "../x" and "a/bc" have the right length and fail on their characters.
    const std::pair<const char16_t*, const char16_t*> ids[] = {
        {u" 4HHB ", u"4HHB"}, {u"1CRNX", u""}, {u"../x", u""}, {u"a/bc", u""},
        {u"1\u00e9ab", u""},  {u":1CR", u""},  {u"", u""}};
    for (const auto& [text, expected] : ids)
        EXPECT_EQ(PdbIdentifierOf(text), expected);
}

class DataBody : public controltest::ControlFixture {};

// The mime argument works both ways: on entry it holds the type from the field, which is the
// fallback, and on return the type named in the body.
TEST_F(DataBody, MimeTypeBeforeACommaOrFromTheField) {
    std::u16string mime;
    std::string bytes;
    ASSERT_TRUE(DecodeDataBody(u"chemical/x-test-table,atoms 0 bonds 0", mime, bytes));
    EXPECT_EQ(mime, controltest::kTextMime);
    EXPECT_EQ(bytes, "atoms 0 bonds 0");
    // The first call left a known type in mime. Kept, it would serve as the field's type and the
    // body without a comma would be accepted.
    mime.clear();
    EXPECT_FALSE(DecodeDataBody(u"text/unknown,abc", mime, bytes)) << "a MIME type no filter knows";
    EXPECT_FALSE(DecodeDataBody(u"no comma at all", mime, bytes)) << "and no MIME type in the field";
    mime = controltest::kTextMime;
    // Nothing stands before this comma, so it names no type: the field's type applies and the
    // comma stays part of the data.
    ASSERT_TRUE(DecodeDataBody(u",leading comma", mime, bytes));
    EXPECT_EQ(bytes, ",leading comma");
    // The comma sits at index 100, so all 102 characters are data of the field's type.
    const std::u16string late = std::u16string(100, u'a') + u",x";
    ASSERT_TRUE(DecodeDataBody(late, mime, bytes)) << "a comma at 100 or later is data";
    EXPECT_EQ(bytes.size(), 102u);
    mime.clear();
    // A binary type is Base64 even without a parameter, and the line break inside is skipped:
    // "VlRCMWF0" gives "VTB1at" and "b21z" gives "oms".
    ASSERT_TRUE(DecodeDataBody(u"chemical/x-test-binary,VlRCMWF0\r\nb21z", mime, bytes));
    EXPECT_EQ(bytes, "VTB1atoms");
    EXPECT_FALSE(DecodeDataBody(u"chemical/x-test-binary,*not base64*", mime, bytes));
    mime.clear();
    ASSERT_TRUE(DecodeDataBody(u"chemical/x-test-table,caf\u00e9 %41", mime, bytes));
    EXPECT_EQ(bytes, "caf\xE9 %41") << "8-bit in the ANSI code page, no escapes decoded";

    // The standard form: parameters after ";", of which "base64" marks encoded data of any format.
    struct Case {
        const char16_t* body;
        const char16_t* field;
        const char* bytes; // null: refused
    };
    // Parameter names ignore case and "charset" changes nothing here. An empty type before
    // ";base64" falls back to the field's. The last row is valid Base64 for "atoms" and is refused
    // for its type alone.
    const Case cases[] = {
        {u"chemical/x-test-binary;base64,VlRCMWF0b21z", u"", "VTB1atoms"},
        {u"chemical/x-test-table;base64,YXRvbXMgMCBib25kcyAw", u"", "atoms 0 bonds 0"},
        {u"chemical/x-test-table;charset=utf-8;BASE64,YXRvbXMgMCBib25kcyAw", u"", "atoms 0 bonds 0"},
        {u"chemical/x-test-table;charset=utf-8,atoms 0", u"", "atoms 0"},
        {u";base64,YXRvbXMgMCBib25kcyAw", controltest::kTextMime, "atoms 0 bonds 0"},
        {u"chemical/x-test-table;base64,*not base64*", u"", nullptr},
        {u"text/unknown;base64,YXRvbXM=", u"", nullptr},
    };
    for (const Case& c : cases) {
        // Both are set anew for each row, since a type left by the row before would act as this
        // row's field.
        mime = c.field;
        bytes.clear();
        const bool decoded = DecodeDataBody(c.body, mime, bytes);
        EXPECT_EQ(decoded, c.bytes != nullptr) << compat::text::ToUtf8(c.body);
        // A refused row has a null pointer here, which must not be compared with a string.
        if (c.bytes) EXPECT_EQ(bytes, c.bytes) << compat::text::ToUtf8(c.body);
    }
}

} // namespace
