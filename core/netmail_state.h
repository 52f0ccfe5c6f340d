#pragma once
// The netmail writer's state for the run: the message header buffer (read into by the mail
// reader, written by the writer), the next message numbers of the two mail folders, and the
// frame texts last loaded. It lives in the context, so every layer that sends mail shares it.
#include <string>

#include "core/message_header.h"

namespace vellomar {

struct NetmailState {
  MessageHeader header;  // the message header buffer: read into by the mail reader, written from here
  int mail_counter = 1;  // the number the next message in mailpath gets
  int rcvd_counter = 1;  // the number the next copy saved in rcvdpath gets
  std::string frame_header, frame_footer;  // the texts of the last load_hdrftr; empty when no file
  bool counted = false;  // the counters have been taken from the mail folders
  // Messages and packets sent from here that could not be written, each said where it
  // happened. A mail run ends non-zero when its own ones are not 0.
  int write_failures = 0;
};

}  // namespace vellomar
