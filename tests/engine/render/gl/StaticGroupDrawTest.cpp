/*
 * Checks that drawing a static group by its visible faces gives exactly the picture of drawing
 * each block whole, with far fewer vertices. SetUp builds one map that mixes grid boxes with
 * shapes that do not fit the grid, and Draw switches the group path on or off for the same scene.
 * ExpectSamePicture renders both ways and compares the pixels, leaving the counters of the grouped
 * frame for the caller. One test uses the map as built, the other edits it and also watches how
 * many chunks are uploaded again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "engine/core/Engine.h"
#include "engine/input/Screen.h"
#include "engine/platform/Window.h"
#include "engine/render/Camera.h"
#include "engine/render/Light.h"
#include "engine/render/ShapeRenderer.h"
#include "engine/render/StaticGroup.h"
#include "engine/render/gl/Renderer.h"
#include "engine/render/gl/Screenshot.h"
#include "tests/engine/render/gl/OffscreenDrawingTest.h"

using namespace engine;
using namespace engine::render;
using namespace engine::platform;

namespace {

constexpr int kWidth = 240, kHeight = 160;

// A lit hill of unit boxes (columns of varying height, one cell turned, a tree of other meshes and a
// pane of glass on top) in a static group, seen from above at an angle.
class StaticGroupDrawTest : public testing_support::OffscreenDrawingTest<kWidth, kHeight> {
  protected:
    // Stops after a fatal failure in the base SetUp, which returns here without a usable renderer.
    void SetUp() override {
        OffscreenDrawingTest::SetUp();
        if (HasFatalFailure()) return;
        Scene& s = engine.scene();
        SceneObject* cam = s.CreateObject("Camera");
        cam->transform().SetLocalPosition({4, 14, -9});
        cam->transform().LookAt({4, 0, 5});
        cam->AddComponent<Camera>();
        s.CreateObject("Sun")->AddComponent<Light>()->transform().SetLocalEuler({50, -30, 0});

        map = s.CreateObject("Map");
        auto* group = map->AddComponent<StaticGroup>();
        // Cells match the unit boxes at whole coordinates, and with chunks of 4 the 9 x 9 map
        // spans several chunks, so borders between chunks are drawn too.
        group->gridCell = 1;
        group->chunkSize = 4;
        for (int x = 0; x < 9; ++x)
            for (int z = 0; z < 9; ++z) {
                // Heights run from 1 to 4: x = 5, z = 5 gives 1 + 50 % 4 = 3. Uneven neighbours
                // leave some side faces open and cover others.
                const int h = 1 + (x * 7 + z * 3) % 4;
                for (int y = 0; y < h; ++y) {
                    // The colour changes with height and column, so a face drawn in the wrong
                    // place or with another block's colour shows up in the comparison.
                    ShapeRenderer* r = Add(map, {float(x), float(y), float(z)}, PrimitiveMesh::Box,
                                           {0.2f + 0.08f * float(y), 0.6f, 0.2f + 0.02f * float(x), 1});
                    // A quarter turn leaves a cube's outline as it was but not its rotation, so
                    // this cell tests a box that is not aligned like the rest.
                    if (x == 4 && z == 4 && y == 0) r->transform().SetLocalEuler({0, 90, 0});
                }
            }
        Add(map, {2, 4.6f, 2}, PrimitiveMesh::Sphere, {0.1f, 0.5f, 0.1f, 1});
        Add(map, {2, 3.9f, 2}, PrimitiveMesh::Cylinder, {0.4f, 0.25f, 0.1f, 1})
            ->transform()
            .SetLocalScale({0.3f, 1, 0.3f});
        // Half transparent and half a unit off the grid, so it has to be blended over whatever the
        // group drew.
        Add(map, {6, 4.5f, 6}, PrimitiveMesh::Box, {0.6f, 0.8f, 1, 0.5f});
    }

    ShapeRenderer* Add(SceneObject* parent, Vector3 position, PrimitiveMesh mesh, Color color) {
        SceneObject* o = engine.scene().CreateObject("Block", &parent->transform());
        o->transform().SetLocalPosition(position);
        auto* r = o->AddComponent<ShapeRenderer>();
        r->mesh = mesh;
        r->color = color;
        return r;
    }
    // The option stays as set until the next Draw or the next test's SetUp.
    Image Draw(bool groups) {
        renderer->options.staticGroups = groups;
        renderer->Render(engine.scene(), 0);
        return Screenshot::Capture(kWidth, kHeight);
    }
    // The picture with the groups against the picture of every block drawn whole.
    void ExpectSamePicture(const char* file) {
        // The grouped picture comes second on purpose: callers read its counters after this
        // returns. The first frame's vertex count must be saved before the second Render replaces
        // it.
        const Image everyBlock = Draw(false);
        const size_t everyBlockVertices = renderer->stats().verticesSubmitted;
        const Image grouped = Draw(true);
        EXPECT_LT(renderer->stats().verticesSubmitted, everyBlockVertices / 2);
        size_t differing = 0;
        // Compares red, green and blue of each pixel and skips the fourth byte, alpha. There is no
        // tolerance: one differing pixel fails the test.
        for (size_t i = 0; i < grouped.data().size(); i += 4)
            if (std::memcmp(&grouped.data()[i], &everyBlock.data()[i], 3) != 0) ++differing;
        EXPECT_EQ(differing, 0u);
        if (differing) {
            grouped.WritePng(::testing::TempDir() + file + std::string("_grouped.png"));
            everyBlock.WritePng(::testing::TempDir() + file + std::string("_every_block.png"));
        }
    }

    Engine engine;
    SceneObject* map = nullptr;
};

}  // namespace

TEST_F(StaticGroupDrawTest, ThePictureIsThatOfEveryBlockDrawnWhole) {
    ExpectSamePicture("static_group");
    // These counters belong to the grouped frame; without them the pictures could match because
    // the group path was never taken.
    EXPECT_GT(renderer->stats().facesDrawn, 0u);
    EXPECT_GT(renderer->stats().staticChunksDrawn, 0u);
}

TEST_F(StaticGroupDrawTest, AnEditShowsOnTheNextFrameAndUploadsOnlyItsChunk) {
    // The first frame sends the chunks, so only the second can show that an unchanged map sends
    // none.
    Draw(true);
    Draw(true);
    EXPECT_EQ(renderer->stats().staticChunksUploaded, 0u);  // nothing changed: nothing sent again
    // Dig a hole into the hill's top and put a block on a neighbour.
    const auto& blocks = map->Find<StaticGroup>()->renderers();
    ShapeRenderer* top = nullptr;
    // Exact comparison works because SetUp placed the blocks at whole numbers. The search ends
    // before the edits below change the group.
    for (ShapeRenderer* r : blocks)
        if (r->transform().localPosition() == Vector3(5, 0, 5)) top = r;
    ASSERT_NE(top, nullptr);
    top->object().SetActive(false);
    Add(map, {1, 5, 1}, PrimitiveMesh::Box, {1, 0, 0, 1});
    Draw(true);
    // The edits lie at x, z = 5, 5 and 1, 1, which chunks of 4 keep apart, so more than one upload
    // is allowed. Nine cells each way need at least nine chunks, so a full upload would exceed the
    // limit.
    EXPECT_LE(renderer->stats().staticChunksUploaded, 3u);
    ExpectSamePicture("static_group_edit");
}
