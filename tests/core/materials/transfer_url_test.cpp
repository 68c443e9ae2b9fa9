/*
 * Checks which file transfer links are accepted, given the address of the service in use. HTTPS
 * links pass, and plain HTTP passes only when both the service and the store are on loopback. The
 * table runs through one test that expects either acceptance or an exact error text.
 */
#include "core/materials/transfer_url.hpp"

#include <gtest/gtest.h>

namespace {

struct UrlCase {
  const char* name;
  const char* service;
  const char* url;
  const char* error;  // none: accepted
};

class TransferUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(TransferUrl, FollowsTheFileStoreRule) {
  const auto service = base::Url::parse(GetParam().service);
  ASSERT_TRUE(service);
  auto checked = materials::check_transfer_url(*service, GetParam().url);
  if (!GetParam().error) {
    EXPECT_TRUE(checked) << checked.error();
  } else {
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error(), GetParam().error);
  }
}

// The service may be called localhost, but over HTTP the store must be a literal loopback address,
// so the name localhost is refused there. Ports need not match. A user name, a password without
// one, a fragment or a missing host gives the invalid link error, not the HTTPS one.
INSTANTIATE_TEST_SUITE_P(
    Files, TransferUrl,
    ::testing::Values(
        UrlCase{"https_with_query", "https://svc.example/", "https://store.example/p?sig=1",
                nullptr},
        UrlCase{"loopback_http", "http://127.0.0.1:9/", "http://127.0.0.1:7/p", nullptr},
        UrlCase{"loopback_v6", "http://localhost:9/", "http://[::1]:7/p", nullptr},
        UrlCase{"localhost_store", "http://127.0.0.1:9/", "http://localhost:7/p",
                "文件传输必须使用 HTTPS"},
        UrlCase{"http_from_remote_service", "https://svc.example/", "http://127.0.0.1:7/p",
                "文件传输必须使用 HTTPS"},
        UrlCase{"ftp", "https://svc.example/", "ftp://store.example/p", "文件传输必须使用 HTTPS"},
        UrlCase{"user", "https://svc.example/", "https://u@store.example/p", "文件链接无效"},
        UrlCase{"password", "https://svc.example/", "https://:p@store.example/p", "文件链接无效"},
        UrlCase{"fragment", "https://svc.example/", "https://store.example/p#f", "文件链接无效"},
        UrlCase{"relative", "https://svc.example/", "/p", "文件链接无效"}),
    [](const auto& param_info) { return std::string(param_info.param.name); });

}  // namespace
