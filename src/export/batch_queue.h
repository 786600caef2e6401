#pragma once
// Work handed from one thread to another a batch at a time, a few batches ahead at most.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>

namespace vlx::exporting {

template <class Batch>
class BatchQueue {
 public:
  // `depth` batches wait at most: each is memory the system must give the first time.
  explicit BatchQueue(std::size_t depth = 8) : depth_(depth) {}
  // False once the taker has given up.
  bool Push(Batch&& batch) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return queue_.size() < depth_ || stopped_; });
    if (stopped_) return false;
    queue_.push_back(std::move(batch));
    changed_.notify_all();
    return true;
  }
  // False when everything has been taken and nothing more will come.
  bool Pop(Batch& batch) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return !queue_.empty() || closed_ || stopped_; });
    if (queue_.empty() || stopped_) return false;
    batch = std::move(queue_.front());
    queue_.pop_front();
    changed_.notify_all();
    return true;
  }
  void Close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
    changed_.notify_all();
  }
  // Either side ends the other's waiting: nothing more is taken or given.
  void Stop() {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }

 private:
  const std::size_t depth_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Batch> queue_;
  bool closed_ = false, stopped_ = false;
};

}  // namespace vlx::exporting
