#pragma once
#include "engine/core/Image.h"
#include "engine/core/Result.h"

#include <filesystem>
#include <glm/vec4.hpp>
#include <memory>

namespace eng {

/// Reads a PNG (any bit depth or channel count) as 8-bit RGBA; errors name the file.
Result<Image> LoadPng(const std::filesystem::path& path);
/// Writes an image as an RGBA PNG; errors name the file.
Status WritePng(const Image& image, const std::filesystem::path& path);

/// A texture from a PNG, or when it is missing or damaged a logged line naming the file and a
/// small image of `standIn` (a display colour, 0..1) in its place.
std::shared_ptr<const Image> LoadTextureOr(const std::filesystem::path& path, glm::vec4 standIn);

/// A `width` x `height` image of one colour (0..1 display values).
Image SolidImage(int width, int height, glm::vec4 color);

} // namespace eng
