// The bounded reading of the player's files: depth and size are refused before anything is
// built, and a file of many members reads whole.

#include "platform/engine/bounded_json.h"

#include <gtest/gtest.h>

#include <cctype>
#include <nlohmann/json.hpp>
#include <string>

namespace {

// Each '{' level opens with a member, not a bare brace, since JSON objects need a name before the
// value. Depth 2 gives {"a":{"a":1}} for braces and [[1]] for brackets.
std::string Nested(int depth, char open, char close, const std::string& inner = "1") {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open == '{' ? std::string("{\"a\":") : std::string(1, open);
    text += inner;
    text.append(size_t(depth), close);
    return text;
}

// For a refused text, reason is a fragment looked for in the error message. Cases that read leave
// it empty, and the test doesn't look at it then.
struct BoundCase {
    const char* name;
    std::string text;
    bool read;
    const char* reason;
};

class BoundedJson : public testing::TestWithParam<BoundCase> {};

TEST_P(BoundedJson, ReadsOrRefusesWithTheReason) {
    const BoundCase& c = GetParam();
    // Starting from a non-null value shows that a refusal sets out to null itself, rather than
    // leaving it as it came.
    nlohmann::json out = "untouched";
    std::string error;
    // The limits are 1,048,576 bytes and 64 levels. The size-cap case puts two quotes around that
    // many letters, so it is 2 bytes over.
    EXPECT_EQ(engine::ReadBoundedJson(c.text, out, error, {1u << 20, 64}), c.read) << c.name;
    if (c.read) {
        EXPECT_FALSE(out.is_null());
    } else {
        EXPECT_TRUE(out.is_null());
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Engine, BoundedJson,
    testing::Values(BoundCase{"arrays 64 deep", Nested(64, '[', ']'), true, ""},
                    BoundCase{"arrays 65 deep", Nested(65, '[', ']'), false, "nested deeper than 64"},
                    BoundCase{"objects 64 deep", Nested(64, '{', '}'), true, ""},
                    BoundCase{"objects 65 deep", Nested(65, '{', '}'), false, "nested deeper than 64"},
                    BoundCase{"200 000 open brackets", std::string(200000, '['), false, "nested deeper"},
                    BoundCase{"past the size cap", "\"" + std::string(1u << 20, 'x') + "\"", false, "more than"},
                    BoundCase{"cut short", R"({"a":[1,2)", false, "not JSON"},
                    BoundCase{"trailing bytes", R"({"a":1} {})", false, "not JSON"},
                    BoundCase{"empty", "", false, "not JSON"}),
    [](const testing::TestParamInfo<BoundCase>& info) {
        std::string name = info.param.name;
        // Test names may hold letters, digits and underscores, so "arrays 64 deep" becomes
        // arrays_64_deep. The cast matters because isalnum is undefined for negative char values.
        for (char& ch : name) ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

TEST(BoundedJson, ManyMembersReadWholeAndTheLastOfADuplicateWins) {
    std::string text = "{";
    constexpr int kMembers = 300000;
    for (int i = 0; i < kMembers; ++i) text += "\"m" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += "\"m7\":-7}";
    nlohmann::json out;
    std::string error;
    // A member such as "m299999":299999 with its comma takes 17 bytes, so the text nears 5 MB and
    // needs a wider cap than the cases above.
    ASSERT_TRUE(engine::ReadBoundedJson(text, out, error, {16u << 20, 64})) << error;
    // The second "m7" replaces the first instead of adding a member, so the count stays at
    // kMembers.
    EXPECT_EQ(out.size(), size_t(kMembers));
    EXPECT_EQ(out["m299999"], 299999);
    EXPECT_EQ(out["m7"], -7);
}

}  // namespace
