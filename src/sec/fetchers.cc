/*
 * Downloads single SEC items into the workdir's raw folders through SecClient. Each per-filing
 * fetcher first calls locate_filing, which validates the accession number, and then checks any
 * document or attachment name. It percent-encodes that name onto the filing's base URL and hands
 * the URL and target path to fetch_to_file. The 13F and Exhibit 21 fetchers take their names from
 * the filing's index.json. The two per-company fetchers share fetch_company_document and name
 * files by the zero-padded CIK.
 */
#include "sec/fetchers.h"

#include <fmt/format.h>

#include <string>
#include <system_error>

#include "sec/filing_index.h"
#include "sec/filing_names.h"
#include "sec/sec_dirs.h"
#include "workdir/disk_graph.h"
#include "workdir/workdir.h"

namespace sec {

namespace {

namespace fs = std::filesystem;

// What every per-filing fetcher starts from.
struct FilingLocation {
  std::string base_url;  // the filing directory URL, ending in "/"
  fs::path folder;       // raw/filings/<cik>/<acc>
};

SecResult<FilingLocation> locate_filing(const SecClient& client, const fs::path& workdir,
                                        uint64_t cik, std::string_view accession) {
  // A malformed accession fails here with accession_key's Decode error, so no URL or folder is
  // built from it; the folder uses the dashless key, e.g. "0001234567-24-000001" gives
  // ".../<cik>/000123456724000001".
  auto acc = accession_key(accession);
  if (!acc) return std::unexpected(std::move(acc.error()));
  workdir::SecWorkdir layout{workdir};
  return FilingLocation{archive_base_url(client.roots().web, cik, *acc),
                        layout.filings_dir() / std::to_string(cik) / *acc};
}

SecResult<nlohmann::json> fetch_index_items(const SecClient& client, const FilingLocation& filing) {
  auto body = client.fetch_bytes(filing.base_url + "index.json");
  if (!body) return std::unexpected(std::move(body.error()));
  return filing_index_items(*body);
}

// The two per-company documents: ensure the SEC folders, skip a present
// file unless forced, fetch, and treat a 404 as "the API does not know it".
SecResult<bool> fetch_company_document(const SecClient& client, const fs::path& workdir,
                                       const std::string& url, const fs::path& target,
                                       bool force_refetch) {
  // The folders are made before the presence check, so a failure to make them is returned even
  // when the file is already on disk.
  if (auto made = ensure_sec_dirs(workdir); !made) return std::unexpected(made.error());
  if (!force_refetch && workdir::disk_graph::regular_file_exists(target)) return false;
  auto wrote = client.fetch_to_file(url, target, false);
  // Only a BadResponse with status 404 becomes false; every other failure, other statuses
  // included, is returned as the error.
  if (!wrote && wrote.error().kind == SecErrorKind::BadResponse && wrote.error().status == 404) {
    return false;
  }
  return wrote;
}

// Zero-padded to at least ten digits: 1234 gives "0000001234", while a CIK of more than ten digits
// is printed in full.
std::string ten_digit_cik(uint64_t cik) { return fmt::format("{:010}", cik); }

}  // namespace

SecResult<bool> fetch_form4(const SecClient& client, const fs::path& workdir, uint64_t cik,
                            std::string_view accession, std::string_view primary_document) {
  // The accession is checked first, so a bad accession is an error even when the primary document
  // is empty.
  auto filing = locate_filing(client, workdir, cik, accession);
  if (!filing) return std::unexpected(std::move(filing.error()));
  // Without a document name the URL would be the filing's directory listing.
  if (primary_document.empty() || primary_document.ends_with('/')) return false;
  // An empty or trailing-slash document has already returned false above, rather than failing this
  // check on its empty last component.
  if (auto valid = check_primary_document(primary_document); !valid) {
    return std::unexpected(std::move(valid.error()));
  }
  // Only the part after the last "/" goes in the URL, so "xslF345X05/doc.xml" requests base_url +
  // "doc.xml"; it is stored as kOwnershipDocumentFile whatever its name.
  std::string_view name = primary_document_file(primary_document);
  return client.fetch_to_file(filing->base_url + percent_encode_path(name),
                              filing->folder / kOwnershipDocumentFile, true);
}

SecResult<bool> fetch_filing(const SecClient& client, const fs::path& workdir, uint64_t cik,
                             std::string_view accession, std::string_view primary_document) {
  auto filing = locate_filing(client, workdir, cik, accession);
  if (!filing) return std::unexpected(std::move(filing.error()));
  if (primary_document.empty()) return false;
  if (auto valid = check_primary_document(primary_document); !valid) {
    return std::unexpected(std::move(valid.error()));
  }
  // The "/" survives percent_encode_path and fs::path, so "a/b.htm" is requested under that path
  // and stored in subfolder a of the filing folder.
  return client.fetch_to_file(filing->base_url + percent_encode_path(primary_document),
                              filing->folder / fs::path(primary_document), true);
}

SecResult<bool> fetch_13f_infotable(const SecClient& client, const fs::path& workdir, uint64_t cik,
                                    std::string_view accession) {
  auto filing = locate_filing(client, workdir, cik, accession);
  if (!filing) return std::unexpected(std::move(filing.error()));
  fs::path target = filing->folder / kInfoTableFile;
  // Checked before index.json is fetched, so a present table costs no request; there is no force
  // flag here.
  if (workdir::disk_graph::regular_file_exists(target)) return false;
  auto items = fetch_index_items(client, *filing);
  if (!items) return std::unexpected(std::move(items.error()));
  std::optional<std::string> name = choose_info_table(*items);
  if (!name) {
    return std::unexpected(SecError::Decode(fmt::format("no info-table XML in {}", accession)));
  }
  return client.fetch_to_file(filing->base_url + percent_encode_path(*name), target, true);
}

SecResult<uint64_t> fetch_exhibit21(const SecClient& client, const fs::path& workdir, uint64_t cik,
                                    std::string_view accession) {
  auto filing = locate_filing(client, workdir, cik, accession);
  if (!filing) return std::unexpected(std::move(filing.error()));
  auto items = fetch_index_items(client, *filing);
  if (!items) return std::unexpected(std::move(items.error()));
  // Counts each attachment whose fetch_to_file returns a value, whether it reports writing or not;
  // an attachment's error is dropped and never fails the call, and an index with no Exhibit 21
  // names gives 0.
  uint64_t present = 0;
  for (const std::string& name : exhibit21_names(*items)) {
    // A name that is not one plain file name fails that attachment alone.
    if (!check_attachment_name(name)) continue;
    if (client.fetch_to_file(filing->base_url + percent_encode_path(name), filing->folder / name,
                             true)) {
      ++present;
    }
  }
  return present;
}

SecResult<bool> fetch_company_facts(const SecClient& client, const fs::path& workdir, uint64_t cik,
                                    bool force_refetch) {
  std::string cik10 = ten_digit_cik(cik);
  workdir::SecWorkdir layout{workdir};
  // The local name has the form that company_facts_cik parses back into the ten-digit CIK.
  return fetch_company_document(
      client, workdir, client.roots().data + "api/xbrl/companyfacts/CIK" + cik10 + ".json",
      layout.financials_dir() / ("companyfacts_CIK" + cik10 + ".json"), force_refetch);
}

SecResult<bool> fetch_company_submissions(const SecClient& client, const fs::path& workdir,
                                          uint64_t cik, bool force_refetch) {
  std::string cik10 = ten_digit_cik(cik);
  workdir::SecWorkdir layout{workdir};
  // Stored as CIK<cik10>.json in the parent folder of whatever layout.submissions_paths() names.
  return fetch_company_document(
      client, workdir, client.roots().data + "submissions/CIK" + cik10 + ".json",
      layout.submissions_paths().parent_path() / ("CIK" + cik10 + ".json"), force_refetch);
}

}  // namespace sec
