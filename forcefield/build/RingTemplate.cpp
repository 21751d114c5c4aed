#include "forcefield/build/RingTemplate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <set>

#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/perception/mkCanonicalCode.h"
#include "chemcore/perception/mkCanonicalOrder.h"
#include "chemcore/perception/mkRingInfo.h"
#include "chemcore/stereo/mkStereo.h"
#include "chemcore/stereo/mkStereoCarry.h"
#include "parameters/IqvReader.h"

vrtRingTemplate* gRingTemplates = nullptr;

namespace {

// An index of this size would hold millions of ring systems; a larger file is not one of ours.
constexpr std::uint64_t kLargestIndexFile = std::uint64_t{256} << 20;

// Header: count, version, primary kind (4 bytes each), the secondary kind when the version is above 1, then
// the 2-byte code version.
constexpr std::size_t kShortHeader = 14;
constexpr std::size_t kLongHeader = 18;

void Say(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

std::uint32_t Word(std::string_view bytes, std::size_t at) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}

// The ring systems of a molecule as the converter cuts them: atoms joined through ring bonds, each system's
// atoms in increasing number. Rings joined only by a bond stay apart; rings that share an atom are one.
std::vector<std::vector<int>> RingSystemAtoms(mkMolecule& molecule) {
    mkRingInfo* rings = molecule.GetRingInfo();
    std::set<int> ringBonds;
    for (int r = 0; rings && r < rings->GetRingCount(); ++r)
        for (int b = rings->GetRingBonds(r).Next(-1); b >= 0; b = rings->GetRingBonds(r).Next(b))
            ringBonds.insert(b);
    std::vector<int> system(static_cast<std::size_t>(molecule.GetNA()), -1);
    std::vector<std::vector<int>> neighbours(system.size());
    for (int b : ringBonds) {
        const mkBond* bond = molecule.GetBond(b);
        neighbours[static_cast<std::size_t>(bond->m_iatm1)].push_back(bond->m_iatm2);
        neighbours[static_cast<std::size_t>(bond->m_iatm2)].push_back(bond->m_iatm1);
    }
    std::vector<std::vector<int>> out;
    for (int a = 0; a < molecule.GetNA(); ++a) {
        if (system[static_cast<std::size_t>(a)] >= 0 || neighbours[static_cast<std::size_t>(a)].empty())
            continue;
        const int k = static_cast<int>(out.size());
        std::vector<int> atoms{a};
        system[static_cast<std::size_t>(a)] = k;
        for (std::size_t i = 0; i < atoms.size(); ++i)
            for (int n : neighbours[static_cast<std::size_t>(atoms[i])])
                if (system[static_cast<std::size_t>(n)] < 0) {
                    system[static_cast<std::size_t>(n)] = k;
                    atoms.push_back(n);
                }
        std::sort(atoms.begin(), atoms.end());
        out.push_back(std::move(atoms));
    }
    return out;
}

// The lookup's view of one ring system: its atoms and every bond of each, in bond-number order.
std::vector<RingSystemAtom> DescribeRingSystem(mkMolecule& molecule, const std::vector<int>& atoms) {
    const std::set<int> inside(atoms.begin(), atoms.end());
    std::vector<RingSystemAtom> out;
    for (int a : atoms) {
        RingSystemAtom atom;
        atom.coreAtom = a;
        for (int b = 0; b < molecule.GetNB(); ++b) {
            const mkBond* bond = molecule.GetBond(b);
            if (!bond || (bond->m_iatm1 != a && bond->m_iatm2 != a)) continue;
            RingSystemBond link;
            link.key = b;
            link.coreBond = bond;
            link.atom1 = bond->m_iatm1;
            link.atom2 = bond->m_iatm2;
            link.inside = inside.count(bond->OtherAtom(a)) != 0;
            link.order = bond->m_order;
            atom.bonds.push_back(link);
        }
        out.push_back(std::move(atom));
    }
    return out;
}

// The canonical code's mode word and output directives for ring systems.
constexpr std::int32_t kRingCodeModes = 8;
constexpr std::int32_t kRingCodeDirectives = 7;

} // namespace

vrtRingTemplate::vrtRingTemplate(const std::string& templatesPath, const std::string& indexPath) {
    SetPaths(templatesPath, indexPath);
    LoadIndex();
}

vrtRingTemplate::~vrtRingTemplate() {
    ClearIndex();
    templatesPath_.clear();
    indexPath_.clear();
    workingCode_.clear();
}

void vrtRingTemplate::SetPaths(const std::string& templatesPath, const std::string& indexPath) {
    templatesPath_ = templatesPath;
    indexPath_ = indexPath;
}

void vrtRingTemplate::ClearIndex() {
    primaryKeys_.clear();
    secondaryKeys_.clear();
}

bool vrtRingTemplate::LoadIndex() {
    if (indexPath_.empty()) return false;
    std::string bytes;
    if (!ReadDataFile(indexPath_, kLargestIndexFile, bytes)) {
        ClearIndex();
        if (!toldMissingIndex_) Say("No ring templates: cannot read " + DataFilePathText(indexPath_));
        toldMissingIndex_ = true;
        return false;
    }
    return LoadIndexBytes(bytes, DataFilePathText(indexPath_));
}

bool vrtRingTemplate::LoadIndexBytes(std::string_view bytes, const std::string& name) {
    ClearIndex();
    auto fail = [&](const char* why) {
        ClearIndex();
        Say("  Error: ring template index " + name + ": " + why);
        return false;
    };
    if (bytes.size() < 12) return fail("the file is shorter than its header");
    const std::uint32_t count = Word(bytes, 0);
    const std::uint32_t version = Word(bytes, 4);
    const bool longForm = version > 1;
    const std::size_t header = longForm ? kLongHeader : kShortHeader;
    if (bytes.size() < header) return fail("the file is shorter than its header");
    const auto primaryKind = static_cast<std::int32_t>(Word(bytes, 8));
    const auto secondaryKind = longForm ? static_cast<std::int32_t>(Word(bytes, 12)) : 0;
    if (primaryKind < 1 || primaryKind > 9) return fail("unknown primary hash kind");
    if (secondaryKind < 0 || secondaryKind > 9) return fail("unknown secondary hash kind");
    const std::size_t recordSize = longForm ? 12 : 8;
    // The count comes from the file: it must fit in the bytes that follow the header.
    if (count > (bytes.size() - header) / recordSize)
        return fail("the file is shorter than its record count");

    primaryHashKind_ = primaryKind;
    secondaryHashKind_ = secondaryKind;
    ringCodeVersion_ = static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[header - 2]) |
                                                  (static_cast<unsigned char>(bytes[header - 1]) << 8));
    for (std::size_t i = 0, at = header; i < count; ++i, at += recordSize) {
        const auto primary = static_cast<std::int32_t>(Word(bytes, at));
        const auto offset = static_cast<std::int32_t>(Word(bytes, at + recordSize - 4));
        primaryKeys_.emplace(primary, offset);
        if (longForm) secondaryKeys_.emplace(static_cast<std::int32_t>(Word(bytes, at + 4)), offset);
    }
    if (primaryKeys_.size() == count) return true;
    // Repeated keys: the first offset of each stays and is used.
    Say("  Error: size mismatch! ");
    Say("  in ring template index " + name);
    return false;
}

namespace {

// A stored descriptor is a parity over the ligands' numbers, so a clone that carries its source's value
// into the ring system, where the ring atoms are numbered in block order and the substituents are gone,
// may name the mirror image: a fused centre written first in the line notation came out inverted. Each
// stored value of a ring atom or ring bond is carried as the same configuration, with every substituent
// standing where the ring system's absent ligand (last) stands.
void CarryStoredStereo(mkMolecule& core, const std::vector<RingSystemAtom>& ringSystem,
                       const std::map<int, int>& atomMap, int ringAtoms, mkMolecule& working) {
    const auto stored = [](int value) { return value == 1 || value == 2; };
    std::vector<std::pair<mkAtom*, int>> atoms; // clone, core atom
    for (const RingSystemAtom& atom : ringSystem) {
        const auto it = atomMap.find(atom.coreAtom);
        mkAtom* clone = it == atomMap.end() ? nullptr : working.GetAtom(it->second);
        if (clone && stored(clone->GetNonGSter())) atoms.emplace_back(clone, atom.coreAtom);
    }
    std::vector<mkBond*> bonds;
    for (int j = 0; j < working.GetNB(); ++j)
        if (mkBond* clone = working.GetBond(j); clone && stored(clone->GetNonGSter())) bonds.push_back(clone);
    if (atoms.empty() && bonds.empty()) return;
    mkNumberTable table(static_cast<std::size_t>(core.GetNA()), -1);
    for (const auto& [from, to] : atomMap)
        if (from >= 0 && from < core.GetNA() && to < ringAtoms) table[static_cast<std::size_t>(from)] = to;
    const auto carried = [](int value, int parity) {
        return parity == kmkStereoParityChanged ? 3 - value : value;
    };
    for (const auto& [clone, source] : atoms)
        clone->SetNonGSter(carried(clone->GetNonGSter(), mkAtomParityUnderRenumbering(core, source, table)));
    if (bonds.empty()) return;
    // The core bond each ring-system bond was cloned from, by the clone's ends.
    std::map<const mkBond*, int> coreNumbers;
    for (int k = 0; k < core.GetNB(); ++k)
        coreNumbers.emplace(core.GetBond(k), k);
    std::map<std::pair<int, int>, int> coreBonds;
    for (const RingSystemAtom& atom : ringSystem)
        for (const RingSystemBond& bond : atom.bonds) {
            const auto a = atomMap.find(bond.atom1), b = atomMap.find(bond.atom2);
            const auto number = coreNumbers.find(bond.coreBond);
            if (bond.inside && a != atomMap.end() && b != atomMap.end() && number != coreNumbers.end())
                coreBonds.emplace(std::minmax(a->second, b->second), number->second);
        }
    for (mkBond* clone : bonds) {
        const auto source = coreBonds.find(std::minmax(clone->m_iatm1, clone->m_iatm2));
        if (source != coreBonds.end())
            clone->SetNonGSter(
                carried(clone->GetNonGSter(), mkBondParityUnderRenumbering(core, source->second, table)));
    }
}

} // namespace

std::unique_ptr<mkMolecule>
vrtRingTemplate::MakeRingSystemMolecule(mkMolecule& core, const std::vector<RingSystemAtom>& ringSystem,
                                        std::map<int, int>& atomMap) {
    auto molecule = std::make_unique<mkMolecule>();
    atomMap.clear();
    auto coreAtom = [&](int i) { return i >= 0 && i < core.GetNA() ? core.GetAtom(i) : nullptr; };
    for (const RingSystemAtom& atom : ringSystem) {
        const mkAtom* source = coreAtom(atom.coreAtom);
        if (!source) continue;
        atomMap.emplace(atom.coreAtom, molecule->AppendAtom(source->Clone()));
    }
    const int ringAtoms = molecule->GetNA();
    auto mapped = [&](int i) {
        const auto it = atomMap.find(i);
        return it == atomMap.end() ? -1 : it->second;
    };
    std::set<int> copied;
    std::vector<int> addedAtoms, addedBonds;
    for (const RingSystemAtom& atom : ringSystem) {
        for (const RingSystemBond& bond : atom.bonds) {
            const mkBond* source = bond.coreBond;
            if (!source) continue;
            if (bond.inside) {
                if (!copied.insert(bond.key).second) continue;
                const int a = mapped(bond.atom1), b = mapped(bond.atom2);
                if (a < 0 || b < 0) continue;
                mkBond* clone = source->Clone();
                clone->m_iatm1 = a;
                clone->m_iatm2 = b;
                molecule->AppendBond(clone);
                continue;
            }
            // A bond that leaves the ring system counts only when it carries stereo: its substituent stays
            // while the stereo perception runs, so that the ring atom gets the descriptor it implies.
            if (source->m_gstereo < 1 && source->GetNonGSter() == 0) continue;
            const int other = bond.atom1 == atom.coreAtom ? bond.atom2 : bond.atom1;
            const mkAtom* substituent = coreAtom(other);
            if (!substituent) continue;
            const int added = molecule->AppendAtom(substituent->Clone());
            addedAtoms.push_back(added);
            atomMap.emplace(other, added);
            const int a = mapped(bond.atom1), b = mapped(bond.atom2);
            if (a < 0 || b < 0) continue;
            mkBond* link = mkNewBond(a, b, bond.order);
            link->SetGStereo(source->m_gstereo);
            link->SetNonGSter(source->GetNonGSter());
            addedBonds.push_back(molecule->AppendBond(link));
        }
    }
    CarryStoredStereo(core, ringSystem, atomMap, ringAtoms, *molecule);
    StorePerceivedStereo(*molecule);
    for (int b : addedBonds)
        molecule->DeleteBond(b);
    for (int a : addedAtoms)
        molecule->DeleteAtom(a);
    molecule->Compact();
    // The ring atoms came first and keep their numbers; the substituents are gone.
    for (auto it = atomMap.begin(); it != atomMap.end();)
        it = it->second >= ringAtoms ? atomMap.erase(it) : std::next(it);
    return molecule;
}

std::string vrtRingTemplate::RingSystemCode(mkMolecule& ringSystem, std::uint16_t codeVersion) {
    mkCanonicalCode code(&ringSystem, kRingCodeModes, nullptr, nullptr,
                         static_cast<std::int16_t>(codeVersion), nullptr, kRingCodeDirectives);
    return code.GetText();
}

std::vector<int> vrtRingTemplate::RingSystemOrder(mkMolecule& ringSystem, std::uint16_t codeVersion) {
    mkCanonicalOrder order(&ringSystem, kRingCodeModes, nullptr, nullptr,
                           static_cast<std::int16_t>(codeVersion), true);
    if (!order.Compute()) return {};
    return std::vector<int>(order.m_atomOrder.begin(), order.m_atomOrder.end());
}

std::vector<std::vector<RingSystemAtom>> vrtRingTemplate::DescribeRingSystems(mkMolecule& molecule) {
    std::vector<std::vector<RingSystemAtom>> out;
    for (const std::vector<int>& atoms : RingSystemAtoms(molecule))
        out.push_back(DescribeRingSystem(molecule, atoms));
    return out;
}

void vrtRingTemplate::SetWorkingMolecule(std::unique_ptr<mkMolecule> molecule) {
    working_ = std::move(molecule);
    workingCode_ = working_ ? RingSystemCode(*working_, ringCodeVersion_) : std::string();
}

bool vrtRingTemplate::FindTemplate(mkMolecule& core, const std::vector<RingSystemAtom>& ringSystem,
                                   std::map<int, int>& atomMap) {
    if (primaryKeys_.empty() && !LoadIndex()) return false;
    working_.reset();
    workingCode_.clear();
    try {
        SetWorkingMolecule(MakeRingSystemMolecule(core, ringSystem, atomMap));
    } catch (const std::exception&) {
        // The core could not perceive or code the ring system: no template can match it.
        return false;
    }
    if (primaryHashKind_ < 1 || primaryHashKind_ > 9 || secondaryHashKind_ < 0 || secondaryHashKind_ > 9)
        return false;
    const auto primary = primaryKeys_.find(RingCodeHash(primaryHashKind_, workingCode_));
    if (primary == primaryKeys_.end()) return false;
    if (secondaryHashKind_ > 0) {
        const auto secondary = secondaryKeys_.find(RingCodeHash(secondaryHashKind_, workingCode_));
        if (secondary == secondaryKeys_.end() || secondary->second != primary->second) return false;
    }
    return ReadTemplate(primary->second);
}

namespace {

// Reads one template record through `read` from a file of `size` bytes into `positions`, in canonical
// order, when its code equals `code` and its atom count `atoms`. Every length read is bounded by the bytes
// that remain, and a coordinate that is not finite refuses the record.
bool ParseTemplateRecord(const vrtRingTemplate::ByteSource& read, std::uint64_t size, std::int64_t offset,
                         const std::string& code, int atoms, std::vector<float>& positions) {
    if (offset < 0 || static_cast<std::uint64_t>(offset) > size) return false;
    std::uint64_t at = static_cast<std::uint64_t>(offset);
    char word[4];
    auto readWord = [&](std::uint32_t& v) {
        if (size - at < 4 || !read(at, 4, word)) return false;
        v = Word(std::string_view(word, 4), 0);
        at += 4;
        return true;
    };
    std::uint32_t length = 0;
    if (!readWord(length) || length != code.size() || size - at < length) return false;
    std::string text(length, '\0');
    if (length && !read(at, length, text.data())) return false;
    at += length;
    if (text != code) return false;
    std::uint32_t count = 0;
    if (!readWord(count) || count != static_cast<std::uint32_t>(atoms)) return false;
    const std::uint64_t bytes = std::uint64_t{count} * 12;
    if (size - at < bytes) return false;
    positions.assign(std::size_t{count} * 3, 0.0f);
    std::string raw(bytes, '\0');
    if (bytes && !read(at, bytes, raw.data())) return false;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const std::uint32_t bits = Word(raw, 4 * i);
        float v;
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v)) return false;
        positions[i] = v;
    }
    return true;
}

} // namespace

bool vrtRingTemplate::ReadTemplate(std::int32_t offset) {
    if (!working_) return false;
    // A data-folder path, backslashes allowed, as the index's.
    std::ifstream in(DataFilePathText(templatesPath_), std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff end = in.tellg();
    if (end < 0) return false;
    return ApplyRecord(
        [&](std::uint64_t at, std::size_t count, char* out) {
            in.clear();
            in.seekg(static_cast<std::streamoff>(at));
            return static_cast<bool>(in.read(out, static_cast<std::streamsize>(count)));
        },
        static_cast<std::uint64_t>(end), offset);
}

bool vrtRingTemplate::ReadTemplateBytes(std::string_view bytes, std::int64_t offset) {
    return ApplyRecord(
        [&](std::uint64_t at, std::size_t count, char* out) {
            if (at > bytes.size() || bytes.size() - at < count) return false;
            std::memcpy(out, bytes.data() + at, count);
            return true;
        },
        bytes.size(), offset);
}

bool vrtRingTemplate::ApplyRecord(const ByteSource& read, std::uint64_t size, std::int64_t offset) {
    if (!working_) return false;
    std::vector<float> positions;
    if (!ParseTemplateRecord(read, size, offset, workingCode_, working_->GetNA(), positions)) return false;
    const std::vector<int> order = RingSystemOrder(*working_, ringCodeVersion_);
    if (order.size() * 3 != positions.size()) return false;
    // The order names every atom once; a number outside the working molecule is never written.
    for (const int atom : order)
        if (atom < 0 || atom >= working_->GetNA() || !working_->GetAtom(atom)) return false;
    for (std::size_t i = 0; i < order.size(); ++i)
        working_->GetAtom(order[i])->XYZ() = {positions[3 * i], positions[3 * i + 1], positions[3 * i + 2]};
    return true;
}

std::int32_t RingCodeHash(std::int32_t kind, std::string_view text) {
    std::uint32_t h = 0;
    switch (kind) {
    case 2:
        h = 1315423911u;
        break;
    case 7:
        h = 5381u;
        break;
    case 8:
        h = static_cast<std::uint32_t>(text.size());
        break;
    default:
        if (kind < 1 || kind > 9) return -1;
    }
    std::uint32_t a = 63689u;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Each byte enters as a signed value, widened.
        const auto c =
            static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(text[i])));
        switch (kind) {
        case 1:
            h = h * a + c;
            a *= 378551u;
            break;
        case 2:
            h ^= (h << 5) + c + (h >> 2);
            break;
        case 3: {
            h = (h << 4) + c;
            if (const std::uint32_t t = h & 0xF0000000u) h = (h ^ (t >> 24)) & 0x0FFFFFFFu;
            break;
        }
        case 4: {
            h = (h << 4) + c;
            if (const std::uint32_t x = h & 0xF0000000u) h = (h ^ (x >> 24)) & ~x;
            break;
        }
        case 5:
            h = h * 131u + c;
            break;
        case 6:
            h = h * 65599u + c;
            break;
        case 7:
            h = h * 33u + c;
            break;
        case 8:
            h = (h << 5) ^ (h >> 27) ^ c;
            break;
        case 9:
            if (i % 2 == 0)
                h ^= (h << 7) ^ c ^ (h >> 3);
            else
                h ^= ~((h << 11) ^ c ^ (h >> 5));
            break;
        }
    }
    return static_cast<std::int32_t>(h & 0x7FFFFFFFu);
}
