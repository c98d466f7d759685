/*
 * Runs the widget layer: Layout flattens the canvas trees into `elements`, ordered back to front,
 * which hit testing reads from the end and drawing from the start. BeginFrame lays out, turns
 * mouse and touch input into calls on pointer handlers, then handles navigation and text editing.
 * Draw lays out again for the framebuffer and records the elements into an ImGui context of its
 * own. What a pointer holds, the focus and the open drop-down are kept between frames as handles,
 * so a destroyed component reads as null instead of dangling.
 */
#include "engine/ui/Ui.h"

#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Dropdown.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/InputField.h"
#include "engine/ui/PointerHandler.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UiFonts.h"
#include "engine/ui/UiPainter.h"
#include "engine/ui/UiStyle.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

namespace eng {

struct ImGuiState {
    // Null until the first Draw creates it, so a Ui that is never drawn has no context to destroy.
    ImGuiContext* context = nullptr;
    ~ImGuiState()
    {
        if (context) ImGui::DestroyContext(context);
    }
};

namespace {

constexpr float kDragThreshold = 10.0f;   // pixels a press moves before it becomes a drag
constexpr float kStickThreshold = 0.5f;
// Seconds a held stick waits before its second move, then between later moves.
constexpr float kStickFirstRepeat = 0.4f, kStickRepeat = 0.15f;

glm::mat3 Scaling(float s)
{
    glm::mat3 m(1.0f);
    m[0][0] = s;
    m[1][1] = s;
    return m;
}

// The nearest component from `object` up through its parents that takes `kind`.
Component* FindHandler(Object* object, PointerEvents kind)
{
    for (Object* o = object; o; o = o->parent()) {
        for (std::size_t i = 0; i < o->componentCount(); ++i) {
            Component* c = o->component(i);
            if (!c->isActiveAndEnabled()) continue;
            auto* handler = dynamic_cast<PointerHandler*>(c);
            if (handler && Has(handler->pointerEvents(), kind)) return c;
        }
    }
    return nullptr;
}

// Resolves a stored handle at the moment of use. A component that was destroyed or disabled since
// the press or hover began gives null, and its event is skipped; Selectable::OnDisable clears its
// own lists for that reason.
PointerHandler* AsHandler(const Handle<Component>& h)
{
    Component* c = h.Get();
    return c && c->isActiveAndEnabled() ? dynamic_cast<PointerHandler*>(c) : nullptr;
}

} // namespace

Ui::Ui(World& owner) : world(owner), fonts(std::make_unique<UiFonts>()), imgui(std::make_unique<ImGuiState>())
{
    // Room up front for the mouse and kMaxTouches fingers. PointerFor returns references into this
    // vector, and a reallocation would invalidate them.
    pointers.reserve(Input::kMaxTouches + 1);
}

// Defined here, where ImGuiState is a complete type, as unique_ptr needs in order to delete it.
Ui::~Ui() = default;

void Ui::AddCanvas(Canvas& canvas)
{
    Handle<Component> h(&canvas);
    // Adding a canvas twice has no effect; a second entry would lay it out and draw it twice.
    if (std::find(canvases.begin(), canvases.end(), h) == canvases.end()) canvases.push_back(h);
}

void Ui::RemoveCanvas(Canvas& canvas)
{
    Handle<Component> h(&canvas);
    std::erase(canvases, h);
}

void Ui::SetFontFile(FontFace face, std::filesystem::path file) { fonts->SetFile(face, std::move(file)); }

const Image* Ui::fontAtlas() const { return fonts->built() ? &fonts->atlasImage() : nullptr; }

// --- layout

void Ui::Layout(glm::vec2 size)
{
    // An empty size, as a minimised window may report, keeps the last good one, so the scale is
    // not worked out from zero.
    if (size.x > 0.0f && size.y > 0.0f) screen = size;
    elements.clear();
    clips.clear();
    scrollViews.clear();
    navigables.clear();
    // Destroyed canvases go first, because the loop below uses each handle's pointer without a
    // null check.
    std::erase_if(canvases, [](const Handle<Component>& c) { return !c; });

    ordered.clear();
    for (const auto& h : canvases) {
        auto* canvas = static_cast<Canvas*>(h.Get());
        if (!canvas->isActiveAndEnabled()) continue;
        // A canvas inside another is laid out as part of it.
        Object* parent = canvas->object().parent();
        if (parent && parent->GetComponentInParent<Canvas>()) continue;
        ordered.push_back(canvas);
    }
    // A stable insertion sort: a handful of canvases, and no scratch buffer every frame.
    for (std::size_t i = 1; i < ordered.size(); ++i) {
        for (std::size_t j = i; j > 0 && ordered[j]->sortOrder < ordered[j - 1]->sortOrder; --j) std::swap(ordered[j], ordered[j - 1]);
    }

    for (Canvas* canvas : ordered) {
        const float scale = canvas->ScaleFor(screen);
        // The canvas is laid out in its own units and scaled to pixels: at scale 2, a screen 1920
        // pixels wide is 960 units wide.
        const glm::vec2 units = screen / scale;
        // The last argument is the clip index, where -1 means unclipped.
        Walk(canvas->object(), Scaling(scale), glm::vec2(0.0f), units, 1.0f, true, true, -1);
    }
    // Runs after the walk has covered the last canvas, when the rectangles are already placed.
    for (const auto& h : scrollViews) {
        if (auto* view = dynamic_cast<ScrollView*>(h.Get())) view->Sync();
    }
    if (Dropdown* open = popup(); open && !open->isActiveAndEnabled()) openPopup = nullptr;
}

// Visits an object before its children and siblings in order, so `elements` ends up in painting
// order with later entries on top. Transform, alpha, permissions and clip are passed by value, so
// a change made for one object reaches its descendants but not its siblings. An inactive object
// ends its whole branch.
void Ui::Walk(Object& object, const glm::mat3& parentToScreen, glm::vec2 parentMin, glm::vec2 parentSize,
              float alpha, bool blocks, bool interactable, int clip)
{
    if (!object.activeInHierarchy()) return;
    glm::mat3 toScreen = parentToScreen;
    glm::vec2 min = parentMin, size = parentSize;
    RectTransform* rect = object.GetComponent<RectTransform>();
    const bool isCanvas = object.GetComponent<Canvas>() != nullptr;
    if (rect) {
        if (isCanvas && &object == &object.root()) {
            // A root canvas covers the screen whatever its rectangle says.
            rect->SetLayout(parentToScreen * glm::mat3(1.0f, 0, 0, 0, 1.0f, 0, rect->pivot.x * parentSize.x,
                                                       rect->pivot.y * parentSize.y, 1.0f),
                            parentSize);
        } else {
            rect->Layout(parentToScreen, parentMin, parentSize);
        }
        toScreen = rect->toScreen();
        min = rect->localMin();
        size = rect->size();
    }
    // Handled before the object's own components and element, so a group affects the object it
    // sits on as well as its descendants. Alphas multiply, so 0.5 inside 0.5 gives 0.25, while a
    // permission refused higher up cannot be granted again below.
    if (const CanvasGroup* group = object.GetComponent<CanvasGroup>(); group && group->enabled()) {
        alpha *= std::clamp(group->alpha, 0.0f, 1.0f);
        blocks = blocks && group->blocksRaycasts;
        interactable = interactable && group->interactable;
    }
    bool clipsChildren = false;
    for (std::size_t i = 0; i < object.componentCount(); ++i) {
        Component* c = object.component(i);
        if (auto* selectable = dynamic_cast<Selectable*>(c)) {
            // Set even on a disabled selectable, so its permission is current when it is enabled
            // again.
            selectable->SetGroupAllows(interactable);
            if (selectable->isActiveAndEnabled() && selectable->navigable) navigables.emplace_back(static_cast<Component*>(selectable));
        } else if (auto* view = dynamic_cast<ScrollView*>(c); view && view->isActiveAndEnabled()) {
            scrollViews.emplace_back(view);
            clipsChildren = true;
        }
    }
    // Stored with the clip inherited from above. A scroll view's own graphics are therefore not
    // cut by its own rectangle; only its children are.
    if (rect) elements.push_back({object.handle(), rect, alpha, blocks, clip});
    if (clipsChildren && rect) {
        // The clip is the screen-aligned box around the four corners, so a rotated view clips to
        // its bounds and not to its slanted edges.
        glm::vec2 lo(1e9f), hi(-1e9f);
        for (glm::vec2 corner : rect->ScreenCorners()) {
            lo = glm::min(lo, corner);
            hi = glm::max(hi, corner);
        }
        if (clip >= 0) {
            // Intersected with the enclosing clip, so one index is enough to describe nested
            // views: 0..100 around 50..150 leaves 50..100. Where the two do not overlap, min
            // exceeds max and no point passes the test in HitElement.
            lo = glm::max(lo, clips[static_cast<std::size_t>(clip)].min);
            hi = glm::min(hi, clips[static_cast<std::size_t>(clip)].max);
        }
        clips.push_back({lo, hi});
        clip = static_cast<int>(clips.size()) - 1;
    }
    for (std::size_t i = 0; i < object.childCount(); ++i) {
        Walk(*object.child(i), toScreen, min, size, alpha, blocks, interactable, clip);
    }
}

int Ui::HitElement(glm::vec2 point) const
{
    // Walks from the last element to the first, so the topmost graphic wins. The objects are
    // checked again because one may have been destroyed or deactivated since the layout.
    for (std::size_t n = elements.size(); n-- > 0;) {
        const Element& e = elements[n];
        Object* object = e.object.Get();
        if (!object || !e.blocks || !object->activeInHierarchy()) continue;
        if (e.clip >= 0) {
            const Clip& c = clips[static_cast<std::size_t>(e.clip)];
            if (point.x < c.min.x || point.x > c.max.x || point.y < c.min.y || point.y > c.max.y) continue;
        }
        for (std::size_t i = 0; i < object->componentCount(); ++i) {
            auto* g = dynamic_cast<Graphic*>(object->component(i));
            if (g && g->isActiveAndEnabled() && g->Hit(*e.rect, point)) return static_cast<int>(n);
        }
    }
    return -1;
}

Object* Ui::Raycast(glm::vec2 point) const
{
    const int hit = HitElement(point);
    return hit >= 0 ? elements[static_cast<std::size_t>(hit)].object.Get() : nullptr;
}

bool Ui::IsPointerOverUi(int pointerId) const
{
    for (const PointerState& p : pointers) {
        // An open drop-down list is not among the elements, so it is asked separately; -2 is its
        // answer for a point outside it. A pointer id that is not being tracked counts as not over
        // the UI.
        if (p.id == pointerId) return Raycast(p.position) != nullptr || (popup() && popup()->EntryAt(p.position) != -2);
    }
    return false;
}

// --- pointers

Ui::PointerState& Ui::PointerFor(int id)
{
    for (PointerState& p : pointers) {
        if (p.id == id) return p;
    }
    PointerState fresh;
    fresh.id = id;
    pointers.push_back(fresh);
    return pointers.back();
}

// The order matters: layout first, so that hits use this frame's rectangles, then pointers, then
// navigation, and last the focused input field, which may have gained its focus earlier in this
// same call.
void Ui::BeginFrame()
{
    Input* input = world.GetSubsystem<Input>();
    Layout(input ? input->screenSize() : screen);
    if (!input) return;

    // Cleared here and set again by each device that reports; a finger still unmarked after the
    // loops is released and erased.
    for (PointerState& p : pointers) p.seen = false;
    if (input->mousePresent()) {
        PointerState& mouse = PointerFor(0);
        mouse.seen = true;
        Pointer(mouse, input->mousePosition(), input->GetMouseButton(0), input->GetMouseButtonDown(0),
                input->GetMouseButtonUp(0), input->mouseWheel());
    }
    for (int i = 0; i < input->touchCount(); ++i) {
        const Input::Touch& t = input->GetTouch(i);
        PointerState& p = PointerFor(t.id);
        p.seen = true;
        const bool ended = t.phase == Input::Touch::Phase::Ended;
        Pointer(p, t.position, !ended, t.beganThisFrame, ended, 0.0f);
        // Pointer has already delivered the up and cleared the press, so the Release below sends
        // no second one.
        if (ended) p.seen = false;   // a lifted finger leaves
    }
    // Pointers gone without an up (a finger the system cancelled) let go of what they held.
    for (PointerState& p : pointers) {
        if (!p.seen && p.id != 0) Release(p);
    }
    std::erase_if(pointers, [](const PointerState& p) { return !p.seen && p.id != 0; });

    Navigation(*input);
    if (auto* field = dynamic_cast<InputField*>(focus.Get())) field->Edit(*input);
}

// Compares the hover handlers under the pointer now with those of the last call, sending exits
// first and then enters. Handlers on ancestors count too, so moving from a panel to a button
// inside it sends the panel no exit.
void Ui::UpdateHover(PointerState& p, Object* hit)
{
    std::array<Handle<Component>, 8> now{};
    int count = 0;
    // Collected from the hit object outward with room for 8, so in a deep tree the outermost
    // handlers are the ones left out.
    for (Object* o = hit; o && count < static_cast<int>(now.size()); o = o->parent()) {
        for (std::size_t i = 0; i < o->componentCount() && count < static_cast<int>(now.size()); ++i) {
            Component* c = o->component(i);
            auto* handler = dynamic_cast<PointerHandler*>(c);
            if (handler && c->isActiveAndEnabled() && Has(handler->pointerEvents(), PointerEvents::Hover)) now[static_cast<std::size_t>(count++)] = Handle<Component>(c);
        }
    }
    PointerEvent e{p.id, p.position, glm::vec2(0.0f), p.pressPosition};
    const auto begin = now.begin(), end = now.begin() + count;
    for (int i = 0; i < p.hoverCount; ++i) {
        const Handle<Component>& old = p.hover[static_cast<std::size_t>(i)];
        if (std::find(begin, end, old) == end) {
            if (PointerHandler* h = AsHandler(old)) h->OnPointerExit(e);
        }
    }
    const auto oldBegin = p.hover.begin(), oldEnd = p.hover.begin() + p.hoverCount;
    for (int i = 0; i < count; ++i) {
        if (std::find(oldBegin, oldEnd, now[static_cast<std::size_t>(i)]) == oldEnd) {
            if (PointerHandler* h = AsHandler(now[static_cast<std::size_t>(i)])) h->OnPointerEnter(e);
        }
    }
    p.hover = now;
    p.hoverCount = count;
}

// Handles one pointer for one frame in a fixed order: hover, press, drag, release, wheel. A press
// and release within the same frame still give both down and up, because the release step sees the
// state the press step has just stored.
void Ui::Pointer(PointerState& p, glm::vec2 position, bool held, bool wentDown, bool wentUp, float wheel)
{
    const glm::vec2 delta = position - p.position;
    p.position = position;
    Dropdown* list = popup();
    const int entry = list ? list->EntryAt(position) : -2;
    // Over an open list the hit is null, so widgets beneath it get no hover, press or scroll.
    Object* hit = list && entry != -2 ? nullptr : Raycast(position);
    // Only a moving pointer sets the highlight; a resting one would undo, on the next frame, what
    // the wheel had just chosen.
    if (list && entry >= 0 && delta != glm::vec2(0.0f)) list->SetHighlight(entry);
    UpdateHover(p, hit);
    PointerEvent e{p.id, position, delta, p.pressPosition};

    if (wentDown) {
        showFocus = false;
        p.pressPosition = e.pressPosition = position;
        p.pressed = true;
        p.dragging = false;
        // -3 marks a press that did not go to a list; -2 is a press outside one, and 0 or more
        // names an entry.
        p.popupEntry = -3;
        if (list) {
            // An open list takes the press: on an entry it chooses on release; outside it closes.
            p.popupEntry = entry;
            // `popupEntry` stays -2 after the list hides, so the release of this press goes to the
            // list branch below and does not click what lies underneath.
            if (entry == -2) list->Hide();
            p.press = nullptr;
            p.drag = nullptr;
        } else {
            Component* press = FindHandler(hit, PointerEvents::Down);
            if (!press) press = FindHandler(hit, PointerEvents::Click);
            // A press away from the focused widget drops its focus. This comes before
            // OnPointerDown, in which a navigable Selectable takes focus for itself.
            if (Selectable* current = selected(); current && current != press) Select(nullptr, false);
            p.press = Handle<Component>(press);
            // Looked up separately from the press, so a button can take the press while a scroll
            // view above it takes the drag.
            p.drag = Handle<Component>(FindHandler(hit, PointerEvents::Drag));
            if (PointerHandler* h = AsHandler(p.press)) h->OnPointerDown(e);
        }
    }

    if (p.pressed && !wentDown) {
        PointerHandler* drag = AsHandler(p.drag);
        // A press at (0, 0) becomes a drag at (6, 8), a distance of exactly 10. OnDrag then gets
        // only the current frame's delta, so movement made before the threshold is not included in
        // it.
        if (drag && !p.dragging && glm::length(position - p.pressPosition) >= kDragThreshold) {
            p.dragging = true;
            drag->OnBeginDrag(e);
        }
        if (drag && p.dragging && delta != glm::vec2(0.0f)) drag->OnDrag(e);
    }

    if (wentUp && p.pressed) {
        if (list || p.popupEntry != -3) {
            // The release must be on the same entry as the press; sliding to another one chooses
            // nothing.
            if (Dropdown* open = popup(); open && p.popupEntry >= 0 && entry == p.popupEntry) open->ChooseEntry(entry);
        } else {
            PointerHandler* press = AsHandler(p.press);
            if (press) press->OnPointerUp(e);
            // A click needs the release over the handler the press began on; a drag taken by
            // something else (a scroll view under a button) is not a click.
            Component* click = FindHandler(hit, PointerEvents::Click);
            // A widget that handles both press and drag, such as one the pointer wobbles on past
            // the threshold, can still be clicked.
            const bool dragStolen = p.dragging && !(p.drag == p.press);
            if (press && click && Handle<Component>(click) == p.press && !dragStolen) {
                if (PointerHandler* h = AsHandler(p.press)) h->OnPointerClick(e);
            }
            if (p.dragging) {
                if (PointerHandler* drag = AsHandler(p.drag)) drag->OnEndDrag(e);
            }
        }
        p.pressed = false;
        p.dragging = false;
        p.press = nullptr;
        p.drag = nullptr;
        p.popupEntry = -3;
    }
    // The button is no longer held but no up was reported, so the press is ended without a click.
    if (!held && p.pressed && !wentUp) Release(p);

    if (wheel != 0.0f) {
        if (list) {
            // A wheel step of +1 moves the highlight from entry 3 to entry 2.
            list->SetHighlight(list->highlightedEntry() - static_cast<int>(std::round(wheel)));
        } else if (auto* h = dynamic_cast<PointerHandler*>(FindHandler(hit, PointerEvents::Scroll))) {
            h->OnScroll(e, wheel);
        }
    }
    if (wentUp && p.id != 0) UpdateHover(p, nullptr);   // a lifted finger hovers nothing
}

// Ends a press without a click: the holder gets its up, a running drag gets its end, and hover is
// cleared. A pointer that holds nothing gets only the hover exits.
void Ui::Release(PointerState& p)
{
    PointerEvent e{p.id, p.position, glm::vec2(0.0f), p.pressPosition};
    if (p.pressed) {
        if (PointerHandler* h = AsHandler(p.press)) h->OnPointerUp(e);
        if (p.dragging) {
            if (PointerHandler* h = AsHandler(p.drag)) h->OnEndDrag(e);
        }
    }
    p.pressed = false;
    p.dragging = false;
    p.press = nullptr;
    p.drag = nullptr;
    UpdateHover(p, nullptr);
}

// --- focus and navigation

Selectable* Ui::selected() const { return static_cast<Selectable*>(focus.Get()); }

void Ui::Select(Selectable* selectable, bool byNavigation)
{
    Selectable* current = selected();
    // Comes before the equality test, so reselecting the focused widget by navigation still brings
    // back the outline that a press had hidden.
    if (byNavigation && selectable) showFocus = true;
    if (current == selectable) return;
    // Stored before the callbacks, so OnBlur and OnFocus already see the new selection. The old
    // widget loses focus before the new one gains it.
    focus = Handle<Component>(selectable);
    if (current) current->SetFocused(false);
    if (selectable) selectable->SetFocused(true);
}

void Ui::Navigate(glm::ivec2 direction)
{
    // A zero direction would become NaN when normalised below.
    if (direction == glm::ivec2(0)) return;
    showFocus = true;
    Selectable* current = selected();
    // The focused widget is asked first, so a slider can turn the move into a change of value and
    // keep focus.
    if (current && current->isActiveAndEnabled() && current->OnMove(direction)) return;

    auto centre = [](Selectable& s) {
        const RectTransform* rect = s.GetComponent<RectTransform>();
        return rect ? rect->LocalToScreen((rect->localMin() + rect->localMax()) * 0.5f) : glm::vec2(0.0f);
    };
    auto usable = [&](Selectable* s) { return s && s != current && s->isActiveAndEnabled() && s->IsInteractable(); };
    if (!current || !current->isActiveAndEnabled()) {
        // With nothing active focused, the first usable widget in layout order takes focus,
        // whatever the direction.
        for (const auto& h : navigables) {
            if (auto* s = static_cast<Selectable*>(h.Get()); usable(s)) {
                Select(s);
                return;
            }
        }
        return;
    }
    const glm::vec2 from = centre(*current);
    const glm::vec2 dir = glm::normalize(glm::vec2(direction));
    Selectable* best = nullptr;
    float bestCost = 0.0f;
    for (const auto& h : navigables) {
        auto* s = static_cast<Selectable*>(h.Get());
        if (!usable(s)) continue;
        const glm::vec2 d = centre(*s) - from;
        const float along = glm::dot(d, dir);
        // Drops candidates behind the current widget or less than about a pixel ahead of it, such
        // as one that shares its centre.
        if (along <= 1.0f) continue;
        const float across = std::fabs(d.x * dir.y - d.y * dir.x);
        // Moving right, an offset of (40, 100) is dropped because 40 is less than half of 100.
        if (along < 0.5f * across) continue;   // more beside than ahead
        // Near and straight ahead beats far or off to the side: sideways distance counts double,
        // so a row's neighbour wins over a widget diagonally below.
        const float cost = along + 2.0f * across;
        if (!best || cost < bestCost) {
            bestCost = cost;
            best = s;
        }
    }
    if (best) Select(best);
}

// Reads keys and pad 0 as one direction per frame, then Submit and Cancel. `current` is read
// before the move, so a Submit in the same frame goes to the widget that had focus at the start.
void Ui::Navigation(const Input& input)
{
    Selectable* current = selected();
    auto* field = dynamic_cast<InputField*>(current);
    if (field && field->isEditing()) return;   // typing owns the keys

    const Pad* pad = input.GetPad(0);
    auto padDown = [&](PadButton b) { return pad && pad->down[static_cast<std::size_t>(b)]; };
    glm::ivec2 dir{0, 0};
    if (input.GetKeyDown(Key::LeftArrow) || padDown(PadButton::DPadLeft)) dir.x -= 1;
    if (input.GetKeyDown(Key::RightArrow) || padDown(PadButton::DPadRight)) dir.x += 1;
    if (input.GetKeyDown(Key::UpArrow) || padDown(PadButton::DPadUp)) dir.y += 1;
    if (input.GetKeyDown(Key::DownArrow) || padDown(PadButton::DPadDown)) dir.y -= 1;

    // The left stick navigates like the d-pad, repeating while held.
    glm::ivec2 stick{0, 0};
    if (pad) {
        const float x = pad->axes[static_cast<std::size_t>(PadAxis::LeftX)];
        const float y = pad->axes[static_cast<std::size_t>(PadAxis::LeftY)];
        // The stronger axis decides and a tie goes to x, so the stick never gives a diagonal:
        // (0.8, 0.6) moves right and (0.6, 0.8) moves vertically.
        if (std::fabs(x) > kStickThreshold && std::fabs(x) >= std::fabs(y)) stick.x = x > 0 ? 1 : -1;
        else if (std::fabs(y) > kStickThreshold) stick.y = y > 0 ? 1 : -1;
    }
    if (stick != glm::ivec2(0)) {
        // A new direction moves at once and starts the longer wait. Holding it counts that down
        // and moves again every 0.15 seconds; returning to the centre resets it, so the next push
        // is immediate.
        if (stick != stickDirection) {
            stickDirection = stick;
            stickRepeat = kStickFirstRepeat;
            dir = stick;
        } else if ((stickRepeat -= world.time().unscaledDeltaTime()) <= 0.0f) {
            stickRepeat = kStickRepeat;
            dir = stick;
        }
    } else {
        stickDirection = {0, 0};
    }
    if (dir != glm::ivec2(0)) Navigate(dir);

    const bool submit = input.GetKeyDown(Key::Return) || input.GetKeyDown(Key::KeypadEnter) || padDown(PadButton::A);
    if (submit && current && current->isActiveAndEnabled() && current->IsInteractable()) {
        showFocus = true;
        current->OnSubmit();
    }
    const bool cancel = input.GetKeyDown(Key::Escape) || padDown(PadButton::B);
    if (cancel) {
        if (Dropdown* list = popup()) list->Hide();
    }
}

// --- pop-ups

Dropdown* Ui::popup() const { return static_cast<Dropdown*>(openPopup.Get()); }

void Ui::OpenPopup(Dropdown& dropdown)
{
    // One list is open at a time, so the previous one is hidden before the new one is recorded.
    if (Dropdown* other = popup(); other && other != &dropdown) other->Hide();
    openPopup = Handle<Component>(&dropdown);
}

void Ui::ClosePopup(Dropdown& dropdown)
{
    // Ignores a drop-down that is not the open one, so a late close cannot drop a list opened
    // after it.
    if (popup() == &dropdown) openPopup = nullptr;
}

// --- drawing

const ImDrawData* Ui::Draw(int framebufferWidth, int framebufferHeight)
{
    if (framebufferWidth <= 0 || framebufferHeight <= 0) return nullptr;
    // Others may keep an ImGui context of their own (a debug overlay): leave theirs current.
    ImGuiContext* const previous = ImGui::GetCurrentContext();
    if (!imgui->context) {
        imgui->context = ImGui::CreateContext();
        // CreateContext puts back a context that was already current, so the new one must be made
        // current before its IO is configured.
        ImGui::SetCurrentContext(imgui->context);
        ImGuiIO& io = ImGui::GetIO();
        // A null name stops ImGui from reading or writing its settings file.
        io.IniFilename = nullptr;
        io.LogFilename = nullptr;
        // Lets ImGui pass 65,536 vertices in one draw list with 16-bit indices; whoever renders
        // the result must apply each command's VtxOffset.
        io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
        fonts->Build(*io.Fonts);
    }
    ImGui::SetCurrentContext(imgui->context);
    // Laid out again because objects may have changed since BeginFrame and the framebuffer may
    // differ from the input's screen size.
    Layout(glm::vec2(static_cast<float>(framebufferWidth), static_cast<float>(framebufferHeight)));

    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(framebufferWidth), static_cast<float>(framebufferHeight));
    // ImGui asserts on a zero delta time, which a first or stalled frame could give.
    io.DeltaTime = std::max(world.time().unscaledDeltaTime(), 1e-4f);
    ImGui::NewFrame();
    ImDrawList& list = *ImGui::GetBackgroundDrawList();
    UiPainter painter(list, *fonts, screen, world.time().realtimeSinceStartup());

    int activeClip = -1;
    for (const Element& e : elements) {
        Object* object = e.object.Get();
        if (!object || !object->activeInHierarchy()) continue;
        if (e.clip != activeClip) {
            // At most one clip is pushed at a time, since Walk has already intersected nested
            // ones. Neighbouring elements that share a clip do not push it again.
            if (activeClip >= 0) painter.PopClip();
            if (e.clip >= 0) painter.PushClip(clips[static_cast<std::size_t>(e.clip)].min, clips[static_cast<std::size_t>(e.clip)].max);
            activeClip = e.clip;
        }
        painter.SetAlpha(e.alpha);
        // Tints are refreshed in a pass of their own, because a selectable may colour a graphic
        // that comes before it on the same object.
        for (std::size_t i = 0; i < object->componentCount(); ++i) {
            if (auto* s = dynamic_cast<Selectable*>(object->component(i))) s->RefreshTint();
        }
        for (std::size_t i = 0; i < object->componentCount(); ++i) {
            auto* g = dynamic_cast<Graphic*>(object->component(i));
            if (g && g->isActiveAndEnabled()) g->Draw(painter, *e.rect);
        }
    }
    if (activeClip >= 0) painter.PopClip();
    painter.SetAlpha(1.0f);

    Selectable* current = selected();
    // Drawn after the elements, with the clip popped and alpha at 1, so the outline is neither cut
    // by a scroll view nor faded by a group. The open list follows and covers it.
    if (showFocus && current && current->isActiveAndEnabled()) {
        if (const RectTransform* rect = current->GetComponent<RectTransform>()) {
            const glm::vec2 grow(8.0f);
            painter.Outline(*rect, rect->localMin() - grow, rect->localMax() + grow, ui_style::kFocus,
                            ui_style::kCorner + 6.0f, 4.0f);
        }
    }
    if (Dropdown* open = popup(); open && open->isActiveAndEnabled()) open->DrawList(painter);

    ImGui::Render();
    ImDrawData* data = ImGui::GetDrawData();
    ImGui::SetCurrentContext(previous);
    // Null when there is nothing to render. Otherwise ImGui owns the data, which stays valid until
    // the next NewFrame in this context, that is, the next Draw.
    return data && data->CmdListsCount > 0 && data->TotalVtxCount > 0 ? data : nullptr;
}

} // namespace eng
