// The reader of the force-field parameter tables: an XML table file ("XmlTable" root, column labels under
// "data_dict", rows under "row_data") read once on first use and handed to the table class row by row, each
// row as the cell texts of the table's own columns in the table's own order.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

class CXmlDoc;
class CXmlNode;

class IqvReader {
public:
    explicit IqvReader(const std::string& path);
    virtual ~IqvReader();

    IqvReader(const IqvReader&) = delete;
    IqvReader& operator=(const IqvReader&) = delete;

    // Replaces the stored path; the loaded flag stays as it is.
    virtual void SetFileName(const std::string& path);
    // Reads the file (a new name replaces the stored path first) and answers the number of rows accepted; 0
    // at once when the table is loaded and `force` is false. Throws std::runtime_error "Cannot open data
    // file: <path>" when the file cannot be opened or parsed; the table then keeps what it had.
    virtual int Load(bool force, const std::string& fileName);
    virtual bool TableFlag() const { return true; }
    // Appends the labels of the columns the table reads, in the order ReadRow expects its cells.
    virtual void GetColumnNames(std::vector<std::string>& names) const;
    virtual void OnBeginLoad() {}
    // True when every name of GetColumnNames stands among the file's labels (exact comparison).
    virtual bool CheckHeader(const std::vector<std::string>& fileLabels) const;
    virtual void Clear(int rowCount);
    virtual bool ReadRow(int rowIndex, const std::vector<std::string>& cells);
    // A rejected row; true stops reading.
    virtual bool OnRowFailed(int rowsAccepted);
    virtual void OnEndLoad() {}

    // Load(false, "") - the first step of every lookup.
    int EnsureLoaded();

    const std::string& GetFileName() const { return path_; }
    bool IsLoaded() const { return loaded_; }

    // Steps after the parse, for a document read from any source: the same as Load from an open file. False
    // (nothing changed) when the text is not well-formed XML.
    bool ReadDocument(std::istream& in, int& rowsAccepted);

private:
    int ReadRows(const CXmlDoc& document);

    bool loaded_ = false;
    std::string path_;
};

// The walk over one parsed table document: its column and row nodes, and the cells of a row in the
// expected column order.
class CqvXmlTable {
public:
    explicit CqvXmlTable(const CXmlDoc& document);

    // True when the document has at least one column node.
    bool Attach(const CXmlDoc& document);
    void GetColumnLabels(std::vector<std::string>& labels) const;
    int GetRowCount() const { return static_cast<int>(rows_.size()); }
    int GetColumnCount() const { return static_cast<int>(columns_.size()); }
    CXmlNode* GetRowNode(int index) const;
    void GetRowCells(int index, std::vector<std::string>& cells) const;
    void SetExpectedColumns(const std::vector<std::string>& names) { expected_ = names; }
    float GetVersion() const { return version_; }

private:
    CXmlNode* root_ = nullptr;
    std::vector<CXmlNode*> columns_;
    std::vector<CXmlNode*> rows_;
    std::vector<std::string> expected_;
    float version_ = 0.0f;
};

// Reads the whole data file at `path` (a data-folder path, backslashes allowed) into `bytes`; false when it
// cannot be opened or read or is larger than `largest` bytes.
bool ReadDataFile(const std::string& path, std::uint64_t largest, std::string& bytes);
// A data file's path as messages show it: the path of this machine's file system.
std::string DataFilePathText(const std::string& path);

// A colour cell: "#RRGGBB" or "##RRGGBB##" (blanks read as "0") into red in the low byte, then green, then
// blue; `colour` is 0xFF000000 when no colour could be read. False for a text of neither form.
bool ParseColorCell(const std::string& text, std::int32_t& colour);
inline constexpr std::int32_t kNoCellColour = static_cast<std::int32_t>(0xFF000000u);

// Readings of the numeric cells, as the C library's atoi and atof read them: leading blanks skipped, the
// reading stops at the first character that does not fit, 0 for text that holds no number.
int CellInteger(const std::string& text);
double CellReal(const std::string& text);
// The type numbers of a key cell written "a-b", "a-b-c" or "a-b-c-d"; numbers the text lacks read as 0.
void ScanKeyCell(const std::string& text, int* numbers, int count);
