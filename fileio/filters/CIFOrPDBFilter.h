// The common base of the protein-structure filters (PDB, mmCIF): four reading options kept per filter in the
// settings and shown in the open dialog's options panel 754, and the record preparation of record writing.
#pragma once

#include <cstdint>

#include "fileio/HVWFilter.h"

class CIFOrPDBFilter : public HVWFilter {
public:
    CIFOrPDBFilter() = default;

    bool CanRead() const override { return true; }
    bool CanWrite() const override { return true; }
    ErrCode BeginWrite(ModelFileRecord& record) override;
    int GetOptionsDialogId(bool forRead) const override { return forRead ? 754 : 0; }
    // Loading reads each value that is a 4-byte REG_DWORD; the options are never written back.
    void SerializeOptions(RegistryTool& store, bool load) override;
    void ExchangeOptions(FilterOptionExchange& exchange, bool forRead) override;

    std::int32_t autoBondProximate = 0; // "Auto Bond Proximate", check box 1167
    std::int32_t computeAtomTypes = 0;  // "Compute Atome Type", check box 1168
    std::int32_t rectify = 0;           // "Recitity", check box 1169
    std::int32_t onlyFirstModel = 0;    // "Only First Model", check box 1170
};
