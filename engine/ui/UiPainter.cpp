/*
 * Turns shapes, sprites and text given in a rectangle's local units into ImGui draw commands.
 * Points pass through ToDraw, which applies the rectangle's transform and flips y, and colours
 * pass through Colour, which applies the group alpha. Fill hands plain straight cuts to Rect and
 * builds radial sweeps itself; Label splits and places lines, then draws them with TextRun. Group
 * alpha and clipping are state that lasts from call to call, and later calls draw over earlier
 * ones.
 */
#include "engine/ui/UiPainter.h"

#include "engine/ui/RectTransform.h"
#include "engine/ui/UiFonts.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>

namespace eng {

namespace {

// Segments per quarter circle: 8 segments need 9 points, so a whole outline has 36.
constexpr int kCornerSegments = 8;
constexpr float kPi = 3.14159265358979f;

ImVec2 Im(glm::vec2 v) { return ImVec2(v.x, v.y); }

// True when the transform only moves and scales. The off-diagonal terms carry rotation and shear,
// and the positive diagonal rules out mirroring and half turns. Only then do two opposite corners
// describe the shape, as ImGui's rectangle calls require.
bool AxisAligned(const RectTransform& rect)
{
    const glm::mat3& m = rect.toScreen();
    return m[0][1] == 0.0f && m[1][0] == 0.0f && m[0][0] > 0.0f && m[1][1] > 0.0f;
}

// A rounded rectangle's outline in local space, counter-clockwise from the bottom right corner.
int RoundedOutline(glm::vec2 lo, glm::vec2 hi, float radius, std::array<glm::vec2, 4 * (kCornerSegments + 1)>& out)
{
    // Opposite arcs may meet but not cross: a 100 by 20 rectangle asked for radius 30 gets 10.
    radius = std::clamp(radius, 0.0f, std::min(hi.x - lo.x, hi.y - lo.y) * 0.5f);
    const std::array<glm::vec2, 4> centres = {glm::vec2{hi.x - radius, lo.y + radius}, glm::vec2{hi.x - radius, hi.y - radius},
                                              glm::vec2{lo.x + radius, hi.y - radius}, glm::vec2{lo.x + radius, lo.y + radius}};
    int n = 0;
    for (int corner = 0; corner < 4; ++corner) {
        // Corner 0 runs from -90 to 0 degrees, corner 1 from 0 to 90 and so on, which must match
        // the order of the centres. Both ends of each arc are included, so the straight sides
        // appear between one arc's last point and the next one's first.
        const float start = -0.5f * kPi + static_cast<float>(corner) * 0.5f * kPi;
        for (int s = 0; s <= kCornerSegments; ++s) {
            const float a = start + 0.5f * kPi * static_cast<float>(s) / kCornerSegments;
            out[static_cast<std::size_t>(n++)] = centres[static_cast<std::size_t>(corner)] + radius * glm::vec2(std::cos(a), std::sin(a));
        }
    }
    return n;
}

// Where a ray from the rectangle's centre at `angle` (radians, counter-clockwise from +x)
// leaves the rectangle.
glm::vec2 EdgePoint(glm::vec2 lo, glm::vec2 hi, float angle)
{
    // The ray meets a vertical side after tx and a horizontal side after ty; the nearer one is
    // where it leaves. In a 4 by 2 rectangle at angle 0, tx is 2 and ty is FLT_MAX, giving the
    // point 2 to the right of the centre.
    const glm::vec2 c = (lo + hi) * 0.5f, half = (hi - lo) * 0.5f;
    const glm::vec2 d(std::cos(angle), std::sin(angle));
    // A ray parallel to a pair of sides never meets them, so that distance becomes huge instead of
    // dividing by nearly zero.
    const float tx = std::fabs(d.x) > 1e-6f ? half.x / std::fabs(d.x) : FLT_MAX;
    const float ty = std::fabs(d.y) > 1e-6f ? half.y / std::fabs(d.y) : FLT_MAX;
    return c + d * std::min(tx, ty);
}

} // namespace

UiPainter::UiPainter(ImDrawList& drawList, UiFonts& fontSet, glm::vec2 screenSize, double time)
    : list(drawList), fonts(fontSet), screen(screenSize), clock(time)
{
}

// Screen positions have y up while the draw list has y down: on a screen 1080 high, y = 100
// becomes 980.
glm::vec2 UiPainter::ToDraw(const RectTransform& rect, glm::vec2 local) const
{
    const glm::vec2 s = rect.LocalToScreen(local);
    return {s.x, screen.y - s.y};
}

// Clamping comes before the group alpha, so a colour with alpha 2 in a group at 0.5 comes out at
// 0.5 and still fades.
unsigned UiPainter::Colour(glm::vec4 c) const
{
    c = glm::clamp(c, glm::vec4(0.0f), glm::vec4(1.0f));
    c.a *= alpha;
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
}

// Flipping y swaps the roles of min and max, so screenMax.y gives the top edge. The last argument
// intersects with the current clip, so nested clips can only shrink the area. Each push needs its
// own PopClip.
void UiPainter::PushClip(glm::vec2 screenMin, glm::vec2 screenMax)
{
    list.PushClipRect(ImVec2(screenMin.x, screen.y - screenMax.y), ImVec2(screenMax.x, screen.y - screenMin.y), true);
}

void UiPainter::PopClip() { list.PopClipRect(); }

void UiPainter::Rect(const RectTransform& rect, glm::vec2 lo, glm::vec2 hi, glm::vec4 color, float radius)
{
    if (hi.x <= lo.x || hi.y <= lo.y || color.a * alpha <= 0.0f) return;
    const unsigned col = Colour(color);
    const float scale = rect.screenScale();
    if (AxisAligned(rect)) {
        // With y up, the top left corner is (lo.x, hi.y); after the flip it is the smaller corner
        // ImGui wants first.
        const glm::vec2 a = ToDraw(rect, {lo.x, hi.y}), b = ToDraw(rect, {hi.x, lo.y});
        const float r = std::min(radius * scale, std::min(b.x - a.x, b.y - a.y) * 0.5f);
        list.AddRectFilled(Im(a), Im(b), col, r);
        return;
    }
    // A turned or mirrored rectangle is outlined in local space and transformed point by point, so
    // its rounding turns with it.
    std::array<glm::vec2, 4 * (kCornerSegments + 1)> local{};
    std::array<ImVec2, 4 * (kCornerSegments + 1)> points{};
    int n = 0;
    if (radius <= 0.0f) {
        local[0] = lo;
        local[1] = {hi.x, lo.y};
        local[2] = hi;
        local[3] = {lo.x, hi.y};
        n = 4;
    } else {
        n = RoundedOutline(lo, hi, radius, local);
    }
    for (int i = 0; i < n; ++i) points[static_cast<std::size_t>(i)] = Im(ToDraw(rect, local[static_cast<std::size_t>(i)]));
    list.AddConvexPolyFilled(points.data(), n, col);
}

void UiPainter::Outline(const RectTransform& rect, glm::vec2 lo, glm::vec2 hi, glm::vec4 color, float radius, float width)
{
    if (hi.x <= lo.x || hi.y <= lo.y || color.a * alpha <= 0.0f) return;
    const unsigned col = Colour(color);
    const float scale = rect.screenScale();
    // The line runs half a width inside the edge so the outline stays within the rectangle.
    const glm::vec2 inset(width * 0.5f);
    if (AxisAligned(rect)) {
        const glm::vec2 a = ToDraw(rect, {lo.x + inset.x, hi.y - inset.y}), b = ToDraw(rect, {hi.x - inset.x, lo.y + inset.y});
        // The path's radius loses half the width so that the line's outer edge keeps the requested
        // one: radius 10 with width 4 gives a path of radius 8.
        list.AddRect(Im(a), Im(b), col, std::max(0.0f, (radius - width * 0.5f) * scale), 0, width * scale);
        return;
    }
    std::array<glm::vec2, 4 * (kCornerSegments + 1)> local{};
    std::array<ImVec2, 4 * (kCornerSegments + 1)> points{};
    const int n = RoundedOutline(lo + inset, hi - inset, std::max(0.0f, radius - width * 0.5f), local);
    for (int i = 0; i < n; ++i) points[static_cast<std::size_t>(i)] = Im(ToDraw(rect, local[static_cast<std::size_t>(i)]));
    list.AddPolyline(points.data(), n, col, ImDrawFlags_Closed, width * scale);
}

void UiPainter::Circle(const RectTransform& rect, glm::vec2 centre, float radius, glm::vec4 color)
{
    if (radius <= 0.0f || color.a * alpha <= 0.0f) return;
    // The radius takes the rectangle's single scale factor, so the circle stays round; a segment
    // count of 0 lets ImGui choose one from the pixel radius.
    list.AddCircleFilled(Im(ToDraw(rect, centre)), radius * rect.screenScale(), Colour(color), 0);
}

void UiPainter::Sprite(const RectTransform& rect, glm::vec2 lo, glm::vec2 hi, const Image* image, glm::vec4 color)
{
    // Without pixels the tint is drawn as a plain, square-cornered rectangle.
    if (!image || image->empty()) {
        Rect(rect, lo, hi, color);
        return;
    }
    // Image rows run from the top, so v = 0 is the rectangle's top edge.
    list.AddImageQuad(const_cast<Image*>(image), Im(ToDraw(rect, {lo.x, hi.y})), Im(ToDraw(rect, hi)),
                      Im(ToDraw(rect, {hi.x, lo.y})), Im(ToDraw(rect, lo)), ImVec2(0, 0), ImVec2(1, 0), ImVec2(1, 1),
                      ImVec2(0, 1), Colour(color));
}

void UiPainter::Fill(const RectTransform& rect, glm::vec2 lo, glm::vec2 hi, const Image* image, glm::vec4 color,
                     FillMethod method, float amount, float radius)
{
    amount = std::clamp(amount, 0.0f, 1.0f);
    if (amount <= 0.0f || color.a * alpha <= 0.0f) return;
    const bool textured = image && !image->empty();
    if (method != FillMethod::Radial) {
        glm::vec2 cutHi = hi, cutLo = lo;
        // From -50 to 50 with amount 0.25, the right edge is cut at -25; the vertical case keeps
        // the bottom in the same way.
        if (method == FillMethod::Horizontal) cutHi.x = lo.x + (hi.x - lo.x) * amount;
        else cutHi.y = lo.y + (hi.y - lo.y) * amount;
        if (!textured) {
            // The cut piece is rounded as a rectangle of its own, so both its ends are round and a
            // short piece gets a smaller radius.
            Rect(rect, cutLo, cutHi, color, radius);
            return;
        }
        const glm::vec2 size = hi - lo;
        // Texture coordinates are measured against the whole rectangle, so a cut reveals part of
        // the picture instead of squeezing it. At amount 0.25 the right edge samples u = 0.25.
        auto uv = [&](glm::vec2 p) { return ImVec2((p.x - lo.x) / size.x, 1.0f - (p.y - lo.y) / size.y); };
        list.AddImageQuad(const_cast<Image*>(image), Im(ToDraw(rect, {cutLo.x, cutHi.y})), Im(ToDraw(rect, cutHi)),
                          Im(ToDraw(rect, {cutHi.x, cutLo.y})), Im(ToDraw(rect, cutLo)), uv({cutLo.x, cutHi.y}),
                          uv(cutHi), uv({cutHi.x, cutLo.y}), uv(cutLo), Colour(color));
        return;
    }

    // Radial: a fan from the centre, starting at the top and sweeping clockwise, with a vertex
    // at every corner it passes so the edges stay straight.
    const float start = 0.5f * kPi, sweep = -amount * 2.0f * kPi;
    // Room for the start, up to four passed corners and the end.
    std::array<float, 6> angles{};
    int count = 0;
    angles[static_cast<std::size_t>(count++)] = start;
    const glm::vec2 c = (lo + hi) * 0.5f;
    std::array<float, 4> cornerAngles = {std::atan2(hi.y - c.y, hi.x - c.x), std::atan2(lo.y - c.y, hi.x - c.x),
                                         std::atan2(lo.y - c.y, lo.x - c.x), std::atan2(hi.y - c.y, lo.x - c.x)};
    // Walk the corners clockwise from the top: top right, bottom right, bottom left, top left.
    for (float corner : cornerAngles) {
        // Angles above the start are brought down a full turn, so that falling values follow the
        // sweep: a square's top left corner at 135 degrees becomes -225.
        float a = corner;
        while (a > start) a -= 2.0f * kPi;
        // Only corners strictly before the end count. A quarter sweep of a square ends at 0
        // degrees, so it passes the corner at 45 but not the one at -45.
        if (a > start + sweep) angles[static_cast<std::size_t>(count++)] = a;
    }
    // Passed corners in sweep order (angles falling); at most four, so a plain insertion.
    for (int i = 2; i < count; ++i) {
        // Slot 0 holds the start angle and must stay first, so the swaps stop at slot 1.
        for (int j = i; j > 1 && angles[static_cast<std::size_t>(j)] > angles[static_cast<std::size_t>(j - 1)]; --j) {
            std::swap(angles[static_cast<std::size_t>(j)], angles[static_cast<std::size_t>(j - 1)]);
        }
    }
    // Added after sorting so that it stays last. For a full sweep it lies one turn from the start,
    // at the same point, which closes the fan.
    angles[static_cast<std::size_t>(count++)] = start + sweep;

    // A plain colour rounded into a disc sweeps along the disc's rim instead of the corners.
    const bool disc = !textured && radius > 0.0f && radius * 2.0f >= std::min(hi.x - lo.x, hi.y - lo.y) - 1e-3f;
    std::array<float, 64> rim{};
    if (disc) {
        // Steps are about 6 degrees: amount 0.5 gives 32 points and a full disc 62, within the
        // array. Any amount above zero gives at least 3, so the division by count - 1 below is
        // sound.
        count = std::min(static_cast<int>(rim.size()), 2 + static_cast<int>(std::ceil(amount * 60.0f)));
        for (int i = 0; i < count; ++i) rim[static_cast<std::size_t>(i)] = start + sweep * static_cast<float>(i) / static_cast<float>(count - 1);
    }
    auto edge = [&](int i) {
        if (!disc) return EdgePoint(lo, hi, angles[static_cast<std::size_t>(i)]);
        const float a = rim[static_cast<std::size_t>(i)];
        // Each axis is scaled by its own half size, so the rim touches all four sides.
        return c + (hi - lo) * 0.5f * glm::vec2(std::cos(a), std::sin(a));
    };

    // The image's address itself serves as the texture id.
    if (textured) list.PushTextureID(const_cast<Image*>(image));
    // Untextured vertices sample the white pixel of ImGui's font atlas, so the vertex colour comes
    // through unchanged.
    const ImVec2 white = list._Data->TexUvWhitePixel;
    const glm::vec2 size = hi - lo;
    auto uv = [&](glm::vec2 p) {
        return textured ? ImVec2((p.x - lo.x) / size.x, 1.0f - (p.y - lo.y) / size.y) : white;
    };
    const unsigned col = Colour(color);
    const int triangles = count - 1;
    const auto base = static_cast<ImDrawIdx>(list._VtxCurrentIdx);
    // The reserved counts must match exactly what is written below: one centre plus count edge
    // points, and three indices per triangle. With 32 edge points that is 33 vertices and 93
    // indices.
    list.PrimReserve(triangles * 3, count + 1);
    list.PrimWriteVtx(Im(ToDraw(rect, c)), uv(c), col);
    for (int i = 0; i < count; ++i) {
        const glm::vec2 p = edge(i);
        list.PrimWriteVtx(Im(ToDraw(rect, p)), uv(p), col);
    }
    for (int i = 0; i < triangles; ++i) {
        // Each triangle joins the centre, at base, to two neighbouring edge points, which start at
        // base + 1.
        list.PrimWriteIdx(base);
        list.PrimWriteIdx(static_cast<ImDrawIdx>(base + 1 + i));
        list.PrimWriteIdx(static_cast<ImDrawIdx>(base + 2 + i));
    }
    if (textured) list.PopTextureID();
}

glm::vec2 UiPainter::MeasureText(std::string_view text, FontFace face, float size) const
{
    const ImFont* font = fonts.Get(face, size);
    // Empty text has no width but still reports the height of a line.
    if (!font || text.empty()) return {0.0f, size};
    const ImVec2 s = font->CalcTextSizeA(size, FLT_MAX, 0.0f, text.data(), text.data() + text.size());
    return {s.x, s.y};
}

void UiPainter::TextRun(const RectTransform& rect, glm::vec2 topLeft, std::string_view text, FontFace face, float size,
                        glm::vec4 color)
{
    // The font is requested at its size in pixels on screen, while the layout below uses canvas
    // units.
    ImFont* font = fonts.Get(face, size * rect.screenScale());
    if (!font || text.empty() || color.a * alpha <= 0.0f) return;
    // Glyphs are laid out in the rectangle's own units with y down, then every new vertex is
    // carried to the screen, so text turns and scales with its rectangle.
    const int first = list.VtxBuffer.Size;
    // The vertices are still in local units here, so a clip in screen pixels would discard the
    // wrong glyphs; the draw list's own clip rectangle still applies.
    const ImVec4 noClip(-FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX);
    font->RenderText(&list, size, ImVec2(topLeft.x, -topLeft.y), Colour(color), noClip, text.data(),
                     text.data() + text.size(), 0.0f, false);
    for (int i = first; i < list.VtxBuffer.Size; ++i) {
        ImDrawVert& v = list.VtxBuffer[i];
        // Undoes the y flip made for layout, then transforms: a vertex laid out at y = -30 is at
        // local y = 30. Starting from the old buffer size leaves earlier shapes alone.
        v.pos = Im(ToDraw(rect, {v.pos.x, -v.pos.y}));
    }
}

void UiPainter::Label(const RectTransform& rect, glm::vec2 lo, glm::vec2 hi, std::string_view text, const TextStyle& style)
{
    if (text.empty() || style.size <= 0.0f) return;
    const ImFont* font = fonts.Get(style.font, style.size * rect.screenScale());
    if (!font) return;

    // Break into lines: at "\n", and with wrapping where a word would cross the right edge.
    std::array<std::string_view, 32> lines{};
    int count = 0;
    const float width = hi.x - lo.x;
    // Word wrapping takes a scale relative to the font's own size, so size 36 with a font of 72
    // gives 0.5 and the width stays in canvas units.
    const float fontScale = style.size / font->FontSize;
    std::size_t at = 0;
    // Allowing at to equal the text size gives a trailing newline its own empty line. Text beyond
    // 32 lines is dropped.
    while (at <= text.size() && count < static_cast<int>(lines.size())) {
        std::size_t end = text.find('\n', at);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(at, end - at);
        // Wrapping leaves one slot free, so the rest of the line can always be stored after the
        // loop.
        while (style.wrap && !line.empty() && count < static_cast<int>(lines.size()) - 1) {
            const char* cut = font->CalcWordWrapPositionA(fontScale, line.data(), line.data() + line.size(), width);
            // A cut at the end means the rest fits; a cut at the start would make no progress and
            // loop forever.
            if (cut >= line.data() + line.size() || cut == line.data()) break;
            lines[static_cast<std::size_t>(count++)] = std::string_view(line.data(), static_cast<std::size_t>(cut - line.data()));
            line.remove_prefix(static_cast<std::size_t>(cut - line.data()));
            while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
        }
        lines[static_cast<std::size_t>(count++)] = line;
        if (end == text.size()) break;
        at = end + 1;
    }

    const float lineHeight = style.size;
    const float total = lineHeight * static_cast<float>(count);
    const int align = static_cast<int>(style.align);
    // The alignment values form a grid of three columns by three rows, counted from the top left:
    // 5 gives column 2 and row 1, the middle right. Reordering the enum would break this.
    const int column = align % 3, row = align / 3;
    // The middle case centres the whole block: two lines of 36 in a box from -50 to 50 start at 36
    // and end at -36.
    float top = row == 0 ? hi.y : row == 1 ? (lo.y + hi.y + total) * 0.5f : lo.y + total;

    for (int i = 0; i < count; ++i) {
        const std::string_view line = lines[static_cast<std::size_t>(i)];
        // Each line is measured and aligned by itself: 80 wide in a box from 0 to 200, it is
        // centred at x = 60.
        const float w = MeasureText(line, style.font, style.size).x;
        const float x = column == 0 ? lo.x : column == 1 ? (lo.x + hi.x - w) * 0.5f : hi.x - w;
        const glm::vec2 origin{x, top - lineHeight * static_cast<float>(i)};
        // Effect copies are drawn first so the text lies over them. Their alpha is multiplied by
        // the text's, so both fade together: 0.6 under half-transparent text becomes 0.3.
        if (style.effect == TextEffect::Shadow) {
            TextRun(rect, origin + style.effectDistance, line, style.font, style.size, style.effectColor * glm::vec4(1, 1, 1, style.color.a));
        } else if (style.effect == TextEffect::Outline) {
            // The outline surrounds the text on all sides, so only the size of the distance
            // matters, not its sign.
            const glm::vec2 d = glm::abs(style.effectDistance);
            const std::array<glm::vec2, 8> offsets = {glm::vec2{-d.x, 0}, {d.x, 0}, {0, -d.y}, {0, d.y},
                                                      {-d.x, -d.y}, {d.x, -d.y}, {-d.x, d.y}, {d.x, d.y}};
            for (glm::vec2 o : offsets) TextRun(rect, origin + o, line, style.font, style.size, style.effectColor * glm::vec4(1, 1, 1, style.color.a));
        }
        TextRun(rect, origin, line, style.font, style.size, style.color);
    }
}

} // namespace eng
