#include "compat/xmldom/XmlDom.h"

#include <libxml/SAX2.h>
#include <libxml/encoding.h>
#include <libxml/entities.h>
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/valid.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlsave.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "compat/fs/Fs.h"
#include "compat/resources/LastError.h"

namespace compat::xmldom {
namespace {

// ---- UTF-8 and UTF-16, lenient (an invalid byte becomes U+FFFD) ----

std::u16string U16(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    // ASCII, as most names and texts are, is widened in one pass; other text from its first byte over 0x7F.
    std::size_t ascii = 0;
    while (ascii < n && p[ascii] < 0x80)
        ++ascii;
    std::u16string out(ascii, u'\0');
    for (std::size_t i = 0; i < ascii; ++i)
        out[i] = p[i];
    if (ascii == n) return out;
    out.reserve(n);
    for (std::size_t i = ascii; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 ? 2 : 0;
        if (len == 0 || c > 0xF4 || i + len > n) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        char32_t cp = c & (0x7F >> len);
        bool ok = true;
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if (ok && ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp < 0xE000))) ||
                   (len == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
            ok = false;
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += len;
    }
    return out;
}

std::u16string U16(const xmlChar* s) {
    return s ? U16(std::string_view(reinterpret_cast<const char*>(s))) : std::u16string();
}

std::string U8(std::u16string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

const xmlChar* X(const std::string& s) {
    return reinterpret_cast<const xmlChar*>(s.c_str());
}

std::string FromX(const xmlChar* s) {
    return s ? std::string(reinterpret_cast<const char*>(s)) : std::string();
}

// An xmlChar* that libxml2 allocated for us.
struct Owned {
    xmlChar* p = nullptr;
    explicit Owned(xmlChar* q) : p(q) {}
    ~Owned() { xmlFree(p); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
};

[[noreturn]] void Fail(HResult code, std::u16string text) {
    throw Error(code, std::move(text));
}

constexpr unsigned char kNodeKind = 0;
constexpr unsigned char kNsKind = 1;

void OnDeregister(xmlNodePtr node);

void EnsureInit() {
    static bool initialised = [] {
        xmlInitParser();
        return true;
    }();
    (void)initialised;
    thread_local bool registered = false;
    if (!registered) {
        xmlDeregisterNodeDefault(&OnDeregister);
        registered = true;
    }
}

// The name dictionary every document of this thread shares while any lives: the parser then keeps one copy
// of each element and attribute name (and of short blank texts) rather than one per node, and nodes keep
// their strings valid as they move between the thread's documents. Each document holds a reference of its
// own; the thread's reference goes with its last document (or a failed parse while none lives), so that
// names of closed documents do not stay, and as the thread ends, the documents left keeping theirs. Plain
// values, which documents freed as the thread ends may still read.
thread_local xmlDictPtr tSharedDict = nullptr;
thread_local long tSharedDictUsers = 0;

struct SharedDictRelease {
    ~SharedDictRelease() {
        if (tSharedDict) xmlDictFree(tSharedDict);
        tSharedDict = nullptr;
        tSharedDictUsers = 0;
    }
};

// The thread's shared dictionary, made when none is.
xmlDictPtr SharedDictionary() {
    thread_local SharedDictRelease release;
    (void)release;
    if (!tSharedDict) {
        tSharedDict = xmlDictCreate();
        if (tSharedDict) xmlDictSetLimit(tSharedDict, 0); // documents are bounded by size when loaded
    }
    return tSharedDict;
}

// Gives `doc` (without a dictionary yet) the shared one and counts it as a user.
void ShareDictionary(xmlDocPtr doc) {
    if (!SharedDictionary()) return;
    if (!doc->dict) {
        doc->dict = tSharedDict;
        xmlDictReference(tSharedDict);
    }
    if (doc->dict == tSharedDict) ++tSharedDictUsers;
}

// The parser takes the shared dictionary in place of its own, with the names it compares by address.
void ShareDictionary(xmlParserCtxtPtr ctxt) {
    if (!SharedDictionary()) return;
    if (ctxt->dict) xmlDictFree(ctxt->dict);
    ctxt->dict = tSharedDict;
    xmlDictReference(tSharedDict);
    ctxt->str_xml = xmlDictLookup(tSharedDict, BAD_CAST "xml", 3);
    ctxt->str_xmlns = xmlDictLookup(tSharedDict, BAD_CAST "xmlns", 5);
    ctxt->str_xml_ns = xmlDictLookup(tSharedDict, XML_XML_NAMESPACE, -1);
}

// Drops the thread's reference when no document uses the dictionary.
void ReleaseUnusedDictionary() {
    if (tSharedDict && tSharedDictUsers == 0) {
        xmlDictFree(tSharedDict);
        tSharedDict = nullptr;
    }
}

void FreeDocument(xmlDocPtr doc) {
    const bool shared = tSharedDict && doc->dict == tSharedDict;
    xmlFreeDoc(doc);
    if (shared) --tSharedDictUsers;
    ReleaseUnusedDictionary();
}

// Collects the first error of a libxml2 call and keeps libxml2 quiet.
class ErrorCapture {
public:
    ErrorCapture() {
        EnsureInit();
        oldContext_ = xmlStructuredErrorContext;
        oldHandler_ = xmlStructuredError;
        xmlSetStructuredErrorFunc(this, &ErrorCapture::On);
    }
    ~ErrorCapture() { xmlSetStructuredErrorFunc(oldContext_, oldHandler_); }
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    struct First {
        bool have = false;
        int code = 0, line = 0, column = 0;
        std::string message;
    };
    First any;        // the first error
    First wellFormed; // the first error of any other kind than validity
    First validity;   // the first error against the document's DTD
    First fatal;      // the first error after which the parser builds no more of the document

private:
    static void On(void* self, xmlErrorPtr e) {
        auto* c = static_cast<ErrorCapture*>(self);
        if (!e || e->level < XML_ERR_ERROR) return;
        Keep(e->domain == XML_FROM_VALID ? c->validity : c->wellFormed, e);
        if (e->level == XML_ERR_FATAL) Keep(c->fatal, e);
        Keep(c->any, e);
    }
    static void Keep(First& f, xmlErrorPtr e) {
        if (f.have) return;
        f.have = true;
        f.code = e->code;
        f.line = e->line;
        f.column = e->int2;
        f.message = e->message ? e->message : "";
        while (!f.message.empty() && (f.message.back() == '\n' || f.message.back() == '\r'))
            f.message.pop_back();
    }
    void* oldContext_;
    xmlStructuredErrorFunc oldHandler_;
};

} // namespace

// ---- Shared state ----

struct NodeRec {
    void* ptr;
    unsigned char kind;
    std::shared_ptr<DocState> doc;
    long refs = 1;
};

struct DocState : std::enable_shared_from_this<DocState> {
    xmlDocPtr doc = nullptr;
    std::vector<xmlDocPtr> retired; // earlier trees of this document, kept for their handles
    std::unordered_map<void*, unsigned char> orphans; // nodes and namespaces outside any tree
    NodeRec* docRec = nullptr;                        // the handle record of the document node, if any
    bool validate = false;
    bool resolve = false;
    ParseError error;

    DocState() {
        EnsureInit();
        doc = NewDoc();
    }
    ~DocState() {
        // Orphans first: freeing an attribute may look up its document's ID table.
        for (auto& [p, kind] : orphans) {
            if (kind == kNsKind) {
                xmlFreeNs(static_cast<xmlNsPtr>(p));
                continue;
            }
            auto* n = static_cast<xmlNodePtr>(p);
            if (n->type == XML_ATTRIBUTE_NODE)
                xmlFreeProp(reinterpret_cast<xmlAttrPtr>(n));
            else
                xmlFreeNode(n);
        }
        for (xmlDocPtr d : retired)
            FreeDocument(d);
        FreeDocument(doc);
    }
    xmlDocPtr NewDoc() {
        xmlDocPtr d = xmlNewDoc(BAD_CAST "1.0");
        if (!d) throw Error(kOutOfMemory, u"Out of memory.");
        d->_private = this;
        ShareDictionary(d);
        return d;
    }
    void Orphan(void* p, unsigned char kind) { orphans.emplace(p, kind); }
    void Adopted(void* p) { orphans.erase(p); }
};

namespace {

DocState& StateOf(xmlDocPtr d) {
    return *static_cast<DocState*>(d->_private);
}

void** Slot(void* ptr, unsigned char kind) {
    if (kind == kNsKind) return &static_cast<xmlNsPtr>(ptr)->_private;
    return &static_cast<xmlNodePtr>(ptr)->_private;
}

void OnDeregister(xmlNodePtr node) {
    if (!node || node->type == XML_DOCUMENT_NODE || node->type == XML_HTML_DOCUMENT_NODE) return;
    if (node->_private) {
        static_cast<NodeRec*>(node->_private)->ptr = nullptr;
        node->_private = nullptr;
    }
}

bool IsDocNode(void* ptr, unsigned char kind) {
    return kind == kNodeKind && static_cast<xmlNodePtr>(ptr)->type == XML_DOCUMENT_NODE;
}

NodeRec* RecFor(DocState& state, void* ptr, unsigned char kind) {
    if (!ptr) return nullptr;
    if (IsDocNode(ptr, kind)) {
        DocState& s = StateOf(static_cast<xmlDocPtr>(ptr));
        if (s.docRec) {
            ++s.docRec->refs;
            return s.docRec;
        }
        s.docRec = new NodeRec{s.doc, kNodeKind, s.shared_from_this()};
        return s.docRec;
    }
    void** slot = Slot(ptr, kind);
    if (*slot) {
        auto* r = static_cast<NodeRec*>(*slot);
        ++r->refs;
        return r;
    }
    auto* r = new NodeRec{ptr, kind, state.shared_from_this()};
    *slot = r;
    return r;
}

void ReleaseRec(NodeRec* r) {
    if (!r || --r->refs > 0) return;
    if (r->ptr) {
        if (IsDocNode(r->ptr, r->kind)) {
            DocState& s = StateOf(static_cast<xmlDocPtr>(r->ptr));
            if (s.docRec == r) s.docRec = nullptr;
        } else {
            *Slot(r->ptr, r->kind) = nullptr;
        }
    } else if (r->doc && r->doc->docRec == r) {
        r->doc->docRec = nullptr;
    }
    delete r;
}

std::u16string TypeWord(int type) {
    static const char16_t* const kWords[] = {
        u"",        u"ELEMENT",          u"ATTRIBUTE",     u"TEXT",
        u"CDATA",   u"ENTITY_REFERENCE", u"ENTITY",        u"PROCESSING_INSTRUCTION",
        u"COMMENT", u"DOCUMENT",         u"DOCUMENT_TYPE", u"DOCUMENT_FRAGMENT",
        u"NOTATION"};
    return type >= 1 && type <= 12 ? kWords[type] : u"UNKNOWN";
}

int TypeOfNode(xmlNodePtr n) {
    switch (n->type) {
    case XML_ELEMENT_NODE:
        return NODE_ELEMENT;
    case XML_ATTRIBUTE_NODE:
        return NODE_ATTRIBUTE;
    case XML_TEXT_NODE:
        return NODE_TEXT;
    case XML_CDATA_SECTION_NODE:
        return NODE_CDATA_SECTION;
    case XML_ENTITY_REF_NODE:
        return NODE_ENTITY_REFERENCE;
    case XML_ENTITY_NODE:
    case XML_ENTITY_DECL:
        return NODE_ENTITY;
    case XML_PI_NODE:
        return NODE_PROCESSING_INSTRUCTION;
    case XML_COMMENT_NODE:
        return NODE_COMMENT;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE:
        return NODE_DOCUMENT;
    case XML_DOCUMENT_TYPE_NODE:
    case XML_DTD_NODE:
        return NODE_DOCUMENT_TYPE;
    case XML_DOCUMENT_FRAG_NODE:
        return NODE_DOCUMENT_FRAGMENT;
    case XML_NOTATION_NODE:
        return NODE_NOTATION;
    default:
        return 0;
    }
}

std::string QName(const xmlChar* prefix, const xmlChar* name) {
    std::string q;
    if (prefix && *prefix) {
        q = FromX(prefix);
        q += ':';
    }
    q += FromX(name);
    return q;
}

std::string NsAttrName(xmlNsPtr ns) {
    return ns->prefix ? "xmlns:" + FromX(ns->prefix) : std::string("xmlns");
}

std::string AttrQName(xmlAttrPtr a) {
    return QName(a->ns ? a->ns->prefix : nullptr, a->name);
}

// Whether `name` names a namespace declaration; `prefix` receives its prefix (empty for the default).
bool IsNsDeclName(std::string_view name, std::string& prefix) {
    if (name == "xmlns") {
        prefix.clear();
        return true;
    }
    if (name.size() > 6 && name.substr(0, 6) == "xmlns:") {
        prefix = std::string(name.substr(6));
        return true;
    }
    return false;
}

// Namespace declarations of an element by prefix (empty: the default).
xmlNsPtr FindNsDef(xmlNodePtr element, const std::string& prefix) {
    for (xmlNsPtr ns = element->nsDef; ns; ns = ns->next) {
        const bool match = prefix.empty() ? ns->prefix == nullptr : ns->prefix && FromX(ns->prefix) == prefix;
        if (match) return ns;
    }
    return nullptr;
}

xmlAttrPtr FindAttr(xmlNodePtr element, const std::string& qname) {
    for (xmlAttrPtr a = element->properties; a; a = a->next)
        if (AttrQName(a) == qname) return a;
    return nullptr;
}

void CheckName(const std::string& name) {
    if (name.empty() || xmlValidateQName(X(name), 0) != 0)
        Fail(kFail, u"The name '" + U16(name) + u"' is not a valid XML name.");
}

// Links `child` (outside any tree) as the last child of `parent`, without merging text nodes.
void LinkLast(xmlNodePtr parent, xmlNodePtr child) {
    child->parent = parent;
    child->next = nullptr;
    child->prev = parent->last;
    if (parent->last)
        parent->last->next = child;
    else
        parent->children = child;
    parent->last = child;
}

void LinkBefore(xmlNodePtr ref, xmlNodePtr child) {
    xmlNodePtr parent = ref->parent;
    child->parent = parent;
    child->next = ref;
    child->prev = ref->prev;
    if (ref->prev)
        ref->prev->next = child;
    else if (parent)
        parent->children = child;
    ref->prev = child;
}

void LinkFirst(xmlNodePtr parent, xmlNodePtr child) {
    if (parent->children)
        LinkBefore(parent->children, child);
    else
        LinkLast(parent, child);
}

void LinkAttr(xmlNodePtr element, xmlAttrPtr attr) {
    attr->parent = element;
    attr->next = nullptr;
    attr->prev = nullptr;
    if (!element->properties) {
        element->properties = attr;
        return;
    }
    xmlAttrPtr last = element->properties;
    while (last->next)
        last = last->next;
    last->next = attr;
    attr->prev = last;
}

// Takes a linked node out of its tree and keeps it as an orphan of its document.
void UnlinkToOrphan(xmlNodePtr n) {
    xmlUnlinkNode(n);
    StateOf(n->doc).Orphan(n, kNodeKind);
}

// Whether every element and attribute of the subtree at `root` names the declaration that is in scope for
// its prefix, so that the writer binds each name as it stands. One walk, with the declarations in scope
// kept by prefix.
bool NamespacesInScope(xmlNodePtr root) {
    std::unordered_map<std::string, std::vector<xmlNsPtr>> scope;
    auto prefixOf = [](xmlNsPtr ns) {
        return ns->prefix ? std::string(reinterpret_cast<const char*>(ns->prefix)) : std::string();
    };
    auto push = [&](xmlNodePtr e) {
        for (xmlNsPtr ns = e->nsDef; ns; ns = ns->next)
            scope[prefixOf(ns)].push_back(ns);
    };
    auto pop = [&](xmlNodePtr e) {
        for (xmlNsPtr ns = e->nsDef; ns; ns = ns->next)
            scope[prefixOf(ns)].pop_back();
    };
    auto bound = [&](xmlNsPtr ns) {
        if (!ns) return true;
        const std::string prefix = prefixOf(ns);
        if (prefix == "xml") return true;
        auto it = scope.find(prefix);
        return it != scope.end() && !it->second.empty() && it->second.back() == ns;
    };
    std::vector<xmlNodePtr> ancestors;
    for (xmlNodePtr a = root->parent; a && a->type == XML_ELEMENT_NODE; a = a->parent)
        ancestors.push_back(a);
    for (auto a = ancestors.rbegin(); a != ancestors.rend(); ++a)
        push(*a);
    // Depth first without recursion: an element is entered, its children walked, then it is left.
    xmlNodePtr n = root;
    while (n) {
        if (n->type == XML_ELEMENT_NODE) {
            push(n);
            if (!bound(n->ns)) return false;
            for (xmlAttrPtr a = n->properties; a; a = a->next)
                if (!bound(a->ns)) return false;
            if (n->children) {
                n = n->children;
                continue;
            }
            pop(n);
        }
        while (n != root && !n->next) {
            n = n->parent;
            pop(n);
        }
        if (n == root) break;
        n = n->next;
    }
    return true;
}

// Moved elements may name namespaces declared where they were; before a subtree is written, every name is
// bound to a declaration in scope (adding declarations where none is). The library's pass compares each
// declaration with all others, so it runs only when some name is not bound already.
void ReconcileNamespaces(xmlNodePtr n) {
    if (n && n->type == XML_ELEMENT_NODE && !NamespacesInScope(n))
        xmlDOMWrapReconcileNamespaces(nullptr, n, 0);
}

bool NamesXmlPrefix(xmlNsPtr ns) {
    return ns->prefix && std::strcmp(reinterpret_cast<const char*>(ns->prefix), "xml") == 0;
}

// Calls visit(node) for each node of the subtree at `root` in document order (attributes aside), without
// descending into entity references (their children are the entity's own).
template <class Visit> void ForEachNode(xmlNodePtr root, Visit&& visit) {
    xmlNodePtr n = root;
    while (n) {
        visit(n);
        if ((n->type == XML_ELEMENT_NODE || n->type == XML_DOCUMENT_FRAG_NODE) && n->children) {
            n = n->children;
            continue;
        }
        while (n != root && !n->next)
            n = n->parent;
        if (n == root) break;
        n = n->next;
    }
}

template <class Visit> void ForEachElement(xmlNodePtr root, Visit&& visit) {
    ForEachNode(root, [&](xmlNodePtr n) {
        if (n->type == XML_ELEMENT_NODE) visit(n);
    });
}

// Declarations added at the end of one element's list, each in constant time: the library's own call
// compares the prefix with every declaration the element has.
class AddedDeclarations {
public:
    explicit AddedDeclarations(xmlNodePtr element) : element_(element) {}
    // A declaration like `like` on the element, or null when the element declares its prefix already.
    xmlNsPtr Add(xmlNsPtr like) {
        if (!started_) {
            started_ = true;
            for (xmlNsPtr ns = element_->nsDef; ns; ns = ns->next) {
                prefixes_.insert(PrefixOf(ns));
                last_ = ns;
            }
        }
        if (!prefixes_.insert(PrefixOf(like)).second) return nullptr;
        xmlNsPtr made = xmlNewNs(nullptr, like->href, like->prefix);
        if (!made) return nullptr;
        if (last_)
            last_->next = made;
        else
            element_->nsDef = made;
        last_ = made;
        return made;
    }
    xmlNodePtr Element() const { return element_; }

private:
    static std::string PrefixOf(xmlNsPtr ns) {
        return ns->prefix ? std::string(reinterpret_cast<const char*>(ns->prefix)) : std::string();
    }
    xmlNodePtr element_;
    bool started_ = false;
    std::unordered_set<std::string> prefixes_;
    xmlNsPtr last_ = nullptr;
};

// The declaration that a name of `element` (its own or an attribute's), bound to `ns` declared outside the
// subtree being copied or moved, takes in the subtree: one made on the subtree's top element (`top`), once
// for each outside declaration; where that element declares the prefix otherwise, one on `element` under a
// prefix that nothing in scope there declares.
xmlNsPtr BindOutside(xmlNsPtr ns, xmlNodePtr element, AddedDeclarations* top,
                     std::unordered_map<xmlNsPtr, xmlNsPtr>& outside) {
    auto known = outside.find(ns);
    if (known != outside.end()) return known->second;
    xmlNsPtr made = top ? top->Add(ns) : nullptr;
    for (int i = 0; !made && i < 1000000; ++i) {
        const std::string prefix = "ns" + std::to_string(i);
        if (!xmlSearchNs(element->doc, element, X(prefix))) made = xmlNewNs(element, ns->href, X(prefix));
    }
    outside.emplace(ns, made);
    return made;
}

// A copy of `n` (with its subtree when `deep`) in its own document, as the library copies nodes, with the
// names bound in one walk: the library looks each namespace up through every declaration in scope. The names
// are hidden from the library's copy and then bound to the copies of their declarations.
xmlNodePtr CopySubtree(xmlNodePtr n, bool deep) {
    std::vector<std::pair<xmlNsPtr*, xmlNsPtr>> hidden;
    auto hide = [&](xmlNsPtr& ns) {
        // The library finds the xml namespace without a search.
        if (!ns || NamesXmlPrefix(ns)) return;
        hidden.emplace_back(&ns, ns);
        ns = nullptr;
    };
    auto hideNames = [&](xmlNodePtr e) {
        hide(e->ns);
        for (xmlAttrPtr a = e->properties; a; a = a->next)
            hide(a->ns);
    };
    if (deep)
        ForEachElement(n, hideNames);
    else if (n->type == XML_ELEMENT_NODE)
        hideNames(n);
    xmlNodePtr copy = xmlDocCopyNode(n, n->doc, deep ? 1 : 2);
    for (auto& [field, ns] : hidden)
        *field = ns;
    if (!copy || hidden.empty()) return copy;

    // The elements of both trees in step: declarations map to their copies, names to what they map to.
    std::unordered_map<xmlNsPtr, xmlNsPtr> copied, outside;
    std::optional<AddedDeclarations> top;
    auto bind = [&](xmlNsPtr from, xmlNsPtr& to, xmlNodePtr element) {
        if (!from || to) return; // none, or the xml namespace the library bound
        auto found = copied.find(from);
        to = found != copied.end() ? found->second
                                   : BindOutside(from, element, top ? &*top : nullptr, outside);
    };
    std::vector<std::pair<xmlNodePtr, xmlNodePtr>> stack{{n, copy}};
    std::vector<xmlNodePtr> children;
    while (!stack.empty()) {
        const auto [from, to] = stack.back();
        stack.pop_back();
        if (from->type == XML_ELEMENT_NODE) {
            if (!to->parent || to->parent->type != XML_ELEMENT_NODE) {
                // A top element of the copy, where declarations from outside go.
                top.emplace(to);
                outside.clear();
            }
            for (xmlNsPtr f = from->nsDef, t = to->nsDef; f && t; f = f->next, t = t->next)
                copied.emplace(f, t);
            bind(from->ns, to->ns, to);
            for (xmlAttrPtr f = from->properties, t = to->properties; f && t; f = f->next, t = t->next)
                bind(f->ns, t->ns, to);
        }
        if (!deep || (from->type != XML_ELEMENT_NODE && from->type != XML_DOCUMENT_FRAG_NODE)) continue;
        children.clear();
        for (xmlNodePtr c = to->children; c; c = c->next)
            if (c->type == XML_ELEMENT_NODE) children.push_back(c);
        // Pushed last first, so that they are met in document order and outside names declared in it.
        std::size_t at = 0;
        const std::size_t first = stack.size();
        for (xmlNodePtr c = from->children; c && at < children.size(); c = c->next)
            if (c->type == XML_ELEMENT_NODE) stack.emplace_back(c, children[at++]);
        std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end());
    }
    return copy;
}

// Moves the subtree at `root`, outside any tree, into `dest`, as the library's adoption does (every node
// names `dest`, identifiers leave the source's table, entity references name `dest`'s entities), in one
// walk: the library compares each declaration and each name with every declaration in scope. Names bound
// outside the subtree are declared on its top element.
void AdoptSubtree(xmlNodePtr root, xmlDocPtr dest) {
    xmlDocPtr source = root->doc;
    std::unordered_set<xmlNsPtr> own;
    ForEachElement(root, [&](xmlNodePtr e) {
        for (xmlNsPtr ns = e->nsDef; ns; ns = ns->next)
            own.insert(ns);
    });
    std::unordered_map<xmlNsPtr, xmlNsPtr> outside;
    std::optional<AddedDeclarations> top;
    if (root->type == XML_ELEMENT_NODE) top.emplace(root);
    auto bind = [&](xmlNsPtr& ns, xmlNodePtr element) {
        if (!ns || own.count(ns)) return;
        if (NamesXmlPrefix(ns))
            ns = xmlSearchNs(dest, element, BAD_CAST "xml");
        else
            ns = BindOutside(ns, element, top ? &*top : nullptr, outside);
    };
    auto adoptLeaf = [&](xmlNodePtr n) {
        n->doc = dest;
        if (n->type == XML_ENTITY_REF_NODE) {
            xmlEntityPtr entity =
                (dest->intSubset || dest->extSubset) ? xmlGetDocEntity(dest, n->name) : nullptr;
            n->content = entity ? entity->content : nullptr;
            n->children = n->last = reinterpret_cast<xmlNodePtr>(entity);
        }
    };
    ForEachNode(root, [&](xmlNodePtr n) {
        if (n->type != XML_ELEMENT_NODE) {
            adoptLeaf(n);
            return;
        }
        n->doc = dest;
        n->psvi = nullptr;
        n->line = 0;
        n->extra = 0;
        bind(n->ns, n);
        for (xmlAttrPtr a = n->properties; a; a = a->next) {
            a->doc = dest;
            bind(a->ns, n);
            if (a->atype == XML_ATTRIBUTE_ID && source) xmlRemoveID(source, a);
            a->atype = static_cast<xmlAttributeType>(0);
            a->psvi = nullptr;
            for (xmlNodePtr c = a->children; c; c = c->next)
                adoptLeaf(c);
        }
    });
}

// Points the handle records of a subtree at `state` after it moved between documents.
void RetargetRecs(xmlNodePtr root, DocState& state) {
    std::vector<xmlNodePtr> stack{root};
    auto retarget = [&](void* p) {
        if (p) static_cast<NodeRec*>(p)->doc = state.shared_from_this();
    };
    while (!stack.empty()) {
        xmlNodePtr n = stack.back();
        stack.pop_back();
        retarget(n->_private);
        if (n->type == XML_ELEMENT_NODE) {
            for (xmlNsPtr ns = n->nsDef; ns; ns = ns->next)
                retarget(ns->_private);
            for (xmlAttrPtr a = n->properties; a; a = a->next)
                stack.push_back(reinterpret_cast<xmlNodePtr>(a));
        }
        if (n->type != XML_ENTITY_REF_NODE)
            for (xmlNodePtr c = n->children; c; c = c->next)
                stack.push_back(c);
    }
}

// Text, CDATA sections, comments and processing instructions: nodes whose value is their content.
bool IsCharacterNode(xmlNodePtr n) {
    return n->type == XML_TEXT_NODE || n->type == XML_CDATA_SECTION_NODE || n->type == XML_COMMENT_NODE ||
           n->type == XML_PI_NODE;
}

// Brings a node (linked or not) out of its place and into `dest`'s current tree as an orphan.
void Detach(xmlNodePtr n, DocState& dest) {
    DocState& src = StateOf(n->doc);
    src.Adopted(n);
    if (n->parent || n->prev || n->next) xmlUnlinkNode(n);
    if (n->doc != dest.doc) {
        // Documents of one thread share their name dictionary (see ShareDictionary); a node from another's
        // needs the library's adoption, which copies the names that dictionary owns.
        if (n->doc->dict != dest.doc->dict ||
            (n->type != XML_ELEMENT_NODE && !IsCharacterNode(n) && n->type != XML_ENTITY_REF_NODE))
            xmlDOMWrapAdoptNode(nullptr, n->doc, n, dest.doc, nullptr, 0);
        else
            AdoptSubtree(n, dest.doc);
        if (&src != &dest) RetargetRecs(n, dest);
    }
}

void SetContent(xmlNodePtr n, const std::string& v) {
    xmlNodeSetContentLen(n, X(v), static_cast<int>(v.size()));
}

void SetHref(xmlNsPtr ns, const std::string& v) {
    if (v.empty() && ns->prefix) Fail(kFail, u"A namespace prefix can not be bound to an empty name.");
    xmlFree(const_cast<xmlChar*>(ns->href));
    ns->href = xmlStrdup(X(v));
}

std::string RawContent(xmlNodePtr n) {
    Owned c(xmlNodeGetContent(n));
    return FromX(c.p);
}

// Replaces the children of an element, fragment or attribute by one text node (none for empty text).
void ReplaceChildrenWithText(xmlNodePtr n, const std::string& text) {
    while (n->children)
        UnlinkToOrphan(n->children);
    if (text.empty()) return;
    xmlNodePtr t = xmlNewDocTextLen(n->doc, X(text), static_cast<int>(text.size()));
    if (!t) Fail(kOutOfMemory, u"Out of memory.");
    LinkLast(n, t);
}

// ---- Serialisation ----

int WriteToString(void* context, const char* buffer, int len) {
    static_cast<std::string*>(context)->append(buffer, static_cast<std::size_t>(len));
    return len;
}
int CloseNothing(void*) {
    return 0;
}

bool IsDeclaration(xmlNodePtr n) {
    return n && n->type == XML_PI_NODE && n->name &&
           std::strcmp(reinterpret_cast<const char*>(n->name), "xml") == 0;
}

std::string EncodingOf(xmlDocPtr doc) {
    if (IsDeclaration(doc->children))
        if (auto e = PseudoAttribute(U16(doc->children->content), u"encoding")) return U8(*e);
    return "UTF-8";
}

// Writes one node, or the whole document when `n` is the document, in `encoding` (empty: UTF-8).
std::string Serialize(xmlNodePtr n, const std::string& encoding) {
    ErrorCapture capture;
    std::string out;
    const char* enc = encoding.empty() ? nullptr : encoding.c_str();
    if (enc) {
        // A handler made for the question (an iconv one) is closed again; the writer makes its own.
        xmlCharEncodingHandlerPtr probe = xmlFindCharEncodingHandler(enc);
        if (!probe) Fail(kFail, u"The encoding '" + U16(encoding) + u"' is not supported.");
        xmlCharEncCloseFunc(probe);
    }
    xmlSaveCtxtPtr ctxt =
        xmlSaveToIO(&WriteToString, &CloseNothing, &out, enc, XML_SAVE_NO_DECL | XML_SAVE_AS_XML);
    if (!ctxt) Fail(kFail, u"The encoding '" + U16(encoding) + u"' is not supported.");
    if (n->type == XML_DOCUMENT_NODE) {
        auto* doc = reinterpret_cast<xmlDocPtr>(n);
        for (xmlNodePtr c = doc->children; c; c = c->next)
            ReconcileNamespaces(c);
        xmlNodePtr newline = xmlNewDocText(doc, BAD_CAST "\n");
        for (xmlNodePtr c = doc->children; c; c = c->next) {
            xmlSaveTree(ctxt, c);
            xmlSaveTree(ctxt, newline);
        }
        xmlFreeNode(newline);
    } else {
        ReconcileNamespaces(n);
        xmlSaveTree(ctxt, n);
    }
    if (xmlSaveClose(ctxt) < 0) Fail(kFail, u"The document could not be written.");
    return out;
}

std::u16string NsXml(xmlNsPtr ns) {
    std::string v = NsAttrName(ns) + "=\"";
    for (char c : FromX(ns->href)) {
        if (c == '&')
            v += "&amp;";
        else if (c == '<')
            v += "&lt;";
        else if (c == '"')
            v += "&quot;";
        else
            v += c;
    }
    return U16(v + "\"");
}

// ---- Parsing ----

// The data of the XML declaration at the start of the bytes, if there is one.
std::optional<std::string> DeclarationData(const std::string& bytes) {
    std::string head;
    auto u = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    if (n >= 2 && ((u[0] == 0xFF && u[1] == 0xFE) || (u[0] == 0xFE && u[1] == 0xFF) ||
                   (u[0] == '<' && u[1] == 0) || (u[0] == 0 && u[1] == '<'))) {
        const bool le = u[0] == 0xFF || u[0] == '<';
        std::size_t i = (u[0] == 0xFF || u[0] == 0xFE) ? 2 : 0;
        for (; i + 1 < n && head.size() < 512; i += 2) {
            const unsigned v = le ? u[i] | (u[i + 1] << 8) : (u[i] << 8) | u[i + 1];
            if (v >= 0x80) break;
            head.push_back(static_cast<char>(v));
        }
    } else {
        std::size_t start = (n >= 3 && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) ? 3 : 0;
        head = bytes.substr(start, 512);
    }
    if (head.size() < 6 || head.compare(0, 5, "<?xml") != 0 || !std::strchr(" \t\r\n", head[5]))
        return std::nullopt;
    const std::size_t end = head.find("?>");
    if (end == std::string::npos) return std::nullopt;
    std::string data = head.substr(5, end - 5);
    const auto first = data.find_first_not_of(" \t\r\n");
    const auto last = data.find_last_not_of(" \t\r\n");
    return first == std::string::npos ? std::string() : data.substr(first, last - first + 1);
}

// Offset of the start of 1-based line `line`.
std::size_t LineStart(const std::string& bytes, long line) {
    std::size_t pos = 0;
    for (long l = 1; l < line && pos < bytes.size(); ++l) {
        const std::size_t nl = bytes.find('\n', pos);
        if (nl == std::string::npos) return bytes.size();
        pos = nl + 1;
    }
    return std::min(pos, bytes.size());
}

ParseError MakeParseError(const ErrorCapture::First& c, const std::string& bytes, const std::string& url) {
    ParseError e;
    e.errorCode = kParseErrorBase | (static_cast<std::uint32_t>(c.code) & 0xFFFF);
    e.line = c.line;
    e.linepos = c.column;
    e.reason = U16(c.message);
    e.url = U16(url);
    if (c.line > 0) {
        const std::size_t start = LineStart(bytes, c.line);
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, std::min<std::size_t>(end - start, 4096));
        if (!line.empty() && line.back() == '\r') line.pop_back();
        e.srcText = U16(line);
        e.filepos = static_cast<long>(start) + std::max(0L, e.linepos - 1);
    }
    return e;
}

constexpr std::size_t kChunk = 1 << 20;

// Documents are parsed with the parser's huge option, so that a text node, a name or an attribute value of
// any size is read whole; what that option lifts is bounded here instead: the document's bytes, the nesting
// depth (the parser's own default limit) and the text that entity references expand to.
constexpr std::uint64_t kMaxDocumentBytes = std::uint64_t{256} << 20;
constexpr int kMaxDepth = 257;
constexpr std::uint64_t kEntityTextPerByte = 10;
constexpr std::uint64_t kEntityTextFloor = std::uint64_t{1} << 20;

// Where a document of `size` bytes is too large to load: the error, else false.
bool TooLarge(std::uint64_t size, ErrorCapture::First& found) {
    if (size <= kMaxDocumentBytes) return false;
    found.have = true;
    found.code = XML_ERR_INTERNAL_ERROR; // as the library reports its own limits
    found.message = "The document is " + std::to_string(size) + " bytes long; at most " +
                    std::to_string(kMaxDocumentBytes) + " bytes are loaded.";
    return true;
}

// The limits kept while a document is parsed, through the parser's element and entity callbacks; the first
// one crossed stops the parser.
class ParseGuard {
public:
    ParseGuard(xmlParserCtxtPtr ctxt, std::uint64_t bytes)
        : ctxt_(ctxt),
          entityBudget_(std::min(kMaxDocumentBytes, kEntityTextFloor + kEntityTextPerByte * bytes)) {
        xmlSAXHandlerPtr sax = ctxt->sax;
        startElement_ = sax->startElementNs;
        getEntity_ = sax->getEntity;
        sax->startElementNs = &ParseGuard::StartElement;
        sax->getEntity = &ParseGuard::GetEntity;
        ctxt->_private = this;
    }
    ParseGuard(const ParseGuard&) = delete;
    ParseGuard& operator=(const ParseGuard&) = delete;

    ErrorCapture::First error;

private:
    static ParseGuard& Of(void* ctx) {
        return *static_cast<ParseGuard*>(static_cast<xmlParserCtxtPtr>(ctx)->_private);
    }
    void Stop(std::string message) {
        if (!error.have) {
            error.have = true;
            error.code = XML_ERR_INTERNAL_ERROR;
            error.line = xmlSAX2GetLineNumber(ctxt_);
            error.column = xmlSAX2GetColumnNumber(ctxt_);
            error.message = std::move(message);
        }
        xmlStopParser(ctxt_);
    }
    static void StartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* URI,
                             int nbNamespaces, const xmlChar** namespaces, int nbAttributes, int nbDefaulted,
                             const xmlChar** attributes) {
        ParseGuard& g = Of(ctx);
        if (g.error.have) return;
        // The elements open around this one.
        if (g.ctxt_->nodeNr >= kMaxDepth) {
            g.Stop("The elements are nested more than " + std::to_string(kMaxDepth) + " deep.");
            return;
        }
        g.startElement_(ctx, localname, prefix, URI, nbNamespaces, namespaces, nbAttributes, nbDefaulted,
                        attributes);
    }
    // Each reference the parser resolves costs what resolving it may make: in the document's body the whole
    // text its entity expands to (a reference kept in the tree is expanded whenever its text is asked for);
    // in the DTD, where references are looked up in declarations and expanded one level at a time (the first
    // use of an entity in a default value), the entity's own text without its references.
    static xmlEntityPtr GetEntity(void* ctx, const xmlChar* name) {
        ParseGuard& g = Of(ctx);
        if (g.error.have) return nullptr;
        xmlEntityPtr entity = g.getEntity_(ctx, name);
        if (!entity) return nullptr;
        const Size size = g.SizeOf(entity, 0);
        g.expanded_ += g.ctxt_->inSubset == 0 ? size.expanded : size.own;
        if (g.expanded_ > g.entityBudget_) {
            g.Stop("The entity references of the document expand to more than " +
                   std::to_string(g.entityBudget_) + " bytes.");
            return nullptr;
        }
        return entity;
    }
    struct Size {
        std::uint64_t own = 0;      // the entity's text outside its references
        std::uint64_t expanded = 0; // with its references expanded, bounded just past the budget
    };
    Size SizeOf(xmlEntityPtr entity, int depth) {
        if (entity->etype == XML_INTERNAL_PREDEFINED_ENTITY) return {1, 1};
        const auto known = sizes_.find(entity);
        if (known != sizes_.end()) return known->second;
        const xmlChar* text = entity->content;
        if (!text || depth > 64) return {};
        sizes_[entity] = Size{}; // a reference loop counts once
        Size size;
        for (const xmlChar* p = text; *p;) {
            const xmlChar* end = p[0] == '&' && p[1] != '#' ? xmlStrchr(p + 1, ';') : nullptr;
            xmlEntityPtr inner = nullptr;
            if (end) {
                const std::string name(reinterpret_cast<const char*>(p + 1),
                                       static_cast<std::size_t>(end - p - 1));
                inner = xmlGetDocEntity(ctxt_->myDoc, X(name));
            }
            if (!inner) {
                ++size.own;
                ++size.expanded;
                ++p;
                continue;
            }
            size.expanded = std::min(size.expanded + SizeOf(inner, depth + 1).expanded, entityBudget_ + 1);
            p = end + 1;
        }
        sizes_[entity] = size;
        return size;
    }

    xmlParserCtxtPtr ctxt_;
    std::uint64_t entityBudget_;
    std::uint64_t expanded_ = 0;
    std::unordered_map<xmlEntityPtr, Size> sizes_;
    startElementNsSAX2Func startElement_;
    getEntitySAXFunc getEntity_;
};

// The parser compares each attribute of an element with all before it and appends each to the end of the
// element's list, so an element of very many attributes costs their square. Attributes other than
// namespace declarations are capped per element.
constexpr long kMaxAttributesPerElement = 10000;

// Finds a start tag of more attributes than the cap in text of an ASCII-based encoding, skipping comments,
// CDATA sections, processing instructions and declarations. An attribute is counted at its "=" outside quoted
// values. A start tag ends before the next "<" (none may stand in its values), and each attribute takes at
// least four bytes: only a tag longer than four bytes per allowed attribute is scanned. Lines are counted
// only for the tag found.
bool FindCrowdedElement(const std::string& bytes, ErrorCapture::First& found) {
    const std::size_t n = bytes.size();
    auto past = [&](std::size_t from, const char* end) {
        const std::size_t e = bytes.find(end, from);
        return e == std::string::npos ? n : e + std::strlen(end);
    };
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    // The next "<" from `from`, or the end.
    auto nextOpen = [&](std::size_t from) {
        if (from >= n) return n;
        const void* at = std::memchr(bytes.data() + from, '<', n - from);
        return at ? static_cast<std::size_t>(static_cast<const char*>(at) - bytes.data()) : n;
    };
    // Most of a document's "<" open start and end tags: the character after each decides what it opens.
    for (std::size_t i = nextOpen(0); i < n; i = nextOpen(i)) {
        const char kind = i + 1 < n ? bytes[i + 1] : '\0';
        if (kind == '!' && bytes.compare(i, 4, "<!--") == 0) {
            i = past(i + 4, "-->");
            continue;
        }
        if (kind == '!' && bytes.compare(i, 9, "<![CDATA[") == 0) {
            i = past(i + 9, "]]>");
            continue;
        }
        if (kind == '?') {
            i = past(i + 2, "?>");
            continue;
        }
        if (kind == '!' || kind == '/') {
            ++i;
            continue;
        }
        const std::size_t next = nextOpen(i + 1);
        if (next - i <= 4 * static_cast<std::size_t>(kMaxAttributesPerElement)) {
            i = next;
            continue;
        }
        std::size_t nameEnd = i + 1;
        while (nameEnd < n && !space(bytes[nameEnd]) && bytes[nameEnd] != '/' && bytes[nameEnd] != '>')
            ++nameEnd;
        long count = 0;
        std::size_t k = nameEnd;
        for (; k < n && bytes[k] != '>'; ++k) {
            if (bytes[k] == '"' || bytes[k] == '\'') {
                k = std::min(bytes.find(bytes[k], k + 1), n - 1);
                continue;
            }
            if (bytes[k] != '=') continue;
            std::size_t nameStart = k;
            while (nameStart > nameEnd && space(bytes[nameStart - 1]))
                --nameStart;
            while (nameStart > nameEnd && !space(bytes[nameStart - 1]))
                --nameStart;
            if (bytes.compare(nameStart, 5, "xmlns") == 0 || ++count <= kMaxAttributesPerElement) continue;
            const std::size_t lineEnd = bytes.rfind('\n', i);
            const std::size_t lineStart = lineEnd == std::string::npos ? 0 : lineEnd + 1;
            found.have = true;
            found.code = XML_ERR_INTERNAL_ERROR; // as the library reports its own limits
            found.line = 1 + static_cast<int>(std::count(
                                 bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(i), '\n'));
            found.column = static_cast<int>(i - lineStart + 1);
            found.message = "The element '" +
                            bytes.substr(i + 1, std::min<std::size_t>(nameEnd - i - 1, 100)) +
                            "' has more than " + std::to_string(kMaxAttributesPerElement) + " attributes.";
            return true;
        }
        i = k;
    }
    return false;
}

// Parses `bytes` into a new libxml2 document of `state`; null with `state.error` set on failure.
xmlDocPtr ParseBytes(DocState& state, const std::string& bytes, const std::string& url, bool fromText,
                     const Progress& progress) {
    ErrorCapture capture;
    // The names go into the thread's shared dictionary (see ShareDictionary).
    int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_HUGE;
    // Resolving externals loads the external DTD and the external entities' content; libxml2 reads that
    // content only while validating, so validity is then checked but counts only when asked for.
    if (state.resolve || state.validate) options |= XML_PARSE_DTDLOAD | XML_PARSE_DTDVALID;
    if (fromText) options |= XML_PARSE_IGNORE_ENC;

    ErrorCapture::First refused;
    if (TooLarge(bytes.size(), refused) || FindCrowdedElement(bytes, refused)) {
        state.error = MakeParseError(refused, bytes, url);
        return nullptr;
    }
    const std::size_t first = std::min<std::size_t>(bytes.size(), 4);
    xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(nullptr, nullptr, bytes.data(), static_cast<int>(first),
                                                    url.empty() ? nullptr : url.c_str());
    if (!ctxt) Fail(kOutOfMemory, u"Out of memory.");
    xmlCtxtUseOptions(ctxt, options);
    ShareDictionary(ctxt);
    ParseGuard guard(ctxt, bytes.size());
    if (fromText) xmlSwitchEncoding(ctxt, XML_CHAR_ENCODING_UTF8);
    std::size_t done = first;
    while (done < bytes.size()) {
        const std::size_t n = std::min(kChunk, bytes.size() - done);
        xmlParseChunk(ctxt, bytes.data() + done, static_cast<int>(n), 0);
        done += n;
        if (ctxt->disableSAX && !ctxt->wellFormed) break;
        if (progress) progress(done, bytes.size());
    }
    xmlParseChunk(ctxt, nullptr, 0, 1);

    xmlDocPtr doc = ctxt->myDoc;
    // A parser that stopped early (a limit crossed, memory refused) can leave the document marked well formed
    // with the rest of the file missing: any fatal error fails the load.
    bool ok = doc && ctxt->wellFormed && !ctxt->disableSAX && !guard.error.have && !capture.fatal.have;
    const bool hasDtd = doc && (doc->intSubset || doc->extSubset);
    const bool invalid = ok && state.validate && hasDtd && !ctxt->valid;
    ErrorCapture::First reported = guard.error.have ? guard.error
                                   : invalid        ? capture.any
                                                    : capture.wellFormed;
    if (invalid || !ok) {
        ok = false;
        if (!reported.have) {
            reported.code = XML_ERR_DOCUMENT_EMPTY;
            reported.message = bytes.empty() ? "The document is empty." : "The document is not well-formed.";
        }
        state.error = MakeParseError(reported, bytes, url);
        if (doc) xmlFreeDoc(doc);
        ctxt->myDoc = nullptr;
        xmlFreeParserCtxt(ctxt);
        ReleaseUnusedDictionary();
        return nullptr;
    }
    xmlFreeParserCtxt(ctxt);
    ShareDictionary(doc);
    if (auto data = DeclarationData(bytes)) {
        xmlNodePtr decl = xmlNewDocPI(doc, BAD_CAST "xml", X(*data));
        if (decl) LinkFirst(reinterpret_cast<xmlNodePtr>(doc), decl);
    }
    return doc;
}

void Install(DocState& state, xmlDocPtr doc) {
    doc->_private = &state;
    state.retired.push_back(state.doc);
    state.doc = doc;
    if (state.docRec) state.docRec->ptr = doc;
    state.error = ParseError{};
}

// An empty current tree after a failed load.
void InstallEmpty(DocState& state) {
    ParseError error = state.error;
    Install(state, state.NewDoc());
    state.error = error;
}

} // namespace

// ---- Error ----

Error::Error(HResult code, std::u16string description)
    : code_(code), description_(std::move(description)), narrow_(U8(description_)) {}

// ---- Access: the internals every class shares ----

struct Access {
    static Node Make(DocState& s, void* p, unsigned char kind) {
        return p ? Node(RecFor(s, p, kind)) : Node();
    }
    static NodeRec& Rec(const Node& n) {
        if (!n.rec_) Fail(kPointer, u"Invalid pointer.");
        if (!n.rec_->ptr) Fail(kPointer, u"The node no longer exists.");
        return *n.rec_;
    }
    static xmlNodePtr NodeOf(const Node& n) {
        NodeRec& r = Rec(n);
        if (r.kind != kNodeKind)
            Fail(kFail, u"This operation can not be performed on a namespace declaration.");
        return static_cast<xmlNodePtr>(r.ptr);
    }
    static xmlNodePtr ElementOf(const Node& n) {
        xmlNodePtr e = NodeOf(n);
        if (e->type != XML_ELEMENT_NODE)
            Fail(kFail, u"This operation can not be performed with a Node of type " +
                            TypeWord(TypeOfNode(e)) + u".");
        return e;
    }
    static DocState& StateOfNode(const Node& n) { return *Rec(n).doc; }
    static void Fill(NodeList& list, DocState& s) { list.doc_ = s.shared_from_this(); }
    static void Reserve(NodeList& list, std::size_t count) { list.items_.reserve(count); }
    static void Push(NodeList& list, void* p, unsigned char kind) { list.items_.push_back({p, kind}); }
    static Document MakeDocument(DocState& s) { return Document(RecFor(s, s.doc, kNodeKind)); }
    static DocState& DocStateOf(const Document& d) { return *Rec(d).doc; }
};

namespace {

void CheckInsert(xmlNodePtr parent, xmlNodePtr child, xmlNodePtr replacing) {
    const int ptype = TypeOfNode(parent);
    const int ctype = TypeOfNode(child);
    if (ptype != NODE_ELEMENT && ptype != NODE_DOCUMENT && ptype != NODE_DOCUMENT_FRAGMENT)
        Fail(kFail, u"This operation can not be performed with a Node of type " + TypeWord(ptype) + u".");
    switch (ctype) {
    case NODE_ELEMENT:
    case NODE_TEXT:
    case NODE_CDATA_SECTION:
    case NODE_ENTITY_REFERENCE:
    case NODE_PROCESSING_INSTRUCTION:
    case NODE_COMMENT:
        break;
    default:
        Fail(kFail, u"Insert of a Node of type " + TypeWord(ctype) + u" is not allowed here.");
    }
    for (xmlNodePtr a = parent; a; a = a->parent)
        if (a == child) Fail(kFail, u"A node can not be inserted under itself or one of its descendants.");
    if (ptype == NODE_DOCUMENT) {
        if (ctype == NODE_TEXT || ctype == NODE_CDATA_SECTION || ctype == NODE_ENTITY_REFERENCE)
            Fail(kFail, u"Text is not allowed at the top level of a document.");
        if (ctype == NODE_ELEMENT)
            for (xmlNodePtr c = parent->children; c; c = c->next)
                if (c->type == XML_ELEMENT_NODE && c != replacing && c != child)
                    Fail(kFail, u"Only one top level element is allowed in an XML document.");
    }
}

} // namespace

// ---- Node ----

Node::Node(NodeRec* rec) : rec_(rec) {}
Node::Node(const Node& other) : rec_(other.rec_) {
    if (rec_) ++rec_->refs;
}
Node::Node(Node&& other) noexcept : rec_(other.rec_) {
    other.rec_ = nullptr;
}
Node& Node::operator=(const Node& other) {
    if (other.rec_) ++other.rec_->refs;
    ReleaseRec(rec_);
    rec_ = other.rec_;
    return *this;
}
Node& Node::operator=(Node&& other) noexcept {
    if (this != &other) {
        ReleaseRec(rec_);
        rec_ = other.rec_;
        other.rec_ = nullptr;
    }
    return *this;
}
Node::~Node() {
    ReleaseRec(rec_);
}

bool Node::operator==(const Node& other) const {
    if (!rec_ || !other.rec_) return rec_ == other.rec_;
    return rec_->ptr == other.rec_->ptr;
}

int Node::nodeType() const {
    NodeRec& r = Access::Rec(*this);
    return r.kind == kNsKind ? NODE_ATTRIBUTE : TypeOfNode(static_cast<xmlNodePtr>(r.ptr));
}

std::u16string Node::nodeName() const {
    NodeRec& r = Access::Rec(*this);
    if (r.kind == kNsKind) return U16(NsAttrName(static_cast<xmlNsPtr>(r.ptr)));
    xmlNodePtr n = static_cast<xmlNodePtr>(r.ptr);
    switch (n->type) {
    case XML_ELEMENT_NODE:
        // Asked of every element as a large document's tree is shown: converted without a narrow copy.
        if (n->ns && n->ns->prefix && *n->ns->prefix) return U16(n->ns->prefix) + u':' + U16(n->name);
        return U16(n->name);
    case XML_ATTRIBUTE_NODE:
        return U16(AttrQName(reinterpret_cast<xmlAttrPtr>(n)));
    case XML_TEXT_NODE:
        return u"#text";
    case XML_CDATA_SECTION_NODE:
        return u"#cdata-section";
    case XML_COMMENT_NODE:
        return u"#comment";
    case XML_DOCUMENT_NODE:
        return u"#document";
    case XML_DOCUMENT_FRAG_NODE:
        return u"#document-fragment";
    default:
        return U16(n->name);
    }
}

std::optional<std::u16string> Node::nodeValue() const {
    NodeRec& r = Access::Rec(*this);
    if (r.kind == kNsKind) return U16(static_cast<xmlNsPtr>(r.ptr)->href);
    xmlNodePtr n = static_cast<xmlNodePtr>(r.ptr);
    if (IsCharacterNode(n)) return U16(n->content);
    if (n->type == XML_ATTRIBUTE_NODE) return U16(RawContent(n));
    return std::nullopt;
}

void Node::setNodeValue(std::u16string_view value) {
    NodeRec& r = Access::Rec(*this);
    const std::string v = U8(value);
    if (r.kind == kNsKind) {
        SetHref(static_cast<xmlNsPtr>(r.ptr), v);
        return;
    }
    xmlNodePtr n = static_cast<xmlNodePtr>(r.ptr);
    if (IsCharacterNode(n))
        SetContent(n, v);
    else if (n->type == XML_ATTRIBUTE_NODE)
        ReplaceChildrenWithText(n, v);
    else
        Fail(kFail,
             u"This operation can not be performed with a Node of type " + TypeWord(TypeOfNode(n)) + u".");
}

Node Node::parentNode() const {
    NodeRec& r = Access::Rec(*this);
    if (r.kind == kNsKind) return Node();
    xmlNodePtr n = static_cast<xmlNodePtr>(r.ptr);
    if (n->type == XML_ATTRIBUTE_NODE || !n->parent) return Node();
    return Access::Make(*r.doc, n->parent, kNodeKind);
}

namespace {

// The children the object model shows: a document type shows its entities, an entity reference nothing.
bool ShowsChildren(xmlNodePtr n) {
    switch (n->type) {
    case XML_ELEMENT_NODE:
    case XML_DOCUMENT_NODE:
    case XML_DOCUMENT_FRAG_NODE:
    case XML_ATTRIBUTE_NODE:
    case XML_DTD_NODE:
        return true;
    default:
        return false;
    }
}

bool ShownChild(xmlNodePtr parent, xmlNodePtr c) {
    return parent->type != XML_DTD_NODE || c->type == XML_ENTITY_DECL;
}

} // namespace

NodeList Node::childNodes() const {
    NodeRec& r = Access::Rec(*this);
    NodeList list;
    Access::Fill(list, *r.doc);
    if (r.kind == kNsKind) return list;
    xmlNodePtr n = static_cast<xmlNodePtr>(r.ptr);
    if (!ShowsChildren(n)) return list;
    // Counted first: the lists of a large document's nodes are made once each, as its tree is shown.
    std::size_t count = 0;
    for (xmlNodePtr c = n->children; c; c = c->next)
        count += ShownChild(n, c) ? 1 : 0;
    Access::Reserve(list, count);
    for (xmlNodePtr c = n->children; c; c = c->next)
        if (ShownChild(n, c)) Access::Push(list, c, kNodeKind);
    return list;
}

namespace {

bool OfTypes(xmlNodePtr n, std::uint32_t types) {
    return (types >> TypeOfNode(n)) & 1u;
}

// The first (or last) child that the object model shows and whose type is one of `types`.
Node EndChild(const Node& node, bool first, std::uint32_t types) {
    NodeRec& r = Access::Rec(node);
    if (r.kind == kNsKind) return Node();
    xmlNodePtr n = static_cast<xmlNodePtr>(r.ptr);
    if (!ShowsChildren(n)) return Node();
    xmlNodePtr c = first ? n->children : n->last;
    while (c && (!ShownChild(n, c) || !OfTypes(c, types)))
        c = first ? c->next : c->prev;
    return Access::Make(*r.doc, c, kNodeKind);
}

// The next sibling that the object model shows and whose type is one of `types`.
Node NextSibling(const Node& node, std::uint32_t types) {
    NodeRec& r = Access::Rec(node);
    if (r.kind == kNsKind) return Node();
    xmlNodePtr n = static_cast<xmlNodePtr>(r.ptr);
    if (n->type == XML_ATTRIBUTE_NODE) return Node();
    xmlNodePtr s = n->next;
    while (s && ((n->parent && !ShownChild(n->parent, s)) || !OfTypes(s, types)))
        s = s->next;
    return Access::Make(*r.doc, s, kNodeKind);
}

constexpr std::uint32_t kAnyType = ~0u;

} // namespace

Node Node::firstChild() const {
    return EndChild(*this, true, kAnyType);
}

Node Node::lastChild() const {
    return EndChild(*this, false, kAnyType);
}

Node Node::firstChildOfTypes(std::uint32_t types) const {
    return EndChild(*this, true, types);
}

Node Node::nextSiblingOfTypes(std::uint32_t types) const {
    return NextSibling(*this, types);
}

Node Node::nextSibling() const {
    return NextSibling(*this, kAnyType);
}

NamedNodeMap Node::attributes() const {
    NodeRec& r = Access::Rec(*this);
    NamedNodeMap map;
    Access::Fill(map, *r.doc);
    if (r.kind == kNsKind) return map;
    xmlNodePtr n = static_cast<xmlNodePtr>(r.ptr);
    if (n->type != XML_ELEMENT_NODE) return map;
    for (xmlNsPtr ns = n->nsDef; ns; ns = ns->next)
        Access::Push(map, ns, kNsKind);
    for (xmlAttrPtr a = n->properties; a; a = a->next)
        Access::Push(map, a, kNodeKind);
    return map;
}

Node Node::appendChild(const Node& child) {
    xmlNodePtr parent = Access::NodeOf(*this);
    DocState& state = Access::StateOfNode(*this);
    xmlNodePtr c = Access::NodeOf(child);
    if (c->type == XML_DOCUMENT_FRAG_NODE) {
        // A fragment gives its children.
        for (xmlNodePtr k = c->children; k; k = k->next)
            CheckInsert(parent, k, nullptr);
        while (c->children) {
            xmlNodePtr k = c->children;
            Detach(k, state);
            state.Adopted(k);
            LinkLast(parent, k);
        }
        return child;
    }
    CheckInsert(parent, c, nullptr);
    Detach(c, state);
    state.Adopted(c);
    LinkLast(parent, c);
    return child;
}

Node Node::removeChild(const Node& child) {
    xmlNodePtr parent = Access::NodeOf(*this);
    xmlNodePtr c = Access::NodeOf(child);
    if (c->parent != parent || c->type == XML_ATTRIBUTE_NODE)
        Fail(kInvalidArg, u"The node to remove is not a child of this node.");
    UnlinkToOrphan(c);
    return child;
}

Node Node::replaceChild(const Node& newChild, const Node& oldChild) {
    xmlNodePtr parent = Access::NodeOf(*this);
    DocState& state = Access::StateOfNode(*this);
    xmlNodePtr o = Access::NodeOf(oldChild);
    xmlNodePtr n = Access::NodeOf(newChild);
    if (o->parent != parent || o->type == XML_ATTRIBUTE_NODE)
        Fail(kInvalidArg, u"The node to replace is not a child of this node.");
    if (n == o) return oldChild;
    if (n->type == XML_DOCUMENT_FRAG_NODE) Fail(kNotImplemented, u"A fragment can not replace a node.");
    CheckInsert(parent, n, o);
    Detach(n, state);
    state.Adopted(n);
    LinkBefore(o, n);
    UnlinkToOrphan(o);
    return oldChild;
}

Node Node::cloneNode(bool deep) const {
    NodeRec& r = Access::Rec(*this);
    DocState& state = *r.doc;
    if (r.kind == kNsKind) {
        auto* ns = static_cast<xmlNsPtr>(r.ptr);
        xmlNsPtr copy = xmlNewNs(nullptr, ns->href, ns->prefix);
        if (!copy) Fail(kOutOfMemory, u"Out of memory.");
        copy->context = state.doc;
        state.Orphan(copy, kNsKind);
        return Access::Make(state, copy, kNsKind);
    }
    xmlNodePtr n = static_cast<xmlNodePtr>(r.ptr);
    xmlNodePtr copy = nullptr;
    switch (n->type) {
    case XML_ATTRIBUTE_NODE: {
        auto* a = reinterpret_cast<xmlAttrPtr>(n);
        // The copy keeps the qualified name as its name; setting it on an element binds the prefix there.
        const std::string qname = AttrQName(a);
        xmlAttrPtr c = xmlNewDocProp(n->doc, X(qname), nullptr);
        if (c) {
            const std::string value = RawContent(n);
            if (!value.empty()) LinkLast(reinterpret_cast<xmlNodePtr>(c), xmlNewDocText(n->doc, X(value)));
        }
        copy = reinterpret_cast<xmlNodePtr>(c);
        break;
    }
    case XML_ELEMENT_NODE:
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
    case XML_ENTITY_REF_NODE:
    case XML_DOCUMENT_FRAG_NODE:
        copy = CopySubtree(n, deep);
        break;
    default:
        Fail(kNotImplemented, u"A Node of type " + TypeWord(TypeOfNode(n)) + u" can not be cloned.");
    }
    if (!copy) Fail(kOutOfMemory, u"Out of memory.");
    StateOf(copy->doc).Orphan(copy, kNodeKind);
    return Access::Make(StateOf(copy->doc), copy, kNodeKind);
}

bool Node::hasChildNodes() const {
    return childNodes().length() > 0;
}

std::u16string Node::text() const {
    NodeRec& r = Access::Rec(*this);
    if (r.kind == kNsKind) return U16(static_cast<xmlNsPtr>(r.ptr)->href);
    xmlNodePtr n = static_cast<xmlNodePtr>(r.ptr);
    if (n->type == XML_DTD_NODE) return {};
    return U16(RawContent(n));
}

void Node::setText(std::u16string_view text) {
    NodeRec& r = Access::Rec(*this);
    if (r.kind == kNsKind) {
        setNodeValue(text);
        return;
    }
    xmlNodePtr n = static_cast<xmlNodePtr>(r.ptr);
    const std::string v = U8(text);
    if (n->type == XML_ELEMENT_NODE || n->type == XML_DOCUMENT_FRAG_NODE || n->type == XML_ATTRIBUTE_NODE)
        ReplaceChildrenWithText(n, v);
    else if (IsCharacterNode(n))
        SetContent(n, v);
    else
        Fail(kFail, u"The text of a Node of type " + TypeWord(TypeOfNode(n)) + u" can not be set.");
}

std::u16string Node::xml() const {
    NodeRec& r = Access::Rec(*this);
    if (r.kind == kNsKind) return NsXml(static_cast<xmlNsPtr>(r.ptr));
    xmlNodePtr n = static_cast<xmlNodePtr>(r.ptr);
    if (n->type == XML_DOCUMENT_NODE) return U16(Serialize(n, "UTF-8"));
    std::string s = Serialize(n, "UTF-8");
    if (n->type == XML_ATTRIBUTE_NODE && !s.empty() && s[0] == ' ') s.erase(0, 1);
    return U16(s);
}

Document Node::ownerDocument() const {
    return Access::MakeDocument(*Access::Rec(*this).doc);
}

std::uintptr_t Node::Address() const {
    return reinterpret_cast<std::uintptr_t>(Access::Rec(*this).ptr);
}

std::optional<std::u16string> Node::getAttribute(std::u16string_view name) const {
    xmlNodePtr e = Access::ElementOf(*this);
    const std::string n = U8(name);
    std::string prefix;
    if (IsNsDeclName(n, prefix)) {
        if (xmlNsPtr ns = FindNsDef(e, prefix)) return U16(ns->href);
        return std::nullopt;
    }
    if (xmlAttrPtr a = FindAttr(e, n)) return U16(RawContent(reinterpret_cast<xmlNodePtr>(a)));
    return std::nullopt;
}

void Node::setAttribute(std::u16string_view name, std::u16string_view value) {
    xmlNodePtr e = Access::ElementOf(*this);
    const std::string n = U8(name);
    const std::string v = U8(value);
    std::string prefix;
    if (IsNsDeclName(n, prefix)) {
        if (prefix == "xml" || prefix == "xmlns")
            Fail(kFail, u"The prefix '" + U16(prefix) + u"' is reserved.");
        if (!prefix.empty()) CheckName(prefix);
        if (xmlNsPtr ns = FindNsDef(e, prefix)) {
            SetHref(ns, v);
            return;
        }
        if (v.empty() && !prefix.empty())
            Fail(kFail, u"A namespace prefix can not be bound to an empty name.");
        if (!xmlNewNs(e, X(v), prefix.empty() ? nullptr : X(prefix))) Fail(kOutOfMemory, u"Out of memory.");
        return;
    }
    CheckName(n);
    if (xmlAttrPtr a = FindAttr(e, n)) {
        ReplaceChildrenWithText(reinterpret_cast<xmlNodePtr>(a), v);
        return;
    }
    xmlAttrPtr made = nullptr;
    const std::size_t colon = n.find(':');
    if (colon != std::string::npos) {
        const std::string p = n.substr(0, colon), local = n.substr(colon + 1);
        if (xmlNsPtr ns = xmlSearchNs(e->doc, e, X(p))) made = xmlNewNsProp(e, ns, X(local), X(v));
    }
    if (!made) made = xmlNewProp(e, X(n), X(v));
    if (!made) Fail(kOutOfMemory, u"Out of memory.");
}

Node Node::setAttributeNode(const Node& attribute) {
    xmlNodePtr e = Access::ElementOf(*this);
    DocState& state = Access::StateOfNode(*this);
    NodeRec& ar = Access::Rec(attribute);
    if (ar.kind == kNsKind) {
        auto* ns = static_cast<xmlNsPtr>(ar.ptr);
        for (xmlNsPtr d = e->nsDef; d; d = d->next)
            if (d == ns) return Node();
        if (!ar.doc->orphans.count(ns)) Fail(kFail, u"The attribute node belongs to another element.");
        const std::string prefix = ns->prefix ? FromX(ns->prefix) : std::string();
        Node replaced;
        if (xmlNsPtr old = FindNsDef(e, prefix)) {
            // Keep the old declaration's href on it for the caller and take the new one's.
            replaced = old->_private ? Access::Make(state, old, kNsKind) : Node();
            xmlFree(const_cast<xmlChar*>(old->href));
            old->href = xmlStrdup(ns->href);
            return replaced;
        }
        ar.doc->orphans.erase(ns);
        ns->next = nullptr;
        if (!e->nsDef) {
            e->nsDef = ns;
        } else {
            xmlNsPtr last = e->nsDef;
            while (last->next)
                last = last->next;
            last->next = ns;
        }
        ns->context = e->doc;
        if (&*ar.doc != &state) ar.doc = state.shared_from_this();
        return Node();
    }
    xmlNodePtr a = static_cast<xmlNodePtr>(ar.ptr);
    if (a->type != XML_ATTRIBUTE_NODE) Fail(kInvalidArg, u"The node is not an attribute.");
    if (a->parent == e) return Node();
    if (a->parent) Fail(kFail, u"The attribute node belongs to another element.");
    Detach(a, state);
    state.Adopted(a);
    auto* attr = reinterpret_cast<xmlAttrPtr>(a);
    // A copied attribute carries its qualified name; bind its prefix in this element's scope.
    if (!attr->ns) {
        const std::string qname = FromX(attr->name);
        const std::size_t colon = qname.find(':');
        if (colon != std::string::npos) {
            if (xmlNsPtr ns = xmlSearchNs(e->doc, e, X(qname.substr(0, colon)))) {
                xmlNodeSetName(a, X(qname.substr(colon + 1)));
                attr->ns = ns;
            }
        }
    }
    Node replaced;
    if (xmlAttrPtr old = FindAttr(e, AttrQName(attr))) {
        replaced = Access::Make(state, old, kNodeKind);
        UnlinkToOrphan(reinterpret_cast<xmlNodePtr>(old));
    }
    LinkAttr(e, attr);
    return replaced;
}

Node Node::removeAttributeNode(const Node& attribute) {
    xmlNodePtr e = Access::ElementOf(*this);
    DocState& state = Access::StateOfNode(*this);
    NodeRec& ar = Access::Rec(attribute);
    if (ar.kind == kNsKind) {
        auto* ns = static_cast<xmlNsPtr>(ar.ptr);
        xmlNsPtr* link = &e->nsDef;
        while (*link && *link != ns)
            link = &(*link)->next;
        if (!*link) Fail(kInvalidArg, u"The attribute is not an attribute of this element.");
        *link = ns->next;
        ns->next = nullptr;
        ns->context = e->doc;
        state.Orphan(ns, kNsKind);
        // Names bound to a removed default namespace lose it; bound prefixes are declared again where used.
        if (!ns->prefix) {
            std::vector<xmlNodePtr> stack{e};
            while (!stack.empty()) {
                xmlNodePtr n = stack.back();
                stack.pop_back();
                if (n->type != XML_ELEMENT_NODE) continue;
                if (n->ns == ns) n->ns = nullptr;
                for (xmlNodePtr c = n->children; c; c = c->next)
                    stack.push_back(c);
            }
        }
        return attribute;
    }
    xmlNodePtr a = static_cast<xmlNodePtr>(ar.ptr);
    if (a->type != XML_ATTRIBUTE_NODE || a->parent != e)
        Fail(kInvalidArg, u"The attribute is not an attribute of this element.");
    UnlinkToOrphan(a);
    return attribute;
}

// ---- Lists ----

NodeList::NodeList() = default;
NodeList::~NodeList() = default;
NodeList::NodeList(const NodeList&) = default;
NodeList& NodeList::operator=(const NodeList&) = default;

Node NodeList::item(long index) const {
    if (index < 0 || index >= length() || !doc_) return Node();
    const Item& item = items_[static_cast<std::size_t>(index)];
    return Access::Make(*doc_, item.ptr, item.kind);
}

int NodeList::typeOf(long index) const {
    if (index < 0 || index >= length()) return 0;
    const std::size_t i = static_cast<std::size_t>(index);
    return items_[i].kind == kNsKind ? NODE_ATTRIBUTE : TypeOfNode(static_cast<xmlNodePtr>(items_[i].ptr));
}

Node NodeList::nextNode() {
    return next_ < length() ? item(next_++) : Node();
}

Node NamedNodeMap::getNamedItem(std::u16string_view name) const {
    for (long i = 0; i < length(); ++i) {
        Node n = item(i);
        if (n.nodeName() == name) return n;
    }
    return Node();
}

// ---- Document ----

Document Document::Create() {
    EnsureInit();
    auto state = std::make_shared<DocState>();
    return Access::MakeDocument(*state);
}

bool Document::validateOnParse() const {
    return Access::DocStateOf(*this).validate;
}
void Document::setValidateOnParse(bool on) {
    Access::DocStateOf(*this).validate = on;
}
bool Document::resolveExternals() const {
    return Access::DocStateOf(*this).resolve;
}
void Document::setResolveExternals(bool on) {
    Access::DocStateOf(*this).resolve = on;
}

bool Document::load(std::u16string_view path, const Progress& progress) {
    DocState& state = Access::DocStateOf(*this);
    const std::string native = fs::ToNativePath(path);
    fs::File file;
    std::string bytes;
    int err = fs::OpenFile(path, fs::Access::Read, fs::Disposition::OpenExisting, file);
    std::uint64_t size = 0;
    if (!err) err = file.Size(size);
    ErrorCapture::First refused;
    if (!err && TooLarge(size, refused)) {
        state.error = MakeParseError(refused, {}, native);
        InstallEmpty(state);
        return false;
    }
    if (!err) {
        bytes.resize(static_cast<std::size_t>(size));
        std::size_t got = 0;
        err = file.Read(bytes.data(), bytes.size(), got);
        bytes.resize(got);
    }
    if (err) {
        state.error = ParseError{};
        state.error.errorCode = 0x80070000u | static_cast<std::uint32_t>(err & 0xFFFF);
        state.error.reason = SystemErrorMessage(err).value_or(u"The file could not be read.");
        state.error.url = U16(native);
        InstallEmpty(state);
        return false;
    }
    if (xmlDocPtr doc = ParseBytes(state, bytes, native, false, progress)) {
        Install(state, doc);
        return true;
    }
    InstallEmpty(state);
    return false;
}

bool Document::loadXML(std::u16string_view text) {
    DocState& state = Access::DocStateOf(*this);
    if (!text.empty() && text.front() == 0xFEFF) text.remove_prefix(1);
    if (xmlDocPtr doc = ParseBytes(state, U8(text), {}, true, {})) {
        Install(state, doc);
        return true;
    }
    InstallEmpty(state);
    return false;
}

std::string Document::SaveToBytes() const {
    DocState& state = Access::DocStateOf(*this);
    return Serialize(reinterpret_cast<xmlNodePtr>(state.doc), EncodingOf(state.doc));
}

void Document::save(std::u16string_view path) const {
    const std::string bytes = SaveToBytes();
    fs::File file;
    std::u16string temp, target;
    int err = fs::CreateReplacementFile(path, file, temp, target);
    if (!err) err = file.Write(bytes.data(), bytes.size());
    if (!err) err = file.Sync();
    const int closeErr = file.IsOpen() ? file.Close() : 0;
    if (!err) err = closeErr;
    if (!err) err = fs::MoveFile(temp, target, true);
    if (err) {
        if (!temp.empty()) fs::DeleteFile(temp);
        throw Error(static_cast<HResult>(0x80070000u | static_cast<std::uint32_t>(err & 0xFFFF)),
                    SystemErrorMessage(err).value_or(u"The file could not be written."));
    }
}

ParseError Document::parseError() const {
    return Access::DocStateOf(*this).error;
}

Node Document::documentElement() const {
    DocState& state = Access::DocStateOf(*this);
    return Access::Make(state, xmlDocGetRootElement(state.doc), kNodeKind);
}

namespace {

Node Orphaned(DocState& state, xmlNodePtr n) {
    if (!n) Fail(kOutOfMemory, u"Out of memory.");
    state.Orphan(n, kNodeKind);
    return Access::Make(state, n, kNodeKind);
}

} // namespace

Node Document::createElement(std::u16string_view name) {
    return createNode(NODE_ELEMENT, name, {});
}

Node Document::createDocumentFragment() {
    DocState& state = Access::DocStateOf(*this);
    return Orphaned(state, xmlNewDocFragment(state.doc));
}

Node Document::createTextNode(std::u16string_view text) {
    DocState& state = Access::DocStateOf(*this);
    const std::string v = U8(text);
    return Orphaned(state, xmlNewDocTextLen(state.doc, X(v), static_cast<int>(v.size())));
}

Node Document::createComment(std::u16string_view text) {
    DocState& state = Access::DocStateOf(*this);
    const std::string v = U8(text);
    if (v.find("--") != std::string::npos || (!v.empty() && v.back() == '-'))
        Fail(kFail, u"A comment can not contain \"--\" or end with \"-\".");
    return Orphaned(state, xmlNewDocComment(state.doc, X(v)));
}

Node Document::createCDATASection(std::u16string_view text) {
    DocState& state = Access::DocStateOf(*this);
    const std::string v = U8(text);
    if (v.find("]]>") != std::string::npos) Fail(kFail, u"A CDATA section can not contain \"]]>\".");
    return Orphaned(state, xmlNewCDataBlock(state.doc, X(v), static_cast<int>(v.size())));
}

Node Document::createProcessingInstruction(std::u16string_view target, std::u16string_view data) {
    DocState& state = Access::DocStateOf(*this);
    const std::string t = U8(target), d = U8(data);
    if (t.empty() || xmlValidateNCName(X(t), 0) != 0)
        Fail(kFail, u"The name '" + U16(t) + u"' is not a valid processing instruction target.");
    if (d.find("?>") != std::string::npos) Fail(kFail, u"A processing instruction can not contain \"?>\".");
    return Orphaned(state, xmlNewDocPI(state.doc, X(t), X(d)));
}

Node Document::createAttribute(std::u16string_view name) {
    return createNode(NODE_ATTRIBUTE, name, {});
}

Node Document::createEntityReference(std::u16string_view name) {
    DocState& state = Access::DocStateOf(*this);
    const std::string n = U8(name);
    if (n.empty() || xmlValidateNCName(X(n), 0) != 0)
        Fail(kFail, u"The name '" + U16(n) + u"' is not a valid entity name.");
    return Orphaned(state, xmlNewReference(state.doc, X("&" + n + ";")));
}

Node Document::createNode(int type, std::u16string_view name, std::u16string_view namespaceURI) {
    DocState& state = Access::DocStateOf(*this);
    const std::string n = U8(name), uri = U8(namespaceURI);
    switch (type) {
    case NODE_ELEMENT: {
        CheckName(n);
        const std::size_t colon = n.find(':');
        std::string prefix = colon == std::string::npos ? std::string() : n.substr(0, colon);
        std::string local = colon == std::string::npos ? n : n.substr(colon + 1);
        xmlNodePtr e = xmlNewDocNode(state.doc, nullptr, X(uri.empty() ? n : local), nullptr);
        if (e && !uri.empty()) {
            xmlNsPtr ns = xmlNewNs(e, X(uri), prefix.empty() ? nullptr : X(prefix));
            if (!ns) {
                xmlFreeNode(e);
                Fail(kFail, u"The namespace prefix '" + U16(prefix) + u"' can not be declared.");
            }
            xmlSetNs(e, ns);
        }
        return Orphaned(state, e);
    }
    case NODE_ATTRIBUTE: {
        CheckName(n);
        return Orphaned(state, reinterpret_cast<xmlNodePtr>(xmlNewDocProp(state.doc, X(n), nullptr)));
    }
    case NODE_TEXT:
        return createTextNode(name);
    case NODE_CDATA_SECTION:
        return createCDATASection(name);
    case NODE_ENTITY_REFERENCE:
        return createEntityReference(name);
    case NODE_PROCESSING_INSTRUCTION:
        return createProcessingInstruction(name, {});
    case NODE_COMMENT:
        return createComment(name);
    case NODE_DOCUMENT_FRAGMENT:
        return createDocumentFragment();
    default:
        Fail(kInvalidArg, u"A Node of type " + TypeWord(type) + u" can not be created.");
    }
}

// ---- Helpers ----

std::optional<std::u16string> PseudoAttribute(std::u16string_view data, std::u16string_view name) {
    const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    std::size_t pos = 0;
    while (pos < data.size()) {
        const std::size_t at = data.find(name, pos);
        if (at == std::u16string_view::npos) return std::nullopt;
        pos = at + name.size();
        const bool startOk = at == 0 || blank(data[at - 1]);
        std::size_t i = pos;
        while (i < data.size() && blank(data[i]))
            ++i;
        if (!startOk || i >= data.size() || data[i] != u'=') continue;
        ++i;
        while (i < data.size() && blank(data[i]))
            ++i;
        if (i >= data.size() || (data[i] != u'"' && data[i] != u'\'')) continue;
        const char16_t quote = data[i];
        const std::size_t end = data.find(quote, i + 1);
        if (end == std::u16string_view::npos) return std::nullopt;
        return std::u16string(data.substr(i + 1, end - i - 1));
    }
    return std::nullopt;
}

bool EncodeDocumentText(std::u16string_view text, std::string& bytes, std::u16string& error) {
    std::string encoding = "UTF-8";
    {
        std::string head = U8(text.substr(0, 512));
        if (auto data = DeclarationData(head))
            if (auto e = PseudoAttribute(U16(*data), u"encoding")) encoding = U8(*e);
    }
    const std::string utf8 = U8(text);
    EnsureInit();
    ErrorCapture capture;
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding.c_str());
    if (!handler) {
        error = u"The encoding '" + U16(encoding) + u"' is not supported.";
        return false;
    }
    std::string out;
    xmlOutputBufferPtr buf = xmlOutputBufferCreateIO(&WriteToString, &CloseNothing, &out, handler);
    if (!buf) {
        xmlCharEncCloseFunc(handler);
        error = u"Out of memory.";
        return false;
    }
    xmlOutputBufferWrite(buf, static_cast<int>(utf8.size()), utf8.data());
    if (xmlOutputBufferClose(buf) < 0) {
        error = u"The text could not be written in the encoding '" + U16(encoding) + u"'.";
        return false;
    }
    bytes = std::move(out);
    return true;
}

} // namespace compat::xmldom
