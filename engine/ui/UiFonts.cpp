/*
 * Turns one font file per face into a single ImGui texture atlas and picks a baked size for each
 * request. SetFile only records a path; Build reads the files, checks them with LooksLikeFont,
 * bakes the sizes listed in kFaces and copies the pixels into the member image. Get searches the
 * lists that Build filled, so it returns null until Build has run. The per-face arrays are indexed
 * by the numeric value of FontFace.
 */
#include "engine/ui/UiFonts.h"

#include "engine/core/Log.h"

#include <imgui.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace eng {

namespace {

// Latin text with the dashes, bullet and euro sign; the display face needs only Latin-1.
const ImWchar kTextRanges[] = {0x0020, 0x00FF, 0x2013, 0x2014, 0x2022, 0x2022, 0x20AC, 0x20AC, 0};
// Ranges are inclusive first and last pairs ended by a zero. The atlas keeps only the pointer, so
// these arrays need static lifetime.
const ImWchar kDisplayRanges[] = {0x0020, 0x00FF, 0};
// Only the icons the game names (see icons:: in UiFont.h), so the atlas stays small.
const ImWchar kIconRanges[] = {0xE034, 0xE034, 0xE037, 0xE037, 0xE8B8, 0xE8B8, 0xE5C4, 0xE5C4, 0xE8CC, 0xE8CC,
                               0xE897, 0xE897, 0xE263, 0xE263, 0xE412, 0xE412, 0xE042, 0xE042, 0xE5CA, 0xE5CB,
                               0xE5CC, 0xE5CD, 0xE5CF, 0xE5CF, 0xE050, 0xE050, 0xE838, 0xE838, 0};

struct FaceSpec {
    const char* defaultFile;
    const ImWchar* ranges;
    // Non-zero sizes must ascend, because UiFonts::Get takes the first one that is large enough.
    std::array<float, 3> sizes;   // pixel sizes baked; 0 = unused slot
};

// Entries must follow the numeric order of FontFace, since the enum value is the index.
const std::array<FaceSpec, kFontFaceCount> kFaces = {{
    {"/usr/share/fonts/opentype/inter/Inter-Regular.otf", kTextRanges, {24.0f, 40.0f, 64.0f}},
    {"/usr/share/fonts/opentype/inter/Inter-Bold.otf", kTextRanges, {24.0f, 40.0f, 64.0f}},
    {"/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Bold.otf", kDisplayRanges, {64.0f, 144.0f, 0.0f}},
    {"/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf", kIconRanges, {40.0f, 96.0f, 0.0f}},
}};

// Font files are big-endian: bytes 00 01 00 00 give 0x00010000. The caller must make sure that
// four bytes exist at `at`.
std::uint32_t Read32(const std::vector<unsigned char>& b, std::size_t at)
{
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

std::uint16_t Read16(const std::vector<unsigned char>& b, std::size_t at)
{
    return static_cast<std::uint16_t>((b[at] << 8) | b[at + 1]);
}

std::string_view FaceName(FontFace face) { return EnumNames<FontFace>::names[static_cast<std::size_t>(face)]; }

} // namespace

UiFonts::UiFonts()
{
    for (int i = 0; i < kFontFaceCount; ++i) files[static_cast<std::size_t>(i)] = kFaces[static_cast<std::size_t>(i)].defaultFile;
}

UiFonts::~UiFonts() = default;

void UiFonts::SetFile(FontFace face, std::filesystem::path file) { files[static_cast<std::size_t>(face)] = std::move(file); }

// Walks the table directory: a 12-byte header, then 16 bytes per table with the name at 0, the
// offset at 8 and the length at 12. `why` is written only on failure. A font collection (ttcf) is
// refused by the tag test.
bool UiFonts::LooksLikeFont(const std::vector<unsigned char>& bytes, std::string& why)
{
    if (bytes.size() < 12) {
        why = "too short to be a font";
        return false;
    }
    const std::uint32_t tag = Read32(bytes, 0);
    if (tag != 0x00010000u && tag != 0x4F54544Fu /* OTTO */ && tag != 0x74727565u /* true */) {
        why = "not a TrueType or OpenType font";
        return false;
    }
    const std::size_t tables = Read16(bytes, 4);
    // Ten tables need 12 + 160 = 172 bytes. Checking this first keeps the reads in the loop inside
    // the buffer.
    if (12 + tables * 16 > bytes.size()) {
        why = "its table directory runs past the end of the file";
        return false;
    }
    bool cmap = false, head = false, hhea = false, hmtx = false, maxp = false, glyf = false, loca = false, cff = false;
    for (std::size_t i = 0; i < tables; ++i) {
        const std::size_t entry = 12 + i * 16;
        // Held in 64 bits so the sum below cannot wrap: 0xFFFFFFF0 + 0x20 would become 0x10 in 32
        // bits and pass the check.
        const std::uint64_t offset = Read32(bytes, entry + 8), length = Read32(bytes, entry + 12);
        if (offset + length > bytes.size()) {
            why = "a table runs past the end of the file";
            return false;
        }
        char name[5] = {};
        std::memcpy(name, &bytes[entry], 4);
        const std::string_view n(name, 4);
        cmap |= n == "cmap";
        head |= n == "head" && length >= 54;
        hhea |= n == "hhea" && length >= 36;
        hmtx |= n == "hmtx";
        maxp |= n == "maxp" && length >= 6;
        glyf |= n == "glyf";
        loca |= n == "loca";
        cff |= n == "CFF ";
    }
    // Outlines may come as TrueType, which needs both glyf and loca, or as a CFF table alone.
    if (!(cmap && head && hhea && hmtx && maxp && ((glyf && loca) || cff))) {
        why = "it lacks tables every font has (cmap, head, hhea, hmtx, maxp and outlines)";
        return false;
    }
    return true;
}

void UiFonts::Build(ImFontAtlas& atlas)
{
    auto bake = [&](bool useFiles) {
        // The atlas points into `data` from the previous Build, so it is cleared before those
        // buffers are refilled.
        atlas.Clear();
        for (auto& list : baked) list.clear();
        for (int f = 0; f < kFontFaceCount; ++f) {
            const auto face = static_cast<std::size_t>(f);
            const FaceSpec& spec = kFaces[face];
            faceLoaded[face] = false;
            if (useFiles) {
                std::ifstream in(files[face], std::ios::binary);
                if (!in) {
                    log::Warning("UI: font file {} for the {} face is missing; using the built-in font", files[face].string(), FaceName(static_cast<FontFace>(f)));
                } else {
                    data[face].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                    std::string why;
                    if (LooksLikeFont(data[face], why)) {
                        faceLoaded[face] = true;
                    } else {
                        log::Error("UI: font file {} is damaged ({}); using the built-in font for the {} face", files[face].string(), why, FaceName(static_cast<FontFace>(f)));
                    }
                }
            }
            for (float pixels : spec.sizes) {
                if (pixels <= 0.0f) continue;
                ImFontConfig config;
                // All sizes of a face share one buffer in `data`, so the atlas must not free it.
                config.FontDataOwnedByAtlas = false;
                // Sizes 24 and 40 are sampled twice across for smoother small text; 64 and above
                // skip that to save atlas width.
                config.OversampleH = pixels < 48.0f ? 2 : 1;
                config.OversampleV = 1;
                ImFont* font = nullptr;
                if (faceLoaded[face]) {
                    font = atlas.AddFontFromMemoryTTF(data[face].data(), static_cast<int>(data[face].size()), pixels, &config, spec.ranges);
                } else {
                    config.SizePixels = pixels;
                    font = atlas.AddFontDefault(&config);
                }
                if (font) baked[face].push_back({pixels, font});
            }
        }
        return atlas.Build();
    };
    // The second pass reads no files and leaves faceLoaded false for each face, so loaded()
    // reports the fallback.
    if (!bake(true)) {
        log::Error("UI: the font atlas could not be built from the font files; using the built-in font");
        bake(false);
    }
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    atlas.GetTexDataAsRGBA32(&pixels, &width, &height);
    image.width = width;
    image.height = height;
    // The pixel buffer belongs to the atlas, so it is copied, at four bytes per pixel.
    image.rgba.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
    // The image keeps its address across rebuilds, so the version is what shows that the pixels
    // changed.
    ++image.version;
    atlas.SetTexID(static_cast<void*>(&image));
    isBuilt = true;
}

ImFont* UiFonts::Get(FontFace face, float pixels) const
{
    const auto& list = baked[static_cast<std::size_t>(face)];
    if (list.empty()) return nullptr;
    // For Sans, 30 gives the 40 pixel font and 100 falls through to the largest, 64.
    for (const Baked& b : list) {
        if (b.pixels >= pixels) return b.font;
    }
    return list.back().font;
}

} // namespace eng
