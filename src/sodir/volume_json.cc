/*
 * Writes JSON text for strings, string arrays and CSV rows, giving reserve rows a stable text that
 * can be sorted, joined into arrays and hashed.
 */
#include "sodir/volume_json.h"

namespace sodir::volume {
namespace {

// The escape of `c` after the backslash, or 0 when it has none of its own.
char short_escape(unsigned char c) {
  switch (c) {
    case '"':
      return '"';
    case '\\':
      return '\\';
    case '\b':
      return 'b';
    case '\t':
      return 't';
    case '\n':
      return 'n';
    case '\f':
      return 'f';
    case '\r':
      return 'r';
    default:
      return 0;
  }
}

}  // namespace

void append_json_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.push_back('"');
  size_t plain_from = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // Only a quote, a backslash and bytes below 0x20 are escaped; every other byte, 0x7f and
    // multi-byte UTF-8 included, passes through as it is.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    // The run of plain bytes before the escaped one is appended in one piece.
    out.append(text.substr(plain_from, i - plain_from));
    plain_from = i + 1;
    out.push_back('\\');
    if (char e = short_escape(c)) {
      out.push_back(e);
    } else {
      out.append("u00");
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0f]);
    }
  }
  out.append(text.substr(plain_from));
  out.push_back('"');
}

std::string json_string_array(std::span<const std::string> items) {
  std::string out = "[";
  for (size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out.push_back(',');
    append_json_string(out, items[i]);
  }
  out.push_back(']');
  return out;
}

std::string row_json(const Row& row) {
  std::string out = "{";
  bool first = true;
  // Columns come in the row map's byte order, so equal rows always give equal text.
  for (const auto& [name, cell] : row) {
    if (!first) out.push_back(',');
    first = false;
    append_json_string(out, name);
    out.push_back(':');
    append_json_string(out, cell);
  }
  out.push_back('}');
  return out;
}

bool cmp_row_json(const Row& a, const Row& b) { return row_json(a) < row_json(b); }

}  // namespace sodir::volume
