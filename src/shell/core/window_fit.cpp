#include "vp/shell/window_fit.hpp"

#include <algorithm>

namespace vp::shell {

WindowFit fit_window(Size wanted, std::optional<Size> minimum, Rect work_area) {
  // A monitor that reports no area leaves the window as asked.
  const int room_w = work_area.width > 0 ? work_area.width : wanted.width;
  const int room_h = work_area.height > 0 ? work_area.height : wanted.height;
  const Size size{std::clamp(wanted.width, 1, std::max(room_w, 1)), std::clamp(wanted.height, 1, std::max(room_h, 1))};
  std::optional<Size> least;
  if (minimum) least = Size{std::min(minimum->width, room_w), std::min(minimum->height, room_h)};
  return WindowFit{
      .frame = {.x = work_area.x + (room_w - size.width) / 2,
                .y = work_area.y + (room_h - size.height) / 2,
                .width = size.width,
                .height = size.height},
      .minimum = least,
  };
}

}  // namespace vp::shell
