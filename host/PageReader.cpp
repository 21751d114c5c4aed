/*
 * Turns the bytes of an HTML page into the class, size, parameters and base address of the control
 * on it. ReadPage drives the work: cheap checks on the raw bytes come first, then libxml builds a
 * tree, one walk picks the object and base elements, and a second walk gathers the parameters of
 * the chosen object. The nodes found belong to the libxml document, which lives until ReadPage
 * returns, so their text is copied out before then. An unusable page gives false and a message,
 * while an unusable width or height just takes a default.
 */
#include "host/PageReader.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <cstring>
#include <memory>

#include "compat/text/Text.h"

namespace host {
namespace {

// A page that hosts the control is small: a few elements with a few attributes each and <param> values
// that may carry a structure. The HTML parser compares each attribute of an element with all before it, so
// the attributes per element are capped before it runs.
constexpr std::size_t kMaxPageBytes = 16u << 20;
// Find and CollectParams recurse once per level of nesting, so this bounds their use of the stack.
// Nodes deeper than this are passed over without an error.
constexpr int kMaxDepth = 2000;
// Comparing each attribute with those before it grows with the square of the count: 256 attributes
// take at most 256 * 255 / 2 = 32640 comparisons.
constexpr std::size_t kMaxAttributes = 256;

// Plain ASCII tests, here and in IsLetter: unlike isspace and isalpha they do not depend on the
// locale and accept the negative char values that UTF-8 bytes may have.
bool IsSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}
bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Finds a start tag with more than kMaxAttributes attributes, splitting tags as an HTML tokeniser does;
// comments are skipped. On finding one, `error` names its line and element.
bool FindCrowdedTag(std::string_view bytes, std::string& error) {
    const std::size_t n = bytes.size();
    int line = 1;
    // Steps over one byte and keeps the line count right; a newline passed without it would shift
    // the line named in the error.
    auto advance = [&](std::size_t& i) {
        if (bytes[i] == '\n') ++line;
        ++i;
    };
    for (std::size_t i = 0; i < n;) {
        if (bytes.compare(i, 4, "<!--") == 0) {
            const std::size_t end = bytes.find("-->", i + 4);
            const std::size_t stop = end == std::string_view::npos ? n : end + 3;
            while (i < stop)
                advance(i);
            continue;
        }
        // Only '<' with a letter after it opens a start tag, so end tags such as "</p>" and a lone
        // '<' in text are stepped over.
        if (bytes[i] != '<' || i + 1 >= n || !IsLetter(bytes[i + 1])) {
            advance(i);
            continue;
        }
        const int tagLine = line;
        std::size_t j = i + 1;
        // No call to advance is needed here: a newline ends the name, so none can be skipped
        // uncounted.
        while (j < n && !IsSpace(bytes[j]) && bytes[j] != '>' && bytes[j] != '/')
            ++j;
        const std::string_view element = bytes.substr(i + 1, j - i - 1);
        i = j;
        std::size_t count = 0;
        while (i < n && bytes[i] != '>') {
            if (IsSpace(bytes[i]) || bytes[i] == '/') {
                advance(i);
                continue;
            }
            // A stray '=' gives an empty name, which still counts as an attribute; the '=' itself
            // is consumed below, so the loop moves on in that case too.
            while (i < n && !IsSpace(bytes[i]) && bytes[i] != '=' && bytes[i] != '>')
                advance(i);
            if (++count > kMaxAttributes) {
                error = "line " + std::to_string(tagLine) + ": <" + std::string(element.substr(0, 40)) +
                        "> has more than " + std::to_string(kMaxAttributes) + " attributes";
                return true;
            }
            while (i < n && IsSpace(bytes[i]))
                advance(i);
            // An attribute without a value, as in "declare id=x": the spaces after the name are
            // already passed, and the next round starts at the next name.
            if (i >= n || bytes[i] != '=') continue;
            advance(i);
            while (i < n && IsSpace(bytes[i]))
                advance(i);
            // Inside quotes a '>' belongs to the value and does not end the tag. A quote that is
            // never closed runs to the end of the bytes, where the loops stop.
            if (i < n && (bytes[i] == '"' || bytes[i] == '\'')) {
                const char quote = bytes[i];
                advance(i);
                while (i < n && bytes[i] != quote)
                    advance(i);
                if (i < n) advance(i);
            } else {
                // An unquoted value keeps its slashes, so data=a/b is one attribute, not two.
                while (i < n && !IsSpace(bytes[i]) && bytes[i] != '>')
                    advance(i);
            }
        }
    }
    return false;
}

std::u16string Text(const xmlChar* text) {
    return text ? compat::text::FromUtf8(reinterpret_cast<const char*>(text)) : std::u16string();
}

// Gives an empty string both for a missing attribute and for an empty one; HasAttribute tells the
// two apart.
std::u16string Attribute(xmlNode* node, const char* name) {
    // HTML attribute names compare without regard to case; libxml keeps them as written.
    for (xmlAttr* a = node->properties; a; a = a->next) {
        if (!a->name || xmlStrcasecmp(a->name, reinterpret_cast<const xmlChar*>(name)) != 0) continue;
        // The string is a fresh allocation owned by the caller, null when the attribute has no
        // value, so it is copied through Text and then freed.
        xmlChar* value = xmlNodeListGetString(node->doc, a->children, 1);
        std::u16string out = Text(value);
        xmlFree(value);
        return out;
    }
    return {};
}

bool HasAttribute(xmlNode* node, const char* name) {
    for (xmlAttr* a = node->properties; a; a = a->next)
        if (a->name && xmlStrcasecmp(a->name, reinterpret_cast<const xmlChar*>(name)) == 0) return true;
    return false;
}

bool IsElement(xmlNode* node, const char* name) {
    return node->type == XML_ELEMENT_NODE && node->name &&
           xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

std::u16string Trim(std::u16string_view text) {
    while (!text.empty() &&
           (text.front() == u' ' || text.front() == u'\t' || text.front() == u'\n' || text.front() == u'\r'))
        text.remove_prefix(1);
    while (!text.empty() &&
           (text.back() == u' ' || text.back() == u'\t' || text.back() == u'\n' || text.back() == u'\r'))
        text.remove_suffix(1);
    return std::u16string(text);
}

// A pixel size of a width or height attribute; `fallback` for anything else (percentages included).
int PixelSize(const std::u16string& text, int fallback) {
    const std::u16string t = Trim(text);
    // At most six characters, a "px" suffix included, so the sum below cannot exceed 999999 and an
    // int holds it.
    if (t.empty() || t.size() > 6) return fallback;
    int value = 0;
    std::size_t i = 0;
    for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i)
        value = value * 10 + (t[i] - u'0');
    // After the digits only "px" or nothing may follow: "640" and "640px" give 640, while "50%"
    // and "px" give the fallback.
    if (i == 0 || (i < t.size() && t.substr(i) != u"px")) return fallback;
    return value >= 1 && value <= 16384 ? value : fallback;
}

struct Walk {
    xmlNode* object = nullptr; // the first <object> with a classid
    xmlNode* anyObject = nullptr;
    std::u16string baseHref;
};

// Visits the nodes in document order, siblings by the loop and children by recursion. It goes on
// after the object is found, because a base element may still follow. The first base with a
// non-empty href wins, and an object with a classid is found even inside one without.
void Find(xmlNode* node, Walk& walk, int depth) {
    for (; node; node = node->next) {
        if (depth > kMaxDepth) return;
        if (IsElement(node, "base") && walk.baseHref.empty()) walk.baseHref = Trim(Attribute(node, "href"));
        if (IsElement(node, "object")) {
            if (!walk.anyObject) walk.anyObject = node;
            if (!walk.object && HasAttribute(node, "classid")) walk.object = node;
        }
        if (node->children) Find(node->children, walk, depth + 1);
    }
}

// The <param>s of an object: those inside it, but not those of an object nested in it.
void CollectParams(xmlNode* node, std::vector<PageParam>& params, int depth) {
    for (; node; node = node->next) {
        if (depth > kMaxDepth) return;
        // Skips the nested object with its whole subtree, yet the siblings after it are still
        // visited.
        if (IsElement(node, "object")) continue;
        if (IsElement(node, "param")) {
            const std::u16string name = Trim(Attribute(node, "name"));
            // The name is trimmed but the value is kept as written. Parameters of the same name
            // are all kept, in page order.
            if (!name.empty())
                params.push_back({name, Attribute(node, "value"), static_cast<int>(xmlGetLineNo(node))});
        }
        if (node->children) CollectParams(node->children, params, depth + 1);
    }
}

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

std::string Narrow(const std::u16string& text) {
    return compat::text::ToUtf8(text);
}

} // namespace

std::u16string FileUrlOfPath(const std::string& absolutePath) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (unsigned char c : absolutePath) {
        if (c <= 0x20 || c == '%' || c == '#' || c == '?' || c >= 0x7F) {
            url += '%';
            url += kHex[c >> 4];
            url += kHex[c & 15];
        } else {
            url += static_cast<char>(c);
        }
    }
    return compat::text::FromUtf8(url);
}

bool ReadPage(std::string_view bytes, const std::u16string& pageUrl, Page& page, std::string& error) {
    // Checked before all else; the limit also keeps the length within the int that htmlReadMemory
    // takes.
    if (bytes.size() > kMaxPageBytes) {
        error = "the page is larger than " + std::to_string(kMaxPageBytes >> 20) + " MB";
        return false;
    }
    if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        error = "the page is empty";
        return false;
    }
    if (FindCrowdedTag(bytes, error)) return false;
    // Recovery lets malformed markup still yield a tree, and NONET keeps the parser from fetching
    // anything over the network.
    const int options = HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET |
                        HTML_PARSE_NOBLANKS | HTML_PARSE_COMPACT;
    std::unique_ptr<xmlDoc, DocFree> doc(htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()),
                                                        Narrow(pageUrl).c_str(), "UTF-8", options));
    if (!doc) {
        const xmlError* last = xmlGetLastError();
        error = std::string("the page cannot be read as HTML") +
                (last && last->message ? ": " + std::string(last->message) : "");
        // libxml ends its messages with a newline, which would break the caller's one-line error.
        while (!error.empty() && error.back() == '\n')
            error.pop_back();
        return false;
    }
    Walk walk;
    Find(xmlDocGetRootElement(doc.get()), walk, 0);
    if (!walk.object) {
        // Tells a page whose objects all lack a classid from one with no object at all. A classid
        // that is present but empty gets past this and fails as a bad identifier below.
        error = walk.anyObject
                    ? "line " + std::to_string(xmlGetLineNo(walk.anyObject)) + ": <object> has no classid"
                    : "the page has no control <object>";
        return false;
    }
    PageObject& object = page.object;
    // Clears what an earlier read left in the caller's Page, since CollectParams only appends.
    object = PageObject();
    object.line = static_cast<int>(xmlGetLineNo(walk.object));
    object.classIdText = Trim(Attribute(walk.object, "classid"));
    const std::string where =
        "line " + std::to_string(object.line) + ": <object classid=\"" + Narrow(object.classIdText) + "\">";
    std::u16string id = object.classIdText;
    // The prefix is taken in these three spellings; anything else empties id, so one test below
    // covers both a wrong prefix and a malformed identifier.
    if (id.size() > 6 && (id.compare(0, 6, u"clsid:") == 0 || id.compare(0, 6, u"CLSID:") == 0 ||
                          id.compare(0, 6, u"Clsid:") == 0))
        id = Trim(id.substr(6));
    else
        id.clear();
    if (id.empty() || !compat::com::GuidFromString(id, object.clsid)) {
        error = where + ": the classid is not \"clsid:\" and a class identifier";
        return false;
    }
    object.width = PixelSize(Attribute(walk.object, "width"), 400);
    object.height = PixelSize(Attribute(walk.object, "height"), 300);
    // Starts at the children: given the object itself, CollectParams would skip it as a nested one
    // and also run on into its siblings.
    CollectParams(walk.object->children, object.params, 0);
    // A <base> may move relative addresses to the web, never to another folder of the disk: files stay
    // those beside the page.
    const std::u16string base = walk.baseHref;
    // The scheme is compared in lower case only. A relative base such as "img/" or a file: base
    // leaves the page's own address in place.
    const bool web =
        base.size() > 7 && (base.compare(0, 7, u"http://") == 0 || base.compare(0, 8, u"https://") == 0);
    page.baseUrl = web ? base : pageUrl;
    return true;
}

} // namespace host
