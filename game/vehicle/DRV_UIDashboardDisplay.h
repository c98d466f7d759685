#pragma once
#include "engine/core/Component.h"

#include <array>
#include <cstdint>
#include <string_view>

// The scene's dashboard: the gauges and switch buttons under this object. The registry shows
// it while a player vehicle drives and hides it otherwise (when asked to). `TopButtonsOnly`
// keeps only the children whose name starts with "Top"; `Off` hides every child.
class DRV_UIDashboardDisplay : public eng::Component {
public:
    // Stored by member name; never renumber.
    enum class DisplayType : std::int32_t { Full = 0, Customization = 1, TopButtonsOnly = 2, Off = 3 };

    DisplayType displayType = DisplayType::Full;

    /// Shows the children this type shows and hides the rest.
    void SetDisplayType(DisplayType type);

    void Describe(eng::FieldVisitor& v) override;

protected:
    void Start() override { SetDisplayType(displayType); }
};

template <>
struct eng::EnumNames<DRV_UIDashboardDisplay::DisplayType> {
    static constexpr std::array<std::string_view, 4> names{"Full", "Customization", "TopButtonsOnly", "Off"};
};
