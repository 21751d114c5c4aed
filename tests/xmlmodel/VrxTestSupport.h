// Helpers of the XML model tests: reading and writing documents in memory, a document holding every element
// kind at its defaults and at other values, and the outside checkers (xmllint, Debian's Python).
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "xmlmodel/VrxElements.h"
#include "xmlmodel/VrxFactory.h"
#include "xmlmodel/VrxMLParser.h"
#include "xmlmodel/VrxMLWriter.h"

namespace vrxtest {

// Returns the root, owned by the caller, or null when the text does not read. Pass `failure` to
// learn the reason; by default it is not asked for.
inline std::unique_ptr<VrxObject> Read(const std::string& text, VrxMLReadFailure* failure = nullptr) {
    std::istringstream in(text);
    return ReadVrxMLDocument(in, failure);
}

// The text of a document read from `text`; "" when it does not read.
inline std::string Rewrite(const std::string& text) {
    // A null root must be caught here, as the writer takes a reference. A test that compares two
    // rewritten texts should first check that they are not empty, since two failures would compare
    // equal.
    std::unique_ptr<VrxObject> root = Read(text);
    return root ? VrxMLDocumentText(*root) : std::string();
}

// The attributes one element writes, without its frame.
inline std::string AttributesOf(const PLXObject& element) {
    // No line end is set here, so each attribute ends with the one in force. Open a
    // VrxMLLineEndScope around the call to get "\n".
    std::ostringstream out;
    element.XMLWriteAttributes(out);
    return out.str();
}

// Hands the child to its parent and returns a pointer of the concrete type, so that callers can go
// on setting fields. The parent owns the object, and the pointer is valid only while the parent
// keeps it.
template <class T> T* Add(PLXObject& parent, std::unique_ptr<T> child) {
    // The pointer has to be taken before the move, which leaves `child` empty.
    T* raw = child.get();
    parent.AddChild(std::move(child));
    return raw;
}

// The lowest byte is red and the highest is the opacity, so 0xff0000ff is opaque red and
// 0xffff0000 is opaque blue.
inline VrxColor Color(std::uint32_t value) {
    return VrxColor::FromValue(value);
}

// One model holding every element kind with other values than the defaults, a second one (a substructure
// entry) holding every kind at its defaults.
inline std::unique_ptr<VrxDocument> EveryElementDocument() {
    auto document = std::make_unique<VrxDocument>();
    // The value holds an ampersand, quotes and angle brackets, so it survives only if it is
    // escaped on writing and decoded on reading.
    document->KeepXMLAttribute("creator", "Tom & \"Jerry\" <lab>");

    // Ids are assigned by hand because bonds, property items and attachments below refer to atoms
    // by number. Renumbering an atom means changing those references as well.
    auto* model = Add(*document, std::make_unique<VrxModel>(1));
    model->showObject = 1;
    model->showAtomSymbol = 0;
    model->showAtomSerialNumber = 3;
    model->showGroupLabels = 1;
    model->showAtomDots = 0;
    model->showAtomSpheres = 1;
    model->objectColor = Color(0xff0000ff);
    model->defaultColor = Color(0xff00ff00);
    model->objectColorIsApplied = true;
    model->objectDisplayMode = 1;
    model->objectAtomSize = 30;
    model->objectAtomSizeIsApplied = true;
    model->objectBondDefaultSize = 12;
    model->objectBondSizeIsApplied = true;
    model->colorByMode = kVrxColorByAtomProp;
    // Name and source match the VrxAtomProperty added further down, so the colouring refers to a
    // property the model really has.
    model->colorByAtomPropName = "Charge";
    model->colorByAtomPropSrc = "MOPAC";
    model->colorByAtomPropSpectraType = 3;
    model->colorByAtomPropRangeLow = -0.5;
    // Seven significant digits, one more than is written: the text says 1.23457. A comparison of
    // field values after a round trip has to allow for that.
    model->colorByAtomPropRangeUp = 1.234567;
    model->backgroundColor = Color(0xffffffff);
    model->backgroundShape = 2;
    model->backgroundShapeColor = Color(0x80102030);
    // The length 10 is needed because the ninth byte is zero. Without it the string would end
    // after eight bytes and lose the last two.
    model->backgroundPic = std::string("\x89PNG\r\n\x1a\n\0\xff", 10);
    model->backgroundPicAlign = 5;
    model->backgroundPicOffsetX = 12;
    model->backgroundPicOffsetY = -5;
    model->backgroundPicAlpha = 128;
    model->backgroundPicTransparent = true;
    model->backgroundPicTransColor = Color(0xff00ffff);
    model->selectedColor = Color(0xff00ffff);
    model->alphaHelixColor = Color(0xff0000ff);
    model->betaSheetColor = Color(0xffffff00);
    model->coilColor = Color(0xffcccccc);
    model->nucleicAcidColor = Color(0xff808080);
    model->labelFontName = "Caf\xe9 Sans"; // code page 1252
    model->labelFontSize = 14;
    model->labelFontColor = Color(0xff00ff00);
    model->sphereSizeBy = 1;
    model->sphereSizeScale = 80;
    model->dotsSizeBy = 1;
    model->dotsDensity = 20;
    model->buildingAutoRectify = true;
    model->buildingAutoCleanupAtomTypes = true;
    model->buildingAutoApplyStandards = false;
    model->buildingAutoCenter = true;
    model->macroMol = true;
    model->buildingBondProximatePercent = 15;
    // Mixes CR LF with a lone LF, so a reader or writer that unifies line breaks would change the
    // text.
    model->comments = "Tom & Jerry's <model>\r\nsecond line\nthird";
    model->dihedraldriverdata = "1 2 3 4 120";
    model->hydrogenAtomDisplayMode = 1;
    model->hydrogenBondDisplayMode = 2;
    model->lonePairDisplayMode = 0;
    model->showResidueLabels = true;
    model->displayDelocalizedSystems = true;

    auto* view = Add(*model, std::make_unique<VrxView>(2));
    view->viewScaleFactor = 1.5;
    view->viewWidthPixels = 640;
    view->viewHeightPixels = 480;
    // Runs from -1 at k = 0 to 2.75 at k = 15 in steps of 0.25. All sixteen cells differ, so a
    // swapped or dropped one is noticed, and each is short enough to be written without rounding.
    for (int k = 0; k < 16; ++k)
        view->viewTransform.m[k] = k * 0.25 - 1;
    view->depthFading = true;
    view->perspective = true;
    view->showModelAxes = true;
    view->showViewAxes = true;
    view->fieldOfView = 30;
    view->stereoMode = 3;
    view->viewFocusCenter = Point3D(1, -2, 3.5);
    // These magnitudes make the writer use both notations: 0.001 stays as it is, while the others
    // become 1e-07 and 1e+07.
    view->viewOffset = Point3D(0.001, 1e-7, 1e7);

    auto* fragment = Add(*model, std::make_unique<VrxFragment>(3));
    fragment->isSolvent = true;
    fragment->groupName = "Main";
    fragment->objectDisplayMode = -1;
    auto* item = Add(*fragment, std::make_unique<VrxDataItem>(4));
    item->name = "Temperature";
    // The type is stored as a name, not a code. 11 is the code that "Double" reads as, and the
    // value next to it is text too.
    item->type = VrxValueTypeName(11);
    item->value = "298.15";
    auto* group = Add(*fragment, std::make_unique<VrxGroup>(5));
    group->isCollapsed = true;
    group->groupName = "ALA \"A\" <1> & co";
    group->groupID = "A1";
    group->altPropsObj = 3;
    group->ssFlag = 'H';
    group->isSubModel = true;
    group->objectColor = Color(0xff336699);
    group->defaultColor = Color(0xff336699); // a group writes both even when they agree
    // This atom sets nothing but its coordinates, as a contrast to the next one, which fills in
    // nearly everything.
    auto* plain = Add(*group, std::make_unique<VrxAtom>(6));
    plain->cartCoords = Point3D(0.5, -1.25, 2);
    auto* atom = Add(*group, std::make_unique<VrxAtom>(7));
    atom->atType = "C.ar";
    atom->symbol = "C";
    // The blanks belong to the value, so trimming on either side of a round trip would be a
    // change.
    atom->pdbSymbol = " CA ";
    // Larger than a signed 32-bit integer can hold (2147483647), so this field must be written and
    // read as unsigned.
    atom->userNum = 4000000000u;
    // Covers rounding in general format: the values are written as 1.23457, -0.000123456 and
    // 1.23457e+08.
    atom->cartCoords = Point3D(1.234567, -0.000123456, 123456789);
    atom->charge = -0.5;
    atom->notInFocus = true;
    atom->formalCharge = -2;
    atom->objectColor = Color(0xff0000ff);
    atom->defaultColor = Color(0xff00ff00);
    atom->objectAtomSize = 40;
    atom->objectAtomDefaultSize = 35;
    auto* bond = Add(*group, std::make_unique<VrxBond>(8));
    // Refers to the two atoms above by their ids.
    bond->bondAtom1 = 6;
    bond->bondAtom2 = 7;
    bond->bondOrderType = 15;
    bond->bondOrder = -1;
    bond->objectBondSize = 8;
    bond->objectBondDefaultSize = 6;

    auto* spectrum = Add(*model, std::make_unique<VrxSpectrum>(10));
    spectrum->spectrumName = "IR \"film\" <KBr>";
    spectrum->spectrumData = "##TITLE=IR\r\n##XYDATA=(X++(Y..Y))\r\n400 0.5 0.6";
    spectrum->spectrumActive = true;

    auto* surface = Add(*model, std::make_unique<VrxMolecularSurface>(11));
    surface->surfIsVisible = true;
    surface->surfGridResolution = 64;
    surface->surfDisplayMode = 5;
    surface->surfColor = Color(0x800000ff);
    surface->surfColorMapMode = kVrxAtomPropertyColors;
    surface->colorByAtomPropName = "Charge";
    surface->colorByAtomPropSrc = "MOPAC";
    surface->colorByAtomPropSpectraType = 1;
    surface->colorByAtomPropRangeLow = -2;
    surface->colorByAtomPropRangeUp = 2;
    surface->surfAlphaBlending = 0.5;
    surface->surfSpecular = 0.25;
    surface->molSurfType = 1;
    surface->molSurfProbeRadius = 1.4;
    // The lists fit together: nine coordinates make three vertices, the triangle names them as 0,
    // 1 and 2, and there is one colour and one property value for each. Keep the sizes in step
    // when changing one.
    auto data = std::make_unique<VrxSurfaceData>(12);
    data->surfDatVertexList = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    data->surfDatNormalList = {0, 0, 1, 0, 0, 1, 0, 0, 1};
    data->surfDatTriangleList = {0, 1, 2};
    // The middle colour is zero, which is written as a bare "0" between two values that have a
    // prefix.
    data->surfDatVertexColorList = {0xff0000ff, 0, 0x7f00ff00};
    data->surfDatVertexPropertyList = {-1, 0, 1};
    data->surfDatVertexExclusionList = {1};
    // Surface data goes in through its own setter instead of Add. Fill it first, because `data` is
    // null after the move.
    surface->SetSurfaceData(std::move(data));

    auto* calc = Add(*model, std::make_unique<VrxElectStructureCalc>(13));
    calc->calcName = "PM3 & friends";
    calc->calcPartialCharges = {-0.25, 0.25};
    calc->calcAtoms = {6, 7};
    // The positions of atoms 6 and 7, already rounded to six digits, so they equal what those
    // atoms write.
    calc->calcAtomicCoordinates = {0.5, -1.25, 2, 1.23457, -0.000123456, 1.23457e8};
    calc->calcGaussianCheckpointData = "line one\r\nline two & more\r\n";
    calc->calcMOPACKeywords = "PM3 1SCF GRAPHF";
    calc->calcCurrentOrbital = 0;
    calc->calcOrbitalEnergyUnits = 0;
    auto wave = std::make_unique<VrxWaveFunction>(14);
    wave->wfIsSemiEmpirical = true;
    wave->wfIsOpenShell = true;
    wave->wfNumOrbitals = 3;
    wave->wfNumElectrons = 4;
    wave->wfNumAlphaElectrons = 2;
    // Three entries for the three orbitals. Counting from 0, index 1 is the last occupied and
    // index 2 the first empty one, which agrees with wfHOMOIndex and wfLUMOIndex below.
    wave->wfAlphaOccupation = {2, 2, 0};
    wave->wfBetaOccupation = {1, 1, 0};
    // Two dimensions and then 2 * 3 = 6 values. The value count must equal the product, or the
    // text would read back with zeros added or values dropped.
    wave->wfAlphaEigenvectors = {2, 3, {1, 2, 3, 4, 5, 6}};
    wave->wfBetaEigenvectors = {3, 1, {0.5, -0.5, 1e-9}};
    wave->wfAlphaEigenvalues = {-12.5, -9.25, 1.5};
    wave->wfBetaEigenvalues = {-11, -8, 2};
    wave->wfPrincipleZetaExponents = {1.2, 1.7};
    wave->wfDensityMatrix = {2, 2, {1, 0, 0, 1}};
    wave->wfSpinDensityMatrix = {1, 1, {0.5}};
    wave->wfOverlapMatrix = {2, 2, {1, 0.25, 0.25, 1}};
    wave->wfHOMOIndex = 1;
    wave->wfLUMOIndex = 2;
    calc->SetWaveFunction(std::move(wave));
    auto* orbital = Add(*calc, std::make_unique<VrxMolecularOrbital>(15));
    orbital->molOrbitalType = 1;
    orbital->molOrbitalIndex = 1;
    orbital->molOrbitalName = "HOMO";
    // Equals wfAlphaEigenvalues[1], the energy at the index given two lines above.
    orbital->molOrbitalEnergy = -9.25;
    orbital->molOrbitalPositiveAmplitudeColor = Color(0xffff0000);
    orbital->molOrbitalNegativeAmplitudeColor = Color(0xff0000ff);
    orbital->surfIsocontour = 0.05;
    auto grid = std::make_unique<VrxGridData>(16);
    // The dimensions multiply to 2 * 1 * 1 = 2, the number of values in gridDatData.
    grid->gridDatXDim = 2;
    grid->gridDatYDim = 1;
    grid->gridDatZDim = 1;
    grid->gridDatXSize = 1;
    grid->gridDatYSize = 0.5;
    grid->gridDatZSize = 0.25;
    grid->gridDatOrigin = Point3D(-1, -1, -1);
    grid->gridDatData = {0.125, -0.125};
    orbital->SetGridData(std::move(grid));
    auto* density = Add(*calc, std::make_unique<VrxChargeDensity>(17));
    density->chargeDensityMappedOrbital = 2;
    Add(*calc, std::make_unique<VrxSpinDensity>(18))->surfIsVisible = true;
    auto* potential = Add(*calc, std::make_unique<VrxElectrostaticPotential>(19));
    potential->electPotPositiveColor = Color(0xff0000ff);
    potential->electPotNegativeColor = Color(0xffff0000);

    auto* property = Add(*model, std::make_unique<VrxAtomProperty>(20));
    property->name = "Charge";
    property->source = "MOPAC";
    property->type = VrxValueTypeName(11);
    property->modeldependent = true;
    auto* value = Add(*property, std::make_unique<VrxAtomPropertyItem>(21));
    // Points to atom 7 and repeats its charge of -0.5, here as text.
    value->atom = 7;
    value->value = "-0.5";

    auto* table = Add(*model, std::make_unique<VrxMeasurementsTable>(22));
    // Four atom places go with the single actual, optimal and visible entries. This measurement
    // uses two atoms and leaves the others 0.
    table->measureTableAtoms = {6, 7, 0, 0};
    table->measureTableActual = {1.54};
    table->measureTableOptimal = {1.53};
    table->measureTableVisible = {1};

    auto* point = Add(*model, std::make_unique<VrxAttachmentPoint>(23));
    point->attAtom = 7;
    point->attBondOrder = 1;
    auto* cord = Add(*model, std::make_unique<VrxAttachmentCord>(24));
    cord->attAttAtom = 6;
    cord->attAngleAtom = 7;
    cord->attThirdAtom = 8;
    cord->attOtherAtom = 9;
    cord->attAngle = 109.5;
    cord->attAngleType = -1;

    // Every kind at its defaults.
    auto* defaults = Add(*document, std::make_unique<VrxModel>(30));
    // Continues after the id 30 of the model itself.
    std::uint32_t id = 31;
    // Walks the tags in order and skips 0x8015, for which VrxCreateStandardObject throws. The id
    // advances only when an element is made, so the ids have no gap. Every kind goes directly
    // under this model, the document kind included.
    for (std::uint16_t tag = VrxTag::VrxML; tag <= VrxTag::spectrum; ++tag)
        if (tag != 0x8015) defaults->AddChild(VrxCreateStandardObject(tag, id++));
    return document;
}

// The text of the every-element document, with the line ends in force.
inline std::string EveryElementText() {
    // The temporary document lives until the whole expression is done, and the returned string
    // does not depend on it.
    return VrxMLDocumentText(*EveryElementDocument());
}

// Binary mode keeps CR LF as stored. A file that cannot be opened gives "", the same as an empty
// one.
inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A file of its own in the temporary folder, removed when the object goes.
class TempFile {
public:
    explicit TempFile(const std::string& text = {}) {
        // mkstemp needs the six X characters and overwrites them in place with a unique ending, so
        // it must be given the string's own writable buffer.
        path_ = std::string(P_tmpdir) + "/vrxtest_XXXXXX";
        const int fd = mkstemp(path_.data());
        // Only the name and the created file are wanted. The stream below opens the file again by
        // its path.
        if (fd >= 0) close(fd);
        // The unnamed stream is closed at the end of this statement, so the text is on disk before
        // another process reads it. Binary mode leaves line ends alone.
        std::ofstream(path_, std::ios::binary) << text;
    }
    ~TempFile() { std::remove(path_.c_str()); }
    // A copy would remove the same file a second time, or while the other object still needs it.
    // Deleting the copy operations also rules out moves.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Asks the shell whether it can find the command. The name is inserted without quotes, so pass a
// plain command name.
inline bool HaveCommand(const char* command) {
    return std::system((std::string("command -v ") + command + " >/dev/null 2>&1").c_str()) == 0;
}

// xmllint's messages for the text; "" when it is well-formed.
inline std::string XmllintErrors(const std::string& text) {
    // Both files exist until the function returns, so the messages can still be read after the
    // command has finished.
    TempFile file(text), errors;
    const int status =
        std::system(("xmllint --noout --nonet '" + file.path() + "' 2>'" + errors.path() + "'").c_str());
    // The prefix keeps the result non-empty even if the command failed without a message, so ""
    // reliably means success.
    return status == 0 ? "" : "xmllint: " + ReadFile(errors.path());
}

// What Python's xml.etree reads from the text: for each element with an "id", one line "id name=value"
// per attribute, the value's bytes as UTF-8 in hexadecimal. "" when Python fails.
inline std::string PythonAttributes(const std::string& text) {
    TempFile file(text), output;
    // An element without an id is listed under "-". Values are in hexadecimal so that line breaks
    // or blanks inside them cannot be mistaken for the layout of the listing.
    const std::string script =
        "import sys, xml.etree.ElementTree as E\n"
        "root = E.parse(sys.argv[1]).getroot()\n"
        "out = open(sys.argv[2], 'w')\n"
        "for e in root.iter():\n"
        "    for k, v in e.attrib.items():\n"
        "        out.write('%s %s=%s\\n' % (e.get('id', '-'), k, v.encode('utf-8').hex()))\n";
    // Running the script from a file avoids quoting it for the shell, which its own single quotes
    // would complicate.
    TempFile program(script);
    const int status = std::system(
        ("/usr/bin/python3 '" + program.path() + "' '" + file.path() + "' '" + output.path() + "'").c_str());
    return status == 0 ? ReadFile(output.path()) : std::string();
}

// Gives two lower-case digits per byte, the form Python's bytes.hex() produces, so expected values
// can be compared with PythonAttributes directly.
inline std::string Hex(const std::string& bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    // The loop variable must be unsigned: where plain char is signed, 0xE9 would be negative and
    // index before the table. As unsigned it splits into 14 and 9, giving "e9".
    for (unsigned char c : bytes) {
        hex += kHex[c >> 4];
        hex += kHex[c & 15];
    }
    return hex;
}

} // namespace vrxtest
