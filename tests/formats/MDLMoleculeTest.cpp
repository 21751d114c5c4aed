// Core molecules to and from connection tables: atoms and their query features, bonds, hydrogen counts,
// geometry objects and constraints, out-of-range references, and reaction values carried per atom.
#include <gtest/gtest.h>

#include "MDLTestSupport.h"
#include "chemcore/objects/mkAtom.h"
#include "chemcore/objects/mkBond.h"
#include "chemcore/objects/mkGeom3d.h"
#include "chemcore/objects/mkLogger.h"
#include "chemcore/objects/mkMolecule.h"
#include "chemcore/objects/mkVarAttachAtom.h"
#include "formats/mdl/MDLCoreHooks.h"
#include "formats/mdl/MDLMoleculeConversion.h"

namespace {
// Converts connection tables to core molecules and back. Towards the core, records go through
// ToMolecule and the tests inspect the atoms, bonds and constraints it yields; the other way,
// molecules built with AppendAtom and AppendBond go through MDLMolFile::FromMolecule. Records
// number atoms from 1 while the core counts from 0, so most expected references differ by one. The
// reaction test also installs a builder in the process-wide core hooks and collects its arguments
// in g_captured, so it has to clear the hook again before other tests convert anything.
MDLAtom Atom(const char* symbol) {
    MDLAtom atom;
    atom.m_symbol = symbol;
    return atom;
}

// Takes ownership of the raw pointer that the conversion returns. The tests check it for null
// before they look inside, and errors reported to the destination are discarded, so a failure
// shows only as null or as an exception.
std::unique_ptr<mkMolecule> ToMolecule(const MDLMolFile& file) {
    return std::unique_ptr<mkMolecule>(MolFileToMolecule(&file, kmkErrDest_Discard));
}

TEST(MDLMolecule, AtomsFromRecords) {
    WarningTable file;
    file.m_atoms = {Atom("CH3"), Atom("h2"), Atom("H+"), Atom("N"),
                    Atom("L"),   Atom("N"),  Atom("C"),  Atom("O")};
    file.m_atoms[4].m_atomList = {7, 8};
    // An exclusive list is turned round into the elements it allows: with 7 and 8 excluded, the
    // set holds 6 but not 7.
    file.m_atoms[4].m_listExclusive = true;
    file.m_atoms[5].m_hCount = -1;          // no hydrogens
    file.m_atoms[5].m_valence = 15;         // zero valence, raised to the bonds' valence
    file.m_atoms[6].m_chargeList = {-1, 1}; // a charge-list query
    // As with the hydrogen count, -1 asks for none, and it becomes the range 0 to 0.
    file.m_atoms[7].m_ringBondCount = -1;
    // The two sides number radicals differently: 2 in the record is 1 in the core.
    // RecordsFromMolecule checks the way back.
    file.m_atoms[7].m_radical = 2;
    MDLBond bond;
    // One double bond between the nitrogen and the charge-list carbon; it gives the nitrogen the
    // valence of 2 that its zero valence is raised to.
    bond.m_atom1 = 6;
    bond.m_atom2 = 7;
    bond.m_type = 2;
    file.m_bonds = {bond};
    file.m_atomCount = 8;
    file.m_bondCount = 1;
    const auto molecule = ToMolecule(file);
    ASSERT_TRUE(molecule);
    EXPECT_EQ(molecule->GetAtom(0)->m_type, 6);
    // A symbol that is more than an element is kept as the label beside the element found in it,
    // so the drawn text is not lost; a plain "N" leaves the label empty.
    EXPECT_EQ(molecule->GetAtom(0)->m_label, "CH3");
    EXPECT_EQ(molecule->GetAtom(1)->m_type, 1);
    EXPECT_EQ(molecule->GetAtom(1)->m_label, "h2");
    EXPECT_EQ(molecule->GetAtom(2)->m_charge, 1);
    EXPECT_EQ(molecule->GetAtom(3)->m_label, "");
    ASSERT_TRUE(molecule->GetAtom(4)->IsQuery());
    const auto* list = static_cast<const mkQueryAtom*>(molecule->GetAtom(4));
    EXPECT_EQ(list->m_type, kmkElemList);
    EXPECT_FALSE(list->m_qTypes.IsMember(7));
    EXPECT_TRUE(list->m_qTypes.IsMember(6));
    EXPECT_EQ(molecule->GetAtom(5)->m_labelHCount, 0);
    // The override is stored one above the valence: the double bond makes 2, so 3 is expected. In
    // RecordsFromMolecule an override of 4 is written as 3 for the same reason.
    EXPECT_EQ(molecule->GetAtom(5)->m_valenceOverride, 3);
    ASSERT_TRUE(molecule->GetAtom(6)->IsQuery());
    const auto* charges = static_cast<const mkQueryAtom*>(molecule->GetAtom(6));
    EXPECT_EQ(charges->m_charge, kmkQueryChargeMarker);
    // Charges are stored shifted by kMDLChargeListOffset, so a lookup has to add the offset to the
    // charge first.
    EXPECT_TRUE(charges->m_qCharges.IsMember(-1 + kMDLChargeListOffset));
    EXPECT_TRUE(charges->m_qCharges.IsMember(1 + kMDLChargeListOffset));
    // A charge list says nothing about other elements, so the element set stays empty.
    EXPECT_TRUE(charges->m_qTypes.IsEmpty());
    EXPECT_EQ(static_cast<const mkQueryAtom*>(molecule->GetAtom(7))->m_qNumRingBonds, (mkRange{0, 0}));
    EXPECT_EQ(molecule->GetAtom(7)->m_radical, 1);
}

TEST(MDLMolecule, BondsFromRecords) {
    MDLMolFile file(false);
    // Eight atoms carry the seven bonds as a chain, bond i running from atom i to atom i + 1.
    file.m_atoms.assign(8, Atom("C"));
    struct Case {
        // The first row of fields is what goes into the record, the second what the core bond must
        // show.
        int type, stereo, center;
        int order, gstereo, rxn;
        int query; // -1: the core's validation decides (a wild bond with no other query feature)
    } cases[] = {{1, 1, 0, 1, 1, 0, 0},  {1, 4, 2, 1, 3, 0, 0}, {2, 3, 12, 2, 3, 5, 0},
                 {4, 0, 15, 6, 0, 4, 0}, {5, 0, 0, 7, 0, 0, 1}, {8, 0, 0, 0, 0, 0, -1},
                 {10, 6, 0, 1, 2, 0, 0}};
    for (const Case& c : cases) {
        MDLBond bond;
        // The size is read before the bond is appended, so the first bond gets atoms 1 and 2.
        bond.m_atom1 = int(file.m_bonds.size()) + 1;
        bond.m_atom2 = int(file.m_bonds.size()) + 2;
        bond.m_type = c.type;
        bond.m_stereo = c.stereo;
        bond.m_rxnCenter = c.center;
        file.m_bonds.push_back(bond);
    }
    file.m_atomCount = 8;
    file.m_bondCount = int(file.m_bonds.size());
    const auto molecule = ToMolecule(file);
    ASSERT_TRUE(molecule);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const mkBond& bond = *molecule->GetBond(int(i));
        EXPECT_EQ(bond.m_order, cases[i].order) << i;
        EXPECT_EQ(bond.m_gstereo, cases[i].gstereo) << i;
        EXPECT_EQ(bond.rxnCtrStatus, cases[i].rxn) << i;
        if (cases[i].query >= 0) {
            EXPECT_EQ(bond.IsQuery(), cases[i].query == 1) << i;
        }
    }
    // Type 5 stays open between two orders and so becomes a query bond whose list holds 1 and 2.
    // The cast is valid because the loop has just checked IsQuery for this bond.
    const auto& flex = static_cast<const mkQueryBond&>(*molecule->GetBond(4));
    EXPECT_TRUE(flex.m_qOrders.IsMember(1) && flex.m_qOrders.IsMember(2));
    // A double bond's stereo code 3 is kept apart from the drawn stereo, and GetNonGSter gives it
    // back.
    EXPECT_EQ(molecule->GetBond(2)->GetNonGSter(), 3);
}

TEST(MDLMolecule, BadReferencesAreSkipped) {
    WarningTable file;
    file.m_atoms.assign(2, Atom("C"));
    file.m_atomCount = 2;
    MDL3DFeature line;
    line.m_type = -4;
    // Valid numbers here run from 1 to 5: two atoms, then the three 3D records.
    line.m_basis = {1, 2, 9}; // 9 lies beyond the atoms and the 3D records
    MDL3DFeature point;
    point.m_type = -1;
    point.m_basis = {1, 3}; // 3: the object of the first record
    MDL3DFeature range;
    range.m_type = -9;
    range.m_basis = {1, 2};
    range.m_value1 = 1.5;
    range.m_value2 = 2.5;
    file.m_features3D = {line, point, range};
    MDLSGroup label(1, "SUP");
    label.m_atoms = {7};
    file.m_sgroups = {label};
    file.m_atoms[1].m_varAttach = {0, 2000000000}; // a maker list naming an atom far outside
    const auto molecule = ToMolecule(file);
    ASSERT_TRUE(molecule);
    // Two atoms plus the line and the point make four. The range record becomes a constraint, so
    // it adds no atom.
    ASSERT_EQ(molecule->GetNA(), 4);
    const auto* attachment = dynamic_cast<const mkVarAttachAtom*>(molecule->GetAtom(1));
    ASSERT_TRUE(attachment);
    // Nothing above 0 was stored, so the huge number was dropped; the warnings checked below hold
    // no entry for it.
    EXPECT_EQ(attachment->m_asAtoms.Last(), 0);
    const auto& axis = static_cast<const mkGeom3d&>(*molecule->GetAtom(2));
    // The bad reference costs only itself: the line keeps its two good atoms.
    EXPECT_EQ(axis.m_asMisc.Count(), 2);
    // Basis number 3 names the first 3D record, whose object stands right after the two atoms, at
    // core index 2.
    EXPECT_EQ(static_cast<const mkGeom3d&>(*molecule->GetAtom(3)).m_a_1, 2);
    ASSERT_EQ(molecule->m_constraints.size(), 1u);
    EXPECT_EQ(molecule->m_constraints[0].m_rangeLow, 1.5);
    EXPECT_EQ(molecule->m_constraints[0].m_rangeHigh, 2.5);
    // The whole list is compared, so its order counts: the 3D records are converted before the
    // S-groups.
    EXPECT_EQ(file.warnings,
              (std::vector<std::string>{"Atom number (9) is out of range. Reference ignored.",
                                        "Atom number (7) is out of range. Reference ignored."}));
}

TEST(MDLMolecule, RecordsFromMolecule) {
    mkMolecule molecule;
    molecule.m_name = "made";
    molecule.MolFlags |= kmkMolChiral;
    auto* query = new mkQueryAtom(6);
    // A range of exactly 0 to 0 means that no hydrogens are allowed; the record shows it as count
    // -1 together with m_h0.
    query->m_qHCountRange = {0, 0};
    molecule.AppendAtom(query);
    // The z of 0.5 is what makes the table count as 3D.
    mkAtom* nitrogen = mkNewAtom(7, 1, 2, 0.5);
    nitrogen->m_radical = 1;
    nitrogen->m_valenceOverride = 4;
    nitrogen->m_mass = 15;
    nitrogen->m_label = "NH";
    molecule.AppendAtom(nitrogen);
    // Orders 1 and 3 together are written as type 8, which BondsFromRecords reads back as order 0,
    // so the record does not keep the list.
    auto* flex = new mkQueryBond(0, 1, kmkOrderList);
    flex->m_qOrders.SetMember(1);
    flex->m_qOrders.SetMember(3);
    molecule.AppendBond(flex);
    // The ends are given in falling order on purpose: the record must start at core atom 1, number
    // 2, because a stereo bond's direction carries meaning.
    mkBond* wedge = mkNewBond(1, 0, 1);
    wedge->m_gstereo = kmkGStereoRectangHash;
    molecule.AppendBond(wedge);
    const MDLMolFile file = MDLMolFile::FromMolecule(molecule);
    EXPECT_EQ(file.m_name, "made");
    EXPECT_TRUE(file.m_chiral);
    EXPECT_TRUE(file.m_has3D);
    EXPECT_EQ(file.m_atoms[0].m_hCount, -1);
    EXPECT_TRUE(file.m_atoms[0].m_h0);
    EXPECT_EQ(file.m_atoms[0].m_rxnRole, 0);
    EXPECT_EQ(file.m_atoms[1].m_radical, 2);
    EXPECT_EQ(file.m_atoms[1].m_valence, 3);
    EXPECT_EQ(file.m_atoms[1].m_isotope, 15);
    EXPECT_EQ(file.m_atoms[1].m_alias, "NH");
    EXPECT_EQ(file.m_bonds[0].m_type, 8);
    EXPECT_EQ(file.m_bonds[1].m_stereo, 6);
    EXPECT_EQ(file.m_bonds[1].m_atom1, 2);

    // Geometry objects must stand at the end of the atom list.
    molecule.AppendAtom(new mkGeom3d(-1));
    // Records number the atoms first and the 3D objects after them, so an ordinary atom behind a
    // geometry object has no consistent number and the conversion refuses it.
    molecule.AppendAtom(mkNewAtom(6, 0, 0, 0));
    EXPECT_THROW(MDLMolFile::FromMolecule(molecule), mkErr2);
}

// An atom that holds no implicit hydrogens where a reader would fill its element's usual valence with some
// gets its valence written (15 for none; VAL=-1 in V3000); where the reader's count agrees, the column stays
// empty. Each case: the atoms (element, charge, radical, given hydrogen count), the bonds, the columns.
TEST(MDLMolecule, ValenceWrittenWhereAReaderWouldAddHydrogens) {
    struct CoreAtom {
        // A hydrogen count of -1 leaves the number to the core; zero or more is a given count.
        int element, charge, radical, hydrogens;
    };
    const struct {
        const char* name;
        std::vector<CoreAtom> atoms;
        std::vector<std::pair<int, int>> bonds;
        // One value per atom: 15 says that the atom has no valence, 0 that the column is left
        // empty.
        std::vector<std::int32_t> valences;
    } cases[] = {
        {"lone sodium", {{11, 0, 0, 0}}, {}, {15}},
        {"lone sodium, count left to the core", {{11, 0, 0, -1}}, {}, {15}},
        {"bare carbon", {{6, 0, 0, 0}}, {}, {15}},
        {"oxygen atom", {{8, 0, 0, 0}}, {}, {15}},
        {"sodium cation", {{11, 1, 0, 0}}, {}, {0}},
        {"ammonium of given hydrogens", {{7, 1, 0, 4}}, {}, {0}},
        {"carbene of given hydrogens", {{6, 0, 3, 2}}, {}, {0}},
        {"lone iron", {{26, 0, 0, 0}}, {}, {0}},
        {"zinc chloride", {{17, 0, 0, 0}, {30, 0, 0, 0}, {17, 0, 0, 0}}, {{0, 1}, {1, 2}}, {0, 0, 0}},
        {"ethane of implicit hydrogens", {{6, 0, 0, -1}, {6, 0, 0, -1}}, {{0, 1}}, {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        mkMolecule molecule;
        for (std::size_t i = 0; i < c.atoms.size(); ++i) {
            mkAtom* atom = mkNewAtom(c.atoms[i].element, 1.5 * double(i), 0, 0);
            atom->m_charge = c.atoms[i].charge;
            atom->m_radical = c.atoms[i].radical;
            atom->m_labelHCount = c.atoms[i].hydrogens;
            molecule.AppendAtom(atom);
        }
        // The pairs are zero-based core indices, and all atoms must be appended before the bonds
        // that name them.
        for (const auto& [a, b] : c.bonds)
            molecule.AppendBond(mkNewBond(a, b, 1));
        const MDLMolFile file = MDLMolFile::FromMolecule(molecule);
        std::vector<std::int32_t> written;
        for (const MDLAtom& atom : file.m_atoms)
            written.push_back(atom.m_valence);
        EXPECT_EQ(written, c.valences);
    }

    mkMolecule sodium;
    sodium.AppendAtom(mkNewAtom(11, 0, 0, 0));
    MDLMolFile file = MDLMolFile::FromMolecule(sodium);
    // The same record is written in both layouts. The columns of the first take 15, while the
    // second has to say VAL=-1 for the same meaning.
    EXPECT_NE(file.WriteText(kMDLExportOptions).find(" Na  0  0  0  0  0 15  0"), std::string::npos);
    file.SetOutputVersion(2);
    EXPECT_NE(file.WriteText(kMDLExportOptions).find(" Na 0.000000 0.000000 0.000000 0 VAL=-1"),
              std::string::npos)
        << file.WriteText(kMDLExportOptions);
}

// Reaction assembly with a stand-in for the core's reaction builder: what it is handed.
struct Captured {
    // The component index for each core atom, or -1 for an atom that is in no component.
    std::vector<int> componentOfAtom;
    std::vector<std::uint8_t> roles;
    std::vector<std::int32_t> maps;
};
// The builder's parameters leave no room for a test's own data, so its arguments are handed over
// through this global, which each call overwrites.
Captured g_captured;

// Turns the component sets round into one index per atom, which is easier to compare, and returns
// the molecule unchanged so that the conversion still has a result to hand on.
mkMolecule* CaptureReaction(mkMolecule* molecule, const std::vector<mkSet>& components,
                            const std::vector<std::uint8_t>& roles, const std::vector<std::int32_t>& maps) {
    g_captured.componentOfAtom.assign(std::size_t(molecule->GetNA()), -1);
    for (std::size_t c = 0; c < components.size(); ++c)
        for (int a = components[c].Next(); a >= 0; a = components[c].Next(a))
            g_captured.componentOfAtom[std::size_t(a)] = int(c);
    g_captured.roles = roles;
    g_captured.maps = maps;
    return molecule;
}

TEST(MDLMolecule, ReactionValuesFollowTheAtoms) {
    WarningTable file;
    file.m_comment = "HVK_RXN";
    // Both arrays hold one entry per atom and must stay the same length as the loop below: atoms 2
    // and 3 share component 2.
    const int component[] = {1, 2, 2, 3};
    const int role[] = {1, 2, 2, 1};
    for (int i = 0; i < 4; ++i) {
        MDLAtom atom = Atom("C");
        atom.m_rxnComponent = component[i];
        atom.m_rxnRole = role[i];
        atom.m_atomMap = i + 1;
        file.m_atoms.push_back(atom);
    }
    file.m_atomCount = 4;
    MDL3DFeature point;
    point.m_type = -1;
    // Atoms 2 and 3 both belong to component 2, which the builder sees as index 1.
    point.m_basis = {2, 3};
    file.m_features3D = {point};

    // Without a reaction builder: a plain molecule and a warning.
    auto plain = ToMolecule(file);
    ASSERT_TRUE(plain);
    EXPECT_EQ(file.warnings.back(), "Reaction read as a plain molecule.");

    MDLCoreHooks& hooks = MDLGetCoreHooks();
    hooks.buildReaction = CaptureReaction;
    auto reaction = ToMolecule(file);
    // The hook is cleared before the assertion, because a failing ASSERT leaves the test at once
    // and later tests would still find the builder in place.
    hooks.buildReaction = nullptr;
    ASSERT_TRUE(reaction);
    // The geometry object made from the 3D record takes its first basis atom's component.
    EXPECT_EQ(g_captured.componentOfAtom, (std::vector<int>{0, 1, 1, 2, 1}));
    // There is one role per component, not per atom. The third component arrives as 5 although its
    // atom has role 1 like the first.
    EXPECT_EQ(g_captured.roles, (std::vector<std::uint8_t>{1, 2, 5}));
    // The map numbers cover every core atom, so the geometry object at the end gets 0.
    EXPECT_EQ(g_captured.maps, (std::vector<std::int32_t>{1, 2, 3, 4, 0}));

    // The component numbers are now 7, 2, 2 and 3 and no longer run from 1 without a gap. That
    // stops the conversion with an exception, unlike the bad atom references, which only bring a
    // warning.
    file.m_atoms[0].m_rxnComponent = 7;
    hooks.buildReaction = CaptureReaction;
    EXPECT_THROW(ToMolecule(file), mkErr2);
    hooks.buildReaction = nullptr;
}

TEST(MDLMolecule, MolfileRoundTripKeepsQueryData) {
    // Written from a core molecule and read again: the hydrogen counts keep their meaning.
    mkMolecule molecule;
    auto* none = new mkQueryAtom(7);
    // The two atoms state their hydrogens in different ways, one by a query range and one by a
    // fixed count, yet both go through the record's single m_hCount.
    none->m_qHCountRange = {0, 0};
    molecule.AppendAtom(none);
    auto* two = new mkQueryAtom(6);
    two->m_labelHCount = 2;
    molecule.AppendAtom(two);
    molecule.AppendBond(mkNewBond(0, 1, 1));
    MDLMolFile file = MDLMolFile::FromMolecule(molecule);
    // Both output layouts are written from the same records, so either one losing the difference
    // between none and unspecified shows up here.
    for (int version : {1, 2}) {
        file.SetOutputVersion(version);
        const MDLMolFile again = ReadMolText(file.WriteText(kMDLExportOptions));
        EXPECT_EQ(again.m_atoms[0].m_hCount, -1) << version;
        EXPECT_EQ(again.m_atoms[1].m_hCount, 2) << version;
        const auto back = ToMolecule(again);
        ASSERT_TRUE(back);
        // The zero comes back as a fixed count of 0, not as the query range it was set by.
        EXPECT_EQ(back->GetAtom(0)->m_labelHCount, 0) << version;
        EXPECT_EQ(back->GetAtom(1)->m_labelHCount, 2) << version;
    }
}
} // namespace
