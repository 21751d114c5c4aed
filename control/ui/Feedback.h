// The "Send Feedback" command: the maker's feedback page opened in the user's browser with the product, its
// version and a description of the computer as query parameters. The address goes over https, every value is
// percent-encoded, and the user sees the whole address and confirms it before anything is opened.
#pragma once

#include <functional>
#include <string>

// What the query says of the computer; the host's own facts by default, set by tests.
struct HostFacts {
    std::string platform;
    int processorArchitecture = 0, processorType = 0;
    unsigned long long physicalMemory = 0, virtualMemory = 0;
    int width = 0, height = 0, colorBits = 0;
    int monitors = 1, mouseButtons = 3;
    int keyboardType = 4, keyboardSubtype = 0, functionKeys = 12;
    std::string dotNet, office = ", , , , ", msie, mozilla;
    static HostFacts OfThisComputer();
};

// Every byte but the unreserved ones (letters, digits, "-", ".", "_", "~") as %XX.
std::string PercentEncode(const std::string& value);
// "product=...&version=..." followed by DescribeHost, each value percent-encoded.
std::string BuildFeedbackQuery(const std::string& product, const std::string& version,
                               const HostFacts& facts);
std::string DescribeHost(const HostFacts& facts);
// The page's address on the host of the setting "Feedback Host" (section "Preference"); empty when the
// setting is not a plain host name.
std::string FeedbackAddress(const HostFacts& facts);

// Shows the address and opens it in the browser when the user agrees; false when nothing was opened.
bool SendFeedback();
// How an address is opened (the desktop's browser by default); tests put their own.
using UrlOpener = std::function<bool(const std::string& url)>;
void SetUrlOpener(UrlOpener opener);
// Opens the address through the opener; false when it could not.
bool OpenUrl(const std::string& url);
