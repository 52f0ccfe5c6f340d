#pragma once
// The steps ELIST and CONVERT share: the log line, opening the list, creating CONVERTS.DAT
// and putting it in place at the end.
#include <memory>
#include <string>

#include "imports/converts_file.h"
#include "imports/list_imports.h"
#include "imports/text_lines.h"

namespace vellomar::import_files {

void log_start(ImportIo& io, std::string_view list_name);
// False (the three "Can't find file" lines shown) when the list cannot be opened.
bool open_list(ImportIo& io, const std::string& list_name, std::unique_ptr<File>& file);
// False (a line saying why shown) when CONVERTS.DAT cannot be started.
bool create_output(ImportIo& io, ConvertsFile& output);
// Appends one record; false (said on the console) when the write failed.
bool append(ImportIo& io, ConvertsFile& output, const ECHO& echo, Status& failure);
// Puts CONVERTS.DAT in place unless reading or writing failed on the way.
ImportOutcome finish(ImportIo& io, ConvertsFile& output, const TextLines& lines, const std::string& list_name,
                     const Status& write_failure);

}  // namespace vellomar::import_files
