// The XML model document read into the model and the model written as a document: structure, named
// values, typed property columns, measurements and settings survive document -> model -> document, and
// references to atoms that the document lacks are dropped and reported.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "compat/fs/Fs.h"
#include "grids/SurfaceMesh.h"
#include "model/containers/ModelObjectSet.h"
#include "model/containers/ViewableModel.h"
#include "model/display/BackgroundPicture.h"
#include "model/display/ModelDisplayProperties.h"
#include "model/groups/ModelGroupHierarchy.h"
#include "model/objects/Atom.h"
#include "model/objects/Bond.h"
#include "model/objects/ModelFragment.h"
#include "model/objects/ModelGroup.h"
#include "model/records/ESCalcResults.h"
#include "model/records/WaveFunction.h"
#include "model/standins/ModelPerception.h"
#include "surfaces/ModelSurfaces.h"
#include "surfaces/SurfaceServices.h"
#include "tests/xmlmodel/VrxTestSupport.h"
#include "xmlmodel/VrxDocument.h"
#include "xmlmodel/VrxModelConversion.h"

namespace {

// Counts the ring-perception passes the conversion asks for; the chemistry core is not part of this test.
struct CountingPerception : ModelPerceptionBridge {
    // The count is all this bridge keeps and the model passed in is left untouched, so ring data
    // is never filled in here. Tests compare only what the conversion itself puts into the model.
    void ApplyPerception(ModelObjectSet&) override { ++passes; }
    int passes = 0;
};

// Fixture for reading and saving. Load parses text and converts it, Save turns a model back into
// text, and the tests compare the two directions. The perception bridge is registered by plain
// pointer to a member, so SetUp and TearDown must stay paired. The surface tests derive from this
// class and call both methods in turn.
class ModelConversion : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so the address registered here is new
    // each time and the pass count starts at 0.
    void SetUp() override { SetModelPerceptionBridge(&perception); }
    // Unregisters the bridge while the fixture still exists. Without this the registered pointer
    // would outlive the member it points to.
    void TearDown() override { SetModelPerceptionBridge(nullptr); }

    // Reads the text into the model; the conversion's result.
    int Load(const std::string& text, ViewableModel& model, VrxConversionReport* report = nullptr) {
        // The tree belongs to this function and goes when it returns, so the model cannot depend
        // on document elements afterwards. The conversion gets it by reference, the form that only
        // reads. The handed-over form is tested separately.
        std::unique_ptr<VrxObject> root = vrxtest::Read(text);
        // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function
        // returning void. The null case is therefore handled again in the return below.
        EXPECT_NE(root, nullptr) << text;
        // Text that could not be read gives -1, which stays apart from the conversion's own
        // results: 1 where a model was converted and 0 where the document holds no model element.
        return root ? ConvertVrxToModel(*root, model, report) : -1;
    }
    static std::string Save(ViewableModel& model) { return VrxMLDocumentText(*ConvertModelToVrx(model)); }

    CountingPerception perception;
};

// The version given here matters: formal charges are taken from the text at 11.0 but worked out
// from the partial charges at 10.0. A test that needs another version writes its own root element.
std::string Doc(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<VrxML version=\"11.0\">" + body + "</VrxML>";
}

// One line per atom and bond, in model order, and each column with its values: what a round trip keeps.
std::string Describe(ViewableModel& model) {
    // Default stream precision shows six significant digits, so smaller differences in coordinates
    // and charges do not appear in the text. Values in Double columns are printed with 17 digits
    // instead, enough to tell any two doubles apart.
    std::ostringstream out;
    for (Atom* atom : model.GetAtoms()) {
        const Point3D& p = atom->GetXYZ();
        const ModelGroup* parent = atom->GetParent();
        // The atom's parent is shown as name and label, such as "HOH:7", and "-" stands for an
        // atom with no parent. Document IDs are left out on purpose: a saved document may number
        // its elements anew without the description changing.
        out << atom->GetSymbol() << "#" << atom->GetSerialNumber() << " '" << atom->nameText << "' (" << p.x
            << "," << p.y << "," << p.z << ") q=" << atom->GetPartialCharge()
            << " f=" << atom->GetFormalCharge() << " in "
            << (parent ? parent->GetName() + ":" + parent->GetLabel() : "-") << "\n";
    }
    // Bonds name their ends by atom index, so a change in atom order or in bond order both show up
    // as a different text.
    for (std::int32_t i = 0; i < model.GetNumBonds(); ++i) {
        const Bond* bond = model.GetBond(i);
        out << "bond " << bond->GetAtom1()->GetIndex() << "-" << bond->GetAtom2()->GetIndex() << " type "
            << bond->GetBondType() << " order " << bond->GetStoredOrder() << "\n";
    }
    AtomProperties<Atom*>& columns = model.GetAtomProperties();
    for (int i = 0; i < columns.GetNumProperties(); ++i) {
        const IAtomProperty<Atom*>* column = columns.GetPropertyAt(i);
        out << "column " << column->name << "/" << column->source << " type " << column->valueType
            << (column->modelDependent ? " dependent" : "") << ":";
        // A column need not hold a value for every atom. Atoms without one are skipped, so a
        // dropped value shows as a missing "index=" entry rather than as a zero.
        for (Atom* atom : model.GetAtoms())
            if (column->HasValue(atom))
                out << " " << atom->GetIndex() << "="
                    << column->GetValueText(atom, column->valueType == kNameValueDouble ? "%.17g" : nullptr);
        out << "\n";
    }
    for (std::size_t i = 0; i < model.GetCalculationResults().Count(); ++i) {
        const ESCalcResults* results = model.GetCalculationResults().At(static_cast<std::int64_t>(i));
        out << "calculation " << results->name
            << (model.GetCalculationResults().GetCurrentIndex() == 0 ? " current" : "") << ":";
        // The positions come out in the order the result stores them, which makes the reordering
        // from the document's atom list to the model's atom order visible.
        for (const Point3D& p : results->calcPositions)
            out << " " << p.x << " " << p.y << " " << p.z;
        out << "\n";
    }
    // Atoms are listed by index, then the actual and the target value. "shown" is added only for a
    // visible measurement.
    for (const MeasurementRecord& m : model.GetMeasurements().records) {
        out << "measure";
        for (const Atom* atom : m.atoms)
            out << " " << atom->GetIndex();
        out << " " << m.value << " " << m.target << (m.visible ? " shown" : "") << "\n";
    }
    return out.str();
}

// A fragment holding a residue group with a named value; the bond comes before its atoms, one bond and one
// property value name an ID that no atom element has, and the typed columns hold values beyond 32 bits.
const std::string kWater =
    Doc("<model id=\"1\" comments=\"water and more\">"
        "<view id=\"2\" perspective=\"yes\"/>"
        "<fragment id=\"3\" groupName=\"Fragment\" groupID=\"1\">"
        "<group id=\"4\" groupName=\"HOH\" groupID=\"7\">"
        "<dataitem name=\"big\" type=\"ULong\" value=\"18446744073709551615\"/>"
        "<dataitem name=\"ratio\" type=\"Double\" value=\"0.1\"/>"
        "<bond id=\"10\" bondAtom1=\"5\" bondAtom2=\"6\" bondOrderType=\"0\" bondOrder=\"1\"/>"
        "<bond id=\"11\" bondAtom1=\"5\" bondAtom2=\"99\"/>"
        "<atom id=\"5\" symbol=\"O\" pdbSymbol=\" O  \" userNum=\"1\" cartCoords=\"0 0 0.1173\" "
        "charge=\"-0.834\" "
        "formalCharge=\"0\"/>"
        "<atom id=\"6\" symbol=\"H\" userNum=\"2\" cartCoords=\"0 0.7572 -0.4692\" charge=\"0.417\"/>"
        "<atom id=\"7\" symbol=\"H\" userNum=\"3\" cartCoords=\"0 -0.7572 -0.4692\" charge=\"0.417\"/>"
        "<bond id=\"12\" bondAtom1=\"5\" bondAtom2=\"7\"/>"
        "</group></fragment>"
        "<atomprop id=\"20\" name=\"serial\" source=\"file\" type=\"ULong\" modeldependent=\"yes\">"
        "<prop id=\"21\" atom=\"5\" value=\"9223372036854775808\"/>"
        "<prop id=\"22\" atom=\"6\" value=\"4294967296\"/>"
        "<prop id=\"23\" atom=\"98\" value=\"1\"/>"
        "</atomprop>"
        "<atomprop id=\"24\" name=\"charge\" source=\"fit\" type=\"Double\">"
        "<prop id=\"25\" atom=\"7\" value=\"0.41699999999999998\"/>"
        "<prop id=\"26\" atom=\"6\" value=\"not a number\"/>"
        "</atomprop>"
        "<electronicStructureCalculation id=\"40\" calcName=\"AM1\" calcAtoms=\"3 7 5 6\" "
        "calcAtomicCoordinates=\"9 0 -0.75 -0.47 0 0 0.12 0 0.75 -0.47\"/>"
        "<molecularSurface id=\"41\" molSurfType=\"SolventAccessibleSurface\"/>"
        "<measurementsTable id=\"30\" measureTableAtoms=\"4 6 5 7 0\" measureTableActual=\"1 104.5\" "
        "measureTableOptimal=\"1 109.5\" measureTableVisible=\"1 1\"/>"
        "</model>");

// Reads kWater once and checks each kind of content along with the reports. The document mixes
// good and bad references on purpose, so the test shows that one unknown ID costs only the bond or
// value that names it and the rest of the document is still read.
TEST_F(ModelConversion, ADocumentBecomesTheModelAndUnknownAtomsAreDroppedAndReported) {
    ViewableModel model;
    VrxConversionReport report;
    ASSERT_EQ(Load(kWater, model, &report), 1);
    // Lists in kWater begin with their count. The calculation's "3 7 5 6" means three atoms with
    // IDs 7, 5 and 6; its positions are put into model order 5, 6, 7, so "0 0 0.12" comes first.
    // The measurement "4 6 5 7 0" has four places, the last one 0 and unused, which leaves indices
    // 1 0 2. Bond 12 gives no order, hence order 0, and 9223372036854775808 is 2^63, one more than
    // a signed 64-bit integer can hold.
    EXPECT_EQ(Describe(model), "O#1 ' O  ' (0,0,0.1173) q=-0.834 f=0 in HOH:7\n"
                               "H#2 '' (0,0.7572,-0.4692) q=0.417 f=0 in HOH:7\n"
                               "H#3 '' (0,-0.7572,-0.4692) q=0.417 f=0 in HOH:7\n"
                               "bond 0-1 type 0 order 1\n"
                               "bond 0-2 type 0 order 0\n"
                               "column serial/file type 9 dependent: 0=9223372036854775808 1=4294967296\n"
                               "column charge/fit type 11: 2=0.41699999999999998\n"
                               "calculation AM1 current: 0 0 0.12 0 0.75 -0.47 0 -0.75 -0.47\n"
                               "measure 1 0 2 104.5 109.5 shown\n");
    EXPECT_EQ(model.GetSolventSurface().recomputeRequests, 1)
        << "a surface without its mesh is computed again";
    // The order is part of the expectation: faults in property values are reported before those in
    // bonds, although bond 11 stands earlier in the document. The size is asserted first because
    // the lines below index the list.
    ASSERT_EQ(report.dropped.size(), 3u);
    EXPECT_EQ(report.dropped[0], "the property value of ID 23 names atom ID 98, which no atom element has");
    // Atom 6 exists, so only the text is at fault here. The value is left out rather than stored
    // as 0, which is why the charge column above has an entry for index 2 alone.
    EXPECT_EQ(report.dropped[1], "the value \"not a number\" of property \"charge\" (ID 26) is not a Double");
    EXPECT_EQ(report.dropped[2], "the bond of ID 11 names atom ID 99, which no atom element has");
    EXPECT_EQ(model.GetName(), "water and more");
    EXPECT_EQ(model.GetDisplaySettings().perspective, 1);
    // One pass for the whole document, not one for each fragment, group or bond.
    EXPECT_EQ(perception.passes, 1);

    ModelGroup* residue = model.GetAtom(0)->GetParent();
    ASSERT_NE(residue, nullptr);
    ASSERT_NE(residue->GetValues().GetValue("big"), nullptr);
    // 18446744073709551615 is 2^64 - 1, the largest unsigned 64-bit value. A detour through a
    // signed integer or a double would change the text.
    EXPECT_EQ(residue->GetValues().GetValue("big")->ToString(), "18446744073709551615");
    ASSERT_NE(dynamic_cast<ModelFragment*>(residue->GetParent()), nullptr);
}

// A document handed over to the conversion goes while it is read (its atom elements group by group, the
// rest before the bonds are made): the model, the dropped references and the text written back are those of
// a document that the conversion only reads. The chain is long enough that the atom elements' pages are given
// back on the way; bonds come out of ID order, one atom ID is given twice, one fragment lies inside another
// (its atoms are not read), and the property values, read after the atoms, name atoms by ID.
TEST_F(ModelConversion, AHandedOverDocumentGivesTheSameModel) {
    // The body is built as text and parsed twice, once for each form of the conversion. Group 2 is
    // an empty group straight under the model; the backbone groups written later point to it with
    // altPropsObj, so that link has to survive the release of elements too.
    std::ostringstream body;
    body << "<model id=\"1\" macroMol=\"yes\"><group id=\"2\" groupName=\"Backbone\"/>"
         << "<group id=\"3\" groupName=\"Main\"><fragment id=\"4\" groupName=\"Chain\" groupID=\"A\">";
    // IDs are handed out in one running sequence. Residue 1 takes 100 to 108: two groups, four
    // atoms (102 to 105) and three bonds (106 to 108). Each later residue takes one more for the
    // bond that links it to the residue before.
    std::uint32_t id = 100;
    std::vector<std::uint32_t> carbons;
    std::uint32_t previousC = 0;
    std::ostringstream chainBonds;
    for (int residue = 1; residue <= 400; ++residue) {
        const std::uint32_t group = id++, backbone = id++, n = id++, ca = id++, c = id++, o = id++;
        body << "<group id=\"" << group << "\" groupName=\"ALA\" groupID=\"" << residue << " \">"
             << "<dataitem name=\"n\" type=\"Long\" value=\"" << residue << "\"/>"
             << "<group id=\"" << backbone
             << "\" groupName=\"Backbone\" isCollapsed=\"yes\" altPropsObj=\"2\">";
        const double x = 3.8 * residue;
        body << "<atom id=\"" << n << "\" symbol=\"N\" pdbSymbol=\" N  \" userNum=\"" << n
             << "\" cartCoords=\"" << x << " 0 0\"/><atom id=\"" << ca
             << "\" symbol=\"C\" pdbSymbol=\" CA \" userNum=\"" << ca << "\" cartCoords=\"" << x + 1.2
             << " 0.8 0\"/><atom id=\"" << c << "\" symbol=\"C\" pdbSymbol=\" C  \" "
             << "userNum=\"" << c << "\" cartCoords=\"" << x + 2.4 << " 0 0\"/></group>";
        body << "<atom id=\"" << o << "\" symbol=\"O\" pdbSymbol=\" O  \" userNum=\"" << o
             << "\" cartCoords=\"" << x + 2.4 << " -1.2 0\"/>";
        // Residue 7 repeats the ID of its oxygen on a sulphur atom. Only the first element of the
        // ID becomes an atom, so the total stays at four atoms per residue and the C-O bond still
        // finds the oxygen.
        if (residue == 7)
            body << "<atom id=\"" << o << "\" symbol=\"S\" cartCoords=\"0 0 9\"/>"; // taken once
        // The bonds of a residue in falling ID order.
        const std::uint32_t bond = id;
        // The three IDs are reserved before the bonds are written, then used as bond + 2, bond + 1
        // and bond, so the document order runs against the ID order.
        id += 3;
        body << "<bond id=\"" << bond + 2 << "\" bondAtom1=\"" << c << "\" bondAtom2=\"" << o
             << "\" bondOrder=\"2\" bondOrderType=\"13\"/><bond id=\"" << bond + 1 << "\" bondAtom1=\"" << ca
             << "\" bondAtom2=\"" << c << "\"/><bond id=\"" << bond << "\" bondAtom1=\"" << n
             << "\" bondAtom2=\"" << ca << "\"/></group>";
        // 0 marks that there is no residue before this one, which is unambiguous because the IDs
        // start at 100. The link bonds are collected in a stream of their own and written after
        // the last residue, far from the atoms they name.
        if (previousC)
            chainBonds << "<bond id=\"" << id++ << "\" bondAtom1=\"" << previousC << "\" bondAtom2=\"" << n
                       << "\"/>";
        previousC = c;
        carbons.push_back(ca);
    }
    // The inner fragment's iron atom is not read, and that is what gives both reports at least one
    // entry. Without it the comparison of the dropped lists could pass on two empty ones.
    body << chainBonds.str() << "<fragment id=\"" << id++ << "\" groupName=\"Inner\"><atom id=\"" << id++
         << "\" symbol=\"Fe\"/></fragment></fragment></group>"
         << "<atomprop id=\"" << id++ << "\" name=\"b\" source=\"file\" type=\"Double\">";
    // Every 37th alpha carbon gets a value, k = 0, 37 up to 370, which makes 11 values from 0 to
    // 185 spread along the chain. Each names its atom by ID at a point where the atom elements
    // have already been passed.
    for (std::size_t k = 0; k < carbons.size(); k += 37)
        body << "<prop id=\"" << id++ << "\" atom=\"" << carbons[k] << "\" value=\"" << k * 0.5 << "\"/>";
    body << "</atomprop></model>";
    const std::string text = Doc(body.str());

    ViewableModel read, handedOver;
    VrxConversionReport readReport, handedOverReport;
    ASSERT_EQ(Load(text, read, &readReport), 1);
    std::unique_ptr<VrxObject> root = vrxtest::Read(text);
    // The type is checked while root still owns the tree, so a failed assertion returns and frees
    // it. Only after that is ownership moved with release() to a pointer of the derived type, the
    // one the handed-over form of the conversion takes.
    ASSERT_NE(dynamic_cast<VrxDocument*>(root.get()), nullptr);
    std::unique_ptr<VrxDocument> document(static_cast<VrxDocument*>(root.release()));
    ASSERT_EQ(ConvertVrxToModel(std::move(document), handedOver, &handedOverReport), 1);

    // 400 residues of four atoms each. Neither the repeated oxygen ID nor the iron atom of the
    // inner fragment adds to the count.
    EXPECT_EQ(read.GetNumAtoms(), 1600);
    // Three bonds inside each residue and 399 links between neighbours make 1599.
    EXPECT_EQ(read.GetNumBonds(), 400 * 3 + 399);
    EXPECT_EQ(Describe(handedOver), Describe(read));
    EXPECT_EQ(handedOverReport.dropped, readReport.dropped);
    EXPECT_FALSE(readReport.dropped.empty()); // the inner fragment's atom
    // The saved text covers more than Describe does, among other things the groups' collapsed
    // state and their altPropsObj links, so a difference there would surface here.
    EXPECT_EQ(Save(handedOver), Save(read));
}

// Goes round twice: kWater to the first model, its text to the second model, and that model back
// to text. What the first reading dropped is gone from the model, so the second reading must have
// nothing to report.
TEST_F(ModelConversion, SavedAndReadAgainTheModelIsTheSame) {
    ViewableModel first;
    ASSERT_EQ(Load(kWater, first), 1);
    const std::string text = Save(first);
    // Validates the written text with a separate tool, so that an error shared by this program's
    // writer and reader does not go unseen.
    EXPECT_EQ(vrxtest::XmllintErrors(text), "");
    ViewableModel second;
    VrxConversionReport report;
    ASSERT_EQ(Load(text, second, &report), 1);
    // GoogleTest evaluates the streamed message only when the check fails, so front() is not
    // called on an empty list.
    EXPECT_TRUE(report.dropped.empty()) << report.dropped.front();
    EXPECT_EQ(Describe(second), Describe(first));
    EXPECT_EQ(second.GetName(), first.GetName());
    // The view's field of view is written with the format's real precision.
    EXPECT_NEAR(second.GetDisplaySettings().fieldOfView, first.GetDisplaySettings().fieldOfView, 1e-5);
    // Sets aside the one field that may differ by rounding, so that the comparison of the whole
    // settings can be exact. The save at the end is not disturbed: the text it is compared with
    // was written from this same value.
    second.GetDisplaySettings().fieldOfView = first.GetDisplaySettings().fieldOfView;
    EXPECT_EQ(second.GetDisplaySettings(), first.GetDisplaySettings());
    ModelGroup* residue = second.GetAtom(0)->GetParent();
    ASSERT_NE(residue, nullptr);
    EXPECT_EQ(residue->GetName() + ":" + residue->GetLabel(), "HOH:7");
    ASSERT_NE(residue->GetValues().GetValue("ratio"), nullptr);
    double ratio = 0;
    EXPECT_TRUE(residue->GetValues().GetValue("ratio")->ToDouble(ratio));
    // Exact on purpose: the value must be written with enough digits that reading gives back the
    // same double, not merely one close to it.
    EXPECT_EQ(ratio, 0.1);
    EXPECT_EQ(Save(second), text) << "a second save writes the same text";
}

// The atoms' isotopes travel as one more per-atom property column, the form a reader that does not know
// them takes as it is; this conversion takes the column as the atoms' mass numbers, and names a value that
// is none.
TEST_F(ModelConversion, IsotopesTravelAsAPropertyColumnOfMassNumbers) {
    ViewableModel first;
    ASSERT_EQ(Load(kWater, first), 1);
    // Only atoms 0 and 2 get a mass number. Atom 1 keeps 0, which stands for none given, and must
    // still be 0 after the round trip.
    first.GetAtom(0)->SetMassNumber(18);
    first.GetAtom(2)->SetMassNumber(3);
    const std::string text = Save(first);
    const std::size_t column = text.find("name=\"Mass Number\"");
    ASSERT_NE(column, std::string::npos) << text;
    // Searching backwards from the attribute, the nearest "<" must be the start of an atomprop
    // tag. That shows the name belongs to such an element and not to some other one.
    EXPECT_EQ(text.rfind("<atomprop", column), text.rfind('<', column));
    // These two lines fix the order source, type, then the first value. A source or type that is
    // absent gives npos, the largest position, and so fails as the left side of a comparison.
    EXPECT_LT(text.find("source=\"isotope\"", column), text.find("type=\"UShort\"", column));
    EXPECT_LT(text.find("type=\"UShort\"", column), text.find("<prop", column));
    ViewableModel second;
    VrxConversionReport report;
    ASSERT_EQ(Load(text, second, &report), 1);
    EXPECT_TRUE(report.dropped.empty());
    EXPECT_EQ(second.GetAtom(0)->GetMassNumber(), 18);
    EXPECT_EQ(second.GetAtom(1)->GetMassNumber(), 0);
    EXPECT_EQ(second.GetAtom(2)->GetMassNumber(), 3);
    // The column exists only in the document. Reading turns it into mass numbers and must not also
    // leave it among the model's property columns, where the next save would write it a second
    // time.
    EXPECT_EQ(Describe(second), Describe(first)) << "no column of its own in the model";
    EXPECT_EQ(Save(second), text);

    std::string damaged = text;
    // The closing quote is part of the search, so the residue's value beginning with 18446744 is
    // not mistaken for the mass number.
    const std::size_t value = damaged.find("value=\"18\"");
    ASSERT_NE(value, std::string::npos);
    damaged.replace(value, 11, "value=\"O-18\"");
    ViewableModel third;
    ASSERT_EQ(Load(damaged, third, &report), 1);
    EXPECT_EQ(third.GetAtom(0)->GetMassNumber(), 0);
    ASSERT_EQ(report.dropped.size(), 1u);
    // rfind with start position 0 tests whether the text begins with these words. The ID that
    // follows is given out by the save, so it is left open.
    EXPECT_EQ(report.dropped[0].rfind("the mass number \"O-18\" (ID ", 0), 0u) << report.dropped[0];
}

// A table of small documents, each with the expected result of the conversion, atom count and
// number of reports. Two checks hold for all rows: there is at most one bond, and each atom that
// is read has a fragment as its direct parent.
TEST_F(ModelConversion, WhereTheAtomsStand) {
    struct Case {
        const char* name;
        std::string body;
        int converted;
        std::int32_t atoms;
        std::size_t dropped;
    };
    // The third row has a bond from atom 3 to itself and then the pair 3-4 twice, once in each
    // direction. The extra bonds vanish without a report, unlike a bond to an unknown ID. The last
    // row has only a view element, so the result is 0 and the model stays empty.
    const Case cases[] = {
        {"atoms straight under the model form one fragment",
         "<model id=\"1\"><atom id=\"2\" symbol=\"C\" userNum=\"1\"/><atom id=\"3\" symbol=\"O\" "
         "userNum=\"2\"/>"
         "<bond id=\"4\" bondAtom1=\"2\" bondAtom2=\"3\"/></model>",
         1, 2, 0},
        {"an atom of a fragment inside a fragment is not read and leaves nothing",
         "<model id=\"1\"><fragment id=\"2\"><atom id=\"3\" symbol=\"C\"/><fragment id=\"4\">"
         "<atom id=\"5\" symbol=\"N\"/></fragment></fragment></model>",
         1, 1, 1},
        {"a bond to itself or twice is made once at most",
         "<model id=\"1\"><fragment id=\"2\"><atom id=\"3\" symbol=\"C\"/><atom id=\"4\" symbol=\"C\"/>"
         "<bond id=\"5\" bondAtom1=\"3\" bondAtom2=\"3\"/><bond id=\"6\" bondAtom1=\"3\" bondAtom2=\"4\"/>"
         "<bond id=\"7\" bondAtom1=\"4\" bondAtom2=\"3\"/></fragment></model>",
         1, 2, 0},
        {"no model element converts nothing", "<view id=\"1\"/>", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ViewableModel model;
        VrxConversionReport report;
        EXPECT_EQ(Load(Doc(c.body), model, &report), c.converted);
        EXPECT_EQ(model.GetNumAtoms(), c.atoms);
        EXPECT_LE(model.GetNumBonds(), 1);
        EXPECT_EQ(report.dropped.size(), c.dropped);
        // For atoms written straight under the model there is no fragment element in the document.
        // The conversion has to supply one, and this check would fail on a missing parent as well.
        for (Atom* atom : model.GetAtoms())
            EXPECT_NE(dynamic_cast<ModelFragment*>(atom->GetParent()), nullptr);
    }
}

// Group IDs in any order: a group's "altPropsObj" names the group of that ID (the first of two that share
// it), and a bond to a group's ID is dropped without a report, unlike one to an ID nothing has. Every group
// holds an atom of one bonded chain, so that the fragment stays as it is read.
TEST_F(ModelConversion, GroupIDsNameTheirGroupsInAnyOrder) {
    std::vector<std::pair<int, std::string>> groups; // ID, name and "altPropsObj" as attribute text
    std::map<std::string, std::string> expected; // group name: the name of the group its "altPropsObj" names
    // Runs 400, 397 and so on down to 100, which makes 101 groups. Each points to the ID three
    // higher, so G397 points to G400. G400 itself points to 403, which no group has, and is
    // therefore left out of the expected links.
    for (int id = 400; id >= 100;
         id -= 3) { // descending, past any first size of a table; each names the one before
        groups.emplace_back(id, "groupName=\"G" + std::to_string(id) + "\" altPropsObj=\"" +
                                    std::to_string(id + 3) + "\"");
        if (id < 400) expected["G" + std::to_string(id)] = "G" + std::to_string(id + 3);
    }
    // Two groups share ID 401, and S points to it further down; the expected source is First. T
    // points to 50, an ID lower than those of the loop, and R has ID 3 and points into the middle
    // of the series.
    groups.emplace_back(401, "groupName=\"First\"");
    groups.emplace_back(401, "groupName=\"Second\"");
    groups.emplace_back(50, "groupName=\"Late\"");
    groups.emplace_back(3, "groupName=\"R\" altPropsObj=\"103\"");
    groups.emplace_back(11, "groupName=\"S\" altPropsObj=\"401\"");
    groups.emplace_back(12, "groupName=\"T\" altPropsObj=\"50\"");
    std::string body = "<model id=\"1\"><fragment id=\"2\">";
    for (std::size_t k = 0; k < groups.size(); ++k) {
        const std::string atom = std::to_string(1000 + k);
        body += "<group id=\"" + std::to_string(groups[k].first) + "\" " + groups[k].second + "><atom id=\"" +
                atom + "\" symbol=\"C\"/>";
        // Atom IDs are 1000 + k, so 999 + k is the atom of the group before. This chains all 107
        // groups together with 106 bonds.
        if (k > 0)
            body += "<bond id=\"" + std::to_string(2000 + k) + "\" bondAtom1=\"" + std::to_string(999 + k) +
                    "\" bondAtom2=\"" + atom + "\"/>";
        body += "</group>";
    }
    // 397 and 50 are IDs of groups, so bonds 3000 and 3001 go silently. 398 falls between two
    // steps of the series and belongs to nothing, so bond 3002 is the only one reported.
    body += "<bond id=\"3000\" bondAtom1=\"1000\" bondAtom2=\"397\"/><bond id=\"3001\" bondAtom1=\"1000\" "
            "bondAtom2=\"50\"/><bond id=\"3002\" bondAtom1=\"1000\" bondAtom2=\"398\"/></fragment></model>";
    ViewableModel model;
    VrxConversionReport report;
    ASSERT_EQ(Load(Doc(body), model, &report), 1);
    EXPECT_EQ(model.GetNumAtoms(), static_cast<std::int32_t>(groups.size()));
    EXPECT_EQ(model.GetNumBonds(), static_cast<std::int32_t>(groups.size()) - 1);
    ASSERT_EQ(report.dropped.size(), 1u);
    EXPECT_EQ(report.dropped[0], "the bond of ID 3002 names atom ID 398, which no atom element has");
    std::map<std::string, std::string> sources;
    // A group whose link is absent or leads nowhere has no source group and gets no entry.
    // Comparing the whole maps then finds a link too many as well as a missing one.
    for (Atom* atom : model.GetAtoms())
        if (const ModelGroup* source = atom->GetParent()->GetSourceGroup())
            sources[atom->GetParent()->GetName()] = source->GetName();
    expected.insert({{"R", "G103"}, {"S", "First"}, {"T", "Late"}});
    EXPECT_EQ(sources, expected);
}

// Uses a model that was never attached to a view, as when a document is converted without a
// window. The save must not rely on an attached view to write the view element or anything else.
TEST_F(ModelConversion, AModelWithoutAViewStillWritesItsStructure) {
    ViewableModel model;
    // Guards the premise of the test: with an attached view, the checks below would pass without
    // showing anything about this case.
    ASSERT_EQ(model.GetAttachedView(), nullptr);
    ASSERT_EQ(Load(kWater, model), 1);
    const std::unique_ptr<VrxDocument> document = ConvertModelToVrx(model);
    const std::string text = VrxMLDocumentText(*document);
    for (const char* part : {"<view", "<fragment", "<group", "groupName=\"HOH\"", "<atom", "<bond",
                             "<atomprop", "<prop", "<measurementsTable", "<dataitem"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
}

// Three glycines with complete backbones: a biopolymer chain, so the document marks a macromolecule, and
// the model read from it shows its chain display.
TEST_F(ModelConversion, AChainOfResiduesIsWrittenAsAMacromolecule) {
    std::string body = "<model id=\"1\"><view id=\"2\"/><fragment id=\"3\">";
    std::uint32_t id = 10;
    const char* names[] = {" N  ", " CA ", " C  ", " O  "};
    const char* symbols[] = {"N", "C", "C", "O"};
    for (int r = 0; r < 3; ++r) {
        body += "<group id=\"" + std::to_string(id++) + "\" groupName=\"GLY\" groupID=\"" +
                std::to_string(r + 1) + "\">";
        // Remembers the ID of the residue's N, so that the pairs 0-1, 1-2 and 2-3 below become
        // N-CA, CA-C and C-O. For the first residue the group is 10 and the atoms are 11 to 14.
        const std::uint32_t first = id;
        for (int k = 0; k < 4; ++k) {
            body += "<atom id=\"" + std::to_string(id++) + "\" symbol=\"" + symbols[k] + "\" pdbSymbol=\"" +
                    names[k] + "\" userNum=\"" + std::to_string(4 * r + k + 1) + "\" cartCoords=\"" +
                    std::to_string(3.8 * r + 0.5 * k) + " " + std::to_string(k == 3 ? 1.2 : 0.0) + " 0\"/>";
        }
        for (auto [a, b] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{2, 3}})
            body += "<bond id=\"" + std::to_string(id++) + "\" bondAtom1=\"" + std::to_string(first + a) +
                    "\" bondAtom2=\"" + std::to_string(first + b) + "\"/>";
        if (r > 0) // the peptide bond from the previous residue's C
            body += "<bond id=\"" + std::to_string(id++) + "\" bondAtom1=\"" + std::to_string(first - 6) +
                    "\" bondAtom2=\"" + std::to_string(first) + "\"/>";
        body += "</group>";
    }
    body += "</fragment></model>";
    ViewableModel model;
    ASSERT_EQ(Load(Doc(body), model), 1);
    ASSERT_EQ(model.GetNumAtoms(), 12);
    const std::string text = Save(model);
    // The document that was read has no macroMol attribute, so the save has to derive it from the
    // residues in the model instead of passing on something it was given.
    EXPECT_NE(text.find("macroMol=\"yes\""), std::string::npos) << text.substr(0, 2000);
    ViewableModel again;
    ASSERT_EQ(Load(text, again), 1);
    ASSERT_NE(again.GetDisplayProperties(), nullptr);
    EXPECT_EQ(again.GetDisplayProperties()->displayMode, 6);
    EXPECT_EQ(Describe(again), Describe(model));
}

// Groups of one number (chains named by letters, residues 52 and 52A) are written in the order of their
// atoms, the order of the file they came from, whatever the addresses the model keeps them by: here the
// atoms run opposite to the order the groups were made in.
TEST_F(ModelConversion, GroupsOfOneNumberAreWrittenInTheOrderOfTheirAtoms) {
    constexpr int kGroups = 24;
    // The atoms follow the groups' order in the document, then run against it: whichever order the
    // addresses take, one of the two differs from it.
    for (bool reversed : {false, true}) {
        SCOPED_TRACE(reversed);
        // Gives the place of group k's atom in the atom order: with 24 groups reversed, group 0
        // has place 23. The mapping is its own inverse, so the check below can use it the other
        // way round to find the group whose atom stands at place p.
        auto position = [&](int k) { return reversed ? kGroups - 1 - k : k; };
        std::string body = "<model id=\"1\"><view id=\"2\"/><fragment id=\"3\">";
        // The labels alternate between "52 " and "52A", so the number alone cannot order the
        // groups and something else has to decide.
        for (int k = 0; k < kGroups; ++k)
            body += "<group id=\"" + std::to_string(10 + k) + "\" groupName=\"R" + std::to_string(k) +
                    "\" groupID=\"52" + (k % 2 ? "A" : " ") + "\"><atom id=\"" +
                    std::to_string(100 + position(k)) + "\" symbol=\"C\" userNum=\"" +
                    std::to_string(1 + position(k)) + "\" cartCoords=\"" + std::to_string(2 * k) +
                    " 0 0\"/></group>";
        body += "</fragment></model>";
        // Walks through the atoms by place and requires each group's name to stand further on in
        // the text than the one before. The closing quote in the search keeps R1 from matching
        // R10. A failed ASSERT leaves only this lambda, not the test.
        auto expectAtomOrder = [&](const std::string& text) {
            std::size_t last = 0;
            for (int p = 0; p < kGroups; ++p) {
                const int k = position(p);
                const std::size_t at = text.find("groupName=\"R" + std::to_string(k) + "\"");
                ASSERT_NE(at, std::string::npos) << k;
                EXPECT_GT(at, last) << "group R" << k
                                    << " is written after the group whose atom precedes its own";
                last = at;
            }
        };
        ViewableModel model, again;
        ASSERT_EQ(Load(Doc(body), model), 1);
        const std::string text = Save(model);
        expectAtomOrder(text);
        ASSERT_EQ(Load(text, again), 1);
        // The second model makes its groups in the order of the saved text, at other addresses.
        // Equal text shows that the order is stable from then on.
        EXPECT_EQ(Save(again), text) << "read and written again, the same text";
    }
}

// The document's view becomes the model's stored view: zoom, window sizes, focus centre, offset and the
// rotation without its translation and projective parts; atoms marked outside the focus are kept in its set
// until they leave the model. A document without a view leaves the model none.
TEST_F(ModelConversion, TheViewElementBecomesTheStoredView) {
    // The transform is filled with values that must disappear: 0.5 and 0.25 in the last column and
    // 7 8 9 in the last row. The remaining 3 by 3 part swaps two axes, so a transposed reading
    // would show up as well.
    const std::string body = "<model id=\"1\"><view id=\"2\" viewScaleFactor=\"30.5\" "
                             "viewWidthPixels=\"214\" viewHeightPixels=\"320\" "
                             "viewTransform=\"0 1 0 0.5  -1 0 0 0.25  0 0 1 0  7 8 9 1\" viewFocusCenter=\"1 "
                             "2 3\" viewOffset=\"0.5 -0.5 0\"/>"
                             "<fragment id=\"3\"><atom id=\"4\" symbol=\"C\" userNum=\"1\"/>"
                             "<atom id=\"5\" symbol=\"O\" userNum=\"2\" cartCoords=\"1.2 0 0\" "
                             "notInFocus=\"yes\"/></fragment></model>";
    ViewableModel model;
    ASSERT_EQ(Load(Doc(body), model), 1);
    const auto* stored = dynamic_cast<const StoredView*>(model.GetViewDataRecord());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->scale, 30.5);
    EXPECT_EQ(stored->firstSize, 214);
    EXPECT_EQ(stored->secondSize, 320);
    EXPECT_TRUE(stored->hasCentre);
    EXPECT_EQ(stored->centre.z, 3);
    EXPECT_EQ(stored->offset.x, 0.5);
    // The rotation as it must be stored: the upper left 3 by 3 part as given, with the last row
    // and column of an identity matrix around it.
    const double expected[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (std::size_t k = 0; k < 16; ++k)
        EXPECT_EQ(stored->rotation[k], expected[k]) << k;
    ASSERT_EQ(stored->outOfFocus.size(), 1u);
    Atom* oxygen = *stored->outOfFocus.begin();
    EXPECT_EQ(oxygen->GetSymbol(), "O");
    // The set holds pointers to atoms. If an entry stayed after the removal, the stored view would
    // go on naming an atom that no longer belongs to the model.
    model.RemoveAtom(oxygen);
    EXPECT_TRUE(stored->outOfFocus.empty()) << "an atom that leaves the model leaves the set";

    // Loads into the same model again. The earlier stored view must not survive a document that
    // brings none, and the pointer taken from it is not used after this point.
    ASSERT_EQ(Load(Doc("<model id=\"1\"><fragment id=\"3\"><atom id=\"4\" symbol=\"N\"/></fragment></model>"),
                   model),
              1);
    EXPECT_EQ(model.GetViewDataRecord(), nullptr);
}

// The stored view comes from the model's first view element in document order (each element before its
// children, children in their order), wherever it lies.
TEST_F(ModelConversion, TheFirstViewInDocumentOrderIsStored) {
    using vrxtest::Add;
    // Uses one number as both ID and scale factor, so the scale found in the stored view tells
    // which element it came from.
    auto view = [](PLXObject& parent, double scale) {
        Add(parent, std::make_unique<VrxView>(static_cast<std::uint32_t>(scale)))->viewScaleFactor = scale;
    };
    auto atom = [](PLXObject& parent, std::uint32_t id) {
        Add(parent, std::make_unique<VrxAtom>(id))->symbol = "C";
    };
    // The trees are built directly rather than parsed, so each layout decides exactly where its
    // views hang. Each has two atoms, which lets the loop below use one atom count for all of
    // them.
    const std::vector<std::function<void(VrxModel&)>> layouts = {
        [&](VrxModel& m) { // deep in the first fragment, before one straight under the second
            auto* first = Add(m, std::make_unique<VrxFragment>(100));
            atom(*first, 101);
            auto* group = Add(*first, std::make_unique<VrxGroup>(102));
            view(*group, 11);
            auto* second = Add(m, std::make_unique<VrxFragment>(103));
            atom(*second, 104);
            view(*second, 12);
        },
        [&](VrxModel& m) { // straight under the model, before one inside its fragment
            auto* fragment = Add(m, std::make_unique<VrxFragment>(100));
            atom(*fragment, 101);
            atom(*fragment, 102);
            view(*fragment, 22);
            // This view is added after the fragment that holds view 22, yet 21 is the one expected
            // below, so the order of adding does not settle the matter on its own.
            view(m, 21);
        },
        [&](VrxModel& m) { // the only one, among the atoms of a group
            auto* fragment = Add(m, std::make_unique<VrxFragment>(100));
            auto* group = Add(*fragment, std::make_unique<VrxGroup>(101));
            atom(*group, 102);
            view(*group, 31);
            atom(*group, 103);
        },
    };
    const double expected[] = {11, 21, 31};
    for (std::size_t k = 0; k < layouts.size(); ++k) {
        VrxDocument document;
        auto* element = Add(document, std::make_unique<VrxModel>(1));
        layouts[k](*element);
        // The search function and the conversion are checked against the same expectation, since
        // both have to agree on which view is the first. The pointer leads into the document,
        // which the conversion by reference leaves in place, so it can still be read afterwards.
        const VrxView* first = FindFirstVrxView(element);
        ASSERT_NE(first, nullptr) << k;
        ViewableModel model;
        ASSERT_EQ(ConvertVrxToModel(document, model), 1) << k;
        const auto* stored = dynamic_cast<const StoredView*>(model.GetViewDataRecord());
        ASSERT_NE(stored, nullptr) << k;
        EXPECT_EQ(first->viewScaleFactor, expected[k]) << k;
        EXPECT_EQ(stored->scale, expected[k]) << k;
        // Both atoms must arrive, also in the last layout, where the view stands between them in
        // the same group.
        EXPECT_EQ(model.GetNumAtoms(), 2) << k;
    }
}

// Spectra join the model's table in document order, a second one of a name is not taken, the active one
// is current; written back they come in table order with the current one active.
TEST_F(ModelConversion, SpectraTravelWithTheModel) {
    const std::string body =
        "<model id=\"1\"><view id=\"2\"/><fragment id=\"3\"><atom id=\"4\" symbol=\"C\"/></fragment>"
        "<spectrum id=\"5\" spectrumName=\"IR\" spectrumData=\"400 0.1 800 0.5\"/>"
        "<spectrum id=\"6\" spectrumName=\"NMR &lt;1H&gt;\" spectrumActive=\"true\" spectrumData=\"7.2 1\"/>"
        "<spectrum id=\"7\" spectrumName=\"IR\" spectrumData=\"ignored\"/></model>";
    ViewableModel model;
    ASSERT_EQ(Load(Doc(body), model), 1);
    const SpectrumTable& spectra = model.GetSpectra();
    // Three elements but two entries: the second "IR" is turned away and the first keeps its data,
    // as the next check shows.
    ASSERT_EQ(spectra.Entries().size(), 2u);
    EXPECT_EQ(spectra.Entries()[0].data, "400 0.1 800 0.5");
    EXPECT_EQ(spectra.Entries()[1].name, "NMR <1H>");
    EXPECT_EQ(spectra.GetCurrent(), "NMR <1H>");
    const std::string text = Save(model);
    const std::size_t ir = text.find("spectrumName=\"IR\""),
                      nmr = text.find("spectrumName=\"NMR &lt;1H&gt;\"");
    ASSERT_NE(ir, std::string::npos) << text;
    ASSERT_NE(nmr, std::string::npos) << text;
    EXPECT_LT(ir, nmr);
    // The first mark in the whole text must also be the first one after the NMR name. A mark on
    // the IR spectrum would come earlier and make the two positions differ. The reading below then
    // shows that the current spectrum did arrive.
    EXPECT_EQ(text.find("spectrumActive"), text.find("spectrumActive", nmr))
        << "only the current one is active";
    ViewableModel again;
    ASSERT_EQ(Load(text, again), 1);
    EXPECT_EQ(again.GetSpectra().Entries().size(), 2u);
    EXPECT_EQ(again.GetSpectra().GetCurrent(), "NMR <1H>");
}

// A calculation keeps its partial charges (at the model's atom order) and MOPAC keywords both ways; what
// needs the surfaces this build lacks (a wave function, orbitals, a Connolly mesh) is left out and named.
// Without the surfaces module's sets, a model keeps no surfaces, orbitals or grids: each is named as left
// out; the wave function is the result's own and travels.
TEST_F(ModelConversion, CalculationChargesAndKeywordsTravelAndTheRestIsNamed) {
    // The calculation lists its atoms as 5, 4 while the model has 4 before 5, so the charges have
    // to change places. The orbitals and the Connolly surface are there to be refused, as this
    // fixture installs no surface services.
    const std::string body =
        "<model id=\"1\"><view id=\"2\"/><fragment id=\"3\"><atom id=\"4\" symbol=\"C\"/>"
        "<atom id=\"5\" symbol=\"O\" cartCoords=\"1.2 0 0\"/></fragment>"
        "<electronicStructureCalculation id=\"10\" calcName=\"PM3\" calcAtoms=\"2 5 4\" "
        "calcPartialCharges=\"2 -0.4 0.4\" "
        "calcMOPACKeywords=\"PM3 1SCF\" calcWaveFunction=\"11\"><waveFunction id=\"11\" wfNumOrbitals=\"2\"/>"
        "<molecularOrbital id=\"12\" molOrbitalIndex=\"0\"/><molecularOrbital id=\"13\" "
        "molOrbitalIndex=\"1\"/>"
        "</electronicStructureCalculation><molecularSurface id=\"14\" "
        "molSurfType=\"ConnollyMolecularSurface\"/></model>";
    ViewableModel model;
    VrxConversionReport report;
    ASSERT_EQ(Load(Doc(body), model, &report), 1);
    ASSERT_EQ(model.GetCalculationResults().Count(), 1u);
    const ESCalcResults& results = *model.GetCalculationResults().At(0);
    const NamedProperty* charges = results.Find("Partial Charges");
    ASSERT_NE(charges, nullptr);
    double first = 0, second = 0;
    ASSERT_EQ(charges->GetElement(&first, 0, 8), 0);
    ASSERT_EQ(charges->GetElement(&second, 1, 8), 0);
    // The list "2 5 4" pairs with "2 -0.4 0.4": atom 5 has -0.4 and atom 4 has 0.4. Atom 4 comes
    // first in the model, so element 0 is 0.4.
    EXPECT_EQ(first, 0.4) << "the carbon, first in the model";
    EXPECT_EQ(second, -0.4);
    ASSERT_NE(results.Find("MOPACKeywords"), nullptr);
    EXPECT_EQ(results.Find("MOPACKeywords")->data, "PM3 1SCF");
    std::vector<std::string> dropped = report.dropped;
    // Sorts a copy, so the test does not depend on which part of the document is reported first.
    // "the 2" sorts before "the C" because digits come before letters.
    std::sort(dropped.begin(), dropped.end());
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_EQ(dropped[0], "the 2 orbitals of the calculation \"PM3\" (this model keeps no orbital surfaces)");
    EXPECT_EQ(dropped[1], "the Connolly surface (this model keeps no surfaces)");
    ASSERT_NE(results.waveFunction, nullptr);
    EXPECT_EQ(results.waveFunction->numOrbitals, 2);
    // The wave function element gives no atomic numbers. They are filled in, one for each of the
    // two atoms.
    EXPECT_EQ(results.waveFunction->atomicNumbers.size(), 2u);
    const std::string text = Save(model);
    // The charges are written in model order, with the count in front and a blank after each
    // number.
    EXPECT_NE(text.find("calcPartialCharges=\"2 0.4 -0.4 \""), std::string::npos) << text;
    EXPECT_NE(text.find("calcMOPACKeywords=\"PM3 1SCF\""), std::string::npos);
    EXPECT_NE(text.find("wfNumOrbitals=\"2\""), std::string::npos);
    EXPECT_EQ(text.find("molecularSurface"), std::string::npos);
}

// The background picture travels as its file's bytes; reading it back goes through a file of its own in
// the temporary folder, made under a fresh name and gone afterwards.
TEST_F(ModelConversion, TheBackgroundPictureTravelsAsItsFileBytes) {
    std::vector<std::u16string> paths;
    std::vector<std::string> contents;
    // Stands in for the picture decoder. It notes the path it is given and reads the file at once,
    // because the file is gone by the time the checks run.
    BackgroundPicture::SetLoader([&](std::u16string_view path) -> std::shared_ptr<const void> {
        paths.emplace_back(path);
        compat::fs::File file;
        if (compat::fs::OpenFile(path, compat::fs::Access::Read, compat::fs::Disposition::OpenExisting,
                                 file) != 0)
            return nullptr;
        // 64 bytes are more than the 16-byte picture needs. The string is cut to the number
        // actually read, so a file with extra bytes would be noticed in the comparison.
        std::string bytes(64, '\0');
        std::size_t got = 0;
        file.Read(bytes.data(), bytes.size(), got);
        contents.push_back(bytes.substr(0, got));
        // The result only has to be non-null to count as a picture; nothing here looks at what it
        // points to.
        return std::make_shared<int>(1);
    });
    // Eight bytes of PNG signature and eight of text. The signature holds a byte above 127, line
    // ends and a control character, so the bytes survive only if the document encodes them instead
    // of writing them as plain characters.
    const std::string picture("\x89PNG\r\n\x1a\n picture", 16);
    ViewableModel first;
    ASSERT_EQ(Load(kWater, first), 1);
    ASSERT_TRUE(first.GetDisplaySettings().backgroundPicture.LoadBytes(picture));
    const std::string text = Save(first);
    ViewableModel second;
    ASSERT_EQ(Load(text, second), 1);
    EXPECT_TRUE(paths.empty()) << "decoded only when drawn";
    // The first request for the image is what calls the loader, once for each model, which
    // accounts for the two paths checked below.
    for (const ViewableModel* model : {&first, &second})
        EXPECT_TRUE(model->GetDisplaySettings().backgroundPicture.GetImage());
    // The loader refers to the two local vectors, so it is taken out before they go out of scope.
    BackgroundPicture::SetLoader(nullptr);
    ASSERT_EQ(paths.size(), 2u);
    EXPECT_NE(paths[0], paths[1]) << "a fresh file for every picture";
    // Each path must lie in the temporary folder, and opening it must fail by now, since the file
    // is needed only while the picture is loaded.
    for (const std::u16string& path : paths) {
        EXPECT_EQ(path.rfind(compat::fs::TempFolder(), 0), 0u);
        compat::fs::File gone;
        EXPECT_NE(
            compat::fs::OpenFile(path, compat::fs::Access::Read, compat::fs::Disposition::OpenExisting, gone),
            0);
    }
    EXPECT_EQ(contents, (std::vector<std::string>{picture, picture}));
    EXPECT_EQ(second.GetDisplaySettings().backgroundPicture.FileBytes(), picture);
}

// Documents before version 11.0 carry no formal charges: they come from the partial charges; and of the
// sub-model groups of one molecule only the first stays shown.
TEST_F(ModelConversion, OlderVersionsAndSubModels) {
    // The same atom is read under both versions, with charge 1 and formal charge -2. At 10.0 the
    // attribute is ignored and the result is 1; at 11.0 it is taken and the result is -2.
    for (const char* version : {"10.0", "11.0"}) {
        SCOPED_TRACE(version);
        ViewableModel model;
        const std::string text =
            std::string("<VrxML version=\"") + version +
            "\"><model id=\"1\"><atom id=\"2\" symbol=\"N\" charge=\"1\" formalCharge=\"-2\"/>"
            "</model></VrxML>";
        ASSERT_EQ(Load(text, model), 1);
        ASSERT_EQ(model.GetNumAtoms(), 1);
        EXPECT_EQ(model.GetAtom(0)->GetFormalCharge(), std::string(version) == "10.0" ? 1 : -2);
    }
    ViewableModel model;
    // The bonds 4-6 and 6-8 tie the three sub-model groups into one molecule, the condition under
    // which only the first of them stays visible.
    ASSERT_EQ(Load(Doc("<model id=\"1\"><fragment id=\"2\">"
                       "<group id=\"3\" groupName=\"M\" groupID=\"1\" isSubModel=\"yes\"><atom id=\"4\" "
                       "symbol=\"C\"/></group>"
                       "<group id=\"5\" groupName=\"M\" groupID=\"2\" isSubModel=\"yes\"><atom id=\"6\" "
                       "symbol=\"C\"/></group>"
                       "<group id=\"7\" groupName=\"M\" groupID=\"3\" isSubModel=\"yes\"><atom id=\"8\" "
                       "symbol=\"C\"/></group>"
                       "<bond id=\"9\" bondAtom1=\"4\" bondAtom2=\"6\"/><bond id=\"10\" bondAtom1=\"6\" "
                       "bondAtom2=\"8\"/>"
                       "</fragment></model>"),
                   model),
              1);
    ASSERT_EQ(model.GetNumAtoms(), 3);
    std::vector<int> shown;
    // Looks at each group's own display properties, so the state of a parent cannot hide what was
    // set on the group itself.
    for (Atom* atom : model.GetAtoms())
        shown.push_back(atom->GetParent()->GetOwnDisplayProperties().visibility !=
                        ModelDisplayProperties::kHidden);
    EXPECT_EQ(shown, (std::vector<int>{1, 0, 0}));
}

// The orbital list, grids and surfaces of a result as the surfaces module keeps them.
struct RecordingSurfaces : ESCalcSurfaces {
    // Keeps settings and mesh exactly as given. It says it has data and one mesh even while the
    // mesh is empty, so a caller has to look at the mesh itself.
    struct Surface : DrawnSurface {
        bool GetSettings(SurfaceSettings& out) const override {
            out = settings;
            return true;
        }
        void StoreSettings(const SurfaceSettings& in) override { settings = in; }
        bool HasData() const override { return true; }
        // Empties the mesh and hands it out to be filled in place. The surface remains the owner.
        SurfaceMesh* ResetForStoredMesh() override {
            mesh.Clear();
            return &mesh;
        }
        std::size_t CountMeshes() const override { return 1; }
        const SurfaceMesh* GetMesh(std::size_t) const override { return &mesh; }
        SurfaceSettings settings;
        SurfaceMesh mesh;
    };
    struct Entry {
        std::string label;
        std::int32_t type = 0;
        double energy = 0;
    };
    // The kind is used directly as an index into the four surfaces, so it must lie between 0 and
    // 3.
    DrawnSurface* Get(std::int32_t kind) override { return &surfaces[static_cast<std::size_t>(kind)]; }
    std::int32_t CountOrbitals() const override { return static_cast<std::int32_t>(entries.size()); }
    // Drops the earlier entries and makes count blank ones. It has to come before the entries are
    // set, because at() throws for an index beyond the list.
    void ResetOrbitals(std::int32_t count) override {
        entries.assign(static_cast<std::size_t>(count), Entry());
    }
    void SetOrbitalEntry(std::int32_t i, const std::string& label, std::int32_t type,
                         double energy) override {
        entries.at(static_cast<std::size_t>(i)) = {label, type, energy};
    }
    bool GetOrbitalEntry(std::int32_t i, std::string& label, std::int32_t& type,
                         double& energy) const override {
        // An index outside the list gives false and leaves the output arguments as they were.
        if (i < 0 || i >= CountOrbitals()) return false;
        const Entry& e = entries[static_cast<std::size_t>(i)];
        label = e.label, type = e.type, energy = e.energy;
        return true;
    }
    // Records the index without comparing it with the list, so the test sees exactly what the
    // conversion chose, including a wrong choice.
    bool SelectOrbital(std::int32_t index, bool) override {
        selected = index;
        return true;
    }
    std::int32_t GetSelectedOrbital() const override { return selected; }
    std::int32_t GetMappedOrbital() const override { return mapped; }
    void SetMappedOrbital(std::int32_t index) override { mapped = index; }
    // Grids are kept by kind and orbital together, and a second one for the same pair replaces the
    // first.
    bool LoadGrid(std::int32_t kind, std::int32_t orbital, const SurfaceGridValues& grid) override {
        grids[{kind, orbital}] = grid;
        return true;
    }
    bool GetGrid(std::int32_t kind, std::int32_t orbital, SurfaceGridValues& grid) const override {
        auto it = grids.find({kind, orbital});
        if (it == grids.end()) return false;
        grid = it->second;
        return true;
    }
    Surface surfaces[4];
    std::vector<Entry> entries;
    std::int32_t selected = -1;
    std::int32_t mapped = 0;
    std::map<std::pair<std::int32_t, std::int32_t>, SurfaceGridValues> grids;
};

// Adds the surface services to the base fixture. Calculation results get the recording set above,
// while the model's own surfaces are those that the installed services provide.
class SurfaceConversion : public ModelConversion {
protected:
    void SetUp() override {
        ModelConversion::SetUp();
        InstallSurfaceServices();
        SetESCalcSurfacesFactory([](ESCalcResults&) -> std::unique_ptr<ESCalcSurfaces> {
            return std::make_unique<RecordingSurfaces>();
        });
    }
    void TearDown() override {
        // Both factories are cleared before the base class finishes. Tests of the plain fixture
        // expect a model that keeps no surfaces, and would fail if a factory stayed installed.
        SetESCalcSurfacesFactory(nullptr);
        SetModelSurfaceSetFactory(nullptr);
        ModelConversion::TearDown();
    }
};

// The model's Connolly surface with its mesh and settings, the solvent-accessible surface computed again,
// a calculation's wave function, checkpoint text, orbitals (the current one chosen by the default rule) and
// density and potential grids: read, written, and read and written again to the same document.
TEST_F(SurfaceConversion, SurfacesMeshesGridsAndWaveFunctionsTravel) {
    // The grid has 2 x 1 x 1 points, hence two values, and the leading 2 in the data is their
    // count. The same text serves the orbital, the density and the potential.
    const std::string grid =
        "gridDatXDim=\"2\" gridDatYDim=\"1\" gridDatZDim=\"1\" gridDatXSize=\"1.5\" "
        "gridDatYSize=\"1\" gridDatZSize=\"1\" gridDatOrigin=\"-1 -2 -3\" gridDatData=\"2 0.1 0.2\"";
    // Line ends are written as character references because an XML parser turns a plain line break
    // inside an attribute into a space, which would join the checkpoint's lines.
    const std::string checkpoint =
        "title&#10;        SP        RHF        STO-3G&#10;"
        "Number of atoms                            I                2&#10;"
        "Alpha Orbital Energies                     R   N=           2&#10; -0.5 0.25&#10;";
    const std::string body =
        "<model id=\"1\"><view id=\"2\"/><fragment id=\"3\"><atom id=\"4\" symbol=\"C\"/>"
        "<atom id=\"5\" symbol=\"O\" cartCoords=\"1.2 0 0\"/></fragment>"
        "<molecularSurface id=\"20\" molSurfType=\"ConnollyMolecularSurface\" surfIsVisible=\"yes\" "
        "surfGridResolution=\"40\" surfDisplayMode=\"Translucent\" surfColor=\"0xff00ff00\" "
        "surfColorMapMode=\"AtomColors\" "
        "surfAlphaBlending=\"0.5\" surfSpecular=\"0.25\" molSurfProbeRadius=\"1.2\" surfData=\"21\">"
        "<surfaceData id=\"21\" surfDatVertexList=\"9 0 0 0 1 0 0 0 1 0\" surfDatNormalList=\"9 0 0 1 0 0 1 "
        "0 0 1\" "
        "surfDatTriangleList=\"3 0 1 2\" surfDatVertexColorList=\"3 0xff0000ff 0xff00ff00 0x80ff0000\" "
        "surfDatVertexExclusionList=\"1 2\"/></molecularSurface>"
        "<molecularSurface id=\"22\" molSurfType=\"SolventAccessibleSurface\" surfIsVisible=\"yes\" "
        "molSurfProbeRadius=\"1.6\"/>"
        "<electronicStructureCalculation id=\"30\" calcName=\"PM3\" calcAtoms=\"2 5 4\" "
        "calcCurrentOrbital=\"9\" "
        "calcOrbitalEnergyUnits=\"Hartrees\" calcWaveFunction=\"31\" calcGaussianCheckpointData=\"" +
        checkpoint +
        "\">"
        "<waveFunction id=\"31\" wfIsSemiEmpirical=\"yes\" wfNumOrbitals=\"2\" wfNumElectrons=\"2\" "
        "wfNumAlphaElectrons=\"1\" "
        "wfAlphaOccupation=\"2 2 0\" wfBetaOccupation=\"2 0 0\" wfAlphaEigenvectors=\"2 2 1 0 0 1\" "
        "wfAlphaEigenvalues=\"2 -0.5 0.25\" wfPrincipleZetaExponents=\"6 1.5 1.2 0 2 1.8 0\" "
        "wfHOMOIndex=\"1\" "
        "wfLUMOIndex=\"2\"/>"
        "<molecularOrbital id=\"32\" molOrbitalIndex=\"0\" molOrbitalType=\"Orbital\" "
        "molOrbitalName=\"HOMO-1\" "
        "molOrbitalEnergy=\"-1\"/>"
        "<molecularOrbital id=\"33\" molOrbitalIndex=\"1\" molOrbitalType=\"HOMOrbital\" "
        "molOrbitalName=\"HOMO\" "
        "molOrbitalEnergy=\"-0.5\" surfIsocontour=\"0.02\" surfGridData=\"34\" "
        "molOrbitalPositiveAmplitudeColor=\"0xff0000ff\" "
        "molOrbitalNegativeAmplitudeColor=\"0xffff0000\"><gridData id=\"34\" " +
        grid +
        "/></molecularOrbital>"
        "<molecularOrbital id=\"35\" molOrbitalIndex=\"2\" molOrbitalType=\"LUMOrbital\" "
        "molOrbitalName=\"LUMO\" "
        "molOrbitalEnergy=\"0.25\"/><molecularOrbital id=\"36\" molOrbitalIndex=\"7\" "
        "molOrbitalName=\"stray\"/>"
        "<chargeDensity id=\"40\" chargeDensityMappedOrbital=\"1\" surfIsocontour=\"0.05\" "
        "surfGridData=\"41\">"
        "<gridData id=\"41\" " +
        grid +
        "/></chargeDensity>"
        "<electrostaticPotential id=\"42\" electPotPositiveColor=\"0xff0000ff\" "
        "electPotNegativeColor=\"0xffff0000\" "
        "surfGridData=\"43\"><gridData id=\"43\" " +
        grid +
        "/></electrostaticPotential>"
        "</electronicStructureCalculation></model>";
    ViewableModel model;
    VrxConversionReport report;
    ASSERT_EQ(Load(Doc(body), model, &report), 1);
    EXPECT_TRUE(report.dropped.empty()) << report.dropped.front();

    ModelSurfaces* surfaces = GetModelSurfaces(model);
    ASSERT_NE(surfaces, nullptr);
    const ConnollySurface& connolly = surfaces->GetConnollySurface();
    EXPECT_TRUE(connolly.IsShown()) << "visible, and its mesh counts as computed";
    EXPECT_EQ(connolly.GetResolution(), 40);
    EXPECT_EQ(connolly.GetDisplayMode(), IVeranthSurface::kTranslucent);
    EXPECT_EQ(connolly.GetColor(false), RGBColorRef(0, 255, 0));
    EXPECT_EQ(connolly.GetProbeRadius(), 1.2);
    EXPECT_EQ(connolly.GetSpecular(), 0.25);
    const SurfaceMesh& mesh = connolly.GetSurfaceMesh();
    ASSERT_EQ(mesh.vertices.size(), 3u);
    EXPECT_EQ(mesh.vertices[1].x, 1);
    EXPECT_EQ(mesh.indices, (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_TRUE(mesh.vertexColorsInUse) << "coloured by atoms: the vertices keep their own colours";
    ASSERT_EQ(mesh.vertexColors.size(), 3u);
    // The colour text runs alpha, blue, green, red from the left: 0x80ff0000 has alpha 128 and
    // full blue, which gives 0, 0, 1 and 128/255.
    EXPECT_EQ(mesh.vertexColors[2], (ColorRGBAf{0, 0, 1, 128 / 255.0f}));
    // The list "1 2" is a count of one followed by vertex index 2, not two vertices.
    EXPECT_EQ(mesh.excludedVertices, (std::set<std::int32_t>{2}));
    const SolventAccessSurface& solvent = surfaces->GetSolventSurface();
    EXPECT_EQ(solvent.recomputeRequests, 1) << "without a mesh it is computed again";
    EXPECT_FALSE(solvent.IsGeometryValid());
    EXPECT_EQ(solvent.GetProbeRadius(), 1.6);

    ASSERT_EQ(model.GetCalculationResults().Count(), 1u);
    ESCalcResults& results = *model.GetCalculationResults().At(0);
    EXPECT_EQ(results.sourceKind, ESCalcResults::kSourceCheckpoint);
    EXPECT_TRUE(results.checkpointStore.HasData());
    ASSERT_NE(results.waveFunction, nullptr);
    const WaveFunction& wave = *results.waveFunction;
    EXPECT_EQ(wave.numOrbitals, 2);
    // Not given in the document: two electrons in all less one alpha electron leave one beta
    // electron.
    EXPECT_EQ(wave.numBetaElectrons, 1);
    EXPECT_EQ(wave.alphaEigenvectors.values, (std::vector<double>{1, 0, 0, 1}));
    // Six numbers follow the count, three for each atom, so there are two entries.
    EXPECT_EQ(wave.zetaExponents.size(), 2u);
    EXPECT_EQ(wave.atomicNumbers.size(), 2u);
    EXPECT_EQ(results.energyUnits, 1);
    auto& set = static_cast<RecordingSurfaces&>(results.GetSurfaces());
    // The list is sized by the four orbital elements, not by the highest index. Indices 0 to 2
    // fill their entries; 7 lies outside and is passed over without a report, which leaves the
    // fourth entry blank.
    ASSERT_EQ(set.entries.size(), 4u) << "one entry per orbital element; index 7 fills none";
    EXPECT_EQ(set.entries[1].label, "HOMO");
    EXPECT_EQ(set.entries[2].type, 2);
    EXPECT_EQ(set.selected, 1)
        << "current orbital 9 lies outside the list: the HOMO, whose grid holds values";
    EXPECT_EQ(set.mapped, 1);
    // The key's integer types are spelled out because the map is keyed by a pair of 32-bit
    // integers, while kOrbital is a constant of ESCalcResults.
    const auto homoGrid =
        set.grids.find(std::make_pair(std::int32_t{ESCalcResults::kOrbital}, std::int32_t{1}));
    ASSERT_NE(homoGrid, set.grids.end());
    EXPECT_EQ(homoGrid->second.values, (std::vector<double>{0.1, 0.2}));
    EXPECT_EQ(homoGrid->second.origin.z, -3);
    EXPECT_EQ(homoGrid->second.points[0], 2);
    EXPECT_EQ(set.surfaces[ESCalcResults::kChargeDensity].settings.contour, 0.05);
    // The second colour is the negative one: 0xffff0000 has its full byte in the blue place, which
    // gives 0, 0, 255.
    EXPECT_EQ(set.surfaces[ESCalcResults::kPotential].settings.secondColor, RGBColorRef(0, 0, 255));

    const std::string text = Save(model);
    EXPECT_NE(text.find("molSurfType=\"ConnollyMolecularSurface\""), std::string::npos) << text;
    EXPECT_NE(text.find("surfDatVertexColorList=\"3 0xff0000ff 0xff00ff00 0x80ff0000 \""), std::string::npos)
        << text;
    EXPECT_EQ(text.find("wfBetaOccupation"), std::string::npos) << "no beta occupation above 0";
    EXPECT_EQ(text.find("calcPartialCharges"), std::string::npos) << "the result has no partial charges";
    // The ampersand is itself escaped, so after parsing the attribute still holds the characters
    // "&#010;" and the reader has to turn them into a line end. The repeated save below would
    // differ if it did not.
    EXPECT_NE(text.find("calcGaussianCheckpointData=\"title&amp;#010;"), std::string::npos) << text;
    ViewableModel again;
    ASSERT_EQ(Load(text, again, &report), 1);
    EXPECT_EQ(Save(again), text);
}

// A mesh whose triangle names a vertex it does not have is left out and named (the model's stored form
// could not be read back with it); the surface keeps its settings.
TEST_F(SurfaceConversion, AMeshNamingMissingVerticesIsLeftOut) {
    // Nine coordinates make three vertices, so valid indices are 0 to 2 and the 5 in the triangle
    // list points past the end.
    ViewableModel model;
    VrxConversionReport report;
    ASSERT_EQ(Load(Doc("<model id=\"1\"><view id=\"2\"/><atom id=\"3\" symbol=\"C\"/>"
                       "<molecularSurface id=\"4\" molSurfType=\"ConnollyMolecularSurface\" "
                       "surfGridResolution=\"40\" "
                       "surfData=\"5\"><surfaceData id=\"5\" surfDatVertexList=\"9 0 0 0 1 0 0 0 1 0\" "
                       "surfDatTriangleList=\"3 0 1 5\"/></molecularSurface></model>"),
                   model, &report),
              1);
    ASSERT_EQ(report.dropped.size(), 1u);
    EXPECT_EQ(report.dropped[0],
              "the mesh of the Connolly surface (a triangle names a vertex the mesh does not have)");
    const ConnollySurface& connolly = GetModelSurfaces(model)->GetConnollySurface();
    // The mesh is left out as a whole. Keeping its good vertices would leave a surface that looks
    // as if it had geometry but has no valid triangles.
    EXPECT_TRUE(connolly.GetSurfaceMesh().vertices.empty());
    EXPECT_EQ(connolly.GetResolution(), 40);
}

} // namespace
