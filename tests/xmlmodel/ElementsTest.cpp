// The element classes: what each writes at its defaults and under its conditions, what it reads, what a copy
// keeps, which attributes it keeps raw, its visitor operation and its child links.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "VrxTestSupport.h"
#include "exchange/base/PLXDataSink.h"
#include "xmlmodel/VrxAttributeNames.h"

using namespace vrxtest;

namespace {

// The attributes an element writes, with line feeds.
std::string Attributes(const PLXObject& element) {
    // Line feeds keep the expected texts below short; the scope ends with the function, so callers
    // keep the default line end.
    VrxMLLineEndScope lf("\n");
    return AttributesOf(element);
}

// The element of `tag` after reading the start tag `<name attributes/>`.
template <class T> std::unique_ptr<T> ReadElement(const std::string& attributes) {
    // The name is looked up from the class's own tag, so a test names only the type and the
    // attributes.
    const std::string name = VrxElementName(T::kTag);
    std::unique_ptr<VrxObject> root = Read("<" + name + " " + attributes + "/>");
    // Reading failed or found no known element; the caller gets null in either case.
    if (!root) return nullptr;
    if (auto* element = dynamic_cast<T*>(root.get())) {
        // Ownership moves only after the cast has succeeded. If the element is of another kind,
        // root still owns it and frees it on return.
        root.release();
        return std::unique_ptr<T>(element);
    }
    return nullptr;
}

// Counts matches of a piece of text, not whole names, so a common prefix counts a whole family of
// attributes. The search goes on one character after each match, so overlapping matches count too.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t pos = text.find(part); pos != std::string::npos; pos = text.find(part, pos + 1))
        ++n;
    return n;
}

} // namespace

TEST(VrxElements, DefaultsWriteOnlyWhatIsAlwaysWritten) {
    // Each expected text is complete, so an attribute that is missing, added or moved fails the
    // case. The ID is not part of it: the atom with ID 1 in the next test gives the same line as
    // ID 0 here.
    struct Case {
        std::uint16_t tag;
        const char* attributes;
    } cases[] = {
        {VrxTag::VrxML, " version=\"11.0\"\n"},
        {VrxTag::atom, " cartCoords=\"0 0 0\"\n"},
        {VrxTag::group, ""},
        {VrxTag::fragment, ""},
        {VrxTag::bond, " bondAtom1=\"0\"\n bondAtom2=\"0\"\n bondOrderType=\"0\"\n bondOrder=\"0\"\n"},
        {VrxTag::attachmentCoordinates, " attAngle=\"0\"\n attAngleType=\"0\"\n"},
        {VrxTag::measurementsTable, ""},
        {VrxTag::spectrum, " spectrumName=\"\" spectrumData=\"\""},
        {VrxTag::electronicStructureCalculation, " calcName=\"\"\n"},
        {VrxTag::spinDensity,
         " surfIsVisible=\"no\"\n surfGridResolution=\"0\"\n surfDisplayMode=\"Hidden\"\n "
         "surfColor=\"0xff000000\"\n"
         " surfColorMapMode=\"SurfaceColor\"\n surfAlphaBlending=\"-1\"\n surfSpecular=\"-1\"\n"},
        {VrxTag::view,
         " viewScaleFactor=\"0\"\n viewWidthPixels=\"0\"\n viewHeightPixels=\"0\"\n"
         " viewTransform=\" 1 0 0 0 0 1 0 0 0 0 1 0 0 0 0 1\"\n fieldOfView=\"0\"\n stereoMode=\"Disabled\"\n"
         " viewFocusCenter=\"0 0 0\"\n viewOffset=\"0 0 0\"\n"},
    };
    // The elements come from the same function that makes objects by tag, so the defaults checked
    // are those a reader starts from.
    for (const Case& c : cases)
        EXPECT_EQ(Attributes(*VrxCreateStandardObject(c.tag, 0)), c.attributes) << c.tag;
}

TEST(VrxElements, DisplayPairsFollowTheirElementsRules) {
    VrxAtom atom(1);
    // An atom writes a colour or size together with its default, and only when the two differ. An
    // equal pair gives nothing at all, even when it is not zero.
    atom.objectColor = atom.defaultColor = Color(0xff336699);
    atom.objectAtomSize = atom.objectAtomDefaultSize = 30;
    EXPECT_EQ(Attributes(atom), " cartCoords=\"0 0 0\"\n"); // equal pairs: neither
    atom.defaultColor = Color(0x00336699);                  // the fourth byte is not compared
    // 0xff336699 and 0x00336699 agree in their lower three bytes, so they count as equal and
    // neither is written.
    EXPECT_EQ(Count(Attributes(atom), "Color="), 0u);
    // Once a pair differs, both values are written even if one is 0; otherwise a reader could not
    // tell black or size 0 from an absent value.
    atom.objectColor = Color(0); // differing pairs: both, black included
    atom.objectAtomSize = 0;
    EXPECT_EQ(Attributes(atom), " objectColor=\"0\"\n defaultColor=\"0x336699\"\n objectAtomSize=\"0\"\n"
                                " objectAtomDefaultSize=\"30\"\n cartCoords=\"0 0 0\"\n");

    // Other elements do not compare the two values. Each is written by itself when it is not black
    // or not 0, so an equal pair appears twice.
    VrxGroup group(2);
    group.objectColor = group.defaultColor = Color(0xff336699); // elsewhere each when not black
    group.objectAtomSize = group.objectAtomDefaultSize = 5;
    EXPECT_EQ(Attributes(group), " objectColor=\"0xff336699\"\n defaultColor=\"0xff336699\"\n"
                                 " objectAtomSize=\"5\"\n objectAtomDefaultSize=\"5\"\n");

    VrxBond bond(3);
    // A bond mixes the two rules: its bond sizes go as a pair like an atom's, while its atom sizes
    // are written one by one.
    bond.objectBondSize = bond.objectBondDefaultSize = 7;
    EXPECT_EQ(Count(Attributes(bond), "BondSize"), 0u);
    bond.objectBondSize = 0; // differing sizes: both, the 0 included
    EXPECT_NE(Attributes(bond).find(" objectBondSize=\"0\"\n objectBondDefaultSize=\"7\"\n"),
              std::string::npos);
    bond.objectAtomSize = 4; // a bond writes its atom sizes each when not 0
    EXPECT_NE(Attributes(bond).find(" objectAtomSize=\"4\"\n"), std::string::npos);
    // Only the atom size was set, so its default, still 0, stays out.
    EXPECT_EQ(Count(Attributes(bond), "objectAtomDefaultSize"), 0u);

    VrxModel model(4);
    // "Hide" for the labels is the value 0 and is written, while the display mode -2, which also
    // reads from "Hide", is left out.
    model.showGroupLabels = 0;
    model.objectDisplayMode = -2; // "Hide" is never written
    const std::string text = Attributes(model);
    // A prefix check: showGroupLabels stands first and colorByMode follows directly, with nothing
    // between them.
    EXPECT_EQ(text.rfind(" showGroupLabels=\"Hide\"\n colorByMode=", 0), 0u);
}

TEST(VrxElements, ConditionalAttributesAppearOnlyWithTheirCondition) {
    // Each case builds the element twice, once with its condition met and once without, and counts
    // the attribute in both texts.
    struct Case {
        const char* what;
        std::function<std::unique_ptr<PLXObject>(bool)> make;
        // May be a prefix shared by several attributes, such as " colorByAtomProp" with its five.
        // The leading blank keeps it from matching the end of a longer name.
        const char* attribute;
        std::size_t whenTrue, whenFalse;
    } cases[] = {
        {"colour-by-property attributes of a model",
         [](bool on) {
             auto m = std::make_unique<VrxModel>(1);
             // The colour mode alone switches all five attributes on; their values stay at the
             // defaults and still appear.
             m->colorByMode = on ? kVrxColorByAtomProp : 2;
             return m;
         },
         " colorByAtomProp", 5, 0},
        {"colour-by-property attributes of a surface",
         [](bool on) {
             auto s = std::make_unique<VrxMolecularSurface>(1);
             // The surface has the same five attributes but tests its own colour map mode, where
             // any mode other than the atom property one, here 7, leaves them out.
             s->surfColorMapMode = on ? kVrxAtomPropertyColors : 7;
             return s;
         },
         " colorByAtomProp", 5, 0},
        {"isovalue with a grid",
         [](bool on) {
             auto s = std::make_unique<VrxChargeDensity>(1);
             // Set in both cases, so the value is not what decides: the attribute needs a grid ID
             // that is not 0. No child with ID 9 exists, so the link itself is not looked up.
             s->surfIsocontour = 0.5;
             if (on) s->surfGridData = 9;
             return s;
         },
         " surfIsocontour=\"0.5\"", 1, 0},
        {"current orbital 0 against -1",
         [](bool on) {
             auto c = std::make_unique<VrxElectStructureCalc>(1);
             // Orbital 0 is a real choice and must be written; -1 means that there is none. A test
             // for "not zero" would lose it.
             c->calcCurrentOrbital = on ? 0 : -1;
             return c;
         },
         " calcCurrentOrbital=\"0\"", 1, 0},
        {"energy units",
         [](bool on) {
             auto c = std::make_unique<VrxElectStructureCalc>(1);
             // Here too -1 stands for not given, while 1 has a name in the table and is written as
             // "Hartrees".
             c->calcOrbitalEnergyUnits = on ? 1 : -1;
             return c;
         },
         " calcOrbitalEnergyUnits=\"Hartrees\"", 1, 0},
        {"beta eigenvectors and eigenvalues need beta rows and columns",
         [](bool on) {
             auto w = std::make_unique<VrxWaveFunction>(1);
             // Rows, columns and values. With 0 rows the matrix still has two columns and two
             // values, yet it is left out, and the eigenvalues go with it although their own list
             // is filled.
             w->wfBetaEigenvectors = {on ? 1 : 0, 2, {1, 2}};
             w->wfBetaEigenvalues = {1, 2};
             return w;
         },
         " wfBeta", 2, 0},
        {"an active spectrum",
         [](bool on) {
             auto s = std::make_unique<VrxSpectrum>(1);
             // The flag is written only when true; a reader gets false from its absence.
             s->spectrumActive = on;
             return s;
         },
         " spectrumActive=\"true\"", 1, 0},
        {"a flag that is not blank",
         [](bool on) {
             auto g = std::make_unique<VrxGroup>(1);
             // A blank is the value for no flag, so it is not written as an attribute with a blank
             // in it.
             g->ssFlag = on ? 'E' : ' ';
             return g;
         },
         " ssFlag=\"E\"", 1, 0},
    };
    for (const Case& c : cases) {
        // Both directions are needed: the first shows that the attribute can appear, the second
        // that its condition really holds it back.
        EXPECT_EQ(Count(Attributes(*c.make(true)), c.attribute), c.whenTrue) << c.what;
        EXPECT_EQ(Count(Attributes(*c.make(false)), c.attribute), c.whenFalse) << c.what;
    }
    // A matrix with values but no beta rows is still not written; a matrix without values never is.
    VrxWaveFunction wave(1);
    // The sizes say 3 by 3 but the value list is empty, so there is nothing to write.
    wave.wfDensityMatrix = {3, 3, {}};
    EXPECT_EQ(Count(Attributes(wave), "wfDensityMatrix"), 0u);
}

TEST(VrxElements, AttributesReadAsTheirFormsSay) {
    // The XML parser turns "&amp;#013;" into "&#013;", and the element's own decoding then makes
    // it a CR. That is why the comments below come out as "a\r\nb" with real line breaks.
    auto model = ReadElement<VrxModel>(
        "backgroundPicOffset=\"12 -5\" colorByMode=\"colorByAtomProp\" comments=\"a&amp;#013;&amp;#010;b\" "
        "objectDisplayMode=\"Hide\" showObject=\"show\" backgroundPicAlpha=\"300\" defaultColor=\"ff\"");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->backgroundPicOffsetX, 12);
    // One attribute fills two fields: the first number is the X offset and the second the Y
    // offset, sign included.
    EXPECT_EQ(model->backgroundPicOffsetY, -5);
    EXPECT_EQ(model->colorByMode, 1); // another letter case is not a name of the table
    EXPECT_EQ(model->comments, "a\r\nb");
    // The name reads back as -2 although the writer leaves this value out.
    EXPECT_EQ(model->objectDisplayMode, -2);
    EXPECT_EQ(model->showObject, 2);
    // The field holds one byte, so 300 wraps to 44 and is not limited to 255.
    EXPECT_EQ(model->backgroundPicAlpha, 300 % 256);
    // Colours read as hexadecimal even without "0x": "ff" is 0xff.
    EXPECT_EQ(model->defaultColor, Color(0xff));
    // Set because the element had a colour attribute. The next check shows that another attribute
    // does not set it, so the flag tells a given colour from a default one.
    EXPECT_TRUE(model->colorsGiven);
    EXPECT_FALSE(ReadElement<VrxModel>("macroMol=\"yes\"")->colorsGiven);

    // The word counts in any letter case, and so does a number other than 0, negative ones
    // included.
    for (const char* truth : {"true", "TRUE", "True", "1", "-3"})
        EXPECT_TRUE(ReadElement<VrxSpectrum>(std::string("spectrumActive=\"") + truth + "\"")->spectrumActive)
            << truth;
    // Anything else is false and not an error: other words such as "no", the number 0 and an empty
    // value.
    for (const char* falsity : {"false", "0", "no", ""})
        EXPECT_FALSE(
            ReadElement<VrxSpectrum>(std::string("spectrumActive=\"") + falsity + "\"")->spectrumActive)
            << falsity;
    // An empty value gives the blank that stands for no flag; a longer word keeps only its first
    // character, so "Helix" becomes 'H'.
    EXPECT_EQ(ReadElement<VrxGroup>("ssFlag=\"\"")->ssFlag, ' ');
    EXPECT_EQ(ReadElement<VrxGroup>("ssFlag=\"Helix\"")->ssFlag, 'H');
    EXPECT_EQ(ReadElement<VrxBond>("bondOrder=\"-1\" bondOrderType=\"13\"")->bondOrder, -1);

    // The flag records whether the text named a focus, not whether the focus differs from 0 0 0.
    auto view = ReadElement<VrxView>("viewScaleFactor=\"2\"");
    EXPECT_FALSE(view->focusSet);
    auto focused = ReadElement<VrxView>("viewFocusCenter=\"1 2 3\"");
    EXPECT_TRUE(focused->focusSet);
    // The view wrote its focus even though none was set, so reading that text back turns the flag
    // on. A round trip through the text therefore does not keep a false flag.
    EXPECT_TRUE(ReadElement<VrxView>(Attributes(*view))->focusSet); // a written view always has its focus

    // The first number of such a list is the count. "4 1 2" promises four values and gives two, so
    // the rest are filled with 0, and a count of 0 gives an empty list. A count such as 1000000000
    // is refused instead, as the document tests show.
    auto table = ReadElement<VrxMeasurementsTable>(
        "measureTableAtoms=\"4 1 2\" measureTableActual=\"1 1.5\" measureTableVisible=\"0\"");
    EXPECT_EQ(table->measureTableAtoms, (std::vector<std::uint32_t>{1, 2, 0, 0}));
    EXPECT_EQ(table->measureTableActual, (std::vector<double>{1.5}));
    EXPECT_TRUE(table->measureTableVisible.empty());
    // Entries may be hexadecimal or decimal in the same list, and the leading 2 is the count and
    // not a colour.
    auto data = ReadElement<VrxSurfaceData>("surfDatVertexColorList=\"2 0xff0000ff 0\" flavour=\"x\"");
    EXPECT_EQ(data->surfDatVertexColorList, (std::vector<std::uint32_t>{0xff0000ff, 0}));
    // The attribute was absent, which leaves the list empty just as a count of 0 would.
    EXPECT_TRUE(data->surfDatVertexExclusionList.empty());
    EXPECT_EQ(data->xmlAttributes.list, (std::vector<PLXXMLAttribute>{{"flavour", "x"}}));
}

TEST(VrxElements, TheOrderOfAttributesDoesNotMatter) {
    // Both texts hold the same five attributes in different orders. Only one of them is unknown,
    // because unknown attributes keep the order in which they were read.
    const std::string a = "symbol=\"C\" userNum=\"5\" objectColor=\"0xff\" cartCoords=\"1 2 3\" tint=\"x\"";
    const std::string b = "cartCoords=\"1 2 3\" tint=\"x\" objectColor=\"0xff\" userNum=\"5\" symbol=\"C\"";
    // The elements are compared by what they write, which follows a fixed order of its own.
    EXPECT_EQ(Attributes(*ReadElement<VrxAtom>(a)), Attributes(*ReadElement<VrxAtom>(b)));
}

TEST(VrxElements, ACopyKeepsEveryAttribute) {
    std::unique_ptr<VrxDocument> document = EveryElementDocument();
    // The values a copy used to lose.
    auto* model = dynamic_cast<VrxModel*>(document->FindChildByID(1));
    auto* group = dynamic_cast<VrxGroup*>(model->FindChildByID(3)->FindChildByID(5));
    auto* atom = dynamic_cast<VrxAtom*>(group->FindChildByID(7));
    ASSERT_TRUE(model && group && atom);
    // Switched on by hand, because the default is false and a copy that forgot the flag would
    // otherwise pass.
    model->colorsGiven = true;
    // This pointer owns the copy; modelCopy below only points into it and must not outlive it.
    auto copiedModel = model->Clone();
    auto* modelCopy = dynamic_cast<VrxModel*>(copiedModel.get());
    EXPECT_EQ(modelCopy->comments, model->comments);
    EXPECT_EQ(modelCopy->dihedraldriverdata, "1 2 3 4 120");
    EXPECT_EQ(modelCopy->defaultColor, Color(0xff00ff00));
    EXPECT_TRUE(modelCopy->colorsGiven);
    // The temporary copy lives until the end of the statement, so reading a field through the cast
    // pointer is valid here, but the pointer must not be kept.
    EXPECT_EQ(dynamic_cast<VrxGroup*>(group->Clone().get())->ssFlag, 'H');
    EXPECT_EQ(dynamic_cast<VrxAtom*>(atom->Clone().get())->defaultColor, Color(0xff00ff00));
    auto* view = dynamic_cast<VrxView*>(model->FindChildByID(2));
    // Like colorsGiven, this flag appears in neither written form as such, so comparing the
    // written copies further down would not notice its loss.
    view->focusSet = true;
    EXPECT_TRUE(dynamic_cast<VrxView*>(view->Clone().get())->focusSet);

    // A copy of the whole tree writes the same text and the same binary form.
    std::unique_ptr<PLXObject> copy = document->Clone();
    // Both forms are compared because each covers what the other lacks: the text has the XML-only
    // attributes such as comments, the binary form has numbers without rounding.
    EXPECT_EQ(VrxMLDocumentText(*copy), VrxMLDocumentText(*document));
    PLXStringDataSink a, b;
    document->Write(a);
    copy->Write(b);
    EXPECT_EQ(a.data, b.data);
}

TEST(VrxElements, EachKindKeepsRawExactlyTheAttributesItDoesNotHandle) {
    // For every kind and every attribute id: an id the kind handles changes no raw attribute; any other is
    // kept raw and written back under its name.
    for (const auto& [name, tag] : VrxElementNames()) {
        // The counter is wider than an ID on purpose: a 16-bit one would wrap from 0xFFFF to 0 and
        // the loop would not end.
        for (std::uint32_t id = 1; id <= 0xFFFF; ++id) {
            const std::string attributeName = GetVrxAttributeName(static_cast<std::uint16_t>(id));
            // Only IDs that have a name of the format pass. Other IDs get a made-up name such as
            // "attrib01ab", which does not lead back to an ID, so they are skipped.
            if (GetVrxAttributeID(attributeName) != id) continue;
            // A new element for each ID, so a raw attribute found afterwards can only come from
            // the one value read here.
            std::unique_ptr<PLXObject> element = VrxCreateStandardObject(tag, 1);
            auto* vrx = dynamic_cast<VrxObject*>(element.get());
            // "00" is acceptable to every kind of value: it is a number and also has the even
            // length that hexadecimal values need.
            element->XMLReadAttribute(static_cast<std::uint16_t>(id), "00");
            const bool kept = element->attributes.Find(static_cast<std::uint16_t>(id)) != nullptr;
            // Exactly one of the two must hold. An ID that is both handled and kept raw would be
            // stored twice; one that is neither would be lost.
            EXPECT_NE(kept, vrx->HandlesXMLAttribute(static_cast<std::uint16_t>(id)))
                << name << " " << attributeName;
            if (kept) {
                // The value had no "|x|" mark, so its two characters '0' were stored as they are
                // and come out as the bytes 30 30.
                EXPECT_NE(Attributes(*element).find(" " + attributeName + "=\"|x|3030\"\n"),
                          std::string::npos)
                    << name << " " << attributeName;
            }
        }
    }
}

TEST(VrxElements, RawAttributesWriteUnderTheFormatsNamesAndNeverUnderIdZero) {
    VrxAtom atom(1);
    // An atom has no version of its own, so the value is kept raw. The "|x|" mark is decoded on
    // the way in: 3131 becomes the two characters "11".
    atom.XMLReadAttribute(VrxAttr::version, "|x|3131");
    // ID 0 names no attribute, so the value is discarded and must not appear in the text below.
    atom.XMLReadAttribute(0, "dropped");
    // An ID without a name in the format, with a zero byte in its value, hence the explicit length
    // of 2. It is written under a name made from the ID, in lower-case hexadecimal.
    atom.attributes.Insert({0x01AB, std::string("\0\xff", 2)});
    atom.KeepXMLAttribute("note", "a<b");
    // The order is fixed: raw attributes by ID, then those kept by name, then the atom's own.
    EXPECT_EQ(Attributes(atom), " version=\"|x|3131\"\n attrib01ab=\"|x|00FF\"\n note=\"a&lt;b\"\n"
                                " cartCoords=\"0 0 0\"\n");
    // Read back: the format's name returns to its id, the others stay kept by name.
    auto copy = ReadElement<VrxAtom>(Attributes(atom));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->attributes.Find(VrxAttr::version), nullptr);
    EXPECT_EQ(copy->attributes.Find(VrxAttr::version)->bytes, "11");
    // The made-up name does not lead back to ID 0x01AB, so this value moves to the attributes kept
    // by name, as text and without decoding.
    EXPECT_EQ(copy->xmlAttributes.list,
              (std::vector<PLXXMLAttribute>{{"attrib01ab", "|x|00FF"}, {"note", "a<b"}}));
    // Although one attribute is now stored in another place, the written text is the same, so
    // repeated saving does not change the file.
    EXPECT_EQ(Attributes(*copy), Attributes(atom));
}

namespace {

// Notes which operation was called. Each override stores its own name, so an element that calls
// the wrong one shows up as a wrong word and not just as a missing call.
class RecordingVisitor : public VrxObjectVisitor {
public:
    // Stays empty when the element calls no operation.
    std::string seen;
    void VisitDocument(VrxDocument&) override { seen = "Document"; }
    void VisitModel(VrxModel&) override { seen = "Model"; }
    void VisitView(VrxView&) override { seen = "View"; }
    void VisitSpectrum(VrxSpectrum&) override { seen = "Spectrum"; }
    void VisitFragment(VrxFragment&) override { seen = "Fragment"; }
    void VisitGroup(VrxGroup&) override { seen = "Group"; }
    void VisitAtom(VrxAtom&) override { seen = "Atom"; }
    void VisitBond(VrxBond&) override { seen = "Bond"; }
    void VisitAttachmentPoint(VrxAttachmentPoint&) override { seen = "AttachmentPoint"; }
    void VisitAttachmentCoordinates(VrxAttachmentCord&) override { seen = "AttachmentCoordinates"; }
    void VisitSurfaceData(VrxSurfaceData&) override { seen = "SurfaceData"; }
    void VisitGridData(VrxGridData&) override { seen = "GridData"; }
    void VisitElectronicStructureCalculation(VrxElectStructureCalc&) override {
        seen = "ElectronicStructureCalculation";
    }
    void VisitMolecularSurface(VrxMolecularSurface&) override { seen = "MolecularSurface"; }
    void VisitWaveFunction(VrxWaveFunction&) override { seen = "WaveFunction"; }
    void VisitMolecularOrbital(VrxMolecularOrbital&) override { seen = "MolecularOrbital"; }
    void VisitChargeDensity(VrxChargeDensity&) override { seen = "ChargeDensity"; }
    void VisitSpinDensity(VrxSpinDensity&) override { seen = "SpinDensity"; }
    void VisitElectrostaticPotential(VrxElectrostaticPotential&) override { seen = "ElectrostaticPotential"; }
    void VisitMeasurementsTable(VrxMeasurementsTable&) override { seen = "MeasurementsTable"; }
    void VisitAtomProperty(VrxAtomProperty&) override { seen = "AtomProperty"; }
    void VisitAtomPropertyItem(VrxAtomPropertyItem&) override { seen = "AtomPropertyItem"; }
};

} // namespace

TEST(VrxElements, AcceptCallsTheVisitorOperationOfTheKind) {
    // The data item is expected to call none of the operations, so its entry is the empty text.
    const std::map<std::uint16_t, std::string> expected = {
        {VrxTag::VrxML, "Document"},
        {VrxTag::model, "Model"},
        {VrxTag::view, "View"},
        {VrxTag::fragment, "Fragment"},
        {VrxTag::group, "Group"},
        {VrxTag::atom, "Atom"},
        {VrxTag::bond, "Bond"},
        {VrxTag::dataitem, ""},
        {VrxTag::atomprop, "AtomProperty"},
        {VrxTag::prop, "AtomPropertyItem"},
        {VrxTag::attachmentPoint, "AttachmentPoint"},
        {VrxTag::attachmentCoordinates, "AttachmentCoordinates"},
        {VrxTag::surfaceData, "SurfaceData"},
        {VrxTag::gridData, "GridData"},
        {VrxTag::molecularSurface, "MolecularSurface"},
        {VrxTag::electronicStructureCalculation, "ElectronicStructureCalculation"},
        {VrxTag::waveFunction, "WaveFunction"},
        {VrxTag::molecularOrbital, "MolecularOrbital"},
        {VrxTag::chargeDensity, "ChargeDensity"},
        {VrxTag::spinDensity, "SpinDensity"},
        {VrxTag::electrostaticPotential, "ElectrostaticPotential"},
        {VrxTag::measurementsTable, "MeasurementsTable"},
        {VrxTag::spectrum, "Spectrum"},
    };
    for (const auto& [tag, operation] : expected) {
        std::unique_ptr<PLXObject> element = VrxCreateStandardObject(tag, 1);
        // Made anew for each kind; otherwise a kind that calls nothing would still show the name
        // of the one before.
        RecordingVisitor visitor;
        // The cast to a reference throws if an element is not a VrxObject, so the call cannot go
        // through a null pointer.
        dynamic_cast<VrxObject&>(*element).Accept(visitor);
        EXPECT_EQ(visitor.seen, operation) << tag;
    }
}

TEST(VrxElements, ChildLinksFindTheirChildByID) {
    VrxElectStructureCalc calc(1);
    EXPECT_EQ(calc.GetWaveFunction(), nullptr);
    // Hands the child over to the calculation and also stores the child's ID in the link field,
    // which is why the next line finds 7 there.
    calc.SetWaveFunction(std::make_unique<VrxWaveFunction>(7));
    EXPECT_EQ(calc.calcWaveFunction, 7u);
    ASSERT_NE(calc.GetWaveFunction(), nullptr);
    EXPECT_EQ(calc.GetWaveFunction()->GetID(), 7u);
    // The field is looked up among the children on each call, so changing it by hand takes effect
    // at once. The wave function with ID 7 is still a child but no longer linked.
    calc.calcWaveFunction = 8; // names no child
    EXPECT_EQ(calc.GetWaveFunction(), nullptr);

    VrxMolecularOrbital orbital(2);
    orbital.SetSurfaceData(std::make_unique<VrxSurfaceData>(3));
    orbital.SetGridData(std::make_unique<VrxGridData>(4));
    // Both links lead to the very objects held as children, not to copies.
    EXPECT_EQ(orbital.GetSurfaceData(), orbital.FindChildByID(3));
    EXPECT_EQ(orbital.GetGridData(), orbital.FindChildByID(4));
    // A child with ID 3 exists, but it is surface data. The lookup checks the kind as well as the
    // ID and gives null instead of a wrongly typed pointer.
    orbital.surfGridData = 3; // names a child of another kind
    EXPECT_EQ(orbital.GetGridData(), nullptr);
    // 0 stands for no link; the child itself stays in the orbital.
    orbital.surfData = 0;
    EXPECT_EQ(orbital.GetSurfaceData(), nullptr);
}

TEST(VrxElements, FindFirstModelAndViewSearchDepthFirst) {
    VrxDocument document;
    EXPECT_EQ(FindFirstVrxModel(&document), nullptr);
    // A null start is allowed and finds nothing, so a caller may pass the result of a failed read
    // directly.
    EXPECT_EQ(FindFirstVrxModel(nullptr), nullptr);
    // The parent takes ownership and the returned plain pointer is only for use in the checks,
    // valid as long as the document lives.
    auto* first = Add(document, std::make_unique<VrxModel>(1));
    auto* second = Add(document, std::make_unique<VrxModel>(2));
    auto* nested = Add(*first, std::make_unique<VrxFragment>(3));
    auto* deepView = Add(*nested, std::make_unique<VrxView>(4));
    auto* laterView = Add(*second, std::make_unique<VrxView>(5));
    EXPECT_EQ(FindFirstVrxModel(&document), first);
    // The start itself counts as a candidate, so searching from a model returns that model.
    EXPECT_EQ(FindFirstVrxModel(second), second);
    // View 4 lies one level deeper than view 5, so a search level by level would have returned
    // view 5.
    EXPECT_EQ(FindFirstVrxView(&document), deepView); // the first child's subtree before the next child
    // The search stays below its start and does not reach the views of the first model.
    EXPECT_EQ(FindFirstVrxView(second), laterView);
}
