#pragma once
// The size of the screen that the main camera draws into, in pixels. The window sets it every
// frame; headless runs and tests set it themselves.

namespace engine {

class Screen {
  public:
    static constexpr int kDefaultWidth = 960;
    static constexpr int kDefaultHeight = 540;

    static int width();
    static int height();
    // Sizes below one pixel are raised to one, so that aspect ratios stay finite.
    static void SetSize(int width, int height);
};

}  // namespace engine
