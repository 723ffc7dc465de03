// Objects that the page refers to by a resource id, until it closes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

namespace vp::update {

class Resource {
 public:
  virtual ~Resource() = default;
};

// The page never has to close what a routine check leaves behind: only the newest few resources are kept,
// so a long-running program does not pile up offered updates or downloaded packages.
class Resources {
 public:
  static constexpr std::size_t kLimit = 4;

  // Keeps the resource and answers its id (never 0); drops the oldest beyond the limit.
  std::uint32_t add(std::shared_ptr<Resource> resource);
  // The resource of that id, or nullptr.
  [[nodiscard]] std::shared_ptr<Resource> get(std::uint32_t rid) const;
  // Drops the resource; false when there is none of that id.
  bool close(std::uint32_t rid);

  template <class T>
  [[nodiscard]] std::shared_ptr<T> get_as(std::uint32_t rid) const {
    return std::dynamic_pointer_cast<T>(get(rid));
  }

 private:
  mutable std::mutex mutex_;
  std::uint32_t next_ = 1;
  std::map<std::uint32_t, std::shared_ptr<Resource>> items_;
  std::deque<std::uint32_t> order_;  // ids, oldest first
};

}  // namespace vp::update
