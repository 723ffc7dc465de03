/*
 * Keeps shared resources under numeric ids, at most kLimit of them. add issues the next free
 * nonzero id and evicts the oldest entry once the limit is passed, get looks one up, and close
 * removes one. items_ maps ids to resources and order_ lists ids by age; one mutex guards both.
 */
#include "vp/update/resources.hpp"

#include <algorithm>
#include <utility>

namespace vp::update {

std::uint32_t Resources::add(std::shared_ptr<Resource> resource) {
  // Declared before the lock_guard so that it is destroyed after the unlock.
  std::shared_ptr<Resource> dropped;  // released outside the lock
  std::lock_guard lock(mutex_);
  while (next_ == 0 || items_.contains(next_)) ++next_;
  const std::uint32_t rid = next_++;
  items_.emplace(rid, std::move(resource));
  order_.push_back(rid);
  if (order_.size() > kLimit) {
    const std::uint32_t oldest = order_.front();
    order_.pop_front();
    if (auto it = items_.find(oldest); it != items_.end()) {
      dropped = std::move(it->second);
      items_.erase(it);
    }
  }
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
  std::erase(order_, rid);
  return true;
}

}  // namespace vp::update
