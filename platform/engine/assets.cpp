/*
 * Reads asset text from under the root folder, checking the path before touching the disk.
 */
#include "platform/engine/assets.h"

#include "platform/engine/file_io.h"
#include "platform/engine/log.h"

namespace engine {

std::optional<std::string> AssetDatabase::ReadText(std::string_view relativePath) const {
    const std::filesystem::path relative(relativePath);
    bool climbs = relative.is_absolute() || relative.empty();
    // Compares whole components: "a/../b" is refused although it stays inside the root, while
    // "a..b" passes.
    for (const auto& part : relative) climbs = climbs || part == "..";
    if (climbs) {
        Debug::LogWarning("assets: refused path \"" + std::string(relativePath) + "\"");
        return std::nullopt;
    }
    auto text = ReadFile(root_ / relative);
    if (!text) Debug::LogWarning("assets: cannot read \"" + std::string(relativePath) + "\"");
    return text;
}

}  // namespace engine
