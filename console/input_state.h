#pragma once
#include <cstdint>

namespace vellomar {

// Shared by the forms and their field editors for the whole run.
struct InputState {
  int last_key = 0;               // last key an editor read (an extended key's scan code)
  std::uint8_t field_index = 0;   // the field being edited; editors step it, forms wrap it
  bool insert_mode = false;       // toggled by Ins
  bool pause_key_seen = false;    // a key was pressed at the timed pause: skip it from now on
};

}  // namespace vellomar
