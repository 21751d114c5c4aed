/*
 * Drives FTP through a single libcurl easy handle and turns the server's folder listings into
 * entries. Connect must succeed first: it stores the base URL, the credentials and the start
 * folder that the other calls build on. A request works out an absolute path, calls Prepare to
 * reset and refill the handle, adds its own options and ends in Perform, which sets the error
 * text. The current folder is kept here as a string, so requests do not depend on the folder the
 * server's session is in. Listings are fetched whole into memory and then parsed line by line.
 */
#include "compat/net/Ftp.h"

#include <charconv>
#include <ctime>

#include "compat/fs/Fs.h"
#include "compat/net/CurlLibrary.h"
#include "compat/net/Net.h"
#include "compat/resources/LastError.h"
#include "compat/text/Text.h"

namespace compat::net {
namespace {

constexpr std::size_t kMaxListing = 64u << 20; // a listing larger than this is refused

bool SafeName(std::string_view s) {
    // The length 3 is given because a view built from the literal alone would end before the zero
    // byte.
    return s.find_first_of(std::string_view("\r\n\0", 3)) == std::string_view::npos;
}

// Days since 1970-01-01 of a civil date.
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // Years are counted from March, which puts the leap day at the end of a year; January and
    // February belong to the year before.
    y -= m <= 2;
    // An era is 400 years, or 146097 days; subtracting 399 first makes the division round down for
    // negative years.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // Day of the March-based year, from 0: 1 January has month index 10, so (153 * 10 + 2) / 5 =
    // 306.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1970-01-01 the era is 4 and doe is 135080, so 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The whole text must be decimal digits that fit 64 bits: an empty text, a sign, a blank or a
// trailing letter as in "12a" fails.
bool Number(std::string_view s, std::uint64_t& out) {
    if (s.empty()) return false;
    auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Reads exactly n digits at a fixed position; a text too short for them fails before substr could
// throw.
bool Digits(std::string_view s, std::size_t at, std::size_t n, unsigned& out) {
    if (at + n > s.size()) return false;
    std::uint64_t v = 0;
    if (!Number(s.substr(at, n), v)) return false;
    out = static_cast<unsigned>(v);
    return true;
}

// "YYYYMMDDHHMMSS[.sss]" in UTC.
std::int64_t MlsdTime(std::string_view v) {
    unsigned y, mo, d, h, mi, s;
    if (!Digits(v, 0, 4, y) || !Digits(v, 4, 2, mo) || !Digits(v, 6, 2, d) || !Digits(v, 8, 2, h) ||
        !Digits(v, 10, 2, mi) || !Digits(v, 12, 2, s))
        return 0;
    // Second 60 is let through for leap seconds and runs into the next minute. Any other value out
    // of range gives 0, which the entry reads as no time.
    if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return 0;
    // "19700102000001" gives 1 * 86400 + 1 = 86401; a fraction after the seconds is not read.
    return DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.back() == '\r' || s.back() == ' '))
        s.remove_suffix(1);
    return s;
}

// Splits "type=file;size=12; a b.txt" at the first space: the facts stand before it, and the rest,
// further spaces included, is the name. May leave e partly filled when it answers false.
bool ParseMlsdLine(std::string_view line, FtpEntry& e) {
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return false;
    std::string_view facts = line.substr(0, space);
    if (facts.empty() || facts.back() != ';' || facts.find('=') == std::string_view::npos) return false;
    e.name = std::string(line.substr(space + 1));
    if (e.name.empty()) return false;
    std::string type;
    bool writable = true;
    while (!facts.empty()) {
        const std::size_t semi = facts.find(';');
        std::string_view fact = facts.substr(0, semi);
        facts = semi == std::string_view::npos ? std::string_view() : facts.substr(semi + 1);
        const std::size_t eq = fact.find('=');
        if (eq == std::string_view::npos) continue;
        std::string key(fact.substr(0, eq));
        // Fact names are matched without regard to case, and so is the value of "type" below.
        for (char& c : key)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::string_view value = fact.substr(eq + 1);
        if (key == "type") {
            type.assign(value);
            for (char& c : type)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else if (key == "size") {
            Number(value, e.size);
        } else if (key == "modify") {
            e.writeTime = MlsdTime(value);
        } else if (key == "create") {
            e.creationTime = MlsdTime(value);
        } else if (key == "perm") {
            // One of these letters is enough to count as writable: "perm=r" makes a file
            // read-only, "perm=rw" does not. Without a perm fact the entry stays writable.
            writable = value.find_first_of("wacdfm") != std::string_view::npos;
        }
    }
    // The listed folder itself and its parent are dropped whether they are marked by type or by
    // name.
    if (type == "cdir" || type == "pdir" || e.name == "." || e.name == "..") return false;
    // A line with no type fact, or with an unknown type, counts as a file.
    e.isFolder = type == "dir";
    e.readOnly = !e.isFolder && !writable;
    return true;
}

// Answers 1 to 12 for an English three-letter month in any case, 0 for anything else.
int MonthNumber(std::string_view m) {
    static const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                          "jul", "aug", "sep", "oct", "nov", "dec"};
    if (m.size() != 3) return 0;
    for (int i = 0; i < 12; ++i) {
        bool same = true;
        for (int k = 0; k < 3; ++k)
            same = same && std::tolower(static_cast<unsigned char>(m[k])) == kMonths[i][k];
        if (same) return i + 1;
    }
    return 0;
}

// "drwxr-xr-x 2 owner group 4096 Jan  1 12:00 name" or with a year in place of the time.
bool ParseUnixLine(std::string_view line, FtpEntry& e) {
    std::string_view fields[8];
    std::size_t pos = 0;
    // Takes the eight columns before the name, with runs of spaces between them. A line with
    // fewer, such as "total 12", has no further space to find and is refused.
    for (int i = 0; i < 8; ++i) {
        while (pos < line.size() && line[pos] == ' ')
            ++pos;
        const std::size_t end = line.find(' ', pos);
        if (end == std::string_view::npos) return false;
        fields[i] = line.substr(pos, end - pos);
        pos = end;
    }
    while (pos < line.size() && line[pos] == ' ')
        ++pos;
    // The name is the whole remainder, so spaces inside it survive.
    std::string_view name = line.substr(pos);
    const std::string_view perms = fields[0];
    if (perms.size() < 10 || name.empty()) return false;
    if (perms[0] == 'l') {
        // A symbolic link is listed as "name -> target"; only the part before the arrow names the
        // entry. Links count as files, since their first letter is not 'd'.
        const std::size_t arrow = name.find(" -> ");
        if (arrow != std::string_view::npos) name = name.substr(0, arrow);
    }
    if (!Number(fields[4], e.size)) return false;
    const int month = MonthNumber(fields[5]);
    std::uint64_t day = 0;
    if (month == 0 || !Number(fields[6], day) || day < 1 || day > 31) return false;
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::int64_t year = utc.tm_year + 1900;
    unsigned hour = 0, minute = 0;
    const std::string_view t = fields[7];
    // Five characters with a colon in the middle are a time, otherwise the column is a year and
    // the time stays midnight. If today is 10 March 2024, "Mar 11 12:00" falls in 2023 and "Mar 10
    // 12:00" in 2024.
    if (t.size() == 5 && t[2] == ':') {
        if (!Digits(t, 0, 2, hour) || !Digits(t, 3, 2, minute) || hour > 23 || minute > 59) return false;
        // A time of day means within the last year: a date after today is of the year before.
        if (month > utc.tm_mon + 1 || (month == utc.tm_mon + 1 && static_cast<int>(day) > utc.tm_mday))
            --year;
    } else {
        std::uint64_t y = 0;
        if (!Number(t, y) || y < 1970 || y > 9999) return false;
        year = static_cast<std::int64_t>(y);
    }
    e.writeTime = DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * 86400 +
                  hour * 3600 + minute * 60;
    e.name = std::string(name);
    if (e.name == "." || e.name == "..") return false;
    e.isFolder = perms[0] == 'd';
    // Position 2 is the owner's write bit: "-r--r--r--" is read-only, "-rw-r--r--" is not.
    e.readOnly = !e.isFolder && perms[2] != 'w';
    return true;
}

std::string EncodePath(const std::string& absolute) {
    // The path as a URL: "%2F" keeps it absolute; each step is percent-encoded.
    std::string url = "%2F";
    // Starts after the leading slash, which "%2F" already stands for: "/pub/docs" becomes
    // "%2Fpub/docs", and "/" becomes "%2F" alone.
    std::size_t pos = 1;
    bool first = true;
    while (pos <= absolute.size()) {
        const std::size_t slash = absolute.find('/', pos);
        const std::string step =
            absolute.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
        if (!step.empty()) {
            if (!first) url += '/';
            url += PercentEncode(step);
            first = false;
        }
        if (slash == std::string::npos) break;
        pos = slash + 1;
    }
    return url;
}

class CurlFtp : public FtpClient {
public:
    // The handle is null when libcurl cannot be opened. Connect reports that, and the other
    // requests never reach the handle because they need connected_, which only a successful
    // Connect sets.
    CurlFtp() { curl_ = curl::easy_init(); }
    ~CurlFtp() override {
        if (curl_) curl::easy_cleanup(curl_);
    }

    bool Connect(const std::string& server, int port, const std::string& user,
                 const std::string& password) override {
        if (!curl_) return Failed("the FTP library could not start");
        // A slash, an at sign or a space would change how the URL below splits into its parts.
        if (server.empty() || !SafeName(server) || server.find_first_of("/@ ") != std::string::npos)
            return Failed("the server name is not valid");
        if (!SafeName(user) || !SafeName(password)) return Failed("the user name or password is not valid");
        if (port <= 0 || port > 65535) return Failed("the port is not valid");
        base_ = "ftp://" + (server.find(':') != std::string::npos ? "[" + server + "]" : server) + ":" +
                std::to_string(port) + "/";
        // Must be stored before Prepare, which copies them into the handle.
        user_ = user;
        password_ = password;
        Prepare(base_);
        // No body is asked for, so this only connects and logs in.
        curl::easy_setopt(curl_, CURLOPT_NOBODY, 1L);
        if (!Perform()) return false;
        char* entry = nullptr;
        curl::easy_getinfo(curl_, CURLINFO_FTP_ENTRY_PATH, &entry);
        // The entry path belongs to the handle, so it is copied at once; a server that names none
        // starts at "/".
        current_ = JoinFtpPath("/", entry ? entry : "/");
        connected_ = true;
        return Ok();
    }

    bool GetCurrentDirectory(std::string& out) override {
        if (!connected_) return Failed("not connected");
        out = current_;
        return Ok();
    }

    bool SetCurrentDirectory(const std::string& path) override {
        std::string target;
        if (!Resolve(path, target)) return false;
        // The CWD only asks the server whether the folder can be entered; current_ changes after
        // it agrees, and a refusal leaves it as it was.
        if (!Quote({"CWD " + target})) return false;
        current_ = target;
        return true;
    }

    bool List(std::vector<FtpEntry>& out) override {
        if (!connected_) return Failed("not connected");
        std::string body;
        // The closing slash makes libcurl list a folder instead of fetching a file of that name.
        const std::string url = base_ + (current_ == "/" ? std::string("%2F") : EncodePath(current_)) + "/";
        Prepare(url);
        curl::easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, "MLSD");
        SetBodySink(&body);
        if (Perform()) {
            out = ParseFtpListing(body, true);
            return true;
        }
        // The machine listing failed, so the plain one is tried. What arrived of the first must
        // go, or it would be parsed as part of the second.
        body.clear();
        Prepare(url);
        SetBodySink(&body);
        if (!Perform()) return false;
        out = ParseFtpListing(body, false);
        return true;
    }

    bool CreateDirectory(const std::string& path) override { return PathCommand("MKD ", path); }
    bool RemoveDirectory(const std::string& path) override { return PathCommand("RMD ", path); }
    bool Remove(const std::string& path) override { return PathCommand("DELE ", path); }

    bool Rename(const std::string& from, const std::string& to) override {
        std::string a, b;
        if (!Resolve(from, a) || !Resolve(to, b)) return false;
        // The two commands go in one list because RNTO has to follow its RNFR directly on the same
        // connection.
        return Quote({"RNFR " + a, "RNTO " + b});
    }

    bool GetFile(const std::string& remote, const std::u16string& localPath, bool binary) override {
        std::string path;
        if (!Resolve(remote, path)) return false;
        fs::File file;
        std::u16string temp, target;
        // Comes after Resolve, so a refused name or a missing connection leaves no temporary file
        // behind.
        if (int err = fs::CreateReplacementFile(localPath, file, temp, target)) return LocalFailed(err);
        Prepare(base_ + EncodePath(path));
        curl::easy_setopt(curl_, CURLOPT_TRANSFERTEXT, binary ? 0L : 1L);
        struct Sink {
            fs::File* file;
            int err = 0;
        } sink{&file};
        // Replaces the string sink set by Prepare. The pointer is to a local, which is harmless
        // later because the next Prepare resets the handle before it is used again.
        curl::easy_setopt(curl_, CURLOPT_WRITEDATA, &sink);
        curl::easy_setopt(
            curl_, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* user) -> size_t {
                auto* s = static_cast<Sink*>(user);
                s->err = s->file->Write(data, size * count);
                // A count other than the one offered makes libcurl stop the transfer with an
                // error.
                return s->err ? 0 : size * count;
            });
        bool ok = Perform();
        int err = sink.err;
        // Closed before the temporary file is deleted or renamed; a failure to close counts as a
        // failed download, so the existing local file is not replaced.
        const int closeErr = file.Close();
        if (!err) err = closeErr;
        if (!ok || err) {
            fs::DeleteFile(temp);
            return ok ? LocalFailed(err) : false;
        }
        if ((err = fs::CommitReplacementFile(temp, target)) != 0) return LocalFailed(err);
        return true;
    }

    bool PutFile(const std::u16string& localPath, const std::string& remote, bool binary) override {
        std::string path;
        if (!Resolve(remote, path)) return false;
        fs::File file;
        std::uint64_t size = 0;
        int err = fs::OpenFile(localPath, fs::Access::Read, fs::Disposition::OpenExisting, file);
        // The size is announced to libcurl below, so it must be known before the upload starts.
        if (!err) err = file.Size(size);
        if (err) return LocalFailed(err);
        Prepare(base_ + EncodePath(path));
        curl::easy_setopt(curl_, CURLOPT_UPLOAD, 1L);
        curl::easy_setopt(curl_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(size));
        curl::easy_setopt(curl_, CURLOPT_TRANSFERTEXT, binary ? 0L : 1L);
        struct Source {
            fs::File* file;
            int err = 0;
        } source{&file};
        curl::easy_setopt(curl_, CURLOPT_READDATA, &source);
        curl::easy_setopt(
            curl_, CURLOPT_READFUNCTION, +[](char* data, size_t size, size_t count, void* user) -> size_t {
                auto* s = static_cast<Source*>(user);
                std::size_t got = 0;
                s->err = s->file->Read(data, size * count, got);
                // An answer of 0 would mean the end of the data, so a read error has to abort
                // explicitly.
                return s->err ? CURL_READFUNC_ABORT : got;
            });
        const bool ok = Perform();
        if (ok && source.err) return LocalFailed(source.err);
        return ok;
    }

    const std::string& LastError() const override { return error_; }

private:
    bool Failed(std::string text) {
        error_ = std::move(text);
        return false;
    }
    bool Ok() {
        error_.clear();
        return true;
    }
    bool LocalFailed(int err) {
        return Failed(text::ToUtf8(SystemErrorMessage(err).value_or(u"a local file could not be used")));
    }

    // Turns a caller's path into an absolute one and is the gate for commands and transfers: it
    // refuses when not connected, and it refuses empty names and names with line breaks or zero
    // bytes.
    bool Resolve(const std::string& path, std::string& out) {
        if (!connected_) return Failed("not connected");
        if (path.empty() || !SafeName(path)) return Failed("the name is not valid");
        out = JoinFtpPath(current_, path);
        return true;
    }

    bool PathCommand(const char* command, const std::string& path) {
        std::string target;
        if (!Resolve(path, target)) return false;
        return Quote({command + target});
    }

    // Sends commands on the control connection before an empty request.
    bool Quote(const std::vector<std::string>& commands) {
        Prepare(base_);
        curl_slist* list = nullptr;
        for (const std::string& c : commands)
            list = curl::slist_append(list, c.c_str());
        // libcurl keeps the pointer and does not copy the list, so the list must live until
        // Perform returns and is taken off the handle before it is freed.
        curl::easy_setopt(curl_, CURLOPT_QUOTE, list);
        curl::easy_setopt(curl_, CURLOPT_NOBODY, 1L);
        const bool ok = Perform();
        curl::easy_setopt(curl_, CURLOPT_QUOTE, nullptr);
        curl::slist_free_all(list);
        return ok;
    }

    void Prepare(const std::string& url) {
        // A reset drops the options but keeps the open connection, so the log-in is reused. Every
        // option has to be set again here, and a request's own options must follow Prepare.
        curl::easy_reset(curl_);
        curl::easy_setopt(curl_, CURLOPT_URL, url.c_str());
        curl::easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "ftp");
        curl::easy_setopt(curl_, CURLOPT_USERNAME, user_.c_str());
        curl::easy_setopt(curl_, CURLOPT_PASSWORD, password_.c_str());
        // Changes to the target folder with one CWD for the full path instead of one for each
        // step.
        curl::easy_setopt(curl_, CURLOPT_FTP_FILEMETHOD, static_cast<long>(CURLFTPMETHOD_SINGLECWD));
        // Data connections go to the address of the control connection, not to the one in the
        // server's PASV reply.
        curl::easy_setopt(curl_, CURLOPT_FTP_SKIP_PASV_IP, 1L);
        curl::easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, 20L);
        curl::easy_setopt(curl_, CURLOPT_SERVER_RESPONSE_TIMEOUT, 30L);
        // Together with the next line, gives up when less than one byte a second arrives or leaves
        // for 60 seconds; a long transfer that keeps moving has no time limit.
        curl::easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl::easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, 60L);
        curl::easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
        // The handle holds pointers to this buffer and to reply_, so the object must stay at its
        // address while requests run.
        curl::easy_setopt(curl_, CURLOPT_ERRORBUFFER, errorBuffer_);
        curl::easy_setopt(curl_, CURLOPT_HEADERDATA, &reply_);
        curl::easy_setopt(
            curl_, CURLOPT_HEADERFUNCTION, +[](char* data, size_t size, size_t count, void* user) -> size_t {
                // Server replies arrive here line by line; keep the latest refusal (4xx or 5xx).
                std::string_view line(data, size * count);
                // Only three digits are checked, so "550 No such file" and a continued "550-" line
                // both match, and the last match wins.
                if (line.size() >= 4 && (line[0] == '4' || line[0] == '5') &&
                    std::isdigit(static_cast<unsigned char>(line[1])) &&
                    std::isdigit(static_cast<unsigned char>(line[2])))
                    *static_cast<std::string*>(user) = std::string(Trim(line).substr(0, 1024));
                return size * count;
            });
        // Without a sink the bytes are dropped; libcurl's default would write them to standard
        // output.
        SetBodySink(nullptr);
        errorBuffer_[0] = 0;
        reply_.clear();
    }

    void SetBodySink(std::string* body) {
        curl::easy_setopt(curl_, CURLOPT_WRITEDATA, body);
        // The plus turns the lambda into a function pointer, which a variadic C function can take;
        // a lambda object could not be passed.
        curl::easy_setopt(
            curl_, CURLOPT_WRITEFUNCTION, +[](char* data, size_t size, size_t count, void* user) -> size_t {
                if (!user) return size * count;
                auto* s = static_cast<std::string*>(user);
                // Checked before appending, so the text never exceeds 67108864 bytes; answering 0
                // fails the transfer instead of passing on a cut listing.
                if (s->size() + size * count > kMaxListing) return 0;
                s->append(data, size * count);
                return size * count;
            });
    }

    bool Perform() {
        const CURLcode rc = curl::easy_perform(curl_);
        // Success clears the error text, even if a refusal was seen on the way.
        if (rc == CURLE_OK) return Ok();
        // The server's own words come first, then libcurl's detailed message, then its general
        // text for the code. Prepare emptied the first two, so neither is left from an earlier
        // request.
        if (!reply_.empty()) return Failed(reply_);
        return Failed(errorBuffer_[0] ? std::string(errorBuffer_) : curl::easy_strerror(rc));
    }

    CURL* curl_ = nullptr;
    std::string base_, user_, password_, current_ = "/";
    bool connected_ = false;
    std::string error_, reply_;
    char errorBuffer_[CURL_ERROR_SIZE] = {};
};

} // namespace

std::unique_ptr<FtpClient> CreateFtpClient() {
    return std::make_unique<CurlFtp>();
}

std::vector<FtpEntry> ParseFtpListing(std::string_view text, bool machineListing) {
    std::vector<FtpEntry> out;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        std::string_view line = text.substr(0, nl);
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        line = Trim(line);
        if (line.empty()) continue;
        // A fresh entry for each line, since a parser that refuses a line may already have filled
        // some fields.
        FtpEntry e;
        if (machineListing ? ParseMlsdLine(line, e) : ParseUnixLine(line, e)) {
            // The "ls -l" form has no creation time, so its entries always take the write time
            // here.
            if (e.creationTime == 0) e.creationTime = e.writeTime;
            e.accessTime = e.writeTime;
            e.hidden = !e.name.empty() && e.name[0] == '.';
            out.push_back(std::move(e));
        }
    }
    return out;
}

// Builds the path as a stack of steps: "/a/b" with "../c" pushes a and b, drops b and pushes c,
// giving "/a/c".
std::string JoinFtpPath(std::string_view current, std::string_view path) {
    std::vector<std::string> steps;
    auto add = [&](std::string_view p) {
        std::size_t pos = 0;
        while (pos <= p.size()) {
            const std::size_t slash = p.find('/', pos);
            std::string_view step =
                p.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
            if (step == "..") {
                // Going up from the root stays at the root, so "/../a" becomes "/a".
                if (!steps.empty()) steps.pop_back();
            } else if (!step.empty() && step != ".") {
                steps.emplace_back(step);
            }
            if (slash == std::string_view::npos) break;
            pos = slash + 1;
        }
    };
    // An absolute path ignores the current folder; an empty one gives the current folder itself,
    // tidied.
    if (path.empty() || path[0] != '/') add(current);
    add(path);
    std::string out;
    for (const std::string& s : steps)
        out += "/" + s;
    return out.empty() ? "/" : out;
}

} // namespace compat::net
