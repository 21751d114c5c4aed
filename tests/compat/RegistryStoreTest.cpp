/*
 * Checks a registry kept as readable text files, one per hive, from both sides: through its calls
 * and through the text on disk. The fixture's helpers write values with the API or plant a
 * hand-made file, then read back the other way. Forked children show that separate processes see
 * and keep each other's values, and some tests run under resource limits to catch slow or wasteful
 * parsing. Calls return a status, while the explanation sits in LastErrorMessage, which must be
 * read before the next call replaces it.
 */
#include "compat/registry/Registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/Budget.h"
#include "tests/support/ScratchRegistry.h"
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <type_traits>

namespace reg = compat::reg;
using ::testing::HasSubstr;

namespace {

// Copies the characters as they are and adds no terminator, unlike Utf16Z.
std::vector<std::uint8_t> Bytes(std::string_view s) {
    return {s.begin(), s.end()};
}

// Lays text out as a string value is stored: low byte first, then a 16-bit zero. U+4E2D becomes 2D
// 4E. It works on code units, so surrogates, paired or lone, and embedded zeros pass through
// unchanged.
std::vector<std::uint8_t> Utf16Z(std::u16string_view s) {
    std::vector<std::uint8_t> out;
    for (char16_t c : s) {
        out.push_back(static_cast<std::uint8_t>(c & 0xFF));
        out.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    out.push_back(0);
    out.push_back(0);
    return out;
}

// Runs `body` in a forked child; returns its exit status (-1 when it did not exit normally).
int RunInChild(const std::function<int()>& body) {
    pid_t pid = ::fork();
    // _exit ends the child without running exit handlers or flushing stdio buffers copied from the
    // parent, and keeps it from returning into the test runner.
    if (pid == 0) ::_exit(body());
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return -1;
    // An exit status carries just the low 8 bits, so `body` should return small non-negative
    // numbers.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Adds file and value helpers to the scratch folder dir_. Put and Get return the status instead of
// checking it, so that tests can expect failures. Get is static so that lambdas run in a child can
// call it without capturing the fixture.
class RegistryStore : public ScratchRegistryTest {
protected:
    std::string UserFile() const { return dir_ + "/HKCU.reg.txt"; }
    // Binary mode keeps "\r\n" visible to the comparisons. A file that cannot be opened gives an
    // empty string.
    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Replaces the whole file behind the store's back, as a foreign editor would. The stream
    // closes on return, so the text is on hand for the next read.
    static void WriteFile(const std::string& path, std::string_view text) {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }

    // A failure is recorded but does not stop the test; the key is returned in either case.
    reg::Key Create(std::u16string_view path) {
        reg::Key key;
        EXPECT_EQ(reg::CreateKey(reg::Hive::CurrentUser, path, key), reg::kOk) << reg::LastErrorMessage();
        return key;
    }
    static reg::Status Put(const reg::Key& key, std::u16string_view name, std::uint32_t type,
                           const std::vector<std::uint8_t>& data) {
        return reg::SetValue(key, name, type, data.data(), data.size());
    }
    // Opens the key afresh on each call, for reading. A missing key returns the status of OpenKey
    // and leaves `value` untouched, so callers see kNotFound both for a missing key and for a
    // missing value.
    static reg::Status Get(reg::Hive hive, std::u16string_view path, std::u16string_view name,
                           reg::Value& value) {
        reg::Key key;
        if (reg::Status s = reg::OpenKey(hive, path, false, key); s != reg::kOk) return s;
        return reg::QueryValue(key, name, value);
    }
};

// Writes values that strain the text form and demands the same type and bytes back.
TEST_F(RegistryStore, EveryValueSurvivesTheTextFileUnchanged) {
    std::vector<std::uint8_t> allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes.push_back(static_cast<std::uint8_t>(i));
    const std::u16string longText(100000, u'x');
    struct Case {
        std::u16string name;
        std::uint32_t type;
        std::vector<std::uint8_t> data;
    };
    // Several entries do not fit the plain form of their type: a dword of two bytes, text with a
    // lone surrogate, which has no UTF-8 form, text without a terminator, and text of odd size.
    // The store has to keep the bytes anyway. The explicit length 5 for "ab\0cd" keeps the
    // constructor from stopping at the zero.
    const std::vector<Case> cases = {
        {u"Dpi", reg::kTypeDword, {0x60, 0, 0, 0}},
        {u"Short dword", reg::kTypeDword, {1, 2}},
        {u"Text", reg::kTypeSz, Utf16Z(u"C:\\Users\\Ann \"Q\" 100% \u00e9\u4e2d\U0001F600\n\ttab")},
        {u"Lone surrogate", reg::kTypeSz, Utf16Z(std::u16string(u"a\xD800z"))},
        {u"Embedded zero", reg::kTypeSz, Utf16Z(std::u16string(u"ab\0cd", 5))},
        {u"Unterminated", reg::kTypeSz, {'a', 0, 'b', 0}},
        {u"Odd size text", reg::kTypeSz, {'a', 0, 0}},
        {u"Long", reg::kTypeSz, Utf16Z(longText)},
        {u"Blob", reg::kTypeBinary, allBytes},
        {u"Empty", reg::kTypeBinary, {}},
        {u"Other type", 12345, Bytes("raw\nbytes")},
        {u"Name with \"quotes\" % and [brackets]\u00e9", reg::kTypeDword, {1, 2, 3, 4}},
        {u"", reg::kTypeSz, Utf16Z(u"default value")},
    };
    reg::Key key = Create(u"Software\\Test\\Types");
    for (const Case& c : cases)
        ASSERT_EQ(Put(key, c.name, c.type, c.data), reg::kOk) << reg::LastErrorMessage();

    // What the store wrote must also pass its own check for damaged lines.
    EXPECT_EQ(reg::CheckHive(reg::Hive::CurrentUser), reg::kOk) << reg::LastErrorMessage();
    for (const Case& c : cases) {
        reg::Value v;
        ASSERT_EQ(Get(reg::Hive::CurrentUser, u"Software\\Test\\Types", c.name, v), reg::kOk);
        EXPECT_EQ(v.type, c.type);
        EXPECT_EQ(v.data, c.data);
    }
    // Readable, one line per entry.
    std::string text = ReadFile(UserFile());
    EXPECT_THAT(text, HasSubstr("[Software\\Test\\Types]\n"));
    // The bytes 60 00 00 00 are read low byte first and shown with eight digits.
    EXPECT_THAT(text, HasSubstr("\"Dpi\" dword 0x00000060\n"));
    // A quote becomes %22 and a percent sign %25, since they would otherwise end the text or start
    // an escape. Backslashes and letters such as é stay readable.
    EXPECT_THAT(text, HasSubstr("\"Text\" sz \"C:\\Users\\Ann %22Q%22 100%25 \u00e9"));
}

// Ignoring case covers é and É as well, not just ASCII letters, and applies to key paths and value
// names alike.
TEST_F(RegistryStore, NamesCompareWithoutCase) {
    reg::Key key = Create(u"Software\\Halvorne\\Caf\u00e9");
    ASSERT_EQ(Put(key, u"Image Dpi", reg::kTypeDword, {1, 0, 0, 0}), reg::kOk);
    ASSERT_EQ(Put(key, u"IMAGE DPI", reg::kTypeDword, {2, 0, 0, 0}), reg::kOk); // replaces, not adds

    reg::Value v;
    ASSERT_EQ(Get(reg::Hive::CurrentUser, u"SOFTWARE\\halvorne\\CAF\u00c9", u"image dpi", v), reg::kOk);
    EXPECT_EQ(v.data, (std::vector<std::uint8_t>{2, 0, 0, 0}));
    std::string text = ReadFile(UserFile());
    EXPECT_EQ(text.find("IMAGE DPI"), std::string::npos); // the first spelling stays
    // Parents exist; a missing key and a missing value are "not found".
    reg::Key parent;
    // Creating the deep path made "Software" too, so it can be opened by itself.
    EXPECT_EQ(reg::OpenKey(reg::Hive::CurrentUser, u"software", false, parent), reg::kOk);
    EXPECT_EQ(Get(reg::Hive::CurrentUser, u"Software\\Nothing", u"x", v), reg::kNotFound);
    EXPECT_EQ(Get(reg::Hive::CurrentUser, u"Software\\Halvorne\\Caf\u00e9", u"x", v), reg::kNotFound);
    // A leading backslash is a malformed path, reported apart from a key that is merely missing.
    EXPECT_EQ(reg::OpenKey(reg::Hive::CurrentUser, u"\\Software", false, parent), reg::kInvalidParameter);
}

// The machine hive can be filled just by planting its file, as every writing call on it is
// refused.
TEST_F(RegistryStore, MachineHiveIsReadOnly) {
    WriteFile(dir_ + "/HKLM.reg.txt",
              "[SOFTWARE\\Microsoft\\Internet Explorer]\n\"Version\" sz \"7.0.5730\"\n");
    reg::Value v;
    ASSERT_EQ(Get(reg::Hive::LocalMachine, u"Software\\Microsoft\\Internet Explorer", u"version", v),
              reg::kOk);
    EXPECT_EQ(v.data, Utf16Z(u"7.0.5730"));

    reg::Key key;
    // Write access is refused when the key is opened. The read-only open below succeeds, and then
    // the refusal comes from SetValue.
    EXPECT_EQ(reg::OpenKey(reg::Hive::LocalMachine, u"SOFTWARE", true, key), reg::kAccessDenied);
    EXPECT_EQ(reg::CreateKey(reg::Hive::LocalMachine, u"SOFTWARE\\New", key), reg::kAccessDenied);
    ASSERT_EQ(reg::OpenKey(reg::Hive::LocalMachine, u"SOFTWARE", false, key), reg::kOk);
    EXPECT_EQ(Put(key, u"x", reg::kTypeDword, {1, 0, 0, 0}), reg::kAccessDenied);
    // The user hive is separate.
    EXPECT_EQ(Get(reg::Hive::CurrentUser, u"SOFTWARE\\Microsoft\\Internet Explorer", u"Version", v),
              reg::kNotFound);
}

TEST_F(RegistryStore, ValueWrittenByOneProcessIsReadByTheNext) {
    // The exit code tells which step failed: 1 for creating the key, 2 for writing the value.
    int status = RunInChild([] {
        reg::Key key;
        if (reg::CreateKey(reg::Hive::CurrentUser, u"Software\\Shared", key) != reg::kOk) return 1;
        const std::uint8_t v[4] = {42, 0, 0, 0};
        return reg::SetValue(key, u"From child", reg::kTypeDword, v, 4) == reg::kOk ? 0 : 2;
    });
    ASSERT_EQ(status, 0);
    reg::Value v;
    ASSERT_EQ(Get(reg::Hive::CurrentUser, u"Software\\Shared", u"From child", v), reg::kOk);
    EXPECT_EQ(v.data, (std::vector<std::uint8_t>{42, 0, 0, 0}));

    // And the other way round, with a key opened before the other process wrote.
    reg::Key key = Create(u"Software\\Shared");
    // Here 1 means the value was not found and 2 that it had the wrong content, so the expected 1
    // shows it is really absent before the write.
    status = RunInChild([] {
        reg::Value got;
        if (Get(reg::Hive::CurrentUser, u"Software\\Shared", u"From parent", got) != reg::kOk) return 1;
        return got.data == Utf16Z(u"hello") ? 0 : 2;
    });
    EXPECT_EQ(status, 1); // not written yet
    // The key was opened before this write, and the child started afterwards must find the new
    // value in the hive.
    ASSERT_EQ(Put(key, u"From parent", reg::kTypeSz, Utf16Z(u"hello")), reg::kOk);
    status = RunInChild([] {
        reg::Value got;
        if (Get(reg::Hive::CurrentUser, u"Software\\Shared", u"From parent", got) != reg::kOk) return 1;
        return got.data == Utf16Z(u"hello") ? 0 : 2;
    });
    EXPECT_EQ(status, 0);
}

// Four processes add 25 values each to the same key at once. A writer that saved an outdated copy
// of the hive would drop values of the others, and the final reading would miss them.
TEST_F(RegistryStore, ConcurrentWritersKeepEachOthersValues) {
    constexpr int kProcesses = 4;
    constexpr int kValuesEach = 25;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = ::fork();
        // The child does all its work in this branch and leaves through _exit, so it does not go
        // round the loop and fork children of its own.
        if (pid == 0) {
            int failures = 0;
            for (int i = 0; i < kValuesEach; ++i) {
                reg::Key key;
                if (reg::CreateKey(reg::Hive::CurrentUser, u"Software\\Race", key) != reg::kOk) ++failures;
                // Names run from "p0-A" to "p3-Y", so no two writes share a name.
                std::u16string name = u"p" + std::u16string(1, static_cast<char16_t>(u'0' + p)) + u"-" +
                                      std::u16string(1, static_cast<char16_t>(u'A' + i));
                // The data repeats the process and round numbers, so a value stored under the
                // wrong name is noticed too.
                const std::uint8_t v[4] = {static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(i), 0, 0};
                if (reg::SetValue(key, name, reg::kTypeDword, v, 4) != reg::kOk) ++failures;
            }
            ::_exit(failures == 0 ? 0 : 1);
        }
        ASSERT_GT(pid, 0);
        children.push_back(pid);
    }
    // All writers must have finished before the values are read back.
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    for (int p = 0; p < kProcesses; ++p) {
        for (int i = 0; i < kValuesEach; ++i) {
            std::u16string name = u"p" + std::u16string(1, static_cast<char16_t>(u'0' + p)) + u"-" +
                                  std::u16string(1, static_cast<char16_t>(u'A' + i));
            reg::Value v;
            ASSERT_EQ(Get(reg::Hive::CurrentUser, u"Software\\Race", name, v), reg::kOk) << p << " " << i;
            EXPECT_EQ(v.data, (std::vector<std::uint8_t>{static_cast<std::uint8_t>(p),
                                                         static_cast<std::uint8_t>(i), 0, 0}));
        }
    }
    // Only the hive and its lock file remain: no temporary files left behind.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_))
        names.push_back(entry.path().filename());
    // The directory iterator gives entries in no fixed order, so they are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"HKCU.reg.lock", "HKCU.reg.txt"}));
}

TEST_F(RegistryStore, DamagedHiveKeepsItsValuesAndRefusesWrites) {
    const std::string damaged = "[Software\\A]\n"
                                "\"Before\" dword 0x00000007\n"
                                "\"Broken\" dword 0xZZ\n"
                                "\"After\" sz \"still here\"\n"
                                "garbage line\n"
                                "[Software\\B]\n"
                                "\"Other\" binary hex:0102\n";
    WriteFile(UserFile(), damaged);

    EXPECT_EQ(reg::CheckHive(reg::Hive::CurrentUser), reg::kDamaged);
    EXPECT_THAT(reg::LastErrorMessage(), HasSubstr(UserFile() + ": line 3"));

    reg::Value v;
    ASSERT_EQ(Get(reg::Hive::CurrentUser, u"Software\\A", u"Before", v), reg::kOk);
    EXPECT_EQ(v.data, (std::vector<std::uint8_t>{7, 0, 0, 0}));
    ASSERT_EQ(Get(reg::Hive::CurrentUser, u"Software\\A", u"After", v), reg::kOk);
    EXPECT_EQ(v.data, Utf16Z(u"still here"));
    ASSERT_EQ(Get(reg::Hive::CurrentUser, u"Software\\B", u"Other", v), reg::kOk);
    // A value whose data cannot be read counts as missing, not as zero.
    EXPECT_EQ(Get(reg::Hive::CurrentUser, u"Software\\A", u"Broken", v), reg::kNotFound);

    reg::Key key;
    // Opening for writing still works on a damaged hive; the refusal comes with the first attempt
    // to change it.
    ASSERT_EQ(reg::OpenKey(reg::Hive::CurrentUser, u"Software\\A", true, key), reg::kOk);
    EXPECT_EQ(Put(key, u"New", reg::kTypeDword, {1, 0, 0, 0}), reg::kDamaged);
    EXPECT_THAT(reg::LastErrorMessage(), HasSubstr(UserFile()));
    EXPECT_THAT(reg::LastErrorMessage(), HasSubstr("line 3"));
    EXPECT_EQ(reg::CreateKey(reg::Hive::CurrentUser, u"Software\\C", key), reg::kDamaged);
    EXPECT_EQ(ReadFile(UserFile()), damaged); // not touched
}

TEST_F(RegistryStore, BadLinesOfEveryKindAreReported) {
    const std::vector<std::string> badLines = {
        "\"x\" dword 0x123456789",  // more than 8 digits
        "\"x\" binary hex:012",     // odd digit count
        "\"x\" binary hex:zz",      // not hex
        "\"x\" dword",              // no data
        "\"x\" nonsense 0x1",       // unknown type
        "\"x\" sz \"bad %g1\"",     // bad escape
        "\"x\" sz \"%ff\"",         // not UTF-8
        "\"unterminated dword 0x1", // name without closing quote
        "[Software\\A",             // key without "]"
        "[\\Software]",             // key path starting with "\"
    };
    for (const std::string& bad : badLines) {
        WriteFile(UserFile(), "# comment\n\n[Software\\A]\n" + bad + "\n");
        EXPECT_EQ(reg::CheckHive(reg::Hive::CurrentUser), reg::kDamaged) << bad;
        EXPECT_THAT(reg::LastErrorMessage(), HasSubstr("line 4")) << bad;
    }
    // A value line before any key line belongs to no key and is damage as well.
    WriteFile(UserFile(), "\"x\" dword 0x1\n");
    EXPECT_EQ(reg::CheckHive(reg::Hive::CurrentUser), reg::kDamaged);
    // Windows line ends and surrounding blanks are accepted.
    WriteFile(UserFile(), "  [Software\\A]  \r\n\t\"x\" dword 0x1\r\n");
    EXPECT_EQ(reg::CheckHive(reg::Hive::CurrentUser), reg::kOk) << reg::LastErrorMessage();
}

TEST_F(RegistryStore, KeyPathsFollowThePlatformLimits) {
    // Joins `levels` names of `nameLength` letters with backslashes: path(2, 3) gives kkk\kkk.
    auto path = [](std::size_t levels, std::size_t nameLength) {
        std::u16string p;
        for (std::size_t i = 0; i < levels; ++i)
            p += (i ? u"\\" : u"") + std::u16string(nameLength, u'k');
        return p;
    };
    reg::Key key;
    // 512 levels and names of 255 characters are the last sizes accepted; 513 and 256, tried
    // below, are one too many.
    EXPECT_EQ(reg::CreateKey(reg::Hive::CurrentUser, path(512, 1), key), reg::kOk) << reg::LastErrorMessage();
    // path(300, 1) is the beginning of path(512, 1), so creating the longer path must have made
    // this key as well.
    EXPECT_EQ(reg::OpenKey(reg::Hive::CurrentUser, path(300, 1), false, key), reg::kOk); // a parent
    EXPECT_EQ(reg::CreateKey(reg::Hive::CurrentUser, path(2, 255), key), reg::kOk) << reg::LastErrorMessage();
    EXPECT_EQ(reg::CreateKey(reg::Hive::CurrentUser, path(513, 1), key), reg::kInvalidParameter);
    EXPECT_THAT(reg::LastErrorMessage(), HasSubstr("deeper than 512 levels"));
    EXPECT_EQ(reg::OpenKey(reg::Hive::CurrentUser, path(2, 256), false, key), reg::kInvalidParameter);
    EXPECT_THAT(reg::LastErrorMessage(), HasSubstr("longer than 255 characters"));
    // The refused paths must leave nothing in the file that the check would reject.
    EXPECT_EQ(reg::CheckHive(reg::Hive::CurrentUser), reg::kOk) << reg::LastErrorMessage();

    // A hive line with a 30,000-level path is a damaged line, found quickly and without much memory.
    std::string deep = "[";
    for (int i = 0; i < 30000; ++i)
        deep += "a\\";
    WriteFile(UserFile(), "[Software\\A]\n\"x\" dword 0x1\n" + deep + "]\n\"y\" dword 0x2\n");
    // The steps run from left to right: the message is read straight after CheckHive, before Get
    // can replace it. The value x on the line before the deep path must still be readable.
    const std::string outcome = testsupport::RunWithin({64u << 20, 5}, [] {
        reg::Value v;
        return reg::CheckHive(reg::Hive::CurrentUser) == reg::kDamaged &&
               reg::LastErrorMessage().find("line 3: key path is deeper than 512 levels") !=
                   std::string::npos &&
               Get(reg::Hive::CurrentUser, u"Software\\A", u"x", v) == reg::kOk;
    });
    EXPECT_EQ(outcome, "ok");
}

TEST_F(RegistryStore, UnchangedHiveIsNotParsedOnEveryAccess) {
    // A 2 MB hive read 500 times: a text that has not changed is not parsed again (nor read again once its
    // file is some seconds old, as this one is made to be).
    std::string text;
    for (int k = 0; text.size() < (2u << 20); ++k)
        text +=
            "[Software\\Big\\Key" + std::to_string(k) + "]\n\"Value\" sz \"" + std::string(60, 'v') + "\"\n";
    // The wanted value stands at the very end, so a fresh parse would have to go through the whole
    // text to reach it.
    WriteFile(UserFile(), text + "[Software\\Last]\n\"n\" dword 0x00000001\n");
    // Sets access and modification time back by a minute, so the file does not count as freshly
    // changed.
    const timespec old[2] = {{::time(nullptr) - 60, 0}, {::time(nullptr) - 60, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, UserFile().c_str(), old, 0), 0);
    const std::string outcome = testsupport::RunWithin({0, 5}, [] {
        for (int i = 0; i < 500; ++i) {
            reg::Value v;
            // The data is looked at just when the read succeeded, as v is otherwise empty.
            if (Get(reg::Hive::CurrentUser, u"Software\\Last", u"n", v) != reg::kOk || v.data[0] != 1)
                return false;
        }
        return true;
    });
    EXPECT_EQ(outcome, "ok");
    // A change of the same size made by another writer is seen, also right after it was made.
    reg::Value v;
    // This read takes in the old text, so that whatever the store keeps of it is in place when the
    // change comes.
    ASSERT_EQ(Get(reg::Hive::CurrentUser, u"Software\\Last", u"n", v), reg::kOk);
    // One digit differs and the length is the same, so the file size cannot reveal the change.
    WriteFile(UserFile(), text + "[Software\\Last]\n\"n\" dword 0x00000002\n");
    ASSERT_EQ(Get(reg::Hive::CurrentUser, u"Software\\Last", u"n", v), reg::kOk);
    EXPECT_EQ(v.data, (std::vector<std::uint8_t>{2, 0, 0, 0}));
}

TEST_F(RegistryStore, KeyWithManyValuesReadsInLinearTime) {
    // 64,000 values in one key, the last name given twice in another case: the later line replaces the
    // value and keeps its place; the values are written back in the order they were first named.
    constexpr int kValues = 64000;
    std::string text = "[Software\\Many]\n";
    // The last digit of the number is the value: Value12345 holds 5, and Value63999 first holds 9
    // until the extra line below makes it 7.
    for (int i = 0; i < kValues; ++i)
        text += "\"Value" + std::to_string(i) + "\" dword 0x" + std::to_string(i % 10) + "\n";
    text += "\"VALUE63999\" dword 0x7\n";
    WriteFile(UserFile(), text);
    const std::string outcome = testsupport::RunWithin({0, 10}, [&] {
        reg::Value v;
        if (Get(reg::Hive::CurrentUser, u"Software\\Many", u"value63999", v) != reg::kOk || v.data[0] != 7)
            return false;
        if (Get(reg::Hive::CurrentUser, u"Software\\Many", u"Value12345", v) != reg::kOk || v.data[0] != 5)
            return false;
        reg::Key key;
        if (reg::OpenKey(reg::Hive::CurrentUser, u"Software\\Many", true, key) != reg::kOk) return false;
        // Each of the 26 writes goes to the large key, so saving has to be quick as well as
        // reading.
        for (char16_t c = u'a'; c <= u'z'; ++c)
            if (Put(key, std::u16string(u"Added") + c, reg::kTypeDword, {1, 0, 0, 0}) != reg::kOk)
                return false;
        const std::string written = ReadFile(UserFile());
        // The 7 from the later line must stand under the first spelling and in its old place,
        // before the newly added names.
        return written.find("\"Value0\" dword") < written.find("\"Value63999\" dword 0x00000007") &&
               written.find("\"Value63999\"") < written.find("\"Addedz\"") &&
               written.find("VALUE63999") == std::string::npos;
    });
    EXPECT_EQ(outcome, "ok");
}

TEST_F(RegistryStore, LastErrorMessageIsACopy) {
    // This is the real check for a copy: the assignment below would copy the text even if a
    // reference were returned.
    static_assert(!std::is_reference_v<decltype(reg::LastErrorMessage())>);
    reg::Key key;
    EXPECT_EQ(reg::OpenKey(reg::Hive::CurrentUser, u"Software\\Missing", false, key), reg::kNotFound);
    const std::string message = reg::LastErrorMessage();
    // No hive was written in this test, and the check still succeeds. The success also empties the
    // message, while the saved copy keeps its text.
    EXPECT_EQ(reg::CheckHive(reg::Hive::CurrentUser), reg::kOk);
    EXPECT_EQ(reg::LastErrorMessage(), "");
    EXPECT_THAT(message, HasSubstr("Software\\Missing"));
}

TEST_F(RegistryStore, UnwritableFolderGivesAClearError) {
    // A file where the folder should be.
    WriteFile(dir_ + "/blocker", "");
    // "blocker" is a regular file, so no folder can be made beneath it.
    std::string folder = dir_ + "/blocker/registry";
    ::setenv("VERANTH_REGISTRY_DIR", folder.c_str(), 1);
    reg::Key key;
    EXPECT_EQ(reg::CreateKey(reg::Hive::CurrentUser, u"Software\\X", key), reg::kIoFailed);
    EXPECT_THAT(reg::LastErrorMessage(), HasSubstr(folder));
    // Reading fails with kIoFailed too: a folder that cannot be used is not taken for an empty
    // registry, which would give kNotFound.
    EXPECT_EQ(reg::OpenKey(reg::Hive::CurrentUser, u"Software\\X", false, key), reg::kIoFailed);

    if (::geteuid() != 0) { // permissions do not stop root
        std::string locked = dir_ + "/locked";
        // Mode 0500 lets the owner list and enter the folder but not create files in it.
        ASSERT_EQ(::mkdir(locked.c_str(), 0500), 0);
        ::setenv("VERANTH_REGISTRY_DIR", locked.c_str(), 1);
        EXPECT_EQ(reg::CreateKey(reg::Hive::CurrentUser, u"Software\\X", key), reg::kIoFailed);
        EXPECT_THAT(reg::LastErrorMessage(), HasSubstr(locked));
    }
}

TEST_F(RegistryStore, FolderFollowsTheEnvironment) {
    EXPECT_EQ(reg::HiveFilePath(reg::Hive::CurrentUser), dir_ + "/HKCU.reg.txt");
    EXPECT_EQ(reg::HiveFilePath(reg::Hive::LocalMachine), dir_ + "/HKLM.reg.txt");
    ::unsetenv("VERANTH_REGISTRY_DIR");
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    // The text is copied because the pointer from getenv may become invalid with the next setenv.
    // Later on, oldXdg is just compared with null.
    std::string savedXdg = oldXdg ? oldXdg : "";
    ::setenv("XDG_CONFIG_HOME", "/x/config", 1);
    // With the registry's own variable unset, the folder comes from XDG_CONFIG_HOME.
    EXPECT_EQ(reg::HiveFolder(), "/x/config/veranth");
    ::setenv("XDG_CONFIG_HOME", "relative", 1); // not absolute: ignored
    // The fallback below .config can be checked just where HOME has a value.
    const char* home = std::getenv("HOME");
    if (home && *home) {
        EXPECT_EQ(reg::HiveFolder(), std::string(home) + "/.config/veranth");
    }
    // A variable that was not set before has to be unset again, since setting it to an empty text
    // would not be the same state for later tests.
    if (oldXdg) {
        ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    } else {
        ::unsetenv("XDG_CONFIG_HOME");
    }
}

} // namespace
