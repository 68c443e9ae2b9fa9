// Literacy tests and their marks, counted per test for the tests to read back. A test's
// creation and each marks chunk are recognised again by their Idempotency-Key.
#include "routes_classes.hpp"

namespace local_service {
namespace {

// Registers two POST routes: one creates a literacy test for a student, the other adds a chunk of
// marks to that test's totals. Both check the login and the shape of the body before they take
// state.mutex, and then look for a kept reply under the Idempotency-Key. A known key gets the
// stored answer and changes nothing. The marks route finds its test under the id that the creation
// route answered with, and it keeps only counts, not the marks.
constexpr std::size_t kMaxMarksPerRequest = 500;

// True for 3, false for 3.0, "3" and null.
bool whole(const Json& value) {
  return value.is_number_integer();
}

}  // namespace

void add_literacy_routes(Routes& routes, State& state) {
  routes.post(R"(/v1/tenants/([^/]+)/literacy/students/([^/]+)/tests)",
              [&state](const httplib::Request& req, httplib::Response& res) {
                if (!require_login(state, req, res)) return;
                auto body = json_body(req, res);
                if (!body) return;
                // Indexing a missing member yields null, so an absent field fails its type check
                // like a wrong one.
                if (!body->is_object() || !whole((*body)["startedAt"]) ||
                    !(*body)["shuffled"].is_boolean() || (*body)["source"] != "app")
                  return send_message(res, 422, "测试信息无效");
                std::lock_guard lock(state.mutex);
                if (req.matches[1] != state.tenant_id) return send_message(res, 404, "机构不存在");
                const std::string key = "literacy-test:" + req.get_header_value("Idempotency-Key");
                // Looked up before the id is made, so that a resend gets the first id and adds no
                // second test.
                if (const Json* kept = state.classes.reply(key)) return send_json(res, 201, *kept);
                const std::string id = new_uuid();
                state.classes.literacy[id] = {req.matches[1], req.matches[2], *body, 0, 0};
                Json answer{{"id", id}, {"startedAt", (*body)["startedAt"]}};
                state.classes.keep_reply(key, answer);
                send_json(res, 201, answer);
              },
              4 * 1024);
  routes.post(R"(/v1/tenants/([^/]+)/literacy/tests/([^/]+)/marks)",
              [&state](const httplib::Request& req, httplib::Response& res) {
                if (!require_login(state, req, res)) return;
                auto body = json_body(req, res);
                if (!body) return;
                if (!body->is_object() || !(*body)["marks"].is_array())
                  return send_message(res, 422, "识字记录无效");
                const Json& marks = (*body)["marks"];
                // 500 marks pass and 501 are refused whole, before anything is counted.
                if (marks.size() > kMaxMarksPerRequest)
                  return send_message(res, 422, "每次最多 500 条识字记录");
                std::lock_guard lock(state.mutex);
                auto test = state.classes.literacy.find(req.matches[2]);
                if (req.matches[1] != state.tenant_id || test == state.classes.literacy.end())
                  return send_message(res, 404, "测试不存在");
                const std::string key = "literacy-marks:" + req.get_header_value("Idempotency-Key");
                if (const Json* kept = state.classes.reply(key)) return send_json(res, 200, *kept);
                // Reached only by a new key: a chunk of 3 marks sent twice adds one request and 3
                // marks.
                ++test->second.mark_requests;
                test->second.marks += marks.size();
                Json answer{{"accepted", marks.size()}};
                state.classes.keep_reply(key, answer);
                send_json(res, 200, answer);
              },
              1024 * 1024);
}

}  // namespace local_service
