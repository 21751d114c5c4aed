// The attribute ids of the XML model document and their XML names. Each id is 16 bits; the ids come in
// families by element, and every name is distinct, so the name-to-id table is exact. An element name may also
// be an attribute name ("atom"); the element-name table is separate.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// X(id, name) for every attribute, in ascending id order.
#define VRX_ATTRIBUTE_LIST(X)                                                                                \
    X(0x0100, version)                                                                                       \
    X(0x0120, showObject)                                                                                    \
    X(0x0121, showAtomSymbol)                                                                                \
    X(0x0122, showAtomSerialNumber)                                                                          \
    X(0x0123, showGroupLabels)                                                                               \
    X(0x0124, showAtomDots)                                                                                  \
    X(0x0125, showAtomSpheres)                                                                               \
    X(0x0126, objectColorIsApplied)                                                                          \
    X(0x0127, objectColor)                                                                                   \
    X(0x0128, objectDisplayMode)                                                                             \
    X(0x0129, defaultColor)                                                                                  \
    X(0x012A, objectBondSizeIsApplied)                                                                       \
    X(0x012B, objectBondSize)                                                                                \
    X(0x012C, objectBondDefaultSize)                                                                         \
    X(0x012D, objectAtomSizeIsApplied)                                                                       \
    X(0x012E, objectAtomSize)                                                                                \
    X(0x012F, objectAtomDefaultSize)                                                                         \
    X(0x0180, isSubstructure)                                                                                \
    X(0x0181, colorByMode)                                                                                   \
    X(0x0182, colorByAtomPropName)                                                                           \
    X(0x0183, colorByAtomPropSrc)                                                                            \
    X(0x0184, colorByAtomPropSpectraType)                                                                    \
    X(0x0185, colorByAtomPropRangeLow)                                                                       \
    X(0x0186, colorByAtomPropRangeUp)                                                                        \
    X(0x0187, backgroundColor)                                                                               \
    X(0x0188, backgroundShape)                                                                               \
    X(0x0189, backgroundShapeColor)                                                                          \
    X(0x018A, backgroundPic)                                                                                 \
    X(0x018B, backgroundPicAlign)                                                                            \
    X(0x018C, backgroundPicOffset)                                                                           \
    X(0x018D, backgroundPicAlpha)                                                                            \
    X(0x018E, backgroundPicTransparent)                                                                      \
    X(0x018F, backgroundPicTransColor)                                                                       \
    X(0x0190, selectedColor)                                                                                 \
    X(0x0191, alphaHelixColor)                                                                               \
    X(0x0192, betaSheetColor)                                                                                \
    X(0x0193, coilColor)                                                                                     \
    X(0x0194, nucleicAcidColor)                                                                              \
    X(0x0195, labelFontName)                                                                                 \
    X(0x0196, labelFontSize)                                                                                 \
    X(0x0197, labelFontColor)                                                                                \
    X(0x0198, sphereSizeBy)                                                                                  \
    X(0x0199, sphereSizeScale)                                                                               \
    X(0x019A, dotsSizeBy)                                                                                    \
    X(0x019B, dotsDensity)                                                                                   \
    X(0x019C, buildingAutoRectify)                                                                           \
    X(0x019D, buildingAutoCleanupAtomTypes)                                                                  \
    X(0x019E, buildingAutoApplyStandards)                                                                    \
    X(0x019F, buildingAutoCenter)                                                                            \
    X(0x01A0, macroMol)                                                                                      \
    X(0x01A1, buildingBondProximatePercent)                                                                  \
    X(0x01A2, comments)                                                                                      \
    X(0x01A3, dihedraldriverdata)                                                                            \
    X(0x01A4, hydrogenAtomDisplayMode)                                                                       \
    X(0x01A5, hydrogenBondDisplayMode)                                                                       \
    X(0x01A6, lonePairDisplayMode)                                                                           \
    X(0x01A7, showResidueLabels)                                                                             \
    X(0x01A8, displayDelocalizedSystems)                                                                     \
    X(0x0200, viewScaleFactor)                                                                               \
    X(0x0201, viewWidthPixels)                                                                               \
    X(0x0202, viewHeightPixels)                                                                              \
    X(0x0203, viewTransform)                                                                                 \
    X(0x0204, depthFading)                                                                                   \
    X(0x0205, perspective)                                                                                   \
    X(0x0206, showModelAxes)                                                                                 \
    X(0x0207, showViewAxes)                                                                                  \
    X(0x0208, fieldOfView)                                                                                   \
    X(0x0209, stereoMode)                                                                                    \
    X(0x020A, viewFocusCenter)                                                                               \
    X(0x020B, viewOffset)                                                                                    \
    X(0x0230, spectrumName)                                                                                  \
    X(0x0231, spectrumData)                                                                                  \
    X(0x0232, spectrumActive)                                                                                \
    X(0x0240, isCollapsed)                                                                                   \
    X(0x0241, groupName)                                                                                     \
    X(0x0242, groupID)                                                                                       \
    X(0x0243, altPropsObj)                                                                                   \
    X(0x0244, ssFlag)                                                                                        \
    X(0x0245, isSubModel)                                                                                    \
    X(0x0260, isSolvent)                                                                                     \
    X(0x0280, atType)                                                                                        \
    X(0x0281, symbol)                                                                                        \
    X(0x0282, pdbSymbol)                                                                                     \
    X(0x0283, userNum)                                                                                       \
    X(0x0284, cartCoords)                                                                                    \
    X(0x0285, charge)                                                                                        \
    X(0x0286, notInFocus)                                                                                    \
    X(0x0287, formalCharge)                                                                                  \
    X(0x0300, bondAtom1)                                                                                     \
    X(0x0301, bondAtom2)                                                                                     \
    X(0x0302, bondOrderType)                                                                                 \
    X(0x0303, bondOrder)                                                                                     \
    X(0x0380, attAtom)                                                                                       \
    X(0x0381, attBondOrder)                                                                                  \
    X(0x0382, attAttAtom)                                                                                    \
    X(0x0383, attAngleAtom)                                                                                  \
    X(0x0384, attThirdAtom)                                                                                  \
    X(0x0385, attOtherAtom)                                                                                  \
    X(0x0386, attAngle)                                                                                      \
    X(0x0387, attAngleType)                                                                                  \
    X(0x0400, surfDatVertexList)                                                                             \
    X(0x0401, surfDatNormalList)                                                                             \
    X(0x0402, surfDatTriangleList)                                                                           \
    X(0x0403, surfDatVertexColorList)                                                                        \
    X(0x0404, surfDatVertexPropertyList)                                                                     \
    X(0x0405, surfDatVertexExclusionList)                                                                    \
    X(0x0406, gridDatXDim)                                                                                   \
    X(0x0407, gridDatYDim)                                                                                   \
    X(0x0408, gridDatZDim)                                                                                   \
    X(0x0409, gridDatXSize)                                                                                  \
    X(0x040A, gridDatYSize)                                                                                  \
    X(0x040B, gridDatZSize)                                                                                  \
    X(0x040C, gridDatOrigin)                                                                                 \
    X(0x040D, gridDatData)                                                                                   \
    X(0x0500, surfIsVisible)                                                                                 \
    X(0x0501, surfGridResolution)                                                                            \
    X(0x0502, surfDisplayMode)                                                                               \
    X(0x0503, surfColorMapMode)                                                                              \
    X(0x0504, surfColor)                                                                                     \
    X(0x0505, surfData)                                                                                      \
    X(0x0506, surfIsocontour)                                                                                \
    X(0x0507, surfGridData)                                                                                  \
    X(0x0508, surfAlphaBlending)                                                                             \
    X(0x0509, surfSpecular)                                                                                  \
    X(0x050A, molSurfType)                                                                                   \
    X(0x050B, molSurfProbeRadius)                                                                            \
    X(0x050C, calcName)                                                                                      \
    X(0x050D, calcAtoms)                                                                                     \
    X(0x050E, calcPartialCharges)                                                                            \
    X(0x050F, calcAtomicCoordinates)                                                                         \
    X(0x0510, calcWaveFunction)                                                                              \
    X(0x0511, calcGaussianCheckpointData)                                                                    \
    X(0x0512, calcMOPACKeywords)                                                                             \
    X(0x0513, calcCurrentOrbital)                                                                            \
    X(0x0514, calcOrbitalEnergyUnits)                                                                        \
    X(0x0515, wfIsSemiEmpirical)                                                                             \
    X(0x0516, wfIsOpenShell)                                                                                 \
    X(0x0517, wfNumOrbitals)                                                                                 \
    X(0x0518, wfNumElectrons)                                                                                \
    X(0x0519, wfNumAlphaElectrons)                                                                           \
    X(0x051A, wfAlphaOccupation)                                                                             \
    X(0x051B, wfBetaOccupation)                                                                              \
    X(0x051C, wfAlphaEigenvectors)                                                                           \
    X(0x051D, wfBetaEigenvectors)                                                                            \
    X(0x051E, wfAlphaEigenvalues)                                                                            \
    X(0x051F, wfBetaEigenvalues)                                                                             \
    X(0x0520, wfPrincipleZetaExponents)                                                                      \
    X(0x0521, wfDensityMatrix)                                                                               \
    X(0x0522, wfSpinDensityMatrix)                                                                           \
    X(0x0523, wfOverlapMatrix)                                                                               \
    X(0x0524, wfHOMOIndex)                                                                                   \
    X(0x0525, wfLUMOIndex)                                                                                   \
    X(0x0526, molOrbitalType)                                                                                \
    X(0x0527, molOrbitalIndex)                                                                               \
    X(0x0528, molOrbitalName)                                                                                \
    X(0x0529, molOrbitalEnergy)                                                                              \
    X(0x052A, molOrbitalPositiveAmplitudeColor)                                                              \
    X(0x052B, molOrbitalNegativeAmplitudeColor)                                                              \
    X(0x052C, chargeDensityMappedOrbital)                                                                    \
    X(0x052D, electPotPositiveColor)                                                                         \
    X(0x052E, electPotNegativeColor)                                                                         \
    X(0x0800, measureTableAtoms)                                                                             \
    X(0x0801, measureTableActual)                                                                            \
    X(0x0802, measureTableOptimal)                                                                           \
    X(0x0803, measureTableVisible)                                                                           \
    X(0x8018, name)                                                                                          \
    X(0x8019, value)                                                                                         \
    X(0x801A, type)                                                                                          \
    X(0x801B, source)                                                                                        \
    X(0x801C, modeldependent)                                                                                \
    X(0x801D, atom)

// The ids by name: VrxAttr::cartCoords is 0x0284.
namespace VrxAttr {
// Turns a list entry into a typed constant, so X(0x0300, bondAtom1) becomes a uint16_t bondAtom1
// equal to 0x0300. Being constexpr, the constants can serve as case labels, as the attribute
// switches of the element classes need. Being inline, they can be defined in a header that several
// source files include. The namespace keeps common words such as name, type, value and atom from
// clashing with other identifiers; inside a class with a member of the same name, the VrxAttr::
// prefix is what selects the id. An entry must be a valid identifier, so a C++ keyword cannot be
// listed.
#define VRX_ATTRIBUTE_CONSTANT(id, name) inline constexpr std::uint16_t name = id;
// The same list produces these constants and the rows of the lookup tables, so a new attribute
// needs one new entry and the two cannot drift apart. A name listed twice fails to compile here as
// a redefinition, while an id listed twice would compile and leave its second name out of the
// tables. Values matter beyond uniqueness: VrxBond tests for its attributes with the range
// bondAtom1 to bondOrder, 0x0300 to 0x0303, so an unrelated id must not be placed inside that
// range, and the two end points must remain its lowest and highest.
VRX_ATTRIBUTE_LIST(VRX_ATTRIBUTE_CONSTANT)
#undef VRX_ATTRIBUTE_CONSTANT
} // namespace VrxAttr

// Fills the id-to-name table when it is empty, then the name-to-id table from it. Later calls return at once.
void InitVrxAttributeNames();

// The name of the id; an id without one gives "attrib" and the id in four lower-case hexadecimal digits.
std::string GetVrxAttributeName(std::uint16_t id);
// The id of a name of the table (exact, case-sensitive); 0 for any other name, "attrib" names included.
std::uint16_t GetVrxAttributeID(std::string_view name);
// The number of ids in the table.
std::size_t VrxAttributeCount();
