// The model's readers of a document's chunk store: the calculation results (current and older forms), the
// stored frame, the group and measurement tables applied to a loaded model, one result's stored form, and
// the text form of named values. The input is a sequence of chunks: a tag index, a 16-bit length, the bytes.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "model/containers/HVWDocument.h"
#include "model/containers/PartModel.h"
#include "model/objects/Atom.h"
#include "model/objects/NameValueCollection.h"
#include "model/records/ApplyStoredTable.h"
#include "model/records/Compound.h"
#include "model/records/ESCalcResults.h"
#include "platform/FieldRegistry.h"
#include "platform/FileIO.h"
#include "platform/FourCC.h"
#include "tests/support/StreamRecord.h"

namespace {

const std::uint32_t kTags[] = {MakeFourCC("pEsC"), MakeFourCC("pWs#"), MakeFourCC("pMat"), MakeFourCC("pnam"),
                               MakeFourCC("pAtC"), MakeFourCC("comm"), MakeFourCC("pEgV"), MakeFourCC("pBEV"),
                               MakeFourCC("pEgv"), MakeFourCC("pBEv"), MakeFourCC("pOvl"), MakeFourCC("pZta"),
                               MakeFourCC("pAt#"), MakeFourCC("p#- "), MakeFourCC("GRUP"), MakeFourCC("cMSR"),
                               MakeFourCC("pbnd")};

void UseScratchRegistry() {
    static const bool done = [] {
        char tmpl[] = "/tmp/veranth-fuzz-model-XXXXXX";
        ::setenv("VERANTH_REGISTRY_DIR", ::mkdtemp(tmpl) ? tmpl : "/tmp", 1);
        return true;
    }();
    (void)done;
}

Compound ChunksOf(std::string_view data) {
    Compound compound;
    while (data.size() >= 3) {
        const std::uint32_t tag = kTags[static_cast<unsigned char>(data[0]) % std::size(kTags)];
        std::size_t length = static_cast<unsigned char>(data[1]) | static_cast<unsigned char>(data[2]) << 8;
        data.remove_prefix(3);
        if (length > data.size()) length = data.size();
        compound.SetChunkData(tag, std::string(data.substr(0, length)));
        data.remove_prefix(length);
    }
    return compound;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    UseScratchRegistry();
    InitFieldTables();
    const std::string_view data(reinterpret_cast<const char*>(bytes), size);

    HVWDocument document;
    if (NewPartModelForView(&document) != 0) return 0;
    auto* model = static_cast<PartModel*>(document.GetModelHolder().model);
    for (int i = 0; i < 8; ++i) {
        Atom* atom = model->CreateAtom();
        atom->SetSymbol(i % 2 ? "C" : "N");
        atom->SetXYZ(i * 1.4, i % 3 * 0.7, 0.0);
        atom->SetSerialNumber(i + 1);
    }
    Compound store = ChunksOf(data);
    ApplyStoredTable(*model, MakeFourCC("GRUP"), 2, store);
    ApplyStoredTable(*model, MakeFourCC("cMSR"), -1, store);
    model->ReadModelData(store, 0);

    // One result's stored form, from a record that knows its size and from one that does not.
    HVWMemIO io;
    io.BeginRead(data);
    ESCalcResults fromMemory(model);
    fromMemory.Read(*io.GetStorage());
    StreamRecord stream{std::string(data)};
    ESCalcResults fromStream(model);
    fromStream.Read(stream);

    // Named values of every type from the first line.
    const std::string text(data.substr(0, std::min<std::size_t>(data.find('\n'), 256)));
    for (std::int32_t type = kNameValueUnknown; type <= kNameValueString + 1; ++type)
        if (std::unique_ptr<INameValue> value = MakeNameValueFromText(type, text)) {
            value->FromString(text);
            value->ToString();
            double d = 0;
            value->ToDouble(d);
        }
    document.Close();
    // Definitions read with the tables would otherwise pile up from input to input.
    FieldDefinitions().Clear();
    return 0;
}
