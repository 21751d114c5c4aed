// A control module for the host's tests: the control with the table filters of tests/support beside its own,
// so that pages run end to end with data in a text format, which the control's own formats do not include,
// and two that reach the model's chemistry (its core molecule, its perception).
#include "tests/support/ModelChemistryFormats.h"

namespace {

using tablefilter::TableFormat;

// The filters join the module's list when the module is loaded; the list owns them from then on and
// deletes them when the module is unloaded.
struct Wiring {
    Wiring() {
        InitFilterModule();
        GetFilterList()->push_back(new TableFormat(TableFormat::Kind::Text, tablefilter::kTextMime, u"tsv"));
        GetFilterList()->push_back(
            new TableFormat(TableFormat::Kind::Binary, tablefilter::kBinaryMime, u"vtb"));
        GetFilterList()->push_back(new tablefilter::CoreMolfileFormat);
        GetFilterList()->push_back(new tablefilter::PerceivedTableFormat);
    }
} gWiring;

} // namespace
