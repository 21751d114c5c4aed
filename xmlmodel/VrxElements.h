// Every element class of the XML model document.
#pragma once

#include "xmlmodel/VrxAtom.h"
#include "xmlmodel/VrxAtomProperty.h"
#include "xmlmodel/VrxAttachmentPoint.h"
#include "xmlmodel/VrxBond.h"
#include "xmlmodel/VrxDataItem.h"
#include "xmlmodel/VrxDocument.h"
#include "xmlmodel/VrxElectStructureCalc.h"
#include "xmlmodel/VrxGroup.h"
#include "xmlmodel/VrxMeasurementsTable.h"
#include "xmlmodel/VrxModel.h"
#include "xmlmodel/VrxSpectrum.h"
#include "xmlmodel/VrxSurfaceCalculation.h"
#include "xmlmodel/VrxSurfaceData.h"
#include "xmlmodel/VrxView.h"
