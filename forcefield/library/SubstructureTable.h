// The substructure table ("Substructures.xml"): named building blocks, each a stored XML model document and
// a display colour, found by exact name, by name without regard to case, or as the longest name that begins
// a text (label expansion). The control's parameter set adds it, and the reference table, to the
// force-field tables.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "forcefield/library/Substructure.h"
#include "parameters/IqvReader.h"
#include "parameters/ParameterSet.h"

class vrtRingTemplate;

class CqvTblSubstructure : public IqvReader {
public:
    class Record {
    public:
        Record() = default;
        Record(std::string modelText, std::int32_t color) : modelText_(std::move(modelText)), color_(color) {}
        Record(const Record& other) : modelText_(other.modelText_), color_(other.color_) {}
        virtual ~Record() = default;

        // The stored model, read from the document on the first call; null when the document cannot be
        // read (it is read at most once).
        CSubstructure* GetSubstructure();
        // Red in the low byte, then green, then blue; kNoCellColour when the row has no colour.
        std::int32_t GetColor() const { return color_; }
        bool HasColor() const { return color_ != kNoCellColour; }

    private:
        std::unique_ptr<CSubstructure> substructure_;
        std::string modelText_;
        std::int32_t color_ = kNoCellColour;
    };

    explicit CqvTblSubstructure(const std::string& path) : IqvReader(path) {}

    void GetColumnNames(std::vector<std::string>& names) const override;
    void Clear(int rowCount) override;
    // Every row is taken; the first row of a name (and of a lower-cased name) wins.
    bool ReadRow(int rowIndex, const std::vector<std::string>& cells) override;

    // Each loads the table on first use (a table that cannot be read throws). Null when none matches.
    Record* FindByName(const std::string& name);
    Record* FindByNameNoCase(const std::string& name);
    // The record of the longest name that begins `text`, with that name in `matchedName` (left alone when
    // nothing matches).
    Record* FindLongestPrefix(const std::string& text, std::string& matchedName);

    std::size_t GetNameCount() const { return byName_.size(); }

private:
    std::map<std::string, Record> byName_;
    std::map<std::string, Record> byLowerName_;
};

// Capital letters A to Z become small in place; every other byte stays.
void ToLowerAscii(std::string& text);

extern CqvTblSubstructure* gSubstructureTable;

// The control's parameter set: the force-field tables less the two the control does not use, the
// substructure and reference tables, and the ring-template store of the data folder.
class VrtParameters : public CqvParamters {
public:
    VrtParameters();
    ~VrtParameters() override;

    void LoadTables(const std::string& base, std::vector<IqvReader*>& newTables) override;
    // Removes the first entry equal to `table` from the list; the table is not deleted.
    virtual void RemoveTable(std::vector<IqvReader*>& list, IqvReader* table);

private:
    std::unique_ptr<vrtRingTemplate> ringTemplates_;
};

// The factory the control's start-up gives the parameter set: a new, empty VrtParameters.
CqvParamters* CreateVrtParameters();
