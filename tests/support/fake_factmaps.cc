/*
 * Runs an HTTP service on the loopback server that answers field lists, record counts and GeoJSON
 * pages for the layers a test registers. The constructor sends every GET under
 * "/api/rest/services/" to handle(), which first passes the page gate, then logs the request,
 * turns the path into a layer key and picks the metadata, count or page answer, serving any
 * scripted FakeReply first. Two locks split the state: mu_ guards the layers and the log, gate_mu_
 * guards holding_ and held_. A held request waits on the gate before it takes mu_, so other
 * requests and the test's own calls go on meanwhile.
 */
#include "support/fake_factmaps.h"

#include <gtest/gtest.h>

#include <utility>

#include "sodir/cache/catalogue.h"
#include "sodir/orchestrator/layer_download.h"

namespace testing_support {
namespace {

// A parameter that is present but not a number makes std::stoull throw.
uint64_t param_u64(const httplib::Request& req, const char* name, uint64_t fallback) {
  if (!req.has_param(name)) return fallback;
  return std::stoull(req.get_param_value(name));
}

// Serves the first of `replies` when there is one; true when it did.
bool serve_reply(std::deque<FakeReply>& replies, httplib::Response& res) {
  if (replies.empty()) return false;
  // Copied before pop_front, which would destroy the front element.
  FakeReply reply = replies.front();
  // An `always` reply stays at the front, so any replies queued behind it are never reached.
  if (!reply.always) replies.pop_front();
  // The body is sent as JSON whatever the status.
  res.status = reply.status;
  res.set_content(reply.body, "application/json");
  return true;
}

}  // namespace

FakeFactmaps::FakeFactmaps() {
  // One pattern covers the field-list request and the "/query" requests alike; handle() tells them
  // apart.
  server_.server().Get(
      R"(/api/rest/services/.*)",
      [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); });
  // Started only after the route is registered, as LoopbackServer requires.
  server_.Start();
}

// Wakes any handler still held at the gate so that it can finish.
FakeFactmaps::~FakeFactmaps() { release_pages(); }

// The key is the dataset's base URL with the root cut off, followed by "/<layer id>", which is the
// form handle() finds in the request path once "/query" is removed.
std::string FakeFactmaps::key_of(std::string_view name) const {
  auto address = sodir::cache::dataset_url(name, root());
  EXPECT_TRUE(address.has_value()) << name;
  if (!address) return {};
  return address->base_url.substr(root().size()) + "/" + std::to_string(address->layer_id);
}

void FakeFactmaps::set_dataset(std::string_view name, FakeLayer layer) {
  std::string key = key_of(name);
  std::lock_guard lock(mu_);
  layers_[key] = std::move(layer);
}

std::string FakeFactmaps::page_url(std::string_view name, uint64_t offset) const {
  auto address = sodir::cache::dataset_url(name, root());
  // Built with the same function the download uses, so the result can be compared with targets().
  return sodir::orchestrator::page_url(address->base_url, address->layer_id, offset);
}

std::vector<LoggedRequest> FakeFactmaps::requests() const {
  std::lock_guard lock(mu_);
  // A copy, taken under the lock while handler threads may still be appending.
  return log_;
}

std::vector<std::string> FakeFactmaps::targets() const {
  std::vector<std::string> targets;
  for (const LoggedRequest& request : requests()) targets.push_back(request.target);
  return targets;
}

void FakeFactmaps::hold_pages() {
  std::lock_guard lock(gate_mu_);
  holding_ = true;
}

void FakeFactmaps::release_pages() {
  std::lock_guard lock(gate_mu_);
  holding_ = false;
  // Wakes both the held handlers and any wait_for_held_page() caller.
  gate_changed_.notify_all();
}

void FakeFactmaps::wait_for_held_page() {
  std::unique_lock lock(gate_mu_);
  // The predicate is checked first, so this returns at once when a page is already waiting.
  gate_changed_.wait(lock, [this] { return held_ > 0; });
}

void FakeFactmaps::wait_while_held(const httplib::Request& req) {
  // Only feature pages are gated; field lists and count requests pass straight through.
  bool page = req.path.ends_with("/query") && req.get_param_value("returnCountOnly") != "true";
  if (!page) return;
  std::unique_lock lock(gate_mu_);
  if (!holding_) return;
  // held_ counts waiting handlers; the notify lets wait_for_held_page() return.
  ++held_;
  gate_changed_.notify_all();
  gate_changed_.wait(lock, [this] { return !holding_; });
  --held_;
}

void FakeFactmaps::clear_log() {
  std::lock_guard lock(mu_);
  log_.clear();
}

// A held request is logged only once it is released, because logging comes after the gate.
void FakeFactmaps::handle(const httplib::Request& req, httplib::Response& res) {
  wait_while_held(req);
  std::lock_guard lock(mu_);
  log_.push_back({req.target, std::chrono::steady_clock::now()});
  std::string path = req.path;
  bool query = path.ends_with("/query");
  // Six is the length of "/query", so the path becomes the layer key.
  if (query) path.resize(path.size() - 6);
  auto found = layers_.find(path);
  if (found == layers_.end()) {
    res.status = 404;
    res.set_content(R"({"error":{"code":404,"message":"no such layer"}})", "application/json");
    return;
  }
  FakeLayer& layer = found->second;
  // Any path without "/query" is taken as the field-list request.
  if (!query) {
    if (layer.metadata) {
      res.set_content(layer.metadata->dump(), "application/json");
    } else {
      res.status = 404;
    }
    return;
  }
  if (req.get_param_value("returnCountOnly") == "true") {
    if (serve_reply(layer.count_replies, res)) return;
    // Without a set count, the answer is the number of features, e.g. {"count":10} for ten.
    nlohmann::json body = {{"count", layer.count.value_or(layer.features.size())}};
    res.set_content(body.dump(), "application/json");
    return;
  }
  uint64_t offset = param_u64(req, "resultOffset", 0);
  auto replies = layer.page_replies.find(offset);
  // Scripted replies are looked up by the requested offset; an offset with no queue, or with an
  // emptied one, gets the normal page.
  if (replies != layer.page_replies.end() && serve_reply(replies->second, res)) return;
  serve_page(layer, req, res);
}

void FakeFactmaps::serve_page(const FakeLayer& layer, const httplib::Request& req,
                              httplib::Response& res) {
  // Example with 10 features: offset 8 and count 5 give begin 8 and served min(5, 2) = 2; offset
  // 20 gives begin 10 and an empty page; with page_cap 3, offset 0 and count 10 serve 3 and set
  // the flag.
  uint64_t offset = param_u64(req, "resultOffset", 0);
  uint64_t wanted = param_u64(req, "resultRecordCount", layer.features.size());
  uint64_t size = layer.features.size();
  uint64_t begin = std::min(offset, size);
  uint64_t served = std::min(wanted, size - begin);
  // A page flags the limit only when the cap actually cut it, so a page exactly the cap's size is
  // not flagged.
  bool capped = layer.page_cap && served > *layer.page_cap;
  if (capped) served = *layer.page_cap;
  nlohmann::json features = nlohmann::json::array();
  for (uint64_t i = begin; i < begin + served; ++i) features.push_back(layer.features[i]);
  nlohmann::json body = {{"type", "FeatureCollection"}, {"features", std::move(features)}};
  if (capped) {
    if (layer.cap_flag_at_top) {
      body["exceededTransferLimit"] = true;
    } else {
      body["properties"] = {{"exceededTransferLimit", true}};
    }
  }
  std::string text = body.dump();
  // Compressed only when the client lists gzip in Accept-Encoding.
  if (req.get_header_value("Accept-Encoding").find("gzip") != std::string::npos) {
    res.set_header("Content-Encoding", "gzip");
    text = Gzip(text);
  }
  res.set_content(text, "application/geo+json");
}

sodir::cache::SodirClient FakeClient(const FakeFactmaps& service, uint32_t rate_per_sec) {
  http::DatasetClientConfig config;
  config.user_agent = "ploxen-datasets-sodir-test/1";
  config.connect_timeout = std::chrono::milliseconds(2000);
  config.timeout = std::chrono::milliseconds(10000);
  config.max_retries = 3;
  config.initial_backoff_ms = 1;
  config.rate_per_sec = rate_per_sec;
  return sodir::cache::SodirClient{3, http::DatasetClient(config), service.root()};
}

nlohmann::json Feature(nlohmann::json properties, std::optional<nlohmann::json> geometry) {
  nlohmann::json feature = {{"type", "Feature"}, {"properties", std::move(properties)}};
  if (geometry) feature["geometry"] = std::move(*geometry);
  return feature;
}

std::vector<nlohmann::json> NumberedFeatures(size_t count) {
  std::vector<nlohmann::json> features;
  for (size_t i = 0; i < count; ++i) {
    // For i = 2 this gives OBJECTID 2, name "f2" and a point at [2, 60].
    features.push_back(Feature({{"OBJECTID", i}, {"name", "f" + std::to_string(i)}},
                               nlohmann::json{{"type", "Point"}, {"coordinates", {i, 60}}}));
  }
  return features;
}

}  // namespace testing_support
