/*
 * Converts between a z-matrix text and a model file record. Reading takes atom lines up to a blank
 * line, each naming earlier atoms by 1-based number, and collects the bonds they imply; the pairs
 * after the blank line then add or remove bonds, and the result goes into the record before bond
 * orders and charges are worked out. Writing is the mirror image: BeginWrite sets the mode,
 * FillRecord may rebuild the model's z-matrix, and WriteRecord prints the atom lines and the pairs
 * that make the reader arrive at the record's bonds. Atom and bond numbers are 0-based in memory
 * and 1-based in the text.
 */
#include "fileio/filters/InternalFilter.h"

#include <cstdlib>
#include <map>
#include <vector>

#include "fileio/FilterAtomTypeTable.h"
#include "fileio/FilterRows.h"
#include "fileio/ReadErrors.h"
#include "fileio/filters/FilterOptions.h"
#include "fileio/filters/RecordText.h"
#include "model/building/CalcSortBuilder.h"
#include "model/containers/ViewableModel.h"
#include "model/objects/Atom.h"
#include "model/records/ModelFileRecord.h"
#include "platform/IndexedStrings.h"
#include "platform/StorageRecord.h"

namespace internal_io {

constexpr int kTableList = 529;
constexpr int kTableItem = 7;
// Nouns of list 512 and reasons (codes) of list 513.
constexpr int kText = 3, kBondAtom = 8, kDistance = 9, kAngleAtom = 10, kAngle = 11, kThirdAtom = 12,
              kThird = 13, kKind = 14, kFirstAtom = 15;
constexpr int kBelowOne = 8, kNonNumeric = 14, kSameAsBondAtom = 15, kSameAsAngleAtom = 16,
              kNotPositioned = 23;

constexpr FilterOptionSlot<InternalFilter> kOptions[] = {
    {u"Use Internal Coordinates", 1183, &InternalFilter::useInternalCoordinates},
    {u"Use SN", 1184, &InternalFilter::useSerialNumbers},
    {u"Use Dihedral", 1185, &InternalFilter::useDihedralsOnly},
};

// An empty string passes, so WriteRecord tests for that separately. Exponents and plus signs do
// not pass: "1e5" fails at its "e".
bool OnlyNumberCharacters(const std::string& line) {
    for (char c : line)
        if (!((c >= '0' && c <= '9') || c == ' ' || c == '-' || c == '.')) return false;
    return true;
}

// A bond list with removal of the first bond between two atoms in either order, at a cost that stays linear
// in the file.
class BondList {
public:
    // Repeated pairs are kept as separate bonds, each with its own index under the shared key.
    void Add(std::int32_t a, std::int32_t b) {
        byPair_[Key(a, b)].push_back(bonds_.size());
        bonds_.push_back({a, b});
        ++count_;
    }
    // Only marks the bond as removed: erasing it from bonds_ would shift the indices that byPair_
    // holds for later bonds. A pair with no bond left is ignored.
    void RemoveFirst(std::int32_t a, std::int32_t b) {
        auto it = byPair_.find(Key(a, b));
        if (it == byPair_.end()) return;
        // The marks catch up with bonds_ only when something is removed, so Into treats an index
        // past their end as not removed.
        removed_.resize(bonds_.size(), false);
        removed_[it->second.front()] = true;
        it->second.erase(it->second.begin());
        // An emptied entry must go, because the front() call above relies on every list in the map
        // holding at least one index.
        if (it->second.empty()) byPair_.erase(it);
        --count_;
    }
    std::size_t Count() const { return count_; }
    void Into(ModelFileRecord& record) const {
        for (std::size_t k = 0; k < bonds_.size(); ++k)
            if (k >= removed_.size() || !removed_[k])
                AddRecordBond(record, bonds_[k].first, bonds_[k].second, 0);
    }

private:
    // Puts the smaller number first, so that (5, 2) and (2, 5) both look up (2, 5).
    static std::pair<std::int32_t, std::int32_t> Key(std::int32_t a, std::int32_t b) {
        return a < b ? std::pair{a, b} : std::pair{b, a};
    }
    std::vector<std::pair<std::int32_t, std::int32_t>> bonds_;
    std::vector<bool> removed_;
    // Bonds not removed; bonds_.size() also counts the removed ones.
    std::size_t count_ = 0;
    // For each ordered pair, the indices into bonds_ of its remaining bonds, oldest first.
    std::map<std::pair<std::int32_t, std::int32_t>, std::vector<std::size_t>> byPair_;
};

// One z-matrix line for atom number `n` (1-based); the reference numbers are checked against it.
ErrCode ReadZMatrixLine(RecordTextLines& lines, std::int32_t n, ZMatrixEntry& entry, std::string& type,
                        bool& bonded) {
    // Checked before any field is read, so a letter anywhere in the line is reported against the
    // atom's text and not against one field.
    if (!OnlyNumberCharacters(lines.line)) return ReportLineAtomError(n, kText, kNonNumeric, lines);
    const char* cursor = lines.Begin();
    const char* end = lines.End();
    ReadWordToken(cursor, end, type);
    bonded = false;
    // The first atom has nothing to refer to: only its type is taken and the rest of its line is
    // not looked at.
    if (n == 1) return 0;
    std::int32_t refs[3] = {0, 0, 0};
    double* values[3] = {&entry.distance, &entry.angle, &entry.third};
    const int refFields[3] = {kBondAtom, kAngleAtom, kThirdAtom},
              valueFields[3] = {kDistance, kAngle, kThird};
    // Atom 2 reads one reference with its value, atom 3 two, and atom 4 and later three, since no
    // more earlier atoms exist to refer to.
    for (int r = 0; r < 3 && r < n - 1; ++r) {
        if (r == 2 && IsBlankText(cursor, end)) break; // an atom placed by distance and angle alone
        if (int code = ReadIntToken(cursor, end, refs[r]))
            return ReportLineAtomError(n, refFields[r], code, lines);
        std::int32_t ref = refs[r];
        // The minus sign is a flag, not part of the number: "-3" measures the distance from atom 3
        // but implies no bond. refs[0] keeps the sign for the test at the end.
        if (r == 0 && ref < 0) ref = -ref; // not bonded to its distance reference
        if (ref < 1) return ReportLineAtomError(n, refFields[r], kBelowOne, lines);
        // References may only point backwards, so atom 4 can name 1 to 3. This also rules out an
        // atom that refers to itself.
        if (ref >= n) return ReportLineAtomError(n, refFields[r], kNotPositioned, lines);
        // refs[0] may still be negative, hence the absolute value: distance reference -3 followed
        // by angle reference 3 is the same atom twice.
        if (r > 0 && ref == std::abs(refs[0]))
            return ReportLineAtomError(n, refFields[r], kSameAsBondAtom, lines);
        if (r == 2 && ref == refs[1]) return ReportLineAtomError(n, refFields[r], kSameAsAngleAtom, lines);
        if (int code = ReadDoubleToken(cursor, end, *values[r]))
            return ReportLineAtomError(n, valueFields[r], code, lines);
        (r == 0 ? entry.distanceAtom : r == 1 ? entry.angleAtom : entry.thirdAtom) = ref - 1;
        if (r == 2) {
            double kind = 0;
            if (int code = ReadDoubleToken(cursor, end, kind))
                return ReportLineAtomError(n, kKind, code, lines);
            // Only the sign of this field counts, so 2.5 is stored as 1 and -3 as -1.
            entry.kind = kind < 0 ? -1 : kind > 0 ? 1 : 0;
        }
    }
    bonded = refs[0] > 0;
    return 0;
}

} // namespace internal_io

InternalFilter::InternalFilter() {
    Register(FilterRowOf<InternalFilter>());
}

void InternalFilter::SerializeOptions(RegistryTool& store, bool load) {
    SerializeOptionSlots(*this, internal_io::kOptions, store, load);
}

void InternalFilter::ExchangeOptions(FilterOptionExchange& exchange, bool) {
    ExchangeOptionSlots(*this, internal_io::kOptions, exchange);
}

ErrCode InternalFilter::ReadRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    using namespace internal_io;
    std::string tablePath;
    if (ErrCode err = SupportTablePath(IndexedString(kTableList, kTableItem), tablePath)) return err;
    FilterAtomTypeTable table(tablePath);

    RecordTextLines lines(stream);
    if (ErrCode err = lines.Next()) return err; // the first line is not read
    record.zMatrix.clear();
    record.typeTexts.clear();
    // The count must start from zero, as each line's atom number is derived from it.
    record.atomCount = record.bondCount = 0;
    BondList bonds;
    bool ended = false;
    for (;;) {
        const ErrCode err = lines.Next();
        // The data may end right after the atoms, which means no bond corrections. The flag keeps
        // the correction loop from reading on.
        if (IsErrEndOfData(err)) {
            ended = true;
            break;
        }
        if (err) return err;
        if (lines.IsBlank()) break;
        lines.ReplaceSeparators();
        const std::int32_t n = record.atomCount + 1;
        ZMatrixEntry entry;
        std::string type;
        bool bonded = false;
        if (ErrCode e = ReadZMatrixLine(lines, n, entry, type, bonded)) return e;
        record.zMatrix.push_back(entry);
        record.typeTexts.push_back(type);
        ++record.atomCount;
        // Atom 3 placed from atom 1 adds the bond (2, 0). The first atom is never bonded here, so
        // distanceAtom has been set whenever this runs.
        if (bonded) bonds.Add(n - 1, entry.distanceAtom);
    }

    const auto atoms = static_cast<std::size_t>(record.atomCount);
    record.charges.assign(atoms, 0);
    record.symbols.assign(atoms, std::string());
    SizeTranslatedColumns(record);
    // When the table's translation does not return 0, the symbols are taken from the type texts.
    if (table.TranslateAtomTypes(record, 0, -1, true) != 0) record.SymbolsFromTypeTexts(0, -1);

    // Bond corrections: a pair that is the z-matrix bond of one of its atoms removes it, any other adds one.
    while (!ended) {
        const ErrCode err = lines.Next();
        if (IsErrEndOfData(err)) break;
        if (err) return err;
        lines.ReplaceSeparators();
        // The number used in messages is one past the bonds present now, so removals lower it
        // again.
        const auto bondNumber = static_cast<std::int32_t>(bonds.Count()) + 1;
        const char* cursor = lines.Begin();
        std::int32_t pair[2] = {0, 0};
        for (int e = 0; e < 2; ++e) {
            if (int code = ReadIntToken(cursor, lines.End(), pair[e]))
                return ReportLineBondError(bondNumber, kFirstAtom + e, code, lines);
        }
        // Has to come before the lookups below, which index the z-matrix with both numbers.
        if (LeaveOutBondToMissingAtom(record, lines, pair[0], pair[1], record.atomCount)) continue;
        const std::int32_t a = pair[0] - 1, b = pair[1] - 1;
        // With atom 4 placed from atom 2, the pair "2 4" gives a = 1 and b = 3; entry 3 refers to
        // atom 1, so the bond goes. "4 2" has the same effect.
        if (record.zMatrix[static_cast<std::size_t>(a)].distanceAtom == b ||
            record.zMatrix[static_cast<std::size_t>(b)].distanceAtom == a)
            bonds.RemoveFirst(a, b);
        else
            bonds.Add(a, b);
    }
    // Bonds enter the record with order 0 and only after all corrections. The steps below work on
    // the record's bonds, so they have to follow.
    bonds.Into(record);
    if (record.atomCount > 0) {
        record.BondOrdersFromAtomTypes();
        record.KekulizeBonds();
        record.DoubleBondsForOpenValences();
        record.FormalChargesFromBonds();
    }
    return 0;
}

// The columns given one entry here are the ones WriteRecord relies on; it uses the symbols only to
// name an atom in its error message.
ErrCode InternalFilter::BeginWrite(ModelFileRecord& record) {
    record.internalCoordinateOption = ZMatrixMode();
    record.zMatrix.resize(1);
    record.typeTexts.resize(1);
    record.symbols.resize(1);
    record.bondAtoms1.resize(1);
    record.bondAtoms2.resize(1);
    return 0;
}

ErrCode InternalFilter::FillRecord(ViewableModel& model, ModelFileRecord& record,
                                   std::u16string_view tableFile) {
    // Only mode 0 uses the model's own internal coordinates. One atom without a distance reference
    // is normal, since the first has none; a second one could not be placed from the lines
    // written. The sort works on the model, so it has to precede the base class call that fills
    // the record.
    if (record.internalCoordinateOption == 0 && model.GetNumAtoms() > 0) {
        std::int32_t unplaced = 0;
        for (const Atom* atom : model.GetAtoms())
            unplaced += atom->GetDistanceAtom() == nullptr;
        if (unplaced > 1) SortAtomsForZMatrix(model, model.GetAtom(0), 0);
    }
    return HVWFilter::FillRecord(model, record, tableFile);
}

ErrCode InternalFilter::WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    const auto n = static_cast<std::size_t>(std::max(record.atomCount, 0));
    // Type fields are numbers: an atom whose type has no number here would make a file that does not open.
    for (std::size_t i = 0; i < n; ++i)
        if (!internal_io::OnlyNumberCharacters(record.typeTexts[i]) || record.typeTexts[i].empty())
            return SetErrorText(kErrCodeCustomMessage,
                                "this model can not be saved in this format because atom " +
                                    std::to_string(i + 1) + " (" + record.symbols[i] +
                                    ") has no type number in it");
    // Stands for the first line, which ReadRecord skips.
    std::string text = "\r\n";
    for (std::size_t i = 0; i < n; ++i) {
        const ZMatrixEntry& z = record.zMatrix[i];
        std::string line = PadLeft(record.typeTexts[i].substr(0, 4), 4);
        // The fields are read as words: each keeps a blank before it, also when its value fills it.
        auto number = [](std::int32_t v) { return SeparatedField(FormatIntPadded(v, 0), 4); };
        auto value = [](double v, int decimals) { return SeparatedField(FormatFixed(v, decimals), 10); };
        // The nesting ends the line at the first missing reference, as the reader takes the fields
        // strictly in order and could not tell which one was left out.
        if (i > 0 && z.distanceAtom >= 0) {
            line += number(z.distanceAtom + 1) + value(z.distance, 5);
            if (z.angleAtom >= 0) {
                line += number(z.angleAtom + 1) + value(z.angle, 4);
                if (z.thirdAtom >= 0) line += number(z.thirdAtom + 1) + value(z.third, 4) + number(z.kind);
            }
        }
        text += line + "\r\n";
    }
    // Bonds the z-matrix does not imply are listed after an empty line, and the z-matrix bonds the model
    // lacks.
    std::vector<bool> accounted(n, false);
    // Collects both kinds of correction. The reader tells them apart by the z-matrix: a pair that
    // matches a distance reference removes a bond, another adds one.
    std::string pairs;
    for (std::int32_t b = 0; b < record.bondCount; ++b) {
        const std::int32_t u = record.bondAtoms1[static_cast<std::size_t>(b)];
        const std::int32_t v = record.bondAtoms2[static_cast<std::size_t>(b)];
        // Marks the atom whose own reference the bond follows. For a bond between atoms 1 and 3
        // where atom 3 is placed from atom 1, entry 2 is marked and no pair is written.
        if (record.zMatrix[static_cast<std::size_t>(u)].distanceAtom == v)
            accounted[static_cast<std::size_t>(u)] = true;
        else if (record.zMatrix[static_cast<std::size_t>(v)].distanceAtom == u)
            accounted[static_cast<std::size_t>(v)] = true;
        else
            pairs += SeparatedField(FormatIntPadded(u + 1, 0), 5) +
                     SeparatedField(FormatIntPadded(v + 1, 0), 5) + "\r\n";
    }
    // Distance references are written without a minus sign, so the reader assumes a bond for each.
    // An atom still unmarked has no such bond in the model, and listing the pair takes it away on
    // reading.
    for (std::size_t i = 1; i < n; ++i)
        if (record.zMatrix[i].distanceAtom >= 0 && !accounted[i])
            pairs += SeparatedField(FormatIntPadded(static_cast<std::int32_t>(i) + 1, 0), 5) +
                     SeparatedField(FormatIntPadded(record.zMatrix[i].distanceAtom + 1, 0), 5) + "\r\n";
    // The empty line ends the reader's atom loop, so it is needed only when pairs follow.
    if (!pairs.empty()) text += "\r\n" + pairs;
    return WriteStringBytes(stream, text);
}

ErrCode InternalFilter::WriteDocumentDefault(HVWDocument& document, HVWStorageRecord& stream) {
    return WriteDocument(document, stream, internal_io::kTableList, internal_io::kTableItem);
}

ErrCode InternalFilter::SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file,
                                                  HVWFileInfo& nameFile, std::u16string_view) {
    return SaveRecordDocumentToFile(*this, document, file, nameFile,
                                    IndexedString(internal_io::kTableList, internal_io::kTableItem));
}
