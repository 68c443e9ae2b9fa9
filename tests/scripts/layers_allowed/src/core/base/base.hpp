#pragma once
namespace base {}
