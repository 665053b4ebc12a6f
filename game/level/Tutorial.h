#pragma once
// The tutorial level's pointer to the next thing to do. Every frame it projects its target through the
// main camera and holds the pointer image (a screen widget) over it, inside a screen area that keeps
// the image whole on screen and 300 pixels clear of the top: pixels of the layout's reference screen
// (its canvas's units), so the band is the same share of the screen as on the phone the screens are
// laid out for, 300 pixels there and 150 on a 960 x 540 or 540 x 960 one. A target behind the camera is moved
// to the opposite edge. Of the image's two children the first (`inScreen`) is shown while the target lies
// outside the area and the second (`outScreen`) while the image sits over it. The level controller
// picks the targets; when it hands over none the pointer removes itself.

#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Transform.h"
#include "engine/ui/Image.h"

namespace firebrigade {

class Tutorial : public engine::Component {
  public:
    static constexpr float kTopMargin = 300;  // canvas units kept free at the top of the screen

    engine::Ref<engine::ui::Image> fireImg;
    engine::Ref<engine::Transform> target;
    engine::Ref<engine::Transform> safeZone;
    // At least two; a door clears its own entry when it breaks.
    std::vector<engine::Ref<engine::Transform>> doors;
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    engine::Ref<engine::SceneObject> inScreen;
    engine::Ref<engine::SceneObject> outScreen;

    static void Reflect(engine::TypeBuilder& b);

    void OnStart();
    // Late, as the camera follows the engine late: both see where everything ended up this frame.
    void OnLateFrame();

    // Points at `newTarget`; with none left (absent or destroyed) the pointer removes itself.
    void IncreaseCounter(engine::Transform* newTarget);
    void Initialize(engine::Transform* newTarget) { target = newTarget; }
    void ShowSaveZone() { target = safeZone; }

    // The area and the image's place for a target at screen point `screen` (pixels from the bottom
    // left), seen by a camera it lies `ahead` of (false: behind it), on a screen of `width` × `height`
    // with an image of `imageSize` pixels and `topMargin` pixels kept free at the top. Sets minX ..
    // maxY; returns whether the point lies outside the area and where the image goes.
    bool Place(engine::Vector2 screen, bool ahead, int width, int height, engine::Vector2 imageSize,
               engine::Vector2& placed, float topMargin = kTopMargin);
    // The pixels kept free at the top of the current screen: kTopMargin units of the pointer's canvas.
    float TopMarginPixels() const;
};

}  // namespace firebrigade
