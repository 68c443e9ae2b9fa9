/*
 * Checks how typed text becomes a service base address, which addresses a client accepts, and how
 * ids and free text are placed into request paths. Normalising and creating a client give either a
 * value or an error text for the user, so the tests compare one or the other. Nothing here sends a
 * request.
 */
#include <gtest/gtest.h>

#include "core/control/control_client.hpp"
#include "core/control/service_address.hpp"

namespace {

struct AddressCase {
  const char* input;
  const char* result;  // the base address, or the error text
};

TEST(ServiceAddress, NormalisationTable) {
  const AddressCase cases[] = {
      {"  https://classroom.example.com  ", "https://classroom.example.com/"},
      {"\u3000https://classroom.example.com/\t", "https://classroom.example.com/"},
      {"HTTPS://Classroom.EXAMPLE.com", "https://classroom.example.com/"},
      {"https://classroom.example.com:443/", "https://classroom.example.com/"},
      {"https://classroom.example.com:8443", "https://classroom.example.com:8443/"},
      {"http://localhost:8787", "http://localhost:8787/"},
      {"http://127.0.0.1", "http://127.0.0.1/"},
      {"http://[::1]:9000/", "http://[::1]:9000/"},
      {"HTTP://LOCALHOST", "http://localhost/"},
      {"http://127.0.0.2", "远程服务必须使用 HTTPS"},
      {"http://192.168.1.10", "远程服务必须使用 HTTPS"},
      {"http://classroom.example.com", "远程服务必须使用 HTTPS"},
      {"ftp://classroom.example.com", "远程服务必须使用 HTTPS"},
      {"classroom.example.com", "请输入有效服务地址"},
      {"", "请输入有效服务地址"},
      {"   ", "请输入有效服务地址"},
      {"https://user@classroom.example.com", "服务地址格式无效"},
      {"https://user:pw@classroom.example.com", "服务地址格式无效"},
      {"https://classroom.example.com/?", "服务地址格式无效"},
      {"https://classroom.example.com/?a=1", "服务地址格式无效"},
      {"https://classroom.example.com/#", "服务地址格式无效"},
      {"mailto:someone", "服务地址格式无效"},
      {"https://", "请输入有效服务地址"},
      {"https://exa mple.com", "请输入有效服务地址"},
      {"https://classroom.example.com:99999", "请输入有效服务地址"},
  };
  for (const auto& c : cases) {
    auto url = control::normalize_service_address(c.input);
    EXPECT_EQ(url ? url->href() : url.error(), c.result) << "input: " << c.input;
  }
}

TEST(ServiceAddress, ClientNeedsTheRootPath) {
  auto with_path = control::ControlClient::create("https://classroom.example.com/v1");
  ASSERT_FALSE(with_path);
  EXPECT_EQ(with_path.error(), "服务地址不能包含路径");
  // Surrounding spaces are trimmed here as well, and a refused address keeps the normaliser's own
  // text, as the http case below shows.
  auto root = control::ControlClient::create(" https://classroom.example.com/ ");
  ASSERT_TRUE(root);
  EXPECT_EQ(root->address_text(), "https://classroom.example.com/");
  auto bad = control::ControlClient::create("http://example.com");
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "远程服务必须使用 HTTPS");
}

TEST(ServiceAddress, TenantPathKeepsTheIdAsWritten) {
  const char* upper = "5F0C2A8E-3B1D-4C6E-9A7F-2D4B6E8C0A11";
  // The id is checked but not rewritten, so upper case stays in the path.
  EXPECT_EQ(control::tenant_path(upper, "courses").value(),
            std::string("v1/tenants/") + upper + "/courses");
  for (const char* form :
       {"5f0c2a8e3b1d4c6e9a7f2d4b6e8c0a11", "{5f0c2a8e-3b1d-4c6e-9a7f-2d4b6e8c0a11}",
        "URN:UUID:5f0c2a8e-3b1d-4c6e-9a7f-2d4b6e8c0a11"})
    EXPECT_TRUE(control::tenant_path(form, "x")) << form;
  // The last one is a digit short in its final group.
  for (const char* bad : {"my-studio", "", "5f0c2a8e-3b1d-4c6e-9a7f-2d4b6e8c0a1"}) {
    auto path = control::tenant_path(bad, "courses");
    ASSERT_FALSE(path) << bad;
    EXPECT_EQ(path.error(), "机构编号无效");
  }
}

TEST(ServiceAddress, PathSegmentsCannotChangeThePathShape) {
  EXPECT_EQ(control::path_segment("abc-123_x.y~"), "abc-123_x.y~");
  EXPECT_EQ(control::path_segment("a/b?c#d e"), "a%2Fb%3Fc%23d%20e");
  // One character becomes three escapes, one for each of its UTF-8 bytes.
  EXPECT_EQ(control::path_segment("课"), "%E8%AF%BE");
  // Escaping cannot help with dots, since URL parsing reads %2e as a dot too. These inputs
  // therefore come out as something has_dot_dot reports.
  for (const char* dots : {"", ".", ".."})
    EXPECT_TRUE(control::has_dot_dot(control::path_segment(dots))) << dots;
}

}  // namespace
