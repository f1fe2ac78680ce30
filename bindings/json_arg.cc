/*
 * Parses a JSON argument text; a reader failure becomes a ValueError prefixed "blueprint: " and an
 * empty optional.
 */
#include "json_arg.h"

#include <string>

#include "errors.h"
#include "json/reader.h"

namespace py {

std::optional<nlohmann::json> parse_json_arg(std::string_view text) {
  auto value = json::parse(text);
  if (!value) {
    raise_message(PyExc_ValueError, "blueprint: " + json::to_string(value.error()));
    return std::nullopt;
  }
  return std::move(*value);
}

}  // namespace py
