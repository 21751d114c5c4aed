/*
 * Holds a molecule and an exchange document side by side and builds the one that is absent from
 * the other on request. Two lists, indexed by atom and bond number, link them by document object
 * ID, with 0 for no ID. Building either side also writes these lists as a byte map into a document
 * attribute, from which LoadMolMap can restore them while the atom and bond counts still match.
 * Dropping or handing out one side therefore has to deal with the lists and the stored map too.
 */
#include "conversions/PlxMol.h"

#include <map>

#include "chemcore/objects/mkMolecule.h"
#include "conversions/MoleculeToPLX.h"
#include "conversions/PLXToMolecule.h"
#include "exchange/annotation/PLXObjectTag.h"
#include "exchange/base/PLXTreeCheck.h"
#include "exchange/drawing/PLXDocument.h"
#include "exchange/structure/PLXBond.h"
#include "exchange/structure/PLXNode.h"

namespace {

constexpr const char* kOldMapName = "mkMolMap";
// LoadMolMap tests bit 0 for plain 4-byte IDs and any of the bits 0xF0 for the end mark, so this
// value sets one of each.
constexpr std::uint8_t kFixedIDs = 0x11; // 32-bit IDs, an end mark follows

// Lowest byte first whatever the host order: 0x0102 in 2 bytes is appended as 02 01.
void PutLE(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

// Reads little-endian numbers from the map's bytes; running out clears `good`.
struct MapReader {
    const std::string& bytes;
    std::size_t at = 0;
    bool good = true;
    std::uint64_t Get(int n) {
        if (at + std::size_t(n) > bytes.size()) {
            good = false;
            return 0;
        }
        std::uint64_t v = 0;
        for (int i = 0; i < n; ++i)
            v |= std::uint64_t(static_cast<unsigned char>(bytes[at + std::size_t(i)])) << (8 * i);
        at += std::size_t(n);
        return v;
    }
    // One ID of the counted form: a count byte and that many IDs; an atom takes the first, a bond the last.
    std::uint32_t Counted(bool first) {
        const auto n = Get(1);
        std::uint32_t id = 0;
        for (std::uint64_t k = 0; k < n && good; ++k) {
            const auto v = std::uint32_t(Get(4));
            if (first ? k == 0 : k + 1 == n) id = v;
        }
        return id;
    }
};

PLXObjectTag* OldMapTag(const PLXDocument& document) {
    for (auto [it, end] = document.GetChildrenByTag(PLXObjectTag::kTag); it != end; ++it)
        if (auto* tag = dynamic_cast<PLXObjectTag*>(it->second); tag && tag->name == kOldMapName) return tag;
    return nullptr;
}

} // namespace

PlxMol::PlxMol(PLXDocument* document, bool takeOver) {
    SetDocument(document, takeOver, kPlain);
    form_ = kDocument;
}

PlxMol::~PlxMol() = default;

// With takeOver the object owns the passed document; otherwise it stores a clone and the caller
// keeps its own. Passing the document already held neither frees nor copies it.
bool PlxMol::SetDocument(PLXDocument* document, bool takeOver, Mode mode) {
    if (document_ && document != document_.get()) document_.reset();
    if (mode == kForgetMap || (mode == kLoadMap && !document)) {
        atomIDs_.clear();
        bondIDs_.clear();
    }
    if (document && document != document_.get())
        document_.reset(takeOver ? document : static_cast<PLXDocument*>(document->Clone().release()));
    if (mode == kForgetMap) RemoveMolMap();
    if (mode == kLoadMap && document_) {
        // LoadMolMap checks the map's counts against a molecule, so one must exist first.
        if (!molecule_ && !BuildMolecule(kmkErrDest_Discard)) return false;
        return LoadMolMap();
    }
    return true;
}

// The pointer stays owned here. After a failed read it is an empty molecule rather than null, and
// later calls do not try again.
mkMolecule* PlxMol::GetMolecule(bool build, mkErrDest errors) {
    if (!molecule_ && document_ && build) BuildMolecule(errors);
    return molecule_.get();
}

PLXDocument* PlxMol::GetDocument(bool build, std::uint32_t flags) {
    if (!document_ && molecule_ && build) BuildDocument(flags);
    return document_.get();
}

// Ownership goes to the caller, so the lists and the stored map, which describe that molecule, go
// as well.
std::unique_ptr<mkMolecule> PlxMol::TakeMolecule(bool build) {
    if (build && !molecule_) BuildMolecule(kmkErrDest_Report);
    if (form_ == kMolecule) form_ = kNone;
    atomIDs_.clear();
    bondIDs_.clear();
    RemoveMolMap();
    return std::move(molecule_);
}

bool PlxMol::BuildMolecule(mkErrDest errors) {
    if (!document_) return true;
    std::map<std::uint32_t, int> nodes, bonds;
    std::vector<std::string> messages;
    molecule_.reset(
        ReadMoleculeFromPLX(*document_, &nodes, &bonds, kPLXToMolRejectUntranslatable, &messages, errors));
    if (!molecule_) {
        molecule_ = std::make_unique<mkMolecule>();
        atomIDs_.clear();
        bondIDs_.clear();
        return false;
    }
    // Even a warning ends the build here: the molecule stays, but no lists or map are made from
    // it.
    if (!messages.empty()) return mkDeliverError(errors, new mkErr("%s", messages.front().c_str()));
    atomIDs_.clear();
    bondIDs_.clear();
    // Turns ID-to-number into number-to-ID: nodes {12:0, 15:2} with three atoms give {12, 0, 15}.
    // If two IDs share an atom, the larger wins, as the map runs in ascending order.
    for (const auto& [id, atom] : nodes) {
        if (atom < 0) continue;
        if (atomIDs_.size() <= std::size_t(atom)) atomIDs_.resize(std::size_t(atom) + 1, 0);
        atomIDs_[std::size_t(atom)] = id;
    }
    for (const auto& [id, bond] : bonds) {
        if (bond < 0) continue;
        if (bondIDs_.size() <= std::size_t(bond)) bondIDs_.resize(std::size_t(bond) + 1, 0);
        bondIDs_[std::size_t(bond)] = id;
    }
    atomIDs_.resize(std::size_t(molecule_->GetNA()), 0);
    bondIDs_.resize(std::size_t(molecule_->GetNB()), 0);
    StoreMolMap(true);
    return true;
}

void PlxMol::BuildDocument(std::uint32_t flags) {
    if (!molecule_) return;
    document_ = MoleculeToPLXDocument(*molecule_, nullptr, &atomIDs_, &bondIDs_, flags, false);
    if (document_) StoreMolMap(true);
}

// A tag takes precedence over the attribute; one without text yields empty bytes, which LoadMolMap
// refuses.
bool PlxMol::FindMolMap(std::string& bytes) const {
    if (!document_) return false;
    if (const PLXObjectTag* tag = OldMapTag(*document_)) {
        bytes = tag->textValue.value_or(std::string());
        return true;
    }
    if (const PLXAttribute* attribute = document_->attributes.Find(kMapAttribute)) {
        bytes = attribute->bytes;
        return true;
    }
    return false;
}

void PlxMol::RemoveMolMap() {
    if (!document_) return;
    if (PLXObjectTag* tag = OldMapTag(*document_))
        document_->RemoveChild(tag, true);
    else
        document_->attributes.Erase(kMapAttribute);
}

void PlxMol::StoreMolMap(bool replace) {
    if (!document_) return;
    std::string existing;
    if (FindMolMap(existing) && !replace) return;
    RemoveMolMap();
    // The counts have 16 bits: a molecule of more slots gets no map (its IDs are not kept).
    if (atomIDs_.size() > 0xFFFF || bondIDs_.size() > 0xFFFF) return;
    // Layout: flag byte, two 2-byte counts, 4-byte IDs of atoms then bonds, end mark. Two atoms
    // and one bond take 1 + 4 + 12 + 4 = 21 bytes.
    std::string bytes(1, char(kFixedIDs));
    PutLE(bytes, atomIDs_.size(), 2);
    PutLE(bytes, bondIDs_.size(), 2);
    for (std::uint32_t id : atomIDs_)
        PutLE(bytes, id, 4);
    for (std::uint32_t id : bondIDs_)
        PutLE(bytes, id, 4);
    bytes += "$end";
    document_->attributes.Insert(PLXAttribute{kMapAttribute, bytes});
}

bool PlxMol::LoadMolMap() {
    // Cleared first, so a refused map leaves both lists empty, which IsValid accepts as no map.
    atomIDs_.clear();
    bondIDs_.clear();
    if (!molecule_) return true;
    std::string bytes;
    if (!FindMolMap(bytes) || bytes.empty()) return false;
    MapReader in{bytes};
    const auto flags = in.Get(1);
    const auto atoms = in.Get(2), bonds = in.Get(2);
    if (!in.good || atoms != std::uint64_t(molecule_->GetNA()) || bonds != std::uint64_t(molecule_->GetNB()))
        return false;
    // Read into local lists, so a map that breaks off midway never reaches the members.
    std::vector<std::uint32_t> a(atoms, 0), b(bonds, 0);
    auto read = [&](std::vector<std::uint32_t>& list, bool first) {
        for (auto& id : list) {
            const std::uint32_t v = (flags & 1) ? std::uint32_t(in.Get(4)) : in.Counted(first);
            id = v == 0xFFFFFFFFu ? 0 : v;
        }
    };
    read(a, true);
    read(b, false);
    if ((flags & 0xF0) && in.good) {
        const std::string mark = bytes.substr(std::min(in.at, bytes.size()), 4);
        in.good = mark == "$end";
    }
    if (!in.good) return false;
    atomIDs_ = std::move(a);
    bondIDs_ = std::move(b);
    return true;
}

bool PlxMol::IsValid() const {
    if (molecule_ && !molecule_->IsValid()) return false;
    PLXVisitedSet visited;
    if (document_ && !PLXValidateTree(document_.get(), &visited)) return false;
    if ((form_ == kMolecule && document_ && !molecule_) || (form_ == kDocument && molecule_ && !document_))
        return false;
    // Without atom IDs there is nothing to compare; otherwise both sides must exist and the lists
    // fit the molecule exactly.
    if (atomIDs_.empty()) return true;
    if (!molecule_ || !document_) return false;
    if (atomIDs_.size() != std::size_t(molecule_->GetNA()) ||
        bondIDs_.size() != std::size_t(molecule_->GetNB()))
        return false;
    // An ID of 0, or one the document no longer contains, is passed over and does not make the
    // object invalid.
    for (const auto* list : {&atomIDs_, &bondIDs_})
        for (std::uint32_t id : *list)
            if (const PLXObject* object = id ? document_->FindDescendantByID(id) : nullptr)
                if (!PLXValidateTree(object, &visited)) return false;
    return true;
}
