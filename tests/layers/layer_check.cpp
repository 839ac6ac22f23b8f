#include "tests/layers/layer_check.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <regex>
#include <string_view>
#include <system_error>

namespace layers {
namespace {

namespace fs = std::filesystem;

struct Folder {
    std::string_view name;
    int layer;  // higher sees lower
};

// The order the build keeps, lowest first; folders of one rank share a layer. It is the
// architecture's order (platform · core and services · vehicle · progression · track and garage
// · devtools · content · app and bench) with the tests on top beside app and bench: they reach
// every layer, and the benchmarks share the tests' support code. Platform is the bottom, so none
// of its libraries sees the game.
constexpr std::array kFolders{
    Folder{"platform", 0}, Folder{"core", 1},     Folder{"services", 1}, Folder{"vehicle", 2},
    Folder{"progression", 3}, Folder{"track", 4}, Folder{"garage", 4},   Folder{"devtools", 5},
    Folder{"content", 6},  Folder{"app", 7},      Folder{"bench", 7},    Folder{"tests", 7},
};

std::optional<int> LayerOf(std::string_view topFolder) {
    for (const Folder& f : kFolders) {
        if (f.name == topFolder) return f.layer;
    }
    return std::nullopt;
}

// The folders a layer may include from, for the message: "platform, core and services".
std::string Visible(int layer) {
    std::vector<std::string_view> names;
    for (const Folder& f : kFolders) {
        if (f.layer <= layer) names.push_back(f.name);
    }
    std::string out;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
        out += names[i];
    }
    return out;
}

std::string TopFolder(const fs::path& relative) {
    return relative.empty() ? std::string() : relative.begin()->string();
}

bool IsSource(const fs::path& file) {
    static constexpr std::array kExtensions{".h", ".hpp", ".inl", ".cpp", ".cc"};
    const std::string ext = file.extension().string();
    return std::find(kExtensions.begin(), kExtensions.end(), ext) != kExtensions.end();
}

// The top folder an include lands in, as the compiler would find it: first beside the including
// file (quoted includes only), then from the root. Empty when it lands outside the layers.
std::string IncludedFolder(const fs::path& root, const fs::path& includer, const std::string& included, bool quoted) {
    if (quoted) {
        std::error_code ec;
        const fs::path beside = (includer.parent_path() / included).lexically_normal();
        if (fs::is_regular_file(beside, ec)) {
            const fs::path relative = beside.lexically_relative(root);
            const std::string top = TopFolder(relative);
            return top == ".." ? std::string() : top;
        }
    }
    const std::string top = TopFolder(fs::path(included).lexically_normal());
    return LayerOf(top) ? top : std::string();
}

void CheckFile(const fs::path& root, const fs::path& file, int layer, std::vector<std::string>& breaks) {
    static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::smatch m;
        if (!std::regex_search(line, m, kInclude)) continue;
        const std::string included = m[2];
        const std::string target = IncludedFolder(root, file, included, m[1] == "\"");
        const std::optional<int> targetLayer = LayerOf(target);
        if (!targetLayer || *targetLayer <= layer) continue;
        const fs::path relative = file.lexically_relative(root);
        breaks.push_back(relative.generic_string() + ":" + std::to_string(number) + ": \"" + included +
                         "\" reaches up from " + TopFolder(relative) + " to " + target + "; " +
                         TopFolder(relative) + " sees only " + Visible(layer));
    }
}

}  // namespace

std::vector<std::string> FindLayerBreaks(const fs::path& rootIn) {
    const fs::path root = fs::absolute(rootIn).lexically_normal();
    std::vector<std::string> breaks;
    std::error_code ec;
    for (const fs::directory_entry& top : fs::directory_iterator(root, ec)) {
        if (!top.is_directory()) continue;
        const std::string name = top.path().filename().string();
        const std::optional<int> layer = LayerOf(name);
        if (!layer) {
            if (fs::exists(top.path() / "CMakeLists.txt")) {
                breaks.push_back(name + ": holds a CMakeLists.txt but has no layer in the layer table");
            }
            continue;
        }
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top.path(), ec)) {
            if (entry.is_regular_file() && IsSource(entry.path())) {
                CheckFile(root, entry.path().lexically_normal(), *layer, breaks);
            }
        }
    }
    if (ec) breaks.push_back(root.generic_string() + ": cannot be read: " + ec.message());
    std::sort(breaks.begin(), breaks.end());
    return breaks;
}

}  // namespace layers
