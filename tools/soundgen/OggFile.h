#pragma once
#include "Dsp.h"

#include <filesystem>
#include <optional>
#include <string>

namespace soundgen {

/// Writes a mono OGG Vorbis file at `quality` (0..1); an error message when it cannot.
std::optional<std::string> WriteOgg(const std::filesystem::path& file, const Signal& signal, double quality);
/// Decodes a sound file to mono (channels averaged); nothing when it cannot.
std::optional<Signal> ReadSound(const std::filesystem::path& file);

} // namespace soundgen
