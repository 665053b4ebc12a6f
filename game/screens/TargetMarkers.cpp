/*
 * Marks the level's open targets with round badges, either right above a target or at the screen's
 * edge pointing towards it. Each late frame Targets lists what needs marking, OnLateFrame finds a
 * free place for each badge and updates `markers_`, and Draw paints that list without deciding
 * anything. Markers persist between frames so that they can fade, and a target's previous edge
 * badge influences the next choice. Places are in pixels from the top left, with y growing
 * downwards.
 */
#include "game/screens/TargetMarkers.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <glm/geometric.hpp>

#include "engine/core/Reflection.h"
#include "engine/core/SceneObject.h"
#include "engine/core/Time.h"
#include "engine/gui/DrawSurface.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "game/controls/OnScreenJoystick.h"
#include "game/crew/CharacterController.h"
#include "game/crew/FollowedObject.h"
#include "game/hazards/Cat.h"
#include "game/hazards/Fire.h"
#include "game/hazards/Grab.h"
#include "game/hazards/HostageController.h"
#include "game/level/Level.h"

namespace firebrigade {

namespace {

using engine::Vector2;
using engine::gui::Rect;

constexpr float kArrowShare = 0.45f;  // the arrow's length past the badge, a share of its radius
constexpr float kApartShare = 2.1f;   // badges whose centres are closer than this many radii touch
constexpr float kTurnStep = 0.12f;    // radians an edge badge's way is turned to find a free place
// Eight turns of 0.12 reach 0.96 radians, about 55 degrees, to either side.
constexpr int kTurns = 8;             // turns to either side before it is left out
// A target marked at the edge counts as this much nearer, so that two at about the same distance do
// not take turns fading in and out as the engine moves.
constexpr float kShownNearer = 0.75f;

// One set entry in `dummies` is enough; Targets then leaves the fire unmarked.
bool Fought(const Fire& fire) {
    return std::any_of(fire.dummies.begin(), fire.dummies.end(), [](const auto& d) { return bool(d); });
}

bool Carried(const Cat& cat) {
    return cat.object().layer() == Grab::kCarriedLayer;
}

// Where the ray from `from` along `dir` leaves `area` (from lies inside it).
Vector2 ToBorder(const Rect& area, Vector2 from, Vector2 dir) {
    // Each side the ray heads for gives a distance, and the smallest is the side it meets first.
    // The far sides are taken half a pixel in, so the point does not land on the edge itself: from
    // x = 540 straight right in an area ending at 1030, the result is 1029.5. The final max keeps
    // the point from moving backwards when `from` already lies past a side.
    float s = 1e9f;
    if (dir.x > 0) s = std::min(s, (area.xMax() - 0.5f - from.x) / dir.x);
    if (dir.x < 0) s = std::min(s, (area.x - from.x) / dir.x);
    if (dir.y > 0) s = std::min(s, (area.yMax() - 0.5f - from.y) / dir.y);
    if (dir.y < 0) s = std::min(s, (area.y - from.y) / dir.y);
    return from + dir * std::max(s, 0.0f);
}

// `p` moved out of every blocked rectangle the shorter way, staying inside `area`; none when it cannot.
std::optional<Vector2> Clear(Vector2 p, const Rect& area, const std::vector<Rect>& blocked) {
    // Leaving one rectangle can lead into another, so the test is repeated. Two overlapping ones
    // could send the point to and fro, and the limit of rounds ends that with no result.
    for (int round = 0; round < 8; ++round) {
        const auto in =
            std::find_if(blocked.begin(), blocked.end(), [&](const Rect& b) { return b.Contains(p); });
        if (in == blocked.end()) return area.Contains(p) ? std::optional<Vector2>(p) : std::nullopt;
        // The four straight ways out, half a pixel beyond each side. For (100, 200) in a rectangle
        // spanning x 80 to 300 and y 150 to 400, the left way wins with 20.5 pixels and gives
        // (79.5, 200); if that is outside `area`, the next shortest, up to 149.5, is taken.
        const Vector2 ways[] = {
            {in->x - 0.5f, p.y}, {in->xMax() + 0.5f, p.y}, {p.x, in->y - 0.5f}, {p.x, in->yMax() + 0.5f}};
        std::optional<Vector2> best;
        for (const Vector2& w : ways)
            if (area.Contains(w) && (!best || glm::length(w - p) < glm::length(*best - p))) best = w;
        if (!best) return std::nullopt;
        p = *best;
    }
    return std::nullopt;
}

}  // namespace

void TargetMarkers::Reflect(engine::TypeBuilder& b) {
    Widget::Reflect(b);
    b.Field("level", &TargetMarkers::level)
        .Field("safeZone", &TargetMarkers::safeZone)
        .Field("stick", &TargetMarkers::stick)
        .Field("avoid", &TargetMarkers::avoid)
        .Field("edgeCount", &TargetMarkers::edgeCount)
        .Field("badgeSize", &TargetMarkers::badgeSize)
        .Field("edgeMargin", &TargetMarkers::edgeMargin)
        .Field("lift", &TargetMarkers::lift)
        .Field("fadeSeconds", &TargetMarkers::fadeSeconds)
        .Field("fireIcon", &TargetMarkers::fireIcon)
        .Field("hostageIcon", &TargetMarkers::hostageIcon)
        .Field("catIcon", &TargetMarkers::catIcon)
        .Field("zoneIcon", &TargetMarkers::zoneIcon)
        .Field("fireColor", &TargetMarkers::fireColor)
        .Field("hostageColor", &TargetMarkers::hostageColor)
        .Field("catColor", &TargetMarkers::catColor)
        .Field("zoneColor", &TargetMarkers::zoneColor);
}

float TargetMarkers::BadgeRadius() const {
    const auto p = ScreenPlacement();
    return badgeSize * 0.5f * (p ? p->unit.y : 1.0f);
}

// Rectangles are grown by the badge's radius plus the margin, so that callers can test a badge's
// centre as a mere point. With radius 40 and margin 10, a 200 x 100 widget at (100, 50) becomes
// 300 x 200 at (50, 0).
std::vector<Rect> TargetMarkers::Blocked() const {
    const auto p = ScreenPlacement();
    const float grow = BadgeRadius() + edgeMargin * (p ? p->unit.y : 1.0f);
    const auto grown = [grow](const Rect& r) {
        return Rect{r.x - grow, r.y - grow, r.width + 2 * grow, r.height + 2 * grow};
    };
    std::vector<Rect> out;
    // Hidden widgets block nothing, so the space they leave is used from the next update on.
    for (const auto& w : avoid)
        if (w && w->IsLive() && w->object().activeInHierarchy()) out.push_back(grown(w->ScreenRect()));
    if (stick && stick->object().activeInHierarchy()) {
        // The base and a knob tilted all the way.
        const float reach = stick->radius * (1 + OnScreenJoystick::kKnobShare);
        const Vector2 c = stick->BaseCentre();
        out.push_back(grown({c.x - reach, c.y - reach, 2 * reach, 2 * reach}));
    }
    return out;
}

// Distances are measured from the followed object, or from the world's origin when there is none.
// A hostage with a target or a carried cat gets no badge of its own; it brings in the safe zone's
// badge instead.
std::vector<TargetMarkers::Target> TargetMarkers::Targets() const {
    std::vector<Target> out;
    if (!level) return out;
    const engine::Vector3 from =
        level->followedObject ? level->followedObject->transform().position() : engine::Vector3(0);
    const auto add = [&](Kind kind, engine::Transform& t) {
        out.push_back({kind, &t, glm::length(t.position() - from)});
    };
    bool someoneComing = false;
    for (const auto& f : level->Fires())
        if (f && f->IsLive() && !f->onDestroy && !Fought(*f)) add(Kind::Fire, f->transform());
    for (const auto& h : level->Hostages()) {
        if (!h || !h->IsLive() || h->saved) continue;
        if (h->target)
            someoneComing = true;
        else
            add(Kind::Hostage, h->transform());
    }
    for (const auto& c : level->Cats()) {
        if (!c || !c->IsLive() || c->Rescued()) continue;
        if (Carried(*c))
            someoneComing = true;
        else
            add(Kind::Cat, c->transform());
    }
    std::sort(out.begin(), out.end(),
              [](const Target& a, const Target& b) { return a.distance < b.distance; });
    // The zone first: it is where whoever is carried or led has to go.
    if (someoneComing && safeZone) out.insert(out.begin(), Target{Kind::Zone, safeZone.Get(), 0});
    return out;
}

void TargetMarkers::OnLateFrame() {
    std::vector<const engine::Transform*> shown;
    // Last frame's edge badges are noted before the placing below overwrites `edge`. Every marker
    // then starts as unwanted and has to be claimed again by `show`.
    for (Marker& m : markers_) {
        if (m.wanted && m.edge) shown.push_back(m.target.Get());
        m.wanted = false;
    }
    const engine::render::Camera* camera = engine::render::Camera::main();
    // When this fails nothing is claimed, so the existing badges still fade out below instead of
    // freezing.
    if (camera && level && !level->HasTutorial()) {
        const float w = static_cast<float>(engine::Screen::width());
        const float h = static_cast<float>(engine::Screen::height());
        const auto placement = ScreenPlacement();
        const float unit = placement ? placement->unit.y : 1.0f;
        const float r = BadgeRadius();
        const float inset = edgeMargin * unit + r;
        // The area for badge centres, not for whole badges: with a margin of 20 pixels and a
        // radius of 40, a 1080 x 1920 screen leaves 960 x 1800 starting at (60, 60).
        const Rect area{inset, inset, w - 2 * inset, h - 2 * inset};
        const std::vector<Rect> blocked = Blocked();
        const auto clear = [&](Vector2 p) {
            return area.Contains(p) &&
                   std::none_of(blocked.begin(), blocked.end(), [&](const Rect& b) { return b.Contains(p); });
        };
        std::vector<Vector2> taken;
        const auto apart = [&](Vector2 p) {
            return std::none_of(taken.begin(), taken.end(),
                                [&](Vector2 q) { return glm::length(p - q) < kApartShare * r; });
        };
        // Claims a place and the target's marker. Looking the marker up by transform lets a badge
        // keep its alpha when it moves or changes between target and edge.
        const auto show = [&](const Target& t, bool edge, Vector2 at, Vector2 pointing) {
            taken.push_back(at);
            auto it = std::find_if(markers_.begin(), markers_.end(),
                                   [&](const Marker& m) { return m.target.Get() == t.transform; });
            if (it == markers_.end()) {
                markers_.push_back({});
                // The push may have moved the vector's storage, so the iterator is fetched anew.
                it = markers_.end() - 1;
                it->kind = t.kind;
                it->target = t.transform;
            }
            it->wanted = true;
            it->edge = edge;
            it->at = at;
            it->pointing = pointing;
        };

        struct Seen {
            const Target* target;
            bool ahead;
            Vector2 screen;  // pixels from the top left (ahead only)
            Vector2 dir;     // from the screen's middle towards it
        };
        // `seen` holds pointers into `targets`, and `offScreen` holds pointers into `seen`.
        // Neither vector may grow once those pointers are taken, which is why placing starts in a
        // separate loop.
        std::vector<Target> targets = Targets();
        std::vector<Seen> seen;
        const engine::Transform& eye = camera->transform();
        for (const Target& t : targets) {
            const engine::Vector3 world = t.transform->position() + engine::Vector3(0, lift, 0);
            const engine::Vector3 s = camera->WorldToScreen(world);
            // The camera counts y from the bottom, the badges from the top, hence the flip. A
            // target nearer than the near plane is handled as one behind.
            Seen v{&t, s.z > camera->nearClipPlane, {s.x, h - s.y}, {}};
            if (v.ahead) {
                v.dir = v.screen - area.center();
            } else {
                // Behind the camera the projection is mirrored: take the way it lies across the view.
                const engine::Vector3 d = world - eye.position();
                // The up part is negated because y grows downwards here. A target behind and to
                // the right therefore gets a badge at the right.
                v.dir = {glm::dot(d, eye.right()), -glm::dot(d, eye.up())};
            }
            // A direction of no length could not be normalized later, so straight down stands in
            // for it.
            if (glm::length(v.dir) < 1e-3f) v.dir = {0, 1};
            seen.push_back(v);
        }
        // Over their targets first, then at the edge: the zone, then the nearest.
        std::vector<const Seen*> offScreen;
        for (const Seen& v : seen) {
            // Raised by the radius plus the arrow's length, so that the arrow's tip touches the
            // lifted target point: 58 pixels for a radius of 40.
            const Vector2 over = v.screen - Vector2(0, r * (1 + kArrowShare));
            if (v.ahead && clear(over)) {
                // A target whose badge would touch one already placed gets none this frame and is
                // not sent to the edge. As the list is sorted, the nearer target keeps the place.
                if (apart(over)) show(*v.target, false, over, {0, 1});
            } else {
                offScreen.push_back(&v);
            }
        }
        // The zone's -1 sorts before any distance. A target 10 away that had an edge badge counts
        // as 7.5, so a newcomer must be closer than 7.5 to overtake it.
        const auto nearness = [&](const Seen* v) {
            const bool before = std::find(shown.begin(), shown.end(), v->target->transform) != shown.end();
            return v->target->kind == Kind::Zone ? -1.0f
                                                 : v->target->distance * (before ? kShownNearer : 1.0f);
        };
        std::stable_sort(offScreen.begin(), offScreen.end(),
                         [&](const Seen* a, const Seen* b) { return nearness(a) < nearness(b); });
        int edges = 0;
        for (const Seen* v : offScreen) {
            const bool zone = v->target->kind == Kind::Zone;
            // The zone neither needs one of the `edgeCount` places nor uses one up.
            if (!zone && edges >= edgeCount) continue;
            // Where its way meets the edge; taken by another badge or not to be cleared, the nearest
            // free place along the edge, turning the way a little at a time to either side.
            std::optional<Vector2> at;
            const Vector2 way = glm::normalize(v->dir);
            for (int turn = 0; turn <= 2 * kTurns && !at; ++turn) {
                // Turn 0 is the straight way; after it the angles run 0.12, -0.12, 0.24, -0.24 and
                // so on, so the first place that fits is one of those turned least.
                const float angle =
                    kTurnStep * static_cast<float>((turn + 1) / 2) * (turn % 2 ? 1.0f : -1.0f);
                const Vector2 turned{way.x * std::cos(angle) - way.y * std::sin(angle),
                                     way.x * std::sin(angle) + way.y * std::cos(angle)};
                at = Clear(ToBorder(area, area.center(), turned), area, blocked);
                // Clear knows only widgets and the area; the distance to other badges is checked
                // here, and a failure moves on to the next turn.
                if (at && !apart(*at)) at.reset();
            }
            if (!at) continue;
            // A target on screen but under a widget is pointed at; one off screen along its way.
            const bool visible = v->ahead && Rect{0, 0, w, h}.Contains(v->screen);
            const Vector2 towards = visible ? v->screen - *at : v->dir;
            show(*v->target, true, *at,
                 glm::length(towards) > 1e-3f ? glm::normalize(towards) : Vector2(0, 1));
            if (!zone) ++edges;
        }
    }
    // The share of a full fade that fits in this frame: 0.05 seconds of a 0.25 second fade is 0.2,
    // so five frames complete it. Unscaled time keeps fades independent of the game's time scale,
    // and a duration of zero or less switches badges at once.
    const float step = fadeSeconds > 0 ? engine::Time::unscaledFrameSeconds() / fadeSeconds : 1.0f;
    const float r = BadgeRadius();
    for (Marker& m : markers_) {
        m.alpha = std::clamp(m.alpha + (m.wanted ? step : -step), 0.0f, 1.0f);
        // One fading where a badge now shows goes at once rather than lie under or over it.
        if (!m.wanted && std::any_of(markers_.begin(), markers_.end(), [&](const Marker& o) {
                return o.wanted && glm::length(o.at - m.at) < kApartShare * r;
            }))
            m.alpha = 0;
    }
    // A wanted marker stays even at alpha 0, or it would lose its entry before it could fade in.
    std::erase_if(markers_, [](const Marker& m) { return !m.wanted && m.alpha <= 0; });
}

const engine::ui::Sprite& TargetMarkers::IconOf(Kind kind) const {
    switch (kind) {
        case Kind::Fire:
            return fireIcon;
        case Kind::Hostage:
            return hostageIcon;
        case Kind::Cat:
            return catIcon;
        case Kind::Zone:
            break;
    }
    return zoneIcon;
}

const engine::Color& TargetMarkers::ColorOf(Kind kind) const {
    switch (kind) {
        case Kind::Fire:
            return fireColor;
        case Kind::Hostage:
            return hostageColor;
        case Kind::Cat:
            return catColor;
        case Kind::Zone:
            break;
    }
    return zoneColor;
}

// A fading marker is drawn from its stored place, direction and kind, so its target is not
// consulted here.
void TargetMarkers::Draw(const engine::ui::Placement&) {
    engine::gui::DrawSurface& s = engine::gui::DrawSurface::Current();
    if (!s.active()) return;
    const float r = BadgeRadius();
    for (const Marker& m : markers_) {
        if (m.alpha <= 0) continue;
        const engine::Color rim{1, 1, 1, m.alpha};
        engine::Color fill = ColorOf(m.kind);
        fill.a *= m.alpha;
        // The pointing direction turned by a quarter, which spans the arrow's base.
        const Vector2 side(-m.pointing.y, m.pointing.x);
        const Vector2 tip = m.at + m.pointing * (r * (1 + kArrowShare));
        // The arrow's base lies inside the badge at 0.7 of the radius, and the disc painted
        // afterwards covers it, leaving no gap between the two.
        const Vector2 base = m.at + m.pointing * (r * 0.7f);
        s.FillTriangle(tip, base + side * (r * 0.5f), base - side * (r * 0.5f), rim);
        s.FillCircle(m.at, r, rim);
        // The smaller disc leaves a white rim of 0.16 radii. The icon's square has a half diagonal
        // of about 0.82 radii, so its corners stay within this disc.
        s.FillCircle(m.at, r * 0.84f, fill);
        if (const engine::ui::Sprite& icon = IconOf(m.kind))
            s.Image({m.at.x - r * 0.58f, m.at.y - r * 0.58f, r * 1.16f, r * 1.16f}, *icon.texture, rim);
    }
}

}  // namespace firebrigade
