#pragma once
// Text in the GUI's font, placed in the widget's rectangle by its alignments. `fontSize` is in canvas
// units. Text too wide or too tall for the rectangle is drawn smaller until it fits (down to
// `minFontSize`), so that a long number or a small screen never pushes it over the edge; text that
// still does not fit is cut off at the rectangle.
//
// With `countSeconds` above 0, a whole number set over another whole number is drawn counting from the
// old to the new one over that many real seconds (a money amount filling up); `text` holds the new one
// at once, and the size is fitted to it. The first SetText never counts: it replaces what the content
// wrote as a stand-in.

#include <string>

#include "engine/core/EnumNames.h"
#include "engine/gui/DrawSurface.h"
#include "engine/ui/Widget.h"

namespace engine::ui {

enum class HorizontalAlign { Left, Center, Right };
enum class VerticalAlign { Top, Middle, Bottom };

class Label : public Widget {
  public:
    std::string text;
    float fontSize = 48;
    float minFontSize = 12;
    Color color{1, 1, 1, 1};
    HorizontalAlign horizontal = HorizontalAlign::Center;
    VerticalAlign vertical = VerticalAlign::Middle;
    bool shadow = false;  // a dark copy just below and to the right, for text over the 3D view
    float countSeconds = 0;

    static void Reflect(TypeBuilder& b);

    void SetText(std::string value);
    // The text drawn now: `text`, or while counting the number reached so far.
    std::string Shown() const;
    bool counting() const;
    // The text size in pixels this label draws with in `p`: the font size, shrunk to fit.
    float PixelSize(const Placement& p) const;
    void Draw(const Placement& p) override;

  private:
    long long countFrom_ = 0, countTo_ = 0;
    double countStart_ = -1;  // real seconds; below 0 while not counting
    bool setBefore_ = false;
};

}  // namespace engine::ui

ENGINE_ENUM_NAMES(engine::ui::HorizontalAlign, {{engine::ui::HorizontalAlign::Left, "Left"},
                                                {engine::ui::HorizontalAlign::Center, "Center"},
                                                {engine::ui::HorizontalAlign::Right, "Right"}});
ENGINE_ENUM_NAMES(engine::ui::VerticalAlign, {{engine::ui::VerticalAlign::Top, "Top"},
                                              {engine::ui::VerticalAlign::Middle, "Middle"},
                                              {engine::ui::VerticalAlign::Bottom, "Bottom"}});
