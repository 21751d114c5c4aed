// The layouts of the built-in column types: how each kind of cell value is held, stored, converted and
// parsed. RegisterColumnLayouts() makes the built-in field types create them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Layout.h"

// Registers the layout factories of the column types below with the built-in field types. Idempotent.
void RegisterColumnLayouts();

// Atom type numbers: consecutive 16-bit numbers.
class AtomTypeNumLayout : public TextLayout {
public:
    using TextLayout::TextLayout;
    ErrCode ReadValue(HVWStorageRecord& record, std::string& value) override;
    ErrCode WriteValue(HVWStorageRecord& record, const std::string& value, std::uint32_t& written) override;
    ErrCode ConvertValue(const std::string& value, std::uint32_t requested, std::uint32_t& outType,
                         std::string& out) override;
    ErrCode ParseText(const std::string& text, std::string& value) override;
    ErrCode SkipValue(HVWStorageRecord& record) override;
    ErrCode GetShortAttribute(std::uint32_t code, std::int32_t& value) const override;
    ErrCode GetByteAttribute(std::uint32_t code, std::uint8_t& value) const override;
    void SetShortAttribute(std::uint32_t code, std::int16_t value) override;
    void SetByteAttribute(std::uint32_t code, std::uint8_t value) override;
    std::uint32_t GetNativeType() const override;

    std::int16_t numberCount = 4; // 'p#T#'
    std::uint8_t ordered = 0;     // 'pOT#'
};

// A one-byte value whose text is an item of a string list: the base of the angle-type, bond-order and
// geometry columns.
class ByteChoiceLayout : public TextLayout {
public:
    using TextLayout::TextLayout;
    ErrCode ReadValue(HVWStorageRecord& record, std::string& value) override;
    ErrCode WriteValue(HVWStorageRecord& record, const std::string& value, std::uint32_t& written) override;
    ErrCode SkipValue(HVWStorageRecord& record) override;
};

class AngleTypeLayout : public ByteChoiceLayout {
public:
    using ByteChoiceLayout::ByteChoiceLayout;
    ErrCode ConvertValue(const std::string& value, std::uint32_t requested, std::uint32_t& outType,
                         std::string& out) override;
    ErrCode ParseText(const std::string& text, std::string& value) override;
    std::uint32_t GetNativeType() const override;
};

class BondOrderLayout : public ByteChoiceLayout {
public:
    using ByteChoiceLayout::ByteChoiceLayout;
    ErrCode ConvertValue(const std::string& value, std::uint32_t requested, std::uint32_t& outType,
                         std::string& out) override;
    ErrCode ParseText(const std::string& text, std::string& value) override;
    std::uint32_t GetNativeType() const override;
};

class GeometryLayout : public ByteChoiceLayout {
public:
    using ByteChoiceLayout::ByteChoiceLayout;
    ErrCode ConvertValue(const std::string& value, std::uint32_t requested, std::uint32_t& outType,
                         std::string& out) override;
    ErrCode ParseText(const std::string& text, std::string& value) override;
    std::uint32_t GetNativeType() const override;
};

// A 16-bit number: the base of the pattern and quality columns.
class ShortNumberLayout : public TextLayout {
public:
    using TextLayout::TextLayout;
    ErrCode ReadValue(HVWStorageRecord& record, std::string& value) override;
    ErrCode WriteValue(HVWStorageRecord& record, const std::string& value, std::uint32_t& written) override;
    ErrCode ConvertValue(const std::string& value, std::uint32_t requested, std::uint32_t& outType,
                         std::string& out) override;
    ErrCode SkipValue(HVWStorageRecord& record) override;
    std::uint32_t GetTransferType() const override;
};

class PatternLayout : public ShortNumberLayout {
public:
    using ShortNumberLayout::ShortNumberLayout;
    ErrCode ParseText(const std::string& text, std::string& value) override;
    std::uint32_t GetNativeType() const override;
};

class QualityLayout : public ShortNumberLayout {
public:
    using ShortNumberLayout::ShortNumberLayout;
    ErrCode ParseText(const std::string& text, std::string& value) override;
    std::uint32_t GetNativeType() const override;
};

// Red, green, blue and a zero byte; stored as three 16-bit components.
class RGBColorLayout : public Layout {
public:
    using Layout::Layout;
    ErrCode ReadValue(HVWStorageRecord& record, std::string& value) override;
    ErrCode WriteValue(HVWStorageRecord& record, const std::string& value, std::uint32_t& written) override;
    ErrCode ConvertValue(const std::string& value, std::uint32_t requested, std::uint32_t& outType,
                         std::string& out) override;
    ErrCode SkipValue(HVWStorageRecord& record) override;
    std::uint32_t GetNativeType() const override;
    std::uint32_t GetTransferType() const override;
};

// An element symbol: a length byte and the letters as parsed, or the plain letters as read.
class SymbolLayout : public TextLayout {
public:
    using TextLayout::TextLayout;
    ErrCode ReadValue(HVWStorageRecord& record, std::string& value) override;
    ErrCode ConvertValue(const std::string& value, std::uint32_t requested, std::uint32_t& outType,
                         std::string& out) override;
    ErrCode ParseText(const std::string& text, std::string& value) override;
    std::uint32_t GetNativeType() const override;
};

// Whether the letters name an element of the periodic table; the utility library's table answers it and is
// registered at start-up. Without one, no word converts to a symbol.
using ElementSymbolCheck = bool (*)(std::string_view letters);
void SetElementSymbolCheck(ElementSymbolCheck check);

// Parses a molecular formula typed as text ("CH3 CH2 OH", "H2O 2", "C6H6 ++") into formula text ("C2H6O").
// Text that is no formula fails through the stored error (1804 with its message), answering 1000.
ErrCode ParseFormulaText(std::string_view text, std::string& formula);

// Plain 8-bit text.
class WordLayout : public TextLayout {
public:
    using TextLayout::TextLayout;
    ErrCode ConvertValue(const std::string& value, std::uint32_t requested, std::uint32_t& outType,
                         std::string& out) override;
    ErrCode ParseText(const std::string& text, std::string& value) override;
};

// An 8-byte double, optionally followed by the number's text.
class FormattedNumberLayout : public TextLayout {
public:
    using TextLayout::TextLayout;
    ErrCode ReadValue(HVWStorageRecord& record, std::string& value) override;
    ErrCode WriteValue(HVWStorageRecord& record, const std::string& value, std::uint32_t& written) override;
    ErrCode ConvertValue(const std::string& value, std::uint32_t requested, std::uint32_t& outType,
                         std::string& out) override;
    // Takes the whole text as a decimal number (the current decimal separator or ".").
    ErrCode ParseText(const std::string& text, std::string& value) override;
    std::uint32_t GetNativeType() const override;

    std::int16_t decimals = 3;
};

// Reads a decimal number from the start of `text` the way a lenient parser does: leading blanks skipped,
// the current decimal separator accepted for ".", 0 when there is no number. Independent of the locale.
double ParseLenientDouble(std::string_view text);

// What an atom index column asks of the model whose atoms it names; the model library implements it.
class AtomIndexLabels {
public:
    virtual ~AtomIndexLabels() = default;
    virtual std::int32_t GetAtomCount() const = 0;
    // Label of atom `index` (0-based, within the count), such as "C(12)".
    virtual std::string GetAtomLabel(std::int32_t index) const = 0;
    virtual bool AtomsShareBond(std::int32_t a, std::int32_t b) const = 0;
};

// Atom indexes into a model: 32-bit numbers, -1 ending the list early.
class ModelAtomIndexLayout : public TextLayout {
public:
    using TextLayout::TextLayout;
    ErrCode ReadValue(HVWStorageRecord& record, std::string& value) override;
    ErrCode WriteValue(HVWStorageRecord& record, const std::string& value, std::uint32_t& written) override;
    // 'TEXT': without a model the bare indexes joined by ","; with one the atoms' labels, and an index
    // outside the model is invalid data.
    ErrCode ConvertValue(const std::string& value, std::uint32_t requested, std::uint32_t& outType,
                         std::string& out) override;
    ErrCode ParseText(const std::string& text, std::string& value) override;
    ErrCode SkipValue(HVWStorageRecord& record) override;
    ErrCode GetListAttribute(std::uint32_t code, std::vector<std::int32_t>& values) const override;
    void SetListAttribute(std::uint32_t code, const std::vector<std::int32_t>& values) override;
    std::uint32_t GetNativeType() const override;

    const AtomIndexLabels* model = nullptr; // non-owning; set by whoever shows the column
    bool bondedDash = false;
    std::vector<std::int32_t> atoms; // 'cATM'
};

// A record serial number of the same table. The value is 12 bytes: the serial and two 32-bit fields; once
// the table is read, a serial that names no record of the table empties the cell.
class AtomTypeIndexLayout : public TextLayout {
public:
    using TextLayout::TextLayout;
    ErrCode ReadValue(HVWStorageRecord& record, std::string& value) override;
    ErrCode WriteValue(HVWStorageRecord& record, const std::string& value, std::uint32_t& written) override;
    ErrCode ConvertValue(const std::string& value, std::uint32_t requested, std::uint32_t& outType,
                         std::string& out) override;
    ErrCode ParseText(const std::string& text, std::string& value) override;
    // Looks the serial up in the table: found, the value names the record; not found, the cell is emptied.
    ErrCode FinishCell(SimpleTable& table, TableRecord& record, TableCell* cell) override;
    bool NeedsFinishing() const override { return true; }
    ErrCode SkipValue(HVWStorageRecord& record) override;
    std::uint32_t GetNativeType() const override;
};

// A chemical name in its stored form (prefixes moved behind the base name).
class ChemicalNameLayout : public TextLayout {
public:
    using TextLayout::TextLayout;
    ErrCode ReadValue(HVWStorageRecord& record, std::string& value) override;
    ErrCode ConvertValue(const std::string& value, std::uint32_t requested, std::uint32_t& outType,
                         std::string& out) override;
    ErrCode ParseText(const std::string& text, std::string& value) override;
    std::uint32_t GetNativeType() const override;
};

// A molecular formula. The value is the formula text the parser makes ("C2H6O"); values of older tables
// may instead hold entries of six bytes each (a length byte, three symbol letters, a 16-bit count), which
// the text conversion reads within the value's length.
class FormulaLayout : public TextLayout {
public:
    using TextLayout::TextLayout;
    static constexpr std::size_t kEntrySize = 6;
    ErrCode ReadValue(HVWStorageRecord& record, std::string& value) override;
    ErrCode WriteValue(HVWStorageRecord& record, const std::string& value, std::uint32_t& written) override;
    ErrCode ConvertValue(const std::string& value, std::uint32_t requested, std::uint32_t& outType,
                         std::string& out) override;
    ErrCode ParseText(const std::string& text, std::string& value) override;
    ErrCode SkipValue(HVWStorageRecord& record) override;
    std::uint32_t GetNativeType() const override;
};

// A picture of a model: the serial form of a chunk store holding the model and, in chunk 'pMFP', its
// picture.
class ModelLayout : public PictLayout {
public:
    using PictLayout::PictLayout;
    ErrCode ReadValue(HVWStorageRecord& record, std::string& value) override;
    ErrCode WriteValue(HVWStorageRecord& record, const std::string& value, std::uint32_t& written) override;
    ErrCode ConvertValue(const std::string& value, std::uint32_t requested, std::uint32_t& outType,
                         std::string& out) override;
    ErrCode SkipValue(HVWStorageRecord& record) override;
    bool IsPicture() const override { return true; }
    std::uint32_t GetNativeType() const override;
    std::uint32_t GetTransferType() const override;

    std::int32_t value12 = 12;
    bool keepPicture = true;
    bool secondFlag = true;
};

// A chemical structure: a model value that also hands out its drawing ('ST2D') and formula ('tFom').
class StructureLayout : public ModelLayout {
public:
    using ModelLayout::ModelLayout;
    ErrCode ConvertValue(const std::string& value, std::uint32_t requested, std::uint32_t& outType,
                         std::string& out) override;
};
