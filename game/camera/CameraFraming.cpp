/*
 * Picks one of two sets of framing values by the screen's shape and writes them into the follow
 * camera, which does the moving. Apply is the single path, run at start and on each frame. It
 * works in two layers: the offset and finish pose are refreshed on each call, while field of view,
 * rotation and position are touched just on the first call and when the orientation flips.
 */
#include "game/camera/CameraFraming.h"

#include "engine/core/Reflection.h"
#include "engine/input/Screen.h"
#include "engine/render/Camera.h"
#include "game/camera/FollowingCamera.h"

namespace firebrigade {

void CameraFraming::Reflect(engine::TypeBuilder& b) {
    b.Field("follow", &CameraFraming::follow)
        .Field("lens", &CameraFraming::lens)
        .Field("menu", &CameraFraming::menu)
        .Field("portraitOffset", &CameraFraming::portraitOffset)
        .Field("portraitMenuOffset", &CameraFraming::portraitMenuOffset)
        .Field("portraitRotation", &CameraFraming::portraitRotation)
        .Field("portraitFieldOfView", &CameraFraming::portraitFieldOfView)
        .Field("portraitFinishPosition", &CameraFraming::portraitFinishPosition)
        .Field("portraitFinishRotation", &CameraFraming::portraitFinishRotation)
        .Field("landscapeOffset", &CameraFraming::landscapeOffset)
        .Field("landscapeMenuOffset", &CameraFraming::landscapeMenuOffset)
        .Field("landscapeRotation", &CameraFraming::landscapeRotation)
        .Field("landscapeFieldOfView", &CameraFraming::landscapeFieldOfView)
        .Field("landscapeFinishPosition", &CameraFraming::landscapeFinishPosition)
        .Field("landscapeFinishRotation", &CameraFraming::landscapeFinishRotation);
}

CameraFraming::Orientation CameraFraming::Current() {
    return engine::Screen::width() > engine::Screen::height() ? Orientation::Landscape
                                                              : Orientation::Portrait;
}

void CameraFraming::Apply() {
    // Leaves before anything is marked as applied, so the call that first finds a follow camera
    // still counts as the first.
    if (!follow) return;
    const Orientation now = Current();
    const bool portrait = now == Orientation::Portrait;
    const bool menuShows = menu && menu->activeInHierarchy();
    // Written ahead of the early return below, since the menu can close without the orientation
    // changing.
    follow->offset = menuShows ? (portrait ? portraitMenuOffset : landscapeMenuOffset)
                               : (portrait ? portraitOffset : landscapeOffset);
    // Kept current on each call because FollowFireEngine reads the pose at the moment of the win.
    follow->fireEnginePosition = portrait ? portraitFinishPosition : landscapeFinishPosition;
    follow->fireEngineRotation = portrait ? portraitFinishRotation : landscapeFinishRotation;
    if (applied_ && now == orientation_) return;

    // Has to be read before applied_ is set, or the snap at the end would not happen.
    const bool first = !applied_;
    applied_ = true;
    orientation_ = now;
    engine::Transform& camera = follow->transform();
    if (lens) lens->fieldOfView = portrait ? portraitFieldOfView : landscapeFieldOfView;
    // After the win OnLateFrame no longer moves the camera, so the new finish pose is set here,
    // and the return keeps the play rotation from replacing it.
    if (follow->anim) {
        camera.SetPosition(follow->fireEnginePosition);
        camera.SetEuler(follow->fireEngineRotation);
        return;
    }
    camera.SetEuler(portrait ? portraitRotation : landscapeRotation);
    // A later flip skips this, so the camera glides to the new offset.
    if (first && follow->target) camera.SetPosition(follow->target->position() + follow->offset);
}

}  // namespace firebrigade
