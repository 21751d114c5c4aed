/*
 * Turns a model, or its selected atoms, into a compound of tagged chunks and builds a model back
 * from one. For writing, CollectForSave fixes the lists of atoms, bonds and attachments, and its
 * position map translates model indexes into saved positions for the connection table; view
 * settings and surfaces follow. ReadCompoundViewSettings applies the settings chunks, and
 * BuildModelFromCompound adds the atoms under a build guard. Chunks that are not consumed stay in
 * the model's own compound and are merged into the next save, so writers, readers and the consumed
 * set must be kept in step.
 */
#include "fileio/ModelCompound.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>
#include <set>

#include "fileio/ModelBuildGuard.h"
#include "model/containers/ModelView.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelGroup.h"
#include "model/records/ApplyStoredTable.h"
#include "model/records/Compound.h"
#include "parameters/ParameterSet.h"
#include "platform/FileIO.h"
#include "platform/FourCC.h"
#include "platform/SimpleTable.h"
#include "platform/StorageRecord.h"
#include "platform/TableCell.h"
#include "platform/TableRecord.h"
#include "platform/TableTemplate.h"

namespace {

constexpr std::uint32_t T(const char (&s)[5]) {
    return MakeFourCC(s);
}
// Counts and positions go out as 16-bit values, so 32767, the largest signed one, is the limit.
constexpr std::int32_t kMaxCompoundCount = 32767;

// --- little writers over a byte string (memory order: little-endian) ---

void Put8(std::string& b, std::uint32_t v) {
    b += static_cast<char>(v & 0xFF);
}
void Put16(std::string& b, std::uint32_t v) {
    Put8(b, v);
    Put8(b, v >> 8);
}
void Put32(std::string& b, std::uint32_t v) {
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}
// Writes red, green and blue as 16-bit channels with the byte moved to the high half: 0xFF becomes
// 0xFF00, stored as 00 FF.
void PutColour16(std::string& b, std::uint32_t colorRef) {
    for (int k = 0; k < 3; ++k)
        Put16(b, ((colorRef >> (8 * k)) & 0xFF) * 256u);
}
void PutRGB0(std::string& b, std::uint32_t colorRef) {
    Put8(b, colorRef & 0xFF);
    Put8(b, (colorRef >> 8) & 0xFF);
    Put8(b, (colorRef >> 16) & 0xFF);
    Put8(b, 0);
}
// Goes through the bit pattern and puts the low byte first, so the stored bytes do not depend on
// the machine's byte order.
void PutDouble(std::string& b, double d) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, 8);
    for (int k = 0; k < 8; ++k)
        Put8(b, static_cast<std::uint32_t>(bits >> (8 * k)));
}
// A chunk header: version and the little-endian tag, both big-endian.
void PutChunkHeader(std::string& b, std::uint16_t version) {
    // Version 1 comes out as 00 01, while the numbers that callers put after the header are low
    // byte first.
    Put8(b, version >> 8);
    Put8(b, version & 0xFF);
    for (char c : {'D', 'N', 'I', 'W'})
        b += c;
}
// A 32-bit byte count and then the characters, with no terminator; ReadLengthPrefixedString takes
// the name back from 'LblP' in this form.
void PutFontName(std::string& b, const std::string& name) {
    Put32(b, static_cast<std::uint32_t>(name.size()));
    b += name;
}

std::uint32_t ColorRefFrom(const std::uint8_t* rgb) {
    return rgb[0] | (static_cast<std::uint32_t>(rgb[1]) << 8) | (static_cast<std::uint32_t>(rgb[2]) << 16);
}

// The name the font chunks carry for the label and footer fonts. The installed-font list is the
// rendering layer's; the stored name is kept for the file's readers, and a reader here keeps its font.
const char* kStoredFontName = "Times New Roman";

// --- attachment entries ---

std::uint8_t BondKindCode(const Bond* bond) {
    // These codes share the entry's second field with the free-valence counts that CollectForSave
    // stores there, so the number alone does not tell the two apart. A delocalized bond stored
    // with order 1 gives 6 and one with another order 7; the remaining types give 8 for a real
    // bond and 9 otherwise.
    switch (bond->GetBondType()) {
    case kBondSingle:
        return 1;
    case kBondDouble:
        return 2;
    case kBondTriple:
        return 3;
    case kBondDelocalized:
        return bond->GetStoredOrder() == 1 ? 6 : 7;
    default:
        return bond->IsRealBond() ? 8 : 9;
    }
}

int FreeValences(const Atom* atom) {
    // A type with four ligands on an atom with three real bonds leaves 1; more bonds than ligands
    // leave 0, not a negative number. An atom without a type or geometry counts as having none
    // free.
    if (!atom->GetAtomType() || atom->GetTypeGeometry() == 0) return 0;
    return std::max(0, atom->GetTypeLigandCount() - atom->CountRealBonds());
}

bool IsVisible(const ViewableModel& model, const Atom* atom) {
    return model.IsAtomVisible(atom);
}

} // namespace

// --- HVWViewData ---

void HVWViewData::Add(std::uint32_t key, const HVWMemIO& io) {
    Add(key, io.buffer);
}

// keys and data run in parallel, so an item must be added to or erased from both at once. Keys may
// repeat: Find answers with the first match, Remove takes out each of them.
void HVWViewData::Add(std::uint32_t key, std::string bytes) {
    keys.push_back(key);
    data.push_back(std::move(bytes));
}

ErrCode HVWViewData::GetData(std::size_t i, HVWMemIO& io) const {
    if (i >= data.size()) return ErrNotFound();
    io.BeginRead(data[i]);
    // The item's bytes are still in the order of the stream they came from, so whoever reads the
    // item gets the tag that Read noted.
    io.GetStorage()->byteOrderTag = byteOrderTag;
    return 0;
}

ErrCode HVWViewData::Find(std::uint32_t key, HVWMemIO& io) const {
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == key) return GetData(i, io);
    return ErrNotFound();
}

void HVWViewData::Remove(std::uint32_t key) {
    // Going down from the end keeps the indexes still to be visited valid after an erase.
    for (std::size_t i = keys.size(); i-- > 0;) {
        if (keys[i] != key) continue;
        keys.erase(keys.begin() + static_cast<std::ptrdiff_t>(i));
        data.erase(data.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

ErrCode HVWViewData::Write(HVWStorageRecord& stream) const {
    // Counts what follows the total: two bytes for the number of items, eight per item for key and
    // length, and the data. One item of 4 bytes gives 2 + 8 + 4 = 14.
    std::uint64_t total = 2 + 8 * keys.size();
    for (const std::string& d : data)
        total += d.size();
    if (ErrCode err = WriteShort(0, stream)) return err;
    if (ErrCode err = WriteLong(static_cast<std::int32_t>(total), stream)) return err;
    if (ErrCode err = WriteShort(static_cast<std::int16_t>(keys.size()), stream)) return err;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        if (ErrCode err = WriteLong(static_cast<std::int32_t>(keys[i]), stream)) return err;
        if (ErrCode err = WriteLengthPrefixedString(stream, data[i])) return err;
    }
    return 0;
}

ErrCode HVWViewData::Read(HVWStorageRecord& stream) {
    byteOrderTag = stream.byteOrderTag;
    std::int16_t version = 0;
    std::int32_t total = 0;
    if (ErrCode err = ReadShort(version, stream)) return err;
    if (ErrCode err = ReadLong(total, stream)) return err;
    // The total lets a record of another version be stepped over whole, without adding an item.
    if (version != 0) return total > 0 ? SkipBytes(stream, static_cast<std::uint32_t>(total)) : 0;
    std::int16_t count = 0;
    if (ErrCode err = ReadShort(count, stream)) return err;
    // Items are appended to those already held, and an error part way leaves the ones read so far.
    // A zero or negative count adds none.
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t key = 0;
        if (ErrCode err = ReadLong(key, stream)) return err;
        std::string bytes;
        if (ErrCode err = ReadLengthPrefixedString(stream, bytes)) return err;
        Add(static_cast<std::uint32_t>(key), std::move(bytes));
    }
    return 0;
}

HVWViewData* GetModelViewData(ViewableModel& model) {
    // A null result stands for no record as well as for one of another type.
    return dynamic_cast<HVWViewData*>(model.GetViewDataRecord());
}

// --- display tags ---

std::uint32_t DisplayModeToTag(std::int32_t code) {
    // Mode 2 and numbers without a tag share 'Cyli', and TagToDisplayMode answers 2 for an unknown
    // tag, so a mode from -1 to 7 comes back unchanged.
    switch (code) {
    case 0:
        return T("Wire");
    case 1:
        return T("Bl&S");
    case 3:
        return T("Spac");
    case 4:
        return T("Stck");
    case 5:
        return T("Ribb");
    case 6:
        return T("Cart");
    case 7:
        return T("Cldr");
    case -1:
        return T("None");
    default:
        return T("Cyli");
    }
}

std::int32_t TagToDisplayMode(std::uint32_t tag) {
    const std::pair<std::uint32_t, std::int32_t> table[] = {{T("Wire"), 0}, {T("Bl&S"), 1}, {T("Cyli"), 2},
                                                            {T("Spac"), 3}, {T("Stck"), 4}, {T("Ribb"), 5},
                                                            {T("Cart"), 6}, {T("Cldr"), 7}, {T("None"), -1}};
    for (const auto& [t, code] : table)
        if (t == tag) return code;
    return 2;
}

// --- collecting what is saved ---

ErrCode CollectForSave(ViewableModel& model, std::int32_t mode, bool includeHelpers,
                       CompoundSaveLists& lists) {
    // Mode 1 saves the selection, other modes every atom and bond. Whatever the caller's lists
    // held before is dropped.
    lists = CompoundSaveLists();
    const std::vector<Atom*>& all = model.GetAtoms();
    // Indexed by the model's atom index. With atoms 2 and 5 saved, entry 2 becomes 0, entry 5
    // becomes 1 and the rest stay -2, the mark for not saved.
    lists.positionMap.assign(all.size(), -2);
    auto selected = [&](const Atom* a) { return model.IsAtomSelected(a, true); };
    if (mode == 1) {
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            Atom* a = *it;
            if (selected(a)) {
                lists.atoms.push_back(a);
            } else if (includeHelpers && a->IsRectifierOrLonePair() && !IsVisible(model, a) &&
                       a->GetNumBonds() > 0 && selected(a->GetNeighbour(0))) {
                // A hidden helper atom is saved along with the selected atom it hangs on, which is
                // taken to be its first neighbour.
                lists.atoms.push_back(a);
            }
        }
        // The sort decides the saved order, so the direction of the walk above does not matter for
        // atoms, unlike for the bonds below.
        std::sort(lists.atoms.begin(), lists.atoms.end(), AtomIndexLess);
    } else {
        lists.atoms = all;
    }
    for (std::size_t k = 0; k < lists.atoms.size(); ++k)
        lists.positionMap[static_cast<std::size_t>(lists.atoms[k]->GetIndex())] =
            static_cast<std::int32_t>(k);

    if (mode == 1) {
        struct Entry {
            AttachmentEntry entry;
            const Atom* atom;
            const Atom* neighbour;
        };
        std::vector<Entry> entries;
        // A real bond that the selection cuts gives an entry on its saved side, and an atom with
        // free valences gives one more that holds their number. The neighbour is kept just to tell
        // the two kinds apart and to sort them; it does not reach the stored entry.
        for (Atom* a : lists.atoms) {
            if (a->IsLonePair()) continue;
            const int free = FreeValences(a);
            for (int b = a->GetNumBonds() - 1; b >= 0; --b) {
                Bond* bond = a->GetBond(b);
                Atom* n = bond->GetOtherAtom(a);
                // With helpers included, a bond to a helper does not count as cut.
                if (includeHelpers && n->IsRectifierOrLonePair()) continue;
                if (!bond->IsRealBond() || model.IsAtomSelected(n, false)) continue;
                entries.push_back({{a->GetIndex(), BondKindCode(bond), 0}, a, n});
            }
            if (free > 0)
                entries.push_back({{a->GetIndex(), static_cast<std::uint8_t>(free), 0}, a, nullptr});
        }
        // Entries of cut bonds come first, with those to rectification atoms last among them, then
        // ordered by the serial number of the saved atom and of the neighbour. Free-valence
        // entries close the list in serial order. The null test has to stay in front, because the
        // later comparisons use the neighbour.
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) {
            if ((x.neighbour != nullptr) != (y.neighbour != nullptr)) return x.neighbour != nullptr;
            if (x.neighbour) {
                const bool rx = x.neighbour->IsRectificationAtom(), ry = y.neighbour->IsRectificationAtom();
                if (rx != ry) return !rx;
                if (x.atom->GetSerialNumber() != y.atom->GetSerialNumber())
                    return x.atom->GetSerialNumber() < y.atom->GetSerialNumber();
                return x.neighbour->GetSerialNumber() < y.neighbour->GetSerialNumber();
            }
            return x.atom->GetSerialNumber() < y.atom->GetSerialNumber();
        });
        for (const Entry& e : entries)
            lists.attachments.push_back(e.entry);
    } else if (mode == 0) {
        // A whole model has no cut bonds, so free valences are all there is to list, and atoms
        // that are not real ones are passed over.
        for (Atom* a : lists.atoms) {
            if (!a->IsRealAtom()) continue;
            const int free = FreeValences(a);
            if (free > 0) lists.attachments.push_back({a->GetIndex(), static_cast<std::uint8_t>(free), 0});
        }
    }
    // Until here the atom field held the model index, but the chunk needs the saved position. The
    // entries were made from lists.atoms, so no -2 turns up.
    for (AttachmentEntry& e : lists.attachments)
        e.atom = lists.positionMap[static_cast<std::size_t>(e.atom)];

    const std::vector<Bond*>& bonds = model.GetBonds();
    if (mode == 1) {
        // Selected bonds are listed from the end of the model's list backwards and are not sorted
        // afterwards, so their saved order is the reverse of the model's.
        for (auto it = bonds.rbegin(); it != bonds.rend(); ++it) {
            Bond* b = *it;
            if (model.IsBondSelected(b, true)) {
                lists.bonds.push_back(b);
                continue;
            }
            if (!includeHelpers) continue;
            Atom* a1 = b->GetFirstAtom();
            Atom* a2 = b->GetSecondAtom();
            // Either end may be the selected one, so both pairings are tried, and the break keeps
            // a bond from being listed twice. The rectification flag must be up to date by now;
            // WriteConnectionTableToCompound sees to that first.
            for (auto [s, h] : {std::pair{a1, a2}, std::pair{a2, a1}}) {
                if (!selected(s) || IsVisible(model, h)) continue;
                if ((b->IsRealBond() && h->rectificationFlag) || (!b->IsRealBond() && h->IsLonePair())) {
                    lists.bonds.push_back(b);
                    break;
                }
            }
        }
    } else {
        lists.bonds = bonds;
    }
    return 0;
}

// --- the connection table's chunks ---

namespace {

// An atom bit list over the saved atoms: `initial` for every bit, then `flip` for the atoms that pass.
template <class Pred>
std::string AtomBits(const std::vector<Atom*>& atoms, bool initial, Pred pass, bool& any) {
    // One bit per atom, rounded up to whole bytes, so 9 atoms take 2. The highest bit comes first:
    // the atom at position 9 is mask 0x40 of byte 1. With initial true the spare bits at the end
    // stay set. The any result lets the caller leave out a list in which no atom passed.
    std::string bits((atoms.size() + 7) / 8, initial ? '\xFF' : '\0');
    any = false;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        if (!pass(atoms[i])) continue;
        any = true;
        const auto mask = static_cast<char>(0x80 >> (i % 8));
        if (initial)
            bits[i / 8] = static_cast<char>(bits[i / 8] & ~mask);
        else
            bits[i / 8] = static_cast<char>(bits[i / 8] | mask);
    }
    return bits;
}

ErrCode WriteStoredTable(Compound& compound, std::uint32_t code, SimpleTable& table) {
    HVWMemIO io;
    io.BeginWrite();
    if (ErrCode err = WriteStorageHeader(*io.GetStorage(), kTableVersionWritten)) return err;
    if (ErrCode err = table.Write(*io.GetStorage())) return err;
    compound.PutChunkIO(io, code);
    return 0;
}

std::string Longs(const std::vector<std::int32_t>& values) {
    std::string s;
    for (std::int32_t v : values)
        Put32(s, static_cast<std::uint32_t>(v));
    return s;
}

void SetCell(TableRecord* record, SimpleTable& table, std::uint32_t id, std::string bytes) {
    // A layout missing from the template, or a record that gives no cell, leaves the value out
    // without an error.
    if (Layout* layout = table.layouts.FindById(id))
        if (TableCell* cell = record->AddCellFor(layout)) cell->AssignValue(bytes);
}

ErrCode WriteGroupTable(ViewableModel& model, Compound& compound,
                        const std::vector<std::int32_t>& positions) {
    SimpleTable table;
    if (ErrCode err = CreateTableFromTemplate(table, T("GRUP"))) return err;
    if (ModelGroupHierarchy* hierarchy = model.GetGroupHierarchy()) {
        const std::vector<ModelGroup*> groups = hierarchy->GetResidueGroups(nullptr);
        std::int32_t row = 0;
        for (ModelGroup* g : groups) {
            std::vector<std::int32_t> atoms;
            // Children that are not atoms, and atoms without a saved position, are passed over.
            for (ModelObject* child : g->GetChildren())
                if (auto* a = dynamic_cast<Atom*>(child))
                    if (positions[static_cast<std::size_t>(a->GetIndex())] >= 0)
                        atoms.push_back(positions[static_cast<std::size_t>(a->GetIndex())]);
            // The row is added even when no atom of the group is saved, so the numbers in 'pRFI'
            // count all the groups from 1.
            TableRecord* record = table.records.AddRecord();
            ++row;
            SetCell(record, table, T("pnam"), g->GetName());
            SetCell(record, table, T("pRFI"), std::to_string(row));
            const ModelDisplayProperties& d = g->GetDisplayProperties();
            std::string rgb;
            Put8(rgb, d.color.red);
            Put8(rgb, d.color.green);
            Put8(rgb, d.color.blue);
            SetCell(record, table, T("flcl"), rgb);
            SetCell(record, table, T("pAMS"), Longs(atoms));
            record->MatchCellsToLayouts(table.layouts);
        }
    }
    // Unlike the measurements, this table is written even when the model has no groups.
    return WriteStoredTable(compound, T("GRUP"), table);
}

ErrCode WriteMeasurementTable(ViewableModel& model, Compound& compound,
                              const std::vector<std::int32_t>& positions) {
    const MeasurementList& list = model.GetMeasurements();
    if (list.records.empty()) return 0;
    SimpleTable table;
    if (ErrCode err = CreateTableFromTemplate(table, T("cMSR"))) return err;
    for (const MeasurementRecord& m : list.records) {
        std::vector<std::int32_t> atoms;
        // The positions go in untested, as this is called for whole-model saves, where every atom
        // has one.
        for (const Atom* a : m.atoms)
            atoms.push_back(positions[static_cast<std::size_t>(a->GetIndex())]);
        TableRecord* record = table.records.AddRecord();
        SetCell(record, table, T("pAMS"), Longs(atoms));
        std::string act, opt;
        Put32(act, static_cast<std::uint32_t>(ToFixed16(m.value)));
        Put32(opt, static_cast<std::uint32_t>(ToFixed16(m.target)));
        SetCell(record, table, T("pAct"), act);
        SetCell(record, table, T("pOpt"), opt);
        record->MatchCellsToLayouts(table.layouts);
    }
    return WriteStoredTable(compound, T("cMSR"), table);
}

ErrCode WriteAtomChunks(ViewableModel& model, Compound& compound, std::int32_t mode, bool includeHelpers,
                        bool excludeDisplay, std::int32_t flag) {
    CompoundSaveLists lists;
    if (ErrCode err = CollectForSave(model, mode, includeHelpers, lists)) return err;
    // Tested before the counts are narrowed to 16 bits, where 32768 would turn negative, and
    // before the compound is reset.
    if (lists.atoms.size() > static_cast<std::size_t>(kMaxCompoundCount) ||
        lists.bonds.size() > static_cast<std::size_t>(kMaxCompoundCount))
        return SetErrorText(
            kErrCodeCustomMessage,
            "the model has more than 32767 atoms or bonds, more than its stored form can hold");
    // Chunks that an earlier read left unconsumed are copied here and merged in below, once the
    // atom chunks are in place.
    const Compound kept = model.GetCompound();
    compound.Reset();
    compound.SetAtomCount(static_cast<std::int16_t>(lists.atoms.size()));
    compound.SetBondCount(static_cast<std::int16_t>(lists.bonds.size()));
    const std::vector<Atom*>& atoms = lists.atoms;

    // 'chrg': the first saved atom's absolute partial charge plus the number of attachment entries.
    double charge = atoms.empty() ? 0.0 : std::abs(atoms[0]->GetPartialCharge());
    charge += static_cast<double>(lists.attachments.size());
    // A first atom with charge -0.25 and two attachment entries give 2.25; a result of zero writes
    // no chunk.
    if (std::int32_t q = ToFixed16(charge)) {
        std::string b;
        Put32(b, static_cast<std::uint32_t>(q));
        compound.SetChunkData(T("chrg"), b);
    }
    if (!atoms.empty()) {
        // A selection is stored around the plain average of its atoms: x values 2 and 4 become -1
        // and 1. Otherwise the centre stays at the origin and the coordinates go out as they are.
        Point3D centre(0, 0, 0);
        if (mode == 1) {
            for (const Atom* a : atoms)
                centre += a->GetXYZ();
            centre *= 1.0 / static_cast<double>(atoms.size());
        }
        // The same coordinates are stored twice, as fixed-point longs and as full doubles, so both
        // strings must be filled in the same atom order.
        std::string fixed, doubles;
        for (const Atom* a : atoms) {
            const Point3D p = a->GetXYZ() - centre;
            for (double c : {p.x, p.y, p.z}) {
                Put32(fixed, static_cast<std::uint32_t>(ToFixed16(c)));
                PutDouble(doubles, c);
            }
        }
        compound.SetChunkData(T("cart"), fixed);
        compound.SetChunkData(T("Cart"), doubles);
    }
    // Bond ends are given as saved positions, not model indexes, to match the order of the atom
    // chunks.
    std::vector<CompoundBond> bonds;
    for (const Bond* b : lists.bonds)
        bonds.push_back({lists.positionMap[static_cast<std::size_t>(b->GetFirstAtom()->GetIndex())],
                         lists.positionMap[static_cast<std::size_t>(b->GetSecondAtom()->GetIndex())],
                         static_cast<std::int8_t>(b->GetStoredOrder()),
                         static_cast<std::int8_t>(b->GetBondType())});
    compound.PutBonds(bonds);
    compound.PutAttachments(lists.attachments);
    if (mode == 1) compound.PutAttachmentGeometry(lists.constraints);
    if (!atoms.empty()) {
        // A symbol is stored for each atom, but charges, mass numbers and states only where there
        // is something to say, with the position to tell whose they are.
        std::vector<std::string> symbols;
        std::vector<CompoundCharge> charges;
        std::vector<CompoundMassNumber> masses;
        std::vector<CompoundAtomState> states;
        for (std::size_t i = 0; i < atoms.size(); ++i) {
            symbols.push_back(atoms[i]->GetSymbol());
            if (atoms[i]->GetPartialCharge() != 0.0)
                charges.push_back({static_cast<std::int32_t>(i), atoms[i]->GetPartialCharge()});
            if (atoms[i]->GetMassNumber() != 0)
                masses.push_back({static_cast<std::int32_t>(i), atoms[i]->GetMassNumber()});
            if (atoms[i]->radical != 0 || atoms[i]->hydrogensComplete)
                states.push_back(
                    {static_cast<std::int32_t>(i), atoms[i]->radical, atoms[i]->hydrogensComplete != 0});
        }
        compound.PutSymbols(symbols);
        compound.PutCharges(charges);
        compound.PutMassNumbers(masses);
        compound.PutAtomStates(states);
    }
    compound.Merge(kept);
    {
        std::string serials;
        for (const Atom* a : atoms)
            compound.PutInt(serials, static_cast<std::uint32_t>(a->GetSerialNumber()), 2);
        compound.SetChunkData(T("pSr#"), serials);
    }
    if (mode == 0) {
        // A row is 22 bytes: five words for the atom, its three reference atoms and the dihedral
        // kind, then three fixed-point longs. A missing reference is -2, written as FE FF. Rows
        // follow the saved order because mode 0 saves the model's atom list as it stands.
        std::string zm;
        for (const Atom* a : model.GetAtoms()) {
            auto pos = [&](const Atom* r) {
                return r ? lists.positionMap[static_cast<std::size_t>(r->GetIndex())] : -2;
            };
            for (std::int32_t v :
                 {pos(a), pos(a->GetDistanceAtom()), pos(a->GetAngleAtom()), pos(a->GetDihedralAtom()),
                  static_cast<std::int32_t>(a->GetDihedralKind())})
                Put16(zm, static_cast<std::uint32_t>(v));
            for (double v : {a->GetZMatrixDistance(), a->GetZMatrixAngle(), a->GetZMatrixDihedral()})
                Put32(zm, static_cast<std::uint32_t>(ToFixed16(v)));
        }
        compound.SetChunkData(T("pINT"), zm);
        if (ErrCode err = WriteMeasurementTable(model, compound, lists.positionMap)) return err;
        if (ErrCode err = WriteGroupTable(model, compound, lists.positionMap)) return err;
    }
    if (!excludeDisplay) {
        bool any = false;
        // Bits start set and are cleared for hidden atoms; when no atom is hidden the chunk is
        // left out.
        std::string bits = AtomBits(
            atoms, true, [&](const Atom* a) { return !IsVisible(model, a); }, any);
        if (any) compound.SetChunkData(T("pvis"), bits);

        for (const AtomFlagChunks& p : GetAtomFlagChunks()) {
            // A flag has one list for on and one for off, so an atom whose field is neither 1 nor
            // 0 is in neither list and stays distinct from one switched off.
            for (const auto& [tag, flag] : {std::pair{p.on, 1}, std::pair{p.off, 0}}) {
                // A C++17 lambda cannot capture a structured binding, hence the copy.
                const int value = flag;
                bits = AtomBits(
                    atoms, false, [&](Atom* a) { return a->GetDisplayProperties().*(p.field) == value; },
                    any);
                if (any) compound.SetChunkData(tag, bits);
            }
        }
        std::vector<std::pair<std::uint32_t, std::int32_t>> coloured; // packed r,g,b ; saved position
        for (std::size_t i = 0; i < atoms.size(); ++i) {
            const ModelDisplayProperties& d = atoms[i]->GetDisplayProperties();
            if (!d.colorApplied) continue;
            coloured.push_back(
                {(std::uint32_t{d.color.red} << 16) | (std::uint32_t{d.color.green} << 8) | d.color.blue,
                 static_cast<std::int32_t>(i)});
        }
        if (!coloured.empty()) {
            // Sorting puts equal colours side by side, with rising positions inside a run, and the
            // loop below relies on this to cut the groups.
            std::sort(coloured.begin(), coloured.end());
            std::string flcl, groupBytes, pbld;
            std::uint32_t groups = 0;
            for (std::size_t k = 0; k < coloured.size();) {
                std::size_t end = k;
                while (end < coloured.size() && coloured[end].first == coloured[k].first)
                    ++end;
                const std::uint32_t c = coloured[k].first;
                for (int s : {16, 8, 0})
                    Put16(groupBytes, ((c >> s) & 0xFF) * 256u);
                Put16(groupBytes, static_cast<std::uint32_t>(end - k));
                for (std::size_t j = k; j < end; ++j)
                    Put16(groupBytes, static_cast<std::uint32_t>(coloured[j].second));
                ++groups;
                k = end;
            }
            // The number of groups leads; a group holds three channels, a count and its positions.
            // With atoms 0 and 3 red and atom 1 blue there are 2 groups, blue first since 0x0000FF
            // sorts below 0xFF0000: count 1 with position 1, then count 2 with positions 0 and 3.
            Put16(flcl, groups);
            compound.SetChunkData(T("flcl"), flcl + groupBytes);
            std::vector<std::int32_t> positions;
            for (const auto& c : coloured)
                positions.push_back(c.second);
            // 'pBld' lists the same atoms by position, whereas the pairs above are ordered by
            // colour.
            std::sort(positions.begin(), positions.end());
            Put16(pbld, 1);
            Put16(pbld, 100);
            Put16(pbld, static_cast<std::uint32_t>(positions.size()));
            for (std::int32_t p : positions)
                Put16(pbld, static_cast<std::uint32_t>(p));
            compound.SetChunkData(T("pBld"), pbld);
        }
    }
    // The model data goes along only when the whole model was saved; a selection leaves it out.
    if (mode == 0 && atoms.size() == model.GetAtoms().size())
        if (ErrCode err = model.WriteModelData(compound, flag)) return err;
    return 0;
}

} // namespace

ErrCode WriteConnectionTableToCompound(ViewableModel& model, Compound& compound, std::int32_t mode,
                                       bool includeHelpers, bool excludeDisplay, std::int32_t flag) {
    compound.ClearChunks();
    // CollectForSave tests these flags, so they must be fresh before the lists are made.
    model.UpdateRectificationFlags();
    const ErrCode err = WriteAtomChunks(model, compound, mode, includeHelpers, excludeDisplay, flag);
    // After a failure the caller finds no half-filled set of chunks.
    if (err) compound.ClearChunks();
    return err;
}

// --- the view chunks ---

namespace {

ErrCode WriteViewChunks(ViewableModel& model, Compound& compound, std::int32_t mode) {
    ModelDisplaySettings& s = model.GetDisplaySettings();
    // The scale of the attached view is copied into the model's settings before they are written,
    // so saving changes them.
    if (ModelView* view = model.GetAttachedView())
        s.scaleFactor = static_cast<std::int16_t>(view->GetScale(nullptr));
    // Without root properties, mode 1 ('Bl&S') is written and the label and dot flags below come
    // out as off.
    const ModelDisplayProperties* root = model.GetDisplayProperties();
    const std::int32_t modelMode = root ? root->displayMode : 1;

    // Order and widths here fix the layout: the mode is at byte 2, the shading at 6, the two
    // colours at 12 and 18 and atomScale at 24.
    std::string b;
    Put16(b, 0);
    Put32(b, DisplayModeToTag(modelMode));
    // One tag stands for three flags, so the first one set wins: type, then depth, then edges, and
    // 'Soli' when none is set.
    Put32(b, s.shadeByType ? T("Elem") : s.shadeByDepth ? T("Dept") : s.fadeEdges ? T("Shad") : T("Soli"));
    Put8(b, static_cast<std::uint32_t>(s.colorByType));
    Put8(b, s.colorByDepth);
    PutColour16(b, s.backgroundColor);
    PutColour16(b, s.fadeColor);
    Put16(b, static_cast<std::uint16_t>(s.atomScale));
    Put16(b, static_cast<std::uint16_t>(s.widthMultiple));
    Put16(b, static_cast<std::uint16_t>(s.depthRatio));
    Put16(b, static_cast<std::uint16_t>(s.scaleFactor));
    Put8(b, s.varyByDepth);
    Put8(b, 0);
    Put8(b, s.extraFlag);
    for (int k = 0; k < 4; ++k)
        Put16(b, 0);
    compound.SetChunkData(T("pTYP"), b);

    b.clear();
    Put32(b, static_cast<std::uint32_t>(ToFixed16(s.rangeZ)));
    compound.SetChunkData(T("pZRn"), b);
    b.clear();
    Put16(b, static_cast<std::uint16_t>(s.vdwDotDensity));
    compound.SetChunkData(T("pVDD"), b);

    // This chunk comes to 51 bytes, the least that ReadCompoundViewSettings accepts: two mode
    // tags, eight colours from byte 8, two flags at 40 and 41, the double at 42 and a closing
    // zero.
    b.clear();
    Put32(b, DisplayModeToTag(s.ligandsModelType));
    Put32(b, DisplayModeToTag(s.solventModelType));
    PutRGB0(b, s.labelColor);
    for (std::uint32_t c : {s.turnColor, s.helixColor, s.sheetsColor, s.cylindarColor, s.ribbonColor,
                            s.nucleoColor, s.highlightedColor})
        PutRGB0(b, c);
    Put8(b, s.depthFading);
    Put8(b, s.perspective);
    PutDouble(b, s.fieldOfView);
    Put8(b, 0);
    compound.SetChunkData(T("pTY2"), b);

    const BuildingOptions& o = model.GetBuildingOptionsRecord();
    const MovieSettings& movie = model.GetMovieSettings();
    auto byte = [&](std::uint32_t tag, std::uint8_t v) {
        compound.SetChunkData(tag, std::string(1, static_cast<char>(v)));
    };
    auto word = [&](std::uint32_t tag, std::int16_t v) {
        std::string w;
        compound.PutInt(w, static_cast<std::uint16_t>(v), 2);
        compound.SetChunkData(tag, w);
    };
    // An option has a chunk of its own, so a reader can leave a setting at its present value when
    // the chunk is missing.
    byte(T("pCor"), o.autoCleanup);
    byte(T("pRec"), o.autoRectify);
    byte(T("pApS"), o.autoApplyStandards);
    byte(T("pCnt"), o.autoCenter);
    word(T("pBPx"), o.bondProx);
    byte(T("pTRN"), movie.trackInBlack);
    word(T("p#SV"), movie.frameIncrement);
    word(T("pSPD"), movie.replaySpeed);
    b.clear();
    PutFontName(b, kStoredFontName);
    compound.SetChunkData(T("pTWF"), b);
    word(T("pTWS"), 10);
    word(T("ClrP"), 0);

    b.clear();
    PutChunkHeader(b, 0);
    Put8(b, s.includeFooter);
    Put8(b, 0);
    Put16(b, static_cast<std::uint16_t>(s.printScale));
    compound.SetChunkData(T("mpnf"), b);
    b.clear();
    // Version 1 is the one the reader accepts for this tag: a flag byte and then the offset.
    PutChunkHeader(b, 1);
    Put8(b, s.showStereoView);
    Put16(b, static_cast<std::uint16_t>(s.stereoOffset));
    compound.SetChunkData(T("pSSV"), b);
    b.clear();
    PutChunkHeader(b, 0);
    PutFontName(b, kStoredFontName);
    Put16(b, static_cast<std::uint16_t>(s.labelFontSize));
    // Only the value 1 counts as on; other values of the label fields are stored as 0.
    Put8(b, root && root->symbolLabel == 1);
    Put8(b, root && root->serialLabel == 1);
    compound.SetChunkData(T("LblP"), b);
    const bool dots = root && root->atomDots == 1;
    // The empty 'pMDS' says on by being there, while 'pMDV' states on or off and is looked at
    // first when reading.
    if (dots) compound.SetChunkData(T("pMDS"), std::string());
    byte(T("pMDV"), dots ? 1 : 0);
    byte(T("pMAt"), root && root->atomSpheres != 0 ? 1 : 0);
    b.clear();
    Put32(b, s.atomSphere);
    compound.SetChunkData(T("pSSP"), b);
    b.clear();
    Put32(b, s.dotSurface);
    compound.SetChunkData(T("pDSP"), b);

    // The saved views: those the model holds (the attached view adds its own when the rendering layer
    // provides them).
    HVWMemIO io;
    io.BeginWrite();
    HVWStorageRecord& r = *io.GetStorage();
    r.byteOrderTag = kByteOrderLittleEndian;
    if (ErrCode err = WriteStorageHeader(r, 0)) return err;
    if (ErrCode err = WriteShort(1, r)) return err;
    if (ErrCode err = WriteShort(1, r)) return err;
    // A model without a view record still writes an empty one, so 'VwDt' is present and the reader
    // does not make up a view from the scale factor.
    HVWViewData empty;
    const HVWViewData* views = GetModelViewData(model);
    if (ErrCode err = (views ? *views : empty).Write(r)) return err;
    compound.PutChunkIO(io, T("VwDt"));

    b.clear();
    PutChunkHeader(b, 0);
    Put16(b, static_cast<std::uint16_t>(s.stereoSeparation));
    compound.SetChunkData(T("pSrO"), b);
    if (mode == 0 || mode == 1) {
        b.clear();
        PutChunkHeader(b, 0);
        for (int k = 0; k < 4; ++k)
            Put16(b, 0);
        compound.SetChunkData(T("pbnd"), b);
    }
    return 0;
}

// A chunk that begins with a chunk header: version read, tag taken for the rest.
bool OpenVersioned(const Compound& c, std::uint32_t tag, HVWMemIO& io, std::int16_t lowest,
                   std::int16_t highest, std::int16_t& version) {
    // A missing chunk and one with a version outside the range look the same to the caller, which
    // then passes over it without an error. After true, reading goes on behind the header.
    if (c.GetChunkIO(tag, io) != 0) return false;
    if (ReadStorageHeader(*io.GetStorage(), lowest, highest, 0) != 0) return false;
    version = io.GetStorage()->version;
    return true;
}

// memcpy needs no alignment, but it takes the machine's own byte order and checks no length, so
// the record must hold four bytes from this offset on.
std::uint32_t U32(const std::string& rec, std::size_t at) {
    std::uint32_t v = 0;
    std::memcpy(&v, &rec[at], 4);
    return v;
}
std::int16_t S16(const std::string& rec, std::size_t at) {
    std::int16_t v = 0;
    std::memcpy(&v, &rec[at], 2);
    return v;
}

// A missing chunk counts as success and leaves the value as it was; a chunk without a byte is an
// end-of-data error. The word and long readers below treat a missing chunk the same way.
ErrCode ReadByteChunk(const Compound& c, std::uint32_t tag, std::uint8_t& out) {
    std::string b;
    if (c.GetChunkData(tag, b) != 0) return 0;
    if (b.empty()) return ErrEndOfData();
    out = static_cast<std::uint8_t>(b[0]);
    return 0;
}

ErrCode ReadWordChunk(const Compound& c, std::uint32_t tag, std::int16_t& out) {
    HVWMemIO io;
    if (c.GetChunkIO(tag, io) != 0) return 0;
    return ReadShort(out, *io.GetStorage());
}

ErrCode ReadLongChunk(const Compound& c, std::uint32_t tag, std::int32_t& out) {
    HVWMemIO io;
    if (c.GetChunkIO(tag, io) != 0) return 0;
    return ReadLong(out, *io.GetStorage());
}

} // namespace

ErrCode WriteToCompound(ViewableModel& model, Compound& compound, std::int32_t mode, bool includeHelpers,
                        bool excludeDisplay, std::int32_t flag) {
    if (ErrCode err =
            WriteConnectionTableToCompound(model, compound, mode, includeHelpers, excludeDisplay, flag))
        return err;
    if (excludeDisplay) return 0;
    ErrCode err = WriteViewChunks(model, compound, mode);
    // The surfaces' parameters go with the settings, their stored forms after the atoms.
    if (!err) err = model.GetSurfaceSet().SaveParameters(compound);
    if (!err) err = model.GetSurfaceSet().SaveGeometry(compound);
    // A failure in the view or surface chunks also drops the connection table already written.
    if (err) compound.ClearChunks();
    return err;
}

ErrCode ReadCompoundViewSettings(const Compound& c, ViewableModel& model, bool pasting) {
    // Settings change as their chunks are read, so an error return leaves those already read in
    // place.
    ModelDisplaySettings& s = model.GetDisplaySettings();
    ModelDisplayProperties* root = model.GetDisplayProperties();
    std::string rec;
    const bool hasType = c.HasChunk(T("pTYP"));
    if (hasType && c.ReadTypeRecord(T("pTYP"), rec) == 0 && S16(rec, 0) == 0) {
        if (root) {
            root->displayMode = static_cast<std::int8_t>(TagToDisplayMode(U32(rec, 2)));
            root->NotifyOwner();
        }
        s.colorByType = static_cast<std::uint8_t>(rec[10]);
        s.colorByDepth = rec[11] != 0;
        // The record from ReadTypeRecord gives a colour four bytes, not the six written, so later
        // fields sit lower than in the chunk: atomScale is at 20 here and at 24 there.
        s.backgroundColor = ColorRefFrom(reinterpret_cast<const std::uint8_t*>(&rec[12]));
        s.fadeColor = ColorRefFrom(reinterpret_cast<const std::uint8_t*>(&rec[16]));
        s.atomScale = S16(rec, 20);
        s.widthMultiple = S16(rec, 22);
        s.depthRatio = S16(rec, 24);
        s.scaleFactor = S16(rec, 26);
        s.varyByDepth = static_cast<std::uint8_t>(rec[28]);
        s.extraFlag = static_cast<std::uint8_t>(rec[30]);
        // A known tag sets all three flags together, so no two of them are left on; an unknown tag
        // leaves them as they were.
        const std::uint32_t shading = U32(rec, 6);
        if (shading == T("Elem")) {
            s.shadeByType = 1;
            s.shadeByDepth = s.fadeEdges = 0;
        } else if (shading == T("Dept")) {
            s.shadeByDepth = 1;
            s.shadeByType = s.fadeEdges = 0;
        } else if (shading == T("Shad")) {
            s.fadeEdges = 1;
            s.shadeByType = s.shadeByDepth = 0;
        } else if (shading == T("Soli")) {
            s.shadeByType = s.shadeByDepth = s.fadeEdges = 0;
        }
    }
    if (hasType) {
        // Without stored views a record is made whose one item is the scale: a factor of 100 is
        // stored as 64 00 00 00.
        if (!c.HasChunk(T("VwDt"))) {
            auto views = std::make_unique<HVWViewData>();
            std::string scale;
            Put32(scale, static_cast<std::uint32_t>(static_cast<std::int32_t>(s.scaleFactor)));
            views->Add(T("pScl"), scale);
            model.SetViewDataRecord(std::move(views));
        }
        std::string t2;
        // A shorter chunk is not used at all, since the fixed offsets below run up to byte 49.
        if (c.GetChunkData(T("pTY2"), t2) == 0 && t2.size() >= 51) {
            HVWMemIO io;
            c.GetChunkIO(T("pTY2"), io);
            HVWStorageRecord& r = *io.GetStorage();
            std::int32_t lig = 0, sol = 0;
            // The two tags go through the record's reader, while the colours are single bytes and
            // can be taken straight from the data.
            ReadLong(lig, r);
            ReadLong(sol, r);
            s.ligandsModelType = TagToDisplayMode(static_cast<std::uint32_t>(lig));
            s.solventModelType = TagToDisplayMode(static_cast<std::uint32_t>(sol));
            const auto* u = reinterpret_cast<const std::uint8_t*>(t2.data());
            s.labelColor = ColorRefFrom(u + 8);
            std::uint32_t* colours[] = {&s.turnColor,   &s.helixColor,  &s.sheetsColor,     &s.cylindarColor,
                                        &s.ribbonColor, &s.nucleoColor, &s.highlightedColor};
            for (int k = 0; k < 7; ++k)
                *colours[k] = ColorRefFrom(u + 12 + 4 * k);
            s.depthFading = u[40];
            s.perspective = u[41];
            std::uint64_t bits = 0;
            // Starts with the highest byte at offset 49 and ends at 42, so the double, stored low
            // byte first, is rebuilt whatever the machine's byte order.
            for (int k = 7; k >= 0; --k)
                bits = (bits << 8) | u[42 + k];
            std::memcpy(&s.fieldOfView, &bits, 8);
        }
    }
    std::string dots;
    if (root) {
        // 'pMDV' decides when it has a byte. Otherwise the presence of 'pMDS' turns the dots on,
        // unless it has a first byte of zero.
        if (c.GetChunkData(T("pMDV"), dots) == 0 && !dots.empty())
            root->atomDots = dots[0] ? 1 : 0;
        else if (c.GetChunkData(T("pMDS"), dots) == 0)
            root->atomDots = dots.empty() ? 1 : (dots[0] ? 1 : 0);
        // An empty chunk gives 1, a nonzero first byte 2 and a zero one 0.
        if (c.GetChunkData(T("pMAt"), dots) == 0) root->atomSpheres = dots.empty() ? 1 : (dots[0] ? 2 : 0);
    }
    std::int32_t v32 = 0;
    if (c.HasChunk(T("pSSP"))) {
        if (ErrCode err = ReadLongChunk(c, T("pSSP"), v32)) return err;
        s.atomSphere = static_cast<std::uint32_t>(v32);
    }
    if (c.HasChunk(T("pDSP"))) {
        if (ErrCode err = ReadLongChunk(c, T("pDSP"), v32)) return err;
        s.dotSurface = static_cast<std::uint32_t>(v32);
    }
    HVWMemIO io;
    std::int16_t version = 0;
    if (OpenVersioned(c, T("pStO"), io, 0, 1, version)) {
        HVWStorageRecord& r = *io.GetStorage();
        // Version 0 holds just the offset and means stereo by being there; version 1 puts a flag
        // byte before the offset. A flag of zero leaves viewCount alone.
        if (version == 1) {
            std::string b;
            if (ErrCode err = ReadBytes(r, b, 1)) return err;
            s.showStereoView = static_cast<std::uint8_t>(b[0]);
            if (b[0]) s.viewCount = 2;
        }
        if (ErrCode err = ReadShort(s.stereoOffset, r)) return err;
        if (version == 0) {
            s.showStereoView = 1;
            s.viewCount = 2;
        }
    } else if (OpenVersioned(c, T("pSSV"), io, 1, 1, version)) {
        // This form is looked at only when 'pStO' could not be opened.
        HVWStorageRecord& r = *io.GetStorage();
        std::string b;
        if (ErrCode err = ReadBytes(r, b, 1)) return err;
        if (ErrCode err = ReadShort(s.stereoOffset, r)) return err;
        s.showStereoView = static_cast<std::uint8_t>(b[0]);
        if (b[0]) s.viewCount = 2;
    }
    if (OpenVersioned(c, T("LblP"), io, 0, 0, version)) {
        HVWStorageRecord& r = *io.GetStorage();
        std::string name, flags;
        std::int16_t size = 0;
        // The font name is read to reach the fields behind it and then dropped. A size below 1
        // leaves the present font size.
        if (ErrCode err = ReadLengthPrefixedString(r, name)) return err;
        if (ErrCode err = ReadShort(size, r)) return err;
        if (ErrCode err = ReadBytes(r, flags, 2)) return err;
        if (size >= 1) s.labelFontSize = size;
        if (root) {
            root->symbolLabel = flags[0] ? 1 : 0;
            root->serialLabel = flags[1] ? 1 : 0;
        }
    }
    if (OpenVersioned(c, T("pSrO"), io, 0, 0, version))
        if (ErrCode err = ReadShort(s.stereoSeparation, *io.GetStorage())) return err;
    if (c.HasChunk(T("pZRn"))) {
        if (ErrCode err = ReadLongChunk(c, T("pZRn"), v32)) return err;
        s.rangeZ = FromFixed16(v32);
    }
    if (ErrCode err = ReadWordChunk(c, T("pVDD"), s.vdwDotDensity)) return err;
    BuildingOptions& o = model.GetBuildingOptionsRecord();
    for (auto [tag, field] :
         {std::pair{T("pCor"), &o.autoCleanup}, std::pair{T("pRec"), &o.autoRectify},
          std::pair{T("pApS"), &o.autoApplyStandards}, std::pair{T("pCnt"), &o.autoCenter}})
        if (ErrCode err = ReadByteChunk(c, tag, *field)) return err;
    if (ErrCode err = ReadWordChunk(c, T("pBPx"), o.bondProx)) return err;
    if (OpenVersioned(c, T("mpnf"), io, 0, 0, version)) {
        std::string b;
        if (ErrCode err = ReadBytes(*io.GetStorage(), b, 2)) return err;
        s.includeFooter = static_cast<std::uint8_t>(b[0]);
        if (ErrCode err = ReadShort(s.printScale, *io.GetStorage())) return err;
    }
    MovieSettings& movie = model.GetMovieSettings();
    if (ErrCode err = ReadByteChunk(c, T("pTRN"), movie.trackInBlack)) return err;
    if (ErrCode err = ReadWordChunk(c, T("pSPD"), movie.replaySpeed)) return err;
    if (ErrCode err = ReadWordChunk(c, T("p#SV"), movie.frameIncrement)) return err;
    // Pasting leaves the model's surface parameters as they are.
    if (!pasting)
        if (ErrCode err = model.GetSurfaceSet().LoadParameters(c)) return err;
    // Pasted data with a 'pusl' chunk ends here, before its stored views would replace the
    // model's.
    if (pasting && c.HasChunk(T("pusl"))) return 0;
    if (OpenVersioned(c, T("VwDt"), io, 0, 0, version)) {
        HVWStorageRecord& r = *io.GetStorage();
        std::int16_t ignored = 0;
        // Steps over the two words that WriteViewChunks sets to 1.
        if (ErrCode err = ReadShort(ignored, r)) return err;
        if (ErrCode err = ReadShort(ignored, r)) return err;
        // The views are read into a new record, which replaces the model's only after the reading
        // succeeded.
        auto views = std::make_unique<HVWViewData>();
        if (ErrCode err = views->Read(r)) return err;
        model.SetViewDataRecord(std::move(views));
    }
    return 0;
}

// --- building a model from a compound ---

ErrCode BuildModelFromCompound(ViewableModel& model, const Compound& compound) {
    // A return before Commit takes the new atoms and bonds out again and restores the kept
    // compound.
    ModelBuildGuard guard(model);
    // The document takes the place of the whole model, at its stored coordinates.
    std::vector<std::int32_t> whole(static_cast<std::size_t>(model.GetNumAtoms()));
    // Names the atoms present before the build by index, 0, 1 and 2 for a model of three.
    std::iota(whole.begin(), whole.end(), 0);
    if (ErrCode err = model.AddCompound(compound, whole, {}, true, true, false)) return err;
    const Compound& records = compound;
    // A stored solvent surface is recomputed over a box widened by the atoms' cached radii, which the new
    // atoms do not have yet.
    model.UpdateAtomTypeColors(true);
    if (ErrCode err = model.GetSurfaceSet().LoadGeometry(records)) return err;
    // What nothing here consumed stays with the model and is written back with it.
    static const std::set<std::uint32_t> consumed = {
        T("chrg"), T("cart"), T("Cart"), T("bond"), T("attm"), T("attc"), T("symb"), T("achg"), T("pMas"),
        T("pRad"), T("pATN"), T("pSr#"), T("pINT"), T("STRO"), T("cMSR"), T("GRUP"), T("pvis"), T("pSSN"),
        T("pHSN"), T("pSES"), T("pHES"), T("pSVD"), T("pHDS"), T("pSAt"), T("pHAt"), T("flcl"), T("pBld"),
        T("pTYP"), T("pZRn"), T("pVDD"), T("pTY2"), T("pCor"), T("pRec"), T("pApS"), T("pCnt"), T("pBPx"),
        T("pTRN"), T("p#SV"), T("pSPD"), T("pTWF"), T("pTWS"), T("ClrP"), T("mpnf"), T("pSSV"), T("pStO"),
        T("LblP"), T("pMDS"), T("pMDV"), T("pMAt"), T("pSSP"), T("pDSP"), T("VwDt"), T("pSrO"), T("pbnd"),
        T("pusl"), T("pVDW"), T("pSAP"), T("pCon"), T("pSAS"), T("pGeS")};
    // The next save writes the consumed chunks afresh from the model, so their old copies are
    // taken out. A tag that gains a reader or writer above belongs in the set too, or its old copy
    // would be merged into later saves.
    Compound kept = records;
    for (std::uint32_t tag : consumed)
        kept.RemoveChunk(tag);
    // The atoms now live in the model, so the kept compound, stripped of its atom chunks, must not
    // claim to hold them.
    kept.SetAtomCount(0);
    kept.SetBondCount(0);
    model.GetCompound() = kept;
    model.RebuildFreeSerialNumbers();
    // Comes last, because the guard's destructor would otherwise undo the finished build.
    guard.Commit();
    return 0;
}
