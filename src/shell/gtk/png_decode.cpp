#include "vp/shell/png_decode.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstring>

#include "vp/shell/glib.hpp"

namespace vp::shell {

std::optional<Icon> decode_png(std::span<const std::uint8_t> png) {
  glib::Object<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", nullptr));
  if (!loader) return std::nullopt;
  const bool written = gdk_pixbuf_loader_write(loader.get(), png.data(), png.size(), nullptr) != FALSE;
  // close() must run even after a failed write so the loader does not complain when it is freed
  const bool closed = gdk_pixbuf_loader_close(loader.get(), nullptr) != FALSE;
  if (!written || !closed) return std::nullopt;
  GdkPixbuf* loaded = gdk_pixbuf_loader_get_pixbuf(loader.get());
  if (loaded == nullptr) return std::nullopt;
  // An image without alpha gains an opaque one, so every pixel has four bytes.
  glib::Object<GdkPixbuf> pixbuf(gdk_pixbuf_add_alpha(loaded, FALSE, 0, 0, 0));
  if (!pixbuf || gdk_pixbuf_get_bits_per_sample(pixbuf.get()) != 8) return std::nullopt;

  const int width = gdk_pixbuf_get_width(pixbuf.get());
  const int height = gdk_pixbuf_get_height(pixbuf.get());
  const int stride = gdk_pixbuf_get_rowstride(pixbuf.get());
  const guint8* pixels = gdk_pixbuf_read_pixels(pixbuf.get());
  Icon icon;
  icon.width = static_cast<std::uint32_t>(width);
  icon.height = static_cast<std::uint32_t>(height);
  const std::size_t row_bytes = static_cast<std::size_t>(width) * 4;
  icon.rgba.resize(row_bytes * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    std::memcpy(icon.rgba.data() + row_bytes * static_cast<std::size_t>(y),
                pixels + static_cast<std::size_t>(stride) * static_cast<std::size_t>(y), row_bytes);
  }
  return icon;
}

}  // namespace vp::shell
