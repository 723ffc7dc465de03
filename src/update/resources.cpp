#include "vp/update/resources.hpp"

#include <utility>

namespace vp::update {

std::uint32_t Resources::add(std::shared_ptr<Resource> resource) {
  std::lock_guard lock(mutex_);
  while (next_ == 0 || items_.contains(next_)) ++next_;
  const std::uint32_t rid = next_++;
  items_.emplace(rid, std::move(resource));
  return rid;
}

std::shared_ptr<Resource> Resources::get(std::uint32_t rid) const {
  std::lock_guard lock(mutex_);
  auto it = items_.find(rid);
  return it == items_.end() ? nullptr : it->second;
}

bool Resources::close(std::uint32_t rid) {
  std::shared_ptr<Resource> dropped;  // released outside the lock
  std::lock_guard lock(mutex_);
  auto it = items_.find(rid);
  if (it == items_.end()) return false;
  dropped = std::move(it->second);
  items_.erase(it);
  return true;
}

}  // namespace vp::update
