#pragma once
#include "engine/core/Image.h"
#include "engine/ui/UiFont.h"

#include <array>
#include <filesystem>
#include <vector>

struct ImFont;
struct ImFontAtlas;

namespace eng {

/// The UI's font atlas: each face baked at a few pixel sizes from the Debian font packages
/// (fonts-inter, fonts-league-spartan, fonts-material-design-icons-iconfont). A face whose
/// file is missing or damaged is logged with the file's name and drawn with ImGui's built-in
/// font instead.
class UiFonts {
public:
    UiFonts();
    ~UiFonts();
    UiFonts(const UiFonts&) = delete;
    UiFonts& operator=(const UiFonts&) = delete;

    void SetFile(FontFace face, std::filesystem::path file);
    const std::filesystem::path& file(FontFace face) const { return files[static_cast<std::size_t>(face)]; }

    /// Bakes every face into `atlas` and copies its pixels into atlasImage(), whose address is
    /// the atlas's texture id. Safe to call again after a file changed.
    void Build(ImFontAtlas& atlas);
    bool built() const { return isBuilt; }
    const Image& atlasImage() const { return image; }
    /// Whether the face came from its file (false: the built-in stand-in).
    bool loaded(FontFace face) const { return faceLoaded[static_cast<std::size_t>(face)]; }

    /// The baked font closest to `pixels` (the smallest at least that big, else the largest).
    ImFont* Get(FontFace face, float pixels) const;

    /// Whether `bytes` hold a font whose tables lie inside the file (what ImGui's reader needs
    /// to read it safely); `why` says what is wrong when not.
    static bool LooksLikeFont(const std::vector<unsigned char>& bytes, std::string& why);

private:
    struct Baked {
        float pixels = 0.0f;
        ImFont* font = nullptr;
    };
    std::array<std::filesystem::path, kFontFaceCount> files;
    std::array<std::vector<Baked>, kFontFaceCount> baked;
    std::array<bool, kFontFaceCount> faceLoaded{};
    std::array<std::vector<unsigned char>, kFontFaceCount> data;   // kept alive for the atlas
    Image image;
    bool isBuilt = false;
};

} // namespace eng
