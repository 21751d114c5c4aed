// The structure exchange format in its binary form (PLXFilter) and its XML dialect (PLXMLFilter), and the
// record preparation and hydrogen rule that the sketch filters share. Reading goes through the chemistry
// core; writing builds an exchange document from the file record, through the exchange conversions, which
// register their builder here.
#pragma once

#include <memory>
#include <string>

#include "fileio/HVWFilter.h"

class PLXDocument;

// The exchange document of a filled file record (its page, fragments, nodes, bonds and properties).
using RecordPLXDocumentBuilder = std::unique_ptr<PLXDocument> (*)(const ModelFileRecord& record);
void SetRecordPLXDocumentBuilder(RecordPLXDocumentBuilder builder);
// The registered builder's document, after the record's atoms got their connected pieces as fragment
// numbers; without a builder, null and a stored error that names the missing step.
std::unique_ptr<PLXDocument> BuildRecordPLXDocument(ModelFileRecord& record, ErrCode& error);

class PLFilter : public HVWFilter {
public:
    bool CanRead() const override { return true; }
    ErrCode ReadModel(ViewableModel& model, HVWStorageRecord& stream,
                      const BuildingOptions* options) override;
    bool CanWrite() const override { return true; }
    ErrCode WriteRecord(ModelFileRecord& record, HVWStorageRecord& stream) override;
    // Atoms in residue order, visible atoms only; the columns the exchange document is built from.
    ErrCode BeginWrite(ModelFileRecord& record) override;
    // Hydrogens are left out unless the preference "PLX Include Hydrogens" is on; the framework gives each
    // hidden one back the visibility it had.
    bool HidesVisibleHydrogens() const override;
    // On success the file's type becomes the exchange format's.
    ErrCode SaveDocumentToFileDefault(HVWDocument& document, HVWFileInfo& file, HVWFileInfo& nameFile,
                                      std::u16string_view tableFile) override;

protected:
    PLFilter() = default;
    // The document's bytes in the filter's form.
    virtual std::string DocumentBytes(const PLXDocument& document) const = 0;
};

class PLXFilter : public PLFilter {
public:
    PLXFilter();
    const char* GetClassName() const override { return "PLXFilter"; }

protected:
    std::string DocumentBytes(const PLXDocument& document) const override;
};

class PLXMLFilter : public PLFilter {
public:
    PLXMLFilter();
    const char* GetClassName() const override { return "PLXMLFilter"; }

protected:
    std::string DocumentBytes(const PLXDocument& document) const override;
};

// The record preparation of the exchange-format writers: atom order mode 1, visible atoms only, and the
// coordinates, symbols, charges, bonds, order codes, bond types and the atom and bond flags wanted.
void PreparePLXRecord(ModelFileRecord& record);
