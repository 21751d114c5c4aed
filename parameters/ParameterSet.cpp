/*
 * Builds the process-wide set of force-field tables and answers element lookups that carry on when
 * a table cannot be read. Initialize makes a set and gives it the folder; LoadFolder derives the
 * path prefix and calls LoadTables, which puts each new table both in the set's list, which owns
 * it, and in a global pointer, which only refers to it. The lookups at the end go through
 * LookupOrReport, so a throwing table turns into a fallback value. Before Initialize has run they
 * answer as for an unknown symbol.
 */
#include "parameters/ParameterSet.h"

#include <set>

CqvParamters* gParameterSet = nullptr;
std::string gDataFolder;

CqvTblAtomType* gMM2AtomTypeTable = nullptr;
CqvTblAtomType* gBuildingAtomTypeTable = nullptr;
CqvTblElement* gElementTable = nullptr;
CqvTblBondStretch* gBondStretchTable = nullptr;
CqvTblAngleBend* gAngleBendTable = nullptr;
CqvTblAngleBend* gRing3AngleTable = nullptr;
CqvTblAngleBend* gRing4AngleTable = nullptr;
CqvTblTorsional* gTorsionalTable = nullptr;
CqvTblTorsional* gRing4TorsionalTable = nullptr;
CqvTblConjAtoms* gConjAtomsTable = nullptr;
CqvTblConjBonds* gConjBondsTable = nullptr;
CqvTblVDWInteraction* gVDWInteractionTable = nullptr;
CqvTblMM2AtomType* gMM2AtomTypeParamTable = nullptr;
CqvTblOutofplane* gOutofplaneTable = nullptr;
CqvTblElectron* gElectronTable = nullptr;
CqvTblMM2Constants* gMM2ConstantsTable = nullptr;

namespace {

TableFailureReporter gReporter = nullptr;

std::set<std::string>& ReportedFailures() {
    static std::set<std::string> reported;
    return reported;
}

// The parameter set goes when the process ends.
struct ParameterSetAtExit {
    // Objects of one file are destroyed in reverse order of definition, so gDataFolder is still
    // alive when DestroyParameterSet clears it. Defining this object above that string would break
    // this.
    ~ParameterSetAtExit() { DestroyParameterSet(); }
} gParameterSetAtExit;

template <class Table>
void Create(Table*& pointer, const std::string& base, const char* file, std::vector<IqvReader*>& tables) {
    pointer = new Table(base + file);
    tables.push_back(pointer);
}

} // namespace

CqvParamters::~CqvParamters() {
    for (IqvReader* table : tables_)
        delete table;
    tables_.clear();
}

void CqvParamters::Initialize(const std::string& folder, bool replace, Factory factory) {
    if (replace) {
        delete gParameterSet;
        gParameterSet = nullptr;
    } else if (gParameterSet) {
        return;
    }
    CqvParamters* set = factory ? factory() : new CqvParamters;
    delete gParameterSet;
    gParameterSet = set;
    // Called on the finished object because LoadTables is virtual: from a base constructor it
    // would not reach a subclass's override. gParameterSet is assigned first, so when a table file
    // throws here the set stays reachable and DestroyParameterSet can still free it.
    set->LoadFolder(folder, replace);
}

bool CqvParamters::LoadFolder(const std::string& folder, bool loadNow) {
    std::string base;
    // "Params" and "Params\" both give the folder "Params" and the prefix "Params\". An empty
    // folder leaves the prefix empty, so each table gets its bare file name as path.
    if (!folder.empty() && folder.back() == '\\') {
        gDataFolder = folder.substr(0, folder.size() - 1);
        base = folder;
    } else if (!folder.empty()) {
        gDataFolder = folder;
        base = folder + "\\";
    } else {
        gDataFolder.clear();
    }
    std::vector<IqvReader*> newTables;
    LoadTables(base, newTables);
    if (loadNow) {
        for (IqvReader* table : tables_)
            table->Load(true, std::string());
    } else {
        // The LoadTables of this class leaves the list empty, so this loop reads files only when
        // an override fills it.
        for (IqvReader* table : newTables)
            table->Load(false, std::string());
    }
    return true;
}

void CqvParamters::LoadTables(const std::string& base, std::vector<IqvReader*>&) {
    Create(gMM2AtomTypeTable, base, "MM2 Atom Types.xml", tables_);
    Create(gBuildingAtomTypeTable, base, "Veranth Building Atom Types.xml", tables_);
    Create(gElementTable, base, "Elements.xml", tables_);
    Create(gBondStretchTable, base, "Bond Stretching Parameters.xml", tables_);
    Create(gAngleBendTable, base, "Angle Bending Parameters.xml", tables_);
    Create(gRing3AngleTable, base, "3-Membered Ring Angles.xml", tables_);
    Create(gRing4AngleTable, base, "4-Membered Ring Angles.xml", tables_);
    Create(gTorsionalTable, base, "Torsional Parameters.xml", tables_);
    Create(gRing4TorsionalTable, base, "4-Membered Ring Torsionals.xml", tables_);
    Create(gConjAtomsTable, base, "Conjugated Pisystem Atoms.xml", tables_);
    Create(gConjBondsTable, base, "Conjugated Pisystem Bonds.xml", tables_);
    Create(gVDWInteractionTable, base, "VDW Interactions.xml", tables_);
    Create(gMM2AtomTypeParamTable, base, "MM2 Atom Type Parameters.xml", tables_);
    Create(gOutofplaneTable, base, "Out-of-Plane Bending Parameters.xml", tables_);
    Create(gElectronTable, base, "Electronegativity Adjustments.xml", tables_);
    Create(gMM2ConstantsTable, base, "MM2 Constants.xml", tables_);
}

void DestroyParameterSet() {
    delete gParameterSet;
    gParameterSet = nullptr;
    gDataFolder.clear();
    // Deleting the set frees the tables but leaves these pointers as they were. The lookups decide
    // by a null test whether a table exists, so a pointer added for a new table must be cleared
    // here too.
    gMM2AtomTypeTable = gBuildingAtomTypeTable = nullptr;
    gElementTable = nullptr;
    gBondStretchTable = nullptr;
    gAngleBendTable = gRing3AngleTable = gRing4AngleTable = nullptr;
    gTorsionalTable = gRing4TorsionalTable = nullptr;
    gConjAtomsTable = nullptr;
    gConjBondsTable = nullptr;
    gVDWInteractionTable = nullptr;
    gMM2AtomTypeParamTable = nullptr;
    gOutofplaneTable = nullptr;
    gElectronTable = nullptr;
    gMM2ConstantsTable = nullptr;
}

std::string JoinPath(const std::string& dir, const std::string& name) {
    if (dir.empty()) return name;
    if (dir.back() == '\\' || dir.back() == '/') return dir + name;
    return dir + "\\" + name;
}

void SetTableFailureReporter(TableFailureReporter reporter) {
    gReporter = reporter;
}

void ReportTableFailure(const std::exception& failure) {
    // The message is remembered even while no reporter is installed, and is then not reported
    // later unless ForgetReportedTableFailures runs. Install the reporter before the first lookup.
    if (!ReportedFailures().insert(failure.what()).second) return;
    if (gReporter) gReporter(failure.what());
}

void ForgetReportedTableFailures() {
    ReportedFailures().clear();
}

const CqvTblElement::Record* FindElementRecord(const std::string& symbol) {
    if (!gElementTable) return nullptr;
    // The cast fixes the type of the fallback: a bare nullptr would make Result std::nullptr_t,
    // and the found record could not be returned.
    return LookupOrReport([&symbol] { return gElementTable->FindBySymbol(symbol); },
                          static_cast<const CqvTblElement::Record*>(nullptr));
}

double ElementCovalentRadius(const std::string& symbol) {
    const CqvTblElement::Record* record = FindElementRecord(symbol);
    return record ? record->CovRad : 1.0;
}

bool FirstBuildingAtomTypeVdw(const std::string& symbol, double& vdw) {
    if (!gBuildingAtomTypeTable) return false;
    const AtomTypeEntry* first = LookupOrReport(
        [&symbol]() -> const AtomTypeEntry* {
            std::vector<const AtomTypeEntry*> entries;
            return gBuildingAtomTypeTable->FindAllBySymbol(symbol, entries) > 0 ? entries.front() : nullptr;
        },
        static_cast<const AtomTypeEntry*>(nullptr));
    if (!first) return false;
    vdw = first->VDW;
    return true;
}

// Tells a missing element from one whose radius really is 1.0, which ElementCovalentRadius cannot;
// `radius` keeps its value on false.
bool ElementRecordCovalentRadius(const std::string& symbol, double& radius) {
    const CqvTblElement::Record* record = FindElementRecord(symbol);
    if (!record) return false;
    radius = record->CovRad;
    return true;
}
