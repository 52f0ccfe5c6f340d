#pragma once
// Small builders for the echo records that layout tests write out.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/echo_record.h"

namespace vellomar::testing {

// A NODE with every field given: name, address (zone:net/node.point), domain and email.
NODE person(const char* name, std::uint16_t zone, std::uint16_t net, std::uint16_t node,
            std::uint16_t point, const char* domain, const char* email);

// `n` blanks, for the filled-up columns of the layouts.
inline std::string sp(std::size_t n) { return std::string(n, ' '); }

}  // namespace vellomar::testing
