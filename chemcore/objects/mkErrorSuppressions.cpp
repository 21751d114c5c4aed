#include "chemcore/objects/mkErrorSuppressions.h"

#include "chemcore/objects/mkErr.h"
#include "chemcore/objects/mkLogger.h"
#include "hvutil/TextUtil.h"

std::string mkErrorSuppressions::Key(const mkErr* chain) {
    if (!chain) return {};
    const mkErr* p = nullptr;
    const mkErr* q = nullptr;
    const mkErr* last = chain;
    for (const mkErr* e = chain; e; e = e->m_next) {
        if (e->m_principal == 1) {
            p = q = e;
            break;
        }
        if (e->m_principal != -1) {
            if (!p) p = e;
            q = e;
        }
        last = e;
        if (e->m_next == e) break;
    }
    if (!p) { // every error demoted: the whole chain
        p = chain;
        q = last;
    }
    if (p->m_code == kmkErrTextOnly || q->m_code == kmkErrTextOnly)
        return q != p ? p->m_template + q->m_template : p->m_template;
    if (p == q) return hv::Int64ToString(p->m_code);
    return hv::Int64ToString(static_cast<std::int64_t>(p->m_code) * 10000 + q->m_code);
}

int mkErrorSuppressions::Find(const std::string& key) const {
    for (const auto& [entryKey, id] : m_entries)
        if (entryKey == key) return id;
    return 0;
}

int mkErrorSuppressions::Lookup(const mkErr* chain) const {
    return Find(Key(chain));
}

int mkErrorSuppressions::Add(const mkErr* chain, bool lookupOnly) {
    // Adding and looking up share one rule, exact equality of keys: a key that only resembles an existing
    // one gets an entry of its own, so a later lookup of it finds it.
    const std::string key = Key(chain);
    if (const int id = Find(key)) return id;
    if (lookupOnly) return 0;
    const std::int32_t id = m_nextId++;
    m_entries.emplace_back(key, id);
    mkCoreLog().Infof("Suppressing error \"%s\"", key.c_str());
    mkCoreLog().flush();
    return id;
}

void mkErrorSuppressions::Reset() {
    m_entries.clear();
    m_nextId = 1;
}
