#include "model/groups/BioUnit.h"

#include "model/objects/Atom.h"

namespace {

constexpr const char* kResidueTable[kResidueTableSize] = {
    "ALA", "GLY", "LEU", "SER", "VAL", "THR", "LYS", "ASP", "ILE", "ASN", // 0-9
    "GLU", "PRO", "ARG", "PHE", "GLN", "TYR", "HIS", "CYS", "MET", "TRP", // 10-19
    "ASX", "GLX", "PCA", "HYP",                                           // 20-23
    "  A", "  C", "  G", "  T", "  U", " +U", "  I", "1MA", "5MC", "OMC", // 24-33
    "1MG", "2MG", "M2G", "7MG", "OMG", " YG", "H2U", "5MU", "PSU",        // 34-42
    "UNK", "ACE", "FOR", "HOH", "DOD", "SO4", "PO4", "NAD", "COA",        // 43-51
};

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
    return true;
}

} // namespace

std::int32_t GetResidueTypeIndex(std::string_view name) {
    std::string code(name.substr(0, 3));
    if (code.size() < 3) code.insert(0, 3 - code.size(), ' ');
    if (code == "TPO")
        code = "THR";
    else if (code == "SEP")
        code = "SER";
    for (std::int32_t i = 0; i < kResidueTableSize; ++i)
        if (EqualsIgnoringCase(code, kResidueTable[i])) return i;
    return kUnknownResidueType;
}

void StringToUpper(std::string& text) {
    for (char& c : text) c = AsciiUpper(c);
}

Atom* AminoAcidUnit::GetAtom(std::int32_t kind) const {
    switch (kind) {
    case kAtomN: return n;
    case kAtomCA: return ca;
    case kAtomC: return c;
    case kAtomO: return o;
    default: return nullptr;
    }
}

Atom* NucleicAcidUnit::GetAtom(std::int32_t kind) const {
    switch (kind) {
    case kAtomP: return p;
    case kAtomO5: return o5;
    case kAtomC5: return c5;
    case kAtomC4: return c4;
    default: return nullptr;
    }
}
