#ifndef PLOXEN_SEC_FETCHERS_H_
#define PLOXEN_SEC_FETCHERS_H_

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "sec/client.h"
#include "sec/error.h"

namespace sec {

// Per-item downloads into the workdir's raw/ tier. Each takes the client and
// the workdir root first. A file already on disk is not fetched again (the
// per-company fetchers refetch only when forced). Accession numbers must be
// 18 digits once their dashes are removed, and names that would leave the
// filing's folder are refused as Decode errors before any request.

// Fetches the ownership document (primary_document_file of
// `primary_document`) to raw/filings/<cik>/<acc>/form4.xml
// (kOwnershipDocumentFile). True when written, false when already present or
// when the primary document is empty or ends in "/".
SecResult<bool> fetch_form4(const SecClient& client, const std::filesystem::path& workdir,
                            uint64_t cik, std::string_view accession,
                            std::string_view primary_document);

// Fetches the primary document to raw/filings/<cik>/<acc>/<primary_document>
// (a "/" in it makes subfolders). False for an empty primary document.
SecResult<bool> fetch_filing(const SecClient& client, const std::filesystem::path& workdir,
                             uint64_t cik, std::string_view accession,
                             std::string_view primary_document);

// Picks the information table from the filing's index.json (choose_info_table)
// and fetches it to raw/filings/<cik>/<acc>/13f-infotable.xml
// (kInfoTableFile). False, without a request, when that file is already
// present.
SecResult<bool> fetch_13f_infotable(const SecClient& client, const std::filesystem::path& workdir,
                                    uint64_t cik, std::string_view accession);

// Fetches the filing's index.json (every time) and each Exhibit 21 attachment
// it lists (exhibit21_names) into the filing folder. Returns how many of them
// are present afterwards; a failing attachment is left out of the count.
SecResult<uint64_t> fetch_exhibit21(const SecClient& client, const std::filesystem::path& workdir,
                                    uint64_t cik, std::string_view accession);

// Fetches the XBRL company facts to raw/financials/companyfacts_CIK<cik10>.json.
// False when present (unless forced) or when the data API answers 404.
SecResult<bool> fetch_company_facts(const SecClient& client, const std::filesystem::path& workdir,
                                    uint64_t cik, bool force_refetch);

// Fetches the company submissions to raw/submissions/CIK<cik10>.json.
// False when present (unless forced) or when the data API answers 404.
SecResult<bool> fetch_company_submissions(const SecClient& client,
                                          const std::filesystem::path& workdir, uint64_t cik,
                                          bool force_refetch);

}  // namespace sec

#endif  // PLOXEN_SEC_FETCHERS_H_
