/*
 * Sends an alert kind to a swappable sound function held in an atomic, after checking the program
 * arguments: one that ends in "-smoke" silences the call.
 */
#include "desktop/classroom/alert_beep.hpp"

#include <QCoreApplication>
#include <QStringList>
#include <atomic>

#include "desktop/native/call/wexa_call.h"

namespace classroom {
namespace {
std::atomic<BeepEntry> entry{&wexa_beep};
}  // namespace

BeepEntry set_beep_entry(BeepEntry replacement) {
  // Null puts `wexa_beep` back, so the pointer called below is not null.
  return entry.exchange(replacement ? replacement : &wexa_beep);
}

void alert_beep(int kind, const std::vector<std::string>& arguments) {
  for (const std::string& argument : arguments)
    if (argument.ends_with("-smoke")) return;
  entry.load()(kind);
}

void alert_beep(int kind) {
  std::vector<std::string> arguments;
  for (const QString& argument : QCoreApplication::arguments())
    arguments.push_back(argument.toStdString());
  alert_beep(kind, arguments);
}

}  // namespace classroom
