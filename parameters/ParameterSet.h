// The parameter set: the process-wide owner of every force-field parameter table of one data folder. The
// tables are created at once and each reads its file on its first lookup; users reach them through one
// process-wide pointer per table file.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "parameters/AtomTypeEntry.h"
#include "parameters/CqvTblElement.h"
#include "parameters/ForceFieldTables.h"

class CqvParamters {
public:
    using Factory = CqvParamters* (*)();

    CqvParamters() = default;
    virtual ~CqvParamters();

    CqvParamters(const CqvParamters&) = delete;
    CqvParamters& operator=(const CqvParamters&) = delete;

    // Creates the process-wide set (with `factory`, or a plain one) unless one exists and `replace` is
    // false; a replacing set reads every table at once.
    static void Initialize(const std::string& folder, bool replace, Factory factory);

    // Sets the data folder and creates the tables; with `loadNow` reads them all at once (a missing file
    // throws), otherwise only those LoadTables put on the new-tables list. Answers true.
    bool LoadFolder(const std::string& folder, bool loadNow);
    // Creates the sixteen tables, each for `base` + its file name, in their fixed order. Nothing is read.
    virtual void LoadTables(const std::string& base, std::vector<IqvReader*>& newTables);

    const std::vector<IqvReader*>& GetTables() const { return tables_; }

protected:
    // Takes ownership of a table of this set.
    void AddTable(IqvReader* table) { tables_.push_back(table); }
    // The set's own list, for a subclass that drops tables it does not use.
    std::vector<IqvReader*>& GetOwnTables() { return tables_; }

private:
    std::vector<IqvReader*> tables_;
};

extern CqvParamters* gParameterSet;
// The folder last given to LoadFolder, without a trailing backslash.
extern std::string gDataFolder;

extern CqvTblAtomType* gMM2AtomTypeTable;
extern CqvTblAtomType* gBuildingAtomTypeTable;
extern CqvTblElement* gElementTable;
extern CqvTblBondStretch* gBondStretchTable;
extern CqvTblAngleBend* gAngleBendTable;
extern CqvTblAngleBend* gRing3AngleTable;
extern CqvTblAngleBend* gRing4AngleTable;
extern CqvTblTorsional* gTorsionalTable;
extern CqvTblTorsional* gRing4TorsionalTable;
extern CqvTblConjAtoms* gConjAtomsTable;
extern CqvTblConjBonds* gConjBondsTable;
extern CqvTblVDWInteraction* gVDWInteractionTable;
extern CqvTblMM2AtomType* gMM2AtomTypeParamTable;
extern CqvTblOutofplane* gOutofplaneTable;
extern CqvTblElectron* gElectronTable;
extern CqvTblMM2Constants* gMM2ConstantsTable;

// Deletes the process-wide set and clears every table pointer and the data folder (end of process, tests).
void DestroyParameterSet();

// `name` when `dir` is empty; `dir` + `name` when `dir` ends with "\" or "/"; otherwise `dir` + "\" + `name`.
std::string JoinPath(const std::string& dir, const std::string& name);

// --- lookups for code that must go on when a table cannot be read ---
// Drawing, geometry and file conversion ask the tables as they work and cannot let a table's failure through
// them. These lookups report such a failure once per message through the installed reporter and answer as
// an empty table would.
using TableFailureReporter = void (*)(const std::string& message);
void SetTableFailureReporter(TableFailureReporter reporter);
// Reports the failure unless its message was reported before.
void ReportTableFailure(const std::exception& failure);
// Forgets which failures were reported (tests, a new data folder).
void ForgetReportedTableFailures();

template <class Lookup, class Result> Result LookupOrReport(Lookup&& lookup, Result fallback) {
    try {
        return lookup();
    } catch (const std::exception& failure) {
        ReportTableFailure(failure);
        return fallback;
    }
}

// The element table's row of the symbol; null without a table, when it cannot be read, or for an unknown
// symbol.
const CqvTblElement::Record* FindElementRecord(const std::string& symbol);
// The covalent radius of the symbol; 1.0 when FindElementRecord finds nothing.
double ElementCovalentRadius(const std::string& symbol);

// The two tables of the chemistry core's van der Waals fallback, which the product's start-up gives the
// core as its seams firstAtomTypeVdw and elementCovalentRadius: the "VDW" value of the first row of the
// building atom-type table (the 2D-to-3D converter's) whose symbol equals the symbol exactly, and the
// element table's covalent radius of the symbol. False without a table, when it cannot be read, or when no
// row has the symbol.
bool FirstBuildingAtomTypeVdw(const std::string& symbol, double& vdw);
bool ElementRecordCovalentRadius(const std::string& symbol, double& radius);
