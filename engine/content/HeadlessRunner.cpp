/*
 * Drives an engine by hand for runs without a window: a load call puts a scene into engine_, then
 * Step advances it by one fixed frame time per frame.
 */
#include "engine/content/HeadlessRunner.h"

namespace engine::content {

HeadlessRunner::HeadlessRunner(AssetStore* store) : store_(store ? store : &AssetStore::Default()) {}

void HeadlessRunner::OpenSceneList(const std::string& listPath, int first) {
    const SceneList list = SceneList::Load(*store_, listPath);
    UseSceneList(engine_, *store_, list);
    engine_.LoadSceneNow(first);
    if (!engine_.lastSceneError.empty()) throw ContentError(engine_.lastSceneError);
}

Scene& HeadlessRunner::LoadSceneFile(const std::string& contentPath) {
    engine_.MakeCurrent();
    // The content:: prefix is needed: inside the class the bare name would find this member, not
    // the free function.
    return engine_.SetScene(content::LoadSceneFile(engine_, contentPath, *store_));
}

Scene& HeadlessRunner::LoadSceneText(std::string_view json, const std::string& name) {
    engine_.MakeCurrent();
    return engine_.SetScene(content::LoadSceneText(engine_, json, name, *store_));
}

void HeadlessRunner::Step(int frames) {
    for (int i = 0; i < frames; ++i)
        engine_.Tick(frameTime);
}

}  // namespace engine::content
