#pragma once
// Connections kept open between requests of one client. Each curl multi
// handle keeps a cache of the connections its transfers used; a request
// borrows an idle one (so it can reuse a connection to the same server) and
// gives it back when done. A multi handle serves one request at a time.

#include <curl/curl.h>

#include <cstddef>
#include <mutex>
#include <vector>

namespace tidewell::http {

class ConnectionPool {
 public:
  class Lease {
   public:
    Lease(ConnectionPool& pool, CURLM* multi) : pool_(&pool), multi_(multi) {}
    ~Lease() { pool_->give_back(multi_); }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    CURLM* get() const { return multi_; }  // null when curl could not make one

   private:
    ConnectionPool* pool_;
    CURLM* multi_;
  };

  ConnectionPool() = default;
  ~ConnectionPool();
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  Lease borrow();

 private:
  // More idle handles than this are closed with their connections.
  static constexpr std::size_t max_idle = 32;

  void give_back(CURLM* multi);

  std::mutex mutex_;
  std::vector<CURLM*> idle_;
};

}  // namespace tidewell::http
