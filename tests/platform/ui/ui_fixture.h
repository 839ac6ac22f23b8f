#pragma once
// A headless interface for tests: an engine, its UI subsystem at the reference resolution and
// one screen-overlay canvas.

#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace ui_test {

class UiFixture : public testing::Test {
protected:
    UiFixture() : system(engine) {
        engine::GameObject& c = ui::CreateUIObject("Canvas");
        canvas = &c.AddComponent<ui::Canvas>();
        c.AddComponent<ui::CanvasScaler>();
    }

    // A child rectangle placed by its lower-left corner and size, in canvas units.
    engine::GameObject& Box(const char* name, engine::GameObject* parent, float x, float y, float w, float h) {
        engine::GameObject& o = ui::CreateUIObject(name, &(parent ? *parent : canvas->gameObject()).transform());
        auto* r = o.GetComponent<ui::RectTransform>();
        r->anchorMin = r->anchorMax = {0.0f, 0.0f};
        r->pivot = {0.0f, 0.0f};
        r->anchoredPosition = {x, y};
        r->sizeDelta = {w, h};
        return o;
    }
    engine::GameObject& ImageBox(const char* name, engine::GameObject* parent, float x, float y, float w, float h) {
        engine::GameObject& o = Box(name, parent, x, y, w, h);
        o.AddComponent<ui::Image>();
        return o;
    }
    void Tap(glm::vec2 p) {
        system.InjectPointerDown(p);
        system.InjectPointerUp(p);
        engine.Step(1.0f / 60.0f);
    }

    engine::Engine engine;
    ui::UISystem system;
    ui::Canvas* canvas = nullptr;
};

}  // namespace ui_test
