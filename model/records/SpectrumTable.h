// The model's spectra: each a name and its data in the text form files carry it, in the order they came, and
// the name of the current one. Names are unique; a second spectrum of a name is not taken.
#pragma once

#include <string>
#include <vector>

class SpectrumTable {
public:
    struct Entry {
        std::string name;
        std::string data;
    };

    // False, adding nothing, when a spectrum of that name is there already.
    bool Add(const std::string& name, const std::string& data) {
        for (const Entry& e : entries_)
            if (e.name == name) return false;
        entries_.push_back({name, data});
        return true;
    }
    const std::vector<Entry>& Entries() const { return entries_; }
    const std::string& GetCurrent() const { return current_; }
    void SetCurrent(const std::string& name) { current_ = name; }
    void Clear() {
        entries_.clear();
        current_.clear();
    }

private:
    std::vector<Entry> entries_;
    std::string current_;
};
