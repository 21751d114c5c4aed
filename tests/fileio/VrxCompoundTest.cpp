/*
 * Parses small XML documents held as string literals and checks what a VrxCompound answers about
 * them and what it builds from them in a ViewableModel. Text becomes an element tree in Read, the
 * tree is handed to the compound, and from there the data goes either into plain vectors or into
 * the model. The order of calls matters: CreateAtoms runs first, CreateBonds then finds those
 * atoms by an offset into the model, and GroupForAtom maps atoms the same compound made to their
 * groups. The compound gets a raw pointer to the tree, so the tests keep the owning doc in scope
 * beside it.
 */
#include "fileio/VrxCompound.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/containers/ViewableModel.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelGroup.h"
#include "parameters/ParameterSet.h"
#include "platform/ErrorCodes.h"
#include "tests/support/ScopedParameterTables.h"
#include "xmlmodel/VrxMLParser.h"

namespace {

// A parse failure is noted with the parser's message but does not stop the test, and the caller
// then gets null. The caller owns the tree.
std::unique_ptr<VrxObject> Read(const std::string& text) {
    std::istringstream in(text);
    VrxMLReadFailure failure;
    std::unique_ptr<VrxObject> root = ReadVrxMLDocument(in, &failure);
    EXPECT_NE(root, nullptr) << failure.message;
    return root;
}

// Two models: only the first counts. Its atoms come in serial order 2, 5, 9 whatever their order in the
// document; the bond names its atoms by id.
const char* const kTwoModels = R"(<VrxML version="11.0">
<model id="1">
 <atom id="10" symbol="C" atType="C3" userNum="5" cartCoords="1 2 3" charge="-0.25"
       showObject="Hide" showAtomSymbol="Show" objectColor="0xff204060" objectColorIsApplied="yes"
       objectDisplayMode="SpaceFilling"/>
 <atom id="11" symbol="O" atType="O2" userNum="2" cartCoords="0 0 2000"/>
 <atom id="12" symbol="N" atType="N3" userNum="9" cartCoords="-1 0 0"/>
 <bond id="20" bondAtom1="11" bondAtom2="12" bondOrderType="13" bondOrder="2"/>
 <attachmentPoint id="30" attAtom="12" attBondOrder="1"/>
 <attachmentPoint id="31" attAtom="99" attBondOrder="2"/>
</model>
<model id="2"><atom id="40" symbol="S" userNum="1"/><bond id="41" bondAtom1="40" bondAtom2="10"/></model>
</VrxML>)";

TEST(VrxCompoundTest, AnswersFromTheFirstModelInSerialOrder) {
    auto doc = Read(kTwoModels);
    VrxCompound c(doc.get());
    EXPECT_EQ(c.GetAtomCount(), 3);
    EXPECT_EQ(c.GetBondCount(), 1);
    EXPECT_TRUE(c.HasAtomTypeNames());
    std::vector<std::string> symbols, types;
    std::vector<std::int32_t> serials;
    // The vector starts with a stale point so that the size of 3 checked below proves the call
    // replaces the contents instead of appending.
    std::vector<Point3D> points{Point3D(7, 7, 7)};
    ASSERT_EQ(c.GetSymbols(symbols), 0);
    ASSERT_EQ(c.GetAtomTypeNames(types), 0);
    ASSERT_EQ(c.GetSerialNumbers(serials), 0);
    ASSERT_EQ(c.GetCartesianCoordinates(points), 0);
    // Position 0 is id 11 (serial 2), position 1 is id 10 (serial 5) and position 2 is id 12
    // (serial 9). The lists share these positions, so entry i speaks of the same atom in each.
    EXPECT_EQ(symbols, (std::vector<std::string>{"O", "C", "N"}));
    EXPECT_EQ(types, (std::vector<std::string>{"O2", "C3", "N3"}));
    EXPECT_EQ(serials, (std::vector<std::int32_t>{2, 5, 9}));
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1].y, 2.0);
    // The point whose atom is not in the model is left out.
    ASSERT_TRUE(c.HasAttachments());
    std::vector<AttachmentEntry> attachments;
    ASSERT_EQ(c.GetAttachments(attachments), 0);
    ASSERT_EQ(attachments.size(), 1u);
    // The atom is a 0-based position in serial order, neither an id nor a serial number: id 12 has
    // serial 9 and so stands at 2. The count is the point's attBondOrder.
    EXPECT_EQ(attachments[0].atom, 2);
    EXPECT_EQ(attachments[0].count, 1);

    // Into a set that already holds one atom: the bond between serials 2 and 9 joins atoms 1 and 3.
    // Element colours come with the symbols, unless the element gives its own.
    ViewableModel model;
    {
        // The element tables stand in only for this block. The colours checked after it must
        // therefore have been stored in the atoms while CreateAtoms ran.
        ScopedParameterTables tables;
        tables.InstallElements({{"C", "0.77", "#FF0000", "6"}, {"O", "0.66", "#00FF00", "8"}});
        // The hydrogen takes index 0, which pushes the compound's atoms to 1, 2 and 3 and makes an
        // ignored offset show up in the bond's ends.
        model.CreateAtom()->SetSymbol("H");
        ASSERT_EQ(c.CreateAtoms(model, Point3D(10, 0, 0)), 0);
    }
    // The second argument is the model index of the compound's first atom. It is added to the
    // serial-order positions, so positions 0 and 2 become 1 and 3.
    ASSERT_EQ(c.CreateBonds(model, 1), 0);
    ASSERT_EQ(model.GetNumAtoms(), 4);
    const Atom* carbon = model.GetAtom(2);
    EXPECT_EQ(carbon->GetSymbol(), "C");
    // The document's serial 5 decides the order only; it is not carried over to the model's atom.
    EXPECT_EQ(carbon->GetSerialNumber(), -1);
    EXPECT_EQ(carbon->GetPartialCharge(), -0.25);
    // The point given to CreateAtoms is added to the document's position: 1 + 10 = 11.
    EXPECT_EQ(carbon->GetXYZ().x, 11.0);
    EXPECT_EQ(model.GetAtom(1)->GetXYZ().z, 2000.0); // the bound itself is accepted
    ModelDisplayProperties& d = model.GetAtom(2)->GetDisplayProperties();
    EXPECT_EQ(d.visibility, ModelDisplayProperties::kHidden);
    EXPECT_EQ(d.symbolLabel, 1);
    // A label setting the element does not mention stays as the parent's, unlike the symbol label,
    // which the document sets to Show.
    EXPECT_EQ(d.serialLabel, ModelDisplayProperties::kAsParent);
    // The lowest byte of the number comes first: 0xff204060 gives 0x60, 0x40, 0x20, and the top
    // byte 0xff does not reach the colour.
    EXPECT_EQ(d.color, (RGBBytes{0x60, 0x40, 0x20}));
    EXPECT_TRUE(d.colorApplied);
    EXPECT_EQ(d.displayMode, 3);
    EXPECT_EQ(model.GetAtom(1)->GetDisplayProperties().displayMode, ModelDisplayProperties::kModeAsParent);
    EXPECT_EQ(model.GetAtom(1)->GetDisplayProperties().color, (RGBBytes{0, 255, 0}));
    // A colour taken from the element table does not count as applied; the carbon's is, because
    // its element says so.
    EXPECT_FALSE(model.GetAtom(1)->GetDisplayProperties().colorApplied);
    ASSERT_EQ(model.GetNumBonds(), 1);
    const Bond* bond = model.GetBond(0);
    EXPECT_EQ(bond->GetFirstAtom()->GetIndex(), 1);
    EXPECT_EQ(bond->GetSecondAtom()->GetIndex(), 3);
    EXPECT_EQ(bond->GetBondType(), kBondDouble);
    EXPECT_EQ(bond->GetStoredOrder(), 2);
}

TEST(VrxCompoundTest, EmptyAndPartlyTypedDocuments) {
    // A null root is accepted and behaves as a document without atoms. Creating no atoms is a
    // success, while asking for bonds afterwards is an error.
    VrxCompound none(nullptr);
    EXPECT_EQ(none.GetAtomCount(), 0);
    EXPECT_FALSE(none.HasAtomTypeNames());
    EXPECT_FALSE(none.HasAttachments());
    ViewableModel model;
    EXPECT_EQ(none.CreateAtoms(model, Point3D(0, 0, 0)), 0);
    EXPECT_EQ(none.CreateBonds(model, 0), 1); // nothing to bond to

    auto doc = Read(R"(<VrxML><model id="1"><atom id="1" atType="C3"/><atom id="2"/></model></VrxML>)");
    // One atom without atType is enough to make the answer false, so a true answer means type
    // names can be used for the whole model.
    EXPECT_FALSE(VrxCompound(doc.get()).HasAtomTypeNames());
}

// Bad positions and bonds that cannot be made: an error, never a read outside the set.
TEST(VrxCompoundTest, BadPositionsAndBondsGiveErrors) {
    struct Case {
        const char* name;
        const char* body;
        // Passed to CreateBonds as the index of the first atom. With two atoms in the model, 1
        // would put the bond's ends at 1 and 2, and -1 at -1 and 0; both pairs leave the valid
        // range 0 to 1.
        std::int32_t firstAtom;
        bool atomsFail;
        // Includes the atom whose position was refused, since it is already in the model when the
        // error is returned. In the first case atoms 1 and 2 exist and atom 3 is never reached.
        std::int32_t atomsMade;
        // Bonds made before the failing one stay: with the unknown id 7, the bond between ids 1
        // and 2 is kept.
        std::int32_t bondsMade;
    };
    const Case cases[] = {
        {"position past the bound",
         R"(<atom id="1" userNum="1"/><atom id="2" userNum="2" cartCoords="0 2000.5 0"/>
                                      <atom id="3" userNum="3"/>)",
         0, true, 2, 0},
        {"position below the bound", R"(<atom id="1" cartCoords="-2000.001 0 0"/>)", 0, true, 1, 0},
        {"unknown atom id", R"(<atom id="1" userNum="1"/><atom id="2" userNum="2"/>
                              <bond id="3" bondAtom1="1" bondAtom2="2"/><bond id="4" bondAtom1="1" bondAtom2="7"/>)",
         0, false, 2, 1},
        {"atom bonded to itself", R"(<atom id="1"/><atom id="2"/><bond id="3" bondAtom1="2" bondAtom2="2"/>)",
         0, false, 2, 0},
        {"atoms counted past the set", R"(<atom id="1" userNum="1"/><atom id="2" userNum="2"/>
                                         <bond id="3" bondAtom1="1" bondAtom2="2"/>)",
         1, false, 2, 0},
        {"negative first atom", R"(<atom id="1"/><atom id="2"/><bond id="3" bondAtom1="1" bondAtom2="2"/>)",
         -1, false, 2, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto doc = Read(std::string("<VrxML><model id=\"9\">") + k.body + "</model></VrxML>");
        VrxCompound c(doc.get());
        ViewableModel model;
        const ErrCode atoms = c.CreateAtoms(model, Point3D(0, 0, 0));
        EXPECT_EQ(model.GetNumAtoms(), k.atomsMade);
        if (k.atomsFail) {
            EXPECT_EQ(atoms, kErrStored);
            EXPECT_EQ(GetStoredError().text, "the Cartesian coordinates of an atom are out of range");
            // Bonds are not tried on a model whose atoms are incomplete, so firstAtom and
            // bondsMade have no effect in these cases.
            continue;
        }
        ASSERT_EQ(atoms, 0);
        EXPECT_EQ(c.CreateBonds(model, k.firstAtom), 1);
        EXPECT_EQ(model.GetNumBonds(), k.bondsMade);
    }
}

TEST(VrxCompoundTest, GroupElementsBecomeNestedModelGroups) {
    auto doc = Read(R"(<VrxML><model id="1"><fragment id="2">
 <atom id="3" userNum="1"/>
 <group id="4" groupName="Chain" groupID="A">
  <group id="5" groupName="ALA" groupID="12" isCollapsed="yes"><atom id="6" userNum="2"/><atom id="7" userNum="3"/></group>
 </group>
</fragment>
<group id="8" groupName="Loose"><atom id="9" userNum="4"/></group>
</model></VrxML>)");
    VrxCompound c(doc.get());
    ViewableModel model;
    // Atom indices 0 to 3 follow userNum 1 to 4, that is ids 3, 6, 7 and 9. GroupForAtom is asked
    // about them by model atom.
    ASSERT_EQ(c.CreateAtoms(model, Point3D(0, 0, 0)), 0);
    ModelGroup* caller = model.GetGroupHierarchy()->GetMainGroup();
    ASSERT_NE(caller, nullptr);

    EXPECT_EQ(c.GroupForAtom(model, caller, model.GetAtom(0)), caller); // directly under the fragment
    // This single call makes both levels, the residue and the chain around it, and hangs the chain
    // under the caller's group. It returns the innermost one.
    ModelGroup* residue = c.GroupForAtom(model, caller, model.GetAtom(1));
    ASSERT_NE(residue, caller);
    EXPECT_EQ(residue->GetName(), "ALA");
    EXPECT_EQ(residue->GetLabel(), "12");
    // Comes from isCollapsed="yes"; the chain element lacks the attribute and gets false.
    EXPECT_TRUE(residue->GetPassThrough());
    ModelGroup* chain = residue->GetParent();
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->GetName(), "Chain");
    EXPECT_FALSE(chain->GetPassThrough());
    EXPECT_EQ(chain->GetParent(), caller);
    // One model group per element: the residue's second atom goes into the same group.
    EXPECT_EQ(c.GroupForAtom(model, caller, model.GetAtom(2)), residue);
    // A group chain that no fragment closes, and an atom this compound did not make, keep the caller's group.
    EXPECT_EQ(c.GroupForAtom(model, caller, model.GetAtom(3)), caller);
    Atom* other = model.CreateAtom();
    EXPECT_EQ(c.GroupForAtom(model, caller, other), caller);
}

} // namespace
