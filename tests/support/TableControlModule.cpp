// A control module for the host's tests: the control with the table filters of tests/support, so that pages
// run end to end with data before the real filters are part of the control.
#include "control/module/OrpluginApp.h"
#include "tests/support/TableFilter.h"

namespace {

using tablefilter::TableFilter;

TableFilter gText(TableFilter::Kind::Text, tablefilter::kTextMime, u"tsv");
TableFilter gBinary(TableFilter::Kind::Binary, tablefilter::kBinaryMime, u"vtb");
DocumentFilterList gList{&gText, &gBinary};

ErrCode BuildTableFilterList() {
    SetDocumentFilterList(&gList);
    return 0;
}

struct Wiring {
    Wiring() { GetStartupHooks().buildFilterList = &BuildTableFilterList; }
} gWiring;

} // namespace
