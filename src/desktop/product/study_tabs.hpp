#pragma once
// The study overview and literacy tabs a student's record and the family pages share: the facts
// of the student's file with the stars and the lesson package; the literacy counts, the
// characters to review with "练一练", and the test records.
#include "core/model/service/profile.hpp"
#include "desktop/gui/gui.hpp"

namespace product {
class ProductRoot;
}

namespace product::family_study {

// "学习基本情况" (status, start date with the age then, teachers, level at entry) beside the
// stars card and, when the file has one, the package card. `placeholder` stands for an absent file.
gui::Div render_class_status(const model::service::Profile* profile,
                             const model::service::StudentFile* file, const char* placeholder,
                             bool wide);

// The "已测" and "认得稳" tiles, "需要复习" with its chips and "练一练" (dimmed and inert while
// the window is busy), beside "测试记录". `placeholder` alone without literacy.
gui::Div render_literacy(ProductRoot& root, const model::service::Profile* profile,
                         const char* placeholder, bool wide, gui::Context<ProductRoot>& cx);

}  // namespace product::family_study
