/*
 * Encodes the picture as PNG into memory first and then hands the finished bytes to a single file
 * write, so a failed encoding leaves the file at the path untouched.
 */
#include "platform/render/gl/screenshot.h"

#include <string>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb_image_write.h>

#include "platform/engine/file_io.h"
#include "platform/engine/log.h"

namespace render {

bool WritePng(const std::filesystem::path& path, const std::vector<uint8_t>& rgba, int width, int height) {
    // The product is taken in size_t, so large sizes do not overflow int. A 2 by 3 picture must
    // hold exactly 24 bytes.
    if (width < 1 || height < 1 || rgba.size() != size_t(width) * size_t(height) * 4) {
        engine::Debug::LogWarning("screenshot: wrong picture size, nothing written");
        return false;
    }
    std::string png;
    auto append = [](void* context, void* data, int size) {
        static_cast<std::string*>(context)->append(static_cast<const char*>(data), size_t(size));
    };
    if (!stbi_write_png_to_func(append, &png, width, height, 4, rgba.data(), width * 4)) {
        engine::Debug::LogWarning("screenshot: PNG encoding failed");
        return false;
    }
    if (!engine::WriteFileAtomic(path, png)) {
        engine::Debug::LogWarning("screenshot: cannot write " + path.string());
        return false;
    }
    return true;
}

}  // namespace render
