/*
 * Shows Qt dialogs without blocking and reports their outcome through tasks. Each prompt
 * configures a dialog and passes it to completed_by with a function that turns the finished dialog
 * into the task's value. The dialog and the task can each end first, so neither side holds an
 * owning reference to the other.
 */
#include "desktop/gui/platform/prompts.hpp"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QStandardPaths>

#include "desktop/gui/window/window.hpp"

namespace gui::inline platform {
namespace {

// A task the dialog completes; dropping the task closes the dialog.
template <class T>
Task<T> completed_by(App& app, QDialog* dialog, std::function<T(QDialog*, int)> answer) {
  auto state = std::make_shared<app::detail::TaskState<T>>();
  state->scheduler = &app.foreground();
  // The handler lives as long as the dialog; a weak reference keeps it from prolonging the task's
  // state.
  std::weak_ptr<app::detail::TaskState<T>> weak = state;
  // The dialog deletes itself on close, and QPointer then turns null, so a late cancel does
  // nothing.
  QPointer<QDialog> guard(dialog);
  state->on_cancel = [guard] {
    if (guard) guard->close();
  };
  QObject::connect(dialog, &QDialog::finished, dialog, [weak, dialog, answer](int code) {
    auto s = weak.lock();
    // Closing the dialog on cancel can emit finished as well; a task that is gone, cancelled or
    // already done must not receive a value.
    if (!s || s->cancelled || s->done) return;
    // The answer is read during the finished signal, while the dialog and its widgets still exist.
    s->value.emplace(answer(dialog, code));
    s->complete();
  });
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // open() returns at once, so the handler has to be connected before it.
  dialog->open();
  return Task<T>(state);
}

// Where a file dialog opens: the user's documents folder, else the home folder (never the
// program's working folder).
QString documents_folder() {
  // Qt can return an empty string, or name a folder that was never created, so both cases fall
  // back to home.
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (!documents.isEmpty() && QDir(documents).exists()) return documents;
  return QDir::homePath();
}

}  // namespace

Task<std::optional<std::vector<std::string>>> prompt_for_paths(App& app,
                                                               const PathPromptOptions& options,
                                                               Window* parent) {
  auto* dialog = new QFileDialog(parent ? parent->native_widget() : nullptr,
                                 QString::fromStdString(options.title), documents_folder());
  // Folders are chosen only when files are not also requested; with both flags set the dialog
  // picks existing files. In folder mode the multiple flag has no effect.
  if (options.directories && !options.files) {
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
  } else {
    dialog->setFileMode(options.multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }
  if (!options.accept_label.empty())
    dialog->setLabelText(QFileDialog::Accept, QString::fromStdString(options.accept_label));
  using R = std::optional<std::vector<std::string>>;
  return completed_by<R>(app, dialog, [](QDialog* d, int code) -> R {
    if (code != QDialog::Accepted) return std::nullopt;
    std::vector<std::string> paths;
    for (const QString& f : static_cast<QFileDialog*>(d)->selectedFiles())
      paths.push_back(f.toStdString());
    if (paths.empty()) return std::nullopt;
    return paths;
  });
}

Task<int> prompt_warning(App& app, Window* parent, const std::string& message,
                         const std::string& detail, const std::array<std::string, 2>& answers) {
  auto* box = new QMessageBox(QMessageBox::Warning, QString::fromStdString(message),
                              QString::fromStdString(message), QMessageBox::NoButton,
                              parent ? parent->native_widget() : nullptr);
  box->setInformativeText(QString::fromStdString(detail));
  QPushButton* first = box->addButton(QString::fromStdString(answers[0]), QMessageBox::AcceptRole);
  QPushButton* second = box->addButton(QString::fromStdString(answers[1]), QMessageBox::RejectRole);
  // The second answer is both default and escape button, so pressing Enter straight away or
  // dismissing the box yields 1.
  box->setDefaultButton(second);
  box->setEscapeButton(second);
  QPointer<QPushButton> chosen_first(first);
  return completed_by<int>(app, box, [chosen_first](QDialog* d, int) {
    // With no button clicked, clickedButton() is null and would equal a null chosen_first; the
    // extra test makes that case 1 as well.
    return static_cast<QMessageBox*>(d)->clickedButton() == chosen_first.data() && chosen_first ? 0
                                                                                                : 1;
  });
}

}  // namespace gui::inline platform
