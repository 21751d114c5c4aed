/*
 * Turns a filled model record into a connection-table document and has a renderer make text of it;
 * reading goes to the chemistry core instead. PrepareCTRecord asks for the columns before the
 * record is filled, then WriteCTRecord copies them through FillCTTextDocument, renders and writes.
 * Columns shorter than the atom or bond count are skipped rather than indexed, so a partly filled
 * record still gives a document. The three line options are stored and shown together, and
 * WriteRecord uses the first two to choose the leading empty lines.
 */
#include "fileio/filters/ConnectionFilter.h"

#include "compat/ui/Dialog.h"
#include "fileio/FillRecord.h"
#include "fileio/FilterReadWrite.h"
#include "fileio/FilterRows.h"
#include "formats/text/CTText.h"
#include "hvutil/TextUtil.h"
#include "model/containers/ViewableModel.h"
#include "model/records/ModelFileRecord.h"
#include "platform/RegistryTool.h"
#include "platform/StorageRecord.h"

namespace {

constexpr int kLineBoxes[3] = {1178, 1179, 1180};

// The exchange bond order of a record bond: single, double, triple, or aromatic (shown delocalised) for the
// two delocalised codes; a bond without a code takes its type column's.
void MapBondCode(std::uint8_t code, std::uint8_t kind, CTBondRecord& bond) {
    // Only kind 4 stands in for a missing code, as code 4; other kinds fall back to a single bond.
    if (code == 0) code = kind == 4 ? 4 : 1;
    switch (code) {
    case 2:
        bond.m_order = 2;
        break;
    case 3:
        // The document's orders are separate bits, not bond counts: a triple bond is 4, not 3.
        bond.m_order = 4;
        break;
    case 4:
    case 5:
        bond.m_order = 128;
        bond.m_display = 1;
        break;
    default:
        bond.m_order = 1;
        break;
    }
}

// Guards each column before it is indexed. A column still at its one-element request size fails
// for two or more atoms; a count of 0 accepts an empty list, and a negative count fails.
template <class List> bool Has(const List& list, std::int32_t count) {
    return count >= 0 && list.size() >= static_cast<std::size_t>(count);
}

} // namespace

void FillCTTextDocument(CTTextReader& document, const ModelFileRecord& record) {
    const std::int32_t n = record.atomCount;
    const bool counts =
        Has(record.doubleCounts, n) && Has(record.tripleCounts, n) && Has(record.delocalizedCounts, n);
    for (std::int32_t i = 0; i < n; ++i) {
        const auto k = static_cast<std::size_t>(i);
        CTAtomRecord atom;
        atom.m_number = i + 1;
        if (Has(record.positions, n)) {
            atom.m_x = record.positions[k].x;
            // Negating y and z together is a half turn about the x axis, so handedness is kept;
            // negating just one would mirror the molecule and invert its stereocentres.
            atom.m_y = -record.positions[k].y;
            atom.m_z = -record.positions[k].z;
        }
        if (Has(record.symbols, n)) atom.m_symbol = record.symbols[k];
        if (Has(record.typeTexts, n)) atom.m_type = hv::ParseInt(record.typeTexts[k].c_str());
        if (counts)
            atom.m_sat = record.doubleCounts[k] + record.tripleCounts[k] + record.delocalizedCounts[k] > 0;
        if (Has(record.serialNumbers, n)) atom.m_serial = record.serialNumbers[k];
        // The cast drops the fraction towards zero: 0.9 becomes 0 and -1.5 becomes -1.
        if (Has(record.charges, n)) atom.m_charge = static_cast<std::int32_t>(record.charges[k]);
        if (Has(record.massNumbers, n)) atom.m_isotope = record.massNumbers[k];
        document.m_atoms.push_back(atom);
        ++document.m_atomCount;
    }
    const std::int32_t m = record.bondCount;
    // Without both end columns no bond can be named, so the document keeps its atoms and has no
    // bonds.
    if (!Has(record.bondAtoms1, m) || !Has(record.bondAtoms2, m)) return;
    for (std::int32_t j = 0; j < m; ++j) {
        const auto k = static_cast<std::size_t>(j);
        CTBondRecord bond;
        bond.m_number = j + 1;
        // Record bonds hold 0-based atom indices while m_number starts at 1, so a bond 0-4 is
        // written as 1-5.
        bond.m_atom1 = record.bondAtoms1[k] + 1;
        bond.m_atom2 = record.bondAtoms2[k] + 1;
        MapBondCode(Has(record.bondOrders, m) ? record.bondOrders[k] : 0,
                    Has(record.bondKinds, m) ? record.bondKinds[k] : 0, bond);
        document.m_bonds.push_back(bond);
        ++document.m_bondCount;
    }
}

void PrepareCTRecord(ModelFileRecord& record, std::int16_t order) {
    record.coordinateOption = order;
    record.keepLonePairs = 0;
    WantStructureColumns(record);
}

ErrCode WriteCTRecord(const ModelFileRecord& record, HVWStorageRecord& stream, const std::string& comment,
                      CTTextRenderer render) {
    CTTextReader document(record.fileName, false, comment);
    FillCTTextDocument(document, record);
    // The whole text is rendered before the table's single write.
    const std::string text = render(document);
    return stream.Write(text.data(), static_cast<std::uint32_t>(text.size()));
}

ConnectionFilter::ConnectionFilter() {
    Register(FilterRowOf<ConnectionFilter>());
}

ErrCode ConnectionFilter::ReadModel(ViewableModel& model, HVWStorageRecord& stream, const BuildingOptions*) {
    return ReadModelThroughCore(model, stream, detectFormat, u"chemical/x-ct");
}

ErrCode ConnectionFilter::BeginWrite(ModelFileRecord& record) {
    PrepareCTRecord(record, 1);
    return 0;
}

ErrCode ConnectionFilter::WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    // The first option that is on wins: line1 and line2 both on give no empty line, line2 alone
    // gives one, and line3 alone gives two.
    const int blank = line1 ? 0 : line2 ? 1 : 2;
    for (int k = 0; k < blank; ++k)
        if (ErrCode err = stream.Write("\n", 1)) return err;
    return WriteCTRecord(record, stream, {}, &WriteCTText);
}

void ConnectionFilter::SerializeOptions(RegistryTool& store, bool load) {
    bool* flags[3] = {&line1, &line2, &line3};
    const char16_t* names[3] = {u"line 1", u"line 2", u"line 3"};
    for (int k = 0; k < 3; ++k) {
        if (load) {
            std::uint32_t raw = 0;
            // A value missing from the store leaves the flag as it was, so the member defaults
            // survive a first run.
            if (store.QueryDWord(names[k], raw)) *flags[k] = raw != 0;
        } else {
            store.WriteInt(names[k], *flags[k] ? 1 : 0);
        }
    }
}

void ConnectionFilter::ExchangeOptions(FilterOptionExchange& exchange, bool) {
    bool* flags[3] = {&line1, &line2, &line3};
    for (int k = 0; k < 3; ++k) {
        compat::ui::Control* box = exchange.dialog.FindControl(kLineBoxes[k]);
        // A dialog without this control leaves the flag unchanged in both directions.
        if (!box) continue;
        if (exchange.saveAndValidate)
            *flags[k] = box->checked;
        else
            box->checked = *flags[k];
    }
}

void ConnectionFilter::InitOptionControls(compat::ui::Dialog& dialog, bool forRead) {
    static const char16_t* const kRead[3] = {u"Skip One Line", u"Skip 2 Lines", u"Skip 3 Lines"};
    static const char16_t* const kWrite[3] = {u"Save One Blank Line", u"Save 2 Blank Lines",
                                              u"Save 3 Blank Lines"};
    for (int k = 0; k < 3; ++k)
        if (compat::ui::Control* box = dialog.FindControl(kLineBoxes[k]))
            box->text = forRead ? kRead[k] : kWrite[k];
}
