#pragma once
// Checks on results that may carry the end of the run.
#include <gtest/gtest.h>

#include "platform/fatal_end.h"

namespace vellomar::testing {

// The value of a result that must not have ended the run (a failure when it did).
template <typename T>
T answered(const OrEnd<T>& result) {
  EXPECT_FALSE(result.ended()) << "the run ended with code " << (result.ended() ? result.ending().code() : 0);
  return result.ended() ? T{} : result.value();
}

}  // namespace vellomar::testing
