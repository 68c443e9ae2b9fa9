#pragma once
// A screenshot pasted with Ctrl+V into a teacher's classroom window until the student's board
// paints it, over the local classroom service, against the shared board's send of the same PNG
// file in the same run: what the paste adds to a send.
#include <QByteArray>

namespace paste_bench {

struct PasteToStudent {
  double paste_ms = 0;  // medians over the rounds
  double send_ms = 0;
  double ratio = 0;  // median of paste / send per round; 0 when the class could not be set up
};

PasteToStudent paste_to_student(const QByteArray& png, int rounds);

}  // namespace paste_bench
