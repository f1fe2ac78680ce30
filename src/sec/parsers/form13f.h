#ifndef PLOXEN_SEC_PARSERS_FORM13F_H_
#define PLOXEN_SEC_PARSERS_FORM13F_H_

// 13F information tables: one record per infoTable element. Elements are
// matched by local name; any namespace prefix is ignored.

#include <istream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sec/error.h"
#include "sec/parsers/element_loop.h"
#include "sec/parsers/element_path.h"

namespace sec::parsers {

// One position of an information table.
struct InfoTableHolding {
  std::string name_of_issuer;
  std::string title_of_class;
  std::string cusip;
  std::string figi;
  double value = 0;
  double shares = 0;  // sshPrnamt
  std::string shares_type;
  std::string put_call;
  std::string investment_discretion;
  std::string other_managers;  // the otherManager texts joined with ","
  double voting_sole = 0;
  double voting_shared = 0;
  double voting_none = 0;
};

namespace form13f {

// Reads the information table from `reader` to its end in one streaming pass
// (memory holds the holdings, not the document). Fails with SecError::Decode:
// "13F XML parse: <reader's message>" for ill-formed input (an unclosed
// element at the end included) or a read failure, "13F text: ..." for text
// that cannot be decoded.
SecResult<std::vector<InfoTableHolding>> parse_info_table(std::istream& reader);

// As above, taking the reader over; it is closed (destroyed) before return.
SecResult<std::vector<InfoTableHolding>> parse_info_table(std::unique_ptr<std::istream> reader);

// The information-table reading as one try of a pass that serves several
// parsers (element_loop.h); parse_info_table is that try alone.
std::unique_ptr<DocumentTry<std::vector<InfoTableHolding>>> make_try();

// Stores the text of the element `name` that has just closed into `holding`;
// `path` holds the local names of the open elements, the closing one
// innermost. An empty text changes nothing.
void apply_field(InfoTableHolding& holding, std::string_view name, const ElementPath& path,
                 std::string_view text);

// Whether some entry of `path` is votingAuthority.
bool in_voting_authority(const ElementPath& path);

// White space trimmed, every ',' removed, the rest read as a decimal number;
// 0 when it is not one. "1,000" gives 1000, "1 000" and "N/A" give 0.
double parse_number(std::string_view text);

}  // namespace form13f
}  // namespace sec::parsers

#endif  // PLOXEN_SEC_PARSERS_FORM13F_H_
