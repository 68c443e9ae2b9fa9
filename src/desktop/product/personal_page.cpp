// The student's personal page: the facts the teachers keep about them, the service's host, and
// the account's update check and password.
#include <vector>

#include "desktop/product/date_texts.hpp"
#include "desktop/product/list_rows.hpp"
#include "desktop/product/product_root.hpp"
#include "desktop/product/student_pieces.hpp"
#include "desktop/product/widgets.hpp"
#include "desktop/workspace/ui/ui.hpp"

namespace product {

namespace ui = workspace::ui;
using gui::px;
using gui::rems;

namespace {

gui::Div rows_card(const std::vector<InfoPair>& rows) {
  gui::Div card = ui::card(ui::column().padding_y(rems(0.25f)).padding_x(rems(1.25f)));
  for (std::size_t i = 0; i < rows.size(); ++i) card.child(info_row(rows[i], i));
  return card;
}

// The separator goes in only once something has been written, so "a", "b" gives "a、b" with no mark
// at either end, and an empty first text leaves none behind it.
std::string joined(const std::vector<std::string>& texts, const char* between) {
  std::string out;
  for (const std::string& t : texts) out += (out.empty() ? "" : between) + t;
  return out;
}

}  // namespace

gui::AnyElement ProductRoot::render_personal_page(Cx& cx) {
  // The answer has three states: none yet, one without a profile, and one with a profile. The raw
  // pointers taken from it are borrowed and serve this render only, so no handler may capture
  // them.
  const auto own = own_student_data(cx.app());
  const model::service::Profile* profile = own && *own ? **own : nullptr;
  const model::service::StudentFile* file = profile && profile->file ? &*profile->file : nullptr;
  // Until a profile has come the account's own display name stands in, so the heading and the
  // first row are filled early; signed out, both are empty.
  const std::string name =
      profile ? profile->student.display_name : (user() ? user()->display_name : std::string());
  std::vector<InfoPair> rows{{"中文名", name}};
  std::optional<std::string> english;
  if (file) {
    if (has_text(file->english_name)) {
      english = *file->english_name;
      rows.push_back({"英文名", *english});
    }
    // The age row needs a readable birth date, a readable local time and an age text; without the
    // last two the date still shows alone. Today comes from the root's clock, so a moved test
    // clock moves the age too.
    if (const auto birth = read_day(file->birth_date)) {
      rows.push_back({"出生日期", date_text(*birth)});
      if (const auto today = local_time_of_ms(clock->unix_ms()))
        if (auto age = family::age_text(*birth, today->date(), true))
          rows.push_back({"年龄", *age});
    }
    if (has_text(file->country)) rows.push_back({"所在国家", *file->country});
    if (!file->interests.empty()) rows.push_back({"兴趣爱好", joined(file->interests, "、")});
  }
  gui::Div who =
      ui::column()
          .gap(rems(0.25f))
          .flex_shrink()
          .min_w(px(0))
          .child(ui::text_string(name, 20, ui::palette::kInk).font_weight(ui::kSemibold));
  if (english) who.child(ui::text_string(*english, 13, ui::palette::kMuted));
  // The order matters: a file wins, then a missing answer reads as loading, and an answer without
  // a file, a failed one included, gets the last text.
  const char* note = file   ? "资料由老师填写，需要修改请告诉老师。"
                     : !own ? "正在加载…"
                            : "其他资料老师还没有填写。";
  // Without a client, or with an address that has no host, the service row stays on the page with
  // an empty value.
  std::string host;
  if (client && client->base_address().host()) host = *client->base_address().host();

  gui::Div page =
      ui::column()
          .id("personal-page")
          .max_w(px(640))
          .gap(rems(1))
          .child(ui::text("个人资料", 24, ui::palette::kInk).font_weight(ui::kSemibold));
  // Added before the final chain, which appends the rest, so that the retry card stands directly
  // under the title.
  if (auto retry = render_students_retry(cx)) page.child(std::move(*retry));
  gui::Div account = ui::card(ui::column().id("personal-account").p(rems(1.25f)).gap(rems(1)))
                         .child(check_updates_button(busy, cx));
  for (gui::AnyElement& part : render_password_panel(cx)) account.child(std::move(part));
  return gui::into_element(
      std::move(page)
          .child(ui::row()
                     .items_center()
                     .gap(rems(1))
                     .child(students::avatar(user() ? user()->id : std::string(), name, 60))
                     .child(std::move(who)))
          .child(rows_card(rows).id("personal-details"))
          .child(ui::text(note, 12, ui::palette::kMuted))
          .child(rows_card({{"服务地址", host}}).id("personal-service"))
          .child(ui::text("账号", 12, ui::palette::kMuted).mt(rems(0.75f)))
          .child(std::move(account)));
}

}  // namespace product
