// A form of one field is sent with Enter from that field, after a press put the keys there.
#include "newcomer_fixture.hpp"

namespace product::testing {
namespace {

using Cx = ProductRoot::Cx;
using Page = ProductRoute::Page;

class OneFieldForms : public NewcomerFixture {
 protected:
  std::size_t course_posts() {
    std::size_t n = 0;
    for (const Json& r : dev.requests_to("/v1/tenants/" + dev.tenant() + "/courses"))
      if (r.value("method", "") == "POST") ++n;
    return n;
  }
};

TEST_F(OneFieldForms, EnterInTheCourseNameCreatesTheCourse) {
  open();
  sign_in("teacher");
  with_root([](ProductRoot& r, Cx& cx) {
    r.route = ProductRoute{Page::Courses, ""};
    cx.notify();
  });
  settle();
  ASSERT_TRUE(driver->click("course-create"));
  driver->draw();
  const auto field = driver->bounds("course-title-field");
  ASSERT_TRUE(field) << driver->dump();
  // The input sits below its label.
  driver->click({field->center().x, field->origin.y + field->size.height - 12});
  driver->draw();
  driver->type_text("回车建的课");
  driver->draw();
  ASSERT_EQ(app.read(courses_page().new_course_title_input).text(), "回车建的课");
  driver->key_down("enter", {.shift = true});  // not a submit
  settle();
  EXPECT_EQ(course_posts(), 0u);
  driver->key_down("enter");
  settle();
  EXPECT_EQ(course_posts(), 1u);
  EXPECT_FALSE(courses_page().create_open);
  EXPECT_FALSE(state().status_is_error) << state().status;
  bool found = false;
  for (const control::Course& c : state().courses()) found = found || c.title == "回车建的课";
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace product::testing
