#pragma once
#include "engine/core/Component.h"
#include "engine/core/Image.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

#include <memory>
#include <string_view>

#include "game/vehicle/DRV_Skidmarks.h"

// Draws the skid-mark strip on its object (a DRV_Skidmarks of one ground material): tyre rubber
// on tarmac, churned turf on grass, grooves in gravel and dirt. The drawn mesh is remade after
// the movement of each frame in which marks were laid; the oldest marks of the ring fade out
// before newer ones take their place.
class SkidStripLook : public eng::Component {
public:
    /// Of the ring, the oldest share that fades out.
    static constexpr float kFadingShare = 0.3f;
    /// Opacity per unit of a section's intensity (how far the tyre slips past its ground's
    /// limit): slips only just past it still leave a mark one can see.
    static constexpr float kIntensityGain = 5.0f;

    /// The look of the marks on the ground named `groundMaterial` ("Asphalt", "Grass", ...).
    static std::shared_ptr<eng::Material> MaterialFor(std::string_view groundMaterial);
    /// The tread: dense in the middle, soft at both edges, a few grooves along it.
    static std::shared_ptr<const eng::Image> Tread();
    /// How much of its intensity a section with ring index `index` keeps when `numMarks` have
    /// been laid in a ring of `maxMarks`: 1, down to 0 over the oldest kFadingShare.
    static float Fade(int index, int numMarks, int maxMarks);

    std::string groundMaterial;

    const eng::Mesh* drawnMesh() const { return drawn.get(); }

protected:
    void OnCreate() override;
    void LateUpdate() override;

private:
    void Remake(DRV_Skidmarks& strip);

    eng::Handle<DRV_Skidmarks> strip;
    std::shared_ptr<eng::Mesh> drawn;
};
