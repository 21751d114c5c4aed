/*
 * Owns a molecule's atoms and bonds through raw pointers in numbered slots and builds its
 * perception results on demand. The caches form a chain: the connection table feeds the valence
 * object, which gives the perception object, which symmetry and graphical stereo use; stereo asks
 * for graphical stereo first. Appending, resizing, assigning and clearing drop the whole chain
 * through InvalidatePerception, while the single-slot delete and replace methods leave it alone.
 * The functions at the end check structure sizes and create plain atoms and bonds.
 */
#include "chemcore/objects/mkMolecule.h"

#include <exception>
#include <utility>

#include "chemcore/objects/mkAdj.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkCoreObjects.h"
#include "chemcore/objects/mkVal.h"
#include "chemcore/perception/mkPercep.h"
#include "chemcore/perception/mkSymmetry.h"
#include "chemcore/perception/mkTautomer.h"
#include "chemcore/rgroup/mkRGroup.h"
#include "chemcore/stereo/mkGraphicalStereo.h"
#include "chemcore/stereo/mkStereo.h"

mkMolecule::mkMolecule() = default;

mkMolecule::mkMolecule(const mkMolecule& other) : mkObject() {
    Assign(other);
}

mkMolecule& mkMolecule::operator=(const mkMolecule& other) {
    if (this != &other) Assign(other);
    return *this;
}

mkMolecule::~mkMolecule() {
    // Not virtual dispatch: a derived part is already gone here.
    mkMolecule::Clear();
}

void mkMolecule::Assign(const mkMolecule& source) {
    // Clear would otherwise destroy the source before it is copied.
    if (this == &source) return;
    Clear();
    m_name = source.m_name;
    MolFlags = source.MolFlags;
    m_atoms.reserve(source.m_atoms.size());
    // Empty slots are copied as empty slots, so atoms and bonds keep their numbers and the
    // references between them need no renumbering.
    for (const mkAtom* atom : source.m_atoms)
        m_atoms.push_back(atom ? atom->Clone() : nullptr);
    m_bonds.reserve(source.m_bonds.size());
    for (const mkBond* bond : source.m_bonds)
        m_bonds.push_back(bond ? bond->Clone() : nullptr);
    m_constraints = source.m_constraints;
    if (source.m_rgroups) m_rgroups = std::make_unique<mkRGroupTable>(*source.m_rgroups);
    // The flags were copied whole, so this also removes perception bits that describe caches the
    // copy does not have: 0x2100 becomes 0x0100.
    InvalidatePerception();
}

mkMolecule* mkMolecule::Clone(int options) const {
    auto* copy = new mkMolecule();
    copy->Assign(*this);
    // Has to follow Assign, which drops the copy's caches. The new table is tied to the copy, not
    // to this molecule.
    if ((options & kmkCloneWithAdj) && m_adj) {
        copy->m_adj = new mkAdj(*m_adj, copy);
        if (m_adj->HasRingInfo()) copy->m_adj->SetRingInfo(*m_adj->GetRingInfo());
    }
    return copy;
}

// Constraints and the R-group table are content, not caches, and stay. m_stereoBuilding also
// stays, so an edit during a stereo build does not lift the guard in GetStereo.
void mkMolecule::InvalidatePerception() {
    MolFlags &= ~kmkMolPerceptionMask;
    mkDeleteAndClear(m_adj);
    mkDeleteAndClear(m_val);
    m_stereo.reset();
    m_graphicalStereo.reset();
    m_tautomers.reset();
}

void mkMolecule::Swap(mkMolecule& other) {
    if (this == &other) return;
    std::swap(m_name, other.m_name);
    std::swap(MolFlags, other.MolFlags);
    std::swap(m_adj, other.m_adj);
    std::swap(m_val, other.m_val);
    std::swap(m_graphicalStereo, other.m_graphicalStereo);
    std::swap(m_stereo, other.m_stereo);
    std::swap(m_stereoBuilding, other.m_stereoBuilding);
    std::swap(m_rgroups, other.m_rgroups);
    std::swap(m_constraints, other.m_constraints);
    std::swap(m_tautomers, other.m_tautomers);
    std::swap(m_atoms, other.m_atoms);
    std::swap(m_bonds, other.m_bonds);
    // The caches moved along with the contents but still point at their former molecule, so both
    // sides are rebound.
    for (mkMolecule* m : {this, &other}) {
        if (m->m_adj) m->m_adj->SetMolecule(m);
        if (m->m_val) m->m_val->SetMolecule(m);
        if (m->m_graphicalStereo) m->m_graphicalStereo->Rebind(m);
        if (m->m_stereo) m->m_stereo->Rebind(m);
        if (m->m_tautomers) m->m_tautomers->SetMolecule(m);
    }
}

void mkMolecule::Dump() const {
    Dump(0, 5);
}

const mkSet& mkMolecule::GetMappedAtoms(int) const {
    return mkEmptySet();
}

mkSet mkMolecule::GetSideAtoms(int) const {
    return mkEmptySet();
}

mkSet mkMolecule::GetSideBonds(int) const {
    return mkEmptySet();
}

mkSet mkMolecule::GetCenterAtoms(int) const {
    return mkEmptySet();
}

mkSet mkMolecule::GetCenterBonds(int) const {
    return mkEmptySet();
}

void mkMolecule::Clear() {
    for (std::size_t i = m_atoms.size(); i-- > 0;) {
        delete m_atoms[i];
        // Emptied at once, so that the list holds no pointer to a destroyed atom while the
        // remaining ones are deleted.
        m_atoms[i] = nullptr;
    }
    for (std::size_t i = m_bonds.size(); i-- > 0;) {
        delete m_bonds[i];
        m_bonds[i] = nullptr;
    }
    m_atoms.clear();
    m_bonds.clear();
    m_rgroups.reset();
    m_constraints.clear();
    m_name.clear();
    // The qualified call bypasses any override in a derived class.
    mkMolecule::InvalidatePerception();
}

// The list keeps its length, so other atoms keep their numbers. Bonds that name this atom are not
// touched.
void mkMolecule::DeleteAtom(int i) {
    mkAtom*& slot = m_atoms[static_cast<std::size_t>(i)];
    delete slot;
    slot = nullptr;
}

void mkMolecule::DeleteBond(int i) {
    mkBond*& slot = m_bonds[static_cast<std::size_t>(i)];
    delete slot;
    slot = nullptr;
}

mkAtom* mkMolecule::ReplaceAtom(int i, mkAtom* atom) {
    mkAtom*& slot = m_atoms[static_cast<std::size_t>(i)];
    // Storing the occupant again must not delete it, or the slot would be left with a dangling
    // pointer. A null atom just empties the slot.
    if (slot != atom) delete slot;
    slot = atom;
    return atom;
}

void mkMolecule::ReplaceBond(int i, mkBond* bond) {
    mkBond*& slot = m_bonds[static_cast<std::size_t>(i)];
    if (slot != bond) delete slot;
    slot = bond;
}

void mkMolecule::SetNumAtoms(int n) {
    // A negative count is taken as 0. Growing from 3 to 5 leaves slots 3 and 4 empty.
    const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
    if (count == m_atoms.size()) return;
    m_atoms.resize(count, nullptr);
    InvalidatePerception();
}

void mkMolecule::SetNumBonds(int n) {
    const std::size_t count = n > 0 ? static_cast<std::size_t>(n) : 0;
    if (count == m_bonds.size()) return;
    m_bonds.resize(count, nullptr);
    InvalidatePerception();
}

int mkMolecule::AppendAtom(mkAtom* atom) {
    m_atoms.push_back(atom);
    InvalidatePerception();
    return GetNA() - 1;
}

int mkMolecule::AppendBond(mkBond* bond) {
    m_bonds.push_back(bond);
    InvalidatePerception();
    return GetNB() - 1;
}

Point3D mkMolecule::GetAtomXYZ(int i) const {
    return GetAtom(i)->GetXYZ();
}

// Gives access to the stored position itself; writing through it does not drop the caches.
Point3D& mkMolecule::AtomXYZ(int i) {
    return GetAtom(i)->XYZ();
}

Point3D* mkMolecule::SetAtomXYZ(int i, const Point3D& point) {
    Point3D& stored = GetAtom(i)->XYZ();
    stored = point;
    return &stored;
}

// ---------------------------------------------------------------------------------------------------------
// Caches

mkAdj* mkMolecule::GetAdj(mkErrDest errors, mkErrDest warnings, unsigned options, std::uint8_t* repaired) {
    // With a table already cached, options has no effect and neither errors, warnings nor repaired
    // is written.
    if (m_adj) return m_adj;
    mkErr* fatal = nullptr;
    mkErr* warning = nullptr;
    mkAdj* table = nullptr;
    try {
        // Problems are collected in local holders first, so that the outcome is known before
        // anything reaches the caller's destinations. If the constructor throws, table stays null
        // and the exception becomes a fatal error.
        table = new mkAdj(this, mkHolderDest(fatal), mkHolderDest(warning), options, repaired);
    } catch (const std::exception&) {
        fatal = (new mkErr(".e.Bad connection table"))->AppendTo(fatal);
    }
    if (fatal) {
        // The table and the warnings are released before delivery, because a throwing destination
        // leaves the function there.
        delete table;
        mkDeleteError(&warning);
        fatal->SetPrincipal(true);
        mkDeliverError(errors, mkWrapError(fatal, kmkErrCouldNotMakeSense));
        return nullptr;
    }
    // Stored before the warning goes out, so the table is kept even if that delivery throws.
    m_adj = table;
    if (warning) mkDeliverError(warnings, warning);
    return m_adj;
}

bool mkMolecule::CheckConnectionTable(unsigned flags, mkErrDest errors) {
    mkErr* error = nullptr;
    mkErr* warning = nullptr;
    // Collecting into holders lets a fatal error come back as a null table instead of an
    // exception. Warnings go on to the caller only when flag 4 is set and there is no error.
    GetAdj(mkHolderDest(error), mkHolderDest(warning), kmkAdj_Repair, nullptr);
    if (error) {
        mkDeleteError(&warning);
        mkDeliverError(errors, error);
    } else if (warning) {
        if (flags & 4)
            mkDeliverError(errors, warning);
        else
            mkDeleteError(&warning);
    }
    return m_adj != nullptr;
}

mkVal* mkMolecule::GetVal() {
    // A failed connection table throws here, so mkVal is not built on null and m_val stays empty
    // for a later attempt.
    if (!m_val) m_val = new mkVal(GetAdj(kmkErrDest_Throw, kmkErrDest_Discard, 0, nullptr));
    return m_val;
}

mkRingInfo* mkMolecule::GetRingInfo() {
    return GetAdj(kmkErrDest_Throw, kmkErrDest_Discard, 0, nullptr)->GetRingInfo();
}

bool mkMolecule::HasRingInfo() const {
    return m_adj && m_adj->HasRingInfo();
}

mkAlf* mkMolecule::GetAlfWithOptions(bool expanded) {
    return GetAdj(kmkErrDest_Throw, kmkErrDest_Discard, 0, nullptr)->GetAlf(expanded);
}

bool mkMolecule::HasAlf() const {
    return m_adj && m_adj->HasAlf();
}

mkPercep* mkMolecule::GetPercep() {
    return GetVal()->GetPercep();
}

bool mkMolecule::HasPercep() const {
    return m_val && m_val->HasPercep();
}

mkSymmetry* mkMolecule::GetSymmetry(std::int32_t modes, int level) {
    mkPercep* percep = GetPercep();
    // Only the low 16 bits of level are passed on: 65537 arrives as 1.
    return percep ? percep->GetSymmetry(modes, static_cast<std::uint16_t>(level)) : nullptr;
}

mkGraphicalStereo* mkMolecule::GetGraphicalStereo() {
    if (!m_graphicalStereo) {
        mkPercep* percep = GetPercep();
        m_graphicalStereo = std::make_unique<mkGraphicalStereo>(*this, percep);
    }
    return m_graphicalStereo.get();
}

mkStereo* mkMolecule::GetStereo() {
    if (m_stereo) return m_stereo.get();
    // A request made while the build below is running finds m_stereo still null; without this test
    // it would start another build and recurse without end.
    if (m_stereoBuilding) mkThrowErrorCode(kmkErrRecursing, "stereo");
    // Puts the flag back on every way out, including an exception, so a failed build can be tried
    // again.
    ValueRestorer<bool> mark(m_stereoBuilding, true);
    GetGraphicalStereo();
    auto stereo = std::make_unique<mkStereo>(*this, kmkErrDest_Throw);
    // A build that edited the molecule dropped the caches; the result still describes this molecule.
    m_stereo = std::move(stereo);
    return m_stereo.get();
}

mkTautomerAnalysis* mkMolecule::GetTautomerAnalysis(bool) {
    if (!m_tautomers) {
        auto analysis = std::make_unique<mkTautomerAnalysis>(*this);
        analysis->Perceive();
        // Stored only after Perceive has returned; if it throws, the unfinished analysis is freed
        // and the next call starts afresh.
        m_tautomers = std::move(analysis);
    }
    return m_tautomers.get();
}

mkRGroupTable* mkMolecule::GetRGroupTable() {
    // Asking creates an empty table as a side effect; CachedRGroupTable tests for one without
    // doing so.
    if (!m_rgroups) m_rgroups = std::make_unique<mkRGroupTable>();
    return m_rgroups.get();
}

// ---------------------------------------------------------------------------------------------------------

const mkMolecule& mkEmptyMolecule() {
    static const mkMolecule empty;
    return empty;
}

mkErr* mkStructureSizeError(std::size_t atoms, std::size_t bonds) {
    const std::size_t limit = mkSet::s_maxSize;
    const bool tooManyAtoms = atoms > limit;
    // A count equal to the limit still fits. When both counts are too large, only the atoms are
    // reported. The caller owns the returned error.
    if (!tooManyAtoms && bonds <= limit) return nullptr;
    return new mkErr(".e.The structure has %llu %s; the chemistry core holds at most %llu",
                     static_cast<unsigned long long>(tooManyAtoms ? atoms : bonds),
                     tooManyAtoms ? "atoms" : "bonds", static_cast<unsigned long long>(limit));
}

bool mkCheckStructureSize(std::size_t atoms, std::size_t bonds, mkErrDest errors) {
    mkErr* error = mkStructureSizeError(atoms, bonds);
    // When the structure is too large, the result is whatever mkDeliverError returns.
    return !error || mkDeliverError(errors, error);
}

mkAtom* mkObjectFactory::NewAtom(std::int32_t element, double x, double y, double z) {
    return new mkAtom(element, x, y, z);
}

mkBond* mkObjectFactory::NewBond(std::int32_t atom1, std::int32_t atom2, std::int32_t order) {
    return new mkBond(atom1, atom2, order);
}

mkObjectFactory& mkGetObjectFactory() {
    // Constructed on the first call and shared by every later one; mkNewAtom and mkNewBond both go
    // through it.
    static mkObjectFactory factory;
    return factory;
}

mkAtom* mkNewAtom(std::int32_t element, double x, double y, double z) {
    return mkGetObjectFactory().NewAtom(element, x, y, z);
}

mkBond* mkNewBond(std::int32_t atom1, std::int32_t atom2, std::int32_t order) {
    return mkGetObjectFactory().NewBond(atom1, atom2, order);
}
