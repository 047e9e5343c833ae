#pragma once
// The documents of one job still to be taken, last in, first out, behind
// their own lock. Any thread.
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "domain/types.h"

namespace quillbay::download::process::queue {

class DocumentQueue {
 public:
  // Appends the documents, in their order, to the end.
  void append(std::vector<domain::Document> documents);

  // Takes the last document and, still under the queue's lock, hands it to
  // `while_taken`, so that no other take happens while the take is reported.
  // Nothing when the queue is empty.
  std::optional<domain::Document> take(
      const std::function<void(const domain::Document&)>& while_taken);

  std::size_t size() const;

 private:
  mutable std::mutex mutex_;
  std::vector<domain::Document> documents_;
};

}  // namespace quillbay::download::process::queue
