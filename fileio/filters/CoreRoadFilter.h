// What the filters of the core road share: the model's core molecule for a writer, rendered to text and
// written to the storage, with the rule that a molecule with atoms never gives an empty text.
#pragma once

#include <functional>
#include <string>

#include "platform/ErrorCodes.h"

class HVWStorageRecord;
class ViewableModel;
class mkMolecule;
class vrtMkmolWrite;

// The writers' core molecule of the model (Du never, Lp never, hydrogens when asked, only the atoms the
// model shows), rendered by `render` and written to the stream, then flushed. A render that gives no text for
// a molecule with atoms is a stored error naming the format and the reason; storage errors come back
// unchanged. When whole molecules of the model were hidden, and so not written, a message says how many.
using CoreTextRenderer = std::function<std::string(const mkMolecule& molecule, std::string& reason)>;
ErrCode WriteModelThroughCore(ViewableModel& model, HVWStorageRecord& stream, bool keepHydrogens,
                              const char* formatName, const CoreTextRenderer& render);

// The renderer of one text form of vrtMkmolWrite (ToSMILES, ToInChI, ToCML), its failure as the reason.
CoreTextRenderer CoreWriterForm(std::string (vrtMkmolWrite::*form)() const);
