#pragma once
// A headless engine with one canvas on a screen of a chosen size, builders for widgets, and input fed
// as a window would: one frame at a time, positions given in pixels from the top left.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"
#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/input/Screen.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Widget.h"

class UiTestScene : public ::testing::Test {
  protected:
    void SetUp() override {
        engine::Input::Reset();
        engine::Screen::SetSize(960, 540);
        e.MakeCurrent();
        canvas = e.scene().CreateObject("Canvas")->AddComponent<engine::ui::Canvas>();
        canvas->referenceResolution = {1080, 1920};
    }
    void TearDown() override {
        e.scene().Unload();
        engine::Input::Reset();
        engine::Screen::SetSize(engine::Screen::kDefaultWidth, engine::Screen::kDefaultHeight);
    }

    // A widget of type T under `parent` (the canvas when null), pinned by its anchors.
    template <class T = engine::ui::Widget>
    T* Add(const std::string& name, engine::Vector2 anchor, engine::Vector2 pivot, engine::Vector2 position,
           engine::Vector2 size, engine::SceneObject* parent = nullptr) {
        engine::SceneObject* o =
            e.scene().CreateObject(name, parent ? &parent->transform() : &canvas->transform());
        T* w = o->AddComponent<T>();
        w->anchorMin = w->anchorMax = anchor;
        w->pivot = pivot;
        w->position = position;
        w->size = size;
        return w;
    }

    void Frame(const std::function<void()>& feed = {}) {
        engine::Input::BeginFrame();
        if (feed) feed();
        e.Tick(1.0f / 50);
    }
    // Input counts from the bottom left.
    static engine::Vector2 At(engine::Vector2 topLeft) {
        return {topLeft.x, static_cast<float>(engine::Screen::height() - 1) - topLeft.y};
    }
    void Touch(long long finger, engine::PointerEvent::Type type, engine::Vector2 topLeft) {
        engine::Input::FeedTouch(finger, type, At(topLeft));
    }
    void Tap(engine::Vector2 topLeft, long long finger = 1) {
        Frame([&] { Touch(finger, engine::PointerEvent::Type::Down, topLeft); });
        Frame([&] { Touch(finger, engine::PointerEvent::Type::Up, topLeft); });
    }

    engine::Engine e;
    engine::ui::Canvas* canvas = nullptr;
};
