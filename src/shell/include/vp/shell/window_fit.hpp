// Where a new window goes on its monitor: the size asked for where it fits, else the largest size that fits
// the monitor's work area; centred on the work area when asked.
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

struct WindowFit {
  Rect frame;                   // where the window goes; its place only counts when it was asked to be centred
  std::optional<Size> minimum;  // never larger than the work area
  bool operator==(const WindowFit&) const = default;
};

// All in the same pixels (GTK's logical ones). A minimum without a height or width has 0 there.
[[nodiscard]] WindowFit fit_window(Size wanted, std::optional<Size> minimum, Rect work_area);

}  // namespace vp::shell
