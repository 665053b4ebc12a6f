#pragma once
// Markers that show where what is left to do lies, drawn over the in-game screen. The targets are the
// fires still burning that no fireman fights, the hostages and cats still waiting, and the safe zone
// while a fireman carries a cat or hostages follow. A target whose marker fits on screen gets a badge
// over it, pointing down at it; of the others the safe zone and the `edgeCount` nearest to the fire
// engine get a badge at the screen's edge with an arrow pointing their way. A badge fades in when its
// target becomes one and fades out where it was when the target is reached (the crew on the fire, the
// hostage bumped, the cat picked up, everyone brought in).
//
// Badges keep `edgeMargin` from the screen's edges and stay clear of the widgets in `avoid` (the
// top bar, the timer, the task panel) and of the stick's place: an edge badge that would land on one
// slides off it along the shorter way, and a badge over a target that lies under one moves to where an
// edge badge would go, pointing at it. Sizes are canvas units, so the badges are the same share of the
// screen in both orientations. While the level's tutorial pointer leads the way they stay hidden.

#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/gui/Rect.h"
#include "engine/ui/Sprite.h"
#include "engine/ui/Widget.h"

namespace firebrigade {

class Level;
class OnScreenJoystick;

class TargetMarkers : public engine::ui::Widget {
  public:
    enum class Kind { Fire, Hostage, Cat, Zone };

    engine::Ref<Level> level;
    engine::Ref<engine::Transform> safeZone;
    engine::Ref<OnScreenJoystick> stick;                 // its place is kept clear
    std::vector<engine::Ref<engine::ui::Widget>> avoid;  // and these widgets' rectangles
    int edgeCount = 3;         // targets off screen marked at the edge besides the zone, nearest first
    float badgeSize = 100;     // the badge's diameter, canvas units
    float edgeMargin = 24;     // canvas units between a badge and the screen's edge or a widget to avoid
    float lift = 0.3f;         // metres above a target's origin that its badge points at
    float fadeSeconds = 0.4f;  // real seconds to fade in or out
    engine::ui::Sprite fireIcon, hostageIcon, catIcon, zoneIcon;
    engine::Color fireColor{0.92f, 0.33f, 0.1f, 1};
    engine::Color hostageColor{0.2f, 0.5f, 0.95f, 1};
    engine::Color catColor{0.95f, 0.6f, 0.15f, 1};
    engine::Color zoneColor{0.15f, 0.7f, 0.3f, 1};

    struct Marker {
        Kind kind = Kind::Fire;
        engine::Ref<engine::Transform> target;
        float alpha = 0;           // 0 .. 1
        bool wanted = false;       // a target this frame, so fading in (or shown); otherwise fading out
        bool edge = false;         // at the edge (pointing along `pointing`) or over its target
        engine::Vector2 at;        // the badge's centre, pixels from the top left
        engine::Vector2 pointing;  // unit direction of its arrow on screen (y down)
    };

    static void Reflect(engine::TypeBuilder& b);

    void OnEnabled() { markers_.clear(); }
    // Late, as the camera moves late: the markers see where everything is at the end of the frame.
    void OnLateFrame();
    void Draw(const engine::ui::Placement& p) override;

    // The markers shown or fading, in drawing order.
    const std::vector<Marker>& markers() const { return markers_; }
    // The badge's radius in pixels on the current screen.
    float BadgeRadius() const;
    // The rectangles badges keep out of, in pixels from the top left, grown by a badge's radius and
    // the margin: a badge centre outside all of them leaves the badge clear of what they cover.
    std::vector<engine::gui::Rect> Blocked() const;

  private:
    struct Target {
        Kind kind;
        engine::Transform* transform;
        float distance;
    };
    std::vector<Target> Targets() const;
    const engine::ui::Sprite& IconOf(Kind kind) const;
    const engine::Color& ColorOf(Kind kind) const;

    std::vector<Marker> markers_;
};

}  // namespace firebrigade
