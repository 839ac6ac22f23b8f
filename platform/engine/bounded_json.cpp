/*
 * Parses JSON into a tree under a size and a depth limit. ReadBoundedJson checks the size, then
 * lets nlohmann's parser send its events to BoundedBuilder, which counts open containers and
 * forwards to the library's own tree builder. A handler that returns false ends the parse.
 */
#include "platform/engine/bounded_json.h"

#include <nlohmann/json.hpp>

namespace engine {
namespace {

using Json = nlohmann::json;

// nlohmann's tree builder behind a depth gate: an object or array that would open past the limit
// stops the parse before it is made.
class BoundedBuilder {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    BoundedBuilder(Json& root, int maxDepth) : dom_(root, false), maxDepth_(maxDepth) {}

    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(number_float_t v, const string_t& s) { return dom_.number_float(v, s); }
    bool string(string_t& v) { return dom_.string(v); }
    bool binary(binary_t& v) { return dom_.binary(v); }
    bool key(string_t& v) { return dom_.key(v); }
    bool start_object(std::size_t n) { return Open() && dom_.start_object(n); }
    bool end_object() {
        --depth_;
        return dom_.end_object();
    }
    bool start_array(std::size_t n) { return Open() && dom_.start_array(n); }
    bool end_array() {
        --depth_;
        return dom_.end_array();
    }
    // Ends the parse without throwing. The details are dropped, so an empty error() afterwards
    // means a syntax fault rather than a depth refusal.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    const std::string& error() const { return error_; }

private:
    bool Open() {
        // Counts the container now opening: with a limit of 2, "[[1]]" passes, while a third "["
        // makes the depth 3 and is refused before dom_ hears of it.
        if (++depth_ <= maxDepth_) return true;
        error_ = "nested deeper than " + std::to_string(maxDepth_) + " levels";
        return false;
    }

    nlohmann::detail::json_sax_dom_parser<Json> dom_;
    int maxDepth_;
    int depth_ = 0;
    std::string error_;
};

}  // namespace

bool ReadBoundedJson(std::string_view text, Json& out, std::string& error, const JsonLimits& limits) {
    out = nullptr;
    if (text.size() > limits.maxBytes) {
        error = std::to_string(text.size()) + " bytes, more than the " + std::to_string(limits.maxBytes) + " allowed";
        return false;
    }
    // Built apart from `out`, so a parse that stops halfway leaves `out` null.
    Json root;
    BoundedBuilder builder(root, limits.maxDepth);
    // The last argument asks for strict parsing: anything but white space after the first value is
    // an error.
    const bool parsed = Json::sax_parse(text, &builder, Json::input_format_t::json, true);
    if (!parsed) {
        error = builder.error().empty() ? "the text is not JSON" : builder.error();
        return false;
    }
    out = std::move(root);
    return true;
}

}  // namespace engine
