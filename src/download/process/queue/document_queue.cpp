#include "download/process/queue/document_queue.h"

#include <iterator>

namespace quillbay::download::process::queue {

void DocumentQueue::append(std::vector<domain::Document> documents) {
  std::lock_guard lock(mutex_);
  documents_.insert(documents_.end(), std::make_move_iterator(documents.begin()),
                    std::make_move_iterator(documents.end()));
}

std::optional<domain::Document> DocumentQueue::take(
    const std::function<void(const domain::Document&)>& while_taken) {
  std::lock_guard lock(mutex_);
  if (documents_.empty()) return std::nullopt;
  domain::Document document = std::move(documents_.back());
  documents_.pop_back();
  while_taken(document);
  return document;
}

std::size_t DocumentQueue::size() const {
  std::lock_guard lock(mutex_);
  return documents_.size();
}

}  // namespace quillbay::download::process::queue
