/*
 * Builds the objects the screens are made of, each helper resting on a simpler one. Node and Fill
 * create a child with its rectangle; Image, Card, Label and MakeButton add visible components to
 * such a child, and Number restyles a Label. Everything is created under the parent passed in, and
 * the caller gets back a reference through which it can adjust the result.
 */
#include "game/race_ui/HudKit.h"

#include "engine/core/World.h"

#include <algorithm>

namespace hud {

using namespace eng::ui_style;

eng::Object& Node(eng::World& world, eng::Object& parent, std::string_view name, glm::vec2 anchor, glm::vec2 position,
                  glm::vec2 size)
{
    eng::Object& o = world.CreateObject(name, &parent);
    o.AddComponent<eng::RectTransform>().Place(anchor, position, size);
    return o;
}

eng::Object& Fill(eng::World& world, eng::Object& parent, std::string_view name)
{
    eng::Object& o = world.CreateObject(name, &parent);
    o.AddComponent<eng::RectTransform>().Stretch();
    return o;
}

eng::UiImage& Image(eng::World& world, eng::Object& parent, std::string_view name, glm::vec2 anchor, glm::vec2 position,
                    glm::vec2 size, glm::vec4 colour, float radius)
{
    auto& image = Node(world, parent, name, anchor, position, size).AddComponent<eng::UiImage>();
    image.color = colour;
    image.cornerRadius = radius;
    // Kept out of raycasts, so that a picture laid over a button doesn't catch its presses.
    image.raycastTarget = false;
    return image;
}

eng::Object& Card(eng::World& world, eng::Object& parent, std::string_view name, glm::vec2 anchor, glm::vec2 position,
                  glm::vec2 size, glm::vec4 colour)
{
    eng::Object& card = Node(world, parent, name, anchor, position, size);
    // Half the shorter side is the largest radius that fits: a card of 200 by 24 gets 12 instead
    // of 18.
    const float radius = std::min(kRadius, 0.5f * std::min(size.x, size.y));
    eng::Object& shadow = Fill(world, card, "Shadow");
    // Negative insets push the shadow out past the card, 4 units at each side and 10 below, while
    // it stops 2 short of the top, so it seems to fall downwards.
    shadow.GetComponent<eng::RectTransform>()->Stretch({0, 0}, {1, 1}, {-4.0f, -10.0f}, {-4.0f, 2.0f});
    auto& shade = shadow.AddComponent<eng::UiImage>();
    shade.color = kShadow;
    shade.cornerRadius = radius + 4.0f;
    shade.raycastTarget = false;
    auto& face = Fill(world, card, "Face").AddComponent<eng::UiImage>();
    face.color = colour;
    face.cornerRadius = radius;
    face.raycastTarget = false;
    // A thin light along the top edge gives the glass its thickness.
    eng::Object& rim = Fill(world, card, "Rim");
    // Both anchors sit on the top edge, so the strip's height of 3 comes from the insets alone.
    // Its ends stop one radius short of the sides, where the corners begin to curve.
    rim.GetComponent<eng::RectTransform>()->Stretch({0, 1}, {1, 1}, {radius, -3.0f}, {radius, 0.0f});
    auto& light = rim.AddComponent<eng::UiImage>();
    light.color = {1.0f, 1.0f, 1.0f, 0.14f};
    light.raycastTarget = false;
    return card;
}

eng::Text& Label(eng::World& world, eng::Object& parent, std::string_view name, glm::vec2 anchor, glm::vec2 position,
                 glm::vec2 size, float fontSize, eng::FontFace font, eng::TextAlign align, glm::vec4 colour)
{
    auto& text = Node(world, parent, name, anchor, position, size).AddComponent<eng::Text>();
    text.fontSize = fontSize;
    text.font = font;
    text.alignment = align;
    text.color = colour;
    return text;
}

eng::Text& Number(eng::World& world, eng::Object& parent, std::string_view name, glm::vec2 anchor, glm::vec2 position,
                  glm::vec2 size, float fontSize, eng::TextAlign align, glm::vec4 colour)
{
    eng::Text& text = Label(world, parent, name, anchor, position, size, fontSize, eng::FontFace::Display, align, colour);
    text.effect = eng::TextEffect::Shadow;
    text.effectColor = {0.0f, 0.0f, 0.0f, 0.55f};
    // The drop grows with the text, a size of 220 giving 8.8 units, but is held at 2 for sizes up
    // to 50. With y up, the negative value below moves the shadow down.
    const float drop = std::max(2.0f, fontSize * 0.04f);
    text.effectDistance = {drop, -drop};
    return text;
}

eng::Button& MakeButton(eng::World& world, eng::Object& parent, std::string_view name, std::string_view caption,
                        const char* icon, glm::vec2 anchor, glm::vec2 position, glm::vec2 size, glm::vec4 colour,
                        bool navigable)
{
    eng::Object& o = Node(world, parent, name, anchor, position, size);
    auto& image = o.AddComponent<eng::UiImage>();
    image.color = colour;
    image.cornerRadius = std::min(kRadius, 0.5f * size.y);
    auto& button = o.AddComponent<eng::Button>();
    button.navigable = navigable;
    const float iconSize = size.y * 0.5f;
    // Without a caption the icon, if there is one, is centred alone at half the button's height;
    // with neither, the button stays a plain coloured face.
    if (caption.empty()) {
        if (icon) Label(world, o, "Icon", kCentre, {0, 0}, size, iconSize, eng::FontFace::Icons, eng::TextAlign::MiddleCenter).text = icon;
        return button;
    }
    // A button 60 high gets text of 25.2; from a height of about 81 the size stays at kBody.
    const float textSize = std::min(size.y * 0.42f, kBody);
    if (!icon) {
        Label(world, o, "Caption", kCentre, {0, 0}, size, textSize, eng::FontFace::SansBold, eng::TextAlign::MiddleCenter).text = caption;
        return button;
    }
    // Icon and caption centred together as one line; the caption's width is estimated from the
    // bold face's average advance.
    const float iconWidth = iconSize + 10.0f;
    // For a button 80 high with a four-letter caption, the text is 33.6 and the icon 40 plus a gap
    // of 10. The caption is then estimated at 0.62 * 33.6 * 4 = 83.3, so the line is 133.3 wide
    // and starts about 66.7 left of the centre.
    const float captionWidth = 0.62f * textSize * static_cast<float>(caption.size());
    const float left = -0.5f * (iconWidth + captionWidth);
    Label(world, o, "Icon", kCentre, {left + 0.5f * iconSize, 0.0f}, {iconSize, size.y}, iconSize, eng::FontFace::Icons,
          eng::TextAlign::MiddleCenter).text = icon;
    // The 20 extra units leave room for a caption wider than the estimate; as the text is centred
    // in its box, they don't shift it.
    Label(world, o, "Caption", kCentre, {left + iconWidth + 0.5f * captionWidth, 0.0f}, {captionWidth + 20.0f, size.y},
          textSize, eng::FontFace::SansBold, eng::TextAlign::MiddleCenter).text = caption;
    return button;
}

} // namespace hud
