/*
 * Keeps GPU copies of meshes and textures in maps keyed by object address, each entry holding its
 * GL names, the version last sent and the frame last used. A draw asks for its entry, which is
 * refreshed only when stale and stamped with the current frame either way. Since a freed object's
 * address can be reused, entries also hold a weak owner where one is known. DropUnused relies on
 * those stamps, so it belongs after the frame's draws.
 */
#include "platform/render/gl/gl_backend.h"

// Meshes and textures on the GPU: uploaded on first use and again when their version moves, the
// sprite and glyph atlases when they change, and uploads no live asset owns any more dropped.

#include "platform/engine/color.h"
#include "platform/render/gl/gl_backend_impl.h"
#include "platform/render/mesh.h"
#include "platform/render/texture.h"
#include "platform/sprites/sprite_atlas.h"
#include "platform/text/glyph_atlas.h"

namespace render {

// Deleting name 0 does nothing in GL, so an entry that was never filled can be freed too. The
// zeroed names make a later Upload generate fresh ones.
void GlBackend::Impl::FreeMesh(MeshEntry& m) {
    glDeleteVertexArrays(1, &m.vao);
    glDeleteBuffers(1, &m.vbo);
    glDeleteBuffers(1, &m.ibo);
    m.vao = m.vbo = m.ibo = 0;
}

// The result points into the meshes map, so it must not be kept past DropUnused, which may erase
// the entry.
GlBackend::Impl::MeshEntry* GlBackend::Impl::Upload(const Mesh& mesh, const std::shared_ptr<const Mesh>& owner) {
    MeshEntry& e = meshes[&mesh];
    // The version alone is not enough: a new mesh at a freed mesh's address could carry the same
    // number, so an owned entry also checks that its owner is still this mesh.
    const bool stale =
        e.vao == 0 || e.version != mesh.version() || (e.owned && (e.owner.expired() || e.owner.lock().get() != &mesh));
    e.lastFrame = frame;
    // An entry first seen through a raw pointer takes an owner as soon as a caller supplies one,
    // even when nothing needs uploading. From then on DropUnused judges it by the owned rule.
    if (owner && !e.owned) {
        e.owner = owner;
        e.owned = true;
    }
    if (!stale) return &e;
    ++counters.uploads;
    if (e.vao == 0) {
        glGenVertexArrays(1, &e.vao);
        glGenBuffers(1, &e.vbo);
        glGenBuffers(1, &e.ibo);
    }
    e.version = mesh.version();
    const size_t n = size_t(mesh.vertexCount());
    const GLsizeiptr posBytes = GLsizeiptr(n * sizeof(glm::vec3));
    // The buffer holds whole arrays one after another, not interleaved vertices. With 100
    // vertices, UVs and no normals or colours, positions fill bytes 0 to 1199, UVs start at 1200
    // and the total is 2000.
    const GLsizeiptr normalBytes = mesh.normals().empty() ? 0 : posBytes;
    const GLsizeiptr uvBytes = mesh.uv().empty() ? 0 : GLsizeiptr(n * sizeof(glm::vec2));
    const GLsizeiptr colorBytes = mesh.colors().empty() ? 0 : GLsizeiptr(n * sizeof(engine::Color));
    const GLenum usage = mesh.isDynamic() ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
    glBindVertexArray(e.vao);
    glBindBuffer(GL_ARRAY_BUFFER, e.vbo);
    glBufferData(GL_ARRAY_BUFFER, posBytes + normalBytes + uvBytes + colorBytes, nullptr, usage);
    GLsizeiptr offset = 0;
    glBufferSubData(GL_ARRAY_BUFFER, offset, posBytes, mesh.vertices().data());
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<void*>(offset));
    offset += posBytes;
    // Must run in the order the sizes were added up, since each call moves the shared offset on. A
    // missing array is switched off and the shader reads a constant instead; that constant is
    // context state, not part of the vertex array, so every mesh must use the same fallback for a
    // given index.
    auto attribute = [&](GLuint index, int size, GLsizeiptr bytes, const void* data, glm::vec4 fallback) {
        if (bytes > 0) {
            glBufferSubData(GL_ARRAY_BUFFER, offset, bytes, data);
            glEnableVertexAttribArray(index);
            glVertexAttribPointer(index, size, GL_FLOAT, GL_FALSE, 0, reinterpret_cast<void*>(offset));
            offset += bytes;
        } else {
            glDisableVertexAttribArray(index);
            glVertexAttrib4f(index, fallback.x, fallback.y, fallback.z, fallback.w);
        }
    };
    attribute(1, 3, normalBytes, mesh.normals().data(), {0, 1, 0, 0});
    attribute(2, 2, uvBytes, mesh.uv().data(), {0, 0, 0, 0});
    attribute(3, 4, colorBytes, mesh.colors().data(), {1, 1, 1, 1});
    // Instance attributes: matrices and colours from the shared instance buffer.
    glBindBuffer(GL_ARRAY_BUFFER, instanceVbo);
    // Each instance is 20 floats, as DrawInstanced packs them: slots 4 to 7 take the matrix
    // columns and slot 8 the colour, at byte 64. The divisor of 1 advances them per instance
    // rather than per vertex.
    for (GLuint i = 0; i < 5; ++i) {
        glEnableVertexAttribArray(4 + i);
        glVertexAttribPointer(4 + i, 4, GL_FLOAT, GL_FALSE, 20 * sizeof(float),
                              reinterpret_cast<void*>(size_t(i) * 4 * sizeof(float)));
        glVertexAttribDivisor(4 + i, 1);
    }
    std::vector<uint32_t> indices;
    e.subMeshes.clear();
    for (int s = 0; s < mesh.subMeshCount(); ++s) {
        const auto tri = mesh.GetTriangles(s);
        // Stored as first index and count. Submeshes of 6 and 3 indices become (0, 6) and (6, 3),
        // and drawing the second starts at byte 24.
        e.subMeshes.emplace_back(indices.size(), GLsizei(tri.size()));
        indices.insert(indices.end(), tri.begin(), tri.end());
    }
    // The vertex array records the index buffer binding, so this has to happen while e.vao is
    // still bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, e.ibo);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data(), usage);
    glBindVertexArray(0);
    return &e;
}

// Returns 0 for no texture, which callers pass on as "has no texture". A fresh upload leaves the
// texture bound on the active unit but a cache hit binds nothing, so callers bind the result
// themselves.
GLuint GlBackend::Impl::Texture(const std::shared_ptr<Texture2D>& texture) {
    if (!texture) return 0;
    TextureEntry& e = textures[texture.get()];
    e.lastFrame = frame;
    const bool stale =
        e.id == 0 || e.version != texture->version() || e.owner.expired() || e.owner.lock().get() != texture.get();
    if (!stale) return e.id;
    ++counters.uploads;
    if (e.id == 0) glGenTextures(1, &e.id);
    e.owner = texture;
    e.version = texture->version();
    std::vector<uint8_t> rgba;
    rgba.reserve(size_t(texture->pixelCount()) * 4);
    for (const engine::Color& c : texture->GetPixels()) {
        const engine::Color32 b = c.ToColor32();
        rgba.insert(rgba.end(), {b.r, b.g, b.b, b.a});
    }
    glBindTexture(GL_TEXTURE_2D, e.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 rgba.data());
    // Filter and wrap are applied only with an upload, so a changed mode reaches GL the next time
    // the entry is stale.
    const GLint filter = texture->filterMode == FilterMode::Point ? GL_NEAREST : GL_LINEAR;
    const GLint wrap = texture->wrapMode == WrapMode::Clamp ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    return e.id;
}

void GlBackend::Impl::UploadAtlases() {
    // Glyph rows are one byte per pixel, so their length need not be a multiple of four; GL's
    // default alignment would then expect padding between rows.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (sprites && spriteVersion != sprites->version()) {
        spriteVersion = sprites->version();
        glBindTexture(GL_TEXTURE_2D, spriteTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, sprites->width(), sprites->height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     sprites->pixels().data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        ++counters.uploads;
    }
    if (glyphVersion != glyphs->version()) {
        glyphVersion = glyphs->version();
        glBindTexture(GL_TEXTURE_2D, glyphTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, glyphs->size(), glyphs->size(), 0, GL_RED, GL_UNSIGNED_BYTE,
                     glyphs->pixels().data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        ++counters.uploads;
    }
}

void GlBackend::Impl::DropUnused() {
    for (auto it = meshes.begin(); it != meshes.end();) {
        // An owned mesh last used in frame 100 survives frame 220 and goes in frame 221, unless
        // its owner dies sooner.
        MeshEntry& e = it->second;
        // A raw-pointer entry may be a new mesh at an old address next frame; keep it only while used.
        const bool gone = e.owned ? (e.owner.expired() || frame - e.lastFrame > 120) : e.lastFrame != frame;
        if (gone) {
            FreeMesh(e);
            it = meshes.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = textures.begin(); it != textures.end();) {
        if (it->second.owner.expired() || frame - it->second.lastFrame > 120) {
            glDeleteTextures(1, &it->second.id);
            it = textures.erase(it);
        } else {
            ++it;
        }
    }
    // Layouts are unique, so an entry left by a gone text is only memory.
    std::erase_if(worldTexts, [&](const auto& entry) { return frame - entry.second.lastFrame > 120; });
}

}  // namespace render
