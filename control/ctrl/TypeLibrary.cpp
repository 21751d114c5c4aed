/*
 * Describes the control's automation interfaces as plain data. Parameter lists feed member tables,
 * member tables feed InterfaceInfo objects, and these meet the class and enumeration lists in the
 * one TypeLibraryInfo that VeranthTypeLibrary() returns. A member row gives a name, a dispatch
 * identifier, property or method, a value type, a flag and, for members with arguments, a
 * parameter list. Nothing here carries out a member, so the code behind an interface has to agree
 * with its rows on names, identifiers and types. An identifier has meaning only within its own
 * interface.
 */
#include "control/ctrl/TypeLibrary.h"

namespace veranth {
namespace {

using namespace compat::com;

// Data is a property with an argument. Only the mimetype is listed; the value being assigned is
// not a parameter here, whereas SetData lists it as plnewVal.
constexpr ParamInfo kCtlDataParams[] = {{u"mimetype", VT_BSTR}};
// Two points as x, y, z, then degree and amplitue: eight VT_R8 values. As all share one type, a
// changed order would not show up as a type error but would give a different motion.
constexpr ParamInfo kCtlPlayDemoParams[] = {{u"axis_x1", VT_R8}, {u"axis_y1", VT_R8}, {u"axis_z1", VT_R8},
                                            {u"axis_x2", VT_R8}, {u"axis_y2", VT_R8}, {u"axis_z2", VT_R8},
                                            {u"degree", VT_R8},  {u"amplitue", VT_R8}};
// The first seven parameters of PlayDemo in the same order, without the amplitude. Keep the two
// lists in step when either changes.
constexpr ParamInfo kCtlSpinParams[] = {{u"axis_x1", VT_R8}, {u"axis_y1", VT_R8}, {u"axis_z1", VT_R8},
                                        {u"axis_x2", VT_R8}, {u"axis_y2", VT_R8}, {u"axis_z2", VT_R8},
                                        {u"degree", VT_R8}};
constexpr ParamInfo kCtlGetDataParams[] = {{u"mimetype", VT_BSTR}};
// plnewVal is a VT_VARIANT like the value of Data and the result of GetData, so what one of them
// hands out has a type that SetData can take.
constexpr ParamInfo kCtlSetDataParams[] = {{u"mimetype", VT_BSTR}, {u"plnewVal", VT_VARIANT}};
// Text and whole number are separate parameters, so a call has room for both beside the name,
// whichever kind of value the named parameter uses.
constexpr ParamInfo kCtlSetControlParameterParams[] = {
    {u"pParamName", VT_BSTR}, {u"pParamStringVal", VT_BSTR}, {u"paramIntVal", VT_I4}};
// The identifiers repeat the constants of namespace dispid and must stay equal to them:
// SetControlParameter is 299 here and kSetControlParameter is 299 there. They fall into groups: 1
// to 17 for plain values, 100 to 107 for properties that give objects (VT_DISPATCH), and 200
// upwards for methods. A new member needs a row here and a constant there. Methods without a
// result carry VT_EMPTY; only GetData and SetControlParameter return something.
constexpr MemberInfo kCtlMembers[] = {
    {u"ShowToolbar", 1, MemberKind::Property, VT_I4, false},
    {u"ShowRotationBar", 2, MemberKind::Property, VT_BOOL, false},
    {u"Data", 3, MemberKind::Property, VT_VARIANT, false, kCtlDataParams},
    {u"Version", 4, MemberKind::Property, VT_BSTR, true},
    {u"ShowContextMenu", 5, MemberKind::Property, VT_BOOL, false},
    {u"EncodeData", 6, MemberKind::Property, VT_BOOL, false},
    {u"Fullscreen", 7, MemberKind::Property, VT_BOOL, false},
    {u"DataURL", 8, MemberKind::Property, VT_BSTR, false},
    {u"Modified", 9, MemberKind::Property, VT_BOOL, false},
    {u"Rotation", 10, MemberKind::Property, VT_BSTR, false},
    {u"AutoRedraw", 11, MemberKind::Property, VT_BOOL, false},
    {u"IsProgrammable", 12, MemberKind::Property, VT_BOOL, true},
    {u"DemoMode", 13, MemberKind::Property, VT_I4, false},
    {u"DemoAxis", 14, MemberKind::Property, VT_I4, false},
    {u"DemoSpeed", 15, MemberKind::Property, VT_R8, false},
    {u"RockAmplitude", 16, MemberKind::Property, VT_R8, false},
    {u"ViewOnly", 17, MemberKind::Property, VT_BOOL, false},
    {u"Display", 100, MemberKind::Property, VT_DISPATCH, true},
    {u"Atoms", 101, MemberKind::Property, VT_DISPATCH, true},
    {u"Bonds", 102, MemberKind::Property, VT_DISPATCH, true},
    {u"Groups", 103, MemberKind::Property, VT_DISPATCH, true},
    {u"Selection", 104, MemberKind::Property, VT_DISPATCH, true},
    {u"Surfaces", 105, MemberKind::Property, VT_DISPATCH, true},
    {u"Settings", 106, MemberKind::Property, VT_DISPATCH, true},
    {u"Measurements", 107, MemberKind::Property, VT_DISPATCH, true},
    {u"Clear", 200, MemberKind::Method, VT_EMPTY, false},
    {u"PlayDemo", 201, MemberKind::Method, VT_EMPTY, false, kCtlPlayDemoParams},
    {u"PlayMovie", 202, MemberKind::Method, VT_EMPTY, false},
    {u"Spin", 203, MemberKind::Method, VT_EMPTY, false, kCtlSpinParams},
    {u"Stop", 204, MemberKind::Method, VT_EMPTY, false},
    {u"FocusView", 205, MemberKind::Method, VT_EMPTY, false},
    {u"MoveToCenter", 206, MemberKind::Method, VT_EMPTY, false},
    {u"FitToWindow", 207, MemberKind::Method, VT_EMPTY, false},
    {u"About", 208, MemberKind::Method, VT_EMPTY, false},
    {u"Redraw", 209, MemberKind::Method, VT_EMPTY, false},
    {u"GetData", 210, MemberKind::Method, VT_VARIANT, false, kCtlGetDataParams},
    {u"SetData", 211, MemberKind::Method, VT_EMPTY, false, kCtlSetDataParams},
    {u"SetControlParameter", 299, MemberKind::Method, VT_BOOL, false, kCtlSetControlParameterParams},
};

// DataChanged has identifier 1, as ShowToolbar has in kCtlMembers. The two do not clash, because
// events form an interface of their own; the matching constant is dispid::kDataChanged.
constexpr MemberInfo kEventsMembers[] = {
    {u"DataChanged", 1, MemberKind::Method, VT_EMPTY, false},
};

// The VT_DISPATCH rows say only that an object comes back, not which interface it has. A change of
// the object's type behind XYZ or Display would therefore leave this table as it is.
constexpr MemberInfo kAtomMembers[] = {
    {u"SN", 1, MemberKind::Property, VT_I4, false},
    {u"Element", 2, MemberKind::Property, VT_BSTR, true},
    {u"XYZ", 3, MemberKind::Property, VT_DISPATCH, true},
    {u"Display", 4, MemberKind::Property, VT_DISPATCH, true},
    {u"ParentGroup", 5, MemberKind::Property, VT_DISPATCH, true},
    {u"Selected", 6, MemberKind::Property, VT_BOOL, false},
};

// The table fixes only the type of the index. Its first value, and what an index outside the
// collection does, are up to the code that carries out Item.
constexpr ParamInfo kAtomsItemParams[] = {{u"index", VT_I4}};
// Count as 1 and Item as 2 is the pattern that the bonds, groups, surfaces, orbitals and
// measurements follow as well. None of these tables has a row for the standard enumerator
// (DISPID_NEWENUM, -4), so what they describe is access by index.
constexpr MemberInfo kAtomsMembers[] = {
    {u"Count", 1, MemberKind::Property, VT_I4, true},
    {u"Item", 2, MemberKind::Property, VT_DISPATCH, true, kAtomsItemParams},
};

// BondOrder is a VT_I4 and BondLength a VT_R8. The names for the orders are in kBondOrdersValues,
// where 2 is DoubleBond and 4 is DelocalizedBond.
constexpr MemberInfo kBondMembers[] = {
    {u"BondOrder", 1, MemberKind::Property, VT_I4, true},
    {u"BondLength", 2, MemberKind::Property, VT_R8, true},
    {u"Display", 3, MemberKind::Property, VT_DISPATCH, true},
    {u"ParentGroup", 4, MemberKind::Property, VT_DISPATCH, true},
    {u"Atom1", 5, MemberKind::Property, VT_DISPATCH, true},
    {u"Atom2", 6, MemberKind::Property, VT_DISPATCH, true},
    {u"Selected", 7, MemberKind::Property, VT_BOOL, false},
};

// Equal to kAtomsItemParams, but each collection has its own list, so a change to one leaves the
// others alone.
constexpr ParamInfo kBondsItemParams[] = {{u"index", VT_I4}};
constexpr MemberInfo kBondsMembers[] = {
    {u"Count", 1, MemberKind::Property, VT_I4, true},
    {u"Item", 2, MemberKind::Property, VT_DISPATCH, true, kBondsItemParams},
};

// Groups leads down and ParentGroup leads up, so a caller can walk a tree of groups in both
// directions. Atoms and bonds have a ParentGroup too, which ties them into the same tree.
constexpr MemberInfo kGroupMembers[] = {
    {u"Atoms", 1, MemberKind::Property, VT_DISPATCH, true},
    {u"Bonds", 2, MemberKind::Property, VT_DISPATCH, true},
    {u"Display", 3, MemberKind::Property, VT_DISPATCH, true},
    {u"ParentGroup", 4, MemberKind::Property, VT_DISPATCH, true},
    {u"Groups", 5, MemberKind::Property, VT_DISPATCH, true},
    {u"Name", 6, MemberKind::Property, VT_BSTR, true},
    {u"Selected", 7, MemberKind::Property, VT_BOOL, false},
};

constexpr ParamInfo kGroupsItemParams[] = {{u"index", VT_I4}};
constexpr MemberInfo kGroupsMembers[] = {
    {u"Count", 1, MemberKind::Property, VT_I4, true},
    {u"Item", 2, MemberKind::Property, VT_DISPATCH, true, kGroupsItemParams},
};

// The property Data and the method GetData take the same mimetype and both give a VT_VARIANT. They
// have separate lists, so an argument added for one has to be added for the other by hand.
constexpr ParamInfo kSelectionDataParams[] = {{u"mimetype", VT_BSTR}};
constexpr ParamInfo kSelectionGetDataParams[] = {{u"mimetype", VT_BSTR}};
// Data has its flag set here, while the control's own Data has not, and there is no counterpart to
// the control's SetData. The two tables are not interchangeable although they share names; Clear
// is 3 here and 200 on the control.
constexpr MemberInfo kSelectionMembers[] = {
    {u"Atoms", 1, MemberKind::Property, VT_DISPATCH, true},
    {u"Bonds", 2, MemberKind::Property, VT_DISPATCH, true},
    {u"Clear", 3, MemberKind::Method, VT_EMPTY, false},
    {u"Data", 4, MemberKind::Property, VT_VARIANT, true, kSelectionDataParams},
    {u"GetData", 5, MemberKind::Method, VT_VARIANT, false, kSelectionGetDataParams},
};

// The coordinates are VT_R8 like the axis points of Spin and PlayDemo, so values can pass between
// them without loss.
constexpr MemberInfo kPoint3DMembers[] = {
    {u"X", 1, MemberKind::Property, VT_R8, false},
    {u"Y", 2, MemberKind::Property, VT_R8, false},
    {u"Z", 3, MemberKind::Property, VT_R8, false},
};

// A COM boolean: true is -1 (VARIANT_TRUE) and false is 0, so code reading it should test for
// non-zero rather than compare with 1.
constexpr ParamInfo kDisplayOptionSetDefaultParams[] = {{u"recursive", VT_BOOL}};
// Visible, ShowSN, ShowLabel and ShowAtomDots are VT_I4 and not VT_BOOL, which leaves room for a
// third state such as Default (2) in kVisibilityValues. Treating them as booleans would merge 1
// and 2. UseDefaultColor has only two states and is a VT_BOOL.
constexpr MemberInfo kDisplayOptionMembers[] = {
    {u"Visible", 1, MemberKind::Property, VT_I4, false},
    {u"ShowSN", 2, MemberKind::Property, VT_I4, false},
    {u"ShowLabel", 3, MemberKind::Property, VT_I4, false},
    {u"DisplayMode", 4, MemberKind::Property, VT_I4, false},
    {u"Color", 5, MemberKind::Property, VT_I4, false},
    {u"ShowAtomDots", 6, MemberKind::Property, VT_I4, false},
    {u"UseDefaultColor", 7, MemberKind::Property, VT_BOOL, false},
    {u"SetDefault", 8, MemberKind::Method, VT_EMPTY, false, kDisplayOptionSetDefaultParams},
};

// Visible is a VT_BOOL here, unlike the VT_I4 of the same name in kDisplayOptionMembers.
// DisplayMode also differs in meaning: its names are those of kSurfaceDisplayModesValues, not of
// the model's display modes.
constexpr MemberInfo kSurfaceMembers[] = {
    {u"Visible", 1, MemberKind::Property, VT_BOOL, false},
    {u"DisplayMode", 2, MemberKind::Property, VT_I4, false},
    {u"Color", 3, MemberKind::Property, VT_I4, false},
    {u"MappingColor", 4, MemberKind::Property, VT_I4, false},
    {u"Radius", 5, MemberKind::Property, VT_R8, false},
    {u"Resolution", 6, MemberKind::Property, VT_I4, false},
    {u"Orbitals", 7, MemberKind::Property, VT_DISPATCH, true},
    {u"Color2", 8, MemberKind::Property, VT_I4, false},
};

constexpr ParamInfo kSurfacesItemParams[] = {{u"index", VT_I4}};
// Current has its flag set here but not in kOrbitalsMembers, so the two collections differ in this
// member although they look alike.
constexpr MemberInfo kSurfacesMembers[] = {
    {u"Count", 1, MemberKind::Property, VT_I4, true},
    {u"Item", 2, MemberKind::Property, VT_DISPATCH, true, kSurfacesItemParams},
    {u"Current", 3, MemberKind::Property, VT_DISPATCH, true},
};

// Describes an orbital as the type library publishes it. Identifiers and types must match
// kOrbitalDispatchMembers row by row, because both tables stand for the same interface identifier.
constexpr MemberInfo kOrbitalMembers[] = {
    {u"Energy", 1, MemberKind::Property, VT_R8, true},
    {u"Label", 2, MemberKind::Property, VT_BSTR, true},
    {u"Type", 3, MemberKind::Property, VT_I4, true},
};

constexpr ParamInfo kOrbitalsItemParams[] = {{u"index", VT_I4}};
// Current gives the object and CurrentIndex its number. Only Current has its flag clear; Count,
// Item and CurrentIndex have theirs set.
constexpr MemberInfo kOrbitalsMembers[] = {
    {u"Count", 1, MemberKind::Property, VT_I4, true},
    {u"Item", 2, MemberKind::Property, VT_DISPATCH, true, kOrbitalsItemParams},
    {u"Current", 3, MemberKind::Property, VT_DISPATCH, false},
    {u"CurrentIndex", 4, MemberKind::Property, VT_I4, true},
};

// One table serves distances, angles and dihedrals, so there are four atom rows although a
// distance is created from two atoms and an angle from three. Delete belongs to the single
// measurement and reports with a VT_BOOL; Clear on the collection returns nothing.
constexpr MemberInfo kMeasurementMembers[] = {
    {u"Atom1", 1, MemberKind::Property, VT_DISPATCH, true},
    {u"Atom2", 2, MemberKind::Property, VT_DISPATCH, true},
    {u"Atom3", 3, MemberKind::Property, VT_DISPATCH, true},
    {u"Atom4", 4, MemberKind::Property, VT_DISPATCH, true},
    {u"Value", 5, MemberKind::Property, VT_R8, false},
    {u"Visible", 6, MemberKind::Property, VT_BOOL, false},
    {u"Delete", 7, MemberKind::Method, VT_BOOL, false},
};

constexpr ParamInfo kMeasurementsItemParams[] = {{u"index", VT_I4}};
// The atoms come as VT_VARIANT, which leaves their form to the caller; checking what the variant
// holds falls to the code behind the method. The same goes for the other measurement lists below.
constexpr ParamInfo kMeasurementsCreateDistanceParams[] = {{u"atom1", VT_VARIANT}, {u"atom2", VT_VARIANT}};
// The apex stands between the two ends. Arguments passed by position follow this order, so moving
// it would measure a different angle.
constexpr ParamInfo kMeasurementsCreateAngleParams[] = {
    {u"angle1", VT_VARIANT}, {u"apex", VT_VARIANT}, {u"angle2", VT_VARIANT}};
constexpr ParamInfo kMeasurementsCreateDihedralParams[] = {
    {u"atom1", VT_VARIANT}, {u"atom2", VT_VARIANT}, {u"atom3", VT_VARIANT}, {u"atom4", VT_VARIANT}};
// Only a3 and a4 set the third field of ParamInfo, the only parameters here that do. It fits a
// search by two, three or four atoms, the numbers that CreateDistance, CreateAngle and
// CreateDihedral take.
constexpr ParamInfo kMeasurementsFindParams[] = {
    {u"a1", VT_VARIANT}, {u"a2", VT_VARIANT}, {u"a3", VT_VARIANT, true}, {u"a4", VT_VARIANT, true}};
constexpr ParamInfo kMeasurementsDistanceParams[] = {{u"p1", VT_VARIANT}, {u"p2", VT_VARIANT}};
// p0 comes second, the place that kMeasurementsCreateAngleParams gives to the apex. Sorting the
// names into p0, p1, p2 would change what a call by position means.
constexpr ParamInfo kMeasurementsAngleParams[] = {
    {u"p1", VT_VARIANT}, {u"p0", VT_VARIANT}, {u"p2", VT_VARIANT}};
constexpr ParamInfo kMeasurementsDihedralParams[] = {
    {u"p1", VT_VARIANT}, {u"p2", VT_VARIANT}, {u"p3", VT_VARIANT}, {u"p4", VT_VARIANT}};
// The Create methods and Find answer with an object (VT_DISPATCH), while Distance, Angle and
// Dihedral answer with a bare number (VT_R8). A caller that needs only the value can therefore do
// without a measurement object.
constexpr MemberInfo kMeasurementsMembers[] = {
    {u"Count", 1, MemberKind::Property, VT_I4, true},
    {u"Item", 2, MemberKind::Property, VT_DISPATCH, true, kMeasurementsItemParams},
    {u"CreateDistance", 3, MemberKind::Method, VT_DISPATCH, false, kMeasurementsCreateDistanceParams},
    {u"CreateAngle", 4, MemberKind::Method, VT_DISPATCH, false, kMeasurementsCreateAngleParams},
    {u"CreateDihedral", 5, MemberKind::Method, VT_DISPATCH, false, kMeasurementsCreateDihedralParams},
    {u"Find", 6, MemberKind::Method, VT_DISPATCH, false, kMeasurementsFindParams},
    {u"Distance", 7, MemberKind::Method, VT_R8, false, kMeasurementsDistanceParams},
    {u"Angle", 8, MemberKind::Method, VT_R8, false, kMeasurementsAngleParams},
    {u"Dihedral", 9, MemberKind::Method, VT_R8, false, kMeasurementsDihedralParams},
    {u"Clear", 10, MemberKind::Method, VT_EMPTY, false},
};

// Identifiers run from 1 to 25 without a gap, so a new setting takes 26. Settings with more than
// two choices are VT_I4, as ShowHydrogen with its three values; plain switches such as
// ShowLonePair are VT_BOOL. Scripts that bind late look members up by name, so the spellings are
// part of the interface and a changed one would break its callers.
constexpr MemberInfo kSettingsMembers[] = {
    {u"BackgroundColor", 1, MemberKind::Property, VT_I4, false},
    {u"BackgroundEffect", 2, MemberKind::Property, VT_I4, false},
    {u"BackgroundBrightness", 3, MemberKind::Property, VT_I4, false},
    {u"BackgroundColor2", 4, MemberKind::Property, VT_I4, false},
    {u"ShowHydrogen", 5, MemberKind::Property, VT_I4, false},
    {u"ShowHydrogenBond", 6, MemberKind::Property, VT_I4, false},
    {u"ShowLonePair", 7, MemberKind::Property, VT_BOOL, false},
    {u"ColorBy", 8, MemberKind::Property, VT_I4, false},
    {u"AlphaHelixColor", 9, MemberKind::Property, VT_I4, false},
    {u"BetaSheetColor", 10, MemberKind::Property, VT_I4, false},
    {u"CoilColor", 11, MemberKind::Property, VT_I4, false},
    {u"NucliecAcidColor", 12, MemberKind::Property, VT_I4, false},
    {u"ShowStereoPair", 13, MemberKind::Property, VT_BOOL, false},
    {u"ShowRedBlue", 14, MemberKind::Property, VT_BOOL, false},
    {u"Perspective", 15, MemberKind::Property, VT_BOOL, false},
    {u"DepthFading", 16, MemberKind::Property, VT_BOOL, false},
    {u"PixelsPerAngstram", 17, MemberKind::Property, VT_I4, false},
    {u"ShowModelAxis", 18, MemberKind::Property, VT_BOOL, false},
    {u"ShowViewAxis", 19, MemberKind::Property, VT_BOOL, false},
    {u"AtomSize", 20, MemberKind::Property, VT_I4, false},
    {u"AtomDotsDensity", 21, MemberKind::Property, VT_I4, false},
    {u"AtomLabelColor", 22, MemberKind::Property, VT_I4, false},
    {u"LigandDisplayMode", 23, MemberKind::Property, VT_I4, false},
    {u"SolventDisplayMode", 24, MemberKind::Property, VT_I4, false},
    {u"BondSize", 25, MemberKind::Property, VT_I4, false},
};

// Differs from kOrbitalMembers only in the name of identifier 1. A call by identifier therefore
// reaches the same member through either table, while a lookup by name depends on which table is
// used.
constexpr MemberInfo kOrbitalDispatchMembers[] = {
    {u"Engery", 1, MemberKind::Property, VT_R8, true},
    {u"Label", 2, MemberKind::Property, VT_BSTR, true},
    {u"Type", 3, MemberKind::Property, VT_I4, true},
};

constexpr EnumValueInfo kVisibilityValues[] = {{u"Invisible", 0}, {u"Visible", 1}, {u"Default", 2}};
// DefaultMode takes 0, so the real modes run from 1 to 7. OcxToolbar::ToolTipText counts modes
// from 0 to 6 with -1 for none, a different range.
constexpr EnumValueInfo kModelDisplayModesValues[] = {
    {u"DefaultMode", 0},      {u"WireFrame", 1},    {u"Sticks", 2},  {u"BallStick", 3},
    {u"CylindricalBonds", 4}, {u"SpaceFilling", 5}, {u"Ribbons", 6}, {u"Cartoons", 7}};
// The values run from 0 to 22 without a gap. The numbers are what callers pass and keep, so a new
// effect belongs at the end; one put in the middle would renumber those after it.
constexpr EnumValueInfo kBackgroundEffectsValues[] = {{u"Solid", 0},
                                                      {u"Sunrise", 1},
                                                      {u"Sunset", 2},
                                                      {u"SunsetOverTheSea", 3},
                                                      {u"SeaAndSky", 4},
                                                      {u"Left", 5},
                                                      {u"Right", 6},
                                                      {u"Middle", 7},
                                                      {u"DualSides", 8},
                                                      {u"DiagonalTopRight", 9},
                                                      {u"DiagonalBottomLeft", 10},
                                                      {u"DiagonalSlash", 11},
                                                      {u"ReversedSlash", 12},
                                                      {u"DiagonalTopLeft", 13},
                                                      {u"DiagonalBottomRight", 14},
                                                      {u"Backslash", 15},
                                                      {u"ReversedBackslash", 16},
                                                      {u"BottomLeftCorner", 17},
                                                      {u"BottomRightCorner", 18},
                                                      {u"TopRightCorner", 19},
                                                      {u"TopLeftCorner", 20},
                                                      {u"Diamond", 21},
                                                      {u"ReversedDiamond", 22}};
constexpr EnumValueInfo kBondOrdersValues[] = {
    {u"UnknownBond", 0}, {u"SingleBond", 1}, {u"DoubleBond", 2}, {u"TripleBond", 3}, {u"DelocalizedBond", 4}};
// Shares no numbering with the model's display modes: 3 is TranslucentSurface here and BallStick
// there.
constexpr EnumValueInfo kSurfaceDisplayModesValues[] = {
    {u"SolidSurface", 0}, {u"WireMeshSurface", 1}, {u"DotsSurface", 2}, {u"TranslucentSurface", 3}};
// Close in meaning to ColorByOptions but numbered differently: colouring by element is 2 here and
// 1 there, by group 3 here and 2 there.
constexpr EnumValueInfo kSurfaceMappingColorValues[] = {
    {u"MapMonochrome", 0},     {u"MapAtomColor", 1},        {u"MapElementColor", 2},
    {u"MapGroupColor", 3},     {u"MapHydrophobicColor", 4}, {u"MapAtomPropertyColor", 5},
    {u"MapPotentialColor", 6}, {u"MapSpinDensityColor", 7}, {u"MapOrbitalColor", 8}};
constexpr EnumValueInfo kColorByOptionsValues[] = {{u"Monochrome", 0}, {u"ByElement", 1},
                                                   {u"ByGroup", 2},    {u"ByDepth", 3},
                                                   {u"ByChain", 4},    {u"ByPartialCharge", 5}};
// "All" is 1 in this enumeration but 2 in the one for hydrogen bonds below, so the two settings
// cannot share a value.
constexpr EnumValueInfo kShowHydrogenOptionsValues[] = {
    {u"HideHydrogen", 0}, {u"ShowAllHydrogen", 1}, {u"ShowPolarHydrogen", 2}};
constexpr EnumValueInfo kHydrogenBondOptionsValues[] = {
    {u"HideHydrogenBond", 0}, {u"ShowIntermolecular", 1}, {u"ShowAllHydrogenBond", 2}};
constexpr EnumValueInfo kOrbitalTypesValues[] = {
    {u"OrbitalUnknown", 0}, {u"OrbitalHOMO", 1}, {u"OrbitalLUMO", 2}};
// The same numbers as OcxToolbar::SetPosition takes: 0 hides the toolbar and 1 to 4 choose left,
// top, right and bottom. A toolbar that was never given a position starts with 4,
// ShowToolbarBottom.
constexpr EnumValueInfo kShowToolbarOptionsValues[] = {{u"HideToolbar", 0},
                                                       {u"ShowToolbarLeft", 1},
                                                       {u"ShowToolbarTop", 2},
                                                       {u"ShowToolbarRight", 3},
                                                       {u"ShowToolbarBottom", 4}};
// DemoStatic is 0, so a value that was merely zeroed means no motion.
constexpr EnumValueInfo kDemoModeOptionsValues[] = {{u"DemoStatic", 0}, {u"DemoSpin", 1}, {u"DemoRock", 2}};
constexpr EnumValueInfo kAxisOptionsValues[] = {{u"AxisX", 0}, {u"AxisY", 1}, {u"AxisZ", 2}};

// Binds each value list to its published name. A list above reaches the library only through its
// row here.
constexpr EnumInfo kEnums[] = {{u"Visibility", kVisibilityValues},
                               {u"ModelDisplayModes", kModelDisplayModesValues},
                               {u"BackgroundEffects", kBackgroundEffectsValues},
                               {u"BondOrders", kBondOrdersValues},
                               {u"SurfaceDisplayModes", kSurfaceDisplayModesValues},
                               {u"SurfaceMappingColor", kSurfaceMappingColorValues},
                               {u"ColorByOptions", kColorByOptionsValues},
                               {u"ShowHydrogenOptions", kShowHydrogenOptionsValues},
                               {u"HydrogenBondOptions", kHydrogenBondOptionsValues},
                               {u"OrbitalTypes", kOrbitalTypesValues},
                               {u"ShowToolbarOptions", kShowToolbarOptionsValues},
                               {u"DemoModeOptions", kDemoModeOptionsValues},
                               {u"AxisOptions", kAxisOptionsValues}};

} // namespace

// The header declares these objects extern; without that declaration in view, a const at namespace
// scope would be private to this source and other code could not link to it. The two interfaces of
// the control take their identifiers from the header, which other code can use as constants too.
const InterfaceInfo kIVeranthCtl{u"IVeranthCtl", IID_IVeranthCtl, kCtlMembers};
const InterfaceInfo kIVeranthEvents{u"IVeranthEvents", IID_IVeranthEvents, kEventsMembers};
// In COM the identifier is the interface: clients built against it ask for exactly this value.
// Give an interface a new one when its members change incompatibly, and never use one value for
// two different contracts.
const InterfaceInfo kIAtom{u"IAtom", MakeGuid("1b8a8b77-d80e-4210-a7df-cf7c4b5f4535"), kAtomMembers};
const InterfaceInfo kIAtoms{u"IAtoms", MakeGuid("e36a88f0-32ab-4960-82e4-badbff186ce2"), kAtomsMembers};
const InterfaceInfo kIBond{u"IBond", MakeGuid("0d740397-1144-4db4-923e-8f979f1e10eb"), kBondMembers};
const InterfaceInfo kIBonds{u"IBonds", MakeGuid("8455691b-9dd6-4f81-9d17-a956c7c73556"), kBondsMembers};
const InterfaceInfo kIGroup{u"IGroup", MakeGuid("2934f72e-0b7f-4fcb-8898-36291f4a4a24"), kGroupMembers};
const InterfaceInfo kIGroups{u"IGroups", MakeGuid("39c54f56-b62a-43b6-9307-6bd600996c95"), kGroupsMembers};
const InterfaceInfo kISelection{u"ISelection", MakeGuid("d23ba752-569a-410e-abb1-c99035a88903"),
                                kSelectionMembers};
const InterfaceInfo kIPoint3D{u"IPoint3D", MakeGuid("27d41725-cf96-4465-8cd3-da15c65333ca"), kPoint3DMembers};
const InterfaceInfo kIDisplayOption{u"IDisplayOption", MakeGuid("b4d93363-63ed-409c-9791-e222a167156b"),
                                    kDisplayOptionMembers};
const InterfaceInfo kISurface{u"ISurface", MakeGuid("3b74cc14-695d-466a-81e0-610b751742f1"), kSurfaceMembers};
const InterfaceInfo kISurfaces{u"ISurfaces", MakeGuid("1b54437e-8101-4db6-a6c3-dc401e58b256"),
                               kSurfacesMembers};
const InterfaceInfo kIOrbital{u"IOrbital", MakeGuid("e5eae10f-58ca-42ac-8e9c-d7e6fc9bbd55"), kOrbitalMembers};
const InterfaceInfo kIOrbitals{u"IOrbitals", MakeGuid("b99c46fc-b7ff-4d6d-8811-ad4ba5c8f06b"),
                               kOrbitalsMembers};
const InterfaceInfo kIMeasurement{u"IMeasurement", MakeGuid("3dab26f6-66e4-4c21-89cf-2303a15d8a6e"),
                                  kMeasurementMembers};
const InterfaceInfo kIMeasurements{u"IMeasurements", MakeGuid("aff8ea43-e36a-4240-abd7-616d827a394a"),
                                   kMeasurementsMembers};
const InterfaceInfo kISettings{u"ISettings", MakeGuid("e49e7bb2-68b1-423a-97dc-eb8ddcca9d75"),
                               kSettingsMembers};
// Copies the name and identifier of kIOrbital, so an orbital object presents itself as IOrbital
// whichever table describes it. It must stay below kIOrbital, since objects in one source are
// initialised from top to bottom and the identifier is read from there.
const InterfaceInfo kOrbitalDispatch{u"IOrbital", kIOrbital.iid, kOrbitalDispatchMembers};

namespace {

// The 18 interfaces the library publishes. kOrbitalDispatch is left out on purpose of naming: with
// it the library would list IOrbital twice under one identifier, once with "Energy" and once with
// "Engery". The entries are addresses, so they do not depend on when the objects are filled in.
const InterfaceInfo* const kInterfaces[] = {
    &kIVeranthCtl, &kIVeranthEvents, &kIAtom,      &kIAtoms,       &kIBond,          &kIBonds,
    &kIGroup,      &kIGroups,        &kISelection, &kIPoint3D,     &kIDisplayOption, &kISurface,
    &kISurfaces,   &kIOrbital,       &kIOrbitals,  &kIMeasurement, &kIMeasurements,  &kISettings};

// Both classes offer the same interface and the same events and differ only in name and class
// identifier. A member added to kCtlMembers thus appears on both.
const CoclassInfo kCoclasses[] = {
    {u"VeranthEmbed", kEmbedClassId, &kIVeranthCtl, &kIVeranthEvents},
    {u"CVeranthCtl", kControlClassId, &kIVeranthCtl, &kIVeranthEvents},
};

} // namespace

// Gives the same library object on every call, so callers may keep the reference for as long as
// the program's statics live.
const TypeLibraryInfo& VeranthTypeLibrary() {
    // Built on the first call, and only once even if several threads arrive together, as the
    // language guarantees for local statics.
    static const TypeLibraryInfo library{u"VeranthControl11", kLibraryId, kLibraryMajor, kLibraryMinor,
                                         kInterfaces,         kCoclasses, kEnums};
    return library;
}

} // namespace veranth
