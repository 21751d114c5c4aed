// The type library "VeranthControl11" (version 11.0): the control's dispatch interface and event interface,
// the sixteen automation interfaces, their classes and enumerations, with the identifiers of this build.
#pragma once

#include "compat/com/TypeInfo.h"

namespace veranth {

inline constexpr compat::com::GUID kLibraryId = compat::com::MakeGuid("ffcf0efe-8647-47f1-8727-e7b430c2bafb");
inline constexpr std::uint16_t kLibraryMajor = 11;
inline constexpr std::uint16_t kLibraryMinor = 0;

// The two control classes: the embedding variant and the main control.
inline constexpr compat::com::CLSID kEmbedClassId =
    compat::com::MakeGuid("f4088152-ea99-44be-8119-a7851cdffc13");
inline constexpr compat::com::CLSID kControlClassId =
    compat::com::MakeGuid("48b73950-a08f-4db5-9c12-e0622186e4df");

inline constexpr compat::com::IID IID_IVeranthCtl =
    compat::com::MakeGuid("1a1d9843-b4f0-4c2e-8796-3e8db4af9cdc");
inline constexpr compat::com::IID IID_IVeranthEvents =
    compat::com::MakeGuid("2ccbf0df-b364-479b-b266-3b6b42ca5234");

// Dispatch identifiers of IVeranthCtl.
namespace dispid {
constexpr compat::com::DISPID kShowToolbar = 1, kShowRotationBar = 2, kData = 3, kVersion = 4,
                              kShowContextMenu = 5, kEncodeData = 6, kFullscreen = 7, kDataURL = 8,
                              kModified = 9, kRotation = 10, kAutoRedraw = 11, kIsProgrammable = 12,
                              kDemoMode = 13, kDemoAxis = 14, kDemoSpeed = 15, kRockAmplitude = 16,
                              kViewOnly = 17;
constexpr compat::com::DISPID kDisplay = 100, kAtoms = 101, kBonds = 102, kGroups = 103, kSelection = 104,
                              kSurfaces = 105, kSettings = 106, kMeasurements = 107;
constexpr compat::com::DISPID kClear = 200, kPlayDemo = 201, kPlayMovie = 202, kSpin = 203, kStop = 204,
                              kFocusView = 205, kMoveToCenter = 206, kFitToWindow = 207, kAbout = 208,
                              kRedraw = 209, kGetData = 210, kSetData = 211, kSetControlParameter = 299;
constexpr compat::com::DISPID kDataChanged = 1;
} // namespace dispid

// The interfaces by their type-library names.
extern const compat::com::InterfaceInfo kIVeranthCtl;
extern const compat::com::InterfaceInfo kIVeranthEvents;
extern const compat::com::InterfaceInfo kIAtom, kIAtoms, kIBond, kIBonds, kIGroup, kIGroups, kISelection,
    kIPoint3D, kIDisplayOption, kISurface, kISurfaces, kIOrbital, kIOrbitals, kIMeasurement, kIMeasurements,
    kISettings;
// The dispatch table of `Orbital`: the same members as kIOrbital, except that the energy answers to the
// name "Engery" there, while the type library names it "Energy".
extern const compat::com::InterfaceInfo kOrbitalDispatch;

const compat::com::TypeLibraryInfo& VeranthTypeLibrary();

} // namespace veranth
