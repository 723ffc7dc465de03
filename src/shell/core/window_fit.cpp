#include "vp/shell/window_fit.hpp"

#include <algorithm>

namespace vp::shell {

WindowFit fit_window(Size wanted, std::optional<Size> minimum, Rect work_area, Extents frame) {
  const int frame_w = frame.left + frame.right;
  const int frame_h = frame.top + frame.bottom;
  // A monitor that reports no area leaves the window as asked.
  const Rect area = work_area.width > 0 && work_area.height > 0
                        ? work_area
                        : Rect{work_area.x, work_area.y, wanted.width + frame_w, wanted.height + frame_h};
  // What is left for the window itself once the frame is in.
  const int room_w = std::max(area.width - frame_w, 1);
  const int room_h = std::max(area.height - frame_h, 1);
  const Size inner{std::clamp(wanted.width, 1, room_w), std::clamp(wanted.height, 1, room_h)};
  std::optional<Size> least;
  if (minimum) least = Size{std::min(minimum->width, room_w), std::min(minimum->height, room_h)};
  const Size outer{inner.width + frame_w, inner.height + frame_h};
  return WindowFit{
      .frame = {.x = area.x + (area.width - outer.width) / 2,
                .y = area.y + (area.height - outer.height) / 2,
                .width = outer.width,
                .height = outer.height},
      .inner = inner,
      .minimum = least,
  };
}

}  // namespace vp::shell
