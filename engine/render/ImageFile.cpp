/*
 * Converts between image files and the engine's in-memory RGBA images through the stb libraries,
 * reporting failures as Result or Status values, and makes flat-colour images that replace
 * textures which fail to load.
 */
#include "engine/render/ImageFile.h"

#include "engine/core/Log.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstring>
#include <fmt/format.h>

namespace eng {

Result<Image> LoadPng(const std::filesystem::path& path)
{
    int width = 0, height = 0, channels = 0;
    // The final 4 makes stb expand every image to RGBA, whatever channel count the file has, which
    // the copy below relies on.
    stbi_uc* pixels = stbi_load(path.c_str(), &width, &height, &channels, 4);
    if (!pixels) {
        const char* reason = stbi_failure_reason();
        return Error{Error::Kind::Malformed, path.string(), 0,
                     fmt::format("cannot read the image: {}", reason ? reason : "unknown error")};
    }
    Image image;
    image.width = width;
    image.height = height;
    image.rgba.assign(pixels, pixels + static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    stbi_image_free(pixels);
    return image;
}

Status WritePng(const Image& image, const std::filesystem::path& path)
{
    if (image.empty() || image.rgba.size() < static_cast<std::size_t>(image.width) * image.height * 4) {
        return Error{Error::Kind::Invalid, path.string(), 0, "the image to write is empty"};
    }
    if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(), image.width * 4)) {
        return Error{Error::Kind::Io, path.string(), 0, "cannot write the PNG file"};
    }
    return {};
}

Image SolidImage(int width, int height, glm::vec4 color)
{
    Image image;
    // Sizes below 1 become 1, so the result always has at least one pixel.
    image.width = std::max(width, 1);
    image.height = std::max(height, 1);
    image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    // Clamps first, then adds 0.5 so that the cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128.
    const auto byte = [](float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    const std::uint8_t px[4] = {byte(color.r), byte(color.g), byte(color.b), byte(color.a)};
    for (std::size_t k = 0; k < image.rgba.size(); k += 4) std::memcpy(&image.rgba[k], px, 4);
    return image;
}

// Never returns null: a failed load is logged and gives a 4 by 4 image of the standIn colour.
std::shared_ptr<const Image> LoadTextureOr(const std::filesystem::path& path, glm::vec4 standIn)
{
    Result<Image> loaded = LoadPng(path);
    if (loaded) return std::make_shared<const Image>(std::move(*loaded));
    log::Warning("{}; using a flat colour instead", loaded.error().ToString());
    return std::make_shared<const Image>(SolidImage(4, 4, standIn));
}

} // namespace eng
