#ifndef PLOXEN_TESTS_SUPPORT_FAKE_FACTMAPS_H_
#define PLOXEN_TESTS_SUPPORT_FAKE_FACTMAPS_H_

// A stand-in for the FactMaps ArcGIS REST service on 127.0.0.1, speaking the
// requests the Sodir download makes: under "/api/rest/services/<service>/
// FeatureServer/<id>" the field list ("?f=json"), GeoJSON pages cut by
// resultOffset and resultRecordCount, and record counts (returnCountOnly).
// Every request is logged with the time it arrived.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/dataset_client.h"
#include "sodir/cache/client.h"
#include "support/loopback_server.h"

namespace testing_support {

// A reply that replaces what the service would send.
struct FakeReply {
  int status = 200;
  std::string body = {};
  bool always = false;  // keep serving it instead of using it up
};

// One layer or table of the fake service.
struct FakeLayer {
  std::vector<nlohmann::json> features = {};
  // The field-list document; without one that request gets 404.
  std::optional<nlohmann::json> metadata = std::nullopt;
  // The most features the server puts in a page; a page it cuts short says
  // exceededTransferLimit, under `properties` or at the top level.
  std::optional<size_t> page_cap = std::nullopt;
  bool cap_flag_at_top = false;
  // Replies served, in turn, before the normal answer: for the page at an
  // offset, and for the count request.
  std::map<uint64_t, std::deque<FakeReply>> page_replies = {};
  std::deque<FakeReply> count_replies = {};
  // The count answered; the number of features when absent.
  std::optional<uint64_t> count = std::nullopt;
};

struct LoggedRequest {
  std::string target;  // path and query as sent
  std::chrono::steady_clock::time_point arrived;
};

class FakeFactmaps {
 public:
  FakeFactmaps();
  ~FakeFactmaps();

  // The REST root to give the client, "http://127.0.0.1:<port>".
  std::string root() const { return server_.Url(""); }

  // Serves `layer` as the catalogue dataset `name`.
  void set_dataset(std::string_view name, FakeLayer layer);
  // Changes the dataset `name` in place.
  template <typename Change>
  void change_dataset(std::string_view name, Change change) {
    std::lock_guard lock(mu_);
    change(layers_.at(key_of(name)));
  }

  // The URL the download sends for the page of `name` at `offset`.
  std::string page_url(std::string_view name, uint64_t offset) const;

  // From hold_pages() to release_pages(), every request for a page of
  // features waits before it is answered: a refresh can be stopped in the
  // middle of its download. wait_for_held_page() returns once one is waiting.
  void hold_pages();
  void release_pages();
  void wait_for_held_page();

  std::vector<LoggedRequest> requests() const;
  // The logged targets only.
  std::vector<std::string> targets() const;
  void clear_log();

 private:
  std::string key_of(std::string_view name) const;
  void handle(const httplib::Request& req, httplib::Response& res);
  void wait_while_held(const httplib::Request& req);
  void serve_page(const FakeLayer& layer, const httplib::Request& req, httplib::Response& res);

  // The page gate, declared before the server so that it outlives the
  // server's handler threads.
  std::mutex gate_mu_;
  std::condition_variable gate_changed_;
  bool holding_ = false;
  size_t held_ = 0;
  LoopbackServer server_;
  mutable std::mutex mu_;
  std::map<std::string, FakeLayer> layers_;  // by "<service>/<id>"
  std::vector<LoggedRequest> log_;
};

// A client for the fake service: no rate limit (unless given), 1 ms back-off,
// 3 retries.
sodir::cache::SodirClient FakeClient(const FakeFactmaps& service, uint32_t rate_per_sec = 0);

// A feature with the given properties and geometry (none: no member).
nlohmann::json Feature(nlohmann::json properties,
                       std::optional<nlohmann::json> geometry = std::nullopt);

// `count` features numbered from 0: OBJECTID, a name and a point.
std::vector<nlohmann::json> NumberedFeatures(size_t count);

}  // namespace testing_support

#endif  // PLOXEN_TESTS_SUPPORT_FAKE_FACTMAPS_H_
