// The CPU cost of the texts on a full loot-box stage: seven cards of four texts each (amount,
// title, rarity, progress), laid out and shaped every frame as if each text changed, against
// kept as they are. Each iteration is one frame's worth: the texts' layouts and the glyph quads
// the GL backend would draw from (shaped again only when a layout is new), with the real fonts;
// argument 0 sets Latin texts, 1 Hindi ones.

#include <benchmark/benchmark.h>

#include <array>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/render/text_mesh.h"
#include "platform/text/font_library.h"
#include "platform/text/freetype_text_metrics.h"
#include "platform/text/glyph_atlas.h"
#include "platform/text/text_layout.h"
#include "platform/ui/ui_system.h"

namespace {

constexpr int kCards = 7;
constexpr int kTextsPerCard = 4;

const std::array<std::array<const char*, kTextsPerCard>, 2> kTexts{{
    {"+1500", "Nitro", "Legendary", "13/20"},
    {"+1500", "\u0928\u093E\u0907\u091F\u094D\u0930\u094B", "\u0926\u0941\u0930\u094D\u0932\u092D", "13/20"},
}};

// A card's texts as the GL backend keeps them: the quads of the layout last shaped.
struct Shaped {
    uint64_t stamp = 0;
    std::vector<text::GlyphQuad> quads;
};

void CardTexts(benchmark::State& state, bool relaid) {
    engine::Engine engine;
    engine.SetActiveScene(&engine.CreateScene("Garage"));
    ui::UISystem ui(engine);
    text::FontLibrary fonts;
    if (!fonts.LoadDefaults()) {
        state.SkipWithError("no system fonts");
        return;
    }
    text::FreeTypeTextMetrics metrics(fonts);
    ui.SetTextMetrics(&metrics);
    text::GlyphAtlas atlas;
    text::TextLayout layout(fonts, atlas);
    const auto& words = kTexts[size_t(state.range(0))];

    std::vector<render::TextMesh*> texts;
    for (int c = 0; c < kCards; ++c) {
        for (int i = 0; i < kTextsPerCard; ++i) {
            auto& t = engine::GameObject::Create("Card text").AddComponent<render::TextMesh>();
            t.characterSize = 0.08f;
            t.SetText(words[size_t(i)]);
            texts.push_back(&t);
        }
    }
    std::vector<Shaped> shaped(texts.size());
    auto frame = [&](int n) {
        int glyphs = 0;
        for (size_t k = 0; k < texts.size(); ++k) {
            render::TextMesh& t = *texts[k];
            // A changed text: the amount counts up, as a card's progress does.
            if (relaid) t.SetText(std::string(words[k % kTextsPerCard]) + (n % 2 ? " " : ""));
            const render::TextMesh::Layout& l = t.layout();
            if (shaped[k].stamp != l.stamp) {
                shaped[k].quads.clear();
                const text::PlacedText placed{l.codePoints, l.lines, l.origins, l.fontSize, t.font, l.metrics, t.color};
                layout.AppendPlaced(placed, 64, shaped[k].quads);
                shaped[k].stamp = l.stamp;
            }
            glyphs += int(shaped[k].quads.size());
        }
        return glyphs;
    };
    frame(0);  // the glyphs are rendered into the atlas once, untimed
    int n = 1;
    int glyphs = 0;
    for (auto _ : state) benchmark::DoNotOptimize(glyphs = frame(n++));
    state.counters["texts"] = double(texts.size());
    state.counters["glyphs"] = glyphs;
}

void BM_CardTextsRelaidEveryFrame(benchmark::State& state) { CardTexts(state, true); }
void BM_CardTextsKept(benchmark::State& state) { CardTexts(state, false); }
BENCHMARK(BM_CardTextsRelaidEveryFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CardTextsKept)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
