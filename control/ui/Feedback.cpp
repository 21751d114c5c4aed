/*
 * Collects facts about the machine, turns them into the query of a web address, asks the user and
 * hands the address to a replaceable opener. SendFeedback drives the chain through
 * HostFacts::OfThisComputer, FeedbackAddress, a message box and OpenUrl. An empty string from
 * FeedbackAddress signals failure and ends the chain before the question is put. The opener is one
 * shared static, which OpenUrl calls and SetUrlOpener replaces without a lock.
 */
#include "control/ui/Feedback.h"

#include <cstdio>

#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include "compat/fs/Process.h"
#include "compat/text/Text.h"
#include "compat/ui/Backend.h"
#include "compat/ui/MessageBox.h"
#include "control/module/OrpluginApp.h"
#include "platform/RegistryTool.h"

namespace {

constexpr const char16_t* kDefaultHost = u"www.halvorne.com";

// The desktop's opener of addresses, started with the address as its one argument (no shell reads it).
bool OpenInBrowser(const std::string& url) {
    const std::string program = compat::fs::FindProgram("xdg-open");
    return !program.empty() && compat::fs::StartProgram(program, {url});
}

UrlOpener& Opener() {
    static UrlOpener opener = &OpenInBrowser;
    return opener;
}

// The values must match the format exactly, since they pass through snprintf's variable arguments;
// text beyond 127 characters is cut off.
std::string Printf(const char* format, auto... values) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, values...);
    return buffer;
}

// Admits ASCII letters, digits, dots and hyphens up to 253 characters, the longest DNS name. A
// setting such as "host:8080" or "host/path" fails on its ':' or '/', so it cannot alter the port
// or path of the address.
bool PlainHostName(const std::string& host) {
    if (host.empty() || host.size() > 253 || host.front() == '.' || host.front() == '-') return false;
    for (char c : host)
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '-'))
            return false;
    return true;
}

} // namespace

// A failed uname or sysinfo call leaves its fields at their defaults, as do facts not looked up
// here, such as the number of monitors.
HostFacts HostFacts::OfThisComputer() {
    HostFacts f;
    utsname names{};
    if (::uname(&names) == 0) {
        f.platform = std::string(names.sysname) + " " + names.release;
        const std::string machine = names.machine;
        if (machine == "x86_64")
            f.processorArchitecture = 9, f.processorType = 8664;
        else if (machine == "aarch64")
            f.processorArchitecture = 12;
    }
    struct sysinfo info {};
    if (::sysinfo(&info) == 0) {
        // totalram counts units of mem_unit bytes. Widening before the multiplication keeps it
        // from wrapping where unsigned long has 32 bits: 2097152 units of 4096 bytes make
        // 8589934592.
        f.physicalMemory = static_cast<unsigned long long>(info.totalram) * info.mem_unit;
        f.virtualMemory = (static_cast<unsigned long long>(info.totalram) + info.totalswap) * info.mem_unit;
    }
    const compat::ui::Rect desktop = compat::ui::CurrentBackend().DesktopRect();
    f.width = desktop.Width();
    f.height = desktop.Height();
    f.colorBits = compat::ui::Screen().bitsPerPixel;
    return f;
}

std::string PercentEncode(const std::string& value) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // An unsigned char keeps bytes above 127 positive, so c >> 4 stays a valid index into hex. A
    // comma, 0x2C, takes hex[2] and hex[12] and becomes "%2C".
    for (unsigned char c : value) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 15]);
        }
    }
    return out;
}

// The result starts with "&", so it has to follow a first parameter, as in BuildFeedbackQuery.
std::string DescribeHost(const HostFacts& f) {
    std::string q;
    auto add = [&q](const char* name, const std::string& value) {
        q += std::string("&") + name + "=" + PercentEncode(value);
    };
    add("platform", f.platform);
    add("processor", Printf("%d,%d", f.processorArchitecture, f.processorType));
    // Byte counts in hex without a prefix: 8 GiB of memory, 10 GiB with swap, give
    // "200000000,280000000" before encoding.
    add("memory", Printf("%llx,%llx", f.physicalMemory, f.virtualMemory));
    add("display", Printf("%dX%d,%dColor", f.width, f.height, f.colorBits));
    add("monitors", Printf("%d", f.monitors));
    add("mousebuttons", Printf("%d", f.mouseButtons));
    add("keyboard", Printf("%d,%d,%d", f.keyboardType, f.keyboardSubtype, f.functionKeys));
    add("dotnet", f.dotNet);
    add("msoffice", f.office);
    add("msie", f.msie);
    add("netscape", f.mozilla);
    return q;
}

std::string BuildFeedbackQuery(const std::string& product, const std::string& version,
                               const HostFacts& facts) {
    return "product=" + PercentEncode(product) + "&version=" + PercentEncode(version) + DescribeHost(facts);
}

std::string FeedbackAddress(const HostFacts& facts) {
    std::u16string host = kDefaultHost;
    RegistryTool registry;
    std::u16string setting;
    if (registry.OpenSection(u"Preference", true) && registry.ReadString(u"Feedback Host", setting) &&
        !setting.empty())
        host = setting;
    const std::string name = compat::text::ToUtf8(host);
    if (!PlainHostName(name)) return {};
    return "https://" + name + "/services/mail/feedback.cfm?" +
           BuildFeedbackQuery("Veranth ActiveX Control", "11.0", facts);
}

bool SendFeedback() {
    // Built once, so the address shown in the question is the very one that is opened.
    const std::string address = FeedbackAddress(HostFacts::OfThisComputer());
    compat::ui::MessageBoxRequest request;
    request.caption = u"Send Feedback";
    if (address.empty()) {
        request.text = u"The feedback page cannot be opened: the setting \"Feedback Host\" is no host name.";
        request.style = compat::ui::MB_OK | compat::ui::MB_ICONEXCLAMATION;
        compat::ui::RunMessageBox(request);
        return false;
    }
    request.text =
        u"This opens the feedback page in your browser and sends it these details of this computer:\n\n" +
        compat::text::FromUtf8(address) + u"\n\nOpen the page?";
    // Cancel is the default: a run that nobody watches sends nothing.
    request.style = compat::ui::MB_OKCANCEL | compat::ui::MB_ICONQUESTION | compat::ui::MB_DEFBUTTON2;
    if (compat::ui::RunMessageBox(request).button != compat::ui::IDOK) return false;
    return OpenUrl(address);
}

bool OpenUrl(const std::string& url) {
    return Opener()(url);
}

void SetUrlOpener(UrlOpener opener) {
    // An empty function restores the default, so the stored opener can always be called; calling
    // an empty std::function would throw.
    Opener() = opener ? std::move(opener) : UrlOpener(&OpenInBrowser);
}
