// The older table-based body of the native model file (versions 22346 to 22370): a settings record, typed
// tables, atom records, per-view records, bond records and a few trailing records. Read only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fileio/ReadErrors.h"
#include "fileio/VrtFilter.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/PartModel.h"
#include "model/containers/ViewableModel.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/geometry/RingPerception.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "platform/FourCC.h"
#include "platform/SimpleTable.h"
#include "platform/StorageRecord.h"
#include "platform/TableCell.h"
#include "platform/TableRecord.h"

namespace {

// The process-wide frame state of the table form.
std::int16_t gFrameState = 0;
// Null until SetSavedWindowOnScreenTest installs a function. ReadVrtTableFile needs it only when
// the frame state read from the file is 2.
SavedWindowTest gSavedWindowTest = nullptr;

// Reads with the bytes left checked, so a count from the file never runs past the data.
struct In {
    // A reference, so these helpers and the functions handed the record directly advance one
    // shared read position.
    HVWStorageRecord& r;
    // A zero count succeeds at once without touching the record, so callers can pass computed
    // lengths unchecked.
    ErrCode Skip(std::uint32_t n) { return n ? SkipBytes(r, n) : 0; }
    ErrCode Byte(std::uint8_t& v) {
        std::string b;
        if (ErrCode err = ReadBytes(r, b, 1)) return err;
        v = static_cast<std::uint8_t>(b[0]);
        return 0;
    }
    ErrCode Short(std::int16_t& v) { return ReadShort(v, r); }
    ErrCode Long(std::int32_t& v) { return ReadLong(v, r); }
    ErrCode Fixed(double& v) {
        std::int32_t raw = 0;
        if (ErrCode err = ReadLong(raw, r)) return err;
        v = WordToFraction(raw);
        return 0;
    }
    // Packs three 16-bit channels into one value, keeping the high byte of each, the first channel
    // lowest. Channels 0xFF00, 0x8000 and 0x1234 give 0x1280FF.
    ErrCode Colour(std::uint32_t& colorRef) {
        std::int16_t c[3];
        for (std::int16_t& x : c)
            if (ErrCode err = ReadShort(x, r)) return err;
        // The cast to unsigned comes before the shift because 0xFF00 is negative as a 16-bit
        // signed value; shifted as it is, its sign bits would spill over the other channels.
        colorRef = (static_cast<std::uint16_t>(c[0]) >> 8) | ((static_cast<std::uint16_t>(c[1]) >> 8) << 8) |
                   ((static_cast<std::uint16_t>(c[2]) >> 8) << 16);
        return 0;
    }
    ErrCode Rect(HVWRect& rect) { return ReadRect(rect, r); }
    ErrCode Left(std::int64_t& left) { return r.GetRemaining(left); }
};

// Leaves the enclosing function with the first non-zero error code and evaluates its argument
// once. The do/while wrapper makes it a single statement, so it can follow an if or for without
// braces.
#define TRY(expr)                                                                                            \
    do {                                                                                                     \
        if (ErrCode err_ = (expr)) return err_;                                                              \
    } while (0)

// What the early records tell the later ones: the version that selects the layout, the number of
// per-view passes, and the frame state and window that are judged after the whole body is read.
struct TableState {
    std::int16_t version = 0;
    // Replaced by the number in the file before the first typed table is read.
    std::int16_t tableVersion = 20567;
    std::int16_t viewCount = 1;
    std::int16_t frameState = 0;
    HVWRect window;
};

// Reads the settings strictly in file order; there are no field tags, so a wrong skip for one
// version shifts everything after it. Values read into locals and not stored are there to advance
// the position. Settings go straight into the model, which the caller deletes if a later read
// fails.
ErrCode ReadModelSettingsRecord(In& in, ViewableModel& model, TableState& st) {
    const std::int16_t v = st.version;
    ModelDisplaySettings& s = model.GetDisplaySettings();
    std::int16_t w = 0;
    std::uint8_t b = 0;
    TRY(in.Short(s.atomScale));
    TRY(in.Short(w));
    TRY(in.Short(s.depthRatio));
    TRY(in.Byte(s.varyByDepth));
    TRY(in.Byte(b));
    if (ModelDisplayProperties* root = model.GetDisplayProperties())
        root->displayMode = static_cast<std::int8_t>(b);
    TRY(in.Byte(s.shadeByType));
    TRY(in.Byte(s.shadeByDepth));
    TRY(in.Short(s.labelFont));
    TRY(in.Short(s.labelFontSize));
    // Both layouts spend 10 bytes here including the two label flags: from 22359 it is 8 then the
    // flags, before that 6, the flags, and the 2 skipped below.
    TRY(in.Skip(v >= 22359 ? 8 : 6));
    std::uint8_t showLabel = 0, showSN = 0;
    TRY(in.Byte(showLabel));
    TRY(in.Byte(showSN));
    if (ModelDisplayProperties* root = model.GetDisplayProperties()) {
        root->symbolLabel = showLabel ? 1 : 0;
        root->serialLabel = showSN ? 1 : 0;
    }
    if (v < 22359) TRY(in.Skip(2));
    if (v < 22357) TRY(in.Skip(1));
    TRY(in.Byte(s.extraFlag));
    if (v < 22357) TRY(in.Skip(1));
    TRY(in.Skip(v < 22359 ? 5 : 1));
    HVWRect rect;
    // Four rectangles are passed over; the fifth, read next, is the window that the on-screen test
    // later receives.
    for (int k = 0; k < 4; ++k)
        TRY(in.Rect(rect));
    TRY(in.Rect(st.window));
    s.currentModelWindow = st.window;
    if (v < 22357) TRY(in.Skip(2));
    std::int32_t a = 0, bValue = 0;
    TRY(in.Long(a));
    TRY(in.Long(bValue));
    TRY(in.Byte(s.showStereoView));
    TRY(in.Skip(1));
    // Drives the per-view loops for both atoms and bonds, so a wrong value here misplaces all
    // records behind them.
    TRY(in.Short(st.viewCount));
    s.viewCount = st.viewCount;
    TRY(in.Short(s.stereoOffset));
    TRY(in.Byte(b));
    s.colorByType = b;
    TRY(in.Byte(s.colorByDepth));
    TRY(in.Skip(2));
    TRY(in.Short(s.printScale));
    std::int16_t first = 0, scale = 0;
    TRY(in.Short(first));
    TRY(in.Short(scale));
    std::int32_t range = 0, second = 0;
    TRY(in.Long(range));
    TRY(in.Long(second));
    TRY(in.Short(s.nextSerial));
    TRY(in.Colour(s.backgroundColor));
    TRY(in.Colour(s.fadeColor));
    TRY(in.Byte(s.fadeEdges));
    TRY(in.Byte(s.includeFooter));
    // From 22366 the scale and range sit in this record, and a zero scale leaves both settings as
    // they were. Older files carry them after the bonds, where ReadBody reads them.
    if (v >= 22366 && scale != 0) {
        s.scaleFactor = scale;
        s.rangeZ = range;
    }
    // Up to 22347 the frame state is stored here; from 22348 ReadBody reads it right after this
    // record.
    if (v <= 22347) {
        TRY(in.Skip(2));
        TRY(in.Short(st.frameState));
    }
    if (v <= 22355) TRY(in.Skip(2));
    // The length of the settings array decides how many colours are taken from the file, so
    // resizing that array would break the reading of what follows.
    for (std::uint32_t& c : s.boundColor)
        TRY(in.Colour(c));
    // Together these three skips pass 12 bytes up to version 22355, 2 bytes for 22356 and none
    // from 22357.
    if (v <= 22355) TRY(in.Skip(6));
    if (v <= 22356) TRY(in.Skip(2));
    if (v <= 22355) TRY(in.Skip(4));
    std::int32_t dropped = 0;
    TRY(in.Long(dropped));
    // The byte is the length of the name that follows, 0 to 255; zero skips nothing.
    TRY(in.Byte(b));
    TRY(in.Skip(b)); // a font name; the installed-font list belongs to the rendering layer
    // Edge fading switches both shading modes off. It is applied at the end because the shading
    // bytes come earlier in the record than the fading flag.
    if (s.fadeEdges) s.shadeByType = s.shadeByDepth = 0;
    return 0;
}

// A typed table read with the table version and dropped (or kept as the atom table).
ErrCode ReadTable(HVWStorageRecord& r, std::int16_t tableVersion, SimpleTable& table) {
    // The record carries the table version only during this call. The body version is put back
    // before the error is returned, so a failed table read does not leave the record altered.
    const std::int16_t saved = r.version;
    r.version = tableVersion;
    const ErrCode err = table.Read(r, false);
    r.version = saved;
    return err;
}

// Works in passes: create all atoms, read one record per atom, link the reference atoms, then read
// the per-view positions. File index i stands for model atom a0 + i throughout.
ErrCode ReadVrtAtomTables(In& in, ViewableModel& model, const SimpleTable* atomTable, std::int32_t n,
                          const TableState& st, std::int32_t a0) {
    const std::int16_t v = st.version;
    std::int64_t left = 0;
    // Checked before any atom is created, so an absurd count fails early. The product is taken in
    // 64 bits because n * 40 overflows 32 bits once n passes 53,687,091.
    TRY(in.Left(left));
    // Each atom record takes at least 40 bytes.
    if (static_cast<std::int64_t>(n) * 40 > left) return ErrEndOfData();
    for (std::int32_t i = 0; i < n; ++i)
        if (!model.CreateAtom()) return 1;
    struct Refs {
        // File indices of the distance, angle and dihedral atoms; -2 stands for none.
        std::int16_t d = -2, a = -2, t = -2;
    };
    std::vector<Refs> refs(static_cast<std::size_t>(n));
    // Kept for files before 22351, whose per-view records have a length that depends on this
    // count.
    std::vector<std::uint8_t> bondCounts(static_cast<std::size_t>(n), 0);
    for (std::int32_t i = 0; i < n; ++i) {
        Atom* atom = model.GetAtom(a0 + i);
        std::uint8_t selected = 0, visible = 0, dropped = 0, ring = 0, k = 0;
        TRY(in.Byte(selected));
        TRY(in.Byte(visible));
        TRY(in.Byte(dropped));
        TRY(in.Byte(ring));
        TRY(in.Byte(k));
        bondCounts[static_cast<std::size_t>(i)] = k;
        if (selected) model.SelectAtom(atom, true);
        atom->GetDisplayProperties().visibility =
            visible ? ModelDisplayProperties::kAsParent : ModelDisplayProperties::kHidden;
        atom->SetRingState(static_cast<std::int8_t>(ring));
        // From 22351 the 2-byte entries per bond lie here, 8 bytes for a count of 4. Earlier files
        // hold them in each per-view record instead.
        if (v >= 22351) TRY(in.Skip(2u * k));
        HVWRect rect;
        TRY(in.Rect(rect));
        std::int16_t w = 0, serial = 0, row = 0;
        TRY(in.Short(w));
        TRY(in.Short(serial));
        TRY(in.Short(row));
        atom->SetSerialNumber(serial);
        Refs& r = refs[static_cast<std::size_t>(i)];
        TRY(in.Short(r.d));
        TRY(in.Short(r.a));
        TRY(in.Short(r.t));
        // With n = 5 the accepted values are -2 and 0 to 4; -1 and 5 are refused. The atom is
        // reported counting from 1.
        for (std::int16_t x : {r.d, r.a, r.t})
            if (x != -2 && (x < 0 || x >= n)) return ReportAtomReadError(i + 1, 8, 22);
        double d = 0, angle = 0, third = 0;
        TRY(in.Fixed(d));
        TRY(in.Fixed(angle));
        TRY(in.Fixed(third));
        std::int16_t kind = 0;
        TRY(in.Short(kind));
        atom->SetZMatrixDistance(d);
        atom->SetZMatrixAngle(angle);
        atom->SetZMatrixDihedral(third);
        atom->SetDihedralKind(kind);
        if (v >= 22349) {
            std::uint8_t label = 0, sn = 0;
            TRY(in.Byte(label));
            TRY(in.Byte(sn));
            atom->GetDisplayProperties().symbolLabel = label;
            atom->GetDisplayProperties().serialLabel = sn;
        }
        if (v >= 22361) {
            std::int16_t c = 0;
            TRY(in.Short(c));
            // Decides whether six colour bytes follow. Versions 22361 to 22364 store a colour only
            // for a positive value, later ones for any non-zero value: -1 brings no colour in
            // 22364 but does in 22365.
            if (c != 0 && (v >= 22365 || c > 0)) {
                std::uint32_t colour = 0;
                TRY(in.Colour(colour));
                ModelDisplayProperties& p = atom->GetDisplayProperties();
                // Undoes the packing of In::Colour, lowest byte first.
                p.color = RGBBytes{static_cast<std::uint8_t>(colour & 0xFF),
                                   static_cast<std::uint8_t>((colour >> 8) & 0xFF),
                                   static_cast<std::uint8_t>((colour >> 16) & 0xFF)};
                p.colorApplied = true;
            }
        }
        // Files before 22363 have no ring size; ReadVrtTableFile runs ring perception for them
        // once the bonds exist.
        if (v >= 22363) {
            std::uint8_t size = 0;
            TRY(in.Byte(size));
            atom->SetRingSize(size);
        }
        atom->SetAtomType(nullptr);
        // The element and charge come from the atom table's row; files without an atom table give none.
        std::string symbol = "Du";
        double charge = 0;
        if (atomTable) {
            // The row is read as signed but looked up as unsigned, so -1 asks for row 65535. When
            // no record is found, the atom keeps the symbol "Du" and charge 0.
            if (TableRecord* record =
                    atomTable->records.RecordAt(static_cast<std::size_t>(static_cast<std::uint16_t>(row)))) {
                symbol = record->GetValueText(MakeFourCC("pEle"));
                charge = WordToFraction(record->GetFixedValue(MakeFourCC("pQ  ")));
            }
        }
        atom->SetSymbol(symbol);
        atom->SetPartialCharge(charge);
    }
    // Links are set only after every record has passed the range check. With a0 = 10, a stored 3
    // becomes atom 13.
    for (std::int32_t i = 0; i < n; ++i) {
        Atom* atom = model.GetAtom(a0 + i);
        const Refs& r = refs[static_cast<std::size_t>(i)];
        auto at = [&](std::int16_t x) -> Atom* { return x == -2 ? nullptr : model.GetAtom(a0 + x); };
        atom->SetDistanceAtom(at(r.d));
        atom->SetAngleAtom(at(r.a));
        atom->SetDihedralAtom(at(r.t));
    }
    for (std::int32_t view = 0; view < st.viewCount; ++view) {
        for (std::int32_t i = 0; i < n; ++i) {
            Atom* atom = model.GetAtom(a0 + i);
            HVWPoint point;
            TRY(ReadPoint16(point, in.r));
            // Only the first view sets coordinates. Later views skip the same 12 bytes, three
            // 4-byte words, so the record length does not depend on the view.
            if (view == 0) {
                double x = 0, y = 0, z = 0;
                TRY(in.Fixed(x));
                TRY(in.Fixed(y));
                TRY(in.Fixed(z));
                atom->SetXYZ(x, y, z);
            } else {
                TRY(in.Skip(12));
            }
            HVWRect rect;
            TRY(in.Rect(rect));
            TRY(in.Skip(4));
            // The older home of the bond entries: a count of 4 means 10 bytes here, in every view.
            if (v < 22351) TRY(in.Skip(2u + 2u * bondCounts[static_cast<std::size_t>(i)]));
        }
    }
    return 0;
}

// Must follow the atoms, since each record names its two ends by file index. Creates the bonds,
// passes over their per-view data, then converts the types of older files.
ErrCode ReadVrtBondRecords(In& in, ViewableModel& model, std::int32_t m, const TableState& st,
                           std::int32_t a0, std::int32_t n) {
    // A bond record is exactly 10 bytes: two 16-bit indices and six single bytes.
    std::int64_t left = 0;
    TRY(in.Left(left));
    if (static_cast<std::int64_t>(m) * 10 > left) return ErrEndOfData();
    // The per-atom bond counts of the older per-view records are those stated in the atom records; they were
    // skipped above by the bonds made so far, so bonds are made first for files that carry those records.
    for (std::int32_t j = 0; j < m; ++j) {
        std::int16_t i1 = 0, i2 = 0;
        std::uint8_t type = 0, order = 0, selected = 0, attr[3] = {0, 0, 0};
        TRY(in.Short(i1));
        TRY(in.Short(i2));
        TRY(in.Byte(type));
        TRY(in.Byte(order));
        TRY(in.Byte(selected));
        for (std::uint8_t& x : attr)
            TRY(in.Byte(x));
        // Tested before the atoms are fetched. An end outside 0 to n - 1, or a bond from an atom
        // to itself, stops the read with the bond's number counted from 1.
        if (i1 < 0 || i1 >= n || i2 < 0 || i2 >= n || i1 == i2) return ReportBondReadError(j + 1, 15, 22);
        Bond* bond = model.CreateBond(model.GetAtom(a0 + i1), model.GetAtom(a0 + i2));
        if (!bond) return 1;
        bond->SetBondType(static_cast<std::int8_t>(type));
        bond->SetStoredOrder(static_cast<std::int8_t>(order));
        if (selected) model.SelectBond(bond, true);
        bond->counters[0] = attr[0];
        bond->counters[1] = attr[1];
        bond->ringFlag = attr[2];
    }
    // No view's bond data is kept, not even the first. Each record is 57 bytes, or 59 before
    // 22351, so 3 bonds in 2 views of a newer file take 342 bytes.
    for (std::int32_t view = 0; view < st.viewCount; ++view)
        for (std::int32_t j = 0; j < m; ++j)
            TRY(in.Skip(16 + 16 + 16 + (st.version < 22351 ? 2 : 0) + 4 + 4 + 1));
    // Up to 22364 the final type is worked out from the stored order and the type read. Each bond
    // is converted on its own, so the direction of the loop does not affect the result.
    if (st.version <= 22364) {
        const std::vector<Bond*>& bonds = model.GetBonds();
        for (std::size_t k = bonds.size(); k-- > 0;) {
            Bond* b = bonds[k];
            const std::int32_t t = b->GetBondType();
            // These four types become 15 for order 1 or 2. Type 5 with order 2 gives 15, type 3
            // with order 2 gives 13, and order 3 gives 14 whatever the type. An order outside 0 to
            // 3 keeps the type as read.
            const bool delocal = t == 4 || t == 5 || t == 6 || t == 15;
            switch (b->GetStoredOrder()) {
            case 0:
                b->SetBondType((t != 0 && t != 16) ? 17 : 16);
                break;
            case 1:
                b->SetBondType(delocal ? 15 : 0);
                break;
            case 2:
                b->SetBondType(delocal ? 15 : 13);
                break;
            case 3:
                b->SetBondType(14);
                break;
            default:
                break;
            }
        }
    }
    return 0;
}

// Reads the sections in their fixed order, passing the version and counts along in st. It writes
// only to the model it is given and undoes nothing on failure; ReadVrtTableFile discards that
// model.
ErrCode ReadBody(In& in, ViewableModel& model, TableState& st) {
    const std::int16_t v = st.version;
    HVWStorageRecord& r = in.r;
    TRY(ReadModelSettingsRecord(in, model, st));
    if (v >= 22348) {
        TRY(in.Short(st.frameState));
        // Version 22348 stores the state one lower than the others: a stored 1 becomes 2, the
        // state that calls for the window test.
        if (v == 22348) ++st.frameState;
    }
    std::unique_ptr<SimpleTable> atomTable;
    // The first table is parsed only to get past it. The second supplies symbols and charges and
    // must be in memory before the atom records; in older files the pointer stays null.
    if (v >= 22367) {
        TRY(in.Short(st.tableVersion));
        SimpleTable dropped;
        TRY(ReadTable(r, st.tableVersion, dropped));
        atomTable = std::make_unique<SimpleTable>();
        TRY(ReadTable(r, st.tableVersion, *atomTable));
    }
    const std::int32_t a0 = model.GetNumAtoms();
    std::int32_t n = 0;
    TRY(in.Long(n));
    // A negative count has to be caught here: it would pass the size check in ReadVrtAtomTables
    // and then turn into a huge vector size. Zero is accepted and reads no atoms.
    if (n < 0) return ErrEndOfData();
    TRY(ReadVrtAtomTables(in, model, atomTable.get(), n, st, a0));
    std::int32_t m = 0;
    TRY(in.Long(m));
    if (m < 0) return ErrEndOfData();
    TRY(ReadVrtBondRecords(in, model, m, st, a0, n));
    ModelDisplaySettings& s = model.GetDisplaySettings();
    if (v < 22366) TRY(in.Short(s.scaleFactor));
    HVWRect rect;
    TRY(in.Skip(4));
    TRY(in.Rect(rect));
    if (v < 22366) TRY(in.Fixed(s.rangeZ));
    // 58 bytes in all.
    if (v >= 22354) TRY(in.Skip(2 + 6 * 4 + 2 * 4 + 6 * 4));
    if (v >= 22367) {
        SimpleTable dropped;
        TRY(ReadTable(r, st.tableVersion, dropped));
    }
    if (v < 22368) {
        TRY(in.Skip(120));
    } else {
        std::int32_t length = 0;
        TRY(in.Long(length));
        // Refused before the cast, which would turn -1 into a skip of 4,294,967,295 bytes.
        if (length < 0) return ErrEndOfData();
        TRY(in.Skip(static_cast<std::uint32_t>(length)));
    }
    if (v >= 22354 && v <= 22359) {
        std::int16_t length = 0;
        TRY(in.Short(length));
        if (length < 0) return ErrEndOfData();
        TRY(in.Skip(static_cast<std::uint32_t>(length)));
    }
    TRY(in.Skip(4 + 10 + 1));
    // The file ends with these records; bytes after them mean a changed count shifted what came before.
    std::int64_t after = 0;
    TRY(in.Left(after));
    if (after != 0) return ErrEndOfData();
    return 0;
}

} // namespace

// Holds the state from the last successful read, or 0 before one; a failed read leaves it
// unchanged.
std::int16_t GetVrtFrameState() {
    return gFrameState;
}
void SetSavedWindowOnScreenTest(SavedWindowTest test) {
    gSavedWindowTest = test;
}

// Builds the new model beside the old one, which is deleted only after everything has succeeded.
// The stream's version must already be set, because it selects the layout of the whole body.
ErrCode ReadVrtTableFile(HVWStorageRecord& stream, HVWDocument& document) {
    ModelHolder& holder = document.GetModelHolder();
    ViewableModel* previous = holder.model;
    holder.model = nullptr;
    if (ErrCode err = NewPartModelForView(&document)) {
        holder.model = previous;
        return err;
    }
    ViewableModel* model = holder.model;
    TableState st;
    st.version = stream.version;
    In in{stream};
    ErrCode err = ReadBody(in, *model, st);
    // The holder is pointed back at the old model before the new one is deleted, so the document
    // does not refer to a deleted model.
    if (err) {
        // The document keeps the model it had.
        holder.model = previous;
        model->DeleteSelf();
        return err;
    }
    // Frames saved for a window that would not show its title bar on this screen are ignored (the warnings
    // are not shown).
    if (st.frameState == 2) {
        if (!gSavedWindowTest) {
            holder.model = previous;
            model->DeleteSelf();
            return SetErrorText(ErrNotImplemented(), "the test whether a saved window is on screen "
                                                     "(IsTitleBarOnScreen) is not installed");
        }
        // A window that fails the test lowers the state from 2 to 1; the model itself is still
        // accepted.
        if (!gSavedWindowTest(st.window)) st.frameState = 1;
    }
    // Published only here, after the last exit with an error.
    gFrameState = st.frameState;
    if (st.version < 22363) {
        model->m_ringsDirty = true;
        PerceiveRingAtoms(*model);
    }
    for (Atom* atom : model->GetAtoms())
        if (atom->GetAtomType()) ApplyAtomTypeProperties(*atom);
    // Runs after the older types have been converted. The lone-pair test comes first, so a bond
    // with both a lone pair and a dummy atom ends as not real. In the dummy case a type that is
    // already not real is kept.
    for (Bond* bond : model->GetBonds()) {
        if (bond->GetStoredOrder() == 0) continue;
        if (bond->HasLonePairAtom()) {
            bond->SetStoredOrder(0);
            bond->SetBondType(kBondNotReal);
        } else if (bond->HasDummyAtom()) {
            bond->SetStoredOrder(0);
            if (bond->GetBondType() != kBondNotReal) bond->SetBondType(kBondZeroOrder);
        }
    }
    model->UpdateRectificationFlags();
    model->RebuildFreeSerialNumbers();
    // Null when the document had no model before.
    if (previous) previous->DeleteSelf();
    return 0;
}
