/*
 * Keeps one object's display values and merges them onto other records. ApplyTo carries over only
 * what a record sets itself, so when several are applied to one target in turn, the later ones
 * win. Assignment, Reset, SetColor and ApplyTo notify the owner of the record they change, while
 * SetDefaults stays silent.
 */
#include "model/display/ModelDisplayProperties.h"

#include "model/objects/ModelObject.h"

VERANTH_DEFINE_POOLED_ALLOCATOR(ModelDisplayProperties)

ModelDisplayProperties::ModelDisplayProperties(ModelObject* o) : owner(o) {
    SetDefaults(false);
}

// The owner is null before the assignment, so its notification does nothing. The override keeps
// its null initializer, so two records never own the same one.
ModelDisplayProperties::ModelDisplayProperties(const ModelDisplayProperties& other) : owner(nullptr) {
    *this = other;
}

ModelDisplayProperties::~ModelDisplayProperties() {
    delete overrideRecord;
}

ModelDisplayProperties& ModelDisplayProperties::operator=(const ModelDisplayProperties& other) {
    if (this != &other) {
        color = other.color;
        defaultColor = other.defaultColor;
        colorApplied = other.colorApplied;
        atomSize = other.atomSize;
        defaultAtomSize = other.defaultAtomSize;
        atomSizeApplied = other.atomSizeApplied;
        bondSize = other.bondSize;
        defaultBondSize = other.defaultBondSize;
        bondSizeApplied = other.bondSizeApplied;
        displayMode = other.displayMode;
        visibility = other.visibility;
        symbolLabel = other.symbolLabel;
        serialLabel = other.serialLabel;
        atomDots = other.atomDots;
        atomSpheres = other.atomSpheres;
        groupLabels = other.groupLabels;
    }
    // Reached on self-assignment too, which copies nothing but still notifies.
    NotifyOwner();
    return *this;
}

void ModelDisplayProperties::SetDefaults(bool isRoot) {
    // The default fields themselves are kept: a record whose defaultColor was changed returns to
    // that colour, not to black.
    color = defaultColor;
    atomSize = defaultAtomSize;
    bondSize = defaultBondSize;
    colorApplied = atomSizeApplied = bondSizeApplied = false;
    visibility = atomSpheres = groupLabels = kAsParent;
    if (isRoot) {
        displayMode = 1;
        symbolLabel = serialLabel = atomDots = kHidden;
    } else {
        displayMode = kModeAsParent;
        symbolLabel = serialLabel = atomDots = kAsParent;
    }
}

void ModelDisplayProperties::Reset() {
    SetDefaults(false);
    NotifyOwner();
}

bool ModelDisplayProperties::IsDefault() const {
    // A colour or size that differs from its default counts even when its applied flag is off.
    // After SetColor(255, 0, 0) on a fresh record this is false, yet ApplyTo copies no colour and
    // returns true.
    return color == defaultColor && atomSize == defaultAtomSize && bondSize == defaultBondSize &&
           !colorApplied && !atomSizeApplied && !bondSizeApplied && displayMode == kModeAsParent &&
           visibility == kAsParent && symbolLabel == kAsParent && serialLabel == kAsParent &&
           atomDots == kAsParent && atomSpheres == kAsParent && groupLabels == kAsParent;
}

void ModelDisplayProperties::NotifyOwner() {
    if (owner) owner->NotifyChanged();
}

void ModelDisplayProperties::SetColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    color = RGBBytes{r, g, b};
    NotifyOwner();
}

bool ModelDisplayProperties::ApplyTo(ModelDisplayProperties& target) const {
    // Comes before the IsDefault test, so even an all-default record ends the transient state on
    // the target.
    if (target.groupLabels == kGroupLabelsTransient) {
        target.groupLabels = kAsParent;
        target.NotifyOwner();
    }
    if (IsDefault()) return false;

    if (visibility != kAsParent) {
        target.visibility = visibility;
        target.NotifyOwner();
    }
    if (colorApplied) {
        target.color = color;
        target.NotifyOwner();
        target.colorApplied = true;
        target.NotifyOwner();
    }
    if (atomSizeApplied) {
        target.atomSize = atomSize;
        target.NotifyOwner();
        target.atomSizeApplied = true;
        target.NotifyOwner();
    }
    if (bondSizeApplied) {
        target.bondSize = bondSize;
        target.NotifyOwner();
        target.bondSizeApplied = true;
        target.NotifyOwner();
    }
    if (displayMode != kModeAsParent) {
        target.displayMode = displayMode;
        target.NotifyOwner();
    }
    std::uint8_t ModelDisplayProperties::*const switches[] = {
        &ModelDisplayProperties::symbolLabel, &ModelDisplayProperties::serialLabel,
        &ModelDisplayProperties::atomDots, &ModelDisplayProperties::atomSpheres,
        &ModelDisplayProperties::groupLabels};
    // Whatever differs from 2 is copied, including a transient 3 in groupLabels: the target then
    // holds 3 until the next ApplyTo onto it.
    for (auto member : switches) {
        if (this->*member != kAsParent) {
            target.*member = this->*member;
            target.NotifyOwner();
        }
    }
    return true;
}

ModelDisplayProperties* ModelDisplayProperties::SetOverride(const ModelDisplayProperties& record) {
    if (overrideRecord) {
        // Passing the current override back in changes nothing and sends no notification.
        if (overrideRecord != &record) *overrideRecord = record;
    } else {
        // The copy starts without an owner, so changes to it notify nobody until SetOwner is
        // called on it.
        overrideRecord = new ModelDisplayProperties(record);
    }
    return overrideRecord;
}
