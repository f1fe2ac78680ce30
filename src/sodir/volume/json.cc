#include "sodir/volume/json.h"

#include "json/writer.h"

namespace sodir::volume {
namespace {

// The writer fails only on text that is not valid UTF-8, and every text here
// comes from the CSV reader, which admits valid UTF-8 only.
std::string take_text(json::Writer& writer) { return writer.take().value_or(std::string()); }

}  // namespace

std::string json_string_array(std::span<const std::string> items) {
  json::Writer writer;
  writer.begin_array();
  for (const std::string& item : items) writer.string(item);
  writer.end_array();
  return take_text(writer);
}

std::string row_json(const Row& row) {
  json::Writer writer;
  writer.begin_object();
  row.for_each([&](const std::string& name, const std::string& cell) {
    writer.name(name);
    writer.string(cell);
  });
  writer.end_object();
  return take_text(writer);
}

bool cmp_row_json(const Row& a, const Row& b) { return row_json(a) < row_json(b); }

}  // namespace sodir::volume
