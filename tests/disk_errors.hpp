#pragma once
// The disk error number an operation fails with, 0 when it succeeds.

#include <functional>

#include "platform/errors.hpp"

namespace cw {

inline int errorOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const DiskError& e) {
    return e.code;
  }
  return 0;
}

}  // namespace cw
