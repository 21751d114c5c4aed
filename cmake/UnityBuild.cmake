# Unity builds: every library and test program compiles its sources in batches, one compiler run per batch, so
# the headers most sources share (the standard library, GoogleTest, the modules' own) are parsed once a batch
# rather than once a source. On two cores this takes about half of a build's compile time.
option(VERANTH_UNITY "Compile the sources of each library and test program in batches" ON)
set(VERANTH_UNITY_BATCH 8 CACHE STRING "Sources per compiler run in a unity build")
if(VERANTH_UNITY)
  set(CMAKE_UNITY_BUILD ON)
  set(CMAKE_UNITY_BUILD_BATCH_SIZE ${VERANTH_UNITY_BATCH})
endif()

# Sources compiled on their own: each defines a file-local name (or opens a namespace for the rest of its file)
# that another source of its target defines too, so the two cannot share a batch. Paths from the project root.
# A new clash shows as a redefinition or an ambiguous name in a Unity/unity_<n>_cxx.cxx; the later of the two
# sources goes here (or configure with -DVERANTH_UNITY=OFF to build source by source).
set(VERANTH_UNITY_APART
  chemcore/formula/mkProteinAnalyzer.cpp
  chemcore/molutil/mkAngularOrder.cpp
  chemcore/objects/mkSetArray.cpp
  chemcore/objects/mkSetForms.cpp
  chemcore/perception/mkPercepDeloc.cpp
  chemcore/perception/mkSymmPartition.cpp
  chemcore/perception/mkSymmStereo.cpp
  compat/net/Net.cpp
  compat/ui/Timers.cpp
  compat/ui/Toolkit.cpp
  control/ctrl/UrlPolicy.cpp
  control/ui/AtomPropertyMapping.cpp
  control/ctrl/ValueParsers.cpp
  exchange/annotation/PLXBioShape.cpp
  exchange/annotation/PLXTLCPlate.cpp
  exchange/base/PLXDataSink.cpp
  conversions/MoleculeToPLX.cpp
  exchange/drawing/PLXDocument.cpp
  exchange/drawing/PLXPage.cpp
  exchange/xml/PLXMLElementTagData.cpp
  fileio/FilterAtomTypeTable.cpp
  fileio/ModelCompound.cpp
  fileio/filters/CIFFilter.cpp
  fileio/filters/PLXMLFilter.cpp
  forcefield/perception/VrtMKMolConverter.cpp
  forcefield/perception/VrtPerception.cpp
  forcefield/typing/LabelSubstructureFinder.cpp
  formats/linear/SMILESToMolecule.cpp
  formats/mdl/MDLPropertyBlock.cpp
  formats/mdl/MDLReadV3000.cpp
  formats/mdl/MDLRxnFile.cpp
  markwell/FileBrowserBar.cpp
  model/building/ApplyAtomLabel.cpp
  model/building/AtomTypeSetter.cpp
  model/building/AtomTypingPasses.cpp
  model/building/BuiltAtomAngles.cpp
  model/building/BuiltAtomDihedrals.cpp
  model/building/CalcSortBuilder.cpp
  model/building/CommandPreconditions.cpp
  model/building/CompoundInsertion.cpp
  model/building/ElementCharges.cpp
  model/building/LabelBackbone.cpp
  model/building/LabelBuilder.cpp
  model/building/LabelBuildingHelpers.cpp
  model/building/LabelPlacement.cpp
  model/building/LabelExpansionContext.cpp
  model/building/ModelLabelParser.cpp
  model/building/OpenValenceFilling.cpp
  model/building/TextEntry.cpp
  model/containers/SimpleModel.cpp
  model/geometry/MeasurementList.cpp
  model/geometry/PointGeometry.cpp
  model/geometry/ZMatrixMeasures.cpp
  model/groups/BioChainSecondaryStructure.cpp
  model/records/Compound.cpp
  model/standins/ModelPerception.cpp
  render/GLDispatch.cpp
  render/SceneRibbons.cpp
  render/SceneWalk.cpp
  slatepen/PaletteBar.cpp
  xmlmodel/ModelToVrx.cpp
  xmlmodel/VrxToModel.cpp
  xmlmodel/VrxSurfaceConversion.cpp
  tests/chemcore/mkGeometryTest.cpp
  tests/control/AtomPropertyMappingTest.cpp
  tests/control/DrawnDefinitionsTest.cpp
  tests/conversions/StructureImportTest.cpp
  tests/conversions/MoleculeToPLXTest.cpp
  tests/conversions/KrvReaderTest.cpp
  tests/chemcore/mkMoleculeFragmentsTest.cpp
  tests/chemcore/mkRingDataTest.cpp
  tests/chemcore/mkSetFormsTest.cpp
  tests/chemcore/mkSetTest.cpp
  tests/chemcore/mkSpecialAtomsTest.cpp
  tests/chemcore/mkStreamPackerTest.cpp
  tests/exchange/BinaryFormTest.cpp
  tests/exchange/DrawingPageTest.cpp
  tests/exchange/DrawingRoundTripTest.cpp
  tests/exchange/DrawingShapesTest.cpp
  tests/exchange/StructureBondTest.cpp
  tests/exchange/StructureNodeTest.cpp
  tests/exchange/StructureTextTest.cpp
  tests/fileio/CIFFilterTest.cpp
  tests/fileio/CoreReadTest.cpp
  tests/fileio/EmbeddedDataTest.cpp
  tests/fileio/MacroMolDocumentTest.cpp
  tests/forcefield/LabelBuildingTest.cpp
  tests/forcefield/LabelParserTest.cpp
  tests/forcefield/ModelWrapperTest.cpp
  tests/forcefield/TextEntryCommandsTest.cpp
  tests/formats/MDLMoleculeTest.cpp
  tests/formats/MolfileOutsideCasesTest.cpp
  tests/formats/TextFormatsTest.cpp
  tests/host/CoreRoadHostTest.cpp
  tests/host/PerceptionHostTest.cpp
  tests/host/SampleControlTest.cpp
  tests/model/AtomTypeSetterTest.cpp
  tests/model/SecondaryStructureTest.cpp
  tests/model/LabelExpansionTest.cpp
  tests/model/CompoundInsertionTest.cpp
  tests/model/BuildingOrderTest.cpp
  tests/model/BuiltAtomDihedralsTest.cpp
  tests/host/VrxMLHostTest.cpp
  tests/model/GroupHierarchyTest.cpp
  tests/model/OpenValenceFillingTest.cpp
  tests/support/XDesktop.cpp
  tests/model/ModelObjectTest.cpp
  tests/platform/CompoundImageTest.cpp
  tests/platform/FieldTypeTest.cpp
  tests/platform/StoredModelTableTest.cpp
  tests/platform/TableTemplateTest.cpp
)

# veranth_unity_apart(<folder>): marks the listed sources of every target defined in <folder> and its subfolders.
function(veranth_unity_apart dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target ${targets})
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    foreach(source ${sources})
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${dir})
      file(RELATIVE_PATH relative ${PROJECT_SOURCE_DIR} ${path})
      if(relative IN_LIST VERANTH_UNITY_APART)
        set_source_files_properties(${source} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir ${subdirs})
    veranth_unity_apart(${subdir})
  endforeach()
endfunction()
