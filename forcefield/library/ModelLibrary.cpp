#include "forcefield/library/ModelLibrary.h"

#include "compat/text/Text.h"
#include "forcefield/library/SubstructureTable.h"
#include "forcefield/typing/LabelSubstructureFinder.h"
#include "forcefield/typing/ModelAtomTyping.h"
#include "parameters/ParameterSet.h"
#include "platform/PreferenceSettings.h"

namespace {

bool gStarted = false;

} // namespace

void InitModelLibrary() {
    if (gStarted) return;
    gStarted = true;
    InstallModelAtomTyping();
    InstallLabelSubstructureFinder();
    // The folder comes from the settings or the program's own folder; asking the user has no place in a
    // control that starts inside a page.
    const std::string folder = compat::text::Narrow(GetItemsFolder(false));
    CqvParamters::Initialize(folder, false, CreateVrtParameters);
}

void ResetModelLibrary() {
    gStarted = false;
    DestroyParameterSet();
    ForgetReportedTableFailures();
}
