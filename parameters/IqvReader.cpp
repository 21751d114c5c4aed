/*
 * Reads a table file into memory, parses it as XML and hands its rows one by one to a derived
 * class. Load drives the work: ReadDataFile fetches the bytes, ReadDocument parses them, and
 * ReadRows checks the columns and calls Clear, then ReadRow for each row. CqvXmlTable finds the
 * column and row nodes and lays out each row's cells in the order the derived class expects. The
 * cell functions at the end turn those texts into numbers, colours and key parts.
 */
#include "parameters/IqvReader.h"

#include <cstdio>
#include <sstream>
#include <stdexcept>

#include "compat/fs/Fs.h"
#include "compat/text/Text.h"
#include "hvutil/TextUtil.h"
#include "hvutil/XmlDoc.h"
#include "platform/Cursors.h"

namespace {

constexpr int kWaitCursor = 32514;
// A parameter table is a few hundred kilobytes; a file far larger is not one of ours.
constexpr std::uint64_t kLargestTableFile = std::uint64_t{64} << 20;

// Shows the wait cursor while it lives and puts the earlier one back.
class WaitCursor {
public:
    // The earlier cursor is stored before the body sets the new one. The destructor puts it back
    // even when Load leaves by an exception.
    WaitCursor() : previous_(compat::ui::Screen().Cursor()) { SetCursorById(kWaitCursor); }
    ~WaitCursor() { compat::ui::Screen().SetCursor(previous_); }

private:
    compat::ui::CursorHandle previous_;
};

[[noreturn]] void ThrowCannotOpen(const std::string& path) {
    throw std::runtime_error("Cannot open data file: " + DataFilePathText(path));
}

} // namespace

std::string DataFilePathText(const std::string& path) {
    return compat::fs::ToNativePath(compat::text::Widen(path));
}

bool ReadDataFile(const std::string& path, std::uint64_t largest, std::string& bytes) {
    compat::fs::File file;
    if (compat::fs::OpenFile(compat::text::Widen(path), compat::fs::Access::Read,
                             compat::fs::Disposition::OpenExisting, file) != 0)
        return false;
    std::uint64_t size = 0;
    // The size is checked before the buffer grows, so an oversized file costs no memory. A file of
    // exactly `largest` bytes is accepted.
    if (file.Size(size) != 0 || size > largest) return false;
    bytes.resize(static_cast<std::size_t>(size));
    std::size_t got = 0;
    // An empty file skips the read and succeeds with empty `bytes`.
    if (size && file.Read(bytes.data(), bytes.size(), got) != 0) return false;
    // The read may deliver less than the size reported, so the buffer is cut to what arrived.
    bytes.resize(got);
    return true;
}

IqvReader::IqvReader(const std::string& path) {
    IqvReader::SetFileName(path);
}

IqvReader::~IqvReader() = default;

void IqvReader::SetFileName(const std::string& path) {
    path_ = path;
}

void IqvReader::GetColumnNames(std::vector<std::string>&) const {}

// Every expected name must appear among the labels, spelled exactly alike. Order and additional
// columns in the file do not matter, and a class that expects no names accepts any header.
bool IqvReader::CheckHeader(const std::vector<std::string>& fileLabels) const {
    std::vector<std::string> names;
    GetColumnNames(names);
    for (const std::string& name : names) {
        bool found = false;
        for (const std::string& label : fileLabels)
            if (label == name) {
                found = true;
                break;
            }
        if (!found) return false;
    }
    return true;
}

void IqvReader::Clear(int) {}

bool IqvReader::ReadRow(int, const std::vector<std::string>&) {
    return true;
}

// True stops the reading at the failed row, and an override that returns false skips it and goes
// on. The argument is the number of rows accepted so far, not the index of the row.
bool IqvReader::OnRowFailed(int) {
    return true;
}

int IqvReader::EnsureLoaded() {
    return Load(false, std::string());
}

int IqvReader::Load(bool force, const std::string& fileName) {
    // A loaded table returns 0, so the result counts the rows accepted by this call, not those
    // held. Without `force` a new file name is ignored as well.
    if (loaded_ && !force) return 0;
    if (!fileName.empty()) SetFileName(fileName);
    WaitCursor wait;
    OnBeginLoad();
    std::string text;
    if (!ReadDataFile(path_, kLargestTableFile, text)) ThrowCannotOpen(path_);
    std::istringstream in(text);
    int accepted = 0;
    if (!ReadDocument(in, accepted)) ThrowCannotOpen(path_);
    return accepted;
}

bool IqvReader::ReadDocument(std::istream& in, int& rowsAccepted) {
    CXmlDoc document;
    if (!document.Load(in)) return false;
    rowsAccepted = ReadRows(document);
    return true;
}

int IqvReader::ReadRows(const CXmlDoc& document) {
    CqvXmlTable table(document);
    int accepted = 0;
    if (table.GetColumnCount() > 0) {
        // Set before the header check, so a file with columns but the wrong labels is not read
        // again at each lookup. It also lets ReadRow use methods that call EnsureLoaded without
        // starting a second load. A document without columns leaves the flag as it was.
        loaded_ = true;
        std::vector<std::string> labels;
        table.GetColumnLabels(labels);
        if (CheckHeader(labels)) {
            std::vector<std::string> expected;
            GetColumnNames(expected);
            // GetRowCells gives one cell per expected column, so the names must be set before the
            // rows are walked.
            table.SetExpectedColumns(expected);
            // Rows are cleared only once the header has passed, so a forced reload of a file with
            // other columns keeps the old ones.
            Clear(table.GetRowCount());
            std::vector<std::string> cells;
            for (int i = 0; i < table.GetRowCount(); ++i) {
                table.GetRowCells(i, cells);
                if (cells.size() == expected.size() && ReadRow(i, cells)) {
                    ++accepted;
                } else if (OnRowFailed(accepted)) {
                    break;
                }
            }
        }
    }
    OnEndLoad();
    return accepted;
}

// --- the document walk ---

CqvXmlTable::CqvXmlTable(const CXmlDoc& document) {
    Attach(document);
}

bool CqvXmlTable::Attach(const CXmlDoc& document) {
    // Clearing first means that a document with another root leaves no columns or rows from an
    // earlier one. The lists hold node pointers, not copies, so the document must stay alive while
    // the table is in use.
    columns_.clear();
    rows_.clear();
    root_ = document.GetRoot();
    if (!root_ || root_->GetName() != "XmlTable") return false;
    version_ = static_cast<float>(hv::ParseDoubleStr(root_->GetAttribute("version")));
    root_->FindPathAll("data_dict/column", columns_);
    if (!columns_.empty()) root_->FindPathAll("row_data/row", rows_);
    return !columns_.empty();
}

void CqvXmlTable::GetColumnLabels(std::vector<std::string>& labels) const {
    labels.clear();
    for (const CXmlNode* column : columns_) {
        // A version above 0 keeps the label in an attribute, otherwise it is a child element. A
        // column without that child adds nothing, so there can be fewer labels than columns.
        if (version_ > 0.0f) {
            labels.push_back(column->GetAttribute("label"));
        } else if (const CXmlNode* label = column->FindChild("label")) {
            labels.push_back(label->GetText());
        }
    }
}

CXmlNode* CqvXmlTable::GetRowNode(int index) const {
    if (index < 0 || index >= GetRowCount()) return nullptr;
    return rows_[static_cast<std::size_t>(index)];
}

void CqvXmlTable::GetRowCells(int index, std::vector<std::string>& cells) const {
    cells.clear();
    const CXmlNode* row = GetRowNode(index);
    if (columns_.empty() || !row) return;
    for (const std::string& name : expected_) {
        const CXmlNode* cell = row->FindChild(name);
        // A missing cell becomes an empty text, which keeps the later cells at their expected
        // index.
        cells.push_back(cell ? cell->GetText() : std::string());
    }
}

// --- cells ---

bool ParseColorCell(const std::string& text, std::int32_t& colour) {
    // Set first, so that every early return leaves the cell without a colour.
    colour = kNoCellColour;
    const std::string copy = hv::ReplaceAll(text, " ", "0", true, false);
    std::size_t first = 0;
    // Two shapes are accepted, "##RRGGBB##" and "#RRGGBB"; `first` is the index of the first
    // digit.
    if (copy.size() == 10 && copy[0] == '#' && copy[1] == '#' && copy[8] == '#' && copy[9] == '#') {
        first = 2;
    } else if (copy.size() == 7 && copy[0] == '#') {
        first = 1;
    } else {
        return false;
    }
    // Each component is read as "%2x" reads it: one or two hexadecimal digits; a component that starts with
    // no digit ends the reading without a colour.
    std::int32_t parts[3] = {};
    std::size_t k = first;
    for (int i = 0; i < 3; ++i) {
        int value = 0, digits = 0;
        for (; digits < 2 && k < copy.size(); ++k, ++digits) {
            const char c = copy[k];
            int d;
            if (c >= '0' && c <= '9')
                d = c - '0';
            else if (c >= 'a' && c <= 'f')
                d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                d = c - 'A' + 10;
            else
                break;
            value = value * 16 + d;
        }
        // True here means that the shape was right, though no colour was set: "#12GG34" ends at
        // the first G. False is kept for a wrong shape.
        if (digits == 0) return true;
        parts[i] = value;
    }
    // Red goes into the low byte: "#FF8000" gives 255 + 128 x 256 + 0 = 33023.
    colour = parts[0] | (parts[1] << 8) | (parts[2] << 16);
    return true;
}

int CellInteger(const std::string& text) {
    return hv::ParseIntStr(text);
}

double CellReal(const std::string& text) {
    return hv::ParseDoubleStr(text);
}

void ScanKeyCell(const std::string& text, int* numbers, int count) {
    // All numbers are zeroed first, so each early return below leaves a complete result: "1-5"
    // read for four numbers gives 1, 5, 0, 0.
    for (int i = 0; i < count; ++i)
        numbers[i] = 0;
    std::string_view rest(text);
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            // Numbers after the first need a "-" directly before them; anything else ends the
            // reading and keeps what was read.
            if (rest.empty() || rest.front() != '-') return;
            rest.remove_prefix(1);
        }
        int value = 0;
        const std::size_t used = hv::ScanNumber(rest, value);
        if (used == 0) return;
        numbers[i] = value;
        rest.remove_prefix(used);
    }
}
