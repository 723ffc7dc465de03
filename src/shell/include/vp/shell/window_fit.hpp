// Where a new window goes on its monitor: the size asked for where it fits, else the largest size that fits
// the monitor's work area with the window manager's frame around it; centred on the work area when asked.
#pragma once

#include <optional>

namespace vp::shell {

struct Size {
  int width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const Rect&) const = default;
};

// What the window manager's frame (title bar and borders) adds on each side of a window's inner area.
struct Extents {
  int left = 0, right = 0, top = 0, bottom = 0;
  bool operator==(const Extents&) const = default;
};

struct WindowFit {
  Rect frame;                   // the whole window, its frame included; its place only counts when centred
  Size inner;                   // the window's own size, without the frame
  std::optional<Size> minimum;  // of the inner area: never larger than fits in the work area with the frame
  bool operator==(const WindowFit&) const = default;
};

// All in the same pixels (GTK's logical ones). A minimum without a height or width has 0 there.
[[nodiscard]] WindowFit fit_window(Size wanted, std::optional<Size> minimum, Rect work_area, Extents frame);

}  // namespace vp::shell
