#ifndef PLOXEN_SEC_PARSERS_ELEMENT_PATH_H_
#define PLOXEN_SEC_PARSERS_ELEMENT_PATH_H_

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace sec::parsers {

// The names of the open elements of an XML document, outermost first. Popped
// entries keep their storage for the next push.
class ElementPath {
 public:
  ElementPath() = default;
  ElementPath(std::initializer_list<std::string_view> names);

  void push(std::string_view name);
  // Removes the innermost entry; nothing when the path is empty.
  void pop();

  size_t size() const { return depth_; }
  bool empty() const { return depth_ == 0; }
  std::string_view operator[](size_t i) const { return names_[i]; }
  // The innermost entry, or "" when the path is empty.
  std::string_view innermost() const;
  // The entry enclosing the innermost one, or "" when there are fewer than two.
  std::string_view parent() const;
  // Whether some entry equals `name` exactly.
  bool contains(std::string_view name) const;

 private:
  std::vector<std::string> names_;
  size_t depth_ = 0;
};

}  // namespace sec::parsers

#endif  // PLOXEN_SEC_PARSERS_ELEMENT_PATH_H_
