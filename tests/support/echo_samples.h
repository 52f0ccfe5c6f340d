#pragma once
// Small helpers for the layout tests (the records themselves: tests/support/records.h).
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/echo_record.h"

namespace vellomar::testing {

// `n` blanks, for the filled-up columns of the layouts.
inline std::string sp(std::size_t n) { return std::string(n, ' '); }

}  // namespace vellomar::testing
