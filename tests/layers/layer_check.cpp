#include "tests/layers/layer_check.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>
#include <regex>
#include <string_view>
#include <system_error>
#include <utility>

namespace layers {
namespace {

namespace fs = std::filesystem;

struct Folder {
    std::string_view name;
    int layer;  // higher sees lower
};

// The order the build keeps, lowest first; folders of one rank share a layer. It is the
// architecture's order (platform · core and services · vehicle · progression · track and garage
// · devtools · content · app and bench) with the tests and the fuzz targets on top beside app and
// bench: they reach every layer, and the benchmarks share the tests' support code. Platform is the bottom, so none
// of its libraries sees the game.
constexpr std::array kFolders{
    Folder{"platform", 0}, Folder{"core", 1},   Folder{"services", 1}, Folder{"vehicle", 2}, Folder{"progression", 3},
    Folder{"track", 4},    Folder{"garage", 4}, Folder{"devtools", 5}, Folder{"content", 6}, Folder{"app", 7},
    Folder{"bench", 7},    Folder{"tests", 7},  Folder{"fuzz", 7},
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
                         "\" reaches up from " + TopFolder(relative) + " to " + target + "; " + TopFolder(relative) +
                         " sees only " + Visible(layer));
    }
}

// One target-making or linking command of a CMake file: its name, the targets it names after,
// and the line it starts on.
struct BuildCommand {
    std::string command;
    std::vector<std::string> words;  // the target first
    int line = 0;
};

std::vector<BuildCommand> ReadBuildCommands(const fs::path& file) {
    std::ifstream in(file);
    std::string text, line;
    while (std::getline(in, line)) text += line.substr(0, line.find('#')) + "\n";
    static const std::regex kCommand(
        R"(\b(tw_library|tw_test|tw_bench|add_library|add_executable|target_link_libraries)\s*\(([^)]*)\))");
    static const std::regex kWord(R"([A-Za-z0-9_:.${}/-]+)");
    std::vector<BuildCommand> out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kCommand); it != std::sregex_iterator(); ++it) {
        BuildCommand c{(*it)[1], {}, 1 + int(std::count(text.begin(), text.begin() + it->position(), '\n'))};
        const std::string args = (*it)[2];
        for (auto w = std::sregex_iterator(args.begin(), args.end(), kWord); w != std::sregex_iterator(); ++w) {
            c.words.push_back(w->str());
        }
        if (!c.words.empty()) out.push_back(std::move(c));
    }
    return out;
}

bool IsBuildFile(const fs::path& file) { return file.filename() == "CMakeLists.txt" || file.extension() == ".cmake"; }

// A library may link only libraries of its own layer and lower ones, as it may include only
// their headers: every target made in a layered folder takes that folder's layer.
void CheckLinks(const fs::path& root, const std::vector<std::pair<fs::path, int>>& buildFiles,
                std::vector<std::string>& breaks) {
    struct Target {
        std::string name, folder;
        int layer;
    };
    std::vector<Target> targets;
    for (const auto& [file, layer] : buildFiles) {
        for (const BuildCommand& c : ReadBuildCommands(file)) {
            if (c.command != "target_link_libraries") {
                targets.push_back({c.words.front(), TopFolder(file.lexically_relative(root)), layer});
            }
        }
    }
    const auto find = [&](const std::string& name) -> const Target* {
        for (const Target& t : targets) {
            if (t.name == name) return &t;
        }
        return nullptr;
    };
    for (const auto& buildFile : buildFiles) {
        const fs::path relative = buildFile.first.lexically_relative(root);
        for (const BuildCommand& c : ReadBuildCommands(buildFile.first)) {
            const Target* own = find(c.words.front());
            if (!own) continue;
            for (size_t i = 1; i < c.words.size(); ++i) {
                const Target* linked = find(c.words[i]);
                if (!linked || linked->layer <= own->layer) continue;
                breaks.push_back(relative.generic_string() + ":" + std::to_string(c.line) + ": " + own->name +
                                 " links " + linked->name + " from " + linked->folder + ", above " + own->folder +
                                 "; " + own->folder + " sees only " + Visible(own->layer));
            }
        }
    }
}

}  // namespace

std::vector<std::string> FindLayerBreaks(const fs::path& rootIn) {
    const fs::path root = fs::absolute(rootIn).lexically_normal();
    std::vector<std::string> breaks;
    std::vector<std::pair<fs::path, int>> buildFiles;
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
            if (!entry.is_regular_file()) continue;
            const fs::path file = entry.path().lexically_normal();
            if (IsSource(file)) CheckFile(root, file, *layer, breaks);
            if (IsBuildFile(file)) buildFiles.emplace_back(file, *layer);
        }
    }
    CheckLinks(root, buildFiles, breaks);
    if (ec) breaks.push_back(root.generic_string() + ": cannot be read: " + ec.message());
    std::sort(breaks.begin(), breaks.end());
    return breaks;
}

}  // namespace layers
