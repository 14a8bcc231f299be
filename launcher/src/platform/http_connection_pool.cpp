/*
 * Hands out idle multi handles last-in first-out under a mutex and takes them back up to a cap, so
 * later requests find a warm connection cache.
 */
#include "platform/http_connection_pool.hpp"

namespace tidewell::http {

ConnectionPool::~ConnectionPool() {
  for (CURLM* multi : idle_) curl_multi_cleanup(multi);
}

ConnectionPool::Lease ConnectionPool::borrow() {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      CURLM* multi = idle_.back();
      idle_.pop_back();
      return Lease(*this, multi);
    }
  }
  // This handle is made outside the lock. A null handle is passed on, and perform_hop then fails
  // the hop.
  return Lease(*this, curl_multi_init());
}

void ConnectionPool::give_back(CURLM* multi) {
  if (multi == nullptr) return;
  {
    std::lock_guard lock(mutex_);
    if (idle_.size() < max_idle) {
      idle_.push_back(multi);
      return;
    }
  }
  curl_multi_cleanup(multi);
}

}  // namespace tidewell::http
