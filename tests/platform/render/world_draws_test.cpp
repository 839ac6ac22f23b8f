// World texts and sprites as the null backend records them, and the stencil masks every draw
// takes from its material: what a headless test of a card can check without GL.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/log.h"
#include "platform/render/camera.h"
#include "platform/render/material.h"
#include "platform/render/null/null_backend.h"
#include "platform/render/render_system.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_mesh.h"

using namespace render;
using engine::GameObject;

namespace {

// A camera 5 m before the origin looking along +z, so things facing -z face it. Without an
// interface the texts measure with the fixed stand-in metrics: half an em per letter, lines
// 1.2 em apart, so a line of 0.12 m has 0.05 m letters.
class WorldDraws : public testing::Test {
protected:
    WorldDraws() {
        engine.AddSubsystem(&system);
        GameObject& cam = GameObject::Create("Stage Camera");
        cam.transform().SetPosition({0, 0, -5});
        cam.AddComponent<Camera>();
    }
    ~WorldDraws() override { engine.RemoveSubsystem(&system); }

    TextMesh& Text(const std::string& s, TextAnchor anchor = TextAnchor::MiddleCenter) {
        auto& t = GameObject::Create("Text " + s).AddComponent<TextMesh>();
        t.characterSize = 0.12f;
        t.anchor = anchor;
        t.SetText(s);
        return t;
    }
    SpriteRenderer& Sprite(const std::string& name) {
        auto& s = GameObject::Create("Sprite " + name).AddComponent<SpriteRenderer>();
        s.sprite = name;
        return s;
    }
    NullBackend& backend() { return *system.backendAs<NullBackend>(); }
    void Frame() { engine.Step(1.0f / 60.0f); }

    engine::Engine engine;
    RenderSystem system{std::make_unique<NullBackend>()};
};

struct AnchorCase {
    TextAnchor anchor;
    glm::vec2 min, max;
};

class TextAnchors : public WorldDraws, public testing::WithParamInterface<AnchorCase> {};

// "ABCD" is 0.2 m wide and one 0.12 m line high; the anchor is the point of that box on the origin.
TEST_P(TextAnchors, PutTheirPointOfTheBoxOnTheOrigin) {
    const AnchorCase c = GetParam();
    TextMesh& t = Text("ABCD", c.anchor);
    t.transform().SetPosition({1, 2, 3});
    const Bounds b = t.bounds();
    EXPECT_NEAR(b.min().x, 1 + c.min.x, 1e-5f);
    EXPECT_NEAR(b.min().y, 2 + c.min.y, 1e-5f);
    EXPECT_NEAR(b.max().x, 1 + c.max.x, 1e-5f);
    EXPECT_NEAR(b.max().y, 2 + c.max.y, 1e-5f);
    EXPECT_NEAR(b.size().z, 0.0f, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Render, TextAnchors,
                         testing::Values(AnchorCase{TextAnchor::UpperLeft, {0, -0.12f}, {0.2f, 0}},
                                         AnchorCase{TextAnchor::UpperCenter, {-0.1f, -0.12f}, {0.1f, 0}},
                                         AnchorCase{TextAnchor::UpperRight, {-0.2f, -0.12f}, {0, 0}},
                                         AnchorCase{TextAnchor::MiddleLeft, {0, -0.06f}, {0.2f, 0.06f}},
                                         AnchorCase{TextAnchor::MiddleCenter, {-0.1f, -0.06f}, {0.1f, 0.06f}},
                                         AnchorCase{TextAnchor::MiddleRight, {-0.2f, -0.06f}, {0, 0.06f}},
                                         AnchorCase{TextAnchor::LowerLeft, {0, 0}, {0.2f, 0.12f}},
                                         AnchorCase{TextAnchor::LowerCenter, {-0.1f, 0}, {0.1f, 0.12f}},
                                         AnchorCase{TextAnchor::LowerRight, {-0.2f, 0}, {0, 0.12f}}));

TEST_F(WorldDraws, LinesStackDownAndAlignByTheAnchorAndTheBoxTurnsWithTheObject) {
    TextMesh& t = Text("AB\nABCD", TextAnchor::LowerRight);
    const TextMesh::Layout& l = t.layout();
    ASSERT_EQ(l.origins.size(), 2u);
    // The short first line sits right-aligned above the long one.
    EXPECT_NEAR(l.origins[0].x, -0.1f, 1e-5f);
    EXPECT_NEAR(l.origins[0].y, 0.12f, 1e-5f);
    EXPECT_NEAR(l.origins[1].x, -0.2f, 1e-5f);
    EXPECT_NEAR(l.origins[1].y, 0.0f, 1e-5f);
    EXPECT_EQ(t.glyphCount(), 6);

    // Scaled twice and turned half round about y, the box doubles and flips to +x.
    t.transform().SetLocalScale({2, 2, 2});
    t.transform().SetLocalEulerAngles({0, 180, 0});
    const Bounds b = t.bounds();
    EXPECT_NEAR(b.min().x, 0.0f, 1e-5f);
    EXPECT_NEAR(b.max().x, 0.4f, 1e-5f);
    EXPECT_NEAR(b.max().y, 0.48f, 1e-5f);
}

TEST_F(WorldDraws, TextIsLaidOutAgainOnlyWhenSomethingItDependsOnChanges) {
    TextMesh& t = Text("+150");
    Frame();
    const int once = t.layoutCount();
    const uint64_t stamp = t.layout().stamp;
    EXPECT_EQ(once, 1);
    t.SetText("+150");
    Frame();
    Frame();
    EXPECT_EQ(t.layoutCount(), once);
    EXPECT_EQ(t.layout().stamp, stamp);

    t.SetText("+200");
    Frame();
    EXPECT_EQ(t.layoutCount(), once + 1);
    EXPECT_NE(t.layout().stamp, stamp);
    EXPECT_EQ(backend().Find(t)->text, "+200");

    t.characterSize = 0.24f;
    t.anchor = TextAnchor::UpperLeft;
    Frame();
    EXPECT_EQ(t.layoutCount(), once + 2);
    EXPECT_NEAR(t.bounds().size().y, 0.24f, 1e-5f);
}

TEST_F(WorldDraws, TheRecordShowsEachTextAndSpriteAsDrawnAndNothingOfHiddenOnes) {
    TextMesh& amount = Text("x 3");
    amount.color = engine::Color(1, 0.5f, 0, 1);
    TextMesh& empty = Text("");
    TextMesh& disabled = Text("off");
    disabled.SetEnabled(false);
    TextMesh& inactive = Text("away");
    inactive.gameObject().SetActive(false);
    SpriteRenderer& arrow = Sprite("ui_arrow");
    arrow.color = engine::Color(0, 1, 0, 1);
    SpriteRenderer& hidden = Sprite("ui_arrow");
    hidden.SetEnabled(false);
    SpriteRenderer& behind = Sprite("ui_arrow");
    behind.transform().SetPosition({0, 0, -20});
    Frame();

    const DrawRecord* a = backend().Find(amount);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->kind, DrawKind::Text);
    EXPECT_EQ(a->text, "x 3");
    EXPECT_EQ(a->glyphs, 2);  // the blank puts no ink down
    EXPECT_EQ(a->color, amount.color);
    EXPECT_EQ(a->queue, kTransparentQueue);
    EXPECT_EQ(a->stencil.mode, StencilMode::None);
    const DrawRecord* s = backend().Find(arrow);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->kind, DrawKind::Sprite);
    EXPECT_EQ(s->sprite, "ui_arrow");
    EXPECT_EQ(s->color, arrow.color);
    EXPECT_TRUE(arrow.isVisible());
    for (Renderer* r : std::vector<Renderer*>{&empty, &disabled, &inactive, &hidden, &behind})
        EXPECT_FALSE(backend().Drew(*r)) << r->gameObject().name;
    EXPECT_EQ(backend().lastFrame().textDraws, 1);
    EXPECT_EQ(backend().lastFrame().glyphs, 2);
    EXPECT_EQ(backend().lastFrame().spriteDraws, 1);
    EXPECT_EQ(backend().lastFrame().meshDraws, 0);

    // Switched off after being drawn, they leave the next frame's record.
    amount.SetEnabled(false);
    arrow.gameObject().SetActive(false);
    Frame();
    EXPECT_EQ(backend().lastFrame().textDraws, 0);
    EXPECT_EQ(backend().lastFrame().spriteDraws, 0);
}

TEST_F(WorldDraws, AnUnknownSpriteIsLoggedOnceAndDrawsNothing) {
    backend().KnowSprites({"ui_garage_currency_hard"});
    SpriteRenderer& known = Sprite("ui_garage_currency_hard");
    SpriteRenderer& unknown = Sprite("no_such_sprite");
    SpriteRenderer& plain = Sprite("");  // the plain white sprite: a flat colour
    engine::LogCapture log;
    Frame();
    Frame();
    Frame();
    EXPECT_TRUE(backend().Drew(known));
    EXPECT_TRUE(backend().Drew(plain));
    EXPECT_FALSE(backend().Drew(unknown));
    EXPECT_FALSE(unknown.isVisible());
    EXPECT_EQ(log.Count("no sprite \"no_such_sprite\""), 1);

    // Another wrong name is worth its own line; a right one draws.
    unknown.sprite = "still_missing";
    Frame();
    EXPECT_EQ(log.Count("no sprite \"still_missing\""), 1);
    unknown.sprite = "ui_garage_currency_hard";
    Frame();
    EXPECT_TRUE(backend().Drew(unknown));
}

TEST_F(WorldDraws, ASpriteIsItsSizeCentredOnTheObject) {
    SpriteRenderer& s = Sprite("white");
    s.size = {0.4f, 0.2f};
    s.transform().SetPosition({1, 1, 0});
    const Bounds b = s.bounds();
    EXPECT_NEAR(b.min().x, 0.8f, 1e-5f);
    EXPECT_NEAR(b.max().y, 1.1f, 1e-5f);
    s.size = {0.0f, 0.2f};
    Frame();
    EXPECT_FALSE(backend().Drew(s));  // nothing to see
}

}  // namespace

namespace {

std::shared_ptr<Mesh> Square() {
    auto m = std::make_shared<Mesh>("square");
    const std::vector<glm::vec3> corners{{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
    m->SetVertices(corners);
    EXPECT_TRUE(m->SetTriangles(std::vector<uint32_t>{0, 2, 1, 0, 3, 2}));
    return m;
}

// Two cards as the opening stage lays them: each face writes its card's reference, in a queue
// raised by the card's index; the content inside (a model nearer the camera, in the default
// opaque queue, and a see-through label) only tests it.
class StencilDraws : public WorldDraws {
protected:
    std::shared_ptr<Material> Stenciled(const char* name, int ref, bool write, int queue = -1) {
        auto m = std::make_shared<Material>("Lit", name);
        m->SetFloat("_Stencil", float(ref));
        if (write) m->EnableKeyword("_STENCIL_WRITE");
        m->renderQueue = queue;
        return m;
    }
    MeshRenderer& Quad(const std::string& name, std::shared_ptr<Material> material, float z) {
        GameObject& o = GameObject::Create(name);
        o.transform().SetPosition({0, 0, z});
        o.AddComponent<MeshFilter>().SetSharedMesh(square);
        auto& r = o.AddComponent<MeshRenderer>();
        r.SetSharedMaterial(std::move(material));
        return r;
    }
    size_t Place(const engine::Object& r) const {
        const auto order = const_cast<StencilDraws*>(this)->backend().DrawOrder(0);
        return size_t(std::find(order.begin(), order.end(), r.id()) - order.begin());
    }

    std::shared_ptr<Mesh> square = Square();
};

TEST_F(StencilDraws, FacesWriteTheirReferenceContentTestsItAndEveryWriterDrawsFirst) {
    MeshRenderer& model0 = Quad("model 0", Stenciled("Car 0", 100, false), -1.0f);
    MeshRenderer& model1 = Quad("model 1", Stenciled("Car 1", 101, false), -1.0f);
    MeshRenderer& face1 = Quad("face 1", Stenciled("Face 1", 101, true, kOpaqueQueue + 1), 0.0f);
    MeshRenderer& face0 = Quad("face 0", Stenciled("Face 0", 100, true, kOpaqueQueue), 0.0f);
    TextMesh& title = Text("Rare");
    title.SetSharedMaterial(Stenciled("Title", 101, false));
    MeshRenderer& ground = Quad("ground", std::make_shared<Material>("Lit", "Ground"), 2.0f);
    Frame();

    const DrawRecord* f1 = backend().Find(face1);
    const DrawRecord* m1 = backend().Find(model1);
    ASSERT_TRUE(f1 && m1);
    EXPECT_EQ(f1->stencil, (StencilUse{101, StencilMode::Write}));
    EXPECT_EQ(m1->stencil, (StencilUse{101, StencilMode::Test}));
    EXPECT_EQ(m1->queue, kOpaqueQueue);  // it stays opaque, only its turn moves
    EXPECT_EQ(backend().Find(title)->stencil, (StencilUse{101, StencilMode::Test}));
    EXPECT_EQ(backend().Find(ground)->stencil.mode, StencilMode::None);

    // Though nearer and in a lower queue, each model waits for its own face.
    EXPECT_LT(Place(face0), Place(model0));
    EXPECT_LT(Place(face1), Place(model1));
    EXPECT_LT(Place(face1), Place(title));
    // The first card's content need not wait for the second face.
    EXPECT_LT(Place(model0), Place(face1));
}

TEST_F(StencilDraws, AZeroOrMissingReferenceMasksNothing) {
    auto writeOnly = std::make_shared<Material>("Lit", "Keyword only");
    writeOnly->EnableKeyword("_STENCIL_WRITE");
    MeshRenderer& keywordOnly = Quad("keyword only", writeOnly, 0.0f);
    MeshRenderer& zero = Quad("zero", Stenciled("Zero", 0, true), 0.0f);
    MeshRenderer& huge = Quad("huge", Stenciled("Huge", 1000, false), 0.0f);
    // A property block may carry the reference for one renderer.
    MeshRenderer& blocked = Quad("blocked", std::make_shared<Material>("Lit", "Plain"), 0.0f);
    MaterialPropertyBlock block;
    block.SetFloat("_Stencil", 7.0f);
    blocked.SetPropertyBlock(block);
    Frame();
    EXPECT_EQ(backend().Find(keywordOnly)->stencil.mode, StencilMode::None);
    EXPECT_EQ(backend().Find(zero)->stencil.mode, StencilMode::None);
    EXPECT_EQ(backend().Find(huge)->stencil, (StencilUse{255, StencilMode::Test}));
    EXPECT_EQ(backend().Find(blocked)->stencil, (StencilUse{7, StencilMode::Test}));
}

}  // namespace
