/*
 * Validates and reshapes names that become workdir paths and SEC URLs. Both checks share
 * ComponentFault, whose first failing test gives the Decode message. percent_encode_path then
 * turns an accepted name into URL text.
 */
#include "sec/filing_names.h"

#include <fmt/format.h>

#include <algorithm>

namespace sec {

namespace {

bool IsAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool IsControl(char c) {
  auto byte = static_cast<unsigned char>(c);
  // Bytes 0x80 and above are not control characters here, so UTF-8 names pass.
  return byte < 0x20 || byte == 0x7f;
}

// Why `component` is not a plain path component, or empty when it is.
std::string_view ComponentFault(std::string_view component) {
  if (component.empty()) return "empty path component";
  if (component == "." || component == "..") return "relative path component";
  if (component.find('\\') != std::string_view::npos) return "backslash";
  if (std::any_of(component.begin(), component.end(), IsControl)) return "control character";
  return {};
}

bool IsUnreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || IsAsciiDigit(c) || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

constexpr std::string_view kCompanyFactsPrefix = "companyfacts_CIK";
constexpr std::string_view kCompanyFactsSuffix = ".json";

}  // namespace

std::optional<std::string_view> company_facts_cik(std::string_view name) {
  // The length test keeps the substr length from wrapping: "companyfacts_CIK0000001234.json" gives
  // "0000001234" and "companyfacts_CIK.json" gives an empty view.
  if (name.size() < kCompanyFactsPrefix.size() + kCompanyFactsSuffix.size() ||
      !name.starts_with(kCompanyFactsPrefix) || !name.ends_with(kCompanyFactsSuffix)) {
    return std::nullopt;
  }
  return name.substr(kCompanyFactsPrefix.size(),
                     name.size() - kCompanyFactsPrefix.size() - kCompanyFactsSuffix.size());
}

std::string_view primary_document_file(std::string_view primary_document) {
  // Without a "/", rfind gives npos and npos + 1 wraps to 0, so the whole name comes back; a
  // trailing "/" gives an empty view.
  return primary_document.substr(primary_document.rfind('/') + 1);
}

SecResult<std::string> accession_key(std::string_view accession) {
  std::string key;
  // Dashes are dropped wherever they are and however many there are, so "0001234567-24-000001" and
  // "000123456724000001" give the same key.
  for (char c : accession) {
    if (c != '-') key.push_back(c);
  }
  if (key.size() != 18 || !std::all_of(key.begin(), key.end(), IsAsciiDigit)) {
    return std::unexpected(SecError::Decode(
        fmt::format("accession number {:?} is not 18 digits once its dashes are removed",
                    accession)));
  }
  return key;
}

SecResult<void> check_primary_document(std::string_view document) {
  size_t start = 0;
  while (true) {
    size_t slash = document.find('/', start);
    // With no slash left, substr clamps the huge length to the end and yields the last component;
    // "a//b", "/a" and "" each fail on an empty component.
    std::string_view component = document.substr(start, slash - start);
    if (std::string_view fault = ComponentFault(component); !fault.empty()) {
      return std::unexpected(SecError::Decode(
          fmt::format("primary document {:?} is not a plain relative path: {}", document, fault)));
    }
    if (slash == std::string_view::npos) return {};
    start = slash + 1;
  }
}

SecResult<void> check_attachment_name(std::string_view name) {
  std::string_view fault = ComponentFault(name);
  // A name that passes ComponentFault can still hold "/", e.g. "../x", which is refused here as
  // slash.
  if (fault.empty() && name.find('/') != std::string_view::npos) fault = "slash";
  if (!fault.empty()) {
    return std::unexpected(SecError::Decode(
        fmt::format("filing index name {:?} is not a plain file name: {}", name, fault)));
  }
  return {};
}

std::string percent_encode_path(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    if (IsUnreserved(c) || c == '/') {
      out.push_back(c);
    } else {
      // Each byte becomes uppercase hex, so "a b/c.htm" gives "a%20b/c.htm"; "/" is kept so
      // subfolders stay in the URL.
      out += fmt::format("%{:02X}", static_cast<unsigned char>(c));
    }
  }
  return out;
}

}  // namespace sec
