/*
 * Holds the open-element names as a stack over a vector that never shrinks: pop only lowers
 * depth_, and push reassigns the stored string at that depth, growing the vector only when every
 * slot is in use.
 */
#include "sec/parsers/element_path.h"

namespace sec::parsers {

ElementPath::ElementPath(std::initializer_list<std::string_view> names) {
  for (std::string_view name : names) push(name);
}

void ElementPath::push(std::string_view name) {
  if (depth_ == names_.size()) names_.emplace_back();
  names_[depth_++].assign(name);
}

void ElementPath::pop() {
  if (depth_ > 0) --depth_;
}

std::string_view ElementPath::innermost() const {
  return depth_ == 0 ? std::string_view() : std::string_view(names_[depth_ - 1]);
}

std::string_view ElementPath::parent() const {
  // With one open element there is no enclosing one, so a depth below 2 gives an empty view.
  return depth_ < 2 ? std::string_view() : std::string_view(names_[depth_ - 2]);
}

bool ElementPath::contains(std::string_view name) const {
  for (size_t i = 0; i < depth_; ++i) {
    if (names_[i] == name) return true;
  }
  return false;
}

}  // namespace sec::parsers
