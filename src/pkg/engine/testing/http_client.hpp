// A small blocking HTTP/1.1 client for tests: sends raw request bytes to a
// loopback port and parses what comes back, so that tests see the answer
// byte for byte.
//
//   auto r = engine::testing::Get(port, "/api/system/cpu", {{"Cookie", "auth=" + token}});
//   EXPECT_EQ(r.status, 200);
//   EXPECT_EQ(r.Header("Content-Type"), "application/json; charset=utf-8");
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine::testing {

struct Response {
  int status = 0;  // 0 when nothing parseable came back
  std::string reason;
  std::vector<std::pair<std::string, std::string>> headers;  // in order
  std::string body;
  std::string raw;  // everything received for this answer

  // First value of a header (case-insensitive), empty when absent.
  std::string Header(std::string_view name) const;
  bool HasHeader(std::string_view name) const;
  std::vector<std::string> HeaderValues(std::string_view name) const;
};

using Headers = std::vector<std::pair<std::string, std::string>>;

// Builds "METHOD target HTTP/1.1" with Host, the given headers, a
// Content-Length when body is not empty, and "Connection: close".
std::string BuildRequest(std::string_view method, std::string_view target,
                         const Headers& headers = {}, std::string_view body = {});

// Sends raw bytes on a new connection, reads until the peer closes (or the
// time-out of a few seconds passes), and parses every answer in the stream.
// head_only: the requests were HEAD, so answers carry no body.
std::vector<Response> ExchangeAll(std::uint16_t port, std::string_view raw_request,
                                  bool head_only = false);
// The first answer of ExchangeAll.
Response Exchange(std::uint16_t port, std::string_view raw_request, bool head_only = false);

Response Get(std::uint16_t port, std::string_view target, const Headers& headers = {});
Response Post(std::uint16_t port, std::string_view target, std::string_view body,
              const Headers& headers = {});

}  // namespace engine::testing
