/*
 * Runs once per late frame: it measures the image, projects the target, lets Place turn the
 * projected point into an allowed centre and an outside flag, then switches the two markers and
 * moves the image. Place works on plain numbers and touches no widget, but it overwrites minX to
 * maxY on each call, so values loaded into those fields do not last. OnStart has to find the
 * markers first; without them only the image moves.
 */
#include "game/level/Tutorial.h"

#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/core/Reflection.h"
#include "engine/core/Scene.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "engine/ui/Canvas.h"

namespace firebrigade {

void Tutorial::Reflect(engine::TypeBuilder& b) {
    b.Field("fireImg", &Tutorial::fireImg)
        .Field("target", &Tutorial::target)
        .Field("safeZone", &Tutorial::safeZone)
        .Field("doors", &Tutorial::doors)
        .Field("minX", &Tutorial::minX)
        .Field("minY", &Tutorial::minY)
        .Field("maxX", &Tutorial::maxX)
        .Field("maxY", &Tutorial::maxY);
}

void Tutorial::OnStart() {
    if (!fireImg) return;
    const engine::Transform& image = fireImg->transform();
    if (image.childCount() > 0) inScreen = &image.GetChild(0)->object();
    if (image.childCount() > 1) outScreen = &image.GetChild(1)->object();
}

float Tutorial::TopMarginPixels() const {
    const engine::ui::Canvas* canvas = fireImg ? fireImg->canvas() : nullptr;
    return kTopMargin * (canvas ? canvas->ScaleFactor() : 1.0f);
}

bool Tutorial::Place(engine::Vector2 screen, bool ahead, int width, int height, engine::Vector2 imageSize,
                     engine::Vector2& placed, float topMargin) {
    // The bounds are for the image's centre, hence the half sizes. A 100 x 100 image on a 1080 x
    // 1920 screen with a 300 pixel margin gets x from 50 to 1030 and y from 50 to 1570.
    minX = imageSize.x * 0.5f;
    maxX = static_cast<float>(width) - minX;
    minY = imageSize.y * 0.5f;
    maxY = static_cast<float>(height) - minY - topMargin;
    float x = screen.x, y = screen.y;
    if (!ahead) {
        // A point behind the camera projects mirrored, so the far bound is taken: x = 200 on that
        // screen becomes 1030.
        x = x < static_cast<float>(width / 2) ? maxX : minX;
        y = y < static_cast<float>(height / 2) ? maxY : minY;
    }
    const bool outside = x > maxX || x < minX || y > maxY || y < minY;
    // max before min: on a screen too small for the area the image keeps to the lower left.
    placed = {std::max(std::min(x, maxX), minX), std::max(std::min(y, maxY), minY)};
    return outside;
}

void Tutorial::OnLateFrame() {
    const engine::render::Camera* camera = engine::render::Camera::main();
    if (!fireImg || !target || !camera) return;
    // Only the size of this rectangle is used; its position is still the previous one.
    const engine::gui::Rect drawn = fireImg->ScreenRect();
    const engine::Vector3 world = target->position();
    const engine::Vector3 screen = camera->WorldToScreen(world);
    const bool ahead = glm::dot(world - camera->transform().position(), camera->forward()) >= 0;
    engine::Vector2 placed;
    const bool outside = Place({screen.x, screen.y}, ahead, engine::Screen::width(), engine::Screen::height(),
                               {drawn.width, drawn.height}, placed, TopMarginPixels());
    if (inScreen) inScreen->SetActive(outside);
    if (outScreen) outScreen->SetActive(!outside);
    // Widgets count their pixels from the top of the screen.
    fireImg->SetScreenPosition({placed.x, static_cast<float>(engine::Screen::height()) - placed.y});
}

void Tutorial::IncreaseCounter(engine::Transform* newTarget) {
    target = newTarget;
    if (!newTarget || newTarget->object().IsBeingDestroyed()) scene().Destroy(&object());
}

}  // namespace firebrigade
