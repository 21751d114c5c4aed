#include "fileio/filters/CIFFilter.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <tuple>

#include "fileio/FillRecord.h"
#include "fileio/FilterReadWrite.h"
#include "fileio/FilterRows.h"
#include "fileio/filters/PDBLineRecord.h"
#include "fileio/macromol/ExMacroMol.h"
#include "hvutil/AtomNameElement.h"
#include "hvutil/PeriodicTable.h"
#include "hvutil/TextUtil.h"
#include "model/containers/HVWDocument.h"
#include "model/containers/ViewableModel.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/groups/BioUnit.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/ModelGroup.h"
#include "model/records/ModelFileRecord.h"
#include "platform/FileIO.h"
#include "platform/IndexedStrings.h"
#include "platform/ReadReport.h"
#include "platform/StorageRecord.h"
#include "platform/TextLineReader.h"

namespace {

constexpr ErrCode kErrCifRead = 1000;
constexpr std::int32_t kFirstHeteroType = 43;

struct CifToken {
    std::string text;
    bool quoted = false; // quoted or a text field: never a tag or reserved word
    std::int32_t line = 0;
};

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

std::string Lowered(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The tokens of CIF text, from any line source: one line at a time, ";" text fields across lines.
class CifLexer {
public:
    template <class NextLine> bool Next(CifToken& token, NextLine&& nextLine) {
        if (pending_) {
            token = std::move(*pending_);
            pending_.reset();
            return true;
        }
        for (;;) {
            if (!haveLine_) {
                if (!nextLine(line_)) return false;
                ++lineNumber_;
                pos_ = 0;
                haveLine_ = true;
                if (!line_.empty() && line_[0] == ';') {
                    token = {line_.substr(1), true, lineNumber_};
                    fieldStart_ = {{}, lineNumber_, line_};
                    for (;;) {
                        if (!nextLine(line_)) {
                            unclosedField_ = true;
                            return false;
                        }
                        ++lineNumber_;
                        if (!line_.empty() && line_[0] == ';') break;
                        token.text += '\n';
                        token.text += line_;
                    }
                    pos_ = 1;
                    return true;
                }
            }
            while (pos_ < line_.size() && IsBlank(line_[pos_]))
                ++pos_;
            if (pos_ >= line_.size() || line_[pos_] == '#') {
                haveLine_ = false;
                continue;
            }
            token.line = lineNumber_;
            const char c = line_[pos_];
            if (c == '\'' || c == '"') {
                std::size_t end = pos_ + 1;
                while (end < line_.size() &&
                       !(line_[end] == c && (end + 1 == line_.size() || IsBlank(line_[end + 1]))))
                    ++end;
                // An unclosed quote runs to the line's end.
                token.text = line_.substr(pos_ + 1, end - pos_ - 1);
                token.quoted = true;
                pos_ = end + 1;
                return true;
            }
            const std::size_t start = pos_;
            while (pos_ < line_.size() && !IsBlank(line_[pos_]))
                ++pos_;
            token.text = line_.substr(start, pos_ - start);
            token.quoted = false;
            return true;
        }
    }
    void PushBack(CifToken token) { pending_ = std::move(token); }
    bool UnclosedField() const { return unclosedField_; }
    // The line where the last text field opened.
    const ReadPlace& FieldStart() const { return fieldStart_; }
    std::int32_t LineNumber() const { return lineNumber_; }
    // The line the last token came from (a text field's closing line).
    const std::string& Line() const { return line_; }

private:
    std::string line_;
    ReadPlace fieldStart_;
    std::size_t pos_ = 0;
    bool haveLine_ = false;
    bool unclosedField_ = false;
    std::int32_t lineNumber_ = 0;
    std::optional<CifToken> pending_;
};

bool IsTag(const CifToken& t) {
    return !t.quoted && !t.text.empty() && t.text[0] == '_';
}

// Tags and the reserved words end a loop's values.
bool EndsValues(const CifToken& t) {
    if (t.quoted) return false;
    if (IsTag(t)) return true;
    const std::string w = Lowered(t.text);
    return w == "loop_" || w == "stop_" || w == "global_" || w.rfind("data_", 0) == 0 ||
           w.rfind("save_", 0) == 0;
}

// A value that stands for no value: "." (inapplicable) or "?" (unknown), unquoted.
bool IsNull(const std::string& v) {
    return v == "." || v == "?";
}

std::string PadOrCut(const std::string& text, std::size_t width, bool leftAligned) {
    if (text.size() >= width) return text.substr(0, width);
    const std::string pad(width - text.size(), ' ');
    return leftAligned ? text + pad : pad + text;
}

std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// A number with an optional standard uncertainty in parentheses; 0 for text that is no number.
double ParseCifNumber(const std::string& text) {
    double value = 0;
    if (!hv::TryParseDouble(text.substr(0, text.find('(')), &value)) return 0;
    return value;
}

enum Column {
    kGroup,
    kTypeSymbol,
    kAtomName,
    kResidueName,
    kChain,
    kResidueNumber,
    kX,
    kY,
    kZ,
    kSerial,
    kAuthResidueNumber,
    kInsertionCode,
    kModel,
    kAltLoc,
    kAuthChain,
    kFormalCharge,
    kColumnCount
};

const char* const kMmcifAtomItems[kColumnCount] = {"_atom_site.group_pdb",
                                                   "_atom_site.type_symbol",
                                                   "_atom_site.label_atom_id",
                                                   "_atom_site.label_comp_id",
                                                   "_atom_site.label_asym_id",
                                                   "_atom_site.label_seq_id",
                                                   "_atom_site.cartn_x",
                                                   "_atom_site.cartn_y",
                                                   "_atom_site.cartn_z",
                                                   "_atom_site.id",
                                                   "_atom_site.auth_seq_id",
                                                   "_atom_site.pdbx_pdb_ins_code",
                                                   "_atom_site.pdbx_pdb_model_num",
                                                   "_atom_site.label_alt_id",
                                                   "_atom_site.auth_asym_id",
                                                   "_atom_site.pdbx_formal_charge"};
const char* const kSmallAtomItems[kColumnCount] = {nullptr,
                                                   "_atom_site_type_symbol",
                                                   "_atom_site_label",
                                                   nullptr,
                                                   nullptr,
                                                   nullptr,
                                                   "_atom_site_fract_x",
                                                   "_atom_site_fract_y",
                                                   "_atom_site_fract_z",
                                                   nullptr,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr,
                                                   nullptr};

struct LoopColumns {
    int index[kColumnCount];
    LoopColumns(const std::vector<std::string>& tags, const char* const (&items)[kColumnCount]) {
        std::fill(std::begin(index), std::end(index), -1);
        for (std::size_t i = 0; i < tags.size(); ++i)
            for (int c = 0; c < kColumnCount; ++c)
                if (items[c] && index[c] < 0 && tags[i] == items[c]) {
                    index[c] = static_cast<int>(i);
                    break;
                }
    }
    bool Has(Column c) const { return index[c] >= 0; }
    const std::string& Get(const std::vector<CifToken>& row, Column c) const {
        static const std::string kNone;
        return index[c] >= 0 ? row[static_cast<std::size_t>(index[c])].text : kNone;
    }
};

// The element symbol of an atom row without a type symbol, from its unaligned name; empty when it names
// none.
std::string ElementFromCifAtomName(const std::string& name, const std::string& residue) {
    const int z = hv::ElementOfUnalignedAtomName(name, residue);
    if (z <= 0) return {};
    hv::gPeriodicTable->EnsureLoaded();
    return hv::gPeriodicTable->GetSymbol(static_cast<std::uint32_t>(z));
}

// A coordinate token in eight columns. A longer number is rounded to as many decimals as fit: cut to its
// first eight characters, a coordinate that a writer gives with an exponent (1.0911603e-15 for one near zero)
// would read as another number. Other tokens are cut (one with an uncertainty then fails in the line).
std::string CoordinateColumns(const std::string& token) {
    double value = 0;
    if (token.size() > 8 && hv::TryParseDouble(token, &value) && std::isfinite(value))
        for (int decimals = 5; decimals >= 0; --decimals) {
            const std::string text = FormatFixed(value, decimals);
            if (text.size() <= 8) return PadOrCut(text, 8, false);
        }
    return PadOrCut(token, 8, false);
}

// The PDB-layout line of an mmCIF atom row; empty for a TER row.
std::string MmcifAtomLine(const LoopColumns& cols, const std::vector<CifToken>& row) {
    if (cols.Has(kGroup) && cols.Get(row, kGroup) == "TER") return {};
    std::string residue = cols.Get(row, kResidueName);
    if (IsNull(residue)) residue = "UNK";
    std::string line = GetResidueTypeIndex(residue) < kFirstHeteroType ? "ATOM  " : "HETATM";
    line += PadOrCut(cols.Get(row, kSerial), 5, false);
    // Four-character names start in column 13, shorter ones in column 14, as PDB files place them.
    const std::string name = Upper(cols.Get(row, kAtomName));
    line += name.size() >= 4 ? " " + name.substr(0, 4) : "  " + PadOrCut(name, 3, true);
    line += ' ';
    line += PadOrCut(Upper(residue), 4, true);
    // The author's chain, as the entry's PDB file and viewers name it (a ligand or the waters of chain A
    // have label chains of their own); the label chain where the author's is missing.
    const std::string& author = cols.Get(row, kAuthChain);
    const std::string& chain = author.empty() || IsNull(author) ? cols.Get(row, kChain) : author;
    line += chain.empty() || chain == "*" || IsNull(chain) ? ' ' : chain[0];
    // The author's sequence number, which goes with the author's chain and insertion code (the entry's PDB
    // file and viewers number residues so); the label number where the author's is missing.
    std::string number = cols.Get(row, kAuthResidueNumber);
    if (IsNull(number) || number.empty()) number = cols.Get(row, kResidueNumber);
    line += number.size() > 4 || IsNull(number) ? std::string(4, ' ') : PadOrCut(number, 4, false);
    const std::string& code = cols.Get(row, kInsertionCode);
    line += code.size() == 1 && !IsNull(code) ? code[0] : ' ';
    line += "   ";
    for (Column c : {kX, kY, kZ})
        line += CoordinateColumns(cols.Get(row, c));
    line += std::string(22, ' ');
    const std::string& symbol = cols.Get(row, kTypeSymbol);
    line += PadOrCut(cols.Has(kTypeSymbol) && !IsNull(symbol) ? symbol
                                                              : ElementFromCifAtomName(name, Upper(residue)),
                     2, false);
    // The formal charge in the columns a PDB file gives it ("1-"); none past what the columns hold.
    const std::string& charge = cols.Get(row, kFormalCharge);
    int q = 0;
    if (cols.Has(kFormalCharge) && !IsNull(charge) && hv::TryParseInt(charge, &q) && q != 0 && q >= -9 &&
        q <= 9)
        line += std::string(1, static_cast<char>('0' + std::abs(q))) + (q < 0 ? "-" : "+");
    else
        line += "  ";
    return line;
}

// A site of a small-molecule CIF: its label, type symbol and fractional coordinates.
struct CifSite {
    std::string label, symbol;
    Point3D fractional;
};

std::string SiteAtomLine(std::int32_t serial, const CifSite& site, const UnitCell& cell) {
    std::string line =
        "HETATM" + FormatIntPadded(serial, 5) + " " + PadOrCut(site.label, 4, true) + std::string(14, ' ');
    Point3D p;
    FractionalToCartesian(site.fractional, p, cell);
    for (double v : {p.x, p.y, p.z})
        line += PadOrCut(FormatFixedPadded(v, 8, 3, false), 8, false);
    line += std::string(22, ' ');
    line += site.symbol.empty() ? "  " : PadOrCut(site.symbol, 2, false);
    return line + "  ";
}

std::string SmallMoleculeAtomLine(const LoopColumns& cols, const std::vector<CifToken>& row,
                                  const UnitCell& cell, std::map<std::string, std::int32_t>& labels,
                                  std::vector<CifSite>& sites) {
    const std::int32_t serial = static_cast<std::int32_t>(labels.size()) + 1;
    CifSite site{cols.Get(row, kAtomName),
                 cols.Has(kTypeSymbol) ? cols.Get(row, kTypeSymbol) : std::string(),
                 {ParseCifNumber(cols.Get(row, kX)), ParseCifNumber(cols.Get(row, kY)),
                  ParseCifNumber(cols.Get(row, kZ))}};
    labels.emplace(site.label, serial);
    std::string line = SiteAtomLine(serial, site, cell);
    sites.push_back(std::move(site));
    return line;
}

// A symmetry operation of a CIF: fractional (x, y, z) maps to rotation * (x, y, z) + translation.
struct CifSymmetryOperation {
    int rotation[3][3] = {};
    double translation[3] = {};
};

// Reads an operation written as three terms such as "1/2-x,y-x,+z" or "0.25+Y"; nothing when a term holds
// anything else.
std::optional<CifSymmetryOperation> ParseSymmetryOperation(const std::string& text) {
    CifSymmetryOperation op;
    int row = 0;
    std::size_t at = 0;
    while (row < 3) {
        bool any = false;
        while (at < text.size() && text[at] != ',') {
            const char c = text[at];
            if (c == ' ') {
                ++at;
                continue;
            }
            double sign = 1;
            if (c == '+' || c == '-') {
                sign = c == '-' ? -1 : 1;
                ++at;
            }
            if (at >= text.size()) return std::nullopt;
            const char d = static_cast<char>(std::tolower(static_cast<unsigned char>(text[at])));
            if (d == 'x' || d == 'y' || d == 'z') {
                op.rotation[row][d - 'x'] += static_cast<int>(sign);
                ++at;
            } else {
                const std::size_t end = text.find_first_not_of("0123456789./", at);
                const std::string number = text.substr(at, end == std::string::npos ? end : end - at);
                const std::size_t slash = number.find('/');
                if (number.empty() || number == "." || number.find_first_not_of("0123456789.") == 0)
                    return std::nullopt;
                const double top = ParseCifNumber(number.substr(0, slash));
                const double bottom =
                    slash == std::string::npos ? 1 : ParseCifNumber(number.substr(slash + 1));
                if (!(bottom != 0) || number.find('/', slash + 1) != std::string::npos) return std::nullopt;
                op.translation[row] += sign * top / bottom;
                at = end == std::string::npos ? text.size() : end;
            }
            any = true;
        }
        if (!any) return std::nullopt;
        ++row;
        if (row < 3) {
            if (at >= text.size()) return std::nullopt;
            ++at; // the comma
        }
    }
    if (at < text.size()) return std::nullopt;
    for (const auto& r : op.rotation)
        for (int v : r)
            if (v < -1 || v > 1) return std::nullopt;
    return op;
}

double Wrapped(double v) {
    v -= std::floor(v);
    return v >= 1 - 1e-9 ? 0 : v;
}

// True when the operations hold a lattice translation that no standard setting uses (P, A, B, C, I, F and
// the obverse rhombohedral centring): a cell in such a setting is filled with the images of its sites.
bool HasNonStandardCentring(const std::vector<CifSymmetryOperation>& ops) {
    static const double kStandard[][3] = {{0, 0, 0},
                                          {0.5, 0.5, 0},
                                          {0.5, 0, 0.5},
                                          {0, 0.5, 0.5},
                                          {0.5, 0.5, 0.5},
                                          {2.0 / 3, 1.0 / 3, 1.0 / 3},
                                          {1.0 / 3, 2.0 / 3, 2.0 / 3}};
    for (const CifSymmetryOperation& op : ops) {
        bool identity = true;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                identity = identity && op.rotation[i][j] == (i == j ? 1 : 0);
        if (!identity) continue;
        bool standard = false;
        for (const auto& t : kStandard) {
            bool same = true;
            for (int i = 0; i < 3; ++i) {
                const double d = std::fabs(Wrapped(op.translation[i]) - t[i]);
                same = same && std::min(d, 1 - d) < 1e-3;
            }
            standard = standard || same;
        }
        if (!standard) return true;
    }
    return false;
}

ErrCode StoreCifError(const std::string& text, const ReadPlace& place = {}) {
    SetErrorText(kErrCifRead, ReadErrorText(text, place));
    return kErrCifRead;
}

// Fills the cell with the images of the sites under the file's symmetry operations when they are in a
// setting of their own (HasNonStandardCentring); a cell in a standard setting keeps its asymmetric unit. An
// image is left out where an atom already stands (a site on a symmetry element, or a site that two
// partly occupied atoms share). An operation that does not read is noted and passed over.
ErrCode AddSiteImages(ModelFileRecord& record, PDBLineReadState& state, const std::vector<CifSite>& sites,
                      const std::vector<std::pair<std::string, std::int32_t>>& texts) {
    constexpr std::size_t kMostOperations = 192; // the operations of the largest space groups
    std::vector<CifSymmetryOperation> ops;
    std::set<std::string> seen;
    for (const auto& [text, line] : texts) {
        const std::optional<CifSymmetryOperation> op = ParseSymmetryOperation(text);
        if (!op) {
            record.notes.push_back(
                ReadNote(line, "The symmetry operation \"" + text + "\" does not read and was left out"));
            continue;
        }
        std::string key;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                key += std::to_string(op->rotation[i][j]) + ",";
            key += std::to_string(std::lround(Wrapped(op->translation[i]) * 1e4)) + ";";
        }
        if (seen.insert(key).second) ops.push_back(*op);
    }
    if (ops.size() > kMostOperations)
        return StoreCifError("The cell lists " + FormatIntPadded(static_cast<std::int32_t>(ops.size()), 0) +
                             " symmetry operations; a space group has at most " +
                             FormatIntPadded(static_cast<std::int32_t>(kMostOperations), 0));
    if (!HasNonStandardCentring(ops)) return 0;

    // The positions taken, by their wrapped fractional coordinates on a grid as fine as the tolerance.
    constexpr double kTolerance = 2e-3;
    constexpr int kSteps = 500; // 1 / kTolerance
    std::map<std::tuple<int, int, int>, std::vector<Point3D>> taken;
    auto cellOf = [&](double v) { return std::min(kSteps - 1, static_cast<int>(v * kSteps)); };
    auto stands = [&](const Point3D& p) {
        const int cx = cellOf(p.x), cy = cellOf(p.y), cz = cellOf(p.z);
        for (int dx = -1; dx <= 1; ++dx)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dz = -1; dz <= 1; ++dz) {
                    const auto it = taken.find({(cx + dx + kSteps) % kSteps, (cy + dy + kSteps) % kSteps,
                                                (cz + dz + kSteps) % kSteps});
                    if (it == taken.end()) continue;
                    for (const Point3D& q : it->second) {
                        bool same = true;
                        for (double d : {p.x - q.x, p.y - q.y, p.z - q.z}) {
                            d = std::fabs(d);
                            same = same && std::min(d, 1 - d) < kTolerance;
                        }
                        if (same) return true;
                    }
                }
        return false;
    };
    auto take = [&](const Point3D& p) { taken[{cellOf(p.x), cellOf(p.y), cellOf(p.z)}].push_back(p); };
    for (const CifSite& site : sites)
        take({Wrapped(site.fractional.x), Wrapped(site.fractional.y), Wrapped(site.fractional.z)});
    for (const CifSite& site : sites) {
        const double f[3] = {site.fractional.x, site.fractional.y, site.fractional.z};
        for (const CifSymmetryOperation& op : ops) {
            double g[3];
            for (int i = 0; i < 3; ++i)
                g[i] = Wrapped(op.rotation[i][0] * f[0] + op.rotation[i][1] * f[1] +
                               op.rotation[i][2] * f[2] + op.translation[i]);
            const Point3D image{g[0], g[1], g[2]};
            if (stands(image)) continue;
            take(image);
            CifSite copy = site;
            copy.fractional = image;
            state.bondTemplates = false;
            if (ErrCode err =
                    ReadPDBAtomLine(SiteAtomLine(record.atomCount + 1, copy, record.cell), record, state))
                return err;
        }
    }
    return 0;
}

} // namespace

bool CifTokenize(const std::string& text, std::vector<std::string>& tokens) {
    std::size_t at = 0;
    auto nextLine = [&](std::string& line) {
        if (at > text.size()) return false;
        const std::size_t end = std::min(text.find('\n', at), text.size());
        line = text.substr(at, end - at);
        at = end + 1;
        return true;
    };
    CifLexer lexer;
    tokens.clear();
    for (CifToken t; lexer.Next(t, nextLine);)
        tokens.push_back(t.text);
    return !lexer.UnclosedField();
}

CIFFilter::CIFFilter() {
    Register(FilterRowOf<CIFFilter>());
}

ErrCode CIFFilter::SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo&,
                                             std::u16string_view) {
    std::string bytes;
    if (ErrCode err = WriteDocumentToString(document, *this, bytes)) return err;
    return SaveBytesToFile(file, bytes);
}

ErrCode CIFFilter::ReadModel(ViewableModel& model, HVWStorageRecord& stream, const BuildingOptions* options) {
    lastModels_.clear();
    lastAtomModels_.clear();
    lastAltLocs_.clear();
    const std::int32_t first = model.GetNumAtoms();
    if (ErrCode err = HVWFilter::ReadModel(model, stream, options)) return err;
    GroupAlternateLocations(model, first);
    std::set<ModelGroup*> later;
    for (std::size_t k = 0; k < lastAtomModels_.size(); ++k) {
        const std::int32_t index = lastAtomModels_[k];
        const std::int64_t at = static_cast<std::int64_t>(first) + static_cast<std::int64_t>(k);
        if (index <= 0 || static_cast<std::size_t>(index) >= lastModels_.size() || at >= model.GetNumAtoms())
            continue;
        ModelGroup* group = model.GetAtom(static_cast<std::int32_t>(at))->GetParent();
        while (group && group->GetName() != lastModels_[static_cast<std::size_t>(index)])
            group = group->GetParent();
        if (group) later.insert(group);
    }
    for (ModelGroup* group : later) {
        group->GetDisplayProperties().visibility = ModelDisplayProperties::kHidden;
        group->GetDisplayProperties().NotifyOwner();
    }
    return 0;
}

ErrCode CIFFilter::ReadRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    lastModels_.clear();
    lastAtomModels_.clear();
    lastAltLocs_.clear();
    record.bondByProximity = autoBondProximate ? 1 : 0;
    record.computeAtomTypes = computeAtomTypes ? 1 : 0;
    record.rectify = rectify ? 1 : 0;

    LineReader reader(stream);
    // Lines longer than the line buffer come in pieces: join them.
    auto nextLine = [&](std::string& line) {
        std::array<char, kTextLineBufferSize> buffer{};
        char* end = nullptr;
        line.clear();
        for (bool first = true;; first = false) {
            if (ErrCode err = reader.ReadLine(buffer, end)) return !first && IsErrEndOfData(err);
            line.append(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
            if (static_cast<std::size_t>(end - buffer.data()) < kTextLineBufferSize - 1) return true;
        }
    };
    UnitCell& cell = record.cell;
    cell = UnitCell{};
    cell.a = cell.b = cell.c = 10;
    cell.alpha = cell.beta = cell.gamma = 90;
    InitUnitCell(cell);
    cell.present = 0; // the record's positions are Cartesian

    CifLexer lexer;
    PDBLineReadState state;
    std::map<std::string, std::int32_t> labels;
    // The serial numbers of the atoms of the models "Only First Model" leaves unread: a bond to one of them
    // is no bond to an atom the file lacks, and is passed over without a note.
    std::set<std::string> unreadSerials;
    bool atomsRead = false, bondsRead = false, smallAtoms = false;
    std::vector<CifSite> sites;
    std::vector<std::pair<std::string, std::int32_t>> operationTexts; // with their lines
    CifToken token;
    while (lexer.Next(token, nextLine)) {
        if (IsTag(token)) {
            static const char* const kCell[] = {"_cell_length_a",    "_cell_length_b",   "_cell_length_c",
                                                "_cell_angle_alpha", "_cell_angle_beta", "_cell_angle_gamma"};
            double* const values[] = {&cell.a, &cell.b, &cell.c, &cell.alpha, &cell.beta, &cell.gamma};
            const std::string tag = Lowered(token.text);
            for (int k = 0; k < 6; ++k)
                if (tag == kCell[k]) {
                    CifToken value;
                    if (!lexer.Next(value, nextLine)) break;
                    if (EndsValues(value)) {
                        lexer.PushBack(value);
                        break;
                    }
                    *values[k] = ParseCifNumber(value.text);
                    InitUnitCell(cell); // a cell it refuses keeps the terms it leaves
                    cell.present = 0;
                }
            continue;
        }
        if (token.quoted || Lowered(token.text) != "loop_") continue;

        std::vector<std::string> tags;
        bool more = false;
        while ((more = lexer.Next(token, nextLine)) && IsTag(token))
            tags.push_back(Lowered(token.text));
        if (more) lexer.PushBack(token);
        if (tags.empty()) continue;
        const std::string& head = tags.front();
        enum { kSkip, kMmcifAtoms, kSmallAtoms, kMmcifBonds, kSmallBonds, kSymmetry } kind = kSkip;
        int operationColumn = -1;
        for (std::size_t t = 0; t < tags.size(); ++t)
            if (tags[t] == "_symmetry_equiv_pos_as_xyz" || tags[t] == "_space_group_symop_operation_xyz")
                operationColumn = static_cast<int>(t);
        if (!atomsRead && head.rfind("_atom_site.", 0) == 0)
            kind = kMmcifAtoms;
        else if (!atomsRead && head.rfind("_atom_site_", 0) == 0)
            kind = kSmallAtoms;
        else if (!bondsRead && head.rfind("_struct_conn.", 0) == 0)
            kind = kMmcifBonds;
        else if (!bondsRead && head.rfind("_geom_bond_", 0) == 0)
            kind = kSmallBonds;
        else if (operationColumn >= 0 && operationTexts.empty())
            kind = kSymmetry;

        const LoopColumns atomCols(tags, kind == kSmallAtoms ? kSmallAtomItems : kMmcifAtomItems);
        const bool atoms = kind == kMmcifAtoms || kind == kSmallAtoms;
        if (kind == kMmcifAtoms &&
            !(atomCols.Has(kAtomName) && atomCols.Has(kResidueName) && atomCols.Has(kX) && atomCols.Has(kY) &&
              atomCols.Has(kZ) && atomCols.Has(kSerial)))
            kind = kSkip;
        if (kind == kSmallAtoms &&
            !(atomCols.Has(kAtomName) && atomCols.Has(kX) && atomCols.Has(kY) && atomCols.Has(kZ)))
            kind = kSkip;
        int partner[2] = {-1, -1};
        if (kind == kMmcifBonds || kind == kSmallBonds) {
            const char* const names[2][2] = {
                {"_struct_conn.ptnr1_atom_site_id", "_struct_conn.ptnr2_atom_site_id"},
                {"_geom_bond_atom_site_label_1", "_geom_bond_atom_site_label_2"}};
            for (int p = 0; p < 2; ++p) {
                const auto it = std::find(tags.begin(), tags.end(), names[kind == kSmallBonds][p]);
                if (it != tags.end()) partner[p] = static_cast<int>(it - tags.begin());
            }
            if (partner[0] < 0 || partner[1] < 0) kind = kSkip;
        }
        if (atoms && kind != kSkip) {
            state.templates.Reset();
            state.templates.backbone.clear();
            // A crystal site's label names no residue atom: no residue template bonds it.
            state.bondTemplates = kind == kMmcifAtoms;
        }
        const std::size_t firstResidue = record.residues.size();

        // The values, a row at a time. The rows of each model of the file (when it numbers them) are read
        // apart: no template bond or residue joins atoms of two models; with "Only First Model" only the
        // first is read.
        std::vector<CifToken> row;
        ReadPlace rowPlace; // the line of the row's first value
        bool bondsDone = false;
        // The alternate locations of the residue being read: the atoms of the first one met bond with those
        // of no location; each later one's to each other and to the residue's atoms of no location, never to
        // another location's (FlushResidueTemplates).
        std::string locationResidue;
        char firstLocation = ' ';
        std::vector<char> altLocs;
        std::vector<std::string> models;
        std::map<std::string, std::int32_t> modelIndex;
        std::string currentModel;
        std::int32_t model = 0;
        while ((more = lexer.Next(token, nextLine)) && !EndsValues(token)) {
            if (row.empty()) rowPlace = {{}, token.line, lexer.Line()};
            row.push_back(token);
            if (row.size() < tags.size()) continue;
            if (kind == kMmcifAtoms && atomCols.Has(kModel) && atomCols.Get(row, kModel) != currentModel) {
                currentModel = atomCols.Get(row, kModel);
                const auto [at, added] =
                    modelIndex.emplace(currentModel, static_cast<std::int32_t>(models.size()));
                if (added) models.push_back(currentModel);
                model = at->second;
                FlushResidueTemplates(record, state);
                state.templates.Reset();
                state.newResidue = true;
            }
            if (kind == kMmcifAtoms && model > 0 && onlyFirstModel) {
                unreadSerials.insert(atomCols.Get(row, kSerial));
                row.clear();
                continue;
            }
            if (kind == kMmcifAtoms || kind == kSmallAtoms) {
                const std::string line = kind == kMmcifAtoms
                                             ? MmcifAtomLine(atomCols, row)
                                             : SmallMoleculeAtomLine(atomCols, row, cell, labels, sites);
                const std::int32_t before = record.atomCount;
                const std::string& letterText = atomCols.Get(row, kAltLoc);
                const char letter = letterText.size() == 1 && !IsNull(letterText) ? letterText[0] : ' ';
                // The residue's name, chain, number and insertion code, and its model.
                const std::string residue =
                    line.size() >= 27 ? line.substr(17, 10) + std::to_string(model) : std::string();
                if (residue != locationResidue) {
                    locationResidue = residue;
                    firstLocation = ' ';
                }
                if (letter != ' ' && firstLocation == ' ') firstLocation = letter;
                if (line.empty()) {
                    // A chain's end: no peptide link across it.
                    FlushResidueTemplates(record, state);
                    state.templates.Reset();
                } else if (ErrCode err = ReadPDBAtomLine(line, record, state, rowPlace, letter,
                                                         letter == ' ' || letter == firstLocation)) {
                    return err;
                }
                if (record.atomCount > before) {
                    record.atomMolecules.push_back(model);
                    altLocs.push_back(letter);
                }
            } else if (kind == kSymmetry) {
                operationTexts.push_back(
                    {row[static_cast<std::size_t>(operationColumn)].text, row.front().line});
            } else if ((kind == kMmcifBonds || kind == kSmallBonds) && !bondsDone) {
                const std::string& a = row[static_cast<std::size_t>(partner[0])].text;
                const std::string& b = row[static_cast<std::size_t>(partner[1])].text;
                std::string line;
                if (kind == kMmcifBonds) {
                    if (!unreadSerials.count(a) && !unreadSerials.count(b))
                        line = "CONECT" + PadOrCut(a, 5, false) + PadOrCut(b, 5, false);
                } else {
                    const auto ia = labels.find(a), ib = labels.find(b);
                    if (ia != labels.end() && ib != labels.end())
                        line = "CONECT" + FormatIntPadded(ia->second, 5) + FormatIntPadded(ib->second, 5);
                    else
                        record.notes.push_back(
                            ReadNote(row.front().line, LeftOutBondText("bond " + a + "-" + b, "label",
                                                                       ia == labels.end() ? a : b)));
                }
                // An unreadable first partner ends the bond rows; the atoms stay.
                if (!line.empty() && ReadPDBConectLine(line + std::string(80 - line.size(), ' '), record,
                                                       state, row.front().line))
                    bondsDone = true;
            }
            row.clear();
        }
        if (more) lexer.PushBack(token);
        if (lexer.UnclosedField()) return StoreCifError("The text field is not closed", lexer.FieldStart());
        if (kind == kSkip) continue;
        if (!row.empty())
            return StoreCifError("The loop row has " +
                                     FormatIntPadded(static_cast<std::int32_t>(row.size()), 0) + " of its " +
                                     FormatIntPadded(static_cast<std::int32_t>(tags.size()), 0) + " values",
                                 rowPlace);
        if (atoms) {
            atomsRead = true;
            // The models read become molecules of the record, named after their numbers.
            if (models.size() > 1 && !onlyFirstModel) {
                for (const std::string& number : models)
                    record.moleculeNames.push_back("Model " + number);
                record.moleculesAreModels = 1;
            } else
                record.atomMolecules.clear();
            lastModels_ = record.moleculeNames;
            lastAtomModels_ = record.atomMolecules;
            lastAltLocs_ = std::move(altLocs);
            if (kind == kSmallAtoms) {
                // A crystal's sites come without hydrogens on the atoms whose bonds the file or their
                // distances give: nothing is added to them.
                record.computeAtomTypes = 1;
                record.fillValences = 0;
                record.hydrogensComplete = 1;
                smallAtoms = true;
            }
            FlushResidueTemplates(record, state);
            // DNA and RNA residues, which the line templates do not know, bond by their names.
            if (kind == kMmcifAtoms) BondNucleotideResidues(record, state, firstResidue);
            if (!state.templates.backbone.empty())
                record.residues.push_back({std::string("Backbone"), state.templates.backbone, {}, {}});
        } else if (kind != kSymmetry) {
            bondsRead = true;
        }
    }
    if (lexer.UnclosedField()) return StoreCifError("The text field is not closed", lexer.FieldStart());
    if (smallAtoms && !operationTexts.empty())
        if (ErrCode err = AddSiteImages(record, state, sites, operationTexts)) return err;
    // Sites bond by their distances, besides the bonds the file lists (a list that names only the refined
    // bonds leaves most of the molecule out).
    if (smallAtoms) {
        record.bondByProximity = 1;
        record.bondOrders.clear(); // a bond list gives no orders: they follow from the distances
    } else if (record.bondCount == 0 && record.atomCount > 1) {
        // An entry whose atoms no residue template or bond row joins (a small molecule, a ligand alone)
        // bonds by its distances, its orders and charges found as for structures read from coordinates, as
        // other readers do with such a file. Its atoms are what the file gives: no hydrogens are added.
        record.bondByProximity = 1;
        record.computeAtomTypes = 1;
        record.fillValences = 0;
    }
    if (record.atomCount == 0)
        return StoreCifError("No atom rows were found in the " + FormatIntPadded(lexer.LineNumber(), 0) +
                             " lines of the file");
    return 0;
}

namespace {

// A text the reader stored on a group ("ChainID", "AltLoc"); empty when there is none.
std::string StoredText(const ModelGroup& group, const char* name) {
    const INameValue* value = group.GetValues().GetValue(name);
    return value ? value->ToString() : std::string();
}

char StoredLetter(const ModelGroup& group, const char* name) {
    const std::string text = StoredText(group, name);
    return text.size() == 1 ? text[0] : ' ';
}

// A group read as an alternate location of the residue that holds it: it keeps its letter and the residue's
// name.
bool IsAlternateGroup(const ModelGroup& group) {
    const ModelGroup* holder = group.GetParent();
    return holder && holder->GetName() == group.GetName() && StoredLetter(group, kAltLocValue) != ' ';
}

// The chain a residue's group was read in: the one the group or its residue keeps, else the chain that holds
// the residue. The model keeps a second location, and a ligand or water without bonds, in a copy of its
// residue outside the chains.
std::string ChainOfGroup(const ModelGroup& residue, const ModelGroup& group) {
    std::string chain = StoredText(group, kSolventChainValue);
    if (chain.empty()) chain = StoredText(residue, kSolventChainValue);
    if (chain.empty())
        if (const ModelGroup* holder = residue.FindAncestorByName("Chain")) chain = holder->GetLabel();
    return chain;
}

std::string ShortAtomName(const Atom& atom) {
    return atom.nameText.size() > 1 ? atom.nameText.substr(1, 3) : std::string();
}

} // namespace

void CIFFilter::GroupAlternateLocations(ViewableModel& model, std::int32_t firstAtom) const {
    ModelGroupHierarchy* hierarchy = model.GetGroupHierarchy();
    if (!hierarchy) return;
    struct Located {
        Atom* atom;
        ModelGroup* residue;
        char letter;
    };
    using Key = std::tuple<std::int32_t, std::string, std::string, std::string>; // model, chain, label, name
    std::vector<Located> located;
    std::map<Key, char> firstLetter;
    std::map<ModelGroup*, std::string> chainOf;
    for (std::size_t k = 0; k < lastAltLocs_.size(); ++k) {
        if (lastAltLocs_[k] == ' ') continue;
        const std::int64_t index = static_cast<std::int64_t>(firstAtom) + static_cast<std::int64_t>(k);
        if (index >= model.GetNumAtoms()) break;
        Atom* atom = model.GetAtom(static_cast<std::int32_t>(index));
        ModelGroup* residue = atom ? atom->GetParent() : nullptr;
        if (residue && residue->GetPassThrough() && residue->GetName() == "Backbone")
            residue = residue->GetParent();
        if (!residue || residue->GetLabel().empty()) continue;
        const ModelGroup* chain = residue->FindAncestorByName("Chain");
        const std::string chainText = chain ? chain->GetLabel() : std::string();
        chainOf.emplace(residue, chainText);
        const std::int32_t modelIndex = k < lastAtomModels_.size() ? lastAtomModels_[k] : 0;
        const char first =
            firstLetter
                .emplace(Key(modelIndex, chainText, residue->GetLabel(), residue->GetName()), lastAltLocs_[k])
                .first->second;
        located.push_back({atom, residue, lastAltLocs_[k]});
        if (lastAltLocs_[k] == first)
            residue->GetValues().SetText(kAltLocValue, std::string(1, first), false);
    }
    std::map<std::pair<ModelGroup*, char>, ModelGroup*> groups;
    for (const Located& l : located) {
        if (StoredLetter(*l.residue, kAltLocValue) == l.letter) continue;
        ModelGroup*& group = groups[{l.residue, l.letter}];
        if (!group) {
            group = new ModelGroup(hierarchy, l.residue, l.residue->GetName(),
                                   std::to_string(static_cast<unsigned char>(l.letter)) + " ", nullptr);
            l.residue->AddChild(group);
            group->GetValues().SetText(kAltLocValue, std::string(1, l.letter), true);
            const std::string& chain = chainOf[l.residue];
            if (!chain.empty()) group->GetValues().SetText(kSolventChainValue, chain, true);
        }
        hierarchy->MoveObject(l.atom, group);
        l.atom->RefileBondParents();
    }
}

ErrCode CIFFilter::FillRecord(ViewableModel& model, ModelFileRecord& record, std::u16string_view tableFile) {
    if (ErrCode err = HVWFilter::FillRecord(model, record, tableFile)) return err;
    record.atomSites.assign(static_cast<std::size_t>(std::max(record.atomCount, 0)), ModelFileAtomSite());
    ModelGroupHierarchy* hierarchy = model.GetGroupHierarchy();
    if (!hierarchy) return 0;
    const std::vector<ModelGroup*> groups = hierarchy->GetResidueGroups(nullptr);
    // The atom names of each residue's alternate locations (by chain, label and name, copies included): the
    // residue's own atoms of those names carry the letter of the location that joined the residue.
    using Key = std::tuple<std::string, std::string, std::string>;
    std::map<Key, std::set<std::string>> alternated;
    for (const ModelGroup* g : groups)
        if (IsAlternateGroup(*g)) {
            const ModelGroup& residue = *g->GetParent();
            std::set<std::string>& names =
                alternated[Key(ChainOfGroup(residue, *g), residue.GetLabel(), residue.GetName())];
            for (const Atom* atom : ResidueMemberAtoms(*g))
                names.insert(ShortAtomName(*atom));
        }
    record.residueNameList.clear();
    for (const ModelGroup* g : groups) {
        const bool alternate = IsAlternateGroup(*g);
        const ModelGroup& residue = alternate ? *g->GetParent() : *g;
        ModelFileAtomSite site;
        site.chain = ChainOfGroup(residue, *g);
        site.numbered = ParseGroupId(residue.GetLabel(), site.residueNumber, site.insertionCode);
        if (!site.numbered) site.residueNumber = -1;
        const char ownLetter = StoredLetter(residue, kAltLocValue);
        const auto names = alternate || ownLetter == ' '
                               ? alternated.end()
                               : alternated.find(Key(site.chain, residue.GetLabel(), residue.GetName()));
        for (const Atom* atom : ResidueMemberAtoms(*g)) {
            const std::int32_t i = atomToRecord[static_cast<std::size_t>(atom->GetIndex())];
            if (i < 0) continue;
            ModelFileAtomSite& out = record.atomSites[static_cast<std::size_t>(i)];
            out = site;
            if (alternate)
                out.altLoc = StoredLetter(*g, kAltLocValue);
            else if (names != alternated.end() && names->second.count(ShortAtomName(*atom)))
                out.altLoc = ownLetter;
        }
        // The sequence: the standard residues, not their alternate locations.
        if (!alternate && GetResidueTypeIndex(g->GetName()) <= 42)
            record.residueNameList.push_back(g->GetName());
    }
    // The model each atom was read in: atoms are listed model by model, and an atom the model keeps apart
    // outside its sub-model belongs to the one whose first atom came last before it. The PDB and Maestro
    // readers' "SubModel" groups carry the number in their labels, this reader's "Model <number>" groups in
    // their names.
    std::vector<std::pair<std::size_t, std::int32_t>> firsts; // first record index, model number
    std::set<const ModelGroup*> seen;
    const std::size_t n = std::min(recordAtoms.size(), record.atomSites.size());
    for (std::size_t i = 0; i < n; ++i)
        if (const ModelGroup* sub = FindFileModelGroup(recordAtoms[i]->GetParent()))
            if (!sub->GetLabel().empty() && seen.insert(sub).second)
                firsts.emplace_back(i, sub->GetName() == "SubModel"
                                           ? sub->GetNumber()
                                           : ReadLabelNumber(sub->GetName().substr(6)));
    for (std::size_t i = 0, k = 0; i < n && !firsts.empty(); ++i) {
        while (k + 1 < firsts.size() && firsts[k + 1].first <= i)
            ++k;
        if (firsts[k].first <= i) record.atomSites[i].model = firsts[k].second;
    }
    return 0;
}

namespace {

struct CifAtom {
    std::int32_t index = 0; // record index
    std::int32_t model = 0;
    std::string name;
    std::string symbol;
    std::string residue;
    std::int32_t number = -1;
    bool numbered = false;
    char insertion = ' ';
    char altLoc = ' ';
    std::int32_t charge = 0;
    std::string chain;
    bool hetero = false;
};

char ChainKey(const std::string& chain) {
    return chain.empty() || chain[0] == '\0' || chain[0] == ' ' ? '[' : chain[0];
}

int AtomNameRank(const std::string& name) {
    if (name == " N") return 0;
    if (name == " CA") return 1;
    if (name == " C") return 2;
    if (name == " O") return 3;
    if (name.size() < 3) return 100;
    int rank = 35;
    switch (name[2]) {
    case 'B':
        rank = 5;
        break;
    case 'G':
        rank = 10;
        break;
    case 'D':
        rank = 15;
        break;
    case 'E':
        rank = 20;
        break;
    case 'Z':
        rank = 25;
        break;
    case 'H':
        rank = 30;
        break;
    default:
        break;
    }
    if (name.size() >= 4 && name[3] >= '2' && name[3] <= '4') rank += name[3] - '1';
    return rank;
}

bool CompareAtomsForCif(const CifAtom& a, const CifAtom& b) {
    if (a.model != b.model) return a.model < b.model;
    if (ChainKey(a.chain) != ChainKey(b.chain)) return ChainKey(a.chain) < ChainKey(b.chain);
    if (a.number != b.number) return a.number < b.number;
    // 52 before 52A: residues that share a number stay apart.
    if (a.insertion != b.insertion)
        return a.insertion == ' ' || (b.insertion != ' ' && a.insertion < b.insertion);
    if (a.hetero != b.hetero) return !a.hetero;
    if (a.hetero && a.name != b.name) return a.name < b.name;
    if (!a.hetero && AtomNameRank(a.name) != AtomNameRank(b.name))
        return AtomNameRank(a.name) < AtomNameRank(b.name);
    // The locations of one atom in the order of their letters, after the atoms of no location.
    return a.altLoc < b.altLoc;
}

// Whether a quote of this character around the text reads back as the text: the quote ends only where a
// blank or the line's end follows it.
bool QuotesAs(const std::string& text, char quote) {
    for (std::size_t i = 0; i < text.size(); ++i)
        if (text[i] == quote && (i + 1 == text.size() || IsBlank(text[i + 1]))) return false;
    return true;
}

// A value as a CIF token: "." when empty, quoted when it would not read back as itself, and a text field
// when no quote holds it (a line break, or both quotes before blanks). The text field begins on a line of
// its own and the row goes on after its closing ';'; a line of the value that begins with ';' would close
// the field, so it is written with a blank before it.
std::string CifValue(const std::string& text, const std::string& eol) {
    if (text.empty()) return ".";
    const std::string lower = Lowered(text);
    const bool plain = text.find_first_of(" \t\r\n\v\f") == std::string::npos &&
                       std::string("_#$'\";[]").find(text[0]) == std::string::npos && !IsNull(text) &&
                       lower != "loop_" && lower != "stop_" && lower != "global_" &&
                       lower.rfind("data_", 0) != 0 && lower.rfind("save_", 0) != 0;
    if (plain) return text;
    if (text.find_first_of("\r\n") == std::string::npos) {
        if (QuotesAs(text, '\'')) return "'" + text + "'";
        if (QuotesAs(text, '"')) return "\"" + text + "\"";
    }
    std::string field = eol + ";";
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') {
            field += text[i];
            continue;
        }
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        field += eol;
        if (i + 1 < text.size() && text[i + 1] == ';') field += ' ';
    }
    return field + eol + "; ";
}

template <class List> const typename List::value_type* At(const List& list, std::int32_t i) {
    return i >= 0 && static_cast<std::size_t>(i) < list.size() ? &list[static_cast<std::size_t>(i)] : nullptr;
}

} // namespace

ErrCode CIFFilter::WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) {
    std::vector<CifAtom> atoms;
    atoms.reserve(static_cast<std::size_t>(std::max(record.atomCount, 0)));
    for (std::int32_t i = 0; i < record.atomCount; ++i) {
        CifAtom a;
        a.index = i;
        if (const std::string* s = At(record.symbols, i)) a.symbol = *s;
        if (const std::string* s = At(record.atomNames, i)) a.name = *s;
        if (const std::string* s = At(record.atomResidueNames, i)) a.residue = *s;
        if (const std::int32_t* n = At(record.atomResidueNumbers, i)) a.number = *n;
        if (const std::string* s = At(record.atomChainNames, i)) a.chain = *s;
        if (const double* q = At(record.charges, i))
            a.charge =
                std::isfinite(*q) && std::abs(*q) < 100 ? static_cast<std::int32_t>(std::lround(*q)) : 0;
        a.numbered = a.number != -1;
        if (const ModelFileAtomSite* site = At(record.atomSites, i)) {
            a.number = site->residueNumber;
            a.numbered = site->numbered;
            a.insertion = site->insertionCode ? site->insertionCode : ' ';
            a.altLoc = site->altLoc ? site->altLoc : ' ';
            a.chain = site->chain;
            a.model = site->model;
        }
        if (a.name.empty() && !a.symbol.empty()) {
            const bool pad = a.symbol.size() == 1 || !hv::gPeriodicTable ||
                             hv::gPeriodicTable->GetAtomicNumber(a.symbol) <= 1;
            a.name = (pad ? " " : "") + a.symbol;
        }
        if (a.name.size() > 4) a.name.resize(4);
        if (a.name.size() == 4 && a.name[3] == ' ') a.name.resize(a.name[2] == ' ' ? 2 : 3);
        a.hetero = GetResidueTypeIndex(a.residue) >= kFirstHeteroType && !IsStandardNucleotideName(a.residue);
        atoms.push_back(std::move(a));
    }
    std::stable_sort(atoms.begin(), atoms.end(), CompareAtomsForCif);

    const std::string rule(50, '#');
    const std::string eol = "\r\n";
    auto put = [&](const std::string& text) { return WriteStringBytes(stream, text); };
    if (ErrCode err = put(eol + rule + eol + "#  This mmCIF file is created by HV Veranth" + eol + rule +
                          eol + eol + "data_XXXX" + eol + eol))
        return err;
    if (ErrCode err = put(eol + eol + rule + eol + "#  sequence section" + eol + "#" + eol + eol + "loop_" +
                          eol + "_entity_poly_seq.num" + eol + "_entity_poly_seq.mon_id" + eol))
        return err;
    std::int32_t k = 0;
    for (const std::string& residue : record.residueNameList)
        if (ErrCode err = put(FormatIntPadded(++k, 8) + " " + PadOrCut(Upper(residue), 8, true) + eol))
            return err;
    const bool models =
        std::any_of(atoms.begin(), atoms.end(), [](const CifAtom& a) { return a.model != 0; });
    std::string header = eol + eol + rule + eol + "#  atom section" + eol + "#" + eol + eol + "loop_" + eol;
    for (const char* item :
         {"_atom_site.label_seq_id", "_atom_site.group_PDB", "_atom_site.type_symbol",
          "_atom_site.label_atom_id", "_atom_site.label_comp_id", "_atom_site.label_asym_id",
          "_atom_site.Cartn_x", "_atom_site.Cartn_y", "_atom_site.Cartn_z", "_atom_site.id",
          // Items other readers require: the location letter, full occupancy, the
          // author's residue number and insertion code.
          "_atom_site.label_alt_id", "_atom_site.occupancy", "_atom_site.B_iso_or_equiv",
          "_atom_site.auth_seq_id", "_atom_site.pdbx_PDB_ins_code", "_atom_site.pdbx_formal_charge"})
        header += std::string(item) + eol;
    if (models) header += "_atom_site.pdbx_PDB_model_num" + eol;
    if (ErrCode err = put(header)) return err;
    k = 0;
    for (const CifAtom& a : atoms) {
        const std::string number = a.numbered ? FormatIntPadded(a.number, 0) : ".";
        std::string row = a.numbered ? FormatIntPadded(a.number, 4) + eol : ". ";
        row += a.hetero ? "HETATM " : "ATOM   ";
        row += CifValue(Upper(a.symbol), eol) + "  ";
        std::string name = a.name.empty() ? a.symbol : a.name;
        name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
        const std::string nameValue = CifValue(name, eol);
        row += (nameValue.size() < 4 ? PadOrCut(nameValue, 4, true) : nameValue) + "  ";
        row += CifValue(Upper(a.residue), eol) + " ";
        row += ChainKey(a.chain) == '[' ? ". " : CifValue(a.chain.substr(0, 1), eol) + " ";
        const Point3D* p = At(record.positions, a.index);
        for (double v : {p ? p->x : 0.0, p ? p->y : 0.0, p ? p->z : 0.0}) {
            const std::string text = FormatFixedPadded(v, 10, 3, false);
            row += (text[0] == ' ' ? "" : " ") + text;
        }
        row += "  " + FormatIntPadded(++k, 6) + " " +
               CifValue(std::string(a.altLoc == ' ' ? 0 : 1, a.altLoc), eol) + " 1.00 0.00 " + number + " " +
               (a.insertion == ' ' ? "?" : CifValue(std::string(1, a.insertion), eol)) + " " +
               FormatIntPadded(a.charge, 0) + (models ? " " + FormatIntPadded(a.model, 0) : std::string()) +
               eol;
        if (ErrCode err = put(row)) return err;
    }
    return put(eol + eol + "# file end" + eol);
}
