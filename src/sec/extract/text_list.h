#ifndef PLOXEN_SEC_EXTRACT_TEXT_LIST_H_
#define PLOXEN_SEC_EXTRACT_TEXT_LIST_H_

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace sec::extract {

// A list of texts kept end to end in one buffer, so that a long list costs a
// few allocations rather than one per text.
class TextList {
 public:
  class Iterator;

  TextList() = default;
  TextList(std::initializer_list<std::string_view> texts) {
    for (std::string_view text : texts) push_back(text);
  }

  size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }

  // Text `i`, valid until the list changes.
  std::string_view operator[](size_t i) const {
    size_t begin = i == 0 ? 0 : ends_[i - 1];
    return std::string_view(bytes_).substr(begin, ends_[i] - begin);
  }

  void push_back(std::string_view text) {
    bytes_.append(text);
    ends_.push_back(bytes_.size());
  }

  Iterator begin() const;
  Iterator end() const;

  bool operator==(const TextList&) const = default;

 private:
  std::string bytes_;
  std::vector<size_t> ends_;  // where each text ends in bytes_
};

class TextList::Iterator {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = std::string_view;
  using difference_type = std::ptrdiff_t;
  using pointer = void;
  using reference = std::string_view;

  Iterator() = default;
  Iterator(const TextList* list, size_t index) : list_(list), index_(index) {}
  std::string_view operator*() const { return (*list_)[index_]; }
  Iterator& operator++() {
    ++index_;
    return *this;
  }
  Iterator operator++(int) {
    Iterator before = *this;
    ++index_;
    return before;
  }
  bool operator==(const Iterator& other) const { return index_ == other.index_; }

 private:
  const TextList* list_ = nullptr;
  size_t index_ = 0;
};

inline TextList::Iterator TextList::begin() const { return Iterator(this, 0); }
inline TextList::Iterator TextList::end() const { return Iterator(this, size()); }

}  // namespace sec::extract

#endif  // PLOXEN_SEC_EXTRACT_TEXT_LIST_H_
