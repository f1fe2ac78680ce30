/*
 * Turns a 13F information-table XML document into a list of InfoTableHolding records, one per
 * infoTable element. InfoTableReader opens a fresh holding when an infoTable starts, passes each
 * closing element's name, text and path to apply_field while one is open, and appends the finished
 * holding to a HoldingChunks store when infoTable closes; take then flattens the chunks into one
 * vector. parse_info_table runs that reader over a stream with kStyle, and make_try wraps the same
 * reader for a shared pass. apply_field picks the field by element name and uses the path for the
 * generic names.
 */
#include "sec/parsers/form13f.h"

#include <iterator>
#include <optional>
#include <utility>

#include "text/white_space.h"
#include "util/float_text.h"
#include "sec/parsers/element_loop.h"
#include "sec/parsers/xml_reader.h"

namespace sec::parsers::form13f {
namespace {

// Error-message prefixes and reader options shared by parse_info_table and make_try; with
// local_names set, a prefixed ns1:infoTable matches the plain name infoTable.
constexpr ElementLoopStyle kStyle = {
    .start_tag_error = "13F tag",
    .end_tag_error = "13F end tag",
    .empty_tag_error = "",
    .parse_error = "13F XML parse",
    .text_context = "13F text",
    .local_names = true,
    .tag_error_detail = false,
};

// The holdings gathered so far, in fixed-size chunks: a growing table never
// holds two copies of its records, as a reallocating vector would.
class HoldingChunks {
 public:
  void push_back(InfoTableHolding holding) {
    // A new chunk starts on the first push and whenever the last one holds kChunkSize records, so
    // the 2049th holding opens the second chunk; reserving up front keeps a chunk from
    // reallocating while it fills.
    if (chunks_.empty() || chunks_.back().size() == kChunkSize) {
      chunks_.emplace_back().reserve(kChunkSize);
    }
    chunks_.back().push_back(std::move(holding));
    ++size_;
  }

  // All holdings in order; each chunk is released as soon as it is moved.
  std::vector<InfoTableHolding> take() {
    std::vector<InfoTableHolding> all;
    // size_ counts every push, so the result is allocated once; afterwards chunks_ and size_ are
    // reset, leaving the store empty.
    all.reserve(size_);
    for (std::vector<InfoTableHolding>& chunk : chunks_) {
      std::move(chunk.begin(), chunk.end(), std::back_inserter(all));
      // Swapping with an empty vector frees this chunk's storage before the next chunk is moved,
      // so peak memory stays near one copy of the records plus one chunk.
      std::vector<InfoTableHolding>().swap(chunk);
    }
    chunks_.clear();
    size_ = 0;
    return all;
  }

 private:
  static constexpr size_t kChunkSize = 2048;
  std::vector<std::vector<InfoTableHolding>> chunks_;
  size_t size_ = 0;
};

class InfoTableReader {
 public:
  void on_start(std::string_view name, const XmlReader&, const ElementPath&) {
    // A repeated infoTable start before the close replaces any half-built holding, which is then
    // dropped.
    if (name == "infoTable") holding_.emplace();
  }

  void on_end(std::string_view name, std::string_view text, const ElementPath& path) {
    // Elements outside any infoTable are ignored.
    if (!holding_) return;
    // Fields are applied before the infoTable check, so the closing infoTable element itself also
    // passes through apply_field, where its name matches no field.
    apply_field(*holding_, name, path, text);
    if (name == "infoTable") {
      holdings_.push_back(std::move(*holding_));
      holding_.reset();
    }
  }

  void on_empty(std::string_view, const XmlReader&, const ElementPath&) {}

  std::vector<InfoTableHolding> take() { return holdings_.take(); }

 private:
  HoldingChunks holdings_;
  std::optional<InfoTableHolding> holding_;
};

}  // namespace

SecResult<std::vector<InfoTableHolding>> parse_info_table(std::istream& reader) {
  return read_document(XmlReader::over_stream(reader), kStyle, InfoTableReader());
}

// The stream is destroyed right after parsing, before the result reaches the caller.
SecResult<std::vector<InfoTableHolding>> parse_info_table(std::unique_ptr<std::istream> reader) {
  auto result = parse_info_table(*reader);
  reader.reset();
  return result;
}

std::unique_ptr<DocumentTry<std::vector<InfoTableHolding>>> make_try() {
  return std::make_unique<HandlerTry<InfoTableReader>>(kStyle);
}

void apply_field(InfoTableHolding& holding, std::string_view name, const ElementPath& path,
                 std::string_view text) {
  // An empty text leaves the field at its default, an empty string or 0.
  if (text.empty()) return;
  if (name == "nameOfIssuer") {
    holding.name_of_issuer = text;
  } else if (name == "titleOfClass") {
    holding.title_of_class = text;
  } else if (name == "cusip") {
    holding.cusip = text;
  } else if (name == "figi") {
    holding.figi = text;
  } else if (name == "value") {
    holding.value = parse_number(text);
  } else if (name == "sshPrnamt") {
    holding.shares = parse_number(text);
  } else if (name == "sshPrnamtType") {
    holding.shares_type = text;
  } else if (name == "putCall") {
    holding.put_call = text;
  } else if (name == "investmentDiscretion") {
    holding.investment_discretion = text;
  } else if (name == "otherManager") {
    // otherManager outside otherManagers is ignored; inside, texts join in document order, so "1"
    // then "3" gives "1,3".
    if (!path.contains("otherManagers")) return;
    if (!holding.other_managers.empty()) holding.other_managers += ',';
    holding.other_managers += text;
  } else if (name == "Sole" || name == "Shared" || name == "None") {
    // Sole, Shared and None are generic names, so they count only somewhere under votingAuthority.
    if (!in_voting_authority(path)) return;
    double number = parse_number(text);
    if (name == "Sole") {
      holding.voting_sole = number;
    } else if (name == "Shared") {
      holding.voting_shared = number;
    } else {
      holding.voting_none = number;
    }
  }
}

bool in_voting_authority(const ElementPath& path) { return path.contains("votingAuthority"); }

double parse_number(std::string_view text) {
  // Trimmed first, then commas dropped; text that is still no number yields 0, so " 12,500 " gives
  // 12500.
  return util::parse_float_ignoring(text::trim(text), ",").value_or(0.0);
}

}  // namespace sec::parsers::form13f
