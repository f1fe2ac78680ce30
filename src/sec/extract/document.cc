#include "sec/extract/document.h"

#include <system_error>

#include "sec/extract/util.h"
#include "text/utf8.h"
#include "util/read_file.h"

namespace sec::extract {

namespace fs = std::filesystem;

std::optional<std::string> read_utf8_document(const fs::path& path) {
  std::optional<std::string> text = util::read_file(path);
  if (!text || !text::is_valid_utf8(*text)) return std::nullopt;
  return text;
}

std::optional<std::string> admitted_cik(const fs::path& document, const ExtractFilter& filter) {
  std::optional<std::string> cik = cik_of_filing_path(document);
  if (!cik || !filter.admits_cik_text(*cik)) return std::nullopt;
  return cik;
}

std::optional<parsers::CikFilter> xml_cik_filter(const ExtractFilter& filter) {
  if (!filter.ciks) return std::nullopt;
  return parsers::CikFilter(filter.ciks->begin(), filter.ciks->end());
}

std::string document_name(const fs::path& path) {
  std::string name = path.filename().string();
  return text::is_valid_utf8(name) ? name : std::string();
}

DocumentIds document_ids(const fs::path& path, std::string_view cik_text) {
  return DocumentIds{strip_cik_zeros(cik_text), accession_of_filing_path(path).value_or(""),
                     document_name(path)};
}

bool is_directory_path(const fs::path& path) {
  std::error_code error;
  return fs::is_directory(path, error) && !error;
}

}  // namespace sec::extract
