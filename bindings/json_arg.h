#ifndef PLOXEN_BINDINGS_JSON_ARG_H_
#define PLOXEN_BINDINGS_JSON_ARG_H_

#include <nlohmann/json.hpp>

#include <optional>
#include <string_view>

namespace py {

// Parses a blueprint argument as one JSON value followed only by JSON white
// space. On failure sets ValueError "blueprint: <reader's error text>" and
// returns nullopt.
std::optional<nlohmann::json> parse_json_arg(std::string_view text);

}  // namespace py

#endif  // PLOXEN_BINDINGS_JSON_ARG_H_
