#pragma once
#include <QtCore/QString>
namespace high {}
