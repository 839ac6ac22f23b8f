/*
 * Builds the loot-box opening scene in code: the crate, the cards that come out of it, their
 * animation clips, the particle burst, the backdrop and a full-screen interface. One entry point
 * registers card and key builders as engine templates that share a set of meshes and materials;
 * the other assembles the stage and hooks its events to sounds, camera and garage canvas. Clips
 * reach their targets by object path, such as "Body/Cover" or "LootBox/Signs", so object names and
 * clip paths have to change together. Opening a box moves the camera to the stage and fades the
 * garage interface out; both return a little after the box is done.
 */
#include "content/garage/loot_box_stage.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "content/cars/car_tuning.h"
#include "content/cars/model_meshes.h"
#include "content/garage/garage_ui_parts.h"
#include "core/dialogs/dialogs_manager.h"
#include "core/style/style.h"
#include "garage/click_guard.h"
#include "platform/anim/animator.h"
#include "platform/engine/engine.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "platform/localization/localization.h"
#include "platform/render/material.h"
#include "platform/render/mesh.h"
#include "platform/render/particle_system.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text_mesh.h"
#include "platform/render/texture.h"
#include "platform/text/font_library.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/selectable.h"
#include "platform/ui/ui_system.h"
#include "progression/loot_stage/loot_box_behaviour.h"
#include "progression/loot_stage/loot_box_card_progress_bar.h"
#include "progression/loot_stage/loot_box_open_stage.h"
#include "progression/loot_stage/loot_box_sfx.h"
#include "progression/loot_stage/loot_cards.h"

namespace content {

namespace {

using anim::Property;
using engine::AnimationCurve;
using engine::Color;
using engine::GameObject;
using glm::vec2;
using glm::vec3;

// Where the stage stands: high above the garage floor, out of sight of the garage's two views.
constexpr vec3 kStagePosition{0.0f, 50.0f, 0.0f};
// The camera stands on the -z side, so throughout the stage and the cards a smaller z is nearer to
// the player.
constexpr vec3 kCameraOffset{0.0f, 1.5f, -6.5f};
// The aim point is 0.15 below the camera, which tilts the view slightly down. It shares its height
// with kCardSpawn, so cards appear close to the middle of the picture.
constexpr vec3 kLookOffset{0.0f, 1.35f, 0.0f};
constexpr vec3 kCardSpawn{0.0f, 1.35f, -0.5f};
constexpr float kCardWidth = 0.9f;
constexpr float kCardHeight = 1.15f;
// The camera comes back once the cards have flown off.
constexpr float kCameraReturnSeconds = 1.6f;

// ---- Shapes

// Flat rectangles facing the camera (towards -z), drawn from both sides; each may go to its own
// sub-mesh.
struct FlatMesh {
    // Runs parallel to colors, one colour per vertex; the index lists in triangles are kept per
    // sub-mesh and point into this one array.
    std::vector<vec3> vertices;
    std::vector<Color> colors;
    std::vector<std::vector<uint32_t>> triangles;

    // Adds to whatever is already there, so several rectangles can share a mesh. subMesh must not
    // be negative; an index past the end grows the list, and any index skipped on the way becomes
    // an empty sub-mesh.
    void Rect(int subMesh, vec2 centre, vec2 size, float z, Color color) {
        if (triangles.size() <= size_t(subMesh)) triangles.resize(size_t(subMesh) + 1);
        // Must be read before the four corners are appended: the second rectangle of a mesh starts
        // at vertex 4, and its triangles count from there.
        const auto first = uint32_t(vertices.size());
        const vec2 h = size * 0.5f;
        vertices.insert(vertices.end(), {{centre.x - h.x, centre.y - h.y, z},
                                         {centre.x + h.x, centre.y - h.y, z},
                                         {centre.x + h.x, centre.y + h.y, z},
                                         {centre.x - h.x, centre.y + h.y, z}});
        colors.insert(colors.end(), 4, color);
        // Two triangles cover the rectangle and the same two follow with reversed winding, which
        // is what makes it visible from both sides. With first = 4 the indices are 4,6,5, 4,7,6
        // and then 4,5,6, 4,6,7.
        triangles[size_t(subMesh)].insert(triangles[size_t(subMesh)].end(),
                                          {first, first + 2, first + 1, first, first + 3, first + 2, first, first + 1,
                                           first + 2, first, first + 2, first + 3});
    }
    // Vertices go in first because the colours pair up with them and the triangles index them. A
    // refused array is logged and the mesh is still returned, so callers get a non-null pointer
    // either way.
    std::shared_ptr<render::Mesh> Make(const std::string& name) const {
        auto mesh = std::make_shared<render::Mesh>(name);
        mesh->SetVertices(vertices);
        bool ok = mesh->SetColors(colors);
        mesh->SetSubMeshCount(int(triangles.size()));
        // SetTriangles stands left of && so that it runs for each sub-mesh even after an earlier
        // failure; the other way round, one refusal would skip the rest.
        for (size_t i = 0; i < triangles.size(); ++i) ok = mesh->SetTriangles(triangles[i], int(i)) && ok;
        if (!ok) engine::Debug::LogError("loot box stage: mesh " + name + " refused");
        mesh->RecalculateNormals();
        return mesh;
    }
};

// Each call makes a fresh material, so a keyword enabled on one result does not spread to another
// of the same colour.
std::shared_ptr<render::Material> Unlit(const std::string& name, Color color) {
    auto m = std::make_shared<render::Material>("Unlit", name);
    m->SetColor(color);
    return m;
}

// Position and scale are local to the parent, which lets a whole card or the whole stage be moved
// by its root.
GameObject& Child(const std::string& name, engine::Transform& parent, vec3 position = vec3(0.0f),
                  vec3 scale = vec3(1.0f)) {
    GameObject& object = GameObject::Create(name, &parent);
    object.transform().SetLocalPosition(position);
    object.transform().SetLocalScale(scale);
    return object;
}

// Materials are listed in sub-mesh order: the card face puts its panel in sub-mesh 0 and its frame
// in sub-mesh 1, and passes {panel, frame}. Mesh and materials are shared rather than cloned, so
// several objects can show the same ones.
render::MeshRenderer& Visual(GameObject& object, std::shared_ptr<render::Mesh> mesh,
                             std::vector<std::shared_ptr<render::Material>> materials) {
    object.AddComponent<render::MeshFilter>().SetSharedMesh(std::move(mesh));
    auto& r = object.AddComponent<render::MeshRenderer>();
    r.SetSharedMaterials(std::move(materials));
    r.shadowCastingMode = render::ShadowCastingMode::Off;
    return r;
}

// The text is anchored at its middle, so position is the centre of the words and longer strings
// spread equally to both sides.
render::TextMesh& Text3D(const std::string& name, engine::Transform& parent, vec3 position, float size, Color color) {
    GameObject& object = Child(name, parent, position);
    auto& text = object.AddComponent<render::TextMesh>();
    text.characterSize = size;
    text.color = color;
    text.anchor = render::TextAnchor::MiddleCenter;
    text.font = std::string(text::kDefaultFont);
    return text;
}

// ---- Clips

AnimationCurve Keys(std::initializer_list<std::array<float, 2>> keys) {
    // Each pair is {time, value}, written in rising time order. A single pair makes a constant
    // curve, which the zero-length pose clips below rely on.
    std::vector<engine::Keyframe> frames;
    for (const auto& k : keys) frames.push_back({k[0], k[1], 0.0f, 0.0f});
    return AnimationCurve(std::move(frames));
}

// A step: `before` until `at`, `after` from then on.
AnimationCurve Step(float at, float before, float after, float end) {
    // The 0.001 gap keeps the two middle keys at distinct times while looking instant, so `at` has
    // to lie more than that before `end`. Step(0.5, 1, 0, 1) holds 1 up to 0.5 and is at 0 from
    // 0.501 on.
    return Keys({{0.0f, before}, {at, before}, {at + 0.001f, after}, {end, after}});
}

// Nothing here checks events or curve keys against length, so keep them within it. The Once clips
// below put their finishing event exactly at their length; changing one means changing the other.
anim::ClipPtr Clip(std::string name, float length, std::vector<anim::CurveBinding> curves,
                   std::vector<anim::ClipEvent> events, anim::WrapMode wrap = anim::WrapMode::Once) {
    auto clip = std::make_shared<anim::AnimationClip>();
    clip->name = std::move(name);
    clip->length = length;
    clip->wrapMode = wrap;
    clip->curves = std::move(curves);
    clip->events = std::move(events);
    return clip;
}

// Gives the three axes the same curve, so the object at path grows and shrinks without distortion.
std::vector<anim::CurveBinding> Scale(const std::string& path, const AnimationCurve& curve) {
    return {{path, Property::ScaleX, curve}, {path, Property::ScaleY, curve}, {path, Property::ScaleZ, curve}};
}

void Append(std::vector<anim::CurveBinding>& to, std::vector<anim::CurveBinding> more) {
    to.insert(to.end(), more.begin(), more.end());
}

// Allowing a transition to the same state matters for the stage: nothing leads out of "Open", so
// when a second box is opened the animator is still there and has to restart it.
anim::Transition On(const char* trigger, const char* state) {
    anim::Transition t;
    t.to = state;
    t.conditions = {{trigger, anim::ConditionMode::If, 0.0f}};
    t.canTransitionToSelf = true;
    return t;
}

// A card: hidden until shown; "show" brings it out towards the camera with its back first, turns
// it half-way, reveals it and settles it back on its place; "replace out" shrinks it away,
// "replace in" grows it with its face up.
std::shared_ptr<const anim::AnimatorController> CardAnimations() {
    // Built on the first call and then shared by every card, hence const: a change for one card
    // would change them all. Playback state belongs to each card's Animator.
    static const std::shared_ptr<const anim::AnimatorController> controller = [] {
        auto c = std::make_shared<anim::AnimatorController>();
        c->parameters = {{LootCard::kShow}, {LootCard::kReplaceOut}, {LootCard::kReplaceIn}};
        // A hidden card is scaled to zero instead of being deactivated, so its animator keeps
        // running and can answer the show trigger.
        std::vector<anim::CurveBinding> hidden = Scale("Body", Keys({{0.0f, 0.0f}}));
        std::vector<anim::CurveBinding> show = Scale("Body", Keys({{0.0f, 0.0f}, {0.25f, 1.0f}}));
        // Between 0 and 0.3 the card comes 1.2 towards the camera and 0.45 up, stays there while
        // it turns, and returns between 0.75 and 1.0. The turn runs from 0 to 90 degrees, jumps to
        // -90 and comes back to 0, so the face swings in the right way round instead of mirrored.
        Append(show,
               {
                   {"Body", Property::PositionZ, Keys({{0.0f, 0.0f}, {0.3f, -1.2f}, {0.75f, -1.2f}, {1.0f, 0.0f}})},
                   {"Body", Property::PositionY, Keys({{0.0f, 0.0f}, {0.3f, 0.45f}, {0.75f, 0.45f}, {1.0f, 0.0f}})},
                   // It turns about its upright: edge-on half-way, when the back gives way to the face.
                   {"Body", Property::RotationY,
                    Keys({{0.0f, 0.0f}, {0.4f, 0.0f}, {0.5f, 90.0f}, {0.501f, -90.0f}, {0.6f, 0.0f}})},
                   {"Body/Cover", Property::Active, Step(0.5f, 1.0f, 0.0f, 1.0f)},
               });
        std::vector<anim::CurveBinding> out = Scale("Body", Keys({{0.0f, 1.0f}, {0.3f, 0.0f}}));
        std::vector<anim::CurveBinding> in = Scale("Body", Keys({{0.0f, 0.0f}, {0.3f, 1.0f}}));
        // The cover is held off for the whole clip, so the card grows face up whether or not
        // "Show" has removed it before.
        Append(in, {{"Body/Cover", Property::Active, Keys({{0.0f, 0.0f}})}});
        // Event times follow the curves: 0.5 is the edge-on moment when the cover goes, 0.6 is
        // when the turn is complete, and 1.0 is when the card is back in its place. Retime a curve
        // and its event together.
        c->states = {
            {"Hidden", Clip("card hidden", 0.0f, hidden, {}, anim::WrapMode::ClampForever)},
            {"Show", Clip("card show", 1.0f, show,
                          {{0.5f, LootCard::kTurnEvent, {}},
                           {0.6f, LootCard::kRevealedEvent, {}},
                           {1.0f, LootCard::kShowFinishedEvent, {}}})},
            {"ReplaceOut", Clip("card replace out", 0.3f, out, {{0.3f, LootCard::kReplaceOutFinishedEvent, {}}})},
            {"ReplaceIn", Clip("card replace in", 0.3f, in, {{0.3f, LootCard::kReplaceInFinishedEvent, {}}})},
        };
        c->defaultState = "Hidden";
        c->transitions = {On(LootCard::kShow, "Show"), On(LootCard::kReplaceOut, "ReplaceOut"),
                          On(LootCard::kReplaceIn, "ReplaceIn")};
        return c;
    }();
    return controller;
}

// The stage: the box falls onto the stage, lands, swells and bursts half-way, and is open.
std::shared_ptr<const anim::AnimatorController> StageAnimations() {
    static const std::shared_ptr<const anim::AnimatorController> controller = [] {
        auto c = std::make_shared<anim::AnimatorController>();
        c->parameters = {{LootBoxOpenStage::kOpenTrigger}};
        // The box drops from 3.0 to the floor by 0.35, hops 0.08 at 0.45 and rests by 0.55. Height
        // is squashed to 0.8 at 0.42, just after impact, and all three axes swell to 1.25 at 0.8.
        // These curves move the "LootBox" object itself, while the box's own animator switches its
        // "Model" child, so the two animators do not write the same property.
        std::vector<anim::CurveBinding> open = {
            {"LootBox", Property::PositionY, Keys({{0.0f, 3.0f}, {0.35f, 0.0f}, {0.45f, 0.08f}, {0.55f, 0.0f}})},
            {"LootBox", Property::ScaleY,
             Keys({{0.0f, 1.0f}, {0.35f, 1.0f}, {0.42f, 0.8f}, {0.55f, 1.0f}, {0.8f, 1.25f}})},
            {"LootBox", Property::ScaleX, Keys({{0.0f, 1.0f}, {0.55f, 1.0f}, {0.8f, 1.25f}})},
            {"LootBox", Property::ScaleZ, Keys({{0.0f, 1.0f}, {0.55f, 1.0f}, {0.8f, 1.25f}})},
            // The signs go with the box's fade-out.
            {"LootBox/Signs", Property::Active, Step(1.05f, 1.0f, 0.0f, 1.1f)},
        };
        // Events match the curves: the box first touches the floor at 0.35, its swelling peaks at
        // 0.8, and 1.1 is the end of the clip. "Idle" has no clip, so nothing is animated before
        // the first trigger.
        c->states = {
            {"Idle", nullptr},
            {"Open", Clip("stage open", 1.1f, open,
                          {{0.35f, LootBoxOpenStage::kLandedEvent, {}},
                           {0.8f, LootBoxOpenStage::kMiddleHidingEvent, {}},
                           {1.1f, LootBoxOpenStage::kOpenedEvent, {}}})},
        };
        c->defaultState = "Idle";
        c->transitions = {On(LootBoxOpenStage::kOpenTrigger, "Open")};
        return c;
    }();
    return controller;
}

// The box's own: shown on "drop", put away on "hide".
std::shared_ptr<const anim::AnimatorController> BoxAnimations() {
    static const std::shared_ptr<const anim::AnimatorController> controller = [] {
        auto c = std::make_shared<anim::AnimatorController>();
        c->parameters = {{"drop"}, {"hide"}};
        // Each state is a pose rather than a movement: a zero-length clip with one key, held by
        // ClampForever. Signs is a sibling of Model, so these clips leave it alone; the stage's
        // clip switches it.
        auto shown = [](float on) {
            return std::vector<anim::CurveBinding>{{"Model", Property::Active, Keys({{0.0f, on}})}};
        };
        c->states = {{"Away", Clip("box away", 0.0f, shown(0.0f), {}, anim::WrapMode::ClampForever)},
                     {"Drop", Clip("box drop", 0.0f, shown(1.0f), {}, anim::WrapMode::ClampForever)}};
        c->defaultState = "Away";
        c->transitions = {On("drop", "Drop"), On("hide", "Away")};
        return c;
    }();
    return controller;
}

// ---- Card templates

struct CardLooks {
    // One set serves all the card templates, whose builders keep it alive through the shared_ptr
    // they capture. Since the renderers receive these very objects, altering one here alters every
    // card that uses it.
    std::shared_ptr<render::Mesh> face, cover, shine, badge, barBack, barFill, coin, gem, can;
    std::shared_ptr<render::Material> panel, frame, coverPaint, shinePaint, badgePaint, barBackPaint, barFillPaint,
        gold, gemPaint, canPaint;
};

// The flat pieces are layered by z, nearest last: shine 0.02, frame 0, panel -0.01, bar -0.02 and
// -0.03, cover -0.05, new sign -0.06. The amount and rarity texts at -0.04 therefore lie between
// panel and cover, and stay covered until the cover is switched off.
std::shared_ptr<CardLooks> MakeCardLooks() {
    auto looks = std::make_shared<CardLooks>();
    FlatMesh face;
    // The panel is 0.08 smaller than the card each way, 0.82 by 1.07, which leaves a 0.04 border
    // of the frame showing behind it.
    face.Rect(0, {0, 0}, {kCardWidth - 0.08f, kCardHeight - 0.08f}, -0.01f, {1, 1, 1, 1});
    // The frame's vertex colour is the paint mask the rarity colour replaces.
    face.Rect(1, {0, 0}, {kCardWidth, kCardHeight}, 0.0f, {1, 0, 0, 1});
    looks->face = face.Make("LootCardFace");
    FlatMesh cover;
    cover.Rect(0, {0, 0}, {kCardWidth, kCardHeight}, -0.05f, {1, 1, 1, 1});
    // The inner pattern sits 0.001 in front of the cover; at the same depth the two would flicker
    // against each other.
    cover.Rect(0, {0, 0}, {kCardWidth * 0.6f, kCardHeight * 0.6f}, -0.051f, {0.75f, 0.8f, 1.0f, 1});
    looks->cover = cover.Make("LootCardCover");
    FlatMesh shine;
    // Larger than the card by 0.08 and placed behind it, so when switched on it shows as a glowing
    // rim 0.04 wide.
    shine.Rect(0, {0, 0}, {kCardWidth + 0.08f, kCardHeight + 0.08f}, 0.02f, {1, 1, 1, 1});
    looks->shine = shine.Make("LootCardShine");
    FlatMesh badge;
    badge.Rect(0, {0, 0}, {0.2f, 0.2f}, -0.06f, {1, 1, 1, 1});
    looks->badge = badge.Make("LootCardNew");
    FlatMesh back, fill;
    back.Rect(0, {0, 0}, {0.72f, 0.09f}, -0.02f, {1, 1, 1, 1});
    fill.Rect(0, {0.35f, 0}, {0.7f, 0.07f}, -0.03f, {1, 1, 1, 1});  // grows from its left end
    looks->barBack = back.Make("LootCardBarBack");
    looks->barFill = fill.Make("LootCardBarFill");
    looks->coin = CylinderMesh("LootCoin", 0.22f, 0.06f);
    looks->gem = BoxMesh("LootGem", Size3{0.3f, 0.3f, 0.12f});
    looks->can = CylinderMesh("LootPaintCan", 0.12f, 0.26f);
    // The can is all first paint: its mask is red throughout.
    const std::vector<Color> mask(looks->can->vertices().size(), Color{1, 0, 0, 1});
    // The mask takes its length from the can's own vertices, so the two still agree if the
    // cylinder gets a different number of them.
    if (!looks->can->SetColors(mask)) engine::Debug::LogError("loot box stage: paint can mask refused");

    looks->panel = Unlit("LootCardPanel", {0.13f, 0.15f, 0.22f, 1});
    looks->panel->EnableKeyword("_STENCIL_WRITE");
    looks->frame = Unlit("LootCardFrame", {1, 1, 1, 1});
    looks->coverPaint = Unlit("LootCardBack", {0.2f, 0.32f, 0.7f, 1});
    looks->coverPaint->EnableKeyword("_STENCIL_WRITE");
    looks->shinePaint = Unlit("LootCardShining", {1.0f, 0.95f, 0.7f, 1});
    looks->badgePaint = Unlit("LootCardNewSign", {0.35f, 0.85f, 0.35f, 1});
    looks->barBackPaint = Unlit("LootCardBarBack", {0.06f, 0.07f, 0.1f, 1});
    looks->barFillPaint = Unlit("LootCardBarFill", {0.3f, 0.6f, 1.0f, 1});
    looks->gold = ColourMaterial("LootCoinGold", {1.0f, 0.78f, 0.2f, 1});
    looks->gemPaint = ColourMaterial("LootGem", {0.55f, 0.35f, 0.95f, 1});
    looks->canPaint = ColourMaterial("LootPaintCan", {1, 1, 1, 1});
    return looks;
}

// What every card has: the animated body with its face, back, shine, new sign and texts.
GameObject& CardBody(GameObject& root, LootCard& card, const CardLooks& looks) {
    // The caller has already added the card component to root; this fills in its shared fields and
    // returns the body. Loot belongs under that body, not under root, because the clips scale,
    // move and turn "Body".
    root.AddComponent<anim::Animator>().controller = CardAnimations();
    card.animator = root.GetComponent<anim::Animator>();
    GameObject& body = Child("Body", root.transform());
    card.card = &Visual(Child("Face", body.transform()), looks.face, {looks.panel, looks.frame});
    // "Cover" is named in the show and replace-in clips; under another name the card would keep
    // its back on.
    card.cardBackground = &Visual(Child("Cover", body.transform()), looks.cover, {looks.coverPaint});
    GameObject& shine = Child("Shining", body.transform());
    Visual(shine, looks.shine, {looks.shinePaint});
    // The shine and the new sign start switched off; the card gets pointers to both so that it can
    // turn them on.
    shine.SetActive(false);
    card.shining = &shine;
    GameObject& badge = Child("NewSign", body.transform(), {0.36f, 0.5f, 0.0f});
    Visual(badge, looks.badge, {looks.badgePaint});
    badge.SetActive(false);
    card.newSign = &badge;
    card.amount = &Text3D("Amount", body.transform(), {0.0f, -0.3f, -0.04f}, 0.14f, {1, 1, 1, 1});
    card.rarity = &Text3D("Rarity", body.transform(), {0.0f, 0.44f, -0.04f}, 0.09f, {1, 1, 1, 1});
    return body;
}

LootBoxCardProgressBar& Bar(engine::Transform& parent, const CardLooks& looks) {
    GameObject& object = Child("ProgressBar", parent, {0.0f, -0.46f, 0.0f});
    auto& bar = object.AddComponent<LootBoxCardProgressBar>();
    Visual(Child("Back", object.transform()), looks.barBack, {looks.barBackPaint});
    // The fill mesh runs from x = 0 to 0.7, and this offset lines it up inside the 0.72 wide back
    // with 0.01 to spare at each end. Scaling the fill in x keeps its left end still: at 0.5 it
    // covers -0.35 to 0.
    GameObject& fill = Child("Fill", object.transform(), {-0.35f, 0.0f, 0.0f});
    bar.progressFill = &fill.transform();
    bar.progressFillRenderer = &Visual(fill, looks.barFill, {looks.barFillPaint});
    GameObject& arrow = Child("Arrow", object.transform(), {-0.42f, 0.0f, -0.04f});
    auto& sprite = arrow.AddComponent<render::SpriteRenderer>();
    sprite.sprite = "blueprint";
    sprite.size = {0.1f, 0.1f};
    bar.arrowColoredRenderer = &sprite;
    bar.progressCounter = &Text3D("Counter", object.transform(), {0.0f, 0.0f, -0.05f}, 0.06f, {1, 1, 1, 1});
    return bar;
}

// The scale is on the point itself, so a model parented to it is shrunk to card size without its
// own scale being touched.
engine::Transform& SpawnPoint(const std::string& name, engine::Transform& body, vec3 position, float scale) {
    return Child(name, body, position, vec3(scale)).transform();
}

// Cars stand side-on on their cards, bonnet to the left, a little turned to the player.
engine::Transform& CarPoint(engine::Transform& body, vec3 position, float scale) {
    engine::Transform& point = SpawnPoint("CarPoint", body, position, scale);
    // At -90 degrees the car would be exactly side-on; the further 20 are its turn to the player.
    point.SetLocalEulerAngles({0.0f, -110.0f, 0.0f});
    return point;
}

// Coins and hard currency have separate component types, and AddComponent needs the type at
// compile time, hence two branches with the same shape. Both hand the card the renderer of their
// model as lootMesh.
void BuildMoneyCard(GameObject& root, const CardLooks& looks, bool coins) {
    if (coins) {
        auto& c = root.AddComponent<LootCardCoins>();
        GameObject& body = CardBody(root, c, looks);
        GameObject& coin = Child("Coin", body.transform(), {0.0f, 0.06f, -0.12f});
        coin.transform().SetLocalEulerAngles({0.0f, 90.0f, 0.0f});
        c.lootMesh = &Visual(coin, looks.coin, {looks.gold});
        return;
    }
    auto& c = root.AddComponent<LootCardHardCurrency>();
    GameObject& body = CardBody(root, c, looks);
    GameObject& gem = Child("Gem", body.transform(), {0.0f, 0.06f, -0.12f});
    // The gem is a square box; turned 45 degrees it stands on a corner and reads as a diamond.
    gem.transform().SetLocalEulerAngles({0.0f, 0.0f, 45.0f});
    c.lootMesh = &Visual(gem, looks.gem, {looks.gemPaint});
}

void BuildBlueprintCard(GameObject& root, const CardLooks& looks) {
    auto& c = root.AddComponent<LootCardBlueprint>();
    GameObject& body = CardBody(root, c, looks);
    // The car point is to the left and the larger equipment point to the right, both well in front
    // of the panel so that models do not sink into it.
    c.spawnPointCar = &CarPoint(body.transform(), {-0.12f, 0.12f, -0.3f}, 0.1f);
    c.spawnPointEquipment = &SpawnPoint("EquipmentPoint", body.transform(), {0.24f, -0.02f, -0.3f}, 0.45f);
    c.subType = &Text3D("Kind", body.transform(), {0.0f, -0.16f, -0.04f}, 0.06f, {0.85f, 0.88f, 0.95f, 1});
    c.progressBar = &Bar(body.transform(), looks);
}

void BuildKeyCard(GameObject& root, const CardLooks& looks) {
    auto& c = root.AddComponent<LootCardCarKey>();
    GameObject& body = CardBody(root, c, looks);
    c.spawnPointCar = &CarPoint(body.transform(), {-0.05f, 0.15f, -0.3f}, 0.11f);
    c.spawnPointKey = &SpawnPoint("KeyPoint", body.transform(), {0.25f, -0.08f, -0.2f}, 1.0f);
    // This is a template name, not an object: the key is built by BuildKey, which
    // RegisterLootBoxStageTemplates registers under the same constant.
    c.keyPrefab = loot_stage_names::kKeyTemplate;
    c.progressBar = &Bar(body.transform(), looks);
}

void BuildPaintCard(GameObject& root, const CardLooks& looks) {
    auto& c = root.AddComponent<LootCardColor>();
    GameObject& body = CardBody(root, c, looks);
    c.spawnPointCar = &CarPoint(body.transform(), {-0.08f, 0.12f, -0.3f}, 0.11f);
    GameObject& can = Child("PaintCan", body.transform(), {0.27f, -0.1f, -0.2f});
    can.transform().SetLocalEulerAngles({0.0f, 0.0f, 90.0f});
    c.paintCan = &Visual(can, looks.can, {looks.canPaint});
}

// A key: a ring and a shaft with two teeth.
void BuildKey(GameObject& root) {
    // The parts share one material, so a tint applied to it colours the whole key.
    auto metal = ColourMaterial("LootKey", {0.9f, 0.9f, 0.9f, 1});
    Visual(Child("Ring", root.transform(), {-0.09f, 0.0f, 0.0f}), BoxMesh("LootKeyRing", Size3{0.1f, 0.1f, 0.03f}),
           {metal});
    // The shaft runs from x = -0.05 to 0.11 and the ring ends at -0.04, so they overlap by 0.01
    // and no gap shows.
    Visual(Child("Shaft", root.transform(), {0.03f, 0.0f, 0.0f}), BoxMesh("LootKeyShaft", Size3{0.16f, 0.03f, 0.03f}),
           {metal});
    Visual(Child("Tooth", root.transform(), {0.09f, -0.03f, 0.0f}), BoxMesh("LootKeyTooth", Size3{0.03f, 0.04f, 0.03f}),
           {metal});
}

// ---- The stage

std::shared_ptr<render::Texture2D> CrateTexture(const std::string& name) {
    // The name just labels the texture; every crate gets the same 8 by 8 pattern.
    auto texture = std::make_shared<render::Texture2D>(8, 8, name);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Planks with dark seams.
            const bool seam = y % 4 == 0 || x == 0;
            // Varies the brightness between 0.9 and 1.0 in a fixed pattern, the same on each run.
            // At x = 2, y = 1 the remainder is 17 % 5 = 2, which gives 0.95.
            const float grain = 0.9f + 0.1f * float((x * 7 + y * 3) % 5) / 4.0f;
            // Just short of opaque: a cut-off of 1 (the box faded out) hides every pixel.
            texture->SetPixel(
                x, y,
                seam ? Color{0.25f, 0.16f, 0.09f, 0.99f} : Color{0.62f * grain, 0.43f * grain, 0.24f * grain, 0.99f});
        }
    }
    // Point filtering keeps the few pixels as hard-edged planks. Apply comes after the last
    // SetPixel, since it is what passes the written pixels on for drawing.
    texture->filterMode = render::FilterMode::Point;
    texture->Apply();
    return texture;
}

// The names "LootBox", "Model" and "Signs" are paths in the stage's and the box's clips. The box
// carries its own animator besides the stage's, which sits on its parent.
LootBoxBehaviour& BuildBox(GameObject& stage) {
    GameObject& box = Child("LootBox", stage.transform());
    auto& behaviour = box.AddComponent<LootBoxBehaviour>();
    box.AddComponent<anim::Animator>().controller = BoxAnimations();
    behaviour.animator = box.GetComponent<anim::Animator>();
    // Half of the 0.8 cube's height, so the bottom of the crate is at the box's origin and touches
    // the floor when the drop curve reaches 0.
    GameObject& model = Child("Model", box.transform(), {0.0f, 0.4f, 0.0f});
    auto boxPaint = std::make_shared<render::Material>("Lit", "LootBoxCrate");
    boxPaint->SetFloat("_Cutoff", 1.0f);  // hidden until the first box drops
    behaviour.lootBoxMeshRenderer = &Visual(model, BoxMesh("LootBoxCrate", Size3{0.8f, 0.8f, 0.8f}), {boxPaint});
    // Held by a shared_ptr so that copies of the function below use the same cache.
    auto cache = std::make_shared<std::map<std::string, std::shared_ptr<render::Texture2D>>>();
    behaviour.textures = [cache](const std::string& name) {
        // A name asked for the first time gets an empty entry, which the next line fills through
        // this reference; later requests return the same texture.
        std::shared_ptr<render::Texture2D>& texture = (*cache)[name];
        if (!texture) texture = CrateTexture(name);
        return texture;
    };

    // The crate's front face is at z = -0.4, so the signs float 0.01 in front of it.
    GameObject& signs = Child("Signs", box.transform(), {0.0f, 0.4f, -0.41f});
    // One material serves the band and the five signs, so a single change to it, such as a fade,
    // affects them together.
    behaviour.signsMaterial = std::make_shared<render::Material>("Unlit", "LootBoxSigns");
    auto& band = signs.AddComponent<render::SpriteRenderer>();
    band.sprite = "panel";
    band.size = {0.82f, 0.22f};
    band.SetSharedMaterial(behaviour.signsMaterial);
    constexpr std::array<const char*, 5> kRarities = {"Common", "Uncommon", "Rare", "Elite", "Legendary"};
    constexpr std::array<const char*, 5> kSprites = {"lootbox_common", "lootbox_uncommon", "lootbox_rare",
                                                     "lootbox_elite", "lootbox_legendary"};
    // The two arrays are read in step: a new rarity needs an entry at the same index in both. The
    // signs lie on one spot, on top of each other, and are handed to the behaviour through
    // spritesRoot.
    for (size_t r = 0; r < kRarities.size(); ++r) {
        GameObject& sign = Child(kRarities[r], signs.transform(), {0.0f, 0.0f, -0.01f});
        auto& sprite = sign.AddComponent<render::SpriteRenderer>();
        sprite.sprite = kSprites[r];
        sprite.size = {0.3f, 0.3f};
        sprite.SetSharedMaterial(behaviour.signsMaterial);
    }
    behaviour.spritesRoot = &signs;
    return behaviour;
}

render::ParticleSystem& BuildBurst(GameObject& stage) {
    GameObject& sparks = Child("Burst", stage.transform(), {0.0f, 0.5f, 0.0f});
    auto& ps = sparks.AddComponent<render::ParticleSystem>();
    // Neither starts by itself nor loops: the stage holds the pointer and has to play it for each
    // box.
    ps.playOnAwake = false;
    ps.loop = false;
    ps.duration = 0.4f;
    ps.startLifetime = render::MinMaxValue{0.7f};
    ps.startSpeed = render::MinMaxValue{3.5f};
    ps.startSize = render::MinMaxValue{0.08f};
    // 120 a second over 0.4 seconds is about 48 sparks, under the limit of 80. With a lifetime of
    // 0.7 the last ones are gone about 1.1 seconds after the start.
    ps.rateOverTime = 120.0f;
    ps.maxParticles = 80;
    ps.shapeAngle = 60.0f;
    return ps;
}

// Both wall rectangles go into one mesh and take their colours from the vertices, so the material
// stays white. The smaller, lighter one is 0.01 nearer to the camera.
void BuildBackdrop(GameObject& stage) {
    FlatMesh wall;
    wall.Rect(0, {0, 1.5f}, {24, 12}, 3.0f, {0.1f, 0.08f, 0.18f, 1});
    wall.Rect(0, {0, 1.0f}, {7, 4}, 2.99f, {0.2f, 0.16f, 0.32f, 1});
    Visual(Child("Backdrop", stage.transform()), wall.Make("LootStageWall"), {Unlit("LootStageWall", {1, 1, 1, 1})});
    auto floor = ColourMaterial("LootStageFloor", {0.22f, 0.2f, 0.3f, 1});
    // The floor is 0.1 thick and centred at -0.05, which puts its top at height 0, where the crate
    // lands.
    Visual(Child("Floor", stage.transform(), {0.0f, -0.05f, 0.0f}), BoxMesh("LootStageFloor", Size3{6, 0.1f, 4}),
           {floor});
}

struct StageUi {
    // Plain pointers to objects that live in the scene; the struct just carries them from
    // BuildStageInterface to its caller.
    GameObject* root = nullptr;
    localization::LocalizedText* hint = nullptr;
    GameObject* continueButton = nullptr;
};

// Builds the overlay and leaves it switched off; the open and done listeners in BuildLootBoxStage
// show and hide it.
StageUi BuildStageInterface(GameObject& parent, const Style& style, LootBoxOpenStage& stage) {
    const auto& c = style.colors;
    StageUi ui;
    GameObject& root = ui::CreateUIObject(loot_stage_names::kStageUi, &parent.transform());
    root.AddComponent<ui::Canvas>().sortingOrder = 30;
    auto& scaler = root.AddComponent<ui::CanvasScaler>();
    scaler.referenceResolution = {1920.0f, 1080.0f};
    scaler.matchWidthOrHeight = 0.5f;
    ui.root = &root;

    // The whole screen is the stage's tap area.
    GameObject& tap = Element(loot_stage_names::kTapArea, root.transform(), Fill());
    Stretch(tap);
    auto& catcher = tap.AddComponent<ui::Image>();
    // The image is invisible but still needed: it is the surface that receives the taps for the
    // button.
    catcher.color = c.transparent;
    auto& tapButton = tap.AddComponent<ui::Button>();
    tapButton.targetGraphic = &catcher;
    // The click handlers hold this reference instead of a plain pointer and test it first, so a
    // click after the stage has gone does nothing.
    const engine::Ref<LootBoxOpenStage> ref(&stage);
    Garage::AddGuardedClick(tapButton, &stage, [ref] {
        if (ref) ref->OnClickStage();
    });

    ui::Text& hint =
        Label("LootBoxStageHint", root.transform(), Box{{0.5f, 0}, {0.5f, 0}, {0, 60}, {1000, 80}}, 48, c.mainText);
    // Lets a tap on the words fall through to the tap area behind them.
    hint.raycastTarget = false;
    ui.hint = &Localized(hint, "UI LootBox Tap Next Card");

    MadeButton next =
        MakeButton(loot_stage_names::kContinue, root.transform(), Box{{1, 0}, {1, 0}, {-40, 40}, {360, 130}},
                   c.buttonColorPositive, "UI Continue", 52, c.mainText);
    Garage::AddGuardedClick(*next.button, &stage, [ref] {
        if (ref) ref->OnClickContinue();
    });
    ui.continueButton = &next.image->gameObject();
    root.SetActive(false);
    return ui;
}

// Keeps the camera's garage place while the stage has it.
struct CameraHold {
    // Position and rotation mean something just while held is true; the identity rotation is a
    // placeholder. returning is set while a delayed return to the garage is pending.
    vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    bool held = false;
    engine::Coroutine returning;
};

}  // namespace

// Builds the shared looks once and registers the builders; no card is made here. BuildKey needs
// none of the looks, so it is registered directly.
void RegisterLootBoxStageTemplates(engine::Engine& engine) {
    std::shared_ptr<CardLooks> looks = MakeCardLooks();
    engine.templates().Register("LootBox/Card/Coins",
                                [looks](GameObject& root) { BuildMoneyCard(root, *looks, true); });
    engine.templates().Register("LootBox/Card/HardCurrency",
                                [looks](GameObject& root) { BuildMoneyCard(root, *looks, false); });
    engine.templates().Register("LootBox/Card/Blueprint",
                                [looks](GameObject& root) { BuildBlueprintCard(root, *looks); });
    engine.templates().Register("LootBox/Card/CarKey", [looks](GameObject& root) { BuildKeyCard(root, *looks); });
    engine.templates().Register("LootBox/Card/CarPaint", [looks](GameObject& root) { BuildPaintCard(root, *looks); });
    engine.templates().Register(loot_stage_names::kKeyTemplate, BuildKey);
}

// Returns null, having created nothing, when there are no preferences, so the caller must cope
// without a stage. The stage keeps plain pointers to dialogs and the preferences, which therefore
// have to outlive it.
LootBoxOpenStage* BuildLootBoxStage(GameObject& root, GameObject& garageCanvas, engine::Transform& camera,
                                    const Style& style, UIDialogsManager& dialogs) {
    const LootBoxOpenStagePreferences* prefs = LootBoxOpenStagePreferences::Instance();
    if (!prefs) {
        engine::Debug::LogError("garage: no loot box stage preferences; boxes open without the stage");
        return nullptr;
    }
    GameObject& stageObject = Child(loot_stage_names::kStage, root.transform(), kStagePosition);
    // The animator sits on the stage object, so the clip path "LootBox" resolves to the child that
    // BuildBox creates under it.
    stageObject.AddComponent<anim::Animator>().controller = StageAnimations();
    auto& stage = stageObject.AddComponent<LootBoxOpenStage>();
    stage.dialogsManager = &dialogs;
    stage.lootBoxOpenStagePrefs = prefs;
    stage.cardsFinalPos = prefs->cardsFinalPos;
    stage.lootBoxBehaviour = &BuildBox(stageObject);
    stage.particleSystem = &BuildBurst(stageObject);
    BuildBackdrop(stageObject);
    stage.cardSpawnPoint = &Child("CardSpawnPoint", stageObject.transform(), kCardSpawn).transform();
    stage.lootCounter =
        &Text3D("CardsLeft", stageObject.transform(), {0.0f, 1.1f, -0.5f}, 0.16f, style.colors.mainText);
    stage.lootCounter->gameObject().SetActive(false);
    // The same key the hint starts with; the stage receives both texts and, further down, the hint
    // itself, so it can switch between them.
    stage.tapToShowNextLoot = localization::LocalizedString("UI LootBox Tap Next Card");
    stage.tapToContinue = localization::LocalizedString("UI Tap To Continue");

    auto& sfx = stageObject.AddComponent<LootBoxSfx>();
    sfx.ThumbRef = "event:/LootBox/Thump";
    sfx.LootCardShowRef = "event:/LootBox/CardShow";
    sfx.LootCardTurnRef = "event:/LootBox/CardTurn";
    sfx.LootBoxMusicRef = "event:/LootBox/Music";
    sfx.FadePercent = 0.3f;
    // The sounds are attached purely as listeners to the stage's events, with the sound component
    // as their owner.
    const engine::Ref<LootBoxSfx> sounds(&sfx);
    stage.onLootBoxOpen.AddOwned(&sfx, [sounds] { sounds->OnLootBoxOpen(); });
    stage.OnLootBoxOpenDone.AddOwned(&sfx, [sounds] { sounds->OnLootBoxOpenDone(); });
    stage.OnLootBoxLandedEvent.AddOwned(&sfx, [sounds] { sounds->OnLootBoxLanded(); });
    stage.OnLootCardShowEvent.AddOwned(&sfx, [sounds] { sounds->OnLootCardShow(); });
    stage.OnLootCardTurnEvent.AddOwned(&sfx, [sounds] { sounds->OnLootCardTurn(); });

    // The interface hangs under root beside the stage, not under it, so it has to be switched on
    // and off separately.
    const StageUi ui = BuildStageInterface(root, style, stage);
    stage.tapTo = ui.hint;
    stage.continueButton = ui.continueButton;

    // While a box is open the stage has the camera and the screen; the garage's interface waits
    // underneath, faded out and out of the pointer's way.
    auto* group = garageCanvas.GetComponent<ui::CanvasGroup>();
    // An existing group is reused, so whatever already refers to it keeps controlling the same
    // canvas.
    if (!group) group = &garageCanvas.AddComponent<ui::CanvasGroup>();
    const engine::Ref<ui::CanvasGroup> garageUi(group);
    const engine::Ref<GameObject> stageUi(ui.root);
    const engine::Ref<engine::Transform> eye(&camera);
    const engine::Ref<LootBoxOpenStage> stageRef(&stage);
    // Shared, not copied: the open and done listeners and the delayed return must all see the same
    // saved place and flags.
    auto hold = std::make_shared<CameraHold>();
    stage.onLootBoxOpen.AddOwned(&stage, [=] {
        engine::Transform* cam = eye.Get();
        // A box may be opened while the last return is still pending. If one finishes at 0 and the
        // next opens at 1.0, the return due at 1.6 would pull the camera away in mid-opening, so
        // it is cancelled.
        if (hold->returning && stageRef) stageRef->StopCoroutine(hold->returning);
        hold->returning = {};
        // After such a cancelled return the camera is still at the stage and held is still true;
        // saving again would replace the garage place with the stage's view, and the camera would
        // not get back.
        if (cam && !hold->held) {
            hold->position = cam->position();
            hold->rotation = cam->rotation();
            hold->held = true;
        }
        if (cam) {
            // The stage constants are used here as world positions, while the stage object is
            // placed relative to root, so root must stay at the origin, unturned and unscaled. The
            // camera ends up at (0, 51.5, -6.5).
            cam->SetPosition(kStagePosition + kCameraOffset);
            cam->LookAt(kStagePosition + kLookOffset);
        }
        if (ui::CanvasGroup* g = garageUi.Get()) {
            g->alpha = 0.0f;
            g->blocksRaycasts = false;
            g->interactable = false;
        }
        if (GameObject* s = stageUi.Get()) s->SetActive(true);
    });
    stage.OnLootBoxOpenDone.AddOwned(&stage, [=] {
        // The stage's interface goes at once, so nothing on it can be tapped during the wait;
        // camera and garage follow in back().
        if (GameObject* s = stageUi.Get()) s->SetActive(false);
        auto back = [=] {
            // Cleared first because the pending call is now running; otherwise the next opening
            // would try to stop a coroutine that is already over.
            hold->returning = {};
            if (engine::Transform* cam = eye.Get(); cam && hold->held)
                cam->SetPositionAndRotation(hold->position, hold->rotation);
            // Released even when the camera has gone, so that the next opening saves a fresh
            // place.
            hold->held = false;
            if (ui::CanvasGroup* g = garageUi.Get()) {
                g->alpha = 1.0f;
                g->blocksRaycasts = true;
                g->interactable = true;
            }
        };
        // The cards fly off first; a stage that is going away gives everything back at once.
        LootBoxOpenStage* s = stageRef.Get();
        // The delay runs as a coroutine on the stage, so it needs the stage active. Without the
        // direct call in the other branch the garage would stay faded out and deaf to clicks.
        if (s && s->isActiveAndEnabled()) {
            hold->returning = s->Invoke(back, kCameraReturnSeconds);
        } else {
            back();
        }
    });
    return &stage;
}

}  // namespace content
