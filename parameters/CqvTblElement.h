// The element table ("Elements.xml"): element symbol, covalent radius, display colour and atomic number.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "parameters/IqvReader.h"

class CqvTblElement : public IqvReader {
public:
    struct Record {
        std::int32_t AtomicNumber = 0;
        std::string Symbol;
        double CovRad = 0.0;                // angstrom
        std::int32_t Color = kNoCellColour; // red in the low byte, then green, then blue
    };

    explicit CqvTblElement(const std::string& path) : IqvReader(path) {}

    void GetColumnNames(std::vector<std::string>& names) const override;
    void Clear(int rowCount) override;
    bool ReadRow(int rowIndex, const std::vector<std::string>& cells) override;

    // The first row of the symbol (case matters); null when none.
    const Record* FindBySymbol(const std::string& symbol);
    const Record* GetEntry(int index);
    // The first row, in file order, of the atomic number.
    const Record* FindByNumber(int atomicNumber);
    // The covalent radius; 1.0 for an element the table lacks.
    double GetCovRad(const std::string& symbol);
    double GetCovRadByNumber(int atomicNumber);

    int GetRowCount() const { return static_cast<int>(rows_.size()); }

private:
    std::vector<Record> rows_;
    std::map<std::string, int> symbolIndex_;
};
