// The connection-table text ("Conn Table"): read through the chemistry core, written from the file record
// by the connection-table text writer. The record-to-document fill is shared with the ChemNote and SMD
// filters.
#pragma once

#include <cstdint>
#include <string>

#include "fileio/HVWFilter.h"

class CTTextReader;

class ConnectionFilter : public HVWFilter {
public:
    ConnectionFilter();

    bool CanRead() const override { return true; }
    ErrCode ReadModel(ViewableModel& model, HVWStorageRecord& stream,
                      const BuildingOptions* options) override;
    bool CanWrite() const override { return true; }
    // Leading empty lines by the options, then the connection table.
    ErrCode WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) override;
    // Atoms in output order, lone pairs left out; coordinates, symbols, charges and bonds wanted.
    ErrCode BeginWrite(ModelFileRecord& record) override;
    int GetOptionsDialogId(bool) const override { return 1170; }
    void SerializeOptions(RegistryTool& store, bool load) override;
    void ExchangeOptions(FilterOptionExchange& exchange, bool forRead) override;
    void InitOptionControls(compat::ui::Dialog& dialog, bool forRead) override;
    const char* GetClassName() const override { return "ConnectionFilter"; }

    // The options, in order. On saving, "line 1" writes no empty line before the table; otherwise "line 2"
    // writes one and neither writes two. "line 3" changes nothing. Reading passes the whole text on.
    bool line1 = true;
    bool line2 = false;
    bool line3 = false;
};

// Fills the connection-table document from a filled record: atoms numbered from 1 in record order with
// their y and z negated, symbols, atom-type numbers, multiple-bond flags, serial numbers and integer charges
// where the record has them; bonds by 1-based atom numbers with the order of their order code.
void FillCTTextDocument(CTTextReader& document, const ModelFileRecord& record);

// The record prepared as the connection-table texts want it: atom order `order`, lone pairs left out, and
// the coordinates, symbols, charges, bond atoms, bond order codes and bond types wanted.
void PrepareCTRecord(ModelFileRecord& record, std::int16_t order);

// Renders a document made from the record (its title as name, `comment` as the program text) with the
// writer and writes the text to the storage.
using CTTextRenderer = std::string (*)(const CTTextReader& document);
ErrCode WriteCTRecord(const ModelFileRecord& record, HVWStorageRecord& stream, const std::string& comment,
                      CTTextRenderer render);
