#pragma once
#include "engine/core/Result.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

/// One stage of a shader file, ready for the GLSL compiler. A shader is one file
/// ("<dir>/<name>.glsl") holding both stages, the vertex stage under `#ifdef VERTEX`; files may
/// `#include "path"` others (relative to the shader folder, each file at most once per stage).
/// Every file gets its own GLSL source-string number, so compiler messages can name files.
struct ShaderSource {
    std::string text;
    std::vector<std::string> files;   // source-string number -> path relative to the shader folder

    /// Reads and expands `<dir>/<name>.glsl` for one stage (`stage` is "VERTEX" or "FRAGMENT").
    /// Errors name the file and line of a missing or circular include.
    static Result<ShaderSource> Load(const std::filesystem::path& dir, std::string_view name, std::string_view stage);

    /// A compiler log with every "N:LINE(COL)" or "N(LINE)" source reference rewritten as
    /// "file:LINE".
    std::string NameFiles(std::string_view log) const;
};

} // namespace eng
