// How one atom, bond or group is drawn: colour, sizes, display mode and six show/hide switches. Each value
// can be left to the parent: display mode -2 and switch value 2 mean "as the parent"; the applied flags
// say whether colour and sizes are set on this object.
#pragma once

#include <cstdint>

#include "model/objects/FixedSizePool.h"

class ModelObject;

struct RGBBytes {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    bool operator==(const RGBBytes&) const = default;
};

class ModelDisplayProperties {
public:
    static constexpr std::int8_t kModeAsParent = -2;
    static constexpr std::uint8_t kHidden = 0;
    static constexpr std::uint8_t kShown = 1;
    static constexpr std::uint8_t kAsParent = 2;
    static constexpr std::uint8_t kGroupLabelsTransient = 3; // turned back into 2 by ApplyTo

    explicit ModelDisplayProperties(ModelObject* owner = nullptr);
    // The copy has no owner and no override.
    ModelDisplayProperties(const ModelDisplayProperties& other);
    virtual ~ModelDisplayProperties();

    // Copies the values (not the owner, not the override), then notifies the owner.
    ModelDisplayProperties& operator=(const ModelDisplayProperties& other);

    // Values back to their defaults; the root record gets concrete values. No notification.
    void SetDefaults(bool isRoot);
    // SetDefaults(false), then NotifyOwner.
    void Reset();
    bool IsDefault() const;
    // Whether the record holds a colour of its own to colour by group or chain with: one set on it, or one
    // a reader gave it (a colour or default colour other than the inherit value, black).
    bool HasOwnColor() const { return colorApplied || color != RGBBytes{} || defaultColor != RGBBytes{}; }
    void NotifyOwner();
    std::uint8_t GetVisibility() const { return visibility; }
    // Sets the colour only (default colour and colour applied unchanged), then notifies the owner.
    void SetColor(std::uint8_t r, std::uint8_t g, std::uint8_t b);
    // Applies the values this record sets onto the target; false when this record is all defaults.
    bool ApplyTo(ModelDisplayProperties& target) const;
    // Assigns to the existing override, or makes one (from the pool) as a copy of the record.
    ModelDisplayProperties* SetOverride(const ModelDisplayProperties& record);
    ModelDisplayProperties* GetOverride() const { return overrideRecord; }

    ModelObject* GetOwner() const { return owner; }
    void SetOwner(ModelObject* o) { owner = o; }

    ModelObject* owner = nullptr;
    RGBBytes color;
    RGBBytes defaultColor;
    bool colorApplied = false;
    std::int32_t atomSize = 0; // percent
    std::int32_t defaultAtomSize = 0;
    bool atomSizeApplied = false;
    std::int32_t bondSize = 0;
    std::int32_t defaultBondSize = 0;
    bool bondSizeApplied = false;
    std::int8_t displayMode = kModeAsParent; // -2, or a rendering style 0 to 6
    std::uint8_t visibility = kAsParent;
    std::uint8_t symbolLabel = kAsParent;
    std::uint8_t serialLabel = kAsParent;
    std::uint8_t atomDots = kAsParent;
    std::uint8_t atomSpheres = kAsParent;
    std::uint8_t groupLabels = kAsParent;             // also 3 (transient)
    ModelDisplayProperties* overrideRecord = nullptr; // owned

    VERANTH_POOLED_ALLOCATOR()
};
VERANTH_DECLARE_CLASS_POOL(ModelDisplayProperties)
